#pragma once
// The Bullet world's internals, for the files of platform/physics/ alone:
// the records that tie components to Bullet's objects, and the world that
// keeps them. bullet_world.cpp says how the world and the scene stay in step.

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/scene/physics.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace plat {

namespace bullet {

// Which record a Bullet object's user pointer holds.
enum UserTag : int { kBodyTag = 1, kColliderTag = 2 };

inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform MakePose(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }

inline bool Alive(const ObjectRef& ref) {
  SceneObject* o = ref.Get();
  return o && o->activeInHierarchy() && !o->destroyPending();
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

ShapeDims DimsOf(const Collider& c);
std::unique_ptr<btCollisionShape> MakeShape(const ShapeDims& d);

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
  uint32_t watch = 0;  // index in the world's field watch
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
  bool root = true;   // its object has no parent, as last synced
  uint32_t watch = 0;  // index in the world's field watch
};

// The plain fields the check before each step compares, bit for bit, as
// they stood when they last matched what was applied: while they still
// stand so, the record has nothing to sync. Kept densely in registration
// order, so the check reads these and the components alone.
struct FieldBits {
  uint32_t v[6] = {};
  uint32_t flags = 0;  // 0 until taken: never matches
};

struct BodyWatch {
  const RigidBody* comp = nullptr;
  FieldBits bits;
};

struct ColliderWatch {
  const Collider* comp = nullptr;
  ShapeDims::Kind kind = ShapeDims::kBox;
  FieldBits bits;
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

}  // namespace bullet

// Which records an object carries, so that its changes reach them directly.
struct PhysicsLink {
  ObjectRef object;
  std::vector<bullet::BodyRec*> bodies;
  std::vector<bullet::ColliderRec*> colliders;
};

namespace bullet {

// Keeps the manifolds that have a side without contact response (a
// trigger's), so that reading the step's trigger pairs visits those alone
// rather than every contact in the world. Which side responds is fixed while
// an object is in the world (flags change only out of it), so a manifold
// keeps its kind from creation to release.
// Bullet's world, telling after each step which bodies that step can have
// moved: Bullet moves only the bodies awake while it steps, and a body it
// moved is still awake when the step ends (one falls asleep only as the next
// step begins). Its walk over the bodies at the end of a step, which without
// motion states only looks, is where they are noted.
class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  void synchronizeMotionStates() override;
  // The awake physical bodies since the last call, in no particular order;
  // false when no step has ended since.
  bool TakeAwake(std::vector<BodyRec*>& out);

 private:
  std::vector<BodyRec*> awake_;
  bool stepped_ = false;
};

class TriggerDispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;

  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
  void releaseManifold(btPersistentManifold* m) override;

  // In no particular order; each step's pairs are sorted before use.
  const std::vector<btPersistentManifold*>& triggerManifolds() const { return triggerManifolds_; }

 private:
  std::vector<btPersistentManifold*> triggerManifolds_;
  std::unordered_map<const btPersistentManifold*, size_t> slot_;  // index in the list
};

class BulletWorld final : public PhysicsWorld {
 public:
  explicit BulletWorld(const PhysicsSettings& settings);
  ~BulletWorld() override;

  bool Registered(const SceneObject& o) const override;
  void AddTree(SceneObject& root) override { AddTrees({&root}); }
  void AddTrees(const std::vector<SceneObject*>& roots) override;
  void RemoveTree(SceneObject& root) override;
  void OnKinematicChanged(RigidBody& body) override;
  void OnTriggerChanged(Collider& collider) override;
  void ObjectChanged(SceneObject& object) override;
  void AddImpulse(RigidBody& body, const Vec3& impulse) override;
  Vec3 Velocity(const RigidBody& body) const override;
  void SetVelocity(RigidBody& body, const Vec3& v) override;
  Vec3 AngularVelocity(const RigidBody& body) const override;
  void Step(float dt, std::vector<TriggerEvent>& events) override;
  bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
               RaycastHit& hit) override;
  void CollectImpacts(float minImpulse, std::vector<ContactImpact>& out) override;  // impacts.cpp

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

  // --- registering and dropping records (records.cpp)
  void Register(SceneObject& root, uint32_t batch);
  PhysicsLink& LinkOf(SceneObject& o);
  template <class Rec>
  void Unlink(std::vector<Rec*> PhysicsLink::*list, Rec* r, SceneObject* o);
  void RegisterBody(RigidBody& rb, uint32_t batch);
  void RegisterCollider(Collider& c, uint32_t batch);
  template <class Pred>
  void Drop(Pred gone);

  // --- building Bullet's objects (bodies.cpp)
  void MakeBody(BodyRec& b);
  void AddStandalone(ColliderRec& c);
  void Leave(ColliderRec& c);
  void RebuildShape(BodyRec& b);
  void ConfigureMode(BodyRec& b, bool kinematic);
  void ApplyProperties(BodyRec& b);
  void Teleport(BodyRec& b, const SceneObject& o);

  // --- reconciling with the scene before each step (sync.cpp)
  static ColliderFields FieldsOf(const ColliderRec& r);
  static bool BodyFieldsChanged(const BodyRec& b);
  void Sync();
  void Reconcile(uint32_t first, uint32_t last);
  void CheckFields();
  static btTransform WorldPose(const ColliderRec& c);
  static btTransform RelativePose(const ColliderRec& c, const BodyRec& b);
  void SyncCollider(ColliderRec& c);
  void SyncBody(BodyRec& b);

  // --- joints (rays_joints.cpp, which also casts rays)
  void SyncJoint(JointRec& j);
  void DropConstraint(JointRec& j);
  void Build(JointRec& j, BodyRec& a, BodyRec* b);

  // --- after the step (bullet_world.cpp, triggers.cpp)
  void WriteBack();
  void WriteBackBody(BodyRec& b);
  bool Quiet(const BodyRec& b) const;
  void EndPairsOfDestroyed(std::vector<TriggerEvent>& events) override;
  void CollectTriggers(std::vector<TriggerEvent>& events);

  // --- queueing records to sync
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

  btVector3 gravity_;
  std::unique_ptr<btDefaultCollisionConfiguration> config_;
  std::unique_ptr<TriggerDispatcher> dispatcher_;
  std::unique_ptr<btDbvtBroadphase> broadphase_;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
  std::unique_ptr<StepWorld> world_;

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
  // Write-back visits only what may need it when few do: the bodies the
  // step left awake, those under a parent (always written) and those put
  // somewhere since their last write-back.
  std::vector<BodyWatch> bodyWatch_;  // as bodies_
  std::vector<ColliderWatch> colliderWatch_;  // as colliders_
  bool watchStale_ = true;  // records came or went: build the watch again
  std::vector<BodyRec*> withParent_;  // in registration order
  std::vector<BodyRec*> unwritten_;
  std::vector<BodyRec*> visit_;
  bool reparented_ = false;  // a body's object gained or lost its parent
  BodyRec* writingBack_ = nullptr;
  bool linksChanged_ = true;  // a link or a collider's place changed: judge Quiet again
  uint32_t nextSerial_ = 1;
  uint32_t nextBatch_ = 1;
  int triggersInWorld_ = 0;
  Pairs pairs_;  // touching at the end of the last step
  Pairs now_;    // this step's, kept to reuse its memory
};

}  // namespace bullet

}  // namespace plat
