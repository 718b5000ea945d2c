// The door level's behaviours on small rigs built in code: the door's swing,
// counter and finale; the bike's approach, loop and crash; the slow-motion
// zone and the crowd's group trigger with real trigger events.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "characters/ik_posers.h"
#include "characters/ragdoll_members.h"
#include "fixture.h"
#include "levels/vehicles/bike_controller.h"
#include "levels/vehicles/chatter_controller.h"
#include "levels/vehicles/crowd.h"
#include "levels/vehicles/door_controller.h"

using plat::Quat;
using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::Kinematic;
using testing_world::TestWorld;
using testing_world::Velocity;

namespace {

// The door controller with everything it refers to.
struct DoorRig {
  // Declared first because the initializers below call w.Add, and members are initialized in order
  // of declaration.
  TestWorld w;
  SceneObject* player = w.Add("Player");
  game::DoorController* dc = player->AddComponent<game::DoorController>();
  SceneObject* door = w.AddBody("Door", nullptr, {-1, 0.5f, 0}, 20.0f, true);
  SceneObject* open = w.Add("DoorOpen");
  SceneObject* counter = w.Add("Counter");
  plat::UIText* text = counter->AddComponent<plat::UIText>();
  SceneObject* driver = w.Add("Driver");
  game::IKControllerx* hand = nullptr;
  SceneObject* spot = w.Add("DancePoint", nullptr, {3, 0, -2});
  SceneObject* cams[3];
  SceneObject* rider = w.Add("Rider");

  DoorRig() {
    // Shut is 10 degrees and open is 70, so neither is the identity rotation and a door set to a
    // default pose would fail the comparisons.
    door->SetRotation(Quat::Euler(0, 10, 0));
    open->SetRotation(Quat::Euler(0, 70, 0));
    // Leftover text and a known size let the first step be checked: the text must become empty,
    // and fsize must pick up 40 as the counter's resting size.
    text->text = "stale";
    text->fontSize = 40.0f;
    driver->AddComponent<plat::Animator>();
    hand = driver->AddComponent<game::IKControllerx>();
    for (int i = 0; i < 3; ++i) cams[i] = w.AddCamera("cam" + std::to_string(i + 1));
    // With cameras two and three off, Cams() starts at "100".
    cams[1]->SetActive(false);
    cams[2]->SetActive(false);
    auto* bm = rider->AddComponent<game::BikerMove>();
    bm->cam1 = cams[0]->ref();
    bm->cam2 = cams[1]->ref();
    dc->Door = door->ref();
    dc->target = open->ref();
    dc->ctext = plat::CompRef<plat::UIText>(text);
    dc->Driver = driver->ref();
    dc->dpoint = spot->ref();
    dc->cam3 = cams[2]->ref();
    dc->bm = plat::CompRef<game::BikerMove>(bm);
    for (SceneObject* o : {player, door, counter, driver, cams[0], cams[1], cams[2], rider})
      w.Register(o);
  }
  // Sends a press held over one frame and let go in the next. The fixture clears pressEvent after
  // the first frame, so the second carries the release of the pointer alone. No physics step runs,
  // so a test can read flag as the tap left it.
  void Tap() {
    w.raw.pressEvent = true;
    w.raw.pointerDown = true;
    w.Frame(0.001);  // a frame too short to run a step: the tick alone
    w.raw.pointerDown = false;
    w.Frame(0.001);
  }
  // One digit per camera in the order cam1, cam2, cam3, 1 for active, so "001" means that just the
  // third is on.
  std::string Cams() const {
    std::string s;
    for (SceneObject* c : cams) s += c->activeSelf() ? '1' : '0';
    return s;
  }
};

}  // namespace

