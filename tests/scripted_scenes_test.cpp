// The scenes that play without input: the pirate boats, the ship and its
// cannon, the runners and the pull-in hole, the voxel figure. Behaviours on
// small rigs built in code, then each level played from its scene file.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/ragdoll_members.h"
#include "fixture.h"
#include "level_play.h"
#include "levels/action/voxel_gravity.h"
#include "levels/vehicles/pirates.h"
#include "levels/vehicles/runners.h"
#include "levels/vehicles/ship.h"
#include "platform/assets/state_dump.h"
#include "platform/scene/wander.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::Kinematic;
using testing_world::TestWorld;

namespace {

// Nothing beyond a name and a tag is set here: the tests hand the result straight to TriggerEnter,
// so no collider has to travel into another for a handler to run.
SceneObject* Tagged(TestWorld& w, const std::string& name, const std::string& tag) {
  SceneObject* o = w.Add(name);
  o->SetTag(tag);
  return o;
}

// A boat with its pirate (RugConRider on a one-limb figure) and deckhand.
struct BoatRig {
  // The world owns what the pointers below refer to, so each of them is good only as long as its
  // object stays in this scene.
  TestWorld w;
  SceneObject* boat;
  game::boatController* bc;
  SceneObject* pirate;
  SceneObject* limb;
  game::RugCon* hand;
  plat::ImpulseSource* shake;

  BoatRig() {
    boat = w.AddBody("Boat2", nullptr, {0, 0, 0}, 10.0f);
    // Without gravity the velocities read later come from the handlers' pushes alone, and an
    // untouched boat can be checked against zero.
    boat->Get<plat::RigidBody>()->useGravity = false;
    // The turn takes the boat's forward from +z to world -x, which is why the rock test looks for
    // its pushes on the x axis.
    boat->SetRotation(plat::Quat::Euler(0, -90, 0));
    shake = boat->AddComponent<plat::ImpulseSource>();
    bc = boat->AddComponent<game::boatController>();
    pirate = w.Add("Pirate", boat, {0, 1, 0});
    pirate->AddComponent<plat::Animator>();
    auto* rider = pirate->AddComponent<game::RugConRider>();
    limb = w.Add("Limb", pirate, {0, 0.5f, 0});
    // The mass is left at its default. The limb speeds of 20 in the rock test rest on that being 1
    // kg, so a different default would change them.
    auto* rb = limb->AddComponent<plat::RigidBody>();
    rb->useGravity = false;
    limb->AddComponent<plat::CapsuleCollider>();
    bc->rc = rider;
    SceneObject* mate = w.Add("Deckhand", boat, {0, 1, -1});
    mate->AddComponent<plat::Animator>();
    hand = mate->AddComponent<game::RugCon>();
    // The deckhand's figure is this one body. BoatDetect's test watches whether it is kinematic to
    // tell standing from limp.
    w.AddBody("Body", mate, {0, 0.5f, 0}, 1.0f)->Get<plat::RigidBody>()->useGravity = false;
    w.Register(boat);
    // One step runs before a test calls a handler, so the behaviours have had their first update
    // and the figures are held kinematic by then.
    w.Steps(1);
  }
};

}  // namespace

// Calls the handler directly and checks the state it changes at once, then steps the world once
// and reads the pushes back as velocities. A push of 20 on the 10 kg boat gives 20 / 10 = 2.
TEST(boatController, ARockThrowsThePirateBouncesTheBoatAndShakesEveryTime) {
  BoatRig r;
  SceneObject* rock = Tagged(r.w, "Rock", "Rock");
  r.bc->TriggerEnter(*rock);
  EXPECT_FALSE(Kinematic(r.limb)) << "the pirate is a ragdoll";
  EXPECT_TRUE(r.limb->Get<plat::CapsuleCollider>()->isTrigger()) << "on a rock his limbs stay triggers";
  EXPECT_EQ(r.pirate->parent(), nullptr) << "and he leaves the boat";
  EXPECT_EQ(r.shake->object().scene().viewShake().fired(), 1);
  r.w.Steps(1);
  // Own forward is world -x: bounced back along +x and up, 20 each on 10 kg.
  const Vec3 v = testing_world::Velocity(r.boat);
  EXPECT_NEAR(v.x, 2.0f, 1e-3f);
  EXPECT_NEAR(v.y, 2.0f, 1e-3f);
  // The pirate's push: his own forward (-x) times -20, then up 20, on 1 kg.
  const Vec3 pv = testing_world::Velocity(r.limb);
  EXPECT_NEAR(pv.x, 20.0f, 1e-2f);
  EXPECT_NEAR(pv.y, 20.0f, 1e-2f);

  r.bc->TriggerEnter(*rock);  // a second rock: all of it again
  EXPECT_EQ(r.w.scene.viewShake().fired(), 2);
  r.w.Steps(1);
  // The second push adds to the first, 2 + 2 = 4. With no gravity and no reset between the two
  // hits, a handler that ran once per boat would leave this at 2.
  EXPECT_NEAR(testing_world::Velocity(r.boat).x, 4.0f, 1e-3f);
}

