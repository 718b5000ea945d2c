// Bullet time, the banana man's slide and jump, the runner, and the punch
// level: behaviours on small rigs built in code, then each level played from
// its scene file with its input scripts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/ragdoll_members.h"
#include "fixture.h"
#include "level_play.h"
#include "levels/action/matrix_controller.h"
#include "levels/action/matrix_controller1.h"
#include "levels/tap/bananaman_jump.h"
#include "levels/tap/puncher.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::Kinematic;
using testing_world::TestWorld;

namespace {

// Input-only frames last no time, so they run no physics step and the
// tests count steps exactly.
void Tap(TestWorld& w) {
  // Both edges arrive in one frame and pointerDown is left alone, so this is a tap with no hold
  // between press and release. Rigs that need a held finger have their own Press and Release.
  w.raw.pressEvent = w.raw.releaseEvent = true;
  w.Frame(0.0);
}

}  // namespace

// The flag is both state and step counter: 0 is at rest, positive values count the bend and
// negative ones count the way back. A tap gives 1, 48 steps give 49, the next step turns it to -2,
// 47 more give -49, and one last step returns it to 0, which makes 97 steps in all.
TEST(matrixController, ATapBendsTheWaistFortyNineStepsAndBackAndOnlyThenCountsAgain) {
  TestWorld w;
  SceneObject* fig = w.Add("Player");
  SceneObject* waist = w.Add("Waist", fig, {0, 1, 0});
  SceneObject* pose = w.Add("Pose");
  pose->SetRotation(plat::Quat::Euler(-80, 0, 0));
  auto* mc = fig->AddComponent<game::matrixController>();
  mc->waist = waist->ref();
  mc->target = pose->ref();
  w.Frame();
  // Taken after the first frame and before any tap, so the exact comparison at the end is with the
  // pose the waist really started from.
  const plat::Quat rest = waist->rotation();
  Tap(w);
  ASSERT_EQ(mc->flag, 1);
  w.Steps(48);
  EXPECT_EQ(mc->flag, 49);
  EXPECT_LT(plat::Dot(waist->rotation(), pose->rotation()), 1.0f);
  // The absolute value is needed because a quaternion and its negative are the same rotation, so a
  // dot product near -1 would also mean the pose was reached.
  EXPECT_GT(std::fabs(plat::Dot(waist->rotation(), pose->rotation())), 0.999f);
  Tap(w);  // ignored while bending
  w.Steps(1);
  EXPECT_EQ(mc->flag, -2) << "the turning step also takes the first step back";
  Tap(w);  // ignored while straightening
  w.Steps(47);
  EXPECT_EQ(mc->flag, -49);
  // One step before the end the waist is still slightly off its rest pose, so the final equality
  // has to come from a snap and not from easing that happened to arrive early.
  EXPECT_NE(waist->rotation(), rest);
  w.Steps(1);
  EXPECT_EQ(mc->flag, 0);
  EXPECT_EQ(waist->rotation(), rest) << "snapped back exactly after 97 steps";
  Tap(w);
  EXPECT_EQ(mc->flag, 1);
}