// The 97 comes from 49 opening steps and 49 closing steps that share step 49. The expected
// rotation is built with the same blends in the same order as the door's, which is why exact
// equality can be asked for on each step.
TEST(DoorController, ATapSwingsTheDoorOpenAndShutInNinetySevenSteps) {
  DoorRig r;
  r.w.Steps(1);
  EXPECT_EQ(r.text->text, "");
  EXPECT_EQ(r.dc->fsize, 40);
  const Quat closed = r.door->rotation();
  const Quat open = r.open->rotation();
  r.w.Steps(5);
  EXPECT_EQ(r.dc->flag, 0);  // no tap, no swing
  r.Tap();
  ASSERT_EQ(r.dc->flag, 1);
  Quat expect = closed;
  for (int step = 1; step <= 97; ++step) {
    // After step 19 flag is 20. If this tap were taken, flag would go back to 1 and the check for
    // 21 at the end of this step would fail.
    if (step == 20) r.Tap();  // ignored while the door swings
    r.w.Steps(1);
    // Opening: flag 2..49; the 49th step reaches 50, turns to -1 and closes
    // once in the same step; closing runs on to -50, which resets to 0.
    int32_t want = step <= 48 ? step + 1 : (step < 97 ? -(step - 47) : 0);
    // Worked values: step 48 gives 49, step 49 gives -2, step 96 gives -49 and step 97 gives 0.
    ASSERT_EQ(r.dc->flag, want) << "step " << step;
    // Both conditions hold at step 49, so that step blends toward open and then toward closed. The
    // order matters, as the second blend starts from the result of the first.
    if (step <= 49) expect = plat::Nlerp(expect, open, 0.2f);
    if (step >= 49) expect = plat::Nlerp(expect, closed, 0.2f);
    // The last step is left out because repeated blends of 0.2 only approach the shut pose, while
    // step 97 puts the door exactly on it.
    if (step < 97) {
      ASSERT_EQ(r.door->rotation(), expect) << "step " << step;
    }
  }
  EXPECT_EQ(r.door->rotation(), closed);  // exactly, not just close
  // With flag back at 0 a new tap is accepted, so the swing can be repeated.
  r.Tap();
  EXPECT_EQ(r.dc->flag, 1);
}

// A step on which pcount differs from the value last shown starts a pulse and is not counted as
// quiet; every other step once someone is down adds one to bcount. The finale comes when bcount
// reaches 101.
TEST(DoorController, CounterPulsesOnEachChangeAndTheFinaleComesOnTheHundredFirstQuietStep) {
  DoorRig r;
  r.w.Steps(1);
  r.Tap();
  r.w.Steps(3);
  ASSERT_EQ(r.dc->flag, 4);
  const Quat frozen = r.door->rotation();
  r.dc->pcount = 1;
  std::vector<float> sizes;
  // Step by step: pcount 1 is new (47), pcount 3 is new (47), two more steps stay at 47, and the
  // fifth returns to 40. The last three are the quiet steps counted in bcount below.
  for (int i = 0; i < 5; ++i) {
    r.w.Steps(1);
    sizes.push_back(r.text->fontSize);
    if (i == 0) r.dc->pcount = 3;  // a second knock-down the next step
  }
  EXPECT_EQ(r.text->text, "3");
  // Change, change (pulse restarts), then three big steps and back.
  EXPECT_EQ(sizes, (std::vector<float>{47, 47, 47, 47, 40}));
  EXPECT_EQ(r.dc->flag, 4);  // frozen once someone is down
  EXPECT_EQ(r.door->rotation(), frozen);
  EXPECT_EQ(r.dc->bcount, 3);  // the two changing steps did not count
  r.Tap();  // latched, but the door stays put
  EXPECT_EQ(r.dc->flag, 4);

  // 3 quiet steps so far plus 97 make 100, one short of the finale, so cameras and hand must still
  // be untouched. The single step after this must change everything at once.
  r.w.Steps(97);
  EXPECT_EQ(r.dc->bcount, 100);
  EXPECT_EQ(r.Cams(), "100");
  EXPECT_EQ(r.hand->flag, 0);
  r.w.Steps(1);
  EXPECT_EQ(r.dc->bcount, 101);
  EXPECT_EQ(r.text->text, "");
  EXPECT_EQ(r.hand->flag, 1);
  EXPECT_EQ(r.Cams(), "001");
  EXPECT_EQ(r.driver->position(), r.spot->position());
  EXPECT_TRUE(r.driver->Get<plat::Animator>()->GetBool("isDance"));
  // The door was frozen partway at flag 4, so being equal to the open pose shows that the finale
  // sets it there outright.
  EXPECT_EQ(r.door->rotation(), r.open->rotation());
  // Held there for good: the driver is put back at his spot every step.
  r.driver->SetPosition({0, 0, 0});
  r.w.Steps(1);
  EXPECT_EQ(r.driver->position(), r.spot->position());
}