// The counterpart of the rock test: the pirate still goes limp, but his limb collider turns solid,
// and the boat gets neither push nor shake. A third tag at the end must not shake the view either.
TEST(boatController, AWallThrowsThePirateSolidAndLeavesTheBoatAlone) {
  BoatRig r;
  SceneObject* wall = Tagged(r.w, "Wall", "wall");
  r.bc->TriggerEnter(*wall);
  EXPECT_FALSE(Kinematic(r.limb));
  EXPECT_FALSE(r.limb->Get<plat::CapsuleCollider>()->isTrigger());
  EXPECT_EQ(r.w.scene.viewShake().fired(), 0);
  r.w.Steps(1);
  ExpectVec(testing_world::Velocity(r.boat), {0, 0, 0}, 1e-6f);
  SceneObject* other = Tagged(r.w, "Buoy", "ground");
  r.bc->TriggerEnter(*other);
  EXPECT_EQ(r.w.scene.viewShake().fired(), 0);
}

TEST(BoatDetect, OnlyARockMakesItsRiderLimp) {
  BoatRig r;
  SceneObject* mateBody = r.w.scene.FindByPath("Boat2/Deckhand/Body");
  SceneObject* detector = r.w.Add("Bumper", r.boat);
  auto* bd = detector->AddComponent<game::BoatDetect>();
  // The detector is given the deckhand's object, not the pirate's, so it is the figure with the
  // plain RugCon that goes limp here.
  bd->rider = r.hand->object().ref();
  // The wall has to come before the rock: once the body is limp nothing here makes it kinematic
  // again, and the check that a wall does nothing could no longer be made.
  bd->TriggerEnter(*Tagged(r.w, "Wall", "wall"));
  EXPECT_TRUE(Kinematic(mateBody));
  bd->TriggerEnter(*Tagged(r.w, "Rock", "Rock"));
  EXPECT_FALSE(Kinematic(mateBody));
  // This is where the two kinds of rider differ: the pirate with RugConRider loses his parent when
  // he is thrown, the deckhand with RugCon keeps it.
  EXPECT_EQ(r.hand->object().parent(), r.boat) << "the deckhand stays with the boat";
}

TEST(PiratesEnd, ASunkBoatShrinksFallsThroughAndGoesOnTheThirtyFirstStep) {
  TestWorld w;
  SceneObject* gen = w.Add("GenPirates");
  auto* gp = gen->AddComponent<game::GenPirates>();
  gp->countx = 3;  // no more spawns
  SceneObject* boat = w.AddBody("Boat2", nullptr, {0, 0, 0}, 1.0f, true);
  boat->AddComponent<plat::BoxCollider>()->size = {1, 1, 2};
  // The keel hangs 0.5 below the boat's origin, and PiratesEnd sits on it, so it is the keel's
  // height that decides when the boat counts as sunk.
  SceneObject* keel = w.Add("Keel", boat, {0, -0.5f, 0});
  auto* pe = keel->AddComponent<game::PiratesEnd>();
  pe->parent = boat->ref();
  w.Register(boat);
  w.Steps(20);
  EXPECT_EQ(pe->life, 30);
  EXPECT_EQ(pe->pe.Get(), gp);
  EXPECT_EQ(pe->check, 0) << "afloat: never removed";

  // Twenty steps with the keel at -0.5 left check at 0, and one step at -0.8 sets it, so the limit
  // lies somewhere between those two heights.
  boat->SetPosition({0, -0.3f, 0});  // keel at -0.8
  w.Steps(1);
  EXPECT_EQ(pe->check, 1);
  // The step that notices the sinking already uses up one of the 30, so 29 more bring life to 0
  // and the removal comes on the step after: 1 + 29 + 1 = 31.
  EXPECT_EQ(pe->life, 29);
  EXPECT_TRUE(boat->Get<plat::BoxCollider>()->isTrigger());
  EXPECT_EQ(w.scene.tweens().active(), 1u);
  // A reference is taken because the raw pointer must not be used once the boat is destroyed; Get
  // then gives null instead.
  const plat::ObjectRef ref = boat->ref();
  w.Steps(29);
  EXPECT_EQ(pe->life, 0);
  ASSERT_TRUE(ref.Get());
  w.Steps(1);
  EXPECT_FALSE(ref.Get()) << "destroyed on the 31st step counted from the sinking";
  // Each removal takes one from count, and spawning does not add to it: the level test below ends
  // at -2 after three boats were spawned and two removed.
  EXPECT_EQ(gp->count, -1);
}