// Runs the countdown from 400, where every cut and shot is due, and from 30, where none is. In
// both cases -1 stands for an event that was not seen.
TEST(MatrixController1, TheCountdownCutsFiresOnceAndThenEveryHundredFortyNineSteps) {
  struct Case {
    int32_t start;
    int64_t cam2Off, cam3Off, bullet;
  };
  for (const Case c : {Case{400, 50, 200, 200}, Case{30, -1, -1, -1}}) {
    SCOPED_TRACE(c.start);
    TestWorld w;
    testing_world::SpawnLog spawns;
    spawns.Attach(w);
    SceneObject* cam2 = w.AddCamera("cam2");
    SceneObject* cam3 = w.AddCamera("cam3");
    // Unlike cam2 and cam3, this camera is not handed to the component through a field, yet the
    // first case expects it to be switched off at step 370.
    SceneObject* gun = w.AddCamera("gunCam");
    SceneObject* clock = w.Add("Clock");
    auto* m = clock->AddComponent<game::MatrixController1>();
    m->cam2 = cam2->ref();
    m->cam3 = cam3->ref();
    m->FirePoint = w.Add("FirePoint", nullptr, {0, 1, 10})->ref();
    m->buffer = c.start;
    int64_t cam2Off = -1, cam3Off = -1, bullet = -1, gunOff = -1;
    std::vector<int64_t> bulletx;
    // 700 steps take in three bulletx spawns, at 348, 497 and 646. With 149 steps between them the
    // next would fall on 795, outside the loop.
    for (int s = 1; s <= 700; ++s) {
      // The spawn log grows over the whole run, so its size before the step marks which names
      // belong to this step and should be stamped with s.
      const size_t before = spawns.names.size();
      w.Steps(1);
      if (cam2Off < 0 && !cam2->activeSelf()) cam2Off = s;
      if (cam3Off < 0 && !cam3->activeSelf()) cam3Off = s;
      if (gunOff < 0 && !gun->activeSelf()) gunOff = s;
      // The conditional yields a reference to assign to: the single bullet variable, or a new
      // element of bulletx. A second bullet would overwrite the first step number, so finding 200
      // at the end also shows that no later one was fired.
      for (size_t i = before; i < spawns.names.size(); ++i)
        (spawns.names[i] == "bullet" ? bullet : bulletx.emplace_back()) = s;
    }
    EXPECT_EQ(cam2Off, c.cam2Off);
    EXPECT_EQ(cam3Off, c.cam3Off);
    EXPECT_EQ(bullet, c.bullet);
    if (c.bullet > 0) {
      EXPECT_EQ(gunOff, 370);
      EXPECT_EQ(bulletx, (std::vector<int64_t>{348, 497, 646}));
      EXPECT_EQ(w.scene.Find("bullet")->position(), (Vec3{0, 1, 10}));
    } else {
      EXPECT_EQ(gunOff, -1) << "a countdown that starts below 31 does nothing";
      EXPECT_TRUE(bulletx.empty());
    }
  }
}

TEST(Bullet, SpinsAndFliesThenLeavesOnItsThousandAndFirstStep) {
  TestWorld w;
  SceneObject* b = w.Add("bullet", nullptr, {0, 1, 10});
  b->AddComponent<game::Bullet>();
  // The raw pointer b would dangle once the object is destroyed, while this reference can still be
  // asked whether its object exists.
  const plat::ObjectRef ref = b->ref();
  w.Steps(1);
  // One step moves the bullet 0.05 towards -z, from 10 to 9.95, and turns it 20 degrees about z.
  // Comparing a turned axis avoids trouble with the sign of the quaternion.
  ExpectVec(b->position(), {0, 1, 9.95f}, 1e-5f);
  ExpectVec(b->rotation() * Vec3::Right(), plat::Quat::Euler(0, 0, 20) * Vec3::Right(), 1e-5f);
  // Together with the first step this makes 1000, at which the bullet must still exist. The single
  // step after it is the one that removes it.
  w.Steps(999);
  ASSERT_TRUE(ref.Get());
  w.Steps(1);
  EXPECT_FALSE(ref.Get());
}

// TriggerEnter is called by hand, so the order and number of contacts are fixed and do not depend
// on what the physics step finds overlapping.
TEST(Bullet, EveryContactIsLoggedAndAPlayerPartKnocksTheFigureBack) {
  TestWorld w;
  SceneObject* fig = w.Add("Player");
  auto* mc = fig->AddComponent<game::matrixController>();
  SceneObject* chest = w.AddBody("Chest", fig, {0, 1.4f, 0}, 2.0f, true);
  chest->SetTag("Player");
  // With gravity off, the velocity read after the next step comes from the knock alone.
  chest->Get<plat::RigidBody>()->useGravity = false;
  SceneObject* holder = w.Add("Holder");
  SceneObject* gun = w.AddCamera("gunCam");
  // The camera starts under a holder so that the later check for a null parent proves it was
  // detached. Without a parent here that check would pass by default.
  gun->SetParent(holder);
  SceneObject* b = w.Add("bullet", nullptr, {0, 1.4f, 0.5f});
  auto* bullet = b->AddComponent<game::Bullet>();
  w.Register(fig);
  w.Steps(1);
  EXPECT_EQ(bullet->target.Get(), fig);
  SceneObject* wall = w.Add("Wall");
  bullet->TriggerEnter(*wall);
  // The untagged wall is logged but must leave the figure kinematic. The tagged chest is what
  // releases the ragdoll.
  EXPECT_TRUE(Kinematic(chest));
  bullet->TriggerEnter(*chest);
  EXPECT_FALSE(Kinematic(chest));
  EXPECT_EQ(gun->parent(), nullptr) << "the bullet's camera is left behind";
  w.Steps(1);
  EXPECT_LT(testing_world::Velocity(chest).z, -30.0f) << "pushed back against the figure's forward";
  EXPECT_EQ(w.scene.Find("bullet"), nullptr);
  const auto& log = w.scene.log().lines();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_NE(log[0].find("Wall"), std::string::npos);
  EXPECT_NE(log[1].find("Chest"), std::string::npos);
  (void)mc;
}

