// The ragdoll switches: who is collected, how the switch flips bodies and
// the animation controller, and what each push gives every body.

#include <gtest/gtest.h>

#include <functional>

#include "characters/ragdoll_members.h"
#include "fixture.h"
#include "levels/action/matrix_controller.h"
#include "levels/targets/baby_controller.h"
#include "levels/targets/faller_controller.h"
#include "levels/vehicles/chatter_controller.h"
#include "levels/vehicles/door_controller.h"
#include "levels/vehicles/truck2.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::Kinematic;
using testing_world::TestWorld;
using testing_world::Velocity;

namespace {

// Gives the calls in this file a default tolerance; pushes checked after a division by mass pass a
// wider one.
void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-3f) {
  testing_world::ExpectVec(got, want, tol);
}

// A character: root (optionally with its own body and an animator) and two
// limbs of different mass, plus a body under an inactive child.
struct Character {
  SceneObject* root = nullptr;
  SceneObject* light = nullptr;  // 2 kg
  SceneObject* heavy = nullptr;  // 8 kg
  SceneObject* hidden = nullptr;  // under an inactive object
  // Null when the character is made without an animator, so tests must check it before use.
  plat::Animator* anim = nullptr;
};

// Builds the character around the behaviour under test. Everything is attached before Register,
// and the start hook runs only in the caller's first step, so a test can still set fields in
// between. The limbs weigh 2 and 8 kg so that one impulse gives them speeds four to one, which
// tells an impulse from a plain velocity change.
template <class Member>
Character MakeCharacter(TestWorld& w, bool withAnimator = true, bool rootBody = false) {
  Character c;
  c.root = w.Add("Char", nullptr, {0, 1, 0});
  if (rootBody) {
    c.root->AddComponent<plat::RigidBody>()->mass = 4.0f;
    c.root->AddComponent<plat::SphereCollider>()->radius = 0.1f;
  }
  if (withAnimator) c.anim = c.root->AddComponent<plat::Animator>();
  c.root->AddComponent<Member>();
  c.light = w.AddBody("Light", c.root, {-1, 0, 0}, 2.0f);
  c.heavy = w.AddBody("Heavy", c.root, {1, 0, 0}, 8.0f);
  SceneObject* off = w.Add("Off", c.root, {0, 2, 0});
  // Switched off before the start hook runs, so the body below it is there to be missed by the
  // collection.
  off->SetActive(false);
  c.hidden = w.AddBody("Hidden", off, {0, 0, 0}, 1.0f, true);
  w.Register(c.root);
  return c;
}

}  // namespace

// The character has four bodies, but the one under the inactive child must be left out, which
// gives three. The order matters too: the root's own body comes first and the limbs follow in the
// order they were added.
TEST(RagdollSwitch, StartHookCollectsActiveBodiesAndBeginsAnimated) {
  TestWorld w;
  Character c = MakeCharacter<game::BananaRag>(w, true, true);
  w.Steps(1);
  auto* rag = c.root->Get<game::BananaRag>();
  ASSERT_EQ(rag->bodies().size(), 3u);  // root's own body first, then the limbs
  EXPECT_EQ(rag->bodies()[0].Get(), c.root->Get<plat::RigidBody>());
  EXPECT_EQ(rag->bodies()[1].Get()->object().name(), "Light");
  EXPECT_TRUE(Kinematic(c.root) && Kinematic(c.light) && Kinematic(c.heavy));
  EXPECT_TRUE(c.anim->enabled());
  EXPECT_EQ(rag->animCon.Get(), c.anim);
}

TEST(RagdollSwitch, BananaPushThrowsEveryBodyForwardAndUp) {
  TestWorld w;
  Character c = MakeCharacter<game::BananaRag>(w);
  // Turning the root makes a push along its own forward differ from one along world forward;
  // without the turn the two would look the same.
  c.root->SetRotation(plat::Quat::Euler(0, 90, 0));  // own forward is world right
  w.Steps(1);
  auto* rag = c.root->Get<game::BananaRag>();
  rag->PushRug();
  EXPECT_GE(rag->x, 300.0f);
  EXPECT_LE(rag->x, 400.0f);
  EXPECT_FALSE(c.anim->enabled());
  // The expected impulse is rebuilt from the x that the push drew and left in the field. With x at
  // 300 it is 300 forward and 360 up, so the 2 kg limb gets 150 and 180, and the 8 kg limb 37.5
  // and 45.
  const Vec3 impulse = c.root->forward() * rag->x + Vec3::Up() * rag->x * 1.2f;
  ExpectVec(Velocity(c.light), impulse / 2.0f, 0.05f);
  ExpectVec(Velocity(c.heavy), impulse / 8.0f, 0.05f);  // light bodies gain more speed
  // Confirms that the turned forward really is world x, so the checks above did not pass along
  // some other axis.
  EXPECT_NEAR(impulse.x, rag->x, 1e-3f);
  // The body that was inactive at the start hook is never switched or pushed,
  // even once its parent is active again.
  c.hidden->parent()->SetActive(true);
  rag->PushRug();
  EXPECT_TRUE(Kinematic(c.hidden));
  ExpectVec(Velocity(c.hidden), Vec3::Zero());
}