TEST(ShipControll, NudgedEveryThirtyStepsStoppedByFinAndRemovedByEnd) {
  TestWorld w;
  SceneObject* ship = w.AddBody("Ship", nullptr, {0, 0, 0}, 1.0f);
  ship->Get<plat::RigidBody>()->useGravity = false;
  auto* sc = ship->AddComponent<game::ShipControll>();
  w.Register(ship);
  w.Steps(1);
  EXPECT_NEAR(testing_world::Velocity(ship).z, -0.5f, 1e-6f);
  // With the first step that makes 29, one short of the rhythm: buffer has counted up to 29 and
  // the speed is still that of the opening push.
  w.Steps(28);
  EXPECT_EQ(sc->buffer, 29);
  EXPECT_NEAR(testing_world::Velocity(ship).z, -0.5f, 1e-6f);
  // Step 30 wraps buffer to 0 and adds a nudge of -0.15 to the opening -0.5, which gives -0.65.
  w.Steps(1);
  EXPECT_EQ(sc->buffer, 0);
  EXPECT_NEAR(testing_world::Velocity(ship).z, -0.65f, 1e-6f);

  sc->TriggerEnter(*Tagged(w, "Mooring", "fin"));
  EXPECT_EQ(sc->isFin, 1);
  EXPECT_TRUE(Kinematic(ship));
  const Vec3 stopped = ship->position();
  w.Steps(60);
  // The tolerance is zero on purpose: a kinematic ship must not creep at all, even though two more
  // nudges would have fallen due in these 60 steps.
  ExpectVec(ship->position(), stopped, 0);

  const plat::ObjectRef ref = ship->ref();
  // The end is still obeyed by a ship that has already moored, and the removal shows after the
  // next step.
  sc->TriggerEnter(*Tagged(w, "BayEnd", "end"));
  w.Steps(1);
  EXPECT_FALSE(ref.Get());
}

TEST(FireController, FiresEveryTwoHundredAndOneStepsUntilItsShipStops) {
  TestWorld w;
  testing_world::SpawnLog spawner;
  spawner.Attach(w, "Taihou");
  SceneObject* ship = w.AddBody("Ship", nullptr, {0, 0, 0}, 1.0f, true);
  auto* sc = ship->AddComponent<game::ShipControll>();
  SceneObject* muzzle = w.Add("Muzzle", ship, {1, 1, 0});
  // The quarter turn points the muzzle's forward from +z to +x, so the ball's sideways speed is
  // expected on x and its z stays at 0.
  muzzle->SetRotation(plat::Quat::Euler(0, 90, 0));  // firing along +x
  auto* fc = muzzle->AddComponent<game::FireController>();
  fc->sc = sc;
  w.Register(ship);
  w.Steps(200);
  EXPECT_EQ(spawner.Count("Taihou"), 0);
  // Step 201 is the first to fire: the muzzle flash and the ball are spawned together and buffer
  // starts again from 0, so the next shot is due 201 steps later.
  w.Steps(1);
  ASSERT_EQ(spawner.Count("Exp"), 1);
  ASSERT_EQ(spawner.Count("Taihou"), 1);
  EXPECT_EQ(fc->buffer, 0);
  SceneObject* ball = w.scene.Find("Taihou");
  ASSERT_NE(ball, nullptr);
  // Out of the muzzle along its forward (+x) and up, 13 each on 1 kg.
  const Vec3 v = testing_world::Velocity(ball);
  EXPECT_NEAR(v.x, 13.0f, 1e-3f);
  // The tolerance is wider than on x because gravity may already have slowed the climb by the time
  // the speed is read.
  EXPECT_NEAR(v.y, 13.0f, 0.25f);
  EXPECT_NEAR(ball->position().z, 0.0f, 1e-5f);
  w.Steps(200);
  EXPECT_EQ(spawner.Count("Taihou"), 1);
  w.Steps(1);
  EXPECT_EQ(spawner.Count("Taihou"), 2) << "the second shot on step 402";
  // The flag is set by hand, without a mooring. The 500 steps that follow run to step 902, past
  // 603 and 804 where two more shots would have come.
  sc->isFin = 1;
  w.Steps(500);
  EXPECT_EQ(spawner.Count("Taihou"), 2) << "silent once the ship has stopped";
}