namespace {

// A figure 0.12 short of its slide target, with dust and two cameras that both start on. The
// constructor ends with a frame so that start hooks have run before a test looks at anything.
struct JumpRig {
  TestWorld w;
  SceneObject* man;
  game::BananamanJump* bj;
  SceneObject* cam1;
  SceneObject* cam2;
  SceneObject* bone;
  plat::ParticleEffect* dust;

  JumpRig() {
    cam1 = w.AddCamera("cam1");
    cam2 = w.AddCamera("cam2");
    man = w.Add("Banana", nullptr, {0, 3, 0});
    man->AddComponent<plat::Animator>();
    man->AddComponent<game::RugCon>();
    bone = w.AddBody("Torso", man, {0, 0.5f, 0}, 1.0f, true);
    bj = man->AddComponent<game::BananamanJump>();
    bj->speed = 1.0f;
    bj->target = w.Add("Target", nullptr, {0, 3, 0.12f})->ref();
    SceneObject* d = w.Add("Dust", man);
    dust = d->AddComponent<plat::ParticleEffect>();
    // Keeps the dust silent until the press, so IsPlaying tells whether the slide started it.
    dust->playOnStart = false;
    bj->ps = dust;
    bj->cam1 = cam1->ref();
    bj->cam2 = cam2->ref();
    w.Register(man);
    w.Frame();
  }
  void Press() {
    // The held state is set as well as the edge, and stays set until Release, so steps run in
    // between see a finger that is still down.
    w.raw.pointerDown = true;
    w.raw.pressEvent = true;
    w.Frame(0.0);
  }
  void Release() {
    w.raw.pointerDown = false;
    w.raw.releaseEvent = true;
    w.Frame(0.0);
  }
};

}  // namespace

TEST(BananamanJump, TheSlideStopsOnTheTargetAndTheJumpFollowsItsCountedCurve) {
  JumpRig r;
  EXPECT_FALSE(r.cam2->activeSelf());
  EXPECT_EQ(r.bj->uspeed, 1.0f);
  r.Press();
  EXPECT_EQ(r.bj->flag, 1);
  EXPECT_TRUE(r.dust->IsPlaying());
  r.w.Steps(5);
  ExpectVec(r.man->position(), {0, 3, 0.12f}, 1e-6f);  // a near target is reached exactly
  r.Release();
  EXPECT_EQ(r.bj->flag, 2);
  EXPECT_FALSE(r.dust->IsPlaying());
  const Vec3 start = r.man->position();
  float top = start.y;
  int risingSteps = 0;
  // Each pass compares the height before and after one step. risingSteps keeps the last step that
  // rose, so a result of 60 also rules out any later climb within the 200 steps.
  for (int s = 1; s <= 200; ++s) {
    const float y = r.man->position().y;
    r.w.Steps(1);
    if (r.man->position().y > y) risingSteps = s;
    top = std::max(top, r.man->position().y);
    if (s == 59) {
      EXPECT_EQ(r.bj->check, 0);
    } else if (s == 60) {
      EXPECT_EQ(r.bj->check, 1) << "the sign turns on the 60th jump step";
    } else if (s == 181) {
      // Steps 181 and 182 bracket the moment uspeed passes -1, which fixes the rate of change to
      // within one step. Ten further steps then show that it stops falling.
      EXPECT_GT(r.bj->uspeed, -1.0f);
    } else if (s == 182) {
      EXPECT_LT(r.bj->uspeed, -1.0f);
    }
  }
  EXPECT_EQ(risingSteps, 60);
  EXPECT_NEAR(top - start.y, 1.14f, 0.01f);
  // The jump moves 0.06 forward a step whatever its height, so 200 steps cover 12 units.
  EXPECT_NEAR(r.man->position().z - start.z, 200 * 0.06f, 1e-3f);
  const float u = r.bj->uspeed;
  r.w.Steps(10);
  EXPECT_EQ(r.bj->uspeed, u) << "past -1 the fall rate holds";
  r.Press();  // a second press in the jump does nothing
  EXPECT_EQ(r.bj->flag, 2);
}

