// Physics step cost of every level against raw Bullet stepping the same world.
//
//   build/physics_bench [--frames N] [--only SUBSTRING] [--raw-only]
//
// Every level of the game's assets folder is played with each of its input
// scripts, and every level of bench/assets (box piles, the stress scene, a
// 2,000-deep chain) with no input, N frames of 1/60 s each (default 600).
// "Project" is the whole physics step of the frame loop: behaviours' steps,
// syncing, the simulation, write-back, triggers, removals and the view check.
// "Raw" builds the same Bullet world in the same order, straight from the
// loaded scene's bodies, colliders and joints, and calls stepSimulation alone,
// once with each project step, in turns right after and right before it.
// docs/performance.md explains how to read the table.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>
#include <nlohmann/json.hpp>

#include "app/input_script.h"
#include "app/session.h"
#include "platform/scene/components.h"
#include "platform/scene/physics.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Figures in the unit of the samples given, microseconds in this program; they all stay 0 when
// there were no samples.
struct Stats {
  double mean = 0, median = 0, p99 = 0, worst = 0;
};

// Takes its own copy because it sorts, so the caller's samples stay in the order they were
// measured.
Stats Summarise(std::vector<double> v) {
  Stats s;
  // Without this, v.size() - 1 would wrap around and v.back() would read an empty vector; raw-only
  // runs get here with no project steps.
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / static_cast<double>(v.size());
  // The upper of the two middle samples when the count is even: of 600, index 300, with no
  // averaging.
  s.median = v[v.size() / 2];
  // Nearest rank: of 600 samples ceil(594) - 1 gives index 593, so six are slower. With 10 samples
  // ceil(9.9) - 1 is index 9, the same as the worst.
  s.p99 = v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.99 * static_cast<double>(v.size()))) - 1)];
  s.worst = v.back();
  return s;
}

// --- the raw world: what the scene's components describe, in Bullet terms

