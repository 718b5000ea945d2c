// What is cached or synced only on change: world poses and activity of scene
// objects, the physics world's view of the scene, and the frame loop's hook
// lists. Each test changes the scene every way it can change and checks the
// result against what a fresh look at the scene gives.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

using plat::BoxCollider;
using plat::Quat;
using plat::SceneObject;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

// World pose and activity composed afresh from the local values, root down,
// with the arithmetic of SceneObject.
struct Fresh {
  Vec3 position, scale;
  Quat rotation;
  bool active = true;
};

Fresh Compose(const SceneObject& o) {
  std::vector<const SceneObject*> chain;
  for (const SceneObject* p = &o; p; p = p->parent()) chain.push_back(p);
  Fresh f;
  const SceneObject* top = chain.back();
  f.position = top->localPosition();
  f.rotation = top->localRotation();
  f.scale = top->localScale();
  f.active = top->activeSelf();
  for (size_t i = chain.size() - 1; i-- > 0;) {
    const SceneObject* c = chain[i];
    f.position = f.position + f.rotation * plat::Scale(f.scale, c->localPosition());
    f.rotation = f.rotation * c->localRotation();
    f.scale = plat::Scale(f.scale, c->localScale());
    f.active = f.active && c->activeSelf();
  }
  return f;
}

void ExpectFresh(TestWorld& w) {
  for (SceneObject* o : w.scene.AllObjects()) {
    SCOPED_TRACE(o->path());
    const Fresh f = Compose(*o);
    EXPECT_TRUE(o->position() == f.position);
    EXPECT_TRUE(o->rotation() == f.rotation);
    EXPECT_TRUE(o->lossyScale() == f.scale);
    EXPECT_EQ(o->activeInHierarchy(), f.active);
  }
}

}  // namespace

TEST(ChangeTracking, CachedPosesAndActivityMatchAFreshWalkAfterEveryChange) {
  TestWorld w;
  SceneObject* a = w.Add("A", nullptr, {1, 0, 0});
  SceneObject* b = w.Add("B", a, {0, 1, 0});
  SceneObject* c = w.Add("C", b, {0, 0, 1});
  SceneObject* d = w.Add("D", c, {0.5f, 0, 0});
  SceneObject* e = w.Add("E", b, {-1, 0, 0});
  SceneObject* f = w.Add("F");
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const std::vector<Change> changes = {
      {"root moves", [&] { a->SetLocalPosition({2, 3, 4}); }},
      {"root turns", [&] { a->SetLocalRotation(Quat::Euler({10, 20, 30})); }},
      {"middle scales", [&] { b->SetLocalScale({2, 1, 0.5f}); }},
      {"middle turns itself", [&] { b->RotateSelf({0, 45, 0}); }},
      {"leaf placed in the world", [&] { d->SetPosition({5, 5, 5}); }},
      {"leaf turned in the world", [&] { d->SetRotation(Quat::Euler({0, 90, 0})); }},
      {"leaf placed and turned at once", [&] { d->SetWorldPose({-1, 2, 3}, Quat::Euler({5, 0, 80})); }},
      {"middle looks at a point", [&] { c->LookAt({0, 10, 0}); }},
      {"subtree moves to a sibling", [&] { c->SetParent(e); }},
      {"subtree moves to another root", [&] { c->SetParent(f); }},
      {"subtree detaches", [&] { c->SetParent(nullptr); }},
      {"subtree comes back", [&] { c->SetParent(b); }},
      {"middle deactivated", [&] { b->SetActive(false); }},
      {"leaf deactivated under it", [&] { d->SetActive(false); }},
      {"middle reactivated", [&] { b->SetActive(true); }},
      {"leaf reactivated", [&] { d->SetActive(true); }},
      {"root deactivated, then its parentless child moves", [&] {
         a->SetActive(false);
         e->SetLocalPosition({0, -2, 0});
       }},
      {"new child of a stale parent", [&] {
         a->SetActive(true);
         a->SetLocalPosition({0, 0, 0});
         w.Add("G", d, {1, 1, 1});
       }},
  };
  ExpectFresh(w);  // every cache warm before the first change
  for (const Change& ch : changes) {
    SCOPED_TRACE(ch.what);
    ch.apply();
    ExpectFresh(w);
  }
}