TEST(BananamanJump, LandingSlidesOutThirtyEightStepsAndACrashIsARagdollAndACut) {
  {
    JumpRig r;
    r.Press();
    SceneObject* goal = r.w.Add("Goal");
    goal->SetTag("Goal");
    r.bj->TriggerEnter(*goal);  // a goal during the slide lands at once
    EXPECT_EQ(r.bj->fin, 1);
    const float z = r.man->position().z;
    r.w.Steps(45);
    // The slide-out covers 38 x 0.03 = 1.14, well past the slide target 0.12 ahead, so the target
    // no longer limits it. fin goes on counting after the movement has ended, from 1 to 46 over
    // the 45 steps.
    EXPECT_NEAR(r.man->position().z - z, 38 * 0.03f, 1e-4f);
    EXPECT_EQ(r.bj->fin, 46);
    r.Release();  // ignored for good
    EXPECT_EQ(r.bj->flag, 1);
  }
  {
    JumpRig r;
    r.Release();  // a release with no press jumps at once
    EXPECT_EQ(r.bj->flag, 2);
    SceneObject* crate = r.w.Add("Crate");
    crate->SetTag("object");
    r.bj->TriggerEnter(*crate);
    EXPECT_FALSE(Kinematic(r.bone));
    EXPECT_FALSE(r.cam1->activeSelf());
    EXPECT_TRUE(r.cam2->activeSelf());
    const float y = r.man->position().y;
    r.w.Steps(1);
    EXPECT_GT(r.man->position().y, y) << "the crash does not stop the jump";
  }
}

TEST(BananaController, TheFirstTapStartsARunThatNeverStops) {
  TestWorld w;
  SceneObject* man = w.Add("Runner");
  // Turned 90 degrees about y, the runner's forward is world +x, so ten steps of 0.1 must show up
  // as x = 1. This tells movement along its own facing from movement along a fixed axis.
  man->SetRotation(plat::Quat::Euler(0, 90, 0));
  man->AddComponent<plat::Animator>();
  auto* bc = man->AddComponent<game::BananaController>();
  w.Frame();
  w.Steps(5);
  ExpectVec(man->position(), {0, 0, 0}, 0);
  Tap(w);
  EXPECT_TRUE(man->Get<plat::Animator>()->GetBool("isRun"));
  w.Steps(10);
  ExpectVec(man->position(), {1.0f, 0, 0}, 1e-5f);
  Tap(w);
  EXPECT_EQ(bc->flag, 1);
}

namespace {

struct PunchRig {
  TestWorld w;
  game::Puncher* p;
  plat::Animator* fighter;
  plat::Animator* opp;
  SceneObject* z1;
  SceneObject* z2;
  game::Walker* walker;
  game::Car* car;