TEST(DoorController, DoorOutFreesTheDoorAndMissingReferencesNeverCrash) {
  DoorRig r;
  SceneObject* car = r.w.Add("Car");
  r.door->SetParent(car);
  r.w.Steps(1);
  r.dc->DoorOut();
  EXPECT_EQ(r.door->parent(), nullptr);
  EXPECT_FALSE(Kinematic(r.door));
  // A push of 2 along -z on a mass of 20 gives -0.1. No step runs between DoorOut and this check,
  // so gravity has not yet added to the velocity.
  ExpectVec(Velocity(r.door), {0, 0, -2.0f / 20.0f}, 1e-4f);

  // Runs the same stages with no reference set: a tap, more steps than the 49 of an opening swing,
  // a knock-down, the finale and DoorOut. Of the last 110 steps the first sees pcount change and
  // is not counted, which leaves 109, well past the finale at 101.
  TestWorld bare;
  auto* dc = bare.Add("Player")->AddComponent<game::DoorController>();
  bare.raw.pressEvent = true;
  bare.Frame();
  bare.Steps(60);
  dc->pcount = 2;
  bare.Steps(110);
  dc->DoorOut();
  EXPECT_EQ(dc->bcount, 109);
}

namespace {

// A bike on its way-points with its rider, a door controller and a door zone.
struct BikeRig {
  TestWorld w;
  SceneObject* player = w.Add("Player");
  game::DoorController* door = player->AddComponent<game::DoorController>();
  SceneObject* way1 = w.Add("Way1", nullptr, {0, 0, 8});
  SceneObject* way2 = w.Add("Way2", nullptr, {0, 0, 6});
  SceneObject* bike = w.Add("Bike", nullptr, {0.3f, 0, 9});
  game::BikeController* bc = nullptr;
  SceneObject* rider = nullptr;
  SceneObject* limb = nullptr;
  SceneObject* smoke = nullptr;
  SceneObject* chase = w.AddCamera("cam2");
  SceneObject* zone = w.Add("DoorZone", nullptr, {0, 0, 100});
  std::vector<std::string> spawned;

  BikeRig() {
    // Stands in for real templates: each spawn yields a bare object and its name is kept in order.
    // The lambda holds the rig's address, so a rig must stay where it was built and not be copied
    // or moved.
    w.scene.SetTemplateSource([this](plat::Scene& s, const std::string& name, std::string&) {
      spawned.push_back(name);
      return s.CreateObject(name);
    });
    chase->SetActive(false);
    bike->SetTag("Bike");
    // Turned by 180 degrees, the bike's forward axis is -z, toward the way-points and the loop's
    // end.
    bike->SetRotation(Quat::Euler(0, 180, 0));
    auto* rb = bike->AddComponent<plat::RigidBody>();
    rb->mass = 5.0f;
    rb->useGravity = false;
    // The bike begins as a kinematic body with a trigger box. A crash reverses both, and the tests
    // use that to tell a ridden bike from a flung one.
    rb->SetKinematic(true);
    auto* box = bike->AddComponent<plat::BoxCollider>();
    box->size = {0.4f, 0.6f, 1.6f};
    box->SetTrigger(true);
    bike->AddComponent<plat::ImpulseSource>();
    bc = bike->AddComponent<game::BikeController>();
    rider = w.Add("Rider", bike, {0, 1, 0});
    rider->AddComponent<plat::Animator>();
    auto* bm = rider->AddComponent<game::BikerMove>();
    bm->cam2 = chase->ref();
    limb = w.AddBody("Limb", rider, {0, 0.5f, 0}, 25.0f, true);
    limb->Get<plat::RigidBody>()->useGravity = false;
    smoke = w.Add("Smoke", bike);
    zone->SetTag("Door");
    auto* zbox = zone->AddComponent<plat::BoxCollider>();
    zbox->size = {2, 2, 0.5f};
    zbox->SetTrigger(true);
    bc->bm = plat::CompRef<game::BikerMove>(bm);
    bc->biker = rider->ref();
    bc->speed = 2.0f;
    bc->dc = plat::CompRef<game::DoorController>(door);
    bc->smoke = smoke->ref();
    bc->inipos1 = way1->ref();
    bc->inipos2 = way2->ref();
    // Rider, limb and smoke are not listed because they hang below the bike and are registered
    // with its tree.
    for (SceneObject* o : {player, way1, way2, bike, chase, zone}) w.Register(o);
  }
  // Puts the door zone right in front of the riding bike.
  void ZoneAhead() {
    // Half the bike's length (0.8) and half the zone's depth (0.25) make 1.05, so at 1.2 the boxes
    // are 0.15 apart. The bike rides 2 x 0.075 = 0.15 a step, so they meet within a step or two
    // and not at once.
    zone->SetPosition(bike->position() + Vec3(0, 0, -1.2f));
  }
};

}  // namespace

