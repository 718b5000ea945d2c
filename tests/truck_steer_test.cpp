// The truck-steering level's behaviours on small worlds: driving and coasting,
// the first hit's slow motion and its camera cuts, later hits, the wandering
// riders' re-targeting, the hit and the wreck's removal, and the truck that
// drives off at the first tap.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/ragdoll_members.h"
#include "fixture.h"
#include "levels/vehicles/truck_controller.h"

using plat::Quat;
using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::Kinematic;
using testing_world::TestWorld;

namespace {

struct SteerWorld {
  TestWorld w;
  SceneObject* cam1 = nullptr;
  SceneObject* cam2 = nullptr;
  SceneObject* truck = nullptr;
  game::TruckController* tc = nullptr;
  std::vector<std::string> spawned;  // "template@x,z"

  explicit SteerWorld(float speed = 2.0f) {
    w.Add("FJ")->AddComponent<plat::Joystick>();
    cam1 = w.AddCamera("cam1");
    cam2 = w.AddCamera("cam2");
    truck = w.Add("Truck");
    auto* box = truck->AddComponent<plat::BoxCollider>();
    box->size = {2, 2, 4};
    box->SetTrigger(true);
    tc = truck->AddComponent<game::TruckController>();
    tc->speed = speed;
    tc->cam1 = cam1->ref();
    tc->cam2 = cam2->ref();
    w.Register(truck);
    w.scene.SetTemplateSource([this](plat::Scene& s, const std::string& name, std::string&) {
      const Vec3 p = truck->position();
      spawned.push_back(name + "@" + plat::FormatFloat(p.x) + "," + plat::FormatFloat(p.z));
      return s.CreateObject(name);
    });
  }
  // Input for the next frame tick, on a frame that runs no physics step.
  void Stick(float h, float v) {
    w.raw.joystick = {h, v};
    w.Frame(0.0);
  }
  std::string View() {
    plat::Camera* c = w.scene.ViewCamera();
    return c ? c->object().name() : "none";
  }
};

template <class T>
T* AddGroup(TestWorld& w, const std::string& name, Vec3 at, SceneObject** bikeOut = nullptr,
            SceneObject** limbOut = nullptr) {
  SceneObject* root = w.Add(name, nullptr, at);
  root->SetTag("Bike");
  root->AddComponent<plat::RigidBody>()->SetKinematic(true);
  auto* box = root->AddComponent<plat::BoxCollider>();
  box->SetTrigger(true);
  SceneObject* bike = w.AddBody("Bike", root, {0, 0.5f, 0}, 4.0f, true);
  SceneObject* rider = w.Add("Rider", root, {0, 1, 0});
  rider->AddComponent<plat::Animator>();
  rider->AddComponent<game::RiderController>();
  SceneObject* limb = w.AddBody("Limb", rider, {0, 0.5f, 0}, 2.0f, true);
  auto* m = root->AddComponent<T>();
  m->Bike = bike->ref();
  m->Rider = rider->ref();
  w.Register(root);
  if (bikeOut) *bikeOut = bike;
  if (limbOut) *limbOut = limb;
  return m;
}

}  // namespace

TEST(TruckController, DrivesAtFullSpeedWithInputAndCoastsDownWithout) {
  SteerWorld sw;
  sw.Stick(1.0f, 0.0f);
  EXPECT_EQ(sw.cam2->activeSelf(), false);  // the start hook hides the slow camera
  EXPECT_EQ(sw.tc->inispeed, 2.0f);
  Vec3 last = sw.truck->position();
  for (int k = 0; k < 20; ++k) {
    sw.w.Steps(1);
    EXPECT_NEAR(plat::Distance(sw.truck->position(), last), 0.5f, 1e-5f);
    last = sw.truck->position();
  }
  ExpectVec(sw.truck->forward(), {1, 0, 0}, 1e-2f);  // turned onto the stick

  sw.Stick(0.0f, 0.0f);
  float speed = 2.0f;
  for (int k = 0; k < 10; ++k) {
    sw.w.Steps(1);
    speed *= 0.95f;
    EXPECT_EQ(sw.tc->speed, speed);
    EXPECT_NEAR(plat::Distance(sw.truck->position(), last), 0.25f * speed, 1e-5f);
    last = sw.truck->position();
  }
  sw.w.raw.axes["Vertical"] = 1.0f;  // the keyboard steers while the stick rests
  sw.Stick(0.0f, 0.0f);
  sw.w.Steps(1);
  EXPECT_EQ(sw.tc->speed, 2.0f);  // full speed again at once
  EXPECT_EQ(sw.tc->flagA, 1);
}

