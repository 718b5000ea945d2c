// The physics world on small scenes built in code: bodies falling, following
// and taking impulses, mode switches, trigger pairs step by step, ray casts,
// joints, repeatability, and the colliders' own bounds and closest points.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"

using plat::BoxCollider;
using plat::Quat;
using plat::RigidBody;
using plat::SceneObject;
using plat::TriggerEvent;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

constexpr float kDt = 0.02f;  // SceneSettings' default step
constexpr float kG = 9.81f;

// Appends "E<step>", "S<step>" or "X<step>" for every trigger hook it gets.
class TriggerLog : public plat::Behaviour {
  PLAT_COMPONENT(TriggerLog)
 public:
  std::string log;
  void TriggerEnter(SceneObject& o) override { Add('E', o); }
  void TriggerStay(SceneObject& o) override { Add('S', o); }
  void TriggerExit(SceneObject& o) override { Add('X', o); }

 private:
  void Add(char kind, SceneObject& other) {
    log += (log.empty() ? "" : " ") + std::string(1, kind) + std::to_string(scene().stepCount()) +
           ":" + other.name();
  }
};

SceneObject* Box(TestWorld& w, const std::string& name, Vec3 pos, Vec3 size = Vec3::One(),
                 bool trigger = false, SceneObject* parent = nullptr) {
  SceneObject* o = w.Add(name, parent, pos);
  auto* box = o->AddComponent<BoxCollider>();
  box->size = size;
  box->SetTrigger(trigger);
  return o;
}

RigidBody* Body(SceneObject* o, float mass, bool kinematic, bool gravity = true) {
  auto* rb = o->AddComponent<RigidBody>();
  rb->mass = mass;
  rb->useGravity = gravity;
  rb->SetKinematic(kinematic);
  return rb;
}

bool Near(const Vec3& a, const Vec3& b, float tol) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

std::string Str(const Vec3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

}  // namespace

// --- bodies

TEST(PhysicsBody, FallsWritesItsPoseBackAndFollowsATeleport) {
  TestWorld w;
  SceneObject* faller = Box(w, "Faller", {0, 10, 0});
  Body(faller, 2.0f, false);
  SceneObject* floater = Box(w, "Floater", {5, 10, 0});
  Body(floater, 2.0f, false, /*gravity=*/false);
  SceneObject* parked = Box(w, "Parked", {10, 10, 0});
  Body(parked, 2.0f, false);
  parked->SetActive(false);
  for (SceneObject* o : {faller, floater, parked}) w.Register(o);

  w.Steps(10);
  // Semi-implicit Euler: v_n = -g n dt, y_n = y_0 - g dt^2 n (n + 1) / 2.
  EXPECT_NEAR(faller->position().y, 10.0f - kG * kDt * kDt * 55.0f, 1e-4f);
  EXPECT_NEAR(testing_world::Velocity(faller).y, -kG * kDt * 10.0f, 1e-4f);
  EXPECT_EQ(floater->position(), Vec3(5, 10, 0));
  EXPECT_EQ(parked->position(), Vec3(10, 10, 0)) << "inactive bodies sit out";
  parked->SetActive(true);

  // A behaviour moving the object takes the body along, keeping its speed.
  faller->SetPosition({0, 50, 0});
  w.Steps(1);
  EXPECT_NEAR(faller->position().y, 50.0f - kG * kDt * kDt * 11.0f, 1e-4f);
  EXPECT_NEAR(parked->position().y, 10.0f - kG * kDt * kDt, 1e-5f);
}

TEST(PhysicsBody, KinematicFollowsItsObjectWithTheImpliedVelocity) {
  TestWorld w;
  SceneObject* o = Box(w, "Lift", {0, 1, 0});
  Body(o, 1.0f, true);
  w.Register(o);
  w.Steps(1);
  for (int i = 1; i <= 3; ++i) {
    o->SetPosition({0.1f * i, 1, 0});
    w.Steps(1);
    EXPECT_EQ(o->position(), Vec3(0.1f * i, 1, 0)) << "not moved by gravity";
    EXPECT_TRUE(Near(testing_world::Velocity(o), {0.1f / kDt, 0, 0}, 1e-3f))
        << Str(testing_world::Velocity(o));
  }
}