TEST(BikeController, WaitsEightyStepsThenTakesBothWayPointsAndRidesItsLoop) {
  BikeRig r;
  r.w.Steps(80);
  EXPECT_EQ(r.bike->position(), Vec3(0.3f, 0, 9));
  EXPECT_EQ(r.bc->kcount, 80);
  r.w.Steps(1);
  EXPECT_NEAR(plat::Distance(r.bike->position(), Vec3(0.3f, 0, 9)), 0.05f, 1e-5f);
  int steps = 81;
  // The limits on steps here and in the next loop end the test with a failure, rather than a hang,
  // if kens never advances.
  while (r.bc->kens == 0 && steps < 200) {
    r.w.Steps(1);
    ++steps;
  }
  EXPECT_LT(plat::Distance(r.bike->position(), r.way1->position()), 0.1f);
  const Vec3 before = r.bike->position();
  r.w.Steps(1);
  EXPECT_NEAR(plat::Distance(r.bike->position(), before), 0.07f, 1e-5f);
  while (r.bc->kens == 1 && steps < 300) {
    r.w.Steps(1);
    ++steps;
  }
  ASSERT_EQ(r.bc->kens, 2);
  EXPECT_EQ(r.bike->rotation(), Quat::Euler(0, 180, 0));  // back to its riding rotation
  const int32_t kcount = r.bc->kcount;
  // Riding: speed x 0.075 along its forward axis (-z), back to Way2 below z -8.
  Vec3 p = r.bike->position();
  // A lap from z 6 to below -8 takes about 94 steps of 0.15, so 400 steps pass the jump back to
  // Way2 four times.
  for (int i = 0; i < 400; ++i) {
    r.w.Steps(1);
    Vec3 want = p + r.bike->forward() * (2.0f * 0.075f);
    // The limit is tested after the move and within the same step, so a position beyond -8 is
    // never seen from outside.
    if (want.z < -8.0f) want = r.way2->position();
    ASSERT_EQ(r.bike->position(), want) << "riding step " << i;
    p = want;
  }
  EXPECT_EQ(r.bc->kcount, kcount);
  EXPECT_EQ(r.bc->scount, 0);
}