TEST(TruckController, FirstHitSlowsTimeAndCutsUntilTheScaleFallsTo015WhileTheTruckCoasts) {
  SteerWorld sw;
  sw.Stick(0.0f, 1.0f);
  SceneObject* bike = nullptr;
  auto* first = AddGroup<game::EnemyMove>(sw.w, "First", {0, 0, 2.5f}, &bike);
  auto* second = AddGroup<game::EnemyMove>(sw.w, "Second", {30, 0, 0});
  sw.w.Steps(1);  // start hooks and the first touch
  EXPECT_EQ(sw.tc->ecount, 1);
  EXPECT_EQ(first->isLife, 1);
  EXPECT_FALSE(Kinematic(bike));
  EXPECT_EQ(sw.w.scene.timeScale(), 0.2f);
  EXPECT_EQ(sw.View(), "cam2");
  ASSERT_EQ(sw.spawned.size(), 2u);
  EXPECT_EQ(sw.spawned[0], "Hitxxx@0,0.5");  // at the truck, after this step's advance
  EXPECT_EQ(sw.spawned[1], "Smokexx@0,0.5");

  sw.Stick(1.0f, 0.0f);  // steering is ignored in slow motion
  float scale = 0.2f, speed = 2.0f;
  for (int k = 1; k <= 29; ++k) {
    const Vec3 before = sw.truck->position();
    sw.w.Steps(1);
    scale *= 0.99f;
    EXPECT_EQ(sw.w.scene.timeScale(), scale) << k;
    EXPECT_NEAR(sw.truck->position().z - before.z, 0.25f * speed, 1e-5f) << k;
    speed *= 0.99f;
    EXPECT_EQ(sw.tc->speed, speed);
    EXPECT_EQ(sw.View(), "cam2");
  }
  EXPECT_GT(scale, 0.149f);
  const Vec3 before = sw.truck->position();
  sw.w.Steps(1);  // the 30th: normal time and view, and no move on this step
  EXPECT_EQ(sw.w.scene.timeScale(), 1.0f);
  EXPECT_EQ(sw.View(), "cam1");
  EXPECT_FALSE(sw.cam2->activeSelf());
  EXPECT_EQ(sw.truck->position(), before);

  sw.tc->TriggerEnter(second->object());  // a later hit: effects, but no cut or slow motion
  EXPECT_EQ(sw.tc->ecount, 2);
  EXPECT_EQ(second->isLife, 1);
  EXPECT_EQ(sw.w.scene.timeScale(), 1.0f);
  EXPECT_EQ(sw.View(), "cam1");
  EXPECT_EQ(sw.spawned.size(), 4u);
  sw.tc->TriggerEnter(*sw.cam1);  // untagged: nothing
  EXPECT_EQ(sw.tc->ecount, 2);
}

TEST(TruckController, ALevelStartingSlowCoastsUntilTheScaleFallsTo015) {
  SteerWorld sw;
  sw.w.scene.SetTimeScale(0.5f);
  sw.Stick(1.0f, 0.0f);
  int coasting = 0;
  while (sw.w.scene.timeScale() != 1.0f && coasting < 1000) {
    sw.w.Steps(1);
    ++coasting;
  }
  EXPECT_EQ(coasting, 121);  // 120 steps at x0.99, then the restore
  EXPECT_EQ(sw.truck->position().x, 0.0f);  // straight on, deaf to the stick
  EXPECT_EQ(sw.View(), "cam1");
}

