// The mouse: its counted intro step by step, the wander, the hit and the
// dazed mouse, both escapes, and MouseScale's shrink and heart, on a small
// rig built in code. Triggers are called directly here; the level
// playthroughs meet them through physics.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "levels/action/hammer_controller.h"
#include "levels/action/mouse_controller.h"
#include "levels/action/mouse_scale.h"

using plat::Quat;
using plat::SceneObject;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

// Forwards to the fixture's helper with a default slack of 1e-4, for positions that pick up
// rounding over many steps. Callers pass 1e-5 where a single move is compared.
void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
  testing_world::ExpectVec(got, want, tol);
}

// The height matters: the start hook keeps -0.4 as iniy, lowers the object by 3, and the wander
// targets later reuse iniy.
const Vec3 kMousePos{1.0f, -0.4f, 0.0f};
const Vec3 kModelStart{-13.7f, -0.5f, 0.0f};
// The intro runs while oCount climbs from -90 to 80, which is 170 fixed steps. Tests about play
// after the intro must step at least this far first.
constexpr int kIntroSteps = 170;

// Mouse carries the controller, while Model is a separate root object with the animator and
// MouseScale. They are not parent and child, so wherever the two must coincide the controller has
// to place the model itself.
struct MouseRig {
  TestWorld w;
  SceneObject *cam2, *cam1, *cam3, *cloth, *clothx, *dia, *magnet, *goal, *c1, *c2, *cheese,
      *mtarget, *heart, *player, *ham, *mouse, *model, *head;
  SceneObject* hamTag;
  SceneObject* endTag;
  SceneObject* hallTag;
  game::MouseController* mc;
  game::HammerController* hc;
  game::MouseScale* ms;
  plat::MagnetDeformer* mg;
  plat::Animator* anim;
  // Kept in creation order, so tests can address an effect by its index as well as by its name.
  std::vector<SceneObject*> spawned;

  // The stype picks the variant: 0 escapes straight to Goal, 1 goes by C1 and C2. The model's
  // starting scale, inisca, is the size it later grows back toward.
  explicit MouseRig(int32_t stype, Vec3 inisca = {1.0f, 1.0f, 1.0f}) {
    cam2 = w.AddCamera("cam2");
    cam1 = w.AddCamera("cam1");
    cam3 = w.AddCamera("cam3");
    cloth = w.Add("Cloth");
    mg = cloth->AddComponent<plat::MagnetDeformer>();
    mg->factor = 0.7f;  // the start hook zeroes it
    clothx = w.Add("ClothX");
    clothx->AddComponent<plat::Animator>();
    dia = w.Add("Dia");
    magnet = w.Add("Magnet");
    goal = w.Add("Goal", nullptr, {9.0f, -0.4f, 6.0f});
    c1 = w.Add("C1", nullptr, {2.0f, -0.8f, 7.0f});
    c2 = w.Add("C2", nullptr, {3.0f, -0.8f, 8.0f});
    mtarget = w.Add("MTarget", nullptr, {3.0f, -0.8f, 8.5f});
    // Facing -z while the final walk goes toward +z is what makes that walk a backward one.
    mtarget->SetLocalRotation(Quat::Euler(0.0f, 180.0f, 0.0f));
    cheese = w.Add("Cheese", nullptr, {3.0f, -0.65f, 8.0f});
    heart = w.Add("Heart");
    ham = w.Add("Ham", nullptr, {0.0f, 4.0f, -3.0f});
    player = w.Add("PlayerController");
    hc = player->AddComponent<game::HammerController>();
    hc->ham = ham->ref();
    mouse = w.Add("Mouse", nullptr, kMousePos);
    mc = mouse->AddComponent<game::MouseController>();
    model = w.Add("Model", nullptr, kModelStart);
    model->SetLocalRotation(Quat::Euler(0.0f, 90.0f, 0.0f));
    model->SetLocalScale(inisca);
    anim = model->AddComponent<plat::Animator>();
    ms = model->AddComponent<game::MouseScale>();
    ms->heart = heart->ref();
    head = w.Add("Head", model, {0.0f, 0.3f, 0.3f});
    // The tagged objects need no colliders, because tests hand them straight to TriggerEnter and
    // only the tag has to match.
    hamTag = w.Add("Hammer");
    hamTag->SetTag("ham");
    endTag = w.Add("End");
    endTag->SetTag("end");
    hallTag = w.Add("Hall");
    hallTag->SetTag("hall");

    // All fields must be wired before Start, since the first frame runs the start hooks that read
    // them.
    mc->stype = stype;
    mc->inix = 1.0f;
    mc->speed = 0.05f;
    mc->mouse = model->ref();
    mc->mg = mg;
    mc->cam2 = cam2->ref();
    mc->cam1 = cam1->ref();
    mc->cam3 = cam3->ref();
    mc->cloth = cloth->ref();
    mc->head = head->ref();
    mc->clothx = clothx->ref();
    mc->dia = dia->ref();
    mc->goal = goal->ref();
    mc->mag = magnet->ref();
    mc->c1 = c1->ref();
    mc->c2 = c2->ref();
    mc->cheese = cheese->ref();
    mc->mtarget = mtarget->ref();
    // The source stands in for loading templates: it makes an empty object with the requested name
    // and records it. The lambda holds this, so a rig must stay where it was built and not be
    // copied or moved.
    w.scene.SetTemplateSource([this](plat::Scene& s, const std::string& name, std::string&) {
      SceneObject* o = s.CreateObject(name);
      spawned.push_back(o);
      return o;
    });
  }
  void Start() { w.Frame(); }  // start hooks; a 1/60 s frame runs no step
  std::vector<std::string> SpawnedNames() const {
    std::vector<std::string> out;
    for (SceneObject* o : spawned) out.push_back(o->name());
    return out;
  }
  // Counts lines equal to the whole text, not lines that contain it, so repeated touches show up
  // as 1, then 2.
  int LogCount(const std::string& line) {
    int n = 0;
    for (const auto& l : w.scene.log().lines()) n += l == line;
    return n;
  }
};

}  // namespace

