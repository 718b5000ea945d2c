// The truck-kick level's behaviours on small worlds: the lunge and roll-back
// with the first lunge's slow motion, the kick and burst, the zone that
// reports the man on foot (also when he vanishes inside it), the rider group
// from hit to removal, and the spawner's hand-out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/ambient.h"
#include "characters/ragdoll_members.h"
#include "fixture.h"
#include "levels/vehicles/truck2.h"
#include "levels/vehicles/truck_kick.h"

using plat::Quat;
using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::Kinematic;
using testing_world::TestWorld;

namespace {

// A truck with two parts and its two cameras (the slow one starts off).
struct TruckWorld {
  TestWorld w;
  SceneObject* cam1 = nullptr;
  SceneObject* cam2 = nullptr;
  SceneObject* truck = nullptr;
  SceneObject* cab = nullptr;
  SceneObject* box = nullptr;
  game::Truck2* t = nullptr;

  TruckWorld() {
    cam1 = w.AddCamera("cam1");
    cam2 = w.AddCamera("cam2");
    cam2->SetActive(false);
    truck = w.Add("Truck", nullptr, {2, 0, -1});
    t = truck->AddComponent<game::Truck2>();
    cab = w.AddBody("Cab", truck, {0, 1, 1}, 4.0f, true);
    box = w.AddBody("Box", truck, {0, 1, -1}, 8.0f, true);
    t->cam1 = cam1->ref();
    t->cam2 = cam2->ref();
    t->childs = {cab->ref(), box->ref()};
    w.Register(truck);
    w.Frame(0.0);  // start hooks, no step
  }
  // A press and a release on frames that run no physics step.
  void Tap() {
    w.Press();
    w.Frame(0.0);
    w.Release();
    w.Frame(0.0);
  }
  std::string View() {
    plat::Camera* c = w.scene.ViewCamera();
    return c ? c->object().name() : "none";
  }
};

}  // namespace

TEST(Truck2, EachTapLungesTenAndRollsBackTheFirstInSlowMotion) {
  TruckWorld tw;
  game::Truck2& t = *tw.t;
  ExpectVec(t.target, {2, 0, 9}, 0.0f);
  tw.Tap();
  EXPECT_EQ(t.flag, 1);
  EXPECT_EQ(t.count, 1);
  EXPECT_EQ(tw.w.scene.timeScale(), 0.2f);
  EXPECT_EQ(tw.View(), "cam2");

  float scale = 0.2f;
  for (int k = 1; k <= 40; ++k) {
    SCOPED_TRACE(k);
    tw.w.Steps(1);
    if (k == 5) tw.Tap();  // mid-lunge: no second lunge, no second slow motion
    const float z = k <= 10   ? -1.0f + static_cast<float>(k)
                    : k <= 30 ? 9.0f - 0.5f * static_cast<float>(k - 10)
                              : -1.0f;
    EXPECT_NEAR(tw.truck->position().z, z, 1e-5f);
    EXPECT_EQ(t.flag, k < 10 ? 1 : (k < 30 ? -1 : 0));
    if (k <= 39) scale *= 0.995f;
    EXPECT_EQ(tw.w.scene.timeScale(), k <= 39 ? scale : 1.0f);
    EXPECT_EQ(t.count, k < 39 ? k + 1 : -1);
    EXPECT_EQ(tw.View(), k < 39 ? "cam2" : "cam1");
  }
  EXPECT_EQ(tw.truck->position(), Vec3(2, 0, -1));  // snapped home exactly

  tw.Tap();  // later lunges keep normal speed and the normal view
  EXPECT_EQ(t.flag, 1);
  EXPECT_EQ(t.count, -1);
  EXPECT_EQ(tw.w.scene.timeScale(), 1.0f);
  EXPECT_EQ(tw.View(), "cam1");
}

