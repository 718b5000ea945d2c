// The physics world on Bullet. Components stay the source of truth: before
// every step the world reconciles Bullet's objects with what changed in the
// scene (activity, trigger flags, kinematic flags, scales, poses), then steps
// once, writes the physical bodies' poses back and turns the step's contacts
// into trigger events.
//
// Only what changed is reconciled. Objects tell the world when their pose,
// activity, parent or pending destruction changes (PhysicsLink); the mode
// switches say so themselves; the few plain fields behaviours may write
// (mass, damping, gravity, sizes, centres, flags) are compared against what
// was applied, a handful of numbers per record. Changed records are synced in
// registration order, so Bullet sees the same calls in the same order as if
// every record were visited.

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include "platform/scene/physics.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace plat {

namespace {

constexpr float kDegToRad = 0.017453292519943295f;
// Keeps degenerate shapes (zero scale, zero size) out of the narrow phase.
constexpr float kMinExtent = 1e-4f;
// A ray of unlimited length would put infinities into the broad phase.
constexpr float kMaxRayLength = 1e5f;

// Which record a Bullet object's user pointer holds.
enum UserTag : int { kBodyTag = 1, kColliderTag = 2 };

btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform MakePose(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Axis(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

bool Alive(const ObjectRef& ref) {
  SceneObject* o = ref.Get();
  return o && o->activeInHierarchy() && !o->destroyPending();
}

RigidBody* OwnOrAncestorBody(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (RigidBody* rb = p->Get<RigidBody>()) return rb;
  return nullptr;
}

// A collision shape's dimensions in world units. They depend on sizes and
// scales only, never on poses, so a moving collider keeps its shape.
struct ShapeDims {
  enum Kind { kBox, kSphere, kCapsule } kind = kBox;
  Vec3 v;        // box: half extents; sphere: radius in x; capsule: radius, core length
  int axis = 1;  // capsule axis
  bool operator==(const ShapeDims& o) const { return kind == o.kind && v == o.v && axis == o.axis; }
  bool operator!=(const ShapeDims& o) const { return !(*this == o); }
};

ShapeDims DimsOf(const Collider& c) {
  ShapeDims d;
  const Vec3 s = Abs(c.object().lossyScale());
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    d.kind = ShapeDims::kBox;
    d.v = Abs(Scale(box->size, s)) * 0.5f;
  } else if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
    d.kind = ShapeDims::kSphere;
    d.v = {sphere->worldRadius(), 0.0f, 0.0f};
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    // Same measures as CapsuleCollider::Segment, from the scale alone.
    d.kind = ShapeDims::kCapsule;
    d.axis = std::clamp<int>(cap->direction, 0, 2);
    const float across = std::max(Axis(s, (d.axis + 1) % 3), Axis(s, (d.axis + 2) % 3));
    const float r = std::fabs(cap->radius) * across;
    const float half = std::max(0.0f, std::fabs(cap->height) * Axis(s, d.axis) * 0.5f - r);
    d.v = {r, half * 2.0f, 0.0f};
  }
  return d;
}

std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d) {
  switch (d.kind) {
    case ShapeDims::kBox: {
      const btVector3 h(std::max(d.v.x, kMinExtent), std::max(d.v.y, kMinExtent),
                        std::max(d.v.z, kMinExtent));
      auto box = std::make_unique<btBoxShape>(h);
      // The margin lies inside a box's extents; thin boxes need a thinner one.
      const float thinnest = std::min(h.x(), std::min(h.y(), h.z()));
      box->setMargin(std::min(box->getMargin(), 0.5f * thinnest));
      return box;
    }
    case ShapeDims::kSphere:
      return std::make_unique<btSphereShape>(std::max(d.v.x, kMinExtent));
    case ShapeDims::kCapsule: {
      const float r = std::max(d.v.x, kMinExtent);
      if (d.axis == 0) return std::make_unique<btCapsuleShapeX>(r, d.v.y);
      if (d.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, d.v.y);
      return std::make_unique<btCapsuleShape>(r, d.v.y);
    }
  }
  return nullptr;
}

// An orthonormal right-handed basis whose column `column` is `dir`.
btMatrix3x3 BasisAlong(const btVector3& dir, int column) {
  btVector3 n = dir.fuzzyZero() ? btVector3(1, 0, 0) : dir.normalized();
  btVector3 p, q;
  btPlaneSpace1(n, p, q);  // n x p = q
  btVector3 c0, c1, c2;
  if (column == 0) {
    c0 = n, c1 = p, c2 = q;
  } else {
    c0 = p, c1 = q, c2 = n;
  }
  return btMatrix3x3(c0.x(), c1.x(), c2.x(), c0.y(), c1.y(), c2.y(), c0.z(), c1.z(), c2.z());
}

struct BodyRec;

// The plain fields of a collider as last synced: a write to any of them
// means the record needs a sync.
struct ColliderFields {
  Vec3 center, size;
  float radius = 0.0f, height = 0.0f;
  int32_t direction = 0;
  bool trigger = false;
  bool operator==(const ColliderFields& o) const {
    return center == o.center && size == o.size && radius == o.radius && height == o.height &&
           direction == o.direction && trigger == o.trigger;
  }
};

struct ColliderRec {
  PLAT_POOLED(PhysicsRecordPool())
  enum Place { kOut, kTrigger, kStatic, kChild };
  // What the field check reads of every collider each step comes first.
  Collider* comp = nullptr;
  bool queued = false;  // in the world's list of records to sync
  ShapeDims::Kind kind = ShapeDims::kBox;
  ColliderFields fields;
  ObjectRef obj;
  uint32_t serial = 0;
  uint32_t batch = 0;   // which AddTree brought it in
  Place place = kOut;
  BodyRec* owner = nullptr;  // the attached body, whatever the place
  ShapeDims dims;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> standalone;  // for kTrigger and kStatic
  btTransform childPose = btTransform::getIdentity();  // kChild: relative to the owner
  int childIndex = -1;
};

