// The fall-and-catch level: the catcher's steering, intro countdown and
// ending; the circle's wander, countdown and drop; the faller's fall states.
// On small worlds built in code, then the level played from its scene file
// with the catch and the miss scripts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "level_play.h"
#include "levels/targets/catch_controller.h"
#include "levels/targets/faller_controller.h"
#include "levels/targets/rakka_controller.h"
#include "platform/assets/state_dump.h"

using plat::Quat;
using plat::SceneObject;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  testing_world::ExpectVec(got, want, tol);
}

// The three behaviours of the level on a small world: the catcher with its
// animator, the circle with its sprite, the faller with two limbs, the
// three cameras and the joystick.
struct CatchRig {
  TestWorld w;
  SceneObject* cam1 = nullptr;
  SceneObject* cam2 = nullptr;
  SceneObject* cam3 = nullptr;
  SceneObject* fj = nullptr;
  SceneObject* catcher = nullptr;
  SceneObject* circle = nullptr;
  SceneObject* faller = nullptr;
  SceneObject* limb = nullptr;
  SceneObject* pose = nullptr;
  game::Controller* ctl = nullptr;
  game::RakkaController* rc = nullptr;
  game::FallerController* fc = nullptr;
  plat::Animator* catcherAnim = nullptr;
  plat::Animator* fallerAnim = nullptr;

  // Without the circle, circle and rc stay null and no drop ever happens by itself; a test then
  // calls the faller's StaFal, FinSuc and TriggerEnter directly.
  explicit CatchRig(bool withCircle = true) {
    cam1 = w.AddCamera("cam1");
    cam3 = w.AddCamera("cam3");
    cam2 = w.AddCamera("cam2");
    fj = w.Add("FJ");
    fj->AddComponent<plat::Joystick>();
    pose = w.Add("Pose");
    pose->SetRotation(Quat::Euler(0, 0, 90));

    faller = w.Add("Faller", nullptr, {0, 8, 20});
    fallerAnim = faller->AddComponent<plat::Animator>();
    fc = faller->AddComponent<game::FallerController>();
    fc->animCon = plat::CompRef<plat::Animator>(fallerAnim);
    fc->target = pose->ref();
    faller->AddComponent<plat::RigidBody>()->SetKinematic(true);
    // A kinematic limb is the sign of the animated state. When the faller turns into a ragdoll the
    // limb must become dynamic, which tests read through Kinematic(limb).
    limb = w.AddBody("Limb", faller, {0, 1, 0}, 2.0f, true);
    w.Register(faller);

    catcher = w.Add("Police", nullptr, {3, 0, 2});
    catcher->SetTag("Player");
    catcherAnim = catcher->AddComponent<plat::Animator>();
    ctl = catcher->AddComponent<game::Controller>();
    ctl->cam1 = cam1->ref();
    ctl->cam2 = cam2->ref();
    ctl->cam3 = cam3->ref();
    ctl->speed = 0.4f;
    ctl->fc = plat::CompRef<game::FallerController>(fc);
    fc->poli = catcher->ref();

    if (withCircle) {
      circle = w.Add("circle", nullptr, {0, 0.03f, 8});
      circle->AddComponent<plat::SpriteRenderer>();
      rc = circle->AddComponent<game::RakkaController>();
      rc->buffer = 400;
      rc->speed = 0.1f;
      rc->faller = faller->ref();
      rc->Police = catcher->ref();
    }
  }
  // The stick for the next frame tick, without running a step.
  void Stick(float h, float v) {
    // The catcher picks up its input in the frame tick and acts on it in the step, so a new stick
    // value has to go through here before the Steps call that should use it.
    w.raw.joystick = {h, v};
    w.Frame(0.0);
  }
};

}  // namespace

// --- the catcher