TEST(BikeController, OnlyADoorJustOpeningCrashesTheBike) {
  struct Case {
    int32_t doorFlag;
    const char* tag;
    bool crash;
  };
  // The cases sit on both sides of the range 1 to 10: 0 is a door at rest, -5 one that is closing,
  // and 11 one already too far open. The last has a fitting flag but another tag.
  for (Case c : {Case{0, "Door", false}, Case{-5, "Door", false}, Case{11, "Door", false},
                 Case{1, "Door", true}, Case{10, "Door", true}, Case{5, "Wall", false}}) {
    SCOPED_TRACE(std::to_string(c.doorFlag) + " " + c.tag);
    BikeRig r;
    // kens 2 is the riding state, so the wait and the approach are skipped.
    r.bc->kens = 2;
    r.zone->SetTag(c.tag);
    r.w.Steps(1);
    r.ZoneAhead();
    r.door->flag = c.doorFlag;
    r.door->pcount = 1;  // keeps the door from swinging on its own
    // Six steps carry the bike up to 0.9, ample to cross the gap of 0.15.
    r.w.Steps(6);
    EXPECT_EQ(r.bc->flag, c.crash ? 1 : 0);
    EXPECT_EQ(r.spawned.size(), c.crash ? 2u : 0u);
    EXPECT_EQ(r.smoke->activeSelf(), !c.crash);
    EXPECT_EQ(Kinematic(r.bike), !c.crash);
    EXPECT_EQ(r.rider->parent(), c.crash ? nullptr : r.bike);
    EXPECT_EQ(r.chase->activeSelf(), c.crash);
    EXPECT_EQ(r.w.scene.viewShake().fired(), c.crash ? 1 : 0);
  }
}

TEST(BikeController, TheCrashFlingsBikeAndRiderRightAndRestoresTimeOnTheTwentiethStep) {
  BikeRig r;
  r.bc->kens = 2;
  r.w.Steps(1);
  r.ZoneAhead();
  r.door->flag = 3;
  r.door->pcount = 1;
  // Stops on the very step of the crash, so the velocities below are the launch values. The guard
  // ends the loop if no crash comes.
  int guard = 0;
  while (r.bc->flag == 0 && guard++ < 20) r.w.Steps(1);
  ASSERT_EQ(r.bc->flag, 1);
  EXPECT_EQ(r.spawned, (std::vector<std::string>{"Hit", "Smokex"}));
  EXPECT_FALSE(r.bike->Get<plat::BoxCollider>()->isTrigger());
  // The bike takes (2r, 0, 0) and every rider body (10r, 0, 0), r in [19.7, 20].
  const Vec3 v = Velocity(r.bike);
  // Works back from the bike's speed to r: the mass is 5, so v.x = 2r / 5, and r = 20 would give
  // 8.
  const float rr = v.x * 5.0f / 2.0f;
  EXPECT_GE(rr, 19.7f - 1e-3f);
  EXPECT_LE(rr, 20.0f + 1e-3f);
  // The limb has mass 25 and takes 10r, using the r found from the bike, so this also shows that
  // one random value serves both.
  ExpectVec(Velocity(r.limb), {10.0f * rr / 25.0f, 0, 0}, 1e-3f);
  EXPECT_FALSE(r.rider->Get<plat::Animator>()->enabled());

  // Set by hand, as this rig has no slow-motion zone. Steps() counts physics steps and not
  // seconds, so the slower time does not alter how many run.
  r.w.scene.SetTimeScale(0.2f);
  const Vec3 at = r.bike->position();
  for (int step = 1; step <= 19; ++step) {
    r.w.Steps(1);
    EXPECT_EQ(r.bc->scount, step);
    EXPECT_EQ(r.w.scene.timeScale(), 0.2f) << "step " << step;
  }
  r.w.Steps(1);
  EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
  r.w.scene.SetTimeScale(0.5f);
  r.w.Steps(1);  // held at 1 from then on
  EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
  EXPECT_GT(r.bike->position().x, at.x);  // flung, no longer ridden
  EXPECT_NEAR(r.bike->position().z, at.z, 1e-3f);
}