// The physics write-back sets both at once; dumps stay byte-identical only
// if that gives exactly the numbers of the two setters.
TEST(ChangeTracking, SettingAWorldPoseAtOnceGivesTheNumbersOfTheTwoSetters) {
  TestWorld w;
  const Vec3 p{0.3f, -1.7f, 2.9f};
  const Quat q = Quat::Euler({33, -71, 12});
  for (const Vec3& parentScale : {Vec3{1, 1, 1}, Vec3{2, 0.5f, 3}}) {
    SceneObject* top = w.Add("Top", nullptr, {1, 2, 3});
    top->SetLocalRotation(Quat::Euler({10, 20, 30}));
    top->SetLocalScale(parentScale);
    SceneObject* twoCalls = w.Add("TwoCalls", top, {0, 1, 0});
    SceneObject* oneCall = w.Add("OneCall", top, {0, 1, 0});
    twoCalls->SetPosition(p);
    twoCalls->SetRotation(q);
    oneCall->SetWorldPose(p, q);
    EXPECT_TRUE(oneCall->localPosition() == twoCalls->localPosition());
    EXPECT_TRUE(oneCall->localRotation() == twoCalls->localRotation());
    SceneObject* root = w.Add("Root");
    root->SetWorldPose(p, q);
    EXPECT_TRUE(root->localPosition() == p && root->localRotation() == q);
  }
}

TEST(ChangeTracking, ADeepChainCostsWhatAFlatSceneCosts) {
  // 2,000 objects each the child of the last, with a behaviour at the bottom
  // that reads its world pose every frame while the top moves: composing
  // each read afresh once cost the square of the depth (29 s for 600
  // frames). Counted, not timed: the chain must cost no more poses composed,
  // activity flags worked out and objects marked stale than the same 2,000
  // objects side by side under the top, each read by a behaviour of its own.
  struct Reader : plat::Behaviour {
    const char* TypeName() const override { return "Reader"; }
    float sum = 0;
    void FrameTick() override { sum += object().position().y + (object().activeInHierarchy() ? 1 : 0); }
  };
  constexpr int kObjects = 2000;
  constexpr int kFrames = 100;
  struct Cost {
    plat::PoseWork work;
    bool fresh = false;
  };
  auto play = [&](bool deep) {
    TestWorld w;
    w.AddCamera("Camera");
    SceneObject* top = w.Add("n", nullptr, {0, 0.001f, 0});
    SceneObject* o = top;
    std::vector<Reader*> readers;
    for (int i = 1; i < kObjects; ++i) {
      o = w.Add("n", deep ? o : top, {0, 0.001f, 0});
      o->SetLocalRotation(Quat::Euler({0, 0.1f, 0}));
      if (!deep) readers.push_back(o->AddComponent<Reader>());
    }
    if (deep) readers.push_back(o->AddComponent<Reader>());
    w.Register(top);
    const plat::PoseWork before = SceneObject::ThisThreadPoseWork();
    for (int f = 0; f < kFrames; ++f) {
      top->SetLocalPosition({0, 0.001f * static_cast<float>(f), 0});  // the whole tree moves
      w.Frame();
    }
    const plat::PoseWork& after = SceneObject::ThisThreadPoseWork();
    Cost c;
    c.work = {after.composed - before.composed, after.activity - before.activity,
              after.marked - before.marked};
    for (const Reader* r : readers) EXPECT_GT(r->sum, static_cast<float>(kFrames)) << deep;
    c.fresh = o->position() == Compose(*o).position;
    return c;
  };
  const Cost chain = play(true);
  const Cost flat = play(false);
  EXPECT_TRUE(chain.fresh);
  EXPECT_TRUE(flat.fresh);
  // Every pose of the moving tree is stale each frame and read once.
  EXPECT_GE(flat.work.composed, uint64_t{kObjects - 1} * kFrames);
  EXPECT_LE(chain.work.composed, flat.work.composed);
  EXPECT_LE(chain.work.activity, flat.work.activity);
  EXPECT_LE(chain.work.marked, flat.work.marked);
}