TEST(PhysicsBody, ImpulseChangesVelocityByImpulseOverMass) {
  struct Case {
    float mass;
    bool kinematic;
    float expected;
  };
  for (const Case& c : {Case{1.0f, false, 3.0f}, Case{4.0f, false, 0.75f}, Case{1.0f, true, 0.0f}}) {
    SCOPED_TRACE("mass " + std::to_string(c.mass) + (c.kinematic ? " kinematic" : ""));
    TestWorld w;
    SceneObject* o = Box(w, "Crate", {0, 0, 0});
    RigidBody* rb = Body(o, c.mass, c.kinematic, /*gravity=*/false);
    w.Register(o);
    w.Steps(1);
    rb->AddImpulse({3, 0, 0});
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-5f);
    w.Steps(5);  // still moving: the impulse woke the body
    EXPECT_NEAR(rb->velocity().x, c.expected, 1e-5f);
    EXPECT_NEAR(o->position().x, c.expected * kDt * 5.0f, 1e-4f);
  }
}

TEST(PhysicsBody, BallRollsLikeASolidSphere) {
  // Slid along a floor, friction spins it up until it rolls at 5/7 of the
  // starting speed, the mark of a solid sphere's inertia (2/5 m r^2).
  TestWorld w;
  SceneObject* floor = Box(w, "Floor", {0, -0.5f, 0}, {100, 1, 100});
  SceneObject* ball = w.Add("Ball", nullptr, {0, 0.5f, 0});
  ball->AddComponent<plat::SphereCollider>()->radius = 0.5f;
  RigidBody* rb = Body(ball, 1.0f, false);
  rb->angularDamping = 0.0f;
  w.Register(floor);
  w.Register(ball);
  rb->SetVelocity({2, 0, 0});
  w.Steps(100);
  EXPECT_NEAR(rb->velocity().x, 2.0f * 5.0f / 7.0f, 0.03f);
  EXPECT_NEAR(rb->angularVelocity().z, -rb->velocity().x / 0.5f, 0.05f) << "rolling, not sliding";
}

TEST(PhysicsBody, TurningPhysicalMidAirDropsFromRestAndMakesNews) {
  TestWorld w;
  SceneObject* bike = Box(w, "Bike", {0, 5, 0});
  RigidBody* rb = Body(bike, 10.0f, true);
  // A ragdoll bone under an animation controller turns physical quietly.
  SceneObject* rider = w.Add("Rider");
  rider->AddComponent<plat::Animator>();
  SceneObject* arm = Box(w, "Arm", {3, 5, 0}, Vec3::One(), false, rider);
  RigidBody* armRb = Body(arm, 1.0f, true);
  w.Register(bike);
  w.Register(rider);

  for (int i = 1; i <= 3; ++i) {  // riding sideways fast
    bike->SetPosition({0.2f * i, 5, 0});
    w.Steps(1);
  }
  EXPECT_GT(rb->velocity().x, 9.0f);
  rb->SetKinematic(false);
  armRb->SetKinematic(false);
  EXPECT_EQ(rb->velocity(), Vec3::Zero()) << "it followed its object; no momentum carries over";
  w.Steps(10);
  EXPECT_NEAR(bike->position().y, 5.0f - kG * kDt * kDt * 55.0f, 1e-4f);
  EXPECT_NEAR(bike->position().x, 0.6f, 1e-6f);
  EXPECT_LT(arm->position().y, 5.0f);

  std::vector<std::string> notes;
  for (const auto& e : w.scene.journal().entries())
    if (e.text.rfind("physical", 0) == 0) notes.push_back(e.text);
  EXPECT_EQ(notes, std::vector<std::string>{"physical Bike"});
}

TEST(PhysicsBody, SolidChildCollidersShapeTheBodyAndATriggerFallsThrough) {
  // A body whose box sits on a child object rests on that box, offset and
  // scaled; the same body with its collider made a trigger falls through.
  struct Case {
    const char* name;
    bool triggerAtStart;
    bool switchToSolid;
    bool rests;
  };
  for (const Case& c : {Case{"solid", false, false, true}, Case{"trigger", true, false, false},
                        Case{"trigger made solid", true, true, true}}) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject* floor = Box(w, "Floor", {0, -0.5f, 0}, {20, 1, 20});
    SceneObject* crate = w.Add("Crate", nullptr, {0, 2, 0});
    crate->SetLocalScale({2, 2, 2});
    Body(crate, 1.0f, false);
    // Scaled by the body's object: a 2 x 1 x 2 box 1 below the body, its
    // bottom 1.5 below.
    SceneObject* part = Box(w, "Part", {0, -0.5f, 0}, {1, 0.5f, 1}, c.triggerAtStart, crate);
    w.Register(floor);
    w.Register(crate);
    if (c.switchToSolid) part->Get<BoxCollider>()->SetTrigger(false);
    w.Steps(100);
    if (c.rests) {
      EXPECT_NEAR(crate->position().y, 1.5f, 0.03f);
    } else {
      EXPECT_LT(crate->position().y, -1.0f);
    }
  }
}