TEST(MouseController, StartHookFindsTheHammerLowersTheMouseAndHidesTheLaterViews) {
  for (int32_t stype : {0, 1}) {
    SCOPED_TRACE("stype " + std::to_string(stype));
    MouseRig r(stype, {1.5f, 1.5f, 1.5f});
    r.Start();
    EXPECT_EQ(r.mc->hc.Get(), r.hc);
    EXPECT_EQ(r.mc->ms.Get(), r.ms);
    EXPECT_EQ(r.mc->mnimCon.Get(), r.anim);
    EXPECT_EQ(r.mc->iniy, kMousePos.y);
    EXPECT_EQ(r.mc->iniPos, kMousePos);
    // Three below its place: -0.4 - 3 = -3.4. iniPos and iniy above keep the original position for
    // the rise.
    EXPECT_EQ(r.mouse->position(), Vec3(1.0f, -3.4f, 0.0f));
    EXPECT_EQ(r.mc->inisca, Vec3(1.5f, 1.5f, 1.5f));
    EXPECT_EQ(r.mg->factor, 0.0f);
    EXPECT_EQ(r.mc->oCount, -90);
    EXPECT_FALSE(r.clothx->activeSelf());
    EXPECT_FALSE(r.cam3->activeSelf());
    EXPECT_TRUE(r.cam2->activeSelf());
    EXPECT_EQ(r.dia->activeSelf(), stype == 0);
    // The first target: within 5 of inix, 0.05 to 2 ahead, at the mouse's height.
    EXPECT_GE(r.mc->target.x, -4.0f);
    EXPECT_LE(r.mc->target.x, 6.0f);
    EXPECT_GE(r.mc->target.z, 0.05f);
    EXPECT_LE(r.mc->target.z, 2.0f);
    EXPECT_EQ(r.mc->target.y, kMousePos.y);
  }
}