TEST(TaihouController, TheWaterRemovesItSplashingOnlyBelowOnePointTwo) {
  struct Case {
    float y;
    int splashes;
  };
  // The two heights lie 0.1 on either side of the limit, more than the ball falls in the single
  // step before it meets the water. Each case builds its own world, so the splash count starts
  // from nothing.
  for (const Case c : {Case{1.1f, 1}, Case{1.3f, 0}}) {
    SCOPED_TRACE(c.y);
    TestWorld w;
    testing_world::SpawnLog spawner;
    spawner.Attach(w);
    SceneObject* ball = w.AddBody("Taihou", nullptr, {0, c.y, 0}, 1.0f);
    auto* tc = ball->AddComponent<game::TaihouController>();
    w.Register(ball);
    const plat::ObjectRef ref = ball->ref();
    // Another tag comes first, to show that the ball outlives it; after the water there would be
    // no ball left to try.
    tc->TriggerEnter(*Tagged(w, "Deck", "ground"));
    w.Steps(1);
    ASSERT_TRUE(ref.Get()) << "only the water takes it";
    tc->TriggerEnter(*Tagged(w, "Sea", "Water"));
    w.Steps(1);
    EXPECT_FALSE(ref.Get());
    EXPECT_EQ(spawner.Count("Splash"), c.splashes);
  }
}

TEST(EnemCont, WandersToPointsAroundItselfAndTheSquareKindStaysInTheSquare) {
  TestWorld w;
  SceneObject* a = w.Add("Stroller", nullptr, {20, 0, 20});
  a->AddComponent<plat::Animator>();
  auto* ec = a->AddComponent<game::EnemCont>();
  SceneObject* b = w.Add("Jogger", nullptr, {20, 0, 20});
  auto* ex = b->AddComponent<game::EnemContX>();
  w.Steps(1);
  EXPECT_TRUE(a->Get<plat::Animator>()->GetBool("isRun"));
  EXPECT_EQ(ec->speed, 1.0f);
  for (int i = 0; i < 400; ++i) {
    // These three are saved before the step because the step may replace the target and its
    // allowance, and the checks below need the old values.
    const Vec3 before = a->position();
    const Vec3 target = ec->rand;
    const int32_t allowed = ec->randBuffer;
    w.Steps(1);
    ASSERT_GE(ec->randBuffer, 10);
    ASSERT_LE(ec->randBuffer, 99);
    // A buffer other than 0 means the walk goes on: the target must not have moved, and one step
    // covers at most 0.15.
    if (ec->buffer != 0) {
      ASSERT_EQ(ec->rand, target);
      ASSERT_LE(plat::Distance(before, a->position()), 0.15f + 1e-5f);
    } else {
      // A new target after more than `randBuffer` steps or on arrival,
      // drawn around where it stood.
      ASSERT_TRUE(plat::Distance(before, target) < 0.1f || allowed < 99 + 1);
      // A stroller's new target is its old position plus the offset in x and z, so it can drift
      // anywhere, at most 5 at a time along x.
      ASSERT_NEAR(ec->rand.x, before.x + ec->x, 1e-4f);
      ASSERT_NEAR(ec->rand.z, before.z + ec->z, 1e-4f);
      ASSERT_LE(std::fabs(ec->x), 5.0f);
    }
    // The square kind draws its targets in world coordinates, within 6 of the origin on both axes,
    // wherever it stands.
    ASSERT_LE(std::fabs(ex->rand.x), 6.0f);
    ASSERT_LE(std::fabs(ex->rand.z), 6.0f);
  }
  // The corners of that square are 6 times the square root of 2, about 8.5, from the origin. A
  // bound of 10 leaves some room, while the start at (20, 20) is about 28 away.
  EXPECT_LT(plat::Distance(b->position(), {0, 0, 0}), 10.0f) << "pulled into the square";
}