TEST(Truck2, KickTapRollsIntoTheManNineStepsAndBurstsOnTheTenth) {
  TruckWorld tw;
  game::Truck2& t = *tw.t;
  SceneObject* man = tw.w.Add("Man", nullptr, {2, 0, 5});
  auto* anim = man->AddComponent<plat::Animator>();
  auto* walker = man->AddComponent<game::Enemy3>();
  t.count = -1;  // the first lunge's slow motion is long over
  t.dflag = 1;   // as the zone reports him
  t.e3 = man->ref();
  tw.Tap();
  EXPECT_EQ(t.flag, 0) << "with the man in reach a tap never lunges";
  EXPECT_EQ(t.fflag, 1);
  EXPECT_EQ(t.ecount, 1);
  EXPECT_EQ(tw.w.scene.timeScale(), 0.2f);
  EXPECT_EQ(tw.View(), "cam2");

  Vec3 want = tw.truck->position();
  for (int k = 1; k <= 9; ++k) {
    tw.w.Steps(1);
    want = plat::MoveTowards(want, t.target, 0.4f);
    EXPECT_EQ(t.dcount, k);
    EXPECT_EQ(tw.truck->position(), want);
  }
  EXPECT_EQ(tw.w.scene.timeScale(), 1.0f);  // no slow motion running: back at once
  EXPECT_EQ(tw.View(), "cam2");              // but the view stays
  EXPECT_TRUE(anim->GetBool("isKick"));
  EXPECT_EQ(walker->flag, 1);
  EXPECT_TRUE(Kinematic(tw.cab) && Kinematic(tw.box));

  tw.w.Steps(1);  // the tenth: the burst, and no roll on this step
  EXPECT_EQ(t.dcount, 10);
  EXPECT_EQ(t.dflag, 0);
  EXPECT_EQ(tw.truck->position(), want);
  for (SceneObject* part : {tw.cab, tw.box}) {
    EXPECT_FALSE(Kinematic(part));
    EXPECT_EQ(part->parent(), nullptr);
    EXPECT_LT(testing_world::Velocity(part).z, 0.0f);  // thrown back toward -z
  }
  tw.w.Steps(3);
  EXPECT_EQ(t.dcount, 10);

  t.dflag = 1;  // the man is still in the zone: the kick goes on, never bursts again
  tw.w.Steps(2);
  EXPECT_EQ(t.dcount, 12);
  EXPECT_EQ(tw.truck->position(), plat::MoveTowards(plat::MoveTowards(want, t.target, 0.4f), t.target, 0.4f));
  tw.Tap();  // the kick was ordered already: nothing
  EXPECT_EQ(t.flag, 0);
  EXPECT_EQ(tw.w.scene.timeScale(), 1.0f);
}

TEST(Truck2, KickOrderedDuringTheFirstSlowMotionCutsBackToCam1MidKick) {
  TruckWorld tw;
  game::Truck2& t = *tw.t;
  tw.Tap();  // the first lunge and its slow motion
  tw.w.Steps(30);
  t.dflag = 1;
  tw.Tap();
  EXPECT_EQ(t.ecount, 1);
  tw.w.Steps(8);
  EXPECT_EQ(t.count, 39);
  EXPECT_EQ(tw.View(), "cam2");
  tw.w.Steps(1);  // count reaches 40 on the 39th step of the slow motion
  EXPECT_EQ(t.count, -1);
  EXPECT_EQ(t.dcount, 9);
  EXPECT_EQ(tw.View(), "cam1");
}

namespace {

struct ZoneWorld {
  TestWorld w;
  SceneObject* zone = nullptr;
  SceneObject* truckObj = nullptr;
  game::Truck2* truck = nullptr;

  ZoneWorld() {
    truckObj = w.Add("Truck", nullptr, {0, 0, -10});
    truck = truckObj->AddComponent<game::Truck2>();
    zone = w.Add("Zone");
    zone->AddComponent<plat::BoxCollider>()->size = {4, 2, 2};
    zone->Get<plat::BoxCollider>()->SetTrigger(true);
    zone->AddComponent<game::Detect>()->tr = truck;
    w.Register(truckObj);
    w.Register(zone);
  }
  SceneObject* Visitor(const std::string& name, const std::string& tag, Vec3 at) {
    SceneObject* o = w.AddBody(name, nullptr, at, 70.0f, true);
    o->SetTag(tag);
    w.Register(o);
    return o;
  }
  int Oks() {
    int n = 0;
    for (const auto& l : w.scene.log().lines()) n += l == "OKS";
    return n;
  }
};

}  // namespace

TEST(Detect, ReportsTheManWhileHeStaysAndClearsWhenHeLeavesHoweverHeLeaves) {
  enum How { kWalksOut, kDeactivated, kDestroyed };
  for (How how : {kWalksOut, kDeactivated, kDestroyed}) {
    SCOPED_TRACE(how);
    ZoneWorld zw;
    zw.Visitor("Rider", "Bike", {0.5f, 0, 0});  // riders pass through unreported
    SceneObject* man = zw.Visitor("Man", "Enemy2", {0, 0, 0});
    zw.w.Steps(1);  // entering is not staying
    EXPECT_EQ(zw.truck->dflag, 0);
    zw.w.Steps(3);
    EXPECT_EQ(zw.truck->dflag, 1);
    EXPECT_EQ(zw.truck->e3.Get(), man);
    EXPECT_EQ(zw.Oks(), 3);  // one marker per step inside
    switch (how) {
      case kWalksOut: man->SetPosition({10, 0, 0}); break;
      case kDeactivated: man->SetActive(false); break;
      case kDestroyed: zw.w.scene.Destroy(man); break;
    }
    zw.w.Steps(2);
    EXPECT_EQ(zw.truck->dflag, 0);
    EXPECT_EQ(zw.Oks(), 3);
  }
}