TEST(MouseController, IntroFollowsItsTimelineStepByStep) {
  for (int32_t stype : {0, 1}) {
    SCOPED_TRACE("stype " + std::to_string(stype));
    MouseRig r(stype);
    r.Start();
    // The expected scale is built by the same repeated multiplication as the model's, which lets
    // the check below demand exact equality. A power of 0.9995 could round differently.
    float modelScale = 1.0f;
    Vec3 modelPrev = r.model->position();
    for (int k = 1; k <= kIntroSteps; ++k) {
      SCOPED_TRACE("step " + std::to_string(k));
      const Vec3 mousePrev = r.mouse->position();
      r.w.Steps(1);
      // Ties the loop to the controller's clock: k = 1 gives -89 and k = 170 gives 80. It asserts,
      // because every later expectation is written in terms of k.
      ASSERT_EQ(r.mc->oCount, k - 90);
      EXPECT_EQ(r.anim->GetBool("isRun"), k >= 15);
      EXPECT_EQ(r.anim->GetBool("isWalk"), k >= 116);
      EXPECT_EQ(r.cam2->activeSelf(), k < 70);
      EXPECT_EQ(r.dia->activeSelf(), stype == 0 && k < 140);

      // The model runs 0.1 a step along +x, then creeps 0.065 a step,
      // sinking 0.0075 and shrinking by 0.9995.
      const Vec3 moved = r.model->position() - modelPrev;
      modelPrev = r.model->position();
      if (k >= 15 && k <= 115) {
        ExpectVec(moved, {0.1f, 0.0f, 0.0f}, 1e-5f);
      } else if (k >= 116) {
        ExpectVec(moved, {0.065f, -0.0075f, 0.0f}, 1e-5f);
        modelScale *= 0.9995f;
      } else {
        EXPECT_EQ(moved, Vec3::Zero());
      }
      // The last step is left out because it sets the scale to zero, which is checked after the
      // loop.
      if (k < kIntroSteps) {
        EXPECT_EQ(r.model->localScale().x, modelScale);
      }

      // The deformer: four rises, a hold of 30, three falls, then 0.
      float factor = 0.0f;
      // Steps 116 to 119 give 0.125, 0.25, 0.375 and 0.5. Floats hold these values exactly, so the
      // factor is compared without a tolerance.
      if (k >= 116 && k <= 119) factor = 0.125f * static_cast<float>(k - 115);
      if (k >= 120 && k <= 148) factor = 0.5f;
      if (k == 149) factor = 0.375f;
      if (k == 150) factor = 0.25f;
      if (k == 151) factor = 0.125f;
      EXPECT_EQ(r.mg->factor, factor);
      // The hold counter reads 1 at step 120 and 30 at step 149, then stays there. Reaching 30
      // sets mcheck, and the factor starts to fall on that same step.
      EXPECT_EQ(r.mc->mbuffer, k < 120 ? 0 : std::min(k - 119, 30));
      EXPECT_EQ(r.mc->mcheck, k >= 149 ? 1 : 0);

      // The controller object waits below, then rises 0.08 a step to its place.
      const float y = std::min(kMousePos.y, kMousePos.y - 3.0f + 0.08f * std::max(0, k - 115));
      if (k < kIntroSteps) {
        EXPECT_NEAR(r.mouse->position().y, y, 1e-4f);
      }
      if (k < kIntroSteps && k > 115) {
        EXPECT_LE(plat::Distance(mousePrev, r.mouse->position()), 0.08f + 1e-6f);
      }

      const bool over = k == kIntroSteps;
      EXPECT_EQ(r.mc->isOp, over ? 1 : 0);
      EXPECT_EQ(r.mc->isStart, over ? 1 : 0);
      EXPECT_EQ(r.hc->isStart, over ? 1 : 0);
      EXPECT_EQ(r.mg->enabled, !over);
    }
    // The last intro step hides the model and already wanders.
    EXPECT_EQ(r.model->localScale(), Vec3::Zero());
    // One step of speed 0.05 away from the start proves that the wander ran within the final intro
    // step, not one step later.
    EXPECT_NEAR(plat::Distance(r.mouse->position(), kMousePos), 0.05f, 1e-5f);
    r.w.Steps(30);
    // The clock stops at 80, so the timeline cannot run again during play.
    EXPECT_EQ(r.mc->oCount, 80);
    EXPECT_EQ(r.mg->factor, 0.0f);
    EXPECT_EQ(r.model->localScale(), Vec3::Zero());
  }
}