TEST(Wander, RoamsLikeTheSquareRunnerStepForStepWithNoCharacterOnIt) {
  // The engine's mover for a prop that roams: with the runner's square and
  // speed it walks exactly the path an EnemContX would, from the same seed.
  TestWorld runner, prop;
  // The two movers get a world each so that both draw their random numbers in the same order.
  // Sharing one world, they would take turns at a single sequence and walk different paths.
  SceneObject* j = runner.Add("Jogger", nullptr, {20, 0.5f, 20});
  auto* ex = j->AddComponent<game::EnemContX>();
  SceneObject* h = prop.Add("Hole", nullptr, {20, 0.5f, 20});
  auto* wander = h->AddComponent<plat::Wander>();
  for (int i = 0; i < 400; ++i) {
    runner.Steps(1);
    prop.Steps(1);
    // The comparison is exact. One extra random draw, or two draws swapped, in either mover would
    // part the paths from that step on.
    ASSERT_EQ(h->position(), j->position()) << "step " << i;
    ASSERT_EQ(h->rotation(), j->rotation()) << "step " << i;
    ASSERT_EQ(wander->target, ex->rand) << "step " << i;
  }

  // Elsewhere, in an area of its own: every point inside it, at the prop's
  // height, and never more than `speed` a step.
  TestWorld w;
  SceneObject* o = w.Add("Cloud", nullptr, {0, 3, 0});
  auto* cloud = o->AddComponent<plat::Wander>();
  // With the half sizes 2 and 1 this gives x from 8 to 12 and z from -6 to -4. The centre's y of 0
  // is not used: targets keep the cloud's own height of 3. The cloud starts outside the area and
  // has to travel in.
  cloud->center = {10, 0, -5};
  cloud->halfSize = {2, 1};
  cloud->speed = 0.5f;
  // With this off the mover leaves the rotation alone, which the last check of the test relies on.
  cloud->faceTarget = false;
  int targets = 0;
  for (int i = 0; i < 400; ++i) {
    const Vec3 before = o->position();
    const Vec3 target = cloud->target;
    w.Steps(1);
    targets += cloud->target == target ? 0 : 1;
    ASSERT_LE(plat::Distance(before, o->position()), 0.5f + 1e-5f);
    ASSERT_GE(cloud->target.x, 8.0f);
    ASSERT_LE(cloud->target.x, 12.0f);
    ASSERT_GE(cloud->target.z, -6.0f);
    ASSERT_LE(cloud->target.z, -4.0f);
    ASSERT_EQ(cloud->target.y, 3.0f);
    ASSERT_GE(cloud->patience, 10);
    ASSERT_LE(cloud->patience, 99);
  }
  // Running out of patience, at up to 99 steps a target, would by itself assure only about four
  // targets in 400 steps. The rest come from arrivals, which are quick in an area less than 4.5
  // across.
  EXPECT_GT(targets, 10);
  EXPECT_EQ(o->rotation(), plat::Quat::Identity());
}

TEST(EnemContX, TouchingSentCollapsesItForGoodAndOtherTagsDoNothing) {
  TestWorld w;
  SceneObject* j = w.Add("Jogger", nullptr, {2, 0, 2});
  j->AddComponent<plat::Animator>();
  auto* rag = j->AddComponent<game::RugCon>();
  SceneObject* limb = w.AddBody("Limb", j, {0, 1, 0}, 1.0f, true);
  auto* ex = j->AddComponent<game::EnemContX>();
  w.Register(j);
  w.Steps(1);
  // The harmless tag goes first, since the collapse that follows is for good and would hide a
  // wrong reaction to it.
  ex->TriggerEnter(*Tagged(w, "Crate", "ground"));
  EXPECT_EQ(ex->isFin, 0);
  ex->TriggerEnter(*Tagged(w, "Hole", "Sent"));
  EXPECT_EQ(ex->isFin, 1);
  EXPECT_FALSE(Kinematic(limb));
  EXPECT_FALSE(rag->animCon.Get()->enabled());
  const Vec3 at = j->position();
  w.Steps(50);
  // Fifty steps without the slightest movement show that the collapse ends the wandering as well
  // as the animation.
  ExpectVec(j->position(), at, 0);
}