// --- trigger pairs

TEST(TriggerPairs, EnterStayExitAtTheStepsTheyTouch) {
  // A 1 m box moves through another 1 m box at the origin, 0.5 m a step from
  // z = -3.01: 1 cm apart on step 5, overlapping on steps 6 to 9 (by only
  // 1 cm on step 9), apart again on step 10.
  struct Case {
    const char* name;
    bool moverHasBody;
    bool moverTrigger;
    bool otherTrigger;
    std::string expected;
    bool moverIsBall = false;  // reports contacts short of touching, which must not count
  };
  const std::string through = "E6:Mover S7:Mover S8:Mover S9:Mover X10:Mover";
  for (const Case& c : {Case{"kinematic trigger, static trigger", true, true, true, through},
                        Case{"kinematic trigger, static solid", true, true, false, through},
                        Case{"kinematic solid, static trigger", true, false, true, through},
                        Case{"kinematic ball trigger, static solid", true, true, false, through, true},
                        Case{"kinematic solid, static solid", true, false, false, ""},
                        Case{"static trigger, static solid", false, true, false, ""}}) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject* other = Box(w, "Other", {0, 0, 0}, Vec3::One(), c.otherTrigger);
    auto* log = other->AddComponent<TriggerLog>();
    SceneObject* mover = w.Add("Mover", nullptr, {0, 0, -3.01f});
    if (c.moverIsBall) {
      mover->AddComponent<plat::SphereCollider>()->SetTrigger(c.moverTrigger);
    } else {
      mover->AddComponent<BoxCollider>()->SetTrigger(c.moverTrigger);
    }
    auto* moverLog = mover->AddComponent<TriggerLog>();
    if (c.moverHasBody) Body(mover, 1.0f, true);
    w.Register(other);
    w.Register(mover);
    for (int step = 1; step <= 11; ++step) {
      mover->SetPosition({0, 0, -3.01f + 0.5f * static_cast<float>(step - 1)});
      w.Steps(1);
    }
    EXPECT_EQ(log->log, c.expected);
    std::string mirrored = c.expected;
    for (size_t at; (at = mirrored.find("Mover")) != std::string::npos;)
      mirrored.replace(at, 5, "Other");
    EXPECT_EQ(moverLog->log, mirrored);
  }
}

TEST(TriggerPairs, ExitWhenTheOtherSideGoesAndEnterWhenItReturns) {
  enum How { kDeactivate, kDestroy, kDestroyInAFrame, kStopBeingTrigger };
  for (How how : {kDeactivate, kDestroy, kDestroyInAFrame, kStopBeingTrigger}) {
    SCOPED_TRACE(how);
    TestWorld w;
    SceneObject* zone = Box(w, "Zone", {0, 0, 0}, {4, 4, 4}, true);
    auto* log = zone->AddComponent<TriggerLog>();
    SceneObject* visitor = Box(w, "Visitor", {0, 0, 0});
    Body(visitor, 1.0f, true);
    w.Register(zone);
    w.Register(visitor);
    w.Steps(2);
    switch (how) {
      case kDeactivate: visitor->SetActive(false); break;
      case kDestroy: w.scene.Destroy(visitor); break;
      case kDestroyInAFrame:
        // Removed at the end of a frame that runs no step: the zone hears of
        // it then, while the visitor can still be named.
        w.scene.Destroy(visitor);
        w.Frame(0.0);
        w.Steps(2);
        EXPECT_EQ(log->log, "E1:Visitor S2:Visitor X2:Visitor");
        continue;
      case kStopBeingTrigger: zone->Get<BoxCollider>()->SetTrigger(false); break;
    }
    w.Steps(2);
    EXPECT_EQ(log->log, "E1:Visitor S2:Visitor X3:Visitor");
    if (how == kDeactivate) {
      visitor->SetActive(true);
      w.Steps(1);
      EXPECT_EQ(log->log, "E1:Visitor S2:Visitor X3:Visitor E5:Visitor");
    }
  }
}