TEST(MouseController, WanderTurnsAtMostTwelveDegreesAStepAndEveryTargetLiesAhead) {
  MouseRig r(0);
  r.Start();
  r.w.Steps(kIntroSteps);
  int targets = 0;
  for (int i = 0; i < 3000; ++i) {
    const Vec3 before = r.mouse->position();
    const Quat turnedFrom = r.mouse->rotation();
    // The target has to be read before the step, because a new one replaces it inside the step and
    // the arrival distance is measured against the old one.
    const Vec3 oldTarget = r.mc->target;
    r.w.Steps(1);
    // 600 degrees a second at 0.02 s a step, then `speed` straight on.
    ASSERT_LE(plat::Angle(turnedFrom, r.mouse->rotation()), 12.0f + 1e-3f);
    // The full 0.05 is covered even while turning, so a sharp turn bends the path without slowing
    // the mouse.
    ASSERT_NEAR(plat::Distance(before, r.mouse->position()), 0.05f, 1e-5f);
    if (r.mc->target != oldTarget) {
      ++targets;
      ASSERT_LT(plat::Distance(r.mouse->position(), oldTarget), 0.6f);
      // The z offset is measured from where the mouse stands after the move, while x stays within
      // 5 of the fixed inix. That is why the path drifts toward +z but keeps to a band in x.
      const float dz = r.mc->target.z - r.mouse->position().z;
      ASSERT_GE(dz, 0.05f - 1e-5f);
      ASSERT_LE(dz, 2.0f + 1e-5f);
      ASSERT_GE(r.mc->target.x, -4.0f);
      ASSERT_LE(r.mc->target.x, 6.0f);
      ASSERT_EQ(r.mc->target.y, kMousePos.y);
      ASSERT_EQ(r.mc->target, Vec3(r.mc->randX, r.mc->iniy, r.mc->randZ));
    }
  }
  // Left alone it wanders on and on, drifting toward +z.
  EXPECT_GT(targets, 20);
  EXPECT_GT(r.mouse->position().z, 10.0f);
  EXPECT_EQ(r.mc->isFail, 0);
}

TEST(MouseController, HitFreezesTheMouseFlipsTheClothAndEndsItDazedUnderStars) {
  struct Case {
    int32_t stype;
    float inisca;
    int clothGoneAt;
    float growth;
  };
  // The third case starts from a scale of 0.3, below the 0.5 at which the dazed model appears, so
  // its growth never begins.
  for (Case c : {Case{0, 1.0f, 20, 1.125f}, Case{1, 1.0f, 25, 1.05f}, Case{0, 0.3f, 20, 1.125f}}) {
    SCOPED_TRACE("stype " + std::to_string(c.stype) + ", model scale " + std::to_string(c.inisca));
    MouseRig r(c.stype, {c.inisca, c.inisca, c.inisca});
    r.Start();
    // Forty steps of wandering carry the mouse off its starting place, so effects put at the start
    // by mistake would not pass.
    r.w.Steps(kIntroSteps + 40);
    const Vec3 p = r.mouse->position();
    r.mc->TriggerEnter(*r.hamTag);

    ASSERT_EQ(r.SpawnedNames(), (std::vector<std::string>{"Hit", "bloodx"}));
    EXPECT_EQ(r.spawned[0]->position(), p);
    EXPECT_EQ(r.spawned[0]->rotation(), Quat::Identity());
    // The mark lies flat at a fixed -0.46, just under the mouse's own -0.45, and takes only x and
    // z from the mouse.
    EXPECT_EQ(r.spawned[1]->position(), Vec3(p.x, -0.46f, p.z));
    EXPECT_EQ(r.spawned[1]->rotation(), Quat::Euler(90.0f, 0.0f, 0.0f));
    EXPECT_EQ(r.hc->isFin, 1);
    EXPECT_EQ(r.LogCount("END"), 1);
    EXPECT_TRUE(r.anim->GetBool("isDeath"));
    EXPECT_EQ(r.mouse->position(), Vec3(p.x, -0.45f, p.z));
    EXPECT_EQ(r.mc->isEn, 1);

    const Vec3 frozen = r.mouse->position();
    float scale = 0.0f;
    for (int s = 1; s <= 60; ++s) {
      SCOPED_TRACE("hit step " + std::to_string(s));
      // The head hangs under the model, so growth during the step moves it. Its position must be
      // saved beforehand to compare with the stars.
      const Vec3 headBefore = r.head->position();
      r.w.Steps(1);
      EXPECT_EQ(r.mc->scount, s);
      EXPECT_EQ(r.mouse->position(), frozen);
      EXPECT_TRUE(r.clothx->activeSelf());
      EXPECT_TRUE(r.clothx->Get<plat::Animator>()->GetBool("isMeku"));
      EXPECT_EQ(r.cloth->activeSelf(), s < c.clothGoneAt);
      EXPECT_EQ(r.mc->isDie, s >= 40 ? 1 : 0);
      if (s < 40) {
        EXPECT_EQ(r.spawned.size(), 2u);
        EXPECT_EQ(r.model->localScale(), Vec3::Zero());
        continue;
      }
      ASSERT_EQ(r.spawned.size(), 3u);
      EXPECT_EQ(r.spawned[2]->name(), "Stars");
      EXPECT_EQ(r.mc->temp.Get(), r.spawned[2]);
      // The stars go to the head as the step found it, before the growth.
      if (s > 40) {
        EXPECT_EQ(r.spawned[2]->position(), headBefore);
      }
      // Shown at 0.5, grown by its factor while below full size, unclamped.
      if (s == 40) scale = 0.5f;
      // The first growth comes on the step that shows the model. With factor 1.125 it goes 0.5625,
      // 0.633, 0.712, 0.801, 0.901, 1.014 and then stops, past 1 because nothing trims it.
      if (scale < c.inisca) scale *= c.growth;
      EXPECT_EQ(r.model->localScale().x, std::max(scale, 0.5f));
      EXPECT_EQ(r.model->position(), frozen);
      EXPECT_EQ(r.model->rotation(), r.mouse->rotation());
    }
    if (c.inisca >= 0.5f) {
      // Growth stops at the first value not below the target, so the result lies less than one
      // factor above it.
      EXPECT_GE(r.model->localScale().x, c.inisca);
      EXPECT_LT(r.model->localScale().x, c.inisca * c.growth);
    } else {
      EXPECT_EQ(r.model->localScale().x, 0.5f);
    }
    // Another touch repeats the whole list.
    r.mc->TriggerEnter(*r.hamTag);
    EXPECT_EQ(r.LogCount("END"), 2);
    EXPECT_EQ(r.SpawnedNames(), (std::vector<std::string>{"Hit", "bloodx", "Stars", "Hit", "bloodx"}));
  }
}