TEST(RagdollSwitch, WithoutBodiesNothingChangesButThePushStillDraws) {
  TestWorld w;
  SceneObject* root = w.Add("Empty");
  auto* anim = root->AddComponent<plat::Animator>();
  auto* rag = root->AddComponent<game::BananaRag>();
  w.Register(root);
  w.Steps(1);
  rag->SetRagdoll(true);
  EXPECT_TRUE(anim->enabled());  // the controller flag is only written per body
  rag->PushRug();
  EXPECT_TRUE(anim->enabled());
  // The draw happens even with no body to push, so x is in range although nothing moved.
  EXPECT_GE(rag->x, 300.0f);
}

// Each pushing member against the impulse its push must give every body.
struct PushCase {
  const char* name;
  std::function<Character(TestWorld&)> make;
  // Called after the start hook has run, with the character's root.
  std::function<void(SceneObject*)> push;
  // Must be called after push, because for the random pushes it reads the values that push has
  // just drawn.
  std::function<Vec3(SceneObject*)> impulse;  // expected, from the member's fields
  // Compared only when the character has an animator; cases made without one never read it.
  bool animatorOff;
};

class RagdollPush : public ::testing::TestWithParam<PushCase> {};

// Runs once for each PushCase. The limbs must be kinematic after the start step and free after the
// push, and each one's speed must be the expected impulse divided by its own mass. No step runs
// between the push and the checks, so neither gravity nor contacts enter into the speeds.
TEST_P(RagdollPush, EveryBodyGetsTheSameImpulse) {
  const PushCase& pc = GetParam();
  TestWorld w;
  Character c = pc.make(w);
  w.Steps(1);
  EXPECT_TRUE(Kinematic(c.light));
  pc.push(c.root);
  EXPECT_FALSE(Kinematic(c.light));
  EXPECT_FALSE(Kinematic(c.heavy));
  if (c.anim) {
    EXPECT_EQ(c.anim->enabled(), !pc.animatorOff);
  }
  Vec3 j = pc.impulse(c.root);
  // For Rider2 the impulse of 50 along z gives 25 on the light limb and 6.25 on the heavy one.
  ExpectVec(Velocity(c.light), j / 2.0f, 0.02f);
  ExpectVec(Velocity(c.heavy), j / 8.0f, 0.02f);
}

namespace {
// Reads the x, y and z that the member's last push left in its fields and scales them by k, the
// factor that push applies to its draw.
template <class M>
Vec3 Xyz(SceneObject* r, float k) {
  auto* m = r->Get<M>();
  return Vec3(m->x, m->y, m->z) * k;
}
}  // namespace

