// The motorcycle: rolling while held, the launch on release, and the gate's
// counted slow-motion shot, on a small rig built in code.

#include <gtest/gtest.h>

#include <cmath>

#include "characters/ragdoll_members.h"
#include "fixture.h"
#include "levels/tap/motor_cycle.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::Kinematic;
using testing_world::TestWorld;

namespace {

// A scene with the bike and rider as kinematic children of a moving root. Release tests see those
// bodies detach and become dynamic, while hold and gate tests only need the root to move.
struct Rig {
  TestWorld w;
  SceneObject* root;
  SceneObject* bike;
  SceneObject* banana;
  SceneObject* limb;
  SceneObject* wheelf;
  SceneObject* wheelb;
  SceneObject* cams[3];
  SceneObject* gate;
  game::MotorCycle* mc;

  // From a starting speed of 1, one percent growth needs 111 steps to pass the default max of 3,
  // so the 20-step test stays clear of the cap.
  explicit Rig(float max = 3.0f) {
    for (int i = 0; i < 3; ++i) cams[i] = w.AddCamera("cam" + std::to_string(i + 1));
    // The gate stands far down the track because the tests call TriggerEnter themselves instead of
    // riding into it.
    gate = w.Add("Gate", nullptr, {0, 0, 100});
    gate->SetTag("Gate");
    root = w.Add("MotorCycle");
    mc = root->AddComponent<game::MotorCycle>();
    bike = w.AddBody("Bike", root, {0, 0.6f, 0}, 10.0f, true);
    // Starts as a trigger so the release test can see the collider turn solid.
    bike->AddComponent<plat::BoxCollider>()->SetTrigger(true);
    wheelf = w.Add("WheelF", root, {0, 0.3f, 0.8f});
    wheelb = w.Add("WheelB", root, {0, 0.3f, -0.8f});
    banana = w.Add("Banana", root, {0, 1, 0});
    banana->AddComponent<plat::Animator>();
    banana->AddComponent<game::BananaRag>();
    // Off to the side, so the thrown limb never bumps the bike.
    limb = w.AddBody("Limb", banana, {5, 0.5f, 0}, 20.0f, true);
    mc->max = max;
    mc->Bike = bike->ref();
    mc->Banana = banana->ref();
    mc->wheelf = wheelf->ref();
    mc->wheelb = wheelb->ref();
    mc->cam1 = cams[0]->ref();
    mc->cam2 = cams[1]->ref();
    mc->cam3 = cams[2]->ref();
    for (SceneObject* o : {cams[0], cams[1], cams[2], gate, root}) w.Register(o);
  }
  // Which of cam1..cam3 are active, as a string like "100".
  std::string Cams() const {
    std::string s;
    for (SceneObject* c : cams) s += c->activeSelf() ? '1' : '0';
    return s;
  }
};

}  // namespace

TEST(MotorCycle, StartsIdleOnTheOpeningShot) {
  Rig r;
  r.w.Frame();
  EXPECT_EQ(r.mc->speed, 1.0f);
  EXPECT_EQ(r.Cams(), "100");
  EXPECT_EQ(r.mc->flag, 0);
}

TEST(MotorCycle, HoldingRollsAndGathersSpeedOnePercentAStep) {
  Rig r;
  r.w.Press();
  r.w.Frame();  // frame 1: no step is due yet; the tick latches the hold
  EXPECT_EQ(r.mc->flag, 1);
  EXPECT_EQ(r.w.scene.stepCount(), 0);
  float speed = 1.0f;
  float z = 0.0f;
  Vec3 wheel = r.wheelf->localRotation() * Vec3::Up();
  // Growth comes before the move, so step 1 travels 0.1 * 1.01 = 0.101, not 0.1. Speed is compared
  // exactly, which works because the test repeats the same float multiplication in the same order.
  for (int step = 1; step <= 20; ++step) {
    r.w.Steps(1);
    speed *= 1.01f;
    z += 0.1f * speed;
    ASSERT_EQ(r.mc->speed, speed) << "step " << step;
  }
  EXPECT_NEAR(r.root->position().z, z, 1e-4f);
  // The wheels turn `speed` degrees per step about their own x axis, forward.
  Vec3 turned = r.wheelf->localRotation() * Vec3::Up();
  EXPECT_GT(turned.z, wheel.z);
  EXPECT_NEAR(plat::Angle(r.wheelf->localRotation(), r.wheelb->localRotation()), 0.0f, 1e-3f);
}