// The zone lies on the bike from the start, so the crash comes on step 1 while kens is still 0.
// kcount goes on through it (1 + 100 = 101), but scount, which restores time after a crash in the
// ride, never starts.
TEST(BikeController, ACrashBeforeTheRideLeavesTheApproachRunningAndTimeAlone) {
  BikeRig r;
  r.zone->SetPosition(r.bike->position());
  r.door->flag = 2;
  r.door->pcount = 1;
  r.w.Steps(1);
  ASSERT_EQ(r.bc->flag, 1);
  r.w.scene.SetTimeScale(0.3f);
  r.w.Steps(100);
  EXPECT_EQ(r.bc->kens, 0);
  EXPECT_EQ(r.bc->kcount, 101);
  EXPECT_EQ(r.bc->scount, 0);
  EXPECT_EQ(r.w.scene.timeScale(), 0.3f);
}

namespace {

// A slow-motion zone and things to move through it.
struct ZoneRig {
  TestWorld w;
  SceneObject* zone = w.Add("SlowZone");
  game::SlowPoint* sp = zone->AddComponent<game::SlowPoint>();
  SceneObject* bike = nullptr;
  SceneObject* other = nullptr;

  ZoneRig() {
    auto* box = zone->AddComponent<plat::BoxCollider>();
    box->size = {2, 2, 2};
    box->SetTrigger(true);
    bike = Visitor("Bike", "Bike");
    other = Visitor("Limb", "");
    w.Register(zone);
  }
  // Visitors are kinematic and wait at z 10, far outside the zone's half-width of 1. Moving one
  // raises no event by itself; the zone notices on the next step.
  SceneObject* Visitor(const std::string& name, const std::string& tag) {
    SceneObject* o = w.AddBody(name, nullptr, {0, 0, 10}, 1.0f, true);
    o->SetTag(tag);
    w.Register(o);
    return o;
  }
  void In(SceneObject* o) { o->SetPosition({0, 0, 0}); }
  void Out(SceneObject* o) { o->SetPosition({0, 0, 10}); }
};

}  // namespace

TEST(SlowPoint, SlowsTimeWhileTheBikeIsInsideTheFirstTimeOnly) {
  ZoneRig r;
  r.w.Steps(1);
  r.In(r.bike);
  r.w.Steps(1);  // enter: 0.4
  EXPECT_EQ(r.sp->flag, 1);
  EXPECT_EQ(r.w.scene.timeScale(), 0.4f);
  float want = 0.4f;
  for (int i = 1; i <= 20; ++i) {
    r.w.Steps(1);
    // The test comes before the multiplication, so the value is not clamped to 0.1: 13 factors
    // give 0.1017, a 14th gives 0.0915, and the remaining steps hold it there.
    if (want > 0.1f) want *= 0.9f;
    ASSERT_EQ(r.w.scene.timeScale(), want) << "step " << i;
  }
  EXPECT_LT(want, 0.1f);
  EXPECT_GT(want, 0.09f);  // 0.4 x 0.9^14
  r.Out(r.bike);
  r.w.Steps(1);
  EXPECT_EQ(r.sp->flag, 0);
  EXPECT_EQ(r.sp->count, 1);
  EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
  r.In(r.bike);  // spent: the second pass is at normal speed
  r.w.Steps(2);
  EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
  EXPECT_EQ(r.sp->flag, 0);
}

// An exit raises count whoever leaves, but flag and time are reset only when the bike's exit is
// the first. Once count is 1, a bike that enters no longer slows time, and one that leaves no
// longer restores it.
TEST(SlowPoint, WhoeverLeavesFirstSpendsTheZone) {
  {
    SCOPED_TRACE("another collider leaves while the bike is inside");
    ZoneRig r;
    r.In(r.bike);
    r.In(r.other);
    r.w.Steps(1);
    r.Out(r.other);
    r.w.Steps(1);
    EXPECT_EQ(r.sp->count, 1);
    EXPECT_EQ(r.sp->flag, 1);
    r.Out(r.bike);
    r.w.Steps(20);
    EXPECT_EQ(r.sp->flag, 1);  // never restored by the zone
    EXPECT_LT(r.w.scene.timeScale(), 0.1f);
  }
  {
    SCOPED_TRACE("something passes before the bike arrives");
    ZoneRig r;
    r.In(r.other);
    r.w.Steps(1);
    r.Out(r.other);
    r.w.Steps(1);
    r.In(r.bike);
    r.w.Steps(2);
    EXPECT_EQ(r.sp->flag, 0);
    EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
  }
}