// One row for each kind of push. A zero impulse, as for RugCon and BabyController, means the
// bodies are only let go. DiverRagdoll has two rows, since PushRugx applies its draw unscaled
// where PushRug multiplies by 5. BikerMove takes its push as an argument and multiplies it by 10,
// so 19.8 becomes 198. The last lambda turns the row's name into the test's name, so names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Members, RagdollPush,
    ::testing::Values(
        PushCase{"RugCon", [](TestWorld& w) { return MakeCharacter<game::RugCon>(w); },
                 [](SceneObject* r) { r->Get<game::RugCon>()->PushRug(); },
                 [](SceneObject*) { return Vec3::Zero(); }, true},
        PushCase{"Rider2", [](TestWorld& w) { return MakeCharacter<game::Rider2>(w); },
                 [](SceneObject* r) { r->Get<game::Rider2>()->PushRug(); },
                 [](SceneObject*) { return Vec3(0, 0, 50); }, true},
        PushCase{"RiderController",
                 [](TestWorld& w) { return MakeCharacter<game::RiderController>(w); },
                 [](SceneObject* r) { r->Get<game::RiderController>()->PushRug(); },
                 [](SceneObject* r) { return Xyz<game::RiderController>(r, 5.0f); }, true},
        PushCase{"DiverRagdoll", [](TestWorld& w) { return MakeCharacter<game::DiverRagdoll>(w); },
                 [](SceneObject* r) { r->Get<game::DiverRagdoll>()->PushRug(); },
                 [](SceneObject* r) { return Xyz<game::DiverRagdoll>(r, 5.0f); }, true},
        PushCase{"DiverRagdollWeak",
                 [](TestWorld& w) { return MakeCharacter<game::DiverRagdoll>(w); },
                 [](SceneObject* r) { r->Get<game::DiverRagdoll>()->PushRugx(); },
                 [](SceneObject* r) { return Xyz<game::DiverRagdoll>(r, 1.0f); }, true},
        PushCase{"VoxelController",
                 [](TestWorld& w) { return MakeCharacter<game::VoxelController>(w, false); },
                 [](SceneObject* r) { r->Get<game::VoxelController>()->PushRug(); },
                 [](SceneObject* r) { return Xyz<game::VoxelController>(r, 5.0f); }, true},
        PushCase{"BabyController", [](TestWorld& w) { return MakeCharacter<game::BabyController>(w); },
                 [](SceneObject* r) { r->Get<game::BabyController>()->PushRug(); },
                 [](SceneObject*) { return Vec3::Zero(); }, true},
        PushCase{"BikerMove", [](TestWorld& w) { return MakeCharacter<game::BikerMove>(w); },
                 [](SceneObject* r) { r->Get<game::BikerMove>()->PushRug(Vec3(19.8f, 0, 0)); },
                 [](SceneObject*) { return Vec3(198.0f, 0, 0); }, true},
        PushCase{"Truck2", [](TestWorld& w) { return MakeCharacter<game::Truck2>(w, false); },
                 [](SceneObject* r) { r->Get<game::Truck2>()->PushRug(); },
                 [](SceneObject* r) { return Xyz<game::Truck2>(r, 10.0f); }, true}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

// Repeats each random push 200 times and checks the raw draws, before any scaling. The diver and
// the truck have no bodies here: the fields are drawn all the same, which is all this test needs.
TEST(RagdollSwitch, RandomPushesStayInTheirRanges) {
  TestWorld w;
  Character rider = MakeCharacter<game::RiderController>(w);
  w.Steps(1);
  auto* rc = rider.root->Get<game::RiderController>();
  auto* diver = w.Add("Diver")->AddComponent<game::DiverRagdoll>();
  auto* truck = w.Add("Truck")->AddComponent<game::Truck2>();
  // A second step, since the diver and the truck were added after the first one.
  w.Steps(1);
  for (int i = 0; i < 200; ++i) {
    rc->PushRug();
    ASSERT_TRUE(rc->x >= -5 && rc->x <= 5 && rc->y >= -5 && rc->y <= 5 && rc->z >= -5 && rc->z <= 5);
    diver->PushRug();
    ASSERT_TRUE(diver->x >= -20 && diver->x <= 20 && diver->y >= -10 && diver->y <= 0 &&
                diver->z >= 0 && diver->z <= 100);
    diver->PushRugx();
    ASSERT_TRUE(diver->x >= -1 && diver->x <= 1 && diver->z >= 0 && diver->z <= 1);
    truck->PushRug();
    ASSERT_TRUE(truck->x >= -5 && truck->x <= 5 && truck->y >= 0 && truck->y <= 5 &&
                truck->z >= -10 && truck->z <= -5);
  }
}

// Follows the two parts of the switch separately: the first argument lets the bodies go and
// detaches the rider, while the second decides whether the capsules become solid.
TEST(RugConRider, CapsulesAreTriggersUntilASolidSwitchAndTheSwitchDetaches) {
  TestWorld w;
  SceneObject* boat = w.Add("Boat");
  SceneObject* pirate = w.Add("Pirate", boat, {0, 1, 0});
  pirate->AddComponent<plat::Animator>();
  auto* rider = pirate->AddComponent<game::RugConRider>();
  SceneObject* limb = w.Add("Limb", pirate);
  limb->AddComponent<plat::RigidBody>()->mass = 2.0f;
  auto* capsule = limb->AddComponent<plat::CapsuleCollider>();
  w.Register(boat);
  w.Steps(1);
  ASSERT_EQ(rider->ColliderSet.size(), 1u);
  EXPECT_TRUE(capsule->isTrigger());

  // A push without a switch acts on kinematic bodies: nothing moves.
  rider->PushRug();
  EXPECT_TRUE(Kinematic(limb));
  ExpectVec(Velocity(limb), Vec3::Zero());

  rider->SetRagdoll(true, 0);
  EXPECT_TRUE(capsule->isTrigger());
  EXPECT_EQ(pirate->parent(), nullptr);
  // The boat stands at the origin and the rider 1 above it, so an unchanged world height shows
  // that detaching keeps the world position.
  EXPECT_NEAR(pirate->position().y, 1.0f, 1e-6f);
  rider->SetRagdoll(true, 1);
  EXPECT_FALSE(capsule->isTrigger());
  rider->PushRug();
  // The rider is not turned, so the impulse is 20 up and 20 backwards, and the 2 kg limb leaves at
  // 10 up and 10 back.
  ExpectVec(Velocity(limb), (pirate->forward() * -20.0f + Vec3::Up() * 20.0f) / 2.0f, 0.02f);
}

TEST(ChatterController, CountsOnceAndPlaysAtARandomSpeed) {
  TestWorld w;
  SceneObject* player = w.Add("Player");
  // The door controller sits on the object called Player and is there before the chatter's start
  // hook, which must find it and keep it in dc.
  auto* door = player->AddComponent<game::DoorController>();
  Character c = MakeCharacter<game::ChatterController>(w);
  w.Steps(1);
  auto* chatter = c.root->Get<game::ChatterController>();
  EXPECT_EQ(chatter->dc.Get(), door);
  EXPECT_GE(c.anim->speed, 0.8f);
  EXPECT_LE(c.anim->speed, 1.1f);
  chatter->PushRug();
  EXPECT_EQ(chatter->isFin, 1);
  EXPECT_EQ(door->pcount, 1);
  // An impulse of 1 along x on 2 kg gives 0.5; a second impulse from the repeated push below would
  // make it 1.
  ExpectVec(Velocity(c.light), Vec3(0.5f, 0, 0));
  chatter->PushRug();  // already down: no count, no second impulse
  EXPECT_EQ(door->pcount, 1);
  ExpectVec(Velocity(c.light), Vec3(0.5f, 0, 0));
}

// With no door controller in the world there is nothing to count on, and the push must still let
// the bodies go.
TEST(ChatterController, WithoutADoorControllerStillFalls) {
  TestWorld w;
  Character c = MakeCharacter<game::ChatterController>(w);
  w.Steps(1);
  c.root->Get<game::ChatterController>()->PushRug();
  EXPECT_FALSE(Kinematic(c.light));
}

// The count drops by one each step and the camera is hidden on the step that brings it to exactly
// zero. From 3 it goes 2, 1, 0 and hides on step 3. From 0 it goes straight to -1, so it never
// hides. The count keeps falling below zero: after six steps 3 has become -3.
TEST(BikerMove, CountdownHidesTheChaseCameraOnceAtZero) {
  struct Case {
    int32_t count;
    int hiddenAtStep;  // 0: never
  };
  for (Case cs : {Case{3, 3}, Case{1, 1}, Case{0, 0}}) {
    TestWorld w;
    SceneObject* cam2 = w.AddCamera("cam2");
    Character c = MakeCharacter<game::BikerMove>(w);
    auto* biker = c.root->Get<game::BikerMove>();
    biker->cam2 = cam2->ref();
    biker->count = cs.count;
    int hiddenAt = 0;
    for (int step = 1; step <= 6; ++step) {
      w.Steps(1);
      if (!cam2->activeSelf() && hiddenAt == 0) hiddenAt = step;
      // Shown again after each step, so that the next reading speaks for that step alone.
      cam2->SetActive(true);
    }
    EXPECT_EQ(hiddenAt, cs.hiddenAtStep) << "count " << cs.count;
    EXPECT_EQ(biker->count, cs.count - 6);
  }
}

// The push switches on the same camera that the countdown hides, so a push after the countdown has
// ended still brings the view back.
TEST(BikerMove, PushShowsTheChaseCamera) {
  TestWorld w;
  SceneObject* cam2 = w.AddCamera("cam2");
  cam2->SetActive(false);
  Character c = MakeCharacter<game::BikerMove>(w);
  c.root->Get<game::BikerMove>()->cam2 = cam2->ref();
  w.Steps(1);
  c.root->Get<game::BikerMove>()->PushRug(Vec3(20, 0, 0));
  EXPECT_TRUE(cam2->activeSelf());
}

// Here PushRagdoll must leave everything as it was, and only SetRagdoll changes the state. The
// switch is also taken back: false must restore both the animator and the kinematic limbs.
TEST(FallerController, StartsAnimatedAtItsPlaceAndItsPushDoesNothing) {
  TestWorld w;
  Character c = MakeCharacter<game::FallerController>(w, true, true);
  auto* faller = c.root->Get<game::FallerController>();
  // The controller is given by hand before the first step, whereas Body and iniPos are filled in
  // by the start hook.
  faller->animCon = plat::CompRef<plat::Animator>(c.anim);
  w.Steps(1);
  EXPECT_EQ(faller->Body.Get(), c.root->Get<plat::RigidBody>());
  ExpectVec(faller->iniPos, Vec3(0, 1, 0));
  EXPECT_TRUE(Kinematic(c.light));
  faller->PushRagdoll();
  EXPECT_TRUE(Kinematic(c.light));
  EXPECT_TRUE(c.anim->enabled());
  faller->SetRagdoll(true);
  EXPECT_FALSE(c.anim->enabled());
  faller->SetRagdoll(false);
  EXPECT_TRUE(c.anim->enabled() && Kinematic(c.light));
}

TEST(matrixController, ArmsArePhysicalFromTheStartAndOnlyTheHitBodyIsPushed) {
  TestWorld w;
  SceneObject* root = w.Add("Figure");
  auto* m = root->AddComponent<game::matrixController>();
  SceneObject* waist = w.AddBody("Waist", root, {0, 1, 0}, 5.0f);
  // A turn of 30 degrees makes the iniRot check meaningful, as an untouched identity rotation
  // would not match it. It also sets the waist's forward apart from the root's.
  waist->SetLocalRotation(plat::Quat::Euler(0, 30, 0));
  SceneObject* arms[4];
  const char* names[4] = {"RArm", "LArm", "REl", "LEl"};
  for (int i = 0; i < 4; ++i) arms[i] = w.AddBody(names[i], root, {float(i), 2, 0}, 1.0f);
  m->rarm = arms[0]->Get<plat::RigidBody>();
  m->larm = arms[1]->Get<plat::RigidBody>();
  m->rel = arms[2]->Get<plat::RigidBody>();
  m->lel = arms[3]->Get<plat::RigidBody>();
  m->waist = waist->ref();
  w.Register(root);
  w.runtime.StepOnce();  // start hook, then one simulated step
  EXPECT_EQ(m->iniRot, waist->rotation());
  EXPECT_TRUE(Kinematic(waist));
  for (SceneObject* a : arms) EXPECT_FALSE(Kinematic(a));
  // The arms are already free during the simulated step and may have picked up speed, so they are
  // stopped here; any speed found later must come from the push.
  for (SceneObject* a : arms) a->Get<plat::RigidBody>()->SetVelocity(Vec3::Zero());

  m->PushRagdoll(*waist);
  EXPECT_FALSE(Kinematic(waist));
  // The push runs along the root's forward, not the waist's: 70 backwards on 5 kg gives -14 along
  // z. Along the turned waist it would be about -7 in x and -12.1 in z.
  ExpectVec(Velocity(waist), root->forward() * -70.0f / 5.0f);
  for (SceneObject* a : arms) ExpectVec(Velocity(a), Vec3::Zero());
}

// The target lies 10 ahead of the rest position along z, from 5 to 15. The burst must let the
// listed child go without moving it: the door at (1, 1, 0) on a truck at (2, 0, 5) stays at (3, 1,
// 5) in the world.
TEST(Truck2, StartHookSetsRestAndTargetAndTheBurstDetachesItsParts) {
  TestWorld w;
  SceneObject* truck = w.Add("Truck", nullptr, {2, 0, 5});
  auto* t = truck->AddComponent<game::Truck2>();
  SceneObject* door = w.AddBody("Door", truck, {1, 1, 0}, 2.0f);
  // Parts to be detached are listed by hand, before the start hook runs.
  t->childs.push_back(door->ref());
  w.Register(truck);
  w.Steps(1);
  ExpectVec(t->iniPos, Vec3(2, 0, 5));
  ExpectVec(t->target, Vec3(2, 0, 15));
  EXPECT_TRUE(Kinematic(door));
  t->PushRug();
  EXPECT_EQ(door->parent(), nullptr);
  ExpectVec(door->position(), Vec3(3, 1, 5));
  EXPECT_FALSE(Kinematic(door));
}