  PunchRig() {
    SceneObject* f = w.Add("Fighter");
    fighter = f->AddComponent<plat::Animator>();
    p = f->AddComponent<game::Puncher>();
    opp = w.Add("Opponent")->AddComponent<plat::Animator>();
    z1 = w.Add("Echo1");
    z1->AddComponent<plat::Animator>();
    z2 = w.Add("Echo2");
    z2->AddComponent<plat::Animator>();
    SceneObject* wk = w.Add("Walker");
    wk->AddComponent<plat::Animator>();
    walker = wk->AddComponent<game::Walker>();
    car = w.Add("Car")->AddComponent<game::Car>();
    p->enimCon = opp;
    p->z1 = z1->ref();
    p->z2 = z2->ref();
    p->walker = walker;
    p->car = car;
    // Runs the start hooks, after which both echoes are expected to be hidden, so the references
    // have to be set before this frame.
    w.Frame();
  }
  void Press() {
    w.raw.pressEvent = true;
    w.raw.pointerDown = true;
    w.Frame(0.0);
  }
  void Release() {
    w.raw.releaseEvent = true;
    w.raw.pointerDown = false;
    w.Frame(0.0);
  }
};

}  // namespace

TEST(Puncher, EachPressThrowsTheNextOfSixWithTheEchoesTwoBehind) {
  PunchRig r;
  EXPECT_FALSE(r.z1->activeSelf());
  EXPECT_FALSE(r.z2->activeSelf());
  for (int k = 0; k < 7; ++k) {
    SCOPED_TRACE(k);
    r.Press();
    // The seventh press, k = 6, wraps to 0, and the echoes again receive -1 and -2, exactly as on
    // the first press. Nothing clamps the negative values.
    const int32_t num = k % 6;
    EXPECT_EQ(r.fighter->GetInteger("Num"), num);
    EXPECT_EQ(r.opp->GetInteger("Num"), num);
    EXPECT_EQ(r.z1->Get<plat::Animator>()->GetInteger("Num"), num - 1) << "unchanged below 0";
    EXPECT_EQ(r.z2->Get<plat::Animator>()->GetInteger("Num"), num - 2);
    EXPECT_TRUE(r.opp->GetBool("isHit"));
    EXPECT_TRUE(r.z1->activeSelf());
    r.Release();
    EXPECT_FALSE(r.fighter->GetBool("isHit"));
    EXPECT_FALSE(r.opp->GetBool("isHit"));
  }
  EXPECT_EQ(r.p->pcount, 1) << "six presses bring the count back";
}

TEST(Puncher, PassersBySlowWhileHeldAndUntilTheSeventhStepAfterTheRelease) {
  PunchRig r;
  r.w.Steps(3);
  EXPECT_EQ(r.walker->speeed, 1.0f);
  const Vec3 w0 = r.walker->object().position();
  const Vec3 c0 = r.car->object().position();
  r.w.Steps(1);
  ExpectVec(r.walker->object().position() - w0, {0, 0, 0.05f}, 1e-6f);
  ExpectVec(r.car->object().position() - c0, {0, 0, 0.08f}, 1e-6f);
  r.Press();
  // The slowdown has no time limit while the pointer is held. The count to seven steps starts with
  // the release.
  r.w.Steps(40);  // held: slowed however long
  EXPECT_EQ(r.walker->speeed, 0.2f);
  EXPECT_EQ(r.walker->animCon.Get()->speed, 0.2f);
  const Vec3 w1 = r.walker->object().position();
  const Vec3 c1 = r.car->object().position();
  r.w.Steps(1);
  // Both end up at 0.01 a step, but by different ratios: the walker drops to a fifth of 0.05 and
  // the car to an eighth of 0.08.
  ExpectVec(r.walker->object().position() - w1, {0, 0, 0.01f}, 1e-6f);
  ExpectVec(r.car->object().position() - c1, {0, 0, 0.01f}, 1e-6f);
  r.Release();
  r.w.Steps(6);
  // Six steps after the release everything is still slowed and the echoes still show. The seventh
  // step hides both echoes and clears both flags together.
  EXPECT_EQ(r.p->zcount, 6);
  EXPECT_TRUE(r.z1->activeSelf());
  EXPECT_EQ(r.car->flag, 1);
  r.w.Steps(1);
  EXPECT_FALSE(r.z1->activeSelf());
  EXPECT_FALSE(r.z2->activeSelf());
  EXPECT_EQ(r.walker->flag, 0);
  EXPECT_EQ(r.car->flag, 0);
}