TEST(Controller, SteersLikeTheMoverAtTurnRate32AndStopsAtOnceWithoutInput) {
  struct Case {
    const char* what;
    plat::Vec2 stick, keys;
    Vec3 dir;
  };
  const Case cases[] = {
      {"stick right", {1, 0}, {0, 0}, {1, 0, 0}},
      {"stick at rest, the keyboard's forward steers", {0, 0}, {0, 1}, {0, 0, 1}},
      {"any stick value masks the keyboard", {0, -0.5f}, {1, 0}, {0, 0, -0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatchRig r;
    // The intro count reaches -1 on step 51 and the intro view goes off on step 52, so 60 steps
    // leave a small margin before steering is measured.
    r.w.Steps(60);  // past the intro
    const Quat before = r.catcher->rotation();
    const Vec3 at = r.catcher->position();
    r.w.raw.axes["Horizontal"] = c.keys.x;
    r.w.raw.axes["Vertical"] = c.keys.y;
    r.Stick(c.stick.x, c.stick.y);
    r.w.Steps(1);
    EXPECT_EQ(r.ctl->flagA, 1);
    ExpectVec(r.ctl->dir, c.dir);
    // Fraction 0.02 s * 32 * (|x| + |z|), clamped to 1.
    const float t = std::fmin(1.0f, 0.02f * 32.0f * (std::fabs(c.dir.x) + std::fabs(c.dir.z)));
    // A full stick gives 0.02 * 32 * 1 = 0.64 of the way to the new heading in one step, while the
    // half-pushed stick of the last case gives only 0.32.
    const Quat turned = plat::Nlerp(before, Quat::LookRotation(c.dir), t);
    EXPECT_LT(plat::Angle(r.catcher->rotation(), turned), 0.01f);
    // Movement follows the heading after this step's turn, not the stick direction, so the catcher
    // walks a curve while it is still turning. The distance is 0.1 for the half-pushed stick too:
    // stick strength affects the turn, not the pace.
    ExpectVec(r.catcher->position(), at + turned * Vec3::Forward() * 0.1f);
    EXPECT_TRUE(r.catcherAnim->GetBool("isRun"));

    r.w.raw.axes.clear();
    r.Stick(0, 0);
    const Vec3 stopped = r.catcher->position();
    // A single step is enough to stop; the exact comparison of positions below rules out any
    // gliding on.
    r.w.Steps(1);
    EXPECT_EQ(r.ctl->flagA, 0);
    EXPECT_FALSE(r.catcherAnim->GetBool("isRun"));
    EXPECT_EQ(r.catcher->position(), stopped);
  }
}

TEST(Controller, IntroStartsTheFallOnStep26AndTurnsTheIntroViewOffFromStep52) {
  CatchRig r;
  for (int step = 1; step <= 60; ++step) {
    r.w.Steps(1);
    SCOPED_TRACE("step " + std::to_string(step));
    // The count is 49 after step 1, 0 after step 50 and -1 from step 51 on, where it stays rather
    // than running further down.
    ASSERT_EQ(r.ctl->buffer, std::max(-1, 50 - step));
    ASSERT_EQ(r.ctl->fcount, step >= 26 ? 1 : 0);
    // In this rig the faller's own step runs before the catcher's, so the
    // fall started on step 26 is first counted on step 27.
    ASSERT_EQ(r.fc->flag, step >= 26 ? step - 26 + 4 : 0);
    // The view goes off one step after the count has reached -1, so step 51 still shows cam1.
    ASSERT_EQ(r.cam1->activeSelf(), step < 52);
    ASSERT_FALSE(r.cam3->activeSelf());
  }
  EXPECT_TRUE(r.cam2->activeSelf());
}

TEST(Controller, AfterTheDropItStopsReadingInputShowsTheEndingAndFacesTheViewer) {
  CatchRig r(true);
  r.w.Steps(60);
  r.Stick(1, 0);
  r.w.Steps(5);
  // Only count is written. The outcome fs stays undecided, so the catcher is neither pinned to the
  // circle nor put into its catching pose, and the general part of the ending is seen alone.
  r.rc->count = 1;  // as the drop leaves it
  r.Stick(0, 1);    // ignored: the frame tick is skipped
  EXPECT_EQ(r.ctl->movementInput, plat::Vec2(1, 0));
  EXPECT_EQ(r.ctl->flagA, 1);
  r.w.Steps(1);
  EXPECT_TRUE(r.cam3->activeSelf());
  // flagA is still 1 from the last accepted input, so the run animation has to be ended by the
  // ending itself and not by the usual no-input path.
  EXPECT_FALSE(r.catcherAnim->GetBool("isRun"));
  const Vec3 p = r.catcher->position();
  // The catcher looks from its own place on the ground towards (0, 0, -1). Both points have height
  // 0, so it turns without tilting.
  ExpectVec(r.catcher->forward(), plat::Normalize(Vec3(0, 0, -1) - Vec3(p.x, 0, p.z)), 1e-4f);
  const Vec3 held = r.catcher->position();
  r.w.Steps(3);
  EXPECT_EQ(r.catcher->position(), held);
}

// --- the circle

TEST(RakkaController, WandersAtHalfItsSpeedAndDrawsANewTargetOnlyOnArrival) {
  CatchRig r;
  r.rc->speed = 0.8f;  // 0.4 a step: many arrivals in a short run
  // The first target is drawn during the first step, so the comparison of old and new targets can
  // only begin with step 2.
  r.w.Steps(1);
  int arrivals = 0;
  // The rig's count of 400 is still at 100 after 300 steps, far from the drop at 10, so the wander
  // is not cut short.
  for (int step = 2; step <= 300; ++step) {
    const Vec3 from = r.circle->position();
    const Vec3 target = r.rc->target;
    r.w.Steps(1);
    SCOPED_TRACE("step " + std::to_string(step));
    const Vec3 now = r.circle->position();
    // MoveTowards stops at the target instead of passing it. That is why a step of 0.4 cannot jump
    // over the arrival radius of 0.2.
    ASSERT_EQ(now, plat::MoveTowards(from, target, 0.4f));
    if (r.rc->target != target) {
      ++arrivals;
      // Arrival is judged after the move, and the new target is drawn in that same step. The other
      // branch checks the converse: a target that was kept has not been reached yet.
      ASSERT_LT(plat::Distance(now, target), 0.2f);
      ASSERT_GE(r.rc->target.x, -7.0f);
      ASSERT_LE(r.rc->target.x, 7.0f);
      // The range in z is centred on the circle's starting z of 8, giving -2 to 18, while x runs
      // from -7 to 7. The height stays that of the circle, 0.03.
      ASSERT_GE(r.rc->target.z, 8.0f - 10.0f);
      ASSERT_LE(r.rc->target.z, 8.0f + 10.0f);
      ASSERT_EQ(r.rc->target.y, 0.03f);
    } else {
      ASSERT_GE(plat::Distance(now, target), 0.2f);
    }
  }
  // Guards against a run in which the circle never arrives, where the checks on new targets would
  // pass without being tried.
  EXPECT_GE(arrivals, 5);
}

TEST(RakkaController, AtSpeedZeroItNeverMovesAndKeepsItsFirstTarget) {
  CatchRig r;
  r.rc->speed = 0.0f;
  r.w.Steps(1);
  const Vec3 first = r.rc->target;
  // A circle that stands still never gets nearer to its target, so no arrival can trigger a new
  // draw.
  r.w.Steps(200);
  EXPECT_EQ(r.circle->position(), Vec3(0, 0.03f, 8));
  EXPECT_EQ(r.rc->target, first);
}

TEST(RakkaController, DropsOnceWhenItsCountGoesFrom11To10AndDecidesByCheck) {
  struct Case {
    const char* what;
    int32_t buffer, check;
    // The first step that leaves the count at 10 or below: 15 needs five steps to get there, while
    // 3 is already at 2 after one.
    int dropStep;
  };
  const Case cases[] = {
      {"catcher inside: caught", 15, 1, 5},
      {"nobody inside: missed", 15, 0, 5},
      {"a scene count of 11 or less drops at once", 3, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CatchRig r;
    r.rc->buffer = c.buffer;
    // Set by hand because the rig gives the circle no collider that the catcher could enter.
    r.rc->check = c.check;
    const bool caught = c.check != 0;
    Vec3 dropAt;
    for (int step = 1; step <= 12; ++step) {
      const Vec3 circleBefore = r.circle->position();
      r.w.Steps(1);
      SCOPED_TRACE("step " + std::to_string(step));
      // The count keeps falling after the drop, down to 3 or -9 by step 12, yet count stays 1 and
      // the circle stays put, so the drop does not repeat. Step 12 also comes before the intro
      // fall of step 26, which would change the faller's flag.
      ASSERT_EQ(r.rc->buffer, c.buffer - step);
      ASSERT_EQ(r.rc->count, step >= c.dropStep ? 1 : 0);
      ASSERT_EQ(r.circle->Get<plat::SpriteRenderer>()->enabled, step < c.dropStep);
      if (step >= c.dropStep) {
        ASSERT_EQ(r.circle->position(), circleBefore) << "stands still";
      }
      if (step == c.dropStep) {
        dropAt = r.circle->position();
        ASSERT_EQ(r.rc->fs, caught ? 2 : 1);
        // Placed at height 10 above the circle (the faller's own step came
        // first in this rig); a catch shifts it 1.5 along x, a miss lets
        // gravity have it at once.
        const Vec3 f = r.faller->position();
        if (caught) {
          ExpectVec(f, {dropAt.x + 1.5f, 10, dropAt.z});
        } else {
          // The wider tolerance leaves room for one step of falling: with ordinary gravity of 9.81
          // that is about 9.81 * 0.02 * 0.02 = 0.004.
          ExpectVec(f, {dropAt.x, 10, dropAt.z}, 0.01f);
          ASSERT_LT(f.y, 10.0f);
        }
        ASSERT_EQ(r.fallerAnim->enabled(), caught);
        ASSERT_EQ(testing_world::Kinematic(r.limb), caught);
      }
      if (step >= c.dropStep && caught) {
        ASSERT_EQ(r.catcher->position(), Vec3(dropAt.x, 0, dropAt.z)) << "pinned to the circle";
        ASSERT_TRUE(r.catcherAnim->GetBool("isGet"));
      }
    }
    // After a catch the faller is in state 1, sinking in its pose. After a miss the flag stays 0
    // although the body is already a ragdoll, because only touching the ground moves it to 2.
    EXPECT_EQ(r.fc->flag, caught ? 1 : 0);
    EXPECT_EQ(r.catcherAnim->GetBool("isGet"), caught);
    EXPECT_TRUE(r.cam3->activeSelf());
  }
}

// --- the faller

TEST(FallerController, IntroFallIsARagdollFor97StepsThenStandsAgainAtItsStart) {
  CatchRig r(false);
  // With fcount already 1 the catcher regards the fall as started and does not call StaFal again
  // on step 26, which would set the flag back to 4 in mid-count.
  r.ctl->fcount = 1;  // the rig's catcher leaves the intro fall to the test
  r.w.Steps(1);
  r.fc->StaFal();
  EXPECT_EQ(r.fc->flag, 4);
  EXPECT_FALSE(r.fallerAnim->enabled());
  for (int step = 1; step <= 97; ++step) {
    r.w.Steps(1);
    // The flag climbs to 100 on step 96, and step 97 sets it to 0 instead of 101, so the last step
    // is checked after the loop.
    if (step < 97) {
      ASSERT_EQ(r.fc->flag, 4 + step) << "step " << step;
    }
  }
  EXPECT_EQ(r.fc->flag, 0);
  EXPECT_TRUE(r.fallerAnim->enabled());
  EXPECT_TRUE(testing_world::Kinematic(r.limb));
  EXPECT_EQ(r.faller->position(), Vec3(0, 8, 20));
}

TEST(FallerController, IntroFallThatReachesTheGroundLiesThereUntilTheDrop) {
  CatchRig r(false);
  SceneObject* ground = r.w.Add("Ground");
  ground->SetTag("ground");
  r.ctl->fcount = 1;
  r.w.Steps(1);
  r.fc->StaFal();
  r.w.Steps(10);
  // The contact comes at flag 14, in the middle of the counted fall. State 2 stops the count, so
  // the 120 steps that follow, more than the 97 of a full intro fall, must not stand the faller up
  // again.
  r.fc->TriggerEnter(*ground);
  r.w.Steps(120);
  EXPECT_EQ(r.fc->flag, 2);
  EXPECT_FALSE(r.fallerAnim->enabled());
  r.fc->FinSuc();  // the drop lifts it back into the animated, sinking state
  EXPECT_EQ(r.fc->flag, 1);
  EXPECT_TRUE(r.fallerAnim->enabled());
}

TEST(FallerController, CaughtItSinksInThePoseThenIsCarriedInFrontOfTheCatcher) {
  CatchRig r(false);
  r.ctl->fcount = 1;
  r.w.Steps(1);
  r.faller->SetPosition({0, 10, 2});
  r.fc->FinSuc();
  ExpectVec(r.faller->position(), {1.5f, 10, 2});
  for (int step = 1; step <= 20; ++step) {
    r.w.Steps(1);
    ASSERT_NEAR(r.faller->position().y, 10.0f - 0.1f * static_cast<float>(step), 1e-4f);
    ASSERT_EQ(r.faller->rotation(), r.pose->rotation());
    ASSERT_TRUE(r.faller->Get<plat::RigidBody>()->isKinematic());
  }
  r.fc->TriggerEnter(*r.catcher);  // tagged "Player"
  ASSERT_EQ(r.fc->flag, 3);
  // Height and depth come from the catcher at (3, 0, 2), plus 1.6 and minus 0.8, but x remains the
  // faller's own 1.5. In play the shift of 1.5 at the catch is therefore what keeps the two apart
  // sideways.
  const Vec3 held{1.5f, 0 + 1.6f, 2 - 0.8f};
  Vec3 prev = r.faller->position();
  // From (1.5, 8, 2) the way to the held place is about 6.45 long, roughly 65 steps of 0.1, so 80
  // steps suffice to arrive exactly.
  for (int step = 0; step < 80; ++step) {
    r.w.Steps(1);
    ASSERT_LE(plat::Distance(r.faller->position(), prev), 0.1f + 1e-5f);
    prev = r.faller->position();
  }
  EXPECT_EQ(r.faller->position(), held);

  SceneObject* ground = r.w.Add("Ground");
  ground->SetTag("ground");
  r.fc->TriggerEnter(*ground);
  EXPECT_EQ(r.fc->flag, 2);
  EXPECT_FALSE(r.fallerAnim->enabled());
}

TEST(FallCatch, MissingReferencesNeverCrash) {
  // No circle, no faller, no cameras, no joystick; then a circle whose
  // faller and catcher are destroyed before its drop; then a faller
  // without its pose or catcher in each of its states.
  {
    TestWorld w;
    SceneObject* c = w.Add("Police");
    c->AddComponent<game::Controller>();
    w.raw.joystick = {1, 0};
    w.Frames(120);
    // The intro count runs to its end and marks the fall as started even when there is no faller
    // to start.
    EXPECT_EQ(c->Get<game::Controller>()->fcount, 1);
  }
  {
    CatchRig r;
    r.rc->buffer = 20;
    r.rc->check = 1;
    // The drop is due on step 10, when the count goes from 20 to 10, so both objects are gone well
    // before it. The outcome must still be recorded.
    r.w.Steps(2);
    r.w.scene.Destroy(r.faller);
    r.w.scene.Destroy(r.catcher);
    r.w.Steps(30);
    EXPECT_EQ(r.rc->count, 1);
    EXPECT_EQ(r.rc->fs, 2);
  }
  struct Case {
    int32_t flag, flagAfter;
    float drop;  // how far it sank meanwhile
  };
  // State 1 sinks 120 * 0.1 = 12 with no contact to end it, state 3 has no catcher to move towards
  // and stays in place, and state 4 runs out its 97 steps and returns to 0.
  for (const Case& c : {Case{1, 1, 12.0f}, Case{3, 3, 0.0f}, Case{4, 0, 0.0f}}) {
    SCOPED_TRACE("flag " + std::to_string(c.flag));
    CatchRig r(false);
    r.fc->target = plat::ObjectRef();
    // Destroying the catcher also keeps it from starting the intro fall on step 26, which would
    // overwrite the flag under test.
    r.w.scene.Destroy(r.catcher);
    r.w.Steps(1);  // gone at the end of this step
    r.fc->flag = c.flag;
    r.w.Steps(120);
    EXPECT_EQ(r.fc->flag, c.flagAfter);
    EXPECT_NEAR(r.faller->position().y, 8.0f - c.drop, 1e-3f);
  }
}

// --- the level from its scene file

namespace {

struct CatchPlay : testing_world::LevelPlay {
  game::RakkaController* rc;
  game::FallerController* fc;
  SceneObject* police;
  SceneObject* faller;

  // The scene must contain these names with their behaviours, since the lookups are used at once.
  // The pointers are valid only as long as this play and its scene exist.
  explicit CatchPlay(const std::string& script) : LevelPlay("fallcatch", script, true) {
    rc = Find("circle")->Get<game::RakkaController>();
    fc = Find("Faller")->Get<game::FallerController>();
    police = Find("Police");
    faller = Find("Faller");
  }
  std::string View() { return scene().ViewCamera()->object().name(); }
};

// Each step's check, outcome and faller flag.
struct CatchRow {
  int32_t check, fs, flag;
  std::string view;
};

std::vector<CatchRow> RecordCatch(CatchPlay& p, int frames) {
  // An unused zero row comes first, so that rows[s] is the state after step s and the step numbers
  // in the tests can serve directly as indices.
  std::vector<CatchRow> rows(1);
  p.session.runtime().afterStep = [&] {
    rows.push_back({p.rc->check, p.rc->fs, p.fc->flag, p.View()});
  };
  p.Frames(frames);
  // The hook holds references to the local rows and to p, so it must be removed before this
  // function returns, or a later step would write into a dead vector.
  p.session.runtime().afterStep = nullptr;
  return rows;
}

// The first step, from `from` on, at which `pred` holds.
template <class P>
int FirstStep(const std::vector<CatchRow>& rows, int from, P pred) {
  for (int s = from; s < static_cast<int>(rows.size()); ++s)
    if (pred(rows[s])) return s;
  return -1;
}

}  // namespace

TEST(FallCatchLevel, IntroWobblesTheFallerOnItsRoofThenTheViewCutsToPlay) {
  CatchPlay p("fallcatch_catch.txt");
  const Vec3 start = p.faller->position();
  auto rows = RecordCatch(p, 160);
  EXPECT_EQ(FirstStep(rows, 1, [](const CatchRow& r) { return r.flag != 0; }), 26);
  // One more than in the small rig: here the faller already counts on the step that starts its
  // fall. Its 97th step is thus step 122, which explains 100 on step 121 and 0 on the next.
  EXPECT_EQ(rows[26].flag, 5);
  EXPECT_EQ(rows[121].flag, 100);
  EXPECT_EQ(rows[122].flag, 0);
  EXPECT_EQ(FirstStep(rows, 1, [](const CatchRow& r) { return r.view == "cam2"; }), 52);
  for (int s = 1; s < 52; ++s) ASSERT_EQ(rows[s].view, "cam1") << "step " << s;
  EXPECT_EQ(p.faller->position(), start);
  EXPECT_TRUE(p.faller->Get<plat::Animator>()->enabled());
  // Standing again: the torso back at its place in the template.
  ExpectVec(p.Find("Faller/Torso")->localPosition(), {0, 1.05f, 0});
}

TEST(FallCatchLevel, CatchScriptStandsInTheCircleAndTheFallerIsCaughtAndCarried) {
  CatchPlay p("fallcatch_catch.txt");
  auto rows = RecordCatch(p, 620);
  EXPECT_EQ(FirstStep(rows, 1, [](const CatchRow& r) { return r.check == 1; }), 167);
  // The catcher must stay inside from step 167 on, because the drop reads check only at its own
  // moment, step 390.
  EXPECT_EQ(FirstStep(rows, 167, [](const CatchRow& r) { return r.check == 0; }), -1);
  EXPECT_EQ(FirstStep(rows, 1, [](const CatchRow& r) { return r.fs != 0; }), 390);
  EXPECT_EQ(rows[390].fs, 2);
  EXPECT_EQ(rows[390].view, "cam3");
  EXPECT_EQ(rows[389].view, "cam2");
  // These 78 steps of 0.1 bring the faller from height 10 to about 2.2, where it touches the
  // catcher and the carried state begins.
  for (int s = 390; s < 468; ++s) ASSERT_EQ(rows[s].flag, 1) << "sinking, step " << s;
  for (int s = 468; s < static_cast<int>(rows.size()); ++s)
    ASSERT_EQ(rows[s].flag, 3) << "carried, step " << s;
  EXPECT_EQ(p.rc->count, 1);
  EXPECT_FALSE(p.Find("circle")->Get<plat::SpriteRenderer>()->enabled);

  const Vec3 circle = p.Find("circle")->position();
  ExpectVec(p.police->position(), {circle.x, 0, circle.z});
  ExpectVec(p.faller->position(), {circle.x + 1.5f, 1.6f, circle.z - 0.8f});
  EXPECT_EQ(p.faller->rotation(), p.Find("FallPose")->rotation());
  auto* anim = p.police->Get<plat::Animator>();
  EXPECT_TRUE(anim->GetBool("isGet"));
  EXPECT_FALSE(anim->GetBool("isRun"));
  EXPECT_TRUE(p.faller->Get<plat::Animator>()->enabled());
}

TEST(FallCatchLevel, MissScriptLeavesTheCircleAndTheFallerLandsAsARagdoll) {
  CatchPlay p("fallcatch_miss.txt");
  auto rows = RecordCatch(p, 620);
  EXPECT_EQ(FirstStep(rows, 1, [](const CatchRow& r) { return r.check == 1; }), 167);
  // The catcher leaves 62 steps before the drop. Having been inside earlier earns nothing; the
  // value at step 390 makes it a miss.
  EXPECT_EQ(FirstStep(rows, 167, [](const CatchRow& r) { return r.check == 0; }), 328);
  EXPECT_EQ(FirstStep(rows, 1, [](const CatchRow& r) { return r.fs != 0; }), 390);
  EXPECT_EQ(rows[390].fs, 1);
  EXPECT_EQ(rows[390].view, "cam3");
  // The landing comes 71 steps, or 1.42 s, after the drop, close to the 1.43 s of a free fall from
  // height 10. A change in gravity, step length or limb shapes would move this number.
  EXPECT_EQ(FirstStep(rows, 390, [](const CatchRow& r) { return r.flag == 2; }), 461);
  EXPECT_FALSE(p.faller->Get<plat::Animator>()->enabled());
  EXPECT_LT(p.Find("Faller/Torso")->position().y, 0.6f) << "lying on the ground";
  auto* anim = p.police->Get<plat::Animator>();
  EXPECT_FALSE(anim->GetBool("isGet"));
  EXPECT_FALSE(anim->GetBool("isRun"));
  const Vec3 c = p.police->position();
  // Facing the viewer belongs to both outcomes; on a miss the catcher does it from where the
  // script left it, not from the circle.
  ExpectVec(p.police->forward(), plat::Normalize(Vec3(0, 0, -1) - Vec3(c.x, 0, c.z)), 1e-4f);
}

// The miss (a ragdoll landing, a random wander) replays exactly; the state
// it ends in is in the golden table (golden_test.cpp).
TEST(FallCatchLevel, TheMissReplaysExactly) {
  // Each call loads the level anew and ends its play before the next begins, so equal hashes also
  // show that no state leaks from one run into the other.
  auto run = [] {
    CatchPlay p("fallcatch_miss.txt");
    p.Frames(620);
    return plat::StateHash(p.scene());
  };
  EXPECT_EQ(run(), run());
}