TEST(MotorCycle, SpeedStopsGrowingAtMaxAndNeverGrowsWithMaxAtOrBelowOne) {
  struct Case {
    float max;
    float lo, hi;
  };
  // Growth is tested before it is applied, so speed may pass max by less than one step. With max
  // 1.05, four steps give about 1.041, still below, and the fifth gives about 1.051 and stops
  // there. With max 1 or 0.5 the starting speed is already not below max, so it stays at 1.
  for (Case c : {Case{1.05f, 1.05f, 1.05f * 1.01f}, Case{1.0f, 1.0f, 1.0f}, Case{0.5f, 1.0f, 1.0f}}) {
    Rig r(c.max);
    r.w.Press();
    r.w.Frame();
    r.w.Steps(50);
    EXPECT_GE(r.mc->speed, c.lo) << "max " << c.max;
    EXPECT_LE(r.mc->speed, c.hi) << "max " << c.max;
  }
}

TEST(MotorCycle, ReleaseWithoutHoldDoesNothing) {
  Rig r;
  r.w.Frame();
  // Raises the release event with no press before it, so flag is still 0 and the launch must not
  // run.
  r.w.raw.releaseEvent = true;
  r.w.Frame();
  EXPECT_EQ(r.bike->parent(), r.root);
  EXPECT_TRUE(Kinematic(r.bike));
  EXPECT_EQ(r.Cams(), "100");
}

TEST(MotorCycle, ReleaseCutsTheBikeLooseAndThrowsTheRider) {
  Rig r;
  r.w.Press();
  r.w.Frames(30);
  // Leaves normal time first, so the final check proves that the launch puts the scale back to 1.
  r.w.scene.SetTimeScale(0.5f);
  // Sampled before the release frame, so the velocity check holds only if that frame adds no
  // growth. One more step would shift the result by at least 0.02, well past the 1e-3 tolerance.
  const float speed = r.mc->speed;
  r.w.Release();
  r.w.Frame();
  EXPECT_EQ(r.mc->flag, 0);
  EXPECT_EQ(r.bike->parent(), nullptr);
  EXPECT_FALSE(Kinematic(r.bike));
  EXPECT_FALSE(r.bike->Get<plat::BoxCollider>()->isTrigger());
  Vec3 v = r.bike->Get<plat::RigidBody>()->velocity();
  // The launch impulse is speed * 20 and the bike's mass is 10, so a speed of 1.2 gives 2.4 along
  // z.
  EXPECT_NEAR(v.z, speed * 20.0f / 10.0f, 1e-3f);
  EXPECT_EQ(r.banana->parent(), nullptr);
  EXPECT_FALSE(Kinematic(r.limb));
  EXPECT_FALSE(r.banana->Get<plat::Animator>()->enabled());
  EXPECT_GT(r.limb->Get<plat::RigidBody>()->velocity().y, 0.0f);
  EXPECT_EQ(r.Cams(), "010");
  EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
}

TEST(MotorCycle, HoldingAgainAfterALaunchRollsOnAndASecondReleaseLaunchesAgain) {
  Rig r;
  r.w.Press();
  r.w.Frames(10);
  r.w.Release();
  r.w.Frame();
  float vz = r.bike->Get<plat::RigidBody>()->velocity().z;
  r.w.Press();
  r.w.Frame();
  EXPECT_EQ(r.mc->flag, 1);
  float z = r.root->position().z;
  r.w.Frames(5);
  EXPECT_GT(r.root->position().z, z);
  // The bike is already loose and moving, so the second impulse adds to this velocity instead of
  // replacing it.
  float before = r.bike->Get<plat::RigidBody>()->velocity().z;
  r.w.Release();
  r.w.Frame();  // its steps still roll (and speed up) before the tick launches
  const float speed = r.mc->speed;
  EXPECT_NEAR(r.bike->Get<plat::RigidBody>()->velocity().z, before + speed * 20.0f / 10.0f, 1e-3f);
  EXPECT_GT(vz, 0.0f);
}