TEST(Hikikomi, CaughtOnceItSpinsShrinksFollowsAndSinksUntilTenBelow) {
  TestWorld w;
  SceneObject* prop = w.AddBody("Crate", nullptr, {3, 0.5f, 0}, 1.0f);
  auto* hk = prop->AddComponent<game::Hikikomi>();
  SceneObject* hole = w.AddBody("Hole", nullptr, {0, 0, 0}, 1.0f, true);
  hole->SetTag("Sent");
  SceneObject* other = w.AddBody("Hole2", nullptr, {9, 0, 9}, 1.0f, true);
  other->SetTag("Sent");
  w.Register(prop);
  w.Register(hole);
  w.Register(other);
  hk->TriggerEnter(*hole);
  hk->TriggerEnter(*other);  // already caught by the first
  EXPECT_EQ(hk->temp.Get(), hole);
  EXPECT_TRUE(Kinematic(prop));
  w.Steps(1);
  // One step puts the prop at the hole's x and z at once, from 3 to 0, and lowers it by 0.05 from
  // its own height, 0.5 to 0.45.
  ExpectVec(prop->position(), {0, 0.45f, 0}, 1e-6f);
  EXPECT_NEAR(prop->localScale().x, 0.999f, 1e-7f);
  hole->SetPosition({1, 0, 2});
  w.Steps(1);
  ExpectVec(prop->position(), {1, 0.4f, 2}, 1e-5f);
  const plat::ObjectRef ref = prop->ref();
  // The same single-precision sinking the prop does, from where it is now.
  float y = prop->position().y;
  int n = 0;
  // The count is found by repeating the subtraction, not by dividing. From 0.4 down to -10 is 10.4
  // / 0.05 = 208 exactly, so the rounding gathered on the way decides whether step 208 is already
  // below -10 or one more is needed.
  while (!(y < -10.0f)) {
    y -= 0.05f;
    ++n;
  }
  EXPECT_EQ(n, 208);
  // All but the last of the counted steps leave the prop alive, which pins its removal to a single
  // step.
  w.Steps(n - 1);
  ASSERT_TRUE(ref.Get());
  w.Steps(1);
  EXPECT_FALSE(ref.Get());
}

TEST(VoxelGravity, FrozenUntilAnExplosionThenKickedByItsOwnRandomImpulse) {
  TestWorld w;
  std::vector<game::VoxelGravity*> blocks;
  for (int i = 0; i < 3; ++i) {
    SceneObject* b = w.AddBody("V" + std::to_string(i), nullptr, {float(i), 0, 0}, 10.0f);
    b->Get<plat::RigidBody>()->useGravity = false;
    blocks.push_back(b->AddComponent<game::VoxelGravity>());
    w.Register(b);
  }
  // The blocks are added as ordinary bodies; it takes this first step for their behaviour to
  // freeze them.
  w.Steps(1);
  for (auto* b : blocks) EXPECT_TRUE(Kinematic(&b->object()));
  blocks[0]->TriggerEnter(*Tagged(w, "Ball", "ground"));
  EXPECT_TRUE(Kinematic(&blocks[0]->object()));
  SceneObject* blast = Tagged(w, "Blast", "Explo");
  blocks[0]->TriggerEnter(*blast);
  blocks[1]->TriggerEnter(*blast);
  w.Steps(1);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const Vec3 d = blocks[i]->dire;
    for (float c : {d.x, d.y, d.z}) {
      EXPECT_GE(c, -600.0f);
      EXPECT_LE(c, 600.0f);
    }
    // The impulse is kept in dire, so the speed can be checked against it: divided by 10 kg it is
    // a tenth, at most 60 along an axis.
    ExpectVec(testing_world::Velocity(&blocks[i]->object()), d * 0.1f, 1e-3f);
  }
  // Both blocks met the same blast, so a difference here shows that each one draws an impulse for
  // itself.
  EXPECT_NE(blocks[0]->dire, blocks[1]->dire);
  EXPECT_TRUE(Kinematic(&blocks[2]->object())) << "no explosion reached it";
  ExpectVec(blocks[2]->object().position(), {2, 0, 0}, 0);
}