TEST(Puncher, AReleaseWithoutAPressOnlyClearsTheHits) {
  PunchRig r;
  // The hit is set by hand so that its clearing can be seen. The other checks show that a stray
  // release starts no echoes, no slowdown and no punch count.
  r.fighter->SetBool("isHit", true);
  r.Release();
  EXPECT_FALSE(r.fighter->GetBool("isHit"));
  EXPECT_FALSE(r.z1->activeSelf());
  EXPECT_EQ(r.walker->flag, 0);
  EXPECT_EQ(r.p->pcount, 0);
}

TEST(HitEffect, APlayerColliderSpawnsHitPunchAtItsBoundsClosestPoint) {
  TestWorld w;
  testing_world::SpawnLog spawns;
  spawns.Attach(w);
  SceneObject* head = w.Add("Head", nullptr, {0, 1.5f, 1});
  auto* he = head->AddComponent<game::HitEffect>();
  SceneObject* fist = w.Add("Fist", nullptr, {0, 1.5f, 0});
  fist->AddComponent<plat::BoxCollider>()->size = {0.2f, 0.2f, 0.2f};
  he->TriggerEnter(*fist);
  EXPECT_TRUE(spawns.names.empty()) << "untagged: ignored";
  fist->SetTag("Player");
  he->TriggerEnter(*fist);
  he->TriggerEnter(*fist);
  ASSERT_EQ(spawns.names, (std::vector<std::string>{"HitPunch", "HitPunch"}));
  // The fist's box reaches 0.1 from its centre and the head lies straight ahead at z = 1, so the
  // nearest point of the bounds is (0, 1.5, 0.1).
  ExpectVec(w.scene.Find("HitPunch")->position(), {0, 1.5f, 0.1f}, 1e-5f);
}

// --- the levels from their scene files

namespace {

struct Level : testing_world::LevelPlay {
  Level(const std::string& level, const std::string& script)
      : LevelPlay(level, script + ".txt", true) {}
};
using Steps = std::vector<int64_t>;

}  // namespace

TEST(BulletTimeLevel, TheCountdownCutsToTheBulletAndAnUntouchedFigureIsKnockedBack) {
  Level l("bullet_time", "bullet_time_hit");
  // Six frames carry five steps, as the 210 frames and 175 steps of the banana jump show, so 800
  // frames are about 666 steps: enough for the third bulletx at 646 but not for a fourth.
  l.Frames(800);
  EXPECT_EQ(l.StepsOf("view cam3"), Steps{50});
  EXPECT_EQ(l.StepsOf("view bullet/gunCam"), Steps{200});
  EXPECT_EQ(l.StepsOf("view cam1"), Steps{370});
  EXPECT_EQ(l.StepsOf("spawned bulletx"), (Steps{348, 497, 646}));
  // The bullet leaves at step 200 and covers 0.05 a step, so meeting the chest at 395 means a
  // flight of about 9.75 units. The knock and the bullet's removal fall on the same step.
  EXPECT_EQ(l.StepsOf("physical Player/Waist/Chest"), Steps{395});
  EXPECT_EQ(l.StepsOf("removed bullet"), Steps{395});
  EXPECT_FALSE(Kinematic(l.Find("Player/Hips")));
  EXPECT_LT(l.Find("Player/Waist/Chest")->position().y, 0.6f) << "knocked down";
}

TEST(BulletTimeLevel, TwoTimedTapsBendUnderBothBullets) {
  Level l("bullet_time", "bullet_time_dodge");
  auto* mc = l.Find("Player")->Get<game::matrixController>();
  // Frame 450 is step 375, twenty steps before the bullet would reach an upright figure. A flag of
  // 1 means the tap has just been taken, so the waist is well into its bend when the bullet
  // arrives.
  l.Until(450);
  EXPECT_EQ(mc->flag, 1);
  l.Frames(350);
  // A bullet logs every contact, so an empty log proves a miss more directly than the figure's
  // pose does.
  EXPECT_TRUE(l.StepsOf("log:").empty()) << "nothing touched the bullets";
  EXPECT_TRUE(Kinematic(l.Find("Player/Waist/Chest")));
  EXPECT_EQ(mc->flag, 0);
}