TEST(MouseController, EscapeToTheGoalTurnsOnceThenRunsStraightOn) {
  MouseRig r(0, {1.2f, 1.2f, 1.2f});
  r.Start();
  r.w.Steps(kIntroSteps + 60);
  r.mc->TriggerEnter(*r.endTag);
  EXPECT_EQ(r.mc->isFail, 1);
  const Vec3 before = r.mouse->position();
  const Vec3 oldForward = r.mouse->forward();
  r.w.Steps(1);
  EXPECT_TRUE(r.cam3->activeSelf());
  EXPECT_FALSE(r.cam2->activeSelf());
  EXPECT_FALSE(r.cam1->activeSelf());
  // First it runs 0.2 on its old heading, then it faces the goal.
  ExpectVec(r.mouse->position(), before + oldForward * 0.2f, 1e-5f);
  ExpectVec(r.mouse->forward(), plat::Normalize(r.goal->position() - r.mouse->position()), 1e-5f);
  EXPECT_EQ(r.magnet->position(), r.mouse->position());
  EXPECT_EQ(r.model->position(), r.mouse->position());
  // Set to 0.5 and grown by 1.5 within the same step, giving 0.75.
  EXPECT_EQ(r.model->localScale().x, 0.75f);
  EXPECT_FALSE(r.anim->GetBool("isWalk"));
  EXPECT_TRUE(r.anim->GetBool("isRun"));
  EXPECT_EQ(r.mc->isFail, 2);
  EXPECT_EQ(r.mg->factor, 0.25f);
  EXPECT_FALSE(r.dia->activeSelf());

  const Quat heading = r.mouse->rotation();
  const Vec3 magnetAt = r.magnet->position();
  // 0.75 * 1.5 = 1.125 is still under 1.2, so it grows once more to 1.6875 and then holds. The
  // factor climbs by 0.25 a step and stops at 0.5.
  const float scales[] = {1.125f, 1.6875f, 1.6875f};
  const float factors[] = {0.5f, 0.5f, 0.5f};
  for (int s = 0; s < 3; ++s) {
    const Vec3 from = r.mouse->position();
    r.w.Steps(1);
    ExpectVec(r.mouse->position(), from + r.mouse->forward() * 0.2f, 1e-5f);
    // The heading is taken once, on the first escape step. After that the mouse does not steer and
    // would run on past the goal.
    EXPECT_EQ(r.mouse->rotation(), heading);
    EXPECT_EQ(r.model->localScale().x, scales[s]);
    EXPECT_EQ(r.mg->factor, factors[s]);
    // The sign is back on the first step that finds the model full size.
    EXPECT_EQ(r.dia->activeSelf(), s >= 2);
  }
  // The magnet was placed on the first escape step only, so it stays behind as the mouse runs
  // away.
  EXPECT_EQ(r.magnet->position(), magnetAt);
  EXPECT_FALSE(r.mg->enabled);
  EXPECT_EQ(r.mc->isFail, 2);

  // A late touch of the hammer still spawns its effects, but the hit
  // sequence never runs and the run goes on.
  r.mc->TriggerEnter(*r.hamTag);
  const Vec3 from = r.mouse->position();
  r.w.Steps(10);
  EXPECT_EQ(r.mc->scount, 0);
  EXPECT_NEAR(plat::Distance(from, r.mouse->position()), 2.0f, 1e-4f);

  // In the hall the escape view goes off.
  r.ms->TriggerEnter(*r.hallTag);
  // The touch reaches MouseScale, and the camera changes only when the scene next steps.
  r.w.Steps(1);
  EXPECT_FALSE(r.cam3->activeSelf());
}