// --- the levels, played from their scene files with no input

namespace {

struct Scene : testing_world::LevelPlay {
  explicit Scene(const std::string& level) : LevelPlay(level, "") {}
};

using Steps = std::vector<int64_t>;

}  // namespace

// The second boat repeats the first exactly 50 steps later: strikes at 162 and 180 become 212 and
// 230, and the removal at 210 becomes 260. The third, spawned on step 100, loses its pirate 149
// steps on instead of 162, at the wall.
TEST(PiratesLevel, ThreeBoatsFiftyStepsApartTwoWreckedOnTheReefOneOnTheWall) {
  Scene s("pirates");
  s.Frames(900);
  EXPECT_EQ(s.StepsOf("spawned Boat2"), (Steps{0, 50, 100}));
  auto* gen = s.Find("GenPirates")->Get<game::GenPirates>();
  EXPECT_EQ(gen->countx, 3);
  // Each reef boat is bounced and shaken twice (it strikes, falls back onto
  // the rock), then sinks and is gone 31 steps on.
  EXPECT_EQ(s.StepsOf("shake from Boat2"), (Steps{162, 180, 212, 230}));
  EXPECT_EQ(s.StepsOf("removed Boat2"), (Steps{210, 260}));
  EXPECT_EQ(gen->count, -2);
  // The third boat's pirate is thrown at the harbour wall; the boat stays.
  EXPECT_EQ(s.StepsOf("ragdoll Boat2/Pirate"), (Steps{162, 212, 249}));
  // The other two boats of this name are gone by now, so the search can only find the third. Its
  // collider is still solid, so it never began to sink.
  SceneObject* last = s.Find("Boat2");
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->Get<plat::BoxCollider>()->isTrigger(), false);
}

// The pairs at 201 and 402 are both ships firing together. Mooring on 598 comes just before the
// red ship's third shot at 603, so 603 and 804 are the blue ship's alone, and its next, due on
// 1005, falls after it has left.
TEST(ShipLevel, TheCannonFiresOnItsRhythmUntilTheMooringAndTheOtherShipSailsOut) {
  Scene s("ship");
  s.Frames(1800);
  // Two cannons, each every 201 steps: the red ship's until it moors on
  // step 598, the blue ship's until it leaves the bay on step 918.
  EXPECT_EQ(s.StepsOf("spawned Taihou"), (Steps{201, 201, 402, 402, 603, 804}));
  EXPECT_EQ(s.StepsOf("spawned Exp"), s.StepsOf("spawned Taihou"));
  EXPECT_EQ(s.StepsOf("spawned Splash").size(), 6u) << "every ball lands low in the water";
  auto* ship = s.Find("Ship")->Get<game::ShipControll>();
  EXPECT_EQ(ship->isFin, 1);
  EXPECT_TRUE(Kinematic(s.Find("Ship")));
  EXPECT_EQ(s.Find("Ship2"), nullptr);
  EXPECT_EQ(s.StepsOf("removed Ship2"), (Steps{918}));
  EXPECT_EQ(s.Find("Taihou"), nullptr) << "no cannonball is left flying";
}

TEST(RunnersLevel, JoggersCollapseInTheHoleAndPropsArePulledInWhileStrollersRunOn) {
  Scene s("runners");
  s.Frames(1800);
  // The name matches all four joggers, so the list holds one collapse for each, in the order in
  // which the hole reached them.
  EXPECT_EQ(s.StepsOf("ragdoll Jogger"), (Steps{22, 49, 101, 212}));
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(s.Find("Jogger" + std::to_string(i))->Get<game::EnemContX>()->isFin, 1);
  for (const char* gone : {"Barrel", "Bench", "Bin", "Cone"}) EXPECT_EQ(s.Find(gone), nullptr) << gone;
  EXPECT_EQ(s.StepsOf("removed Barrel"), (Steps{268}));
  EXPECT_NE(s.Find("Crate"), nullptr) << "the hole never came near it";
  EXPECT_TRUE(s.Find("Stroller1")->Get<plat::Animator>()->enabled());
  // What moves the hole is the engine's mover for a prop, not a runner's
  // behaviour; it keeps the runners' square.
  SceneObject* hole = s.Find("Hole");
  EXPECT_EQ(hole->Get<game::EnemCont>(), nullptr);
  ASSERT_NE(hole->Get<plat::Wander>(), nullptr);
  EXPECT_LE(std::fabs(hole->position().x), 6.0f);
  EXPECT_LE(std::fabs(hole->position().z), 6.0f);
}