struct BodyRec {
  PLAT_POOLED(PhysicsRecordPool())
  // What the passes over every body each step read comes first.
  RigidBody* comp = nullptr;
  SceneObject* object = nullptr;  // comp's, which it never leaves
  std::unique_ptr<btRigidBody> body;
  bool queued = false;
  bool inWorld = false;
  bool kinematic = false;
  // Nothing but this body and its own compound's parts hang on its object,
  // so writing its pose back has nothing to tell the world.
  bool quiet = false;
  bool wroteBack = false;
  int8_t gravity = -1;  // as applied: -1 unknown, 0 off, 1 on
  float mass = -1.0f;   // as applied; negative forces the next application
  float linearDamping = -1.0f;
  float angularDamping = -1.0f;
  Vec3 lastPos;  // pose last written to the object, as the object reads it back
  Quat lastRot;
  btTransform written;  // Bullet's pose as last written back
  ObjectRef obj;
  uint32_t serial = 0;
  uint32_t batch = 0;
  std::vector<ColliderRec*> members;  // kChild colliders owned, in serial order
  std::unique_ptr<btEmptyShape> empty;
  std::unique_ptr<btCompoundShape> compound;
  std::vector<ColliderRec*> children;  // compound child order
  bool direct = false;  // the single child's shape is the body's shape, unwrapped
  bool dirty = true;  // shape needs rebuilding
};

struct JointRec {
  Joint* comp = nullptr;
  ObjectRef obj;
  uint32_t batch = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyRec* a = nullptr;
  BodyRec* b = nullptr;  // null: anchored to the world
  bool inWorld = false;
};

}  // namespace

// Which records an object carries, so that its changes reach them directly.
struct PhysicsLink {
  ObjectRef object;
  std::vector<BodyRec*> bodies;
  std::vector<ColliderRec*> colliders;
};

namespace {

// Solid colliders only, and which child of a compound the ray met.
struct SolidRayCallback : btCollisionWorld::ClosestRayResultCallback {
  using ClosestRayResultCallback::ClosestRayResultCallback;
  int childIndex = -1;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    return static_cast<const btCollisionObject*>(proxy->m_clientObject)->hasContactResponse();
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
    return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
  }
};

// Keeps the manifolds that have a side without contact response (a
// trigger's), so that reading the step's trigger pairs visits those alone
// rather than every contact in the world. Which side responds is fixed while
// an object is in the world (flags change only out of it), so a manifold
// keeps its kind from creation to release.
class TriggerDispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;

  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override {
    btPersistentManifold* m = btCollisionDispatcher::getNewManifold(b0, b1);
    if (!b0->hasContactResponse() || !b1->hasContactResponse()) {
      slot_[m] = triggerManifolds_.size();
      triggerManifolds_.push_back(m);
    }
    return m;
  }

  void releaseManifold(btPersistentManifold* m) override {
    if (auto it = slot_.find(m); it != slot_.end()) {
      const size_t i = it->second;
      slot_.erase(it);
      if (i + 1 != triggerManifolds_.size()) {
        triggerManifolds_[i] = triggerManifolds_.back();
        slot_[triggerManifolds_[i]] = i;
      }
      triggerManifolds_.pop_back();
    }
    btCollisionDispatcher::releaseManifold(m);
  }

  // In no particular order; each step's pairs are sorted before use.
  const std::vector<btPersistentManifold*>& triggerManifolds() const { return triggerManifolds_; }

 private:
  std::vector<btPersistentManifold*> triggerManifolds_;
  std::unordered_map<const btPersistentManifold*, size_t> slot_;  // index in the list
};