TEST(TriggerPairs, EventsNameTheTouchedChildColliderAndItsBody) {
  // Step() directly: which collider of a compound touched, and each side's
  // body, in a stable order by registration. The car's own sensor inside its
  // box never reports: one body's parts do not meet.
  TestWorld w;
  SceneObject* car = w.Add("Car", nullptr, {0, 0, 0});
  Body(car, 1.0f, true);
  car->AddComponent<BoxCollider>();  // at the origin, 1 m
  Box(w, "Sensor", {0, 0, -0.3f}, {0.3f, 0.3f, 0.3f}, true, car);
  SceneObject* bumper = Box(w, "Bumper", {0, 0, 3}, Vec3::One(), false, car);
  SceneObject* gate = Box(w, "Gate", {0, 0, 3.2f}, Vec3::One(), true);
  w.Register(car);
  w.Register(gate);

  std::vector<TriggerEvent> events;
  w.scene.physics().Step(kDt, events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].kind, TriggerEvent::kEnter);
  EXPECT_EQ(events[0].a.Get(), bumper);
  EXPECT_EQ(events[0].aBody.Get(), car);
  EXPECT_EQ(events[0].b.Get(), gate);
  EXPECT_FALSE(events[0].bBody.IsSet());

  // The car drives back until only its own box is in the gate.
  car->SetPosition({0, 0, 2.8f});
  events.clear();
  w.scene.physics().Step(kDt, events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, TriggerEvent::kEnter);
  EXPECT_EQ(events[0].a.Get(), car);
  EXPECT_EQ(events[1].kind, TriggerEvent::kExit);
  EXPECT_EQ(events[1].a.Get(), bumper);
}

// --- ray casts