TEST(SlowPoint, ABikeDeactivatedOrDestroyedInsideLeavesAndTimeComesBack) {
  // The two ways of destroying differ in timing: one goes straight on to the next step, while the
  // other lets a frame end first, so the zone must cope with a visitor that is already freed.
  enum How { kDeactivate, kDestroyBeforeAStep, kDestroyInAFrame };
  for (How how : {kDeactivate, kDestroyBeforeAStep, kDestroyInAFrame}) {
    SCOPED_TRACE(how);
    ZoneRig r;
    r.In(r.bike);
    // One step to enter at 0.4 and two of slowing, down to about 0.324.
    r.w.Steps(3);
    ASSERT_LT(r.w.scene.timeScale(), 0.4f);
    switch (how) {
      case kDeactivate: r.bike->SetActive(false); break;
      case kDestroyBeforeAStep: r.w.scene.Destroy(r.bike); break;
      case kDestroyInAFrame:
        r.w.scene.Destroy(r.bike);
        r.w.Frame(0.001);  // too short for a step: the bike is freed at the frame's end
        break;
    }
    r.w.Steps(1);
    EXPECT_EQ(r.sp->flag, 0);
    EXPECT_EQ(r.sp->count, 1);
    EXPECT_EQ(r.w.scene.timeScale(), 1.0f);
  }
}

TEST(groupController, TheBikeKnocksTheWholeGroupDownAndEachIsCountedOnce) {
  TestWorld w;
  SceneObject* player = w.Add("Player");
  auto* door = player->AddComponent<game::DoorController>();
  SceneObject* group = w.Add("Group");
  auto* gbox = group->AddComponent<plat::BoxCollider>();
  gbox->size = {4, 2, 2};
  gbox->SetTrigger(true);
  auto* gc = group->AddComponent<game::groupController>();
  std::vector<SceneObject*> people;
  for (int i = 0; i < 3; ++i) {
    SceneObject* p = w.Add("Chat" + std::to_string(i), group, {float(i) - 1.0f, 0, 0});
    p->AddComponent<plat::Animator>();
    p->AddComponent<game::ChatterController>();
    auto* own = p->AddComponent<plat::SphereCollider>();
    // The people stand 1 apart with triggers of radius 0.3, so the bike's small sphere touches one
    // person's trigger at a time, while the group's box covers all three.
    own->radius = 0.3f;
    own->SetTrigger(true);
    w.AddBody("Limb", p, {0, 0.2f, 0}, 2.0f, true);
    people.push_back(p);
    gc->chats.push_back(p->ref());
  }
  gc->chats.push_back(plat::ObjectRef());  // an emptied entry is skipped
  SceneObject* walker = w.AddBody("Walker", nullptr, {0, 0, 10}, 1.0f, true);
  SceneObject* bike = w.AddBody("Bike", nullptr, {0, 0, 10}, 1.0f, true);
  bike->SetTag("Bike");
  for (SceneObject* o : {player, group, walker, bike}) w.Register(o);
  w.Steps(1);
  walker->SetPosition({1, 0, 0});  // not the bike: nobody falls
  w.Steps(2);
  EXPECT_EQ(door->pcount, 0);
  // The bike touches Chat2's own trigger and the group's in the same step.
  bike->SetPosition({1, 0, 0});
  w.Steps(1);
  // Chat2 is reached both by its own trigger and through the group, yet the total is 3 and not 4:
  // isFin keeps a person from being counted again.
  EXPECT_EQ(door->pcount, 3);
  for (SceneObject* p : people) {
    EXPECT_EQ(p->Get<game::ChatterController>()->isFin, 1) << p->name();
    EXPECT_FALSE(Kinematic(p->children()[0])) << p->name();
  }
  // Now onto Chat0's own trigger, while Chat0 is already down, so the count must stay at 3.
  bike->SetPosition({-1, 0, 0});
  w.Steps(2);
  EXPECT_EQ(door->pcount, 3);
}