TEST(BananaJumpLevel, AFullSlideLandsOnTheGoalAndAShortOneCrashesIntoTheCrates) {
  {
    Level l("banana_jump", "banana_jump_land");
    auto* bj = l.Find("Banana")->Get<game::BananamanJump>();
    l.Until(210);  // the release: the jump's first step is 176
    EXPECT_EQ(bj->flag, 2);
    EXPECT_EQ(l.scene().stepCount(), 175);
    int64_t landed = -1;
    for (int f = 0; f < 400 && landed < 0; ++f) {
      l.Frames(1);
      // fin is 1 on the landing step and grows by one a step, so subtracting it recovers that step
      // even when it is noticed late: fin 2 at step 376 still gives 375. If the figure does not
      // land, landed stays -1 and the check fails.
      if (bj->fin != 0) landed = l.scene().stepCount() - bj->fin + 1;
    }
    EXPECT_EQ(landed, 375);
    l.Frames(200);
    EXPECT_TRUE(l.Find("Banana")->Get<plat::Animator>()->GetBool("isLand"));
    EXPECT_TRUE(Kinematic(l.Find("Banana/Torso")));
    EXPECT_EQ(l.StepsOf("view cam2"), Steps{});
  }
  {
    Level l("banana_jump", "banana_jump_crash");
    l.Frames(600);
    // The ragdoll and the cut to cam2 share one step, and fin staying at 0 shows that the crash
    // was not also taken for a landing.
    EXPECT_EQ(l.StepsOf("ragdoll Banana"), Steps{260});
    EXPECT_EQ(l.StepsOf("view cam2"), Steps{260});
    EXPECT_EQ(l.Find("Banana")->Get<game::BananamanJump>()->fin, 0);
    EXPECT_FALSE(Kinematic(l.Find("Banana/Torso")));
  }
}

TEST(BananaRunLevel, OneTapStartsTheRunAtATenthAStep) {
  Level l("banana_run", "banana_run_go");
  SceneObject* runner = l.Find("Runner");
  l.Until(30);
  // The distance is measured against the steps actually run since the tap, so the test does not
  // depend on how frames and steps line up.
  const int64_t s = l.scene().stepCount();
  l.Frames(240);
  EXPECT_NEAR(runner->position().z, 0.1f * static_cast<float>(l.scene().stepCount() - s), 1e-3f);
}

TEST(PunchLevel, SevenTapsLandSixPunchesAndTheCountComesRound) {
  Level l("punch", "punch_combo");
  l.Frames(400);
  // The kick (the sixth press) lands no glove on the head.
  EXPECT_EQ(l.StepsOf("spawned HitPunch"), (Steps{28, 70, 111, 153, 193, 278}));
  EXPECT_EQ(l.Find("Fighter")->Get<game::Puncher>()->pcount, 1);
  // By the end the seven steps after the last release have passed, so the echoes are hidden and
  // the walker is back at full speed.
  EXPECT_FALSE(l.Find("Echo1")->activeSelf());
  EXPECT_EQ(l.Find("Walker")->Get<game::Walker>()->speeed, 1.0f);
}

// Each scene leaves several references unset, but the whole message is compared, so loading must
// stop at the first bad one and name the file, object, component and field. In the punch case F
// has an Animator and passes as enimCon, which leaves z1 as the first to fail.
TEST(TapLevels, ScenesMissingWhatTheirBehavioursNeedAreRefused) {
  struct Case {
    const char* level;
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {"clock", R"({"objects": [{"name": "C", "components": [{"type": "MatrixController1"}]}]})",
       "levels/clock.json: C: MatrixController1.cam2: required reference is not set"},
      {"jump", R"({"objects": [{"name": "B", "components": [{"type": "BananamanJump"}]}]})",
       "levels/jump.json: B: BananamanJump.target: required reference is not set"},
      {"punch", R"({"objects": [{"name": "E"}, {"name": "F", "components": [{"type": "Animator"},
           {"type": "Puncher", "enimCon": "F", "z1": "E"}]}]})",
       "levels/punch.json: F: Puncher.z1: \"E\" has no Animator, which this reference needs"},
  };
  for (const Case& c : cases) EXPECT_EQ(testing_world::LoadError(c.level, c.json), c.error);
}