TEST(EnemyMove, RidesTowardItsTargetAndRedrawsItOnTimeOrOnArrival) {
  TestWorld w;
  auto* m = AddGroup<game::EnemyMove>(w, "Group", {0, 1.5f, 0});
  m->speed = 0.5f;
  w.Steps(1);
  EXPECT_EQ(m->target.y, 1.5f);
  EXPECT_TRUE(m->target.x >= -300 && m->target.x <= 300 && m->target.z >= -300 && m->target.z <= 300);
  EXPECT_TRUE(m->count >= 0 && m->count <= 399);
  SceneObject& g = m->object();
  ExpectVec(g.forward(), plat::Normalize(m->target - Vec3(0, 1.5f, 0)), 1e-4f);
  EXPECT_NEAR(Length(g.position() - Vec3(0, 1.5f, 0)), 0.5f, 1e-5f);

  m->count = 5;  // due when the buffer read at the step start is 204
  m->target = {200, 1.5f, 200};
  while (m->buffer < 204) {
    w.Steps(1);
    ASSERT_EQ(m->target, Vec3(200, 1.5f, 200)) << m->buffer;
  }
  w.Steps(1);
  EXPECT_EQ(m->buffer, 205);
  EXPECT_NE(m->target, Vec3(200, 1.5f, 200));

  m->count = 1000;
  m->target = g.position() + Vec3(0.3f, 0, 0);  // all but there
  w.Steps(1);
  EXPECT_GT(plat::Distance(m->target, g.position()), 0.5f);
}

TEST(EnemyMove, AHitThrowsRiderAndBikeRandomlyAndTheWreckGoes299StepsLater) {
  TestWorld w;
  SceneObject* bike = nullptr;
  SceneObject* limb = nullptr;
  auto* m = AddGroup<game::EnemyMove>(w, "Group", {}, &bike, &limb);
  w.Steps(1);
  m->FinLife();
  EXPECT_EQ(bike->parent(), nullptr);
  EXPECT_EQ(limb->parent()->parent(), nullptr);
  EXPECT_FALSE(Kinematic(bike));
  EXPECT_FALSE(Kinematic(limb));
  ExpectVec(testing_world::Velocity(bike), Vec3(m->x, m->y, m->z) * 5.0f / 4.0f, 1e-4f);
  auto* rc = limb->parent()->Get<game::RiderController>();
  ExpectVec(testing_world::Velocity(limb), Vec3(rc->x, rc->y, rc->z) * 5.0f / 2.0f, 1e-4f);
  const Vec3 stopped = m->object().position();
  plat::ObjectRef root = m->object().ref(), bikeRef = bike->ref(), riderRef = limb->parent()->ref();
  w.Steps(298);
  ASSERT_TRUE(root && bikeRef && riderRef);
  EXPECT_EQ(root->position(), stopped);
  w.Steps(1);
  EXPECT_FALSE(root || bikeRef || riderRef);
}

TEST(Truck3, StandsUntilTheFirstTapThenDrivesStraightForGood) {
  TestWorld w;
  SceneObject* t = w.Add("Truck3");
  t->SetRotation(Quat::Euler(0.0f, 90.0f, 0.0f));
  auto* t3 = t->AddComponent<game::Truck3>();
  t3->speed = 4.0f;
  w.Steps(5);
  EXPECT_EQ(t->position(), Vec3());
  w.Press();
  w.Frame(0.0);
  w.Release();
  w.Frame(0.0);
  EXPECT_EQ(t3->flag, 1);
  w.Steps(10);
  ExpectVec(t->position(), {2, 0, 0}, 1e-4f);  // 0.05 x speed a step
}