TEST(MouseController, EscapeByTheWayPointsEndsCarryingTheCheese) {
  MouseRig r(1);
  r.Start();
  r.w.Steps(kIntroSteps + 60);
  r.mc->TriggerEnter(*r.endTag);
  const Vec3 p1{2.0f, -0.8f, 7.0f};
  const Vec3 p2{3.0f, -0.8f, 8.0f};
  int steps = 0;
  Vec3 magnetAt;
  // isFail doubles as the leg number: 1 heads for C1, 2 for C2, and 3 is the ending with the
  // cheese.
  for (int32_t leg : {1, 2}) {
    SCOPED_TRACE("leg " + std::to_string(leg));
    const Vec3 p = leg == 1 ? p1 : p2;
    ASSERT_EQ(r.mc->isFail, leg);
    // The limit of 500 is shared by both legs, so a mouse that never arrives fails the leg check
    // instead of hanging the test.
    while (r.mc->isFail == leg && steps < 500) {
      const Vec3 from = r.mouse->position();
      r.w.Steps(1);
      ++steps;
      const float d = plat::Distance(r.mouse->position(), p);
      // 0.1 a step straight toward the way-point at y -0.8.
      EXPECT_NEAR(plat::Distance(from, r.mouse->position()), std::min(0.1f, plat::Distance(from, p)), 1e-4f);
      // Arrival is judged after the move. From 0.25 away a step leaves 0.15, which is under 0.2,
      // so the leg ends without reaching the point itself.
      EXPECT_EQ(r.mc->isFail, d < 0.2f ? leg + 1 : leg);
      EXPECT_EQ(r.model->position(), r.mouse->position());
      if (d >= 1e-4f) ExpectVec(r.mouse->forward(), plat::Normalize(p - r.mouse->position()), 1e-4f);
      // The magnet follows during the first leg. On the second this variable is left alone, so the
      // check below expects the magnet to stay where that leg ended.
      if (leg == 1) magnetAt = r.mouse->position();
      EXPECT_EQ(r.magnet->position(), magnetAt);
      EXPECT_TRUE(r.anim->GetBool("isRun"));
      EXPECT_FALSE(r.anim->GetBool("isWalk"));
    }
  }
  ASSERT_EQ(r.mc->isFail, 3);
  EXPECT_EQ(r.model->localScale().x, 1.125f);  // 0.5, 0.75, 1.125

  // On c2's step the pose is not taken yet; the next step takes it.
  r.w.Steps(1);
  EXPECT_EQ(r.mc->gcheck, 1);
  EXPECT_EQ(r.mouse->position(), r.mtarget->position());
  EXPECT_EQ(r.model->position(), r.mtarget->position());
  EXPECT_EQ(r.model->rotation(), r.mtarget->rotation());
  EXPECT_TRUE(r.anim->GetBool("isBack"));
  EXPECT_EQ(r.cheese->parent(), nullptr);
  // Saved before the cheese becomes the model's child, to show that attaching it keeps its world
  // position and the next move carries it along.
  const Vec3 cheeseAt = r.cheese->position();

  r.w.Steps(1);
  EXPECT_EQ(r.cheese->parent(), r.model);
  ExpectVec(r.model->position(), r.mtarget->position() + Vec3{0.0f, 0.0f, 0.075f}, 1e-5f);
  ExpectVec(r.cheese->position(), cheeseAt + Vec3{0.0f, 0.0f, 0.075f}, 1e-5f);
  r.w.Steps(10);
  // Eleven backward steps so far, 11 * 0.075 = 0.825. The controller object stays on MTarget while
  // the model walks off.
  ExpectVec(r.model->position(), r.mtarget->position() + Vec3{0.0f, 0.0f, 0.825f}, 1e-4f);
  EXPECT_EQ(r.mouse->position(), r.mtarget->position());
  EXPECT_EQ(r.mc->isFail, 3);
}