btVector3 ToBt(const plat::Vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBt(const plat::Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
plat::Vec3 Abs(const plat::Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Axis(const plat::Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

// A collider's shape with the scale already multiplied in, since Bullet poses carry rotation and
// position only. What v means depends on kind; a capsule keeps its radius in x and its core's full
// length in y.
struct RawShape {
  int kind = 0;  // 0 box (half extents), 1 sphere (radius), 2 capsule (radius, core)
  int axis = 1;
  plat::Vec3 v;
  btTransform pose = btTransform::getIdentity();  // world (standalone) or relative to the body
};

struct RawBody {
  const plat::SceneObject* object = nullptr;
  float mass = 1, linearDamping = 0, angularDamping = 0.05f;
  bool gravity = true, kinematic = false;
  btTransform pose;
  std::vector<RawShape> shapes;
};

// Anchor and axis are in world space as the scene was loaded, and the limits are in degrees;
// AddJoint turns them into body frames and radians.
struct RawJoint {
  std::string kind;
  int a = -1, b = -1;  // body indices; b -1 is the world
  btVector3 anchor, axis;
  float lower = 0, upper = 0, swing = 0, twist = 0;
};

// Static colliders and triggers both index RawScene::statics; only kBody indexes bodies.
struct RawItem {
  enum Kind { kStatic, kTrigger, kBody } kind = kStatic;
  int index = 0;  // into statics or bodies
};

// A pointer-free order ties the lists together: items and joints refer to entries by index, so
// entries may be appended but not removed or reordered.
struct RawScene {
  std::vector<RawShape> statics;
  std::vector<bool> staticTrigger;
  std::vector<RawBody> bodies;
  std::vector<RawJoint> joints;
  std::vector<RawItem> order;  // the order objects join the world
  plat::Vec3 gravity;
};

RawShape ShapeOf(const plat::Collider& c) {
  RawShape r;
  // Mirrored objects have negative scales; the absolute value keeps sizes positive.
  const plat::Vec3 s = Abs(c.object().lossyScale());
  if (auto* box = dynamic_cast<const plat::BoxCollider*>(&c)) {
    r.kind = 0;
    r.v = Abs(plat::Scale(box->size, s)) * 0.5f;
  } else if (auto* sphere = dynamic_cast<const plat::SphereCollider*>(&c)) {
    r.kind = 1;
    r.v = {sphere->worldRadius(), 0, 0};
  } else if (auto* cap = dynamic_cast<const plat::CapsuleCollider*>(&c)) {
    r.kind = 2;
    r.axis = std::clamp<int>(cap->direction, 0, 2);
    // The radius grows with the larger of the two scales across the capsule's axis, as a Bullet
    // capsule must stay round. Along y with scale (1, 2, 3) and radius 0.5, across is 3 and the
    // radius becomes 1.5.
    const float across = std::max(Axis(s, (r.axis + 1) % 3), Axis(s, (r.axis + 2) % 3));
    const float rad = std::fabs(cap->radius) * across;
    // The collider's height includes both caps, so the radius comes off each half. Continuing with
    // scale (1, 2, 3) and height 2: 2 * 2 * 0.5 - 1.5 = 0.5, a core 1 long. With height 1 the
    // result is negative, and the clamp leaves a plain sphere.
    const float half = std::max(0.0f, std::fabs(cap->height) * Axis(s, r.axis) * 0.5f - rad);
    r.v = {rad, half * 2.0f, 0};
  }
  return r;
}

// Returns a newly allocated shape that the caller must own; RawWorld passes each one to Keep.
btCollisionShape* MakeShape(const RawShape& s) {
  // Smallest size given to Bullet, so that a flat or zero-scaled collider does not become a
  // degenerate shape.
  constexpr float kMin = 1e-4f;
  switch (s.kind) {
    case 0: {
      auto* box = new btBoxShape(btVector3(std::max(s.v.x, kMin), std::max(s.v.y, kMin), std::max(s.v.z, kMin)));
      return box;
    }
    case 1: return new btSphereShape(std::max(s.v.x, kMin));
    default: {
      const float r = std::max(s.v.x, kMin);
      // Bullet's capsule height is the distance between the cap centres, which is what v.y holds,
      // and its unsuffixed capsule lies along y.
      if (s.axis == 0) return new btCapsuleShapeX(r, s.v.y);
      if (s.axis == 2) return new btCapsuleShapeZ(r, s.v.y);
      return new btCapsuleShape(r, s.v.y);
    }
  }
}

// Carries the collider's centre and rotation up through each parent until it reaches the body's
// object. The body's own rotation and position are left out because its world transform holds
// them, but its scale has to be applied here: a centre worked out as (1, 0, 0) under a body scaled
// by 2 ends at (2, 0, 0). For a collider on the body's own object the loop does not run.
btTransform RelativePose(const plat::Collider& c, const plat::SceneObject& top) {
  const plat::SceneObject* o = &c.object();
  plat::Vec3 p = c.center;
  plat::Quat q = plat::Quat::Identity();
  while (o && o != &top) {
    p = o->localPosition() + o->localRotation() * plat::Scale(o->localScale(), p);
    q = o->localRotation() * q;
    o = o->parent();
  }
  p = plat::Scale(top.lossyScale(), p);
  // Multiplying many rotations lets the quaternion's length drift, and Bullet expects a unit one.
  return btTransform(ToBt(plat::Normalize(q)), ToBt(p));
}

// Reads the world out of the loaded scene, root by root as the level joins
// the physics world: each root's standalone colliders, then its bodies.
RawScene Describe(plat::Scene& scene) {
  RawScene raw;
  raw.gravity = scene.settings().physics.gravity;
  // Runs parallel to raw.bodies: both are pushed together, so a position here is the body's index
  // there.
  std::vector<const plat::RigidBody*> bodyComps;
  auto bodyIndex = [&](const plat::RigidBody* rb) {
    for (size_t i = 0; i < bodyComps.size(); ++i)
      if (bodyComps[i] == rb) return static_cast<int>(i);
    // Also the answer for a null pointer, which the joint pass below relies on.
    return -1;
  };
  for (plat::SceneObject* root : scene.roots()) {
    std::vector<plat::SceneObject*> tree;
    // An explicit stack instead of recursion, so a chain thousands deep cannot exhaust the call
    // stack.
    std::vector<plat::SceneObject*> stack{root};
    while (!stack.empty()) {
      plat::SceneObject* o = stack.back();
      stack.pop_back();
      tree.push_back(o);
      // Pushed last to first so that they pop first to last: tree lists each parent before its
      // children, and siblings in their own order.
      for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(*it);
    }
    size_t firstBody = raw.bodies.size();
    // Bodies are recorded before any collider of the tree, because the next pass looks up each
    // collider's owner by index.
    for (plat::SceneObject* o : tree) {
      if (!o->activeInHierarchy()) continue;
      if (auto* rb = o->Get<plat::RigidBody>()) {
        RawBody b;
        b.object = o;
        // Bullet takes a mass of 0 to mean an immovable body, so a dynamic one must keep a little.
        b.mass = std::max(rb->mass, 1e-6f);
        b.linearDamping = rb->linearDamping;
        b.angularDamping = rb->angularDamping;
        b.gravity = rb->useGravity;
        b.kinematic = rb->isKinematic();
        b.pose = btTransform(ToBt(o->rotation()), ToBt(o->position()));
        bodyComps.push_back(rb);
        raw.bodies.push_back(std::move(b));
      }
    }
    for (plat::SceneObject* o : tree) {
      if (!o->activeInHierarchy()) continue;
      for (const auto& comp : o->components()) {
        auto* c = dynamic_cast<const plat::Collider*>(comp.get());
        if (!c) continue;
        RawShape s = ShapeOf(*c);
        const plat::RigidBody* owner = c->attachedBody();
        // A trigger stands alone in the world even when it has an attached body; it never becomes
        // part of the body's shape.
        if (c->isTrigger() || !owner) {
          s.pose = btTransform(ToBt(o->rotation()), ToBt(o->TransformPoint(c->center)));
          // The index is taken before the push below, so it is that of the entry about to be
          // added.
          raw.order.push_back({c->isTrigger() ? RawItem::kTrigger : RawItem::kStatic,
                               static_cast<int>(raw.statics.size())});
          raw.statics.push_back(s);
          raw.staticTrigger.push_back(c->isTrigger());
        } else {
          s.pose = RelativePose(*c, owner->object());
          raw.bodies[static_cast<size_t>(bodyIndex(owner))].shapes.push_back(s);
        }
      }
    }
    // This root's bodies join only after its standalone colliders, and before anything of the next
    // root.
    for (size_t i = firstBody; i < raw.bodies.size(); ++i)
      raw.order.push_back({RawItem::kBody, static_cast<int>(i)});
  }
  // Joints wait until every root has been read, since the connected body may belong to a later
  // root.
  for (plat::SceneObject* o : scene.AllObjects()) {
    if (!o->activeInHierarchy()) continue;
    auto* j = o->Get<plat::Joint>();
    if (!j) continue;
    RawJoint r;
    r.kind = j->kind;
    const plat::RigidBody* a = nullptr;
    // The joint acts on the nearest body at or above its own object.
    for (const plat::SceneObject* p = o; p && !a; p = p->parent()) a = p->Get<plat::RigidBody>();
    r.a = bodyIndex(a);
    r.b = j->connectedBody.IsSet() ? bodyIndex(j->connectedBody.Get()) : -1;
    // Left out: a joint with no body of its own, one whose connected body was not recorded (an
    // inactive object, for instance), and one tying a body to itself. With no connected body set,
    // r.b stays -1 and the joint holds to the world.
    if (r.a < 0 || (j->connectedBody.IsSet() && r.b < 0) || r.a == r.b) continue;
    r.anchor = ToBt(o->TransformPoint(j->anchor));
    r.axis = ToBt(o->rotation() * plat::Normalize(j->axis));
    r.lower = j->lowerLimit, r.upper = j->upperLimit, r.swing = j->swing, r.twist = j->twist;
    raw.joints.push_back(r);
  }
  return raw;
}

// A right-handed orthonormal basis with dir as the given column, 0 for x or else z. A direction of
// almost no length falls back to the x axis, as it cannot be normalised.
btMatrix3x3 BasisAlong(const btVector3& dir, int column) {
  btVector3 n = dir.fuzzyZero() ? btVector3(1, 0, 0) : dir.normalized();
  btVector3 p, q;
  btPlaneSpace1(n, p, q);
  btVector3 c0, c1, c2;
  if (column == 0) {
    c0 = n, c1 = p, c2 = q;
  } else {
    // n, p, q from btPlaneSpace1 are right-handed, and p, q, n is the same cycle turned by one, so
    // this stays a rotation and not a mirroring.
    c0 = p, c1 = q, c2 = n;
  }
  // Bullet's constructor reads row by row, hence the x parts of all three columns first.
  return btMatrix3x3(c0.x(), c1.x(), c2.x(), c0.y(), c1.y(), c2.y(), c0.z(), c1.z(), c2.z());
}

// A plain Bullet program: the world, its objects, stepSimulation.
class RawWorld {
 public:
  explicit RawWorld(const RawScene& s) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    const btVector3 g = ToBt(s.gravity);
    world_->setGravity(g);
    // Has Bullet process overlapping pairs in a sorted order, so that results do not hang on how
    // its pair cache happens to be laid out.
    world_->getDispatchInfo().m_deterministicOverlappingPairs = true;
    // Sized up front so that each body lands at its index in the scene, which joints and body(i)
    // use.
    bodies_.resize(s.bodies.size());
    for (const RawItem& item : s.order) {
      if (item.kind != RawItem::kBody) {
        const RawShape& rs = s.statics[static_cast<size_t>(item.index)];
        btCollisionShape* shape = Keep(MakeShape(rs));
        auto* o = new btCollisionObject();
        objects_.emplace_back(o);
        o->setCollisionShape(shape);
        o->setWorldTransform(rs.pose);
        o->setInterpolationWorldTransform(rs.pose);
        if (item.kind == RawItem::kTrigger) {
          o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
          // Never asleep, so Bullet still checks it against bodies that are: it skips pairs in
          // which both sides are inactive.
          o->forceActivationState(DISABLE_DEACTIVATION);
          world_->addCollisionObject(o, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
        } else {
          o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
          // Asleep from the start, so a static collider costs no narrow-phase work against a
          // sleeping body.
          o->forceActivationState(ISLAND_SLEEPING);
          // Everything but other static objects, as two things that cannot move need no contacts.
          world_->addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                                     btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        }
        continue;
      }
      const RawBody& rb = s.bodies[static_cast<size_t>(item.index)];
      btCollisionShape* shape = nullptr;
      // A body without colliders still falls and can be jointed, but Bullet demands a shape.
      if (rb.shapes.empty()) {
        shape = Keep(new btEmptyShape());
      } else if (rb.shapes.size() == 1 && rb.shapes[0].pose == btTransform::getIdentity()) {
        shape = Keep(MakeShape(rb.shapes[0]));
      } else {
        auto* compound = new btCompoundShape();
        // A compound does not own its children, so each part is kept separately.
        for (const RawShape& part : rb.shapes) compound->addChildShape(part.pose, Keep(MakeShape(part)));
        shape = Keep(compound);
      }
      btVector3 inertia(0, 0, 0);
      const float mass = rb.kinematic ? 0.0f : rb.mass;
      if (!rb.kinematic) {
        // An empty shape cannot work out an inertia, so a stand-alone rule applies: a mass of 2
        // gets 0.2 about each axis.
        if (rb.shapes.empty()) inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
        else shape->calculateLocalInertia(mass, inertia);
      }
      // No motion state: poses are set on the body and read back from it directly.
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
      auto* body = new btRigidBody(info);
      bodies_[static_cast<size_t>(item.index)].reset(body);
      // Must come before addRigidBody, which would otherwise overwrite the body's gravity with the
      // world's and make bodies with gravity off fall.
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(rb.gravity ? g : btVector3(0, 0, 0));
      body->setDamping(rb.linearDamping, rb.angularDamping);
      body->setWorldTransform(rb.pose);
      // The constructor started both transforms at identity, so the interpolation one has to be
      // moved too.
      body->setInterpolationWorldTransform(rb.pose);
      if (rb.kinematic) {
        body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body->forceActivationState(DISABLE_DEACTIVATION);
        // Kinematic bodies share the static group, so they meet dynamic bodies and triggers but
        // neither static colliders nor each other.
        world_->addRigidBody(body, btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      } else {
        world_->addRigidBody(body, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      }
    }
    // Last, since AddJoint reads the bodies and their starting poses.
    for (const RawJoint& j : s.joints) AddJoint(j);
  }

  // Everything leaves the world while all of it still exists, constraints first because they refer
  // to bodies.
  ~RawWorld() {
    for (auto& c : constraints_) world_->removeConstraint(c.get());
    for (auto& b : bodies_)
      if (b) world_->removeRigidBody(b.get());
    for (auto& o : objects_) world_->removeCollisionObject(o.get());
  }

  // With 0 substeps Bullet advances by exactly dt in one step and keeps no leftover time, so each
  // call is one simulation step.
  void Step(float dt) { world_->stepSimulation(dt, 0, dt); }
  const btRigidBody* body(size_t i) const { return bodies_[i].get(); }

 private:
  btCollisionShape* Keep(btCollisionShape* s) {
    shapes_.emplace_back(s);
    return s;
  }

  void AddJoint(const RawJoint& j) {
    btRigidBody& a = *bodies_[static_cast<size_t>(j.a)];
    // Bullet's shared immovable body stands in for the world, and the identity pose below makes
    // its local frame the world frame.
    btRigidBody& b = j.b >= 0 ? *bodies_[static_cast<size_t>(j.b)] : btTypedConstraint::getFixedBody();
    const btTransform poseA = a.getWorldTransform();
    const btTransform poseB = j.b >= 0 ? b.getWorldTransform() : btTransform::getIdentity();
    // Expresses one world-space joint frame in each body's local space. The two coincide at the
    // starting poses, so the joint begins with no error to correct.
    auto frames = [&](int column, btTransform& fa, btTransform& fb) {
      const btTransform world(BasisAlong(j.axis, column), j.anchor);
      fa = poseA.inverse() * world;
      fb = poseB.inverse() * world;
    };
    constexpr float kDeg = 0.017453292519943295f;
    btTransform fa, fb;
    btTypedConstraint* c = nullptr;
    if (j.kind == "hinge") {
      // Column 2, because Bullet's hinge turns about its frame's z axis.
      frames(2, fa, fb);
      auto* h = new btHingeConstraint(a, b, fa, fb);
      h->setLimit(j.lower * kDeg, j.upper * kDeg);
      c = h;
    } else if (j.kind == "cone") {
      // Column 0, because Bullet's cone twist twists about its frame's x axis. Equal swing limits
      // below make the cone round.
      frames(0, fa, fb);
      auto* cone = new btConeTwistConstraint(a, b, fa, fb);
      cone->setLimit(j.swing * kDeg, j.swing * kDeg, j.twist * kDeg);
      c = cone;
    } else if (j.kind == "fixed") {
      frames(0, fa, fb);
      c = new btFixedConstraint(a, b, fa, fb);
    } else {
      // Any other kind becomes a ball joint, which holds the anchors together and ignores axis and
      // limits.
      c = new btPoint2PointConstraint(a, b, poseA.inverse() * j.anchor, poseB.inverse() * j.anchor);
    }
    constraints_.emplace_back(c);
    // The flag turns off collisions between the two jointed bodies.
    world_->addConstraint(c, true);
  }

  // Declaration order matters: members are destroyed in reverse, so constraints go before bodies,
  // bodies before their shapes, and the world before the solver, broadphase and dispatcher it
  // points to.
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<btCollisionDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;
  std::vector<std::unique_ptr<btCollisionShape>> shapes_;
  std::vector<std::unique_ptr<btCollisionObject>> objects_;
  std::vector<std::unique_ptr<btRigidBody>> bodies_;
  std::vector<std::unique_ptr<btTypedConstraint>> constraints_;
};

// --- one scene

struct Case {
  std::string assets, level, script;  // script: path, or empty for no input
  std::string label;
  // A scene deeper than a file may be is built in code on a small level.
  std::string levelText;
  // Open runs it after loading, so the timed loads, the raw copy and the played session all get
  // the same extra objects. Null means nothing to add.
  std::function<void(plat::Scene&)> build;
};

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  out = ss.str();
  return true;
}

bool Open(const Case& c, game::LevelSession& session, std::string& error) {
  game::SessionOptions so;
  so.assets = c.assets;
  so.level = c.level;
  so.levelText = c.levelText;
  if (!session.Open(so, error)) return false;
  if (c.build) c.build(session.scene());
  return true;
}

// The chain of objects each the child of the one before, turning a little at
// every level, a sphere at the bottom: what must cost no more per object
// than a flat scene however deep it goes. Files may nest only so deep
// (kMaxObjectDepth), so this one is built in code.
Case DeepChain(const std::string& assets, int depth) {
  Case c;
  c.assets = assets;
  c.level = "deep_" + std::to_string(depth);
  c.label = c.level + " (in code)";
  c.levelText = R"({"objects": [{"name": "cam", "position": [0, 3, -8], "rotation": [15, 0, 0],
                   "components": [{"type": "Camera"}]}]})";
  // depth is captured by value, as the function is called long after DeepChain has returned. It
  // must be at least 1 for there to be a last object to carry the sphere.
  c.build = [depth](plat::Scene& scene) {
    plat::SceneObject* root = nullptr;
    plat::SceneObject* parent = nullptr;
    for (int i = 0; i < depth; ++i) {
      plat::SceneObject* o = scene.CreateObject("n", parent);
      o->SetLocalPosition({0.0f, 0.001f, 0.0f});
      o->SetLocalRotation(plat::Quat::Euler(0.0f, 0.1f, 0.0f));
      if (!root) root = o;
      parent = o;
    }
    parent->AddComponent<plat::MeshRenderer>()->mesh = "sphere";
    // Joined once, when the whole chain stands, rather than object by object.
    scene.AddTreeToWorld(*root);
  };
  return c;
}

void Run(const Case& c, int frames, bool rawOnly) {
  std::string error;
  game::InputScript script;
  if (!c.script.empty() && !script.LoadFile(c.script, error)) {
    std::printf("%-28s %s\n", c.label.c_str(), error.c_str());
    return;
  }
  // Load: the best of five, as the file cache and allocator warm up.
  double loadMs = 1e30;
  // The session is made before the clock starts and destroyed after it is read, so only opening
  // the level counts, code-built objects included.
  for (int i = 0; i < 5; ++i) {
    game::LevelSession s;
    const auto t0 = Clock::now();
    if (!Open(c, s, error)) {
      std::printf("%-28s %s\n", c.label.c_str(), error.c_str());
      return;
    }
    loadMs = std::min(loadMs, Micros(Clock::now() - t0) / 1000.0);
  }

  // Raw Bullet: the same world, read from a freshly loaded scene.
  game::LevelSession fresh;
  Open(c, fresh, error);
  const RawScene desc = Describe(fresh.scene());
  RawWorld world(desc);
  const float fixedDt = fresh.scene().fixedStep();

  // Both step in lockstep, so that whatever else the machine does weighs on
  // both alike. Of two identical worlds stepped back to back, the first
  // takes some 5 % longer in Bullet than the second (swapping the two swaps
  // the difference), so they take turns: the raw world steps right after
  // the project on odd steps and right before it on even ones.
  game::LevelSession session;
  Open(c, session, error);
  plat::Runtime& rt = session.runtime();
  std::vector<double> steps, outside, rawSteps;
  steps.reserve(static_cast<size_t>(frames));
  rawSteps.reserve(static_cast<size_t>(frames));
  Clock::time_point stepStart;
  // Time the current frame has spent inside steps, the project's and the raw world's together.
  double inFrame = 0;
  bool rawFirst = false;
  auto rawStep = [&] {
    const auto t0 = Clock::now();
    world.Step(fixedDt);
    const double us = Micros(Clock::now() - t0);
    rawSteps.push_back(us);
    inFrame += us;
  };
  rt.beforeStep = [&] {
    // steps holds those already finished: 0 before the first step, so raw goes after it; 1 before
    // the second, so raw goes first.
    rawFirst = steps.size() % 2 == 1;
    if (rawFirst) rawStep();
    // Started after any raw step, so that none of the raw time counts as the project's.
    stepStart = Clock::now();
  };
  rt.afterStep = [&] {
    const double us = Micros(Clock::now() - stepStart);
    steps.push_back(us);
    inFrame += us;
    if (!rawFirst) rawStep();
  };
  plat::RawInput raw;
  const auto playStart = Clock::now();
  if (!rawOnly) {
    for (int f = 1; f <= frames; ++f) {
      const double dt = script.Apply(f, raw, 1.0 / 60.0);
      inFrame = 0;
      const auto t0 = Clock::now();
      rt.Frame(dt, raw);
      // What the frame cost besides stepping: a 500 us frame with a 200 us project step and a 180
      // us raw step leaves 120.
      outside.push_back(Micros(Clock::now() - t0) - inFrame);
    }
  }
  double rawTotal = 0;
  for (double us : rawSteps) rawTotal += us;
  // Worked out before the raw-only loop adds its samples, so only raw steps taken during play are
  // subtracted.
  const double playMs = (Micros(Clock::now() - playStart) - rawTotal) / 1000.0;
  const Stats ps = Summarise(steps);
  // The name hides the filesystem alias for the rest of this function.
  const Stats fs = Summarise(outside);

  std::string levelPath = c.assets + "/levels/" + c.level + ".json", text;
  // The raw counterpart of a load: read the text, parse it and build the Bullet world. The
  // description is already made and is not counted, nor is tearing the world down.
  double buildMs = 1e30;
  for (int i = 0; i < 5; ++i) {
    const auto t0 = Clock::now();
    if (c.levelText.empty()) {
      ReadFile(levelPath, text);
    } else {
      text = c.levelText;
    }
    const auto doc = nlohmann::json::parse(text);
    (void)doc;
    RawWorld w(desc);
    buildMs = std::min(buildMs, Micros(Clock::now() - t0) / 1000.0);
  }
  if (rawOnly) {
    // The steps that frames of 1/60 s need at 0.02 s a step: 600 frames last 10 s, or 500 steps.
    // Multiplying first matters, as 5 / 6 alone is 0 in integers.
    for (int i = 0; i < frames * 5 / 6; ++i) {
      const auto t0 = Clock::now();
      world.Step(fixedDt);
      rawSteps.push_back(Micros(Clock::now() - t0));
    }
  }
  const Stats rs = Summarise(rawSteps);

  // Same world, same steps: with no behaviours, where the bodies end up
  // should agree exactly.
  double dev = 0;
  // Bodies are paired by index, so the figure compares like with like only while play leaves the
  // same bodies in the same order.
  if (!rawOnly) {
    const RawScene after = Describe(session.scene());
    for (size_t i = 0; i < desc.bodies.size() && i < after.bodies.size(); ++i) {
      const btVector3 d = world.body(i)->getWorldTransform().getOrigin() - after.bodies[i].pose.getOrigin();
      dev = std::max(dev, static_cast<double>(d.length()));
    }
  }

  // Ratios print as 0 when there is nothing to divide by; raw-only runs show 0 in the project's
  // columns.
  std::printf("%-28s %5zu %8.1f %8.1f %8.1f %8.1f | %8.1f %8.1f %6.3f %6.3f | %7.1f %7.1f | %7.2f %7.2f %5.2f | %8.1f %9.2g\n",
              c.label.c_str(), steps.size(), ps.mean, ps.median, ps.p99, ps.worst, rs.mean, rs.median,
              rs.mean > 0 ? ps.mean / rs.mean : 0.0, rs.median > 0 ? ps.median / rs.median : 0.0,
              fs.mean, fs.worst, loadMs, buildMs, buildMs > 0 ? loadMs / buildMs : 0.0, playMs, dev);
  // Shows each scene's row as soon as it is done, even when the output goes to a pipe or file.
  std::fflush(stdout);
}

// File names without extension: prefix "a_" and ".txt" turn "a_b.txt" into "a_b". An empty prefix
// matches every name.
std::vector<std::string> Sorted(const fs::path& dir, const std::string& prefix, const std::string& ext) {
  std::vector<std::string> out;
  // With an error code, a folder that is missing yields an empty list instead of an exception.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    if (e.path().extension() == ext && name.rfind(prefix, 0) == 0) out.push_back(e.path().stem().string());
  }
  // Directory order is unspecified; sorting keeps the table's rows in the same order from run to
  // run.
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600;
  std::string only;
  bool rawOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--frames" && i + 1 < argc) {
      // Text that is not a number reads as 0 and is raised to 1 frame.
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (a == "--raw-only") {
      rawOnly = true;
    } else {
      std::fprintf(stderr, "usage: physics_bench [--frames N] [--only SUBSTRING] [--raw-only]\n");
      return 2;
    }
  }
  std::vector<Case> cases;
  const std::string game = game::DefaultAssetsDir();
  for (const std::string& level : Sorted(fs::path(game) / "levels", "", ".json")) {
    const auto scripts = Sorted(fs::path(game) / "scripts", level + "_", ".txt");
    // A level without scripts still gets one row, played with no input.
    if (scripts.empty()) cases.push_back({game, level, "", level, "", nullptr});
    for (const std::string& s : scripts)
      cases.push_back({game, level, game + "/scripts/" + s + ".txt", level + " " + s, "", nullptr});
  }
  const std::string bench = BENCH_ASSETS_DIR;
  for (const std::string& level : Sorted(fs::path(bench) / "levels", "", ".json"))
    cases.push_back({bench, level, "", level, "", nullptr});
  cases.push_back(DeepChain(bench, 2000));

  std::printf("%d frames of 1/60 s per scene; times in microseconds unless marked\n", frames);
  std::printf("%-28s %5s %8s %8s %8s %8s | %8s %8s %6s %6s | %7s %7s | %7s %7s %5s | %8s %9s\n", "scene",
              "steps", "mean", "median", "p99", "worst", "raw mean", "raw med", "ratio", "r.med", "frame",
              "f.worst", "load ms", "raw ms", "ratio", "play ms", "max dev");
  // --only looks in the whole label, so it can pick a level, one of its scripts or the chain built
  // in code.
  for (const Case& c : cases)
    if (only.empty() || c.label.find(only) != std::string::npos) Run(c, frames, rawOnly);
  return 0;
}