// The trigger sets tflag to 1 and each step adds one, so after step n it reads n + 1. Step 39
// still moves the root but ends the sequence and resets tflag to 0. The loop runs to 45 to show
// that the last six steps move nothing.
TEST(MotorCycle, GateSequencePitchesAndRisesForThirtyNineSteps) {
  Rig r;
  r.w.Frame();
  r.mc->TriggerEnter(*r.gate);
  EXPECT_EQ(r.mc->tflag, 1);
  EXPECT_EQ(r.w.scene.timeScale(), 0.25f);
  EXPECT_EQ(r.Cams(), "001");
  int moving = 0;
  for (int step = 1; step <= 45; ++step) {
    Vec3 p = r.root->position();
    Vec3 fwd = r.root->forward();
    plat::Quat q = r.root->rotation();
    float speed = r.mc->speed;
    r.w.Steps(1);
    Vec3 moved = r.root->position() - p;
    // An exact comparison is enough, since an idle root is not moved at all.
    if (moved == Vec3::Zero()) continue;
    ++moving;
    // Each moving step: the roll along the old forward, then 0.15 up.
    Vec3 lift = moved - fwd * 0.1f * speed;
    EXPECT_NEAR(lift.x, 0.0f, 1e-4f);
    EXPECT_NEAR(lift.y, 0.15f, 1e-4f);
    EXPECT_NEAR(lift.z, 0.0f, 1e-4f);
    EXPECT_NEAR(plat::Angle(q, r.root->rotation()), 3.0f, 2e-2f);
    if (step < 39) {
      EXPECT_EQ(r.mc->tflag, step + 1);
      EXPECT_EQ(r.w.scene.timeScale(), 0.25f);
    }
  }
  EXPECT_EQ(moving, 39);
  EXPECT_EQ(r.mc->tflag, 0);
  EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
  EXPECT_EQ(r.Cams(), "010");
  EXPECT_EQ(r.mc->speed, 1.0f);  // no growth during the sequence
  // 117 degrees about its own x axis, nose down: forward turns toward -y.
  EXPECT_NEAR(r.root->rotation().ToEuler().x, 180.0f - 117.0f, 0.05f);
}

TEST(MotorCycle, ASecondGateRestartsTheCount) {
  Rig r;
  r.w.Frame();
  r.mc->TriggerEnter(*r.gate);
  r.w.Steps(10);
  // One from the trigger plus ten steps.
  EXPECT_EQ(r.mc->tflag, 11);
  r.mc->TriggerEnter(*r.gate);
  EXPECT_EQ(r.mc->tflag, 1);
  // The count starts over, so a full 39 steps are needed from here: 38 leave tflag at 39 and one
  // more ends it.
  r.w.Steps(38);
  EXPECT_EQ(r.mc->tflag, 39);
  r.w.Steps(1);
  EXPECT_EQ(r.mc->tflag, 0);
  // Other tags are ignored.
  SceneObject* other = r.w.Add("Wall");
  other->SetTag("wall");
  r.mc->TriggerEnter(*other);
  EXPECT_EQ(r.mc->tflag, 0);
}

TEST(MotorCycle, ReleaseDuringTheGateSequenceRestoresTimeButTheSequenceRunsOn) {
  Rig r;
  r.w.Press();
  r.w.Frame();
  r.mc->TriggerEnter(*r.gate);
  r.w.Steps(5);
  r.w.Release();
  r.w.Frame();
  EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
  EXPECT_EQ(r.Cams(), "010");
  // Read after the release frame, which may have run steps of its own. From a count of t, 40 - t
  // steps remain, so a count of 6 would need 34.
  int64_t before = r.mc->tflag;
  EXPECT_GT(before, 1);
  r.w.Steps(int(40 - before));
  EXPECT_EQ(r.mc->tflag, 0);
  EXPECT_EQ(r.Cams(), "010");
}