TEST(ChangeTracking, PhysicsFollowsEveryKindOfChangeToItsObjects) {
  // A static box under a plain parent, probed by a ray straight down; each
  // change must reach Bullet although nothing re-syncs the whole world.
  struct Case {
    const char* what;
    std::function<void(SceneObject* holder, SceneObject* box)> change;
    bool hits;
    float hitY;
  };
  const std::vector<Case> cases = {
      {"unchanged", [](SceneObject*, SceneObject*) {}, true, 0.5f},
      {"parent moves up", [](SceneObject* h, SceneObject*) { h->SetLocalPosition({0, 2, 0}); }, true, 2.5f},
      {"parent scales", [](SceneObject* h, SceneObject*) { h->SetLocalScale({1, 3, 1}); }, true, 1.5f},
      {"size written directly", [](SceneObject*, SceneObject* b) { b->Get<BoxCollider>()->size = {1, 4, 1}; },
       true, 2.0f},
      {"centre written directly", [](SceneObject*, SceneObject* b) { b->Get<BoxCollider>()->center = {0, 1, 0}; },
       true, 1.5f},
      {"parent deactivated", [](SceneObject* h, SceneObject*) { h->SetActive(false); }, false, 0},
      {"parent moved aside", [](SceneObject* h, SceneObject*) { h->SetLocalPosition({5, 0, 0}); }, false, 0},
      {"box made a trigger", [](SceneObject*, SceneObject* b) { b->Get<BoxCollider>()->SetTrigger(true); },
       false, 0},
      {"box destroyed", [](SceneObject*, SceneObject* b) { b->scene().Destroy(b); }, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    SceneObject* holder = w.Add("Holder");
    SceneObject* box = w.Add("Box", holder);
    box->AddComponent<BoxCollider>();
    w.Register(holder);
    w.Steps(2);
    c.change(holder, box);
    w.Steps(2);
    plat::RaycastHit hit;
    const bool hits = w.scene.physics().Raycast({0, 10, 0}, {0, -1, 0}, 100, hit);
    EXPECT_EQ(hits, c.hits);
    if (hits && c.hits) {
      EXPECT_NEAR(hit.point.y, c.hitY, 1e-4f);
    }
  }
}

TEST(ChangeTracking, BodyFieldsWrittenDirectlyReachTheSimulation) {
  // A falling ball whose fields have stood unchanged for some steps, so
  // only a look at the fields themselves can tell the world of the write.
  struct Case {
    const char* what;
    std::function<void(plat::RigidBody& rb, plat::SphereCollider& ball)> change;
    std::function<void(const Vec3& before, const Vec3& after, float radiusHitY)> check;
  };
  const Vec3 free = [] {
    TestWorld w;
    SceneObject* o = w.AddBody("Ball", nullptr, {0, 5, 0}, 1.0f);
    w.Register(o);
    w.Steps(10);
    return o->Get<plat::RigidBody>()->velocity();
  }();
  const std::vector<Case> cases = {
      {"gravity switched off", [](plat::RigidBody& rb, plat::SphereCollider&) { rb.useGravity = false; },
       [](const Vec3& before, const Vec3& after, float) { EXPECT_FLOAT_EQ(after.y, before.y); }},
      {"damping raised", [](plat::RigidBody& rb, plat::SphereCollider&) { rb.linearDamping = 0.9f; },
       [&](const Vec3&, const Vec3& after, float) { EXPECT_GT(after.y, free.y + 0.2f); }},
      {"mass raised, then a push", [](plat::RigidBody& rb, plat::SphereCollider&) { rb.mass = 4.0f; },
       [](const Vec3&, const Vec3& after, float) { EXPECT_NEAR(after.x, 0.5f, 1e-4f); }},
      {"radius grown", [](plat::RigidBody&, plat::SphereCollider& ball) { ball.radius = 1.0f; },
       [](const Vec3&, const Vec3&, float hitY) { EXPECT_GT(hitY, 0.5f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    SceneObject* o = w.AddBody("Ball", nullptr, {0, 5, 0}, 1.0f);
    auto& rb = *o->Get<plat::RigidBody>();
    w.Register(o);
    w.Steps(5);
    const Vec3 before = rb.velocity();
    c.change(rb, *o->Get<plat::SphereCollider>());
    w.Steps(1);
    rb.AddImpulse({2, 0, 0});
    w.Steps(4);
    // How far above the ball's centre a ray from above meets it.
    plat::RaycastHit hit;
    const Vec3 top = o->position() + Vec3{0, 10, 0};
    const float hitY = w.scene.physics().Raycast(top, {0, -1, 0}, 100, hit) ? hit.point.y - o->position().y
                                                                            : -1.0f;
    c.check(before, rb.velocity(), hitY);
  }
  // Written, taken up, and written back as it first stood: the first value
  // must reach the simulation again.
  TestWorld w;
  SceneObject* o = w.AddBody("Ball", nullptr, {0, 5, 0}, 1.0f);
  auto& rb = *o->Get<plat::RigidBody>();
  w.Register(o);
  w.Steps(5);
  rb.mass = 4.0f;
  w.Steps(1);
  rb.mass = 1.0f;
  w.Steps(1);
  rb.AddImpulse({2, 0, 0});
  w.Steps(1);
  EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-4f);
}

TEST(ChangeTracking, ATriggerOnAFallingBodyMovesWithIt) {
  // The body writes its own pose back each step; its solid collider is part
  // of the body, but a trigger on the same object stands alone in Bullet and
  // must still be moved along, or it never reaches the floor. A body with
  // nothing else on its object tells the world nothing as it moves, so a
  // trigger joining it mid-fall must end that.
  struct Landing : plat::Behaviour {
    const char* TypeName() const override { return "Landing"; }
    int64_t enteredAt = -1;
    void TriggerEnter(SceneObject& other) override {
      if (enteredAt < 0 && other.name() == "Floor") enteredAt = scene().stepCount();
    }
  };
  for (int joinsAt : {0, 20}) {
    SCOPED_TRACE(joinsAt);
    TestWorld w;
    SceneObject* floor = w.Add("Floor", nullptr, {0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->size = {20, 1, 20};
    SceneObject* ball = w.AddBody("Ball", nullptr, {0, 5, 0}, 1.0f);
    auto* landing = ball->AddComponent<Landing>();
    auto addZone = [&] {
      auto* zone = ball->AddComponent<BoxCollider>();
      zone->size = {1, 1, 1};
      zone->SetTrigger(true);
    };
    if (joinsAt == 0) addZone();
    w.Register(floor);
    w.Register(ball);
    w.Steps(joinsAt);
    if (joinsAt > 0) {
      addZone();
      w.Register(ball);
    }
    w.Steps(200 - joinsAt);
    ASSERT_GT(landing->enteredAt, joinsAt);
    EXPECT_LT(ball->position().y, 0.2f);
  }
}

TEST(ChangeTracking, HookListsAndTheViewFollowTheScene) {
  struct Ticker : plat::Behaviour {
    const char* TypeName() const override { return "Ticker"; }
    int starts = 0, ticks = 0;
    void StartHook() override { ++starts; }
    void FrameTick() override { ++ticks; }
  };
  TestWorld w;
  SceneObject* cam1 = w.AddCamera("Cam1");
  SceneObject* cam2 = w.AddCamera("Cam2");
  SceneObject* host = w.Add("Host");
  w.Frames(3);
  EXPECT_EQ(w.scene.ViewCamera(), cam1->Get<plat::Camera>());

  // Added to an object that is already running: it starts and ticks.
  auto* t = host->AddComponent<Ticker>();
  w.Frames(2);
  EXPECT_EQ(t->starts, 1);
  EXPECT_EQ(t->ticks, 2);
  host->SetActive(false);
  cam1->SetActive(false);
  w.Frames(2);
  EXPECT_EQ(t->ticks, 2);
  EXPECT_EQ(w.scene.ViewCamera(), cam2->Get<plat::Camera>());
  host->SetActive(true);
  w.scene.Destroy(cam2);
  w.Frames(1);
  EXPECT_EQ(t->ticks, 3);
  EXPECT_EQ(t->starts, 1);
  EXPECT_EQ(w.scene.ViewCamera(), nullptr);
  bool cutToNone = false;
  for (const auto& e : w.scene.journal().entries()) cutToNone = cutToNone || e.text == "view none";
  EXPECT_TRUE(cutToNone);
}