namespace {

// A rider group as the templates build it: root tagged "Bike" facing world
// right, a bike body and a rider with two limbs.
struct Group {
  SceneObject* root = nullptr;
  SceneObject* bike = nullptr;
  SceneObject* rider = nullptr;
  SceneObject* limb = nullptr;
};

template <class Move, class Switch>
Group MakeGroup(TestWorld& w, float speed, Vec3 at = {}) {
  Group g;
  g.root = w.Add("Group", nullptr, at);
  g.root->SetTag("Bike");
  g.root->SetRotation(Quat::Euler(0.0f, 90.0f, 0.0f));
  g.bike = w.AddBody("Bike", g.root, {0, 0.5f, 0}, 10.0f, true);
  g.rider = w.Add("Rider", g.root, {0, 1, 0});
  g.rider->AddComponent<plat::Animator>();
  g.rider->AddComponent<Switch>();
  g.limb = w.AddBody("Limb", g.rider, {0, 0.5f, 0}, 2.0f, true);
  w.AddBody("Limb2", g.rider, {0, -0.5f, 0}, 5.0f, true);
  auto* m = g.root->AddComponent<Move>();
  m->Bike = g.bike->ref();
  m->Rider = g.rider->ref();
  m->speed = speed;
  w.Register(g.root);
  return g;
}

}  // namespace

TEST(Enemy2, RidesUntilHitThenThrowsBikeAheadAndRiderAndIsRemoved299StepsLater) {
  TestWorld w;
  Group g = MakeGroup<game::Enemy2, game::Rider2>(w, 2.0f);
  auto* e = g.root->Get<game::Enemy2>();
  w.Steps(5);
  ExpectVec(g.root->position(), {1, 0, 0}, 1e-5f);  // 0.1 x speed a step

  e->FinLife();
  EXPECT_EQ(e->isLife, 1);
  EXPECT_EQ(e->life, 1);
  EXPECT_EQ(g.bike->parent(), nullptr);
  EXPECT_EQ(g.rider->parent(), nullptr);
  EXPECT_FALSE(Kinematic(g.bike));
  ExpectVec(testing_world::Velocity(g.bike), {0, 0, 50}, 1e-3f);  // 500 on 10 kg
  EXPECT_FALSE(Kinematic(g.limb));
  ExpectVec(testing_world::Velocity(g.limb), {0, 0, 25}, 1e-3f);  // 50 on 2 kg
  EXPECT_FALSE(g.rider->Get<plat::Animator>()->enabled());

  const Vec3 stopped = g.root->position();
  w.Steps(298);
  EXPECT_EQ(e->life, 299);
  EXPECT_EQ(g.root->position(), stopped);
  plat::ObjectRef root = g.root->ref(), bike = g.bike->ref(), rider = g.rider->ref();
  w.Steps(1);
  EXPECT_FALSE(root || bike || rider);
}

TEST(Enemy2, ASecondTouchPushesAgainAndCountsOneMore) {
  TestWorld w;
  Group g = MakeGroup<game::Enemy2, game::Rider2>(w, 1.0f);
  auto* e = g.root->Get<game::Enemy2>();
  w.Steps(1);
  e->FinLife();
  w.Steps(10);
  e->FinLife();
  EXPECT_EQ(e->life, 12);
  plat::ObjectRef root = g.root->ref();
  w.Steps(287);
  EXPECT_TRUE(root);
  w.Steps(1);
  EXPECT_FALSE(root);  // a step earlier than after a single touch
}

TEST(HikuController, HandsOutThreeRidersThenTheManFacingRightThenStops) {
  struct Case {
    int32_t count;
    std::vector<std::string> want;  // "template@step"
  };
  for (const Case& c : {Case{3, {"Enemy@3", "Enemy@6", "Enemy@9", "Enemy2@12"}},
                        Case{0, {}}, Case{-5, {}}}) {
    SCOPED_TRACE(c.count);
    TestWorld w;
    std::vector<std::string> got;
    std::vector<SceneObject*> made;
    w.scene.SetTemplateSource([&](plat::Scene& s, const std::string& name, std::string&) {
      got.push_back(name + "@" + std::to_string(s.stepCount()));
      made.push_back(s.CreateObject(name));
      return made.back();
    });
    SceneObject* point = w.Add("Point", nullptr, {-5, 0, 3});
    auto* h = w.Add("Hiku")->AddComponent<game::HikuController>();
    h->point = point->ref();
    h->count = c.count;
    w.Steps(40);
    EXPECT_EQ(got, c.want);
    for (SceneObject* o : made) {
      EXPECT_EQ(o->position(), Vec3(-5, 0, 3));
      EXPECT_LT(plat::Angle(o->rotation(), Quat::Euler(0.0f, 90.0f, 0.0f)), 1e-3f);
    }
    if (!c.want.empty()) {
      EXPECT_EQ(h->buffer, -100);
      EXPECT_EQ(h->ecount, 4);
    }
  }
}