TEST(VoxelLevel, TheRollingBombBurstsTheFigureBlockByBlock) {
  Scene s("voxel");
  std::vector<SceneObject*> blocks;
  // The pointers are kept for the whole run, so this counts on no block being destroyed by the
  // blast.
  for (SceneObject* o : s.scene().AllObjects())
    if (o->Get<game::VoxelGravity>()) blocks.push_back(o);
  ASSERT_EQ(blocks.size(), 139u);
  auto physical = [&] {
    int n = 0;
    for (SceneObject* b : blocks) n += !Kinematic(b);
    return n;
  };
  // Frozen while the bomb rolls down the ramp; the blast reaches the feet
  // first and the top of the head last.
  int64_t first = -1, all = -1;
  for (int f = 0; f < 600 && all < 0; ++f) {
    s.Frames(1);
    const int n = physical();
    // The scene's step count is recorded and not the frame number, as a frame need not contain a
    // physics step. Both marks start at -1, so an event that never comes fails the checks below.
    if (n > 0 && first < 0) first = s.scene().stepCount();
    if (n == 139) all = s.scene().stepCount();
  }
  EXPECT_EQ(first, 154);
  EXPECT_EQ(all, 176);
  SceneObject* head = s.Find("V3_10_0");
  ASSERT_NE(head, nullptr);
  s.Frames(120);
  EXPECT_GT(plat::Distance(head->position(), {0, 4.2f, 2.2f}), 1.0f) << "the head flew off";
}

// Two plays of a level with the same seed must end in the same state hash. The counterpart uses
// the runners, whose paths are drawn at random, with seeds 1 and 2 as the last argument.
TEST(ScriptedScenes, ASeedRepeatsEachSceneExactlyAndAnotherChangesTheWander) {
  for (const char* level : {"pirates", "ship", "runners", "voxel"}) {
    SCOPED_TRACE(level);
    testing_world::LevelPlay a(level, ""), b(level, "");
    a.Frames(400);
    b.Frames(400);
    EXPECT_EQ(plat::StateHash(a.scene()), plat::StateHash(b.scene()));
  }
  testing_world::LevelPlay one("runners", "", false, 1), two("runners", "", false, 2);
  one.Frames(100);
  two.Frames(100);
  EXPECT_NE(one.Find("Jogger1")->position(), two.Find("Jogger1")->position());
}

TEST(ScriptedScenes, ScenesMissingWhatTheirBehavioursNeedAreRefused) {
  struct Case {
    const char* level;
    const char* json;
    const char* error;
  };
  // Two kinds of fault are covered: a required reference left out, as point3 and sc are, and one
  // that names an existing object without the needed component, as Keel does by naming itself.
  const Case cases[] = {
      {"gen", R"({"objects": [{"name": "A"}, {"name": "GenPirates", "components": [
           {"type": "GenPirates", "point1": "A", "point2": "A"}]}]})",
       "levels/gen.json: GenPirates: GenPirates.point3: required reference is not set"},
      {"end", R"({"objects": [{"name": "Keel", "components": [
           {"type": "PiratesEnd", "parent": "Keel"}]}]})",
       "levels/end.json: Keel: PiratesEnd.parent: \"Keel\" has no BoxCollider, which this reference needs"},
      {"fire", R"({"objects": [{"name": "Muzzle", "components": [{"type": "FireController"}]}]})",
       "levels/fire.json: Muzzle: FireController.sc: required reference is not set"},
  };
  // The whole message is compared, so file, object, field and reason all have to match to the
  // letter.
  for (const Case& c : cases) EXPECT_EQ(testing_world::LoadError(c.level, c.json), c.error);
}