TEST(Raycast, NearestSolidColliderPassingThroughTriggers) {
  TestWorld w;
  SceneObject* fog = Box(w, "Fog", {0, 0, 2}, Vec3::One(), true);
  SceneObject* wall = Box(w, "Wall", {0, 0, 5});
  SceneObject* far = Box(w, "Far", {0, 0, 8});
  SceneObject* cart = w.Add("Cart", nullptr, {3, 0, 5});
  Body(cart, 1.0f, true);
  cart->AddComponent<BoxCollider>();
  SceneObject* wheel = w.Add("Wheel", cart, {0, 0, 2});
  wheel->AddComponent<plat::SphereCollider>()->radius = 0.5f;
  for (SceneObject* o : {fog, wall, far, cart}) w.Register(o);
  w.Steps(1);

  plat::RaycastHit hit;
  ASSERT_TRUE(w.scene.physics().Raycast({0, 0, 0}, {0, 0, 2}, 100, hit));
  EXPECT_EQ(&hit.collider->object(), wall);
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_TRUE(Near(hit.point, {0, 0, 4.5f}, 1e-4f)) << Str(hit.point);
  EXPECT_TRUE(Near(hit.normal, {0, 0, -1}, 1e-4f)) << Str(hit.normal);

  // Down onto the cart's second collider: the hit names that collider.
  ASSERT_TRUE(w.scene.physics().Raycast({3, 5, 7}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(&hit.collider->object(), wheel);
  EXPECT_NEAR(hit.point.y, 0.5f, 1e-4f);

  EXPECT_FALSE(w.scene.physics().Raycast({0, 0, 0}, {0, 0, 1}, 4.0f, hit)) << "wall beyond reach";
}

// --- joints

TEST(Joints, HoldTheirBodiesAsTheirKindSays) {
  // A 1 m rod held at one end by a still kinematic post is let go level.
  struct Case {
    const char* kind;
    Vec3 axis;
    std::function<void(const Vec3& offset, float lowest)> check;  // box - post at the end
  };
  const Case cases[] = {
      {"ball", {1, 0, 0},
       [](const Vec3&, float lowest) { EXPECT_LT(lowest, -0.48f) << "swings down freely"; }},
      {"fixed", {1, 0, 0},
       [](const Vec3& d, float lowest) {
         EXPECT_TRUE(Near(d, {0.5f, 0, 0}, 0.01f)) << Str(d);
         EXPECT_GT(lowest, -0.01f);
       }},
      {"hinge", {0, 0, 1},  // swings in the x-y plane, at most 30 degrees down
       [](const Vec3& d, float) {
         EXPECT_NEAR(d.z, 0.0f, 0.02f);
         EXPECT_NEAR(std::atan2(-d.y, d.x) * 57.29578f, 30.0f, 2.0f);
       }},
      {"cone", {1, 0, 0},  // swings at most 20 degrees off its axis
       [](const Vec3& d, float) {
         EXPECT_NEAR(std::acos(plat::Clamp(plat::Normalize(d).x, -1, 1)) * 57.29578f, 20.0f, 2.0f);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TestWorld w;
    SceneObject* post = w.Add("Post");
    RigidBody* postRb = Body(post, 1.0f, true);
    SceneObject* box = Box(w, "Rod", {0.5f, 0, 0}, {1, 0.2f, 0.2f});
    Body(box, 1.0f, false);
    auto* joint = box->AddComponent<plat::Joint>();
    joint->kind = c.kind;
    joint->connectedBody = postRb;
    joint->anchor = {-0.5f, 0, 0};  // at the post
    joint->axis = c.axis;
    joint->lowerLimit = -30.0f;
    joint->upperLimit = 30.0f;
    joint->swing = 20.0f;
    joint->twist = 10.0f;
    w.Register(post);
    w.Register(box);
    float lowest = 0.0f;
    for (int i = 0; i < 150; ++i) {
      w.Steps(1);
      lowest = std::min(lowest, box->position().y);
      ASSERT_NEAR(plat::Distance(box->position(), post->position()), 0.5f, 0.02f) << "step " << i;
    }
    c.check(box->position() - post->position(), lowest);
  }
}

// --- repeatability

namespace {

// A small pile with a kinematic pusher, a thrown ball, a pendulum and a
// switch to physical halfway: most paths the world has.
struct Pile {
  TestWorld w;
  std::vector<SceneObject*> objects;
  SceneObject* pusher = nullptr;

  Pile() {
    objects.push_back(Box(w, "Floor", {0, -0.5f, 0}, {20, 1, 20}));
    for (int i = 0; i < 6; ++i) {
      SceneObject* o = Box(w, "Crate" + std::to_string(i),
                           {0.05f * static_cast<float>(i), 0.5f + 1.01f * static_cast<float>(i), 0});
      o->SetLocalRotation(Quat::Euler(0, 7.0f * static_cast<float>(i), 0));
      Body(o, 1.0f + static_cast<float>(i), false);
      objects.push_back(o);
    }
    SceneObject* ball = w.Add("Ball", nullptr, {-4, 2, 0.3f});
    ball->AddComponent<plat::SphereCollider>()->radius = 0.4f;
    Body(ball, 2.0f, false);
    objects.push_back(ball);
    pusher = Box(w, "Pusher", {3, 0.5f, 0});
    Body(pusher, 5.0f, true);
    objects.push_back(pusher);
    SceneObject* bob = Box(w, "Bob", {2, 4, 2}, {0.3f, 0.3f, 0.3f});
    Body(bob, 1.0f, false);
    auto* j = bob->AddComponent<plat::Joint>();
    j->kind = "cone";
    j->anchor = {-1, 0, 0};
    objects.push_back(bob);
    for (SceneObject* o : objects) w.Register(o);
    ball->Get<RigidBody>()->AddImpulse({16, 1, 0});
  }
  void Step(int i) {
    if (i < 60) pusher->SetPosition({3.0f - 0.03f * static_cast<float>(i), 0.5f, 0});
    if (i == 60) pusher->Get<RigidBody>()->SetKinematic(false);
    w.Steps(1);
  }
};

}  // namespace

TEST(PhysicsWorld, IdenticalScenesStayBitIdentical) {
  Pile a, b;
  std::vector<Vec3> start;
  for (SceneObject* o : a.objects) start.push_back(o->position());
  for (int i = 0; i < 200; ++i) {
    a.Step(i);
    b.Step(i);
    for (size_t k = 0; k < a.objects.size(); ++k) {
      const Vec3 pa = a.objects[k]->position(), pb = b.objects[k]->position();
      const Quat qa = a.objects[k]->rotation(), qb = b.objects[k]->rotation();
      ASSERT_EQ(std::memcmp(&pa, &pb, sizeof pa), 0) << a.objects[k]->name() << " step " << i;
      ASSERT_EQ(std::memcmp(&qa, &qb, sizeof qa), 0) << a.objects[k]->name() << " step " << i;
    }
  }
  int moved = 0;
  for (size_t k = 0; k < a.objects.size(); ++k)
    moved += plat::Distance(a.objects[k]->position(), start[k]) > 0.5f ? 1 : 0;
  EXPECT_GE(moved, 3) << "the pile should have been knocked about";
}

// --- collider geometry

TEST(ColliderGeometry, BoundsAndClosestPoints) {
  struct Case {
    const char* name;
    Vec3 position;
    Quat rotation;
    Vec3 scale;
    std::function<void(SceneObject&)> add;
    Vec3 min, max;
    Vec3 query, closest;
  };
  auto box = [](Vec3 size, Vec3 center) {
    return [=](SceneObject& o) {
      auto* b = o.AddComponent<BoxCollider>();
      b->size = size;
      b->center = center;
    };
  };
  auto sphere = [](float r, Vec3 center) {
    return [=](SceneObject& o) {
      auto* s = o.AddComponent<plat::SphereCollider>();
      s->radius = r;
      s->center = center;
    };
  };
  auto capsule = [](float r, float h, int dir) {
    return [=](SceneObject& o) {
      auto* c = o.AddComponent<plat::CapsuleCollider>();
      c->radius = r;
      c->height = h;
      c->direction = dir;
    };
  };
  const Case cases[] = {
      // Half extents (1, 1, 0.5) after scale; a quarter turn about y sends x to -z.
      {"box turned and stretched", {1, 2, 3}, Quat::Euler(0, 90, 0), {1, 2, 1},
       box({2, 1, 1}, {0, 0.5f, 0}), {0.5f, 2, 2}, {1.5f, 4, 4}, {10, 3, 3}, {1.5f, 3, 3}},
      {"box point inside", {1, 2, 3}, Quat::Euler(0, 90, 0), {1, 2, 1},
       box({2, 1, 1}, {0, 0.5f, 0}), {0.5f, 2, 2}, {1.5f, 4, 4}, {1.2f, 3.5f, 2.5f},
       {1.2f, 3.5f, 2.5f}},
      {"box at 45 degrees, mirrored", {0, 0, 0}, Quat::Euler(0, 0, 45), {-1, 1, 1},
       box({1, 1, 1}, {}), {-0.70711f, -0.70711f, -0.5f}, {0.70711f, 0.70711f, 0.5f},
       {5, 0, 0}, {0.70711f, 0, 0}},
      {"sphere takes the largest scale", {0, 1, 0}, Quat::Identity(), {1, 3, 2},
       sphere(0.5f, {1, 0, 0}), {-0.5f, -0.5f, -1.5f}, {2.5f, 2.5f, 1.5f}, {1, 1, 10},
       {1, 1, 1.5f}},
      // Radius 0.5 * 2 across, core 4 - 2 long: ends at y = +-1.
      {"capsule upright", {0, 0, 0}, Quat::Identity(), {2, 1, 1}, capsule(0.5f, 4, 1),
       {-1, -2, -1}, {1, 2, 1}, {0, 10, 0}, {0, 2, 0}},
      {"capsule side of the core", {0, 0, 0}, Quat::Identity(), {2, 1, 1}, capsule(0.5f, 4, 1),
       {-1, -2, -1}, {1, 2, 1}, {5, 0.5f, 0}, {1, 0.5f, 0}},
      {"capsule along x turned upright", {0, 0, 0}, Quat::Euler(0, 0, 90), {1, 1, 1},
       capsule(0.5f, 3, 0), {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}, {0, -4, 0}, {0, -1.5f, 0}},
      {"capsule shorter than wide is a ball", {0, 0, 0}, Quat::Identity(), {1, 1, 1},
       capsule(1, 0.5f, 2), {-1, -1, -1}, {1, 1, 1}, {0, 0, 3}, {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestWorld w;
    SceneObject* parent = w.Add("Parent", nullptr, c.position);
    parent->SetLocalRotation(c.rotation);
    SceneObject* o = w.Add("Shape", parent);  // scale through the parent: lossy scale
    parent->SetLocalScale(c.scale);
    c.add(*o);
    const plat::Collider* col = o->Get<plat::Collider>();
    const plat::Bounds b = col->bounds();
    EXPECT_TRUE(Near(b.min, c.min, 1e-4f)) << Str(b.min);
    EXPECT_TRUE(Near(b.max, c.max, 1e-4f)) << Str(b.max);
    EXPECT_TRUE(Near(col->ClosestPoint(c.query), c.closest, 1e-4f))
        << Str(col->ClosestPoint(c.query));
  }
}