class BulletWorld final : public PhysicsWorld {
 public:
  explicit BulletWorld(const PhysicsSettings& settings) : gravity_(ToBt(settings.gravity)) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<TriggerDispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    world_->setGravity(gravity_);
    // Pairs and manifolds are handled sorted by object, not in the pair
    // cache's hash order, which depends on the cache's whole history.
    world_->getDispatchInfo().m_deterministicOverlappingPairs = true;
  }

  ~BulletWorld() override {
    for (auto& j : joints_)
      if (j->inWorld) world_->removeConstraint(j->constraint.get());
    for (auto& c : colliders_)
      if (c->place == ColliderRec::kTrigger || c->place == ColliderRec::kStatic)
        world_->removeCollisionObject(c->standalone.get());
    for (auto& b : bodies_)
      if (b->inWorld) world_->removeRigidBody(b->body.get());
    for (auto& entry : links_) {
      // The scene may outlive this world by a moment; no object keeps a link.
      if (SceneObject* o = entry.second->object.Get()) o->SetPhysicsLink(nullptr);
    }
    joints_.clear();
    colliders_.clear();
    bodies_.clear();
  }

  bool Registered(const SceneObject& o) const override {
    for (const auto& c : o.components()) {
      const plat::Component* p = c.get();
      if (bodyOf_.count(dynamic_cast<const RigidBody*>(p)) ||
          colliderOf_.count(dynamic_cast<const Collider*>(p)) ||
          jointOf_.count(dynamic_cast<const Joint*>(p)))
        return true;
    }
    return false;
  }

  void AddTree(SceneObject& root) override { AddTrees({&root}); }

  // Each tree joins as if it had been added and synced on its own (its
  // standalone colliders, then its bodies, then the joints that can form),
  // but in one pass over the new records.
  void AddTrees(const std::vector<SceneObject*>& roots) override {
    if (roots.empty()) return;
    const uint32_t first = nextBatch_;
    const size_t firstBody = bodies_.size();
    for (SceneObject* root : roots) Register(*root, nextBatch_++);
    // Bullet's bodies are made apart from the records, one after the other,
    // as a plain Bullet program would: the step walks them in this order,
    // and with a record between each two a 3,000-box pile steps some 2 %
    // slower.
    for (size_t i = firstBody; i < bodies_.size(); ++i) MakeBody(*bodies_[i]);
    Reconcile(first, nextBatch_ - 1);
    graveyard_.clear();
  }

  void RemoveTree(SceneObject& root) override {
    std::unordered_set<const plat::Component*> gone;
    for (plat::Component* c : root.GetInTree<plat::Component>(false)) gone.insert(c);
    Drop([&](const plat::Component* c, const ObjectRef&) { return gone.count(c) != 0; });
  }

  // The switch takes effect at once, so an impulse or velocity set right
  // after it acts on the body in its new mode.
  void OnKinematicChanged(RigidBody& body) override {
    if (BodyRec* b = Find(&body)) {
      MarkBody(b);
      Sync();
    }
  }

  void OnTriggerChanged(Collider& collider) override {
    auto it = colliderOf_.find(&collider);
    if (it == colliderOf_.end()) return;
    MarkCollider(it->second);
    Sync();
  }

  void ObjectChanged(SceneObject& object) override {
    if (writingBack_ && writingBack_->quiet && &object == writingBack_->object) return;
    PhysicsLink* link = object.physicsLink();
    if (!link) return;
    for (BodyRec* b : link->bodies)
      if (b != writingBack_) MarkBody(b);
    for (ColliderRec* c : link->colliders) {
      // Writing a body's pose back moves its own object, which leaves the
      // parts of its compound where they were relative to it.
      if (writingBack_ && c->owner == writingBack_ && c->place == ColliderRec::kChild) continue;
      MarkCollider(c);
    }
  }

  void AddImpulse(RigidBody& body, const Vec3& impulse) override {
    BodyRec* b = Find(&body);
    if (!b || b->kinematic || !b->inWorld) return;
    // A sleeping body would drop the new velocity on the next step.
    b->body->activate(true);
    b->body->applyCentralImpulse(ToBt(impulse));
  }

  Vec3 Velocity(const RigidBody& body) const override {
    const BodyRec* b = Find(&body);
    return b ? FromBt(b->body->getLinearVelocity()) : Vec3::Zero();
  }

  void SetVelocity(RigidBody& body, const Vec3& v) override {
    BodyRec* b = Find(&body);
    if (!b || b->kinematic) return;
    b->body->activate(true);
    b->body->setLinearVelocity(ToBt(v));
  }

  Vec3 AngularVelocity(const RigidBody& body) const override {
    const BodyRec* b = Find(&body);
    return b ? FromBt(b->body->getAngularVelocity()) : Vec3::Zero();
  }

  void Step(float dt, std::vector<TriggerEvent>& events) override {
    Sync();
    // Trigger manifolds were emptied as the last step's triggers were read.
    if (dt > 0.0f) {
      world_->stepSimulation(dt, 0, dt);
    } else {
      world_->performDiscreteCollisionDetection();
    }
    WriteBack();
    CollectTriggers(events);
  }

  void CollectImpacts(float minImpulse, std::vector<ContactImpact>& out) override {
    out.clear();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
      const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
      if (!m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse()) continue;
      // A point found this step has lived one step; older ones are resting
      // or sliding contact, which should not be heard again and again.
      float impulse = 0.0f, hardest = -1.0f;
      int at = -1;
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        if (p.getLifeTime() > 1) continue;
        impulse += p.getAppliedImpulse();
        if (p.getAppliedImpulse() > hardest) {
          hardest = p.getAppliedImpulse();
          at = k;
        }
      }
      if (at < 0 || !(impulse >= minImpulse)) continue;
      const btManifoldPoint& p = m->getContactPoint(at);
      ColliderRec* c0 = ColliderOf(m->getBody0(), p.m_index0);
      ColliderRec* c1 = ColliderOf(m->getBody1(), p.m_index1);
      if (!c0 || !c1) continue;
      ContactImpact c;
      c.a = ObjectRef(&c0->comp->object());
      c.b = ObjectRef(&c1->comp->object());
      if (c0->owner) c.aBody = ObjectRef(&c0->owner->comp->object());
      if (c1->owner) c.bBody = ObjectRef(&c1->owner->comp->object());
      c.point = FromBt(p.getPositionWorldOnA());
      c.impulse = impulse;
      out.push_back(c);
    }
  }

  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
               RaycastHit& hit) override {
    const Vec3 dir = Normalize(direction);
    const float length = std::min(maxDistance, kMaxRayLength);
    if (dir == Vec3::Zero() || !(length > 0.0f)) return false;
    Sync();
    world_->updateAabbs();
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * length);
    SolidRayCallback cb(from, to);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    ColliderRec* c = ColliderOf(cb.m_collisionObject, cb.childIndex);
    if (!c) return false;
    hit.collider = c->comp;
    hit.point = FromBt(cb.m_hitPointWorld);
    hit.normal = Normalize(FromBt(cb.m_hitNormalWorld));
    hit.distance = cb.m_closestHitFraction * length;
    return true;
  }

 private:
  struct Pair {
    uint64_t key = 0;  // the two colliders' serials, lower first
    uint32_t seen = 0;  // order found this step, so the first sighting wins
    TriggerEvent event;
  };
  using Pairs = std::vector<Pair>;  // sorted by key

  BodyRec* Find(const RigidBody* rb) const {
    auto it = bodyOf_.find(rb);
    return it == bodyOf_.end() ? nullptr : it->second;
  }

  // --- registration

  // Hierarchy order, without recursion (trees may nest thousands deep).
  // Records already known are queued again: a body joining above them may
  // have changed what they belong to.
  void Register(SceneObject& root, uint32_t batch) {
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
      SceneObject& o = *stack.back();
      stack.pop_back();
      for (const auto& comp : o.components()) {
        if (auto* rb = dynamic_cast<RigidBody*>(comp.get())) {
          RegisterBody(*rb, batch);
        } else if (auto* col = dynamic_cast<Collider*>(comp.get())) {
          RegisterCollider(*col, batch);
        } else if (auto* joint = dynamic_cast<Joint*>(comp.get())) {
          if (jointOf_.count(joint)) continue;
          auto j = std::make_unique<JointRec>();
          j->comp = joint;
          j->obj = ObjectRef(&o);
          j->batch = batch;
          jointOf_[joint] = j.get();
          joints_.push_back(std::move(j));
        }
      }
      stack.insert(stack.end(), o.children().rbegin(), o.children().rend());
    }
  }

  PhysicsLink& LinkOf(SceneObject& o) {
    if (!o.physicsLink()) {
      auto link = std::make_unique<PhysicsLink>();
      link->object = ObjectRef(&o);
      o.SetPhysicsLink(link.get());
      links_.emplace(&o, std::move(link));
    }
    return *o.physicsLink();
  }

  template <class Rec>
  void Unlink(std::vector<Rec*> PhysicsLink::*list, Rec* r, SceneObject* o) {
    if (!o || !o->physicsLink()) return;
    linksChanged_ = true;
    PhysicsLink& link = *o->physicsLink();
    auto& v = link.*list;
    v.erase(std::remove(v.begin(), v.end(), r), v.end());
    if (link.bodies.empty() && link.colliders.empty()) {
      o->SetPhysicsLink(nullptr);
      links_.erase(o);
    }
  }

  void MarkBody(BodyRec* b) {
    if (b->queued) return;
    b->queued = true;
    dirtyBodies_.push_back(b);
  }

  void MarkCollider(ColliderRec* c) {
    if (c->queued) return;
    c->queued = true;
    dirtyColliders_.push_back(c);
  }

  // The shape of `b` must be built again from its members.
  void ShapeChanged(BodyRec* b) {
    b->dirty = true;
    MarkBody(b);
  }

  void RegisterBody(RigidBody& rb, uint32_t batch) {
    if (BodyRec* known = Find(&rb)) {
      MarkBody(known);
      return;
    }
    auto b = std::make_unique<BodyRec>();
    b->serial = nextSerial_++;
    b->batch = batch;
    b->comp = &rb;
    b->object = &rb.object();
    b->obj = ObjectRef(b->object);
    bodyOf_[&rb] = b.get();
    LinkOf(rb.object()).bodies.push_back(b.get());
    linksChanged_ = true;
    MarkBody(b.get());
    bodies_.push_back(std::move(b));
  }

  void MakeBody(BodyRec& b) {
    b.empty = std::make_unique<btEmptyShape>();
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b.empty.get());
    b.body = std::make_unique<btRigidBody>(info);
    b.body->setUserPointer(&b);
    b.body->setUserIndex(kBodyTag);
    // Gravity is set per body, or joining the world would undo useGravity.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    ConfigureMode(b, b.comp->isKinematic());
  }

  void RegisterCollider(Collider& c, uint32_t batch) {
    if (auto it = colliderOf_.find(&c); it != colliderOf_.end()) {
      MarkCollider(it->second);
      return;
    }
    ShapeDims::Kind kind;
    if (dynamic_cast<BoxCollider*>(&c)) {
      kind = ShapeDims::kBox;
    } else if (dynamic_cast<SphereCollider*>(&c)) {
      kind = ShapeDims::kSphere;
    } else if (dynamic_cast<CapsuleCollider*>(&c)) {
      kind = ShapeDims::kCapsule;
    } else {
      return;
    }
    auto r = std::make_unique<ColliderRec>();
    r->comp = &c;
    r->obj = ObjectRef(&c.object());
    r->serial = nextSerial_++;
    r->batch = batch;
    r->kind = kind;
    r->fields = FieldsOf(*r);
    colliderOf_[&c] = r.get();
    LinkOf(c.object()).colliders.push_back(r.get());
    linksChanged_ = true;
    MarkCollider(r.get());
    colliders_.push_back(std::move(r));
  }

  static ColliderFields FieldsOf(const ColliderRec& r) {
    ColliderFields f;
    f.center = r.comp->center;
    f.trigger = r.comp->isTrigger();
    switch (r.kind) {
      case ShapeDims::kBox: f.size = static_cast<const BoxCollider*>(r.comp)->size; break;
      case ShapeDims::kSphere: f.radius = static_cast<const SphereCollider*>(r.comp)->radius; break;
      case ShapeDims::kCapsule: {
        const auto* cap = static_cast<const CapsuleCollider*>(r.comp);
        f.radius = cap->radius;
        f.height = cap->height;
        f.direction = cap->direction;
        break;
      }
    }
    return f;
  }

  // What ApplyProperties would change, or a mode switch written as a field.
  static bool BodyFieldsChanged(const BodyRec& b) {
    const RigidBody& comp = *b.comp;
    if (comp.isKinematic() != b.kinematic) return true;
    if (!b.kinematic && std::max(comp.mass, 1e-6f) != b.mass) return true;
    return (comp.useGravity ? 1 : 0) != b.gravity || comp.linearDamping != b.linearDamping ||
           comp.angularDamping != b.angularDamping;
  }

  // Removes every record whose component `gone` names, with what hangs on
  // it; the pairs they were in end as exits on the next step.
  template <class Pred>
  void Drop(Pred gone) {
    for (auto& j : joints_)
      if (gone(j->comp, j->obj)) DropConstraint(*j);
    joints_.erase(std::remove_if(joints_.begin(), joints_.end(),
                                 [&](const std::unique_ptr<JointRec>& j) {
                                   if (!gone(j->comp, j->obj)) return false;
                                   jointOf_.erase(j->comp);
                                   return true;
                                 }),
                  joints_.end());

    std::unordered_set<const BodyRec*> deadBodies;
    for (auto& b : bodies_)
      if (gone(b->comp, b->obj)) deadBodies.insert(b.get());
    if (!deadBodies.empty())
      for (auto& j : joints_)
        if (deadBodies.count(j->a) || deadBodies.count(j->b)) DropConstraint(*j);

    std::unordered_set<const ColliderRec*> deadColliders;
    for (auto& c : colliders_) {
      if (gone(c->comp, c->obj)) {
        Leave(*c);
        if (c->shape) graveyard_.push_back(std::move(c->shape));
        deadColliders.insert(c.get());
      } else if (deadBodies.count(c->owner)) {
        // It stays, so it must find its place again (static, or another body's).
        if (c->place == ColliderRec::kChild) c->place = ColliderRec::kOut;
        c->owner = nullptr;
        MarkCollider(c.get());
      }
    }
    if (deadBodies.empty() && deadColliders.empty()) return;
    // No queue or shape keeps a pointer to a record about to go.
    dirtyColliders_.erase(std::remove_if(dirtyColliders_.begin(), dirtyColliders_.end(),
                                         [&](ColliderRec* c) { return deadColliders.count(c) != 0; }),
                          dirtyColliders_.end());
    dirtyBodies_.erase(std::remove_if(dirtyBodies_.begin(), dirtyBodies_.end(),
                                      [&](BodyRec* b) { return deadBodies.count(b) != 0; }),
                       dirtyBodies_.end());
    colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(),
                                    [&](const std::unique_ptr<ColliderRec>& c) {
                                      if (!deadColliders.count(c.get())) return false;
                                      colliderOf_.erase(c->comp);
                                      Unlink(&PhysicsLink::colliders, c.get(), c->obj.Get());
                                      return true;
                                    }),
                     colliders_.end());

    bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(),
                                 [&](std::unique_ptr<BodyRec>& b) {
                                   if (!deadBodies.count(b.get())) return false;
                                   if (b->inWorld) world_->removeRigidBody(b->body.get());
                                   bodyOf_.erase(b->comp);
                                   Unlink(&PhysicsLink::bodies, b.get(), b->obj.Get());
                                   return true;
                                 }),
                  bodies_.end());
  }

  void DropConstraint(JointRec& j) {
    if (j.inWorld) world_->removeConstraint(j.constraint.get());
    j.inWorld = false;
    j.constraint.reset();
    j.a = j.b = nullptr;
  }

  // --- reconciling with the scene

  // Scene objects are freed only after RemoveTree (Scene::ProcessDestroyQueue),
  // so every record's component is alive here.
  void Sync() {
    Reconcile(nextBatch_, nextBatch_);
    graveyard_.clear();
  }

  // Syncs the queued records as if the trees of batches `first` to `last`
  // had joined one by one, each followed by a full pass: for each batch, the
  // queued colliders up to it, then the queued bodies up to it, each in
  // registration order, then the joints. Records that changed nothing Bullet
  // knows of are not visited; visiting them would make no call, or calls
  // that set what is already set.
  void Reconcile(uint32_t first, uint32_t last) {
    // Fields are written directly by behaviours and the inspector.
    for (size_t i = 0; i < bodies_.size(); ++i) {
      Ahead(bodies_, i, [](const BodyRec& r) { return static_cast<const void*>(r.comp); });
      BodyRec* b = bodies_[i].get();
      if (!b->queued && BodyFieldsChanged(*b)) MarkBody(b);
    }
    for (size_t i = 0; i < colliders_.size(); ++i) {
      Ahead(colliders_, i, [](const ColliderRec& r) { return static_cast<const void*>(r.comp); });
      ColliderRec* c = colliders_[i].get();
      if (!c->queued && !(FieldsOf(*c) == c->fields)) MarkCollider(c);
    }

    auto bySerial = [](const auto* x, const auto* y) { return x->serial < y->serial; };
    std::sort(dirtyColliders_.begin(), dirtyColliders_.end(), bySerial);
    std::sort(dirtyBodies_.begin(), dirtyBodies_.end(), bySerial);
    size_t ci = 0, bi = 0, sortedBodies = dirtyBodies_.size();
    pendingJoints_.clear();
    for (uint32_t batch = first;; ++batch) {
      for (; ci < dirtyColliders_.size() && dirtyColliders_[ci]->batch <= batch; ++ci) {
        dirtyColliders_[ci]->queued = false;
        SyncCollider(*dirtyColliders_[ci]);
      }
      // Colliders may have queued bodies of earlier trees: they go in order.
      if (dirtyBodies_.size() > sortedBodies) {
        std::sort(dirtyBodies_.begin() + static_cast<std::ptrdiff_t>(bi), dirtyBodies_.end(), bySerial);
        sortedBodies = dirtyBodies_.size();
      }
      for (; bi < dirtyBodies_.size() && dirtyBodies_[bi]->batch <= batch; ++bi) {
        dirtyBodies_[bi]->queued = false;
        SyncBody(*dirtyBodies_[bi]);
      }
      if (batch == first) {
        for (auto& j : joints_) {
          if (j->batch > batch) continue;
          SyncJoint(*j);
          if (!j->inWorld) pendingJoints_.push_back(j.get());
        }
      } else {
        // A later tree only adds bodies, so only links still waiting for
        // one can change.
        for (JointRec* j : pendingJoints_)
          if (j->batch <= batch) SyncJoint(*j);
        pendingJoints_.erase(std::remove_if(pendingJoints_.begin(), pendingJoints_.end(),
                                            [](const JointRec* j) { return j->inWorld; }),
                             pendingJoints_.end());
      }
      if (batch >= last) break;
    }
    dirtyColliders_.erase(dirtyColliders_.begin(), dirtyColliders_.begin() + static_cast<std::ptrdiff_t>(ci));
    dirtyBodies_.erase(dirtyBodies_.begin(), dirtyBodies_.begin() + static_cast<std::ptrdiff_t>(bi));
  }

  void Leave(ColliderRec& c) {
    if (c.place == ColliderRec::kTrigger || c.place == ColliderRec::kStatic)
      world_->removeCollisionObject(c.standalone.get());
    if (c.place == ColliderRec::kTrigger) --triggersInWorld_;
    if (c.place == ColliderRec::kChild && c.owner) {
      auto& m = c.owner->members;
      m.erase(std::remove(m.begin(), m.end(), &c), m.end());
      ShapeChanged(c.owner);
    }
    c.place = ColliderRec::kOut;
    linksChanged_ = true;
  }

  static btTransform WorldPose(const ColliderRec& c) {
    const SceneObject& o = c.comp->object();
    return MakePose(o.TransformPoint(c.comp->center), o.rotation());
  }

  // Walks local poses up to the body, so the result does not pick up
  // rounding from the body's own world pose.
  static btTransform RelativePose(const ColliderRec& c, const BodyRec& b) {
    const SceneObject* top = &b.comp->object();
    const SceneObject* o = &c.comp->object();
    Vec3 p = c.comp->center;
    Quat q = Quat::Identity();
    while (o && o != top) {
      p = o->localPosition() + o->localRotation() * Scale(o->localScale(), p);
      q = o->localRotation() * q;
      o = o->parent();
    }
    p = Scale(top->lossyScale(), p);
    return MakePose(p, Normalize(q));
  }

  void SyncCollider(ColliderRec& c) {
    ColliderRec::Place want = ColliderRec::kOut;
    BodyRec* owner = nullptr;
    bool rebuild = false;
    c.fields = FieldsOf(c);
    // Read the pose even when out of the world: a record off the queue must
    // have fresh caches, or a later change above it would go unheard.
    (void)c.comp->object().position();
    if (Alive(c.obj)) {
      owner = Find(c.comp->attachedBody());
      want = c.comp->isTrigger() ? ColliderRec::kTrigger
                                 : (owner ? ColliderRec::kChild : ColliderRec::kStatic);
      const ShapeDims dims = DimsOf(*c.comp);
      if (!c.shape || dims != c.dims) {
        rebuild = true;
        c.dims = dims;
      }
    }
    if (want != c.place || owner != c.owner || rebuild) {
      Leave(c);
      if (rebuild) {
        // A compound may still point at the old shape until its body rebuilds.
        if (c.shape) graveyard_.push_back(std::move(c.shape));
        c.shape = MakeShape(c.dims);
      }
      c.owner = owner;
      c.place = want;
      linksChanged_ = true;
      if (want == ColliderRec::kChild) {
        auto& m = owner->members;
        m.insert(std::upper_bound(m.begin(), m.end(), &c,
                                  [](const ColliderRec* x, const ColliderRec* y) {
                                    return x->serial < y->serial;
                                  }),
                 &c);
        ShapeChanged(owner);
      }
      if (want == ColliderRec::kTrigger || want == ColliderRec::kStatic) AddStandalone(c);
    }
    if (c.place == ColliderRec::kTrigger || c.place == ColliderRec::kStatic) {
      const btTransform t = WorldPose(c);
      c.standalone->setWorldTransform(t);
      c.standalone->setInterpolationWorldTransform(t);
    } else if (c.place == ColliderRec::kChild) {
      const btTransform t = RelativePose(c, *owner);
      if (!(t == c.childPose)) {
        c.childPose = t;
        if (!owner->dirty) {
          if (owner->compound && !owner->direct) {
            owner->compound->updateChildTransform(c.childIndex, t);
          } else {
            ShapeChanged(owner);
          }
        }
      }
    }
  }

  void AddStandalone(ColliderRec& c) {
    if (!c.standalone) {
      c.standalone = std::make_unique<btCollisionObject>();
      c.standalone->setUserPointer(&c);
      c.standalone->setUserIndex(kColliderTag);
    }
    btCollisionObject* o = c.standalone.get();
    o->setCollisionShape(c.shape.get());
    if (c.place == ColliderRec::kTrigger) {
      o->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
      // A sensor group that sees everything lets a kinematic trigger meet
      // static volumes, which the default filters never pair; awake, so the
      // dispatcher never skips it.
      o->forceActivationState(DISABLE_DEACTIVATION);
      world_->addCollisionObject(o, btBroadphaseProxy::SensorTrigger, btBroadphaseProxy::AllFilter);
      ++triggersInWorld_;
    } else {
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      o->forceActivationState(ISLAND_SLEEPING);
      world_->addCollisionObject(o, btBroadphaseProxy::StaticFilter,
                                 btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
  }

  void RebuildShape(BodyRec& b) {
    std::vector<ColliderRec*> members = b.members;
    if (b.compound) graveyard_.push_back(std::move(b.compound));
    b.direct = false;
    if (members.empty()) {
      b.body->setCollisionShape(b.empty.get());
    } else if (members.size() == 1 && members[0]->childPose == btTransform::getIdentity()) {
      // One centred collider: its own shape gives exact inertia (a ball rolls
      // like a ball), which a compound's box estimate would not.
      b.direct = true;
      members[0]->childIndex = 0;
      b.body->setCollisionShape(members[0]->shape.get());
    } else {
      b.compound = std::make_unique<btCompoundShape>();
      for (size_t i = 0; i < members.size(); ++i) {
        members[i]->childIndex = static_cast<int>(i);
        b.compound->addChildShape(members[i]->childPose, members[i]->shape.get());
      }
      b.body->setCollisionShape(b.compound.get());
    }
    b.children = std::move(members);
    b.dirty = false;
    b.mass = -1.0f;  // inertia follows the shape
  }

  // Only while out of the world: Bullet files bodies by mode when they join.
  void ConfigureMode(BodyRec& b, bool kinematic) {
    btRigidBody* rb = b.body.get();
    const btVector3 zero(0, 0, 0);
    if (kinematic) {
      rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
      rb->setMassProps(0.0f, zero);
      rb->updateInertiaTensor();
      rb->forceActivationState(DISABLE_DEACTIVATION);
    } else {
      rb->setCollisionFlags(rb->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT |
                                                        btCollisionObject::CF_STATIC_OBJECT));
      rb->forceActivationState(ACTIVE_TAG);
      rb->setDeactivationTime(0.0f);
    }
    // It was following its object (or held still): no momentum carries over.
    rb->setLinearVelocity(zero);
    rb->setAngularVelocity(zero);
    rb->clearForces();
    b.kinematic = kinematic;
    b.mass = -1.0f;
  }

  void ApplyProperties(BodyRec& b) {
    btRigidBody* rb = b.body.get();
    const RigidBody& comp = *b.comp;
    const float mass = std::max(comp.mass, 1e-6f);
    const int8_t gravity = comp.useGravity ? 1 : 0;
    if (!b.kinematic && mass != b.mass) {
      btVector3 inertia(0, 0, 0);
      if (b.children.empty()) {
        // Nothing to measure: a half-metre ball's inertia keeps it sane.
        inertia.setValue(0.1f * mass, 0.1f * mass, 0.1f * mass);
      } else {
        rb->getCollisionShape()->calculateLocalInertia(mass, inertia);
      }
      rb->setMassProps(mass, inertia);
      rb->updateInertiaTensor();
      b.mass = mass;
    }
    if (gravity != b.gravity) {
      rb->setGravity(comp.useGravity ? gravity_ : btVector3(0, 0, 0));
      b.gravity = gravity;
    }
    if (comp.linearDamping != b.linearDamping || comp.angularDamping != b.angularDamping) {
      rb->setDamping(comp.linearDamping, comp.angularDamping);
      b.linearDamping = comp.linearDamping;
      b.angularDamping = comp.angularDamping;
    }
  }

  void Teleport(BodyRec& b, const SceneObject& o) {
    const btTransform t = MakePose(o.position(), o.rotation());
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    b.lastPos = o.position();
    b.lastRot = o.rotation();
    b.wroteBack = false;  // the next write-back is never skipped
    if (!b.kinematic) b.body->activate(true);
  }

  void SyncBody(BodyRec& b) {
    (void)b.comp->object().position();  // fresh caches, as for colliders
    const bool alive = Alive(b.obj);
    const bool kinematic = b.comp->isKinematic();
    if (b.dirty || kinematic != b.kinematic || alive != b.inWorld) {
      const bool wasIn = b.inWorld;
      const bool switching = kinematic != b.kinematic;
      if (b.inWorld) world_->removeRigidBody(b.body.get());
      b.inWorld = false;
      if (b.dirty) RebuildShape(b);
      if (switching) ConfigureMode(b, kinematic);
      ApplyProperties(b);
      if (alive) {
        if (!wasIn || switching) Teleport(b, b.comp->object());
        if (b.kinematic) {
          world_->addRigidBody(b.body.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
        } else {
          world_->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
        }
        b.inWorld = true;
      }
    } else {
      ApplyProperties(b);
    }
    if (!b.inWorld) return;
    const SceneObject& o = b.comp->object();
    if (b.kinematic) {
      // The interpolation pose still holds the last step's, so Bullet derives
      // the velocity this move implies and pushes what it meets accordingly.
      b.body->setWorldTransform(MakePose(o.position(), o.rotation()));
    } else if (o.position() != b.lastPos || o.rotation() != b.lastRot) {
      Teleport(b, o);
    }
  }

  void SyncJoint(JointRec& j) {
    BodyRec* a = nullptr;
    BodyRec* b = nullptr;
    bool want = Alive(j.obj);
    if (want) {
      a = Find(OwnOrAncestorBody(j.comp->object()));
      if (j.comp->connectedBody.IsSet()) {
        b = Find(j.comp->connectedBody.Get());
        want = b != nullptr && b->inWorld;
      }
      want = want && a && a != b && a->inWorld;
    }
    if (j.constraint && want && (a != j.a || b != j.b)) DropConstraint(j);
    if (!want) {
      if (j.inWorld) world_->removeConstraint(j.constraint.get());
      j.inWorld = false;
      return;
    }
    if (!j.constraint) Build(j, *a, b);
    if (!j.inWorld) {
      // Linked bodies overlap at the joint by design.
      world_->addConstraint(j.constraint.get(), true);
      j.inWorld = true;
    }
  }

  // Frames come from the poses at the moment the link forms, so it holds the
  // bodies as they are rather than snapping them together.
  void Build(JointRec& j, BodyRec& a, BodyRec* b) {
    const Joint& jc = *j.comp;
    const SceneObject& o = jc.object();
    btRigidBody& rbA = *a.body;
    btRigidBody& rbB = b ? *b->body : btTypedConstraint::getFixedBody();
    const btTransform poseA = rbA.getWorldTransform();
    const btTransform poseB = b ? rbB.getWorldTransform() : btTransform::getIdentity();
    const btVector3 anchor = ToBt(o.TransformPoint(jc.anchor));
    const btVector3 axis = ToBt(o.rotation() * Normalize(jc.axis));
    auto frames = [&](int column, btTransform& fa, btTransform& fb) {
      const btTransform world(BasisAlong(axis, column), anchor);
      fa = poseA.inverse() * world;
      fb = poseB.inverse() * world;
    };
    btTransform fa, fb;
    if (jc.kind == "hinge") {
      frames(2, fa, fb);  // Bullet hinges turn about the frames' z axis
      auto hinge = std::make_unique<btHingeConstraint>(rbA, rbB, fa, fb);
      hinge->setLimit(jc.lowerLimit * kDegToRad, jc.upperLimit * kDegToRad);
      j.constraint = std::move(hinge);
    } else if (jc.kind == "cone") {
      frames(0, fa, fb);  // and cones twist about x
      auto cone = std::make_unique<btConeTwistConstraint>(rbA, rbB, fa, fb);
      cone->setLimit(jc.swing * kDegToRad, jc.swing * kDegToRad, jc.twist * kDegToRad);
      j.constraint = std::move(cone);
    } else if (jc.kind == "fixed") {
      frames(0, fa, fb);
      j.constraint = std::make_unique<btFixedConstraint>(rbA, rbB, fa, fb);
    } else {
      j.constraint = std::make_unique<btPoint2PointConstraint>(rbA, rbB, poseA.inverse() * anchor,
                                                               poseB.inverse() * anchor);
    }
    j.a = &a;
    j.b = b;
  }

  // --- after the step

  void WriteBack() {
    if (linksChanged_) {
      for (auto& b : bodies_) b->quiet = Quiet(*b);
      linksChanged_ = false;
    }
    // Hierarchy order: a parent's pose is final before its children's
    // world poses are turned into local ones.
    for (size_t i = 0; i < bodies_.size(); ++i) {
      // Bullet's pose and the object ahead, and nearer still the object's
      // link to this world, which the pose change reads.
      Ahead(bodies_, i, [](const BodyRec& r) {
        __builtin_prefetch(&r.body->getWorldTransform());
        return static_cast<const void*>(r.object);
      });
      BodyRec* b = bodies_[i].get();
      if (!b->inWorld || b->kinematic) continue;
      SceneObject& o = *b->object;
      const btTransform& t = b->body->getWorldTransform();
      // A root whose body has not moved (asleep, say) would be given exactly
      // the pose it has; a child's could round differently, so it always is.
      // The object is where the body was last put or left: the sync before
      // the step saw to that.
      const bool root = !o.parent();
      if (root && b->wroteBack && t == b->written) continue;
      b->written = t;
      b->wroteBack = true;
      writingBack_ = b;
      const Vec3 p = FromBt(t.getOrigin());
      const Quat q = Normalize(FromBt(t.getRotation()));
      o.SetWorldPose(p, q);
      writingBack_ = nullptr;
      // A root's world pose is the local one just set.
      b->lastPos = root ? p : o.position();
      b->lastRot = root ? q : o.rotation();
    }
  }

  // Whether writing `b`'s pose back can leave the world's records alone.
  bool Quiet(const BodyRec& b) const {
    const PhysicsLink* link = b.object->physicsLink();
    if (!link || link->bodies.size() != 1) return false;
    for (const ColliderRec* c : link->colliders)
      if (c->owner != &b || c->place != ColliderRec::kChild) return false;
    return true;
  }

  // The passes over every record each step are bound by memory once the
  // records no longer fit in the cache (thousands of bodies): each record,
  // and what it points to, is asked for a few records ahead of its turn.
  template <class Rec, class Next>
  static void Ahead(const std::vector<std::unique_ptr<Rec>>& recs, size_t i, Next next) {
    constexpr size_t kNear = 8, kFar = 16;
    if (i + kFar < recs.size()) __builtin_prefetch(recs[i + kFar].get());
    if (i + kNear < recs.size()) __builtin_prefetch(next(*recs[i + kNear]));
  }

  static ColliderRec* ColliderOf(const btCollisionObject* o, int childIndex) {
    if (o->getUserIndex() == kColliderTag) return static_cast<ColliderRec*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyTag) return nullptr;
    auto* b = static_cast<BodyRec*>(o->getUserPointer());
    if (b->children.empty()) return nullptr;
    if (b->direct) return b->children[0];
    if (childIndex < 0 || childIndex >= static_cast<int>(b->children.size())) return nullptr;
    return b->children[static_cast<size_t>(childIndex)];
  }

  void EndPairsOfDestroyed(std::vector<TriggerEvent>& events) override {
    auto doomed = [](const ObjectRef& r) {
      const SceneObject* o = r.Get();
      return o && o->destroyPending();
    };
    auto kept = pairs_.begin();
    for (auto p = pairs_.begin(); p != pairs_.end(); ++p) {
      if (doomed(p->event.a) || doomed(p->event.b)) {
        TriggerEvent e = p->event;
        e.kind = TriggerEvent::kExit;
        events.push_back(e);
      } else {
        *kept++ = *p;
      }
    }
    pairs_.erase(kept, pairs_.end());
  }

  // Only manifolds with a trigger side are looked at: a trigger is the one
  // kind of object without contact response, and the dispatcher keeps those
  // manifolds apart as they are made.
  void CollectTriggers(std::vector<TriggerEvent>& events) {
    now_.clear();
    // With no trigger in the world there is no trigger manifold either; only
    // the pairs of the last step can still end.
    if (triggersInWorld_ == 0 && pairs_.empty()) return;
    for (btPersistentManifold* m : dispatcher_->triggerManifolds()) {
      // Points of one manifold nearly always name the same two colliders
      // (they differ only between parts of a compound); the first counts.
      uint64_t last = 0;
      for (int k = 0; k < m->getNumContacts(); ++k) {
        const btManifoldPoint& p = m->getContactPoint(k);
        if (p.getDistance() >= 0.0f) continue;
        ColliderRec* c0 = ColliderOf(m->getBody0(), p.m_index0);
        ColliderRec* c1 = ColliderOf(m->getBody1(), p.m_index1);
        if (!c0 || !c1 || c0 == c1) continue;
        if (c0->place != ColliderRec::kTrigger && c1->place != ColliderRec::kTrigger) continue;
        if (c0->owner == c1->owner) continue;  // both static, or parts of one body
        if (c1->serial < c0->serial) std::swap(c0, c1);
        const uint64_t key = (static_cast<uint64_t>(c0->serial) << 32) | c1->serial;
        if (key == last) continue;
        last = key;
        Pair pair;
        pair.key = key;
        pair.seen = static_cast<uint32_t>(now_.size());
        pair.event.a = ObjectRef(&c0->comp->object());
        pair.event.b = ObjectRef(&c1->comp->object());
        if (c0->owner) pair.event.aBody = ObjectRef(&c0->owner->comp->object());
        if (c1->owner) pair.event.bBody = ObjectRef(&c1->owner->comp->object());
        now_.push_back(pair);
      }
      // Points kept from this step would only be re-measured along their old
      // normals next step, not found again; for triggers, which nothing
      // solves against, only what each step's detection finds should count.
      // Nothing reads the manifold between here and the next detection.
      m->clearManifold();
    }
    std::sort(now_.begin(), now_.end(), [](const Pair& x, const Pair& y) {
      return x.key != y.key ? x.key < y.key : x.seen < y.seen;
    });
    now_.erase(std::unique(now_.begin(), now_.end(),
                           [](const Pair& x, const Pair& y) { return x.key == y.key; }),
               now_.end());
    // Both lists are sorted by serial pair: one merge gives every kind in order.
    auto p = pairs_.begin();
    auto n = now_.begin();
    while (p != pairs_.end() || n != now_.end()) {
      if (n == now_.end() || (p != pairs_.end() && p->key < n->key)) {
        TriggerEvent e = p->event;  // the refs it had, even if since destroyed
        e.kind = TriggerEvent::kExit;
        events.push_back(e);
        ++p;
      } else {
        TriggerEvent e = n->event;
        if (p != pairs_.end() && p->key == n->key) {
          e.kind = TriggerEvent::kStay;
          ++p;
        } else {
          e.kind = TriggerEvent::kEnter;
        }
        events.push_back(e);
        ++n;
      }
    }
    pairs_.swap(now_);
  }

  btVector3 gravity_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<TriggerDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<btDiscreteDynamicsWorld> world_;

  // Registration order throughout: it is the order of every pass.
  std::vector<std::unique_ptr<BodyRec>> bodies_;
  std::vector<std::unique_ptr<ColliderRec>> colliders_;
  std::vector<std::unique_ptr<JointRec>> joints_;
  // Look-ups only; never iterated, so pointer order cannot leak into results.
  std::unordered_map<const RigidBody*, BodyRec*> bodyOf_;
  std::unordered_map<const Collider*, ColliderRec*> colliderOf_;
  std::unordered_map<const Joint*, JointRec*> jointOf_;
  std::unordered_map<const SceneObject*, std::unique_ptr<PhysicsLink>> links_;
  std::vector<std::unique_ptr<btCollisionShape>> graveyard_;
  // Records to sync; sorted by serial before each pass.
  std::vector<ColliderRec*> dirtyColliders_;
  std::vector<BodyRec*> dirtyBodies_;
  std::vector<JointRec*> pendingJoints_;  // while trees join: links not formed yet
  BodyRec* writingBack_ = nullptr;
  bool linksChanged_ = true;  // a link or a collider's place changed: judge Quiet again
  uint32_t nextSerial_ = 1;
  uint32_t nextBatch_ = 1;
  int triggersInWorld_ = 0;
  Pairs pairs_;  // touching at the end of the last step
  Pairs now_;    // this step's, kept to reuse its memory
};

}  // namespace

std::unique_ptr<PhysicsWorld> CreatePhysicsWorld(const PhysicsSettings& settings) {
  return std::make_unique<BulletWorld>(settings);
}

}  // namespace plat