TEST(MouseScale, InTheHallTheModelShrinksAndTheHeartShows29StepsLater) {
  TestWorld w;
  SceneObject* heart = w.Add("Heart");
  SceneObject* model = w.Add("Model");
  model->SetLocalScale({1.2f, 1.2f, 1.2f});
  auto* ms = model->AddComponent<game::MouseScale>();
  ms->heart = heart->ref();
  SceneObject* end = w.Add("End");
  end->SetTag("end");
  SceneObject* hall = w.Add("Hall");
  hall->SetTag("hall");
  w.Frame();
  EXPECT_FALSE(heart->activeSelf());

  // The end tag must leave this component alone; only the hall tag starts the shrink.
  ms->TriggerEnter(*end);
  w.Steps(40);
  EXPECT_EQ(ms->isFin, 0);
  EXPECT_EQ(ms->buffer, 0);
  EXPECT_EQ(model->localScale().x, 1.2f);

  ms->TriggerEnter(*hall);
  EXPECT_EQ(ms->isFin, 1);
  // The touch itself sets the count to 1, so it reads s + 1 after step s. The heart appears at 30,
  // which is step 29.
  EXPECT_EQ(ms->buffer, 1);
  float scale = 1.2f;
  for (int s = 1; s <= 40; ++s) {
    w.Steps(1);
    // Multiplied step by step like the model's own scale, so exact comparison holds: 1.2, then
    // about 1.1688, and so on.
    scale *= 0.974f;
    ASSERT_EQ(model->localScale().x, scale) << "step " << s;
    ASSERT_EQ(heart->activeSelf(), s >= 29) << "step " << s;
    ASSERT_EQ(ms->buffer, s + 1);
  }
}

// With no reference wired, each phase is still driven past its end, so the counters have to
// advance without the objects they would normally move.
TEST(MouseController, MissingReferencesNeverCrash) {
  for (int32_t stype : {0, 1}) {
    SCOPED_TRACE("stype " + std::to_string(stype));
    TestWorld w;
    SceneObject* mouse = w.Add("Mouse");
    auto* mc = mouse->AddComponent<game::MouseController>();
    mc->stype = stype;
    mc->speed = 0.05f;
    SceneObject* hamTag = w.Add("Hammer");
    hamTag->SetTag("ham");
    SceneObject* endTag = w.Add("End");
    endTag->SetTag("end");
    w.Frame();
    // Thirty steps more than the intro needs, so the unwired mouse is already wandering when it is
    // hit.
    w.Steps(200);
    EXPECT_EQ(mc->isStart, 1);
    mc->TriggerEnter(*hamTag);  // no templates, no hammer, no model
    // Enough to pass step 40 of the hit, where isDie is set and the stars would be spawned.
    w.Steps(60);
    EXPECT_EQ(mc->isDie, 1);
    mc->TriggerEnter(*endTag);
    w.Steps(60);
    // The two variants move through the escape phases differently, so this asks only that the
    // escape began.
    EXPECT_NE(mc->isFail, 0);
  }
}
