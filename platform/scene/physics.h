#pragma once
// Rigid bodies, colliders and joints as components, and the physics world
// interface the runtime steps. The world's implementation (on Bullet) lives
// behind this header; nothing here names a physics library type.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/scene/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/pool.h"

namespace plat {

class PhysicsWorld;
class SceneObject;

// What scene files may set (bench/physics_limits measures where the
// simulation goes wrong; docs/scene-format.md has the figures). Against a
// 1 kg body a ball stays sound up to 1e7 kg; past 1e8 it sinks through, from
// 1e21 the poses turn NaN. The range keeps any two bodies within 1e7.
constexpr float kMinMass = 1e-3f;
constexpr float kMaxMass = 1e4f;
// Sizes, centres and anchors (m): bounds past about 1e6 overflow and the
// body is dropped from the simulation.
constexpr float kMaxColliderSize = 1e4f;

struct Bounds {
  Vec3 min, max;
  Vec3 center() const { return (min + max) * 0.5f; }
  Vec3 size() const { return max - min; }
};

class RigidBody : public Component {
  PLAT_POOLED(RigidBodyPool())
  PLAT_COMPONENT(RigidBody)
 public:
  float mass = 1.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  bool useGravity = true;

  void DeclareFields(Fields& f) override;

  bool isKinematic() const { return kinematic_; }
  // Kinematic bodies follow their object's transform; physical ones are moved
  // by the simulation and write their pose back to the object.
  void SetKinematic(bool kinematic);
  // Impulse force mode: an instant change of momentum, so light bodies gain
  // more speed. Has no effect on a kinematic body.
  void AddImpulse(const Vec3& impulse);
  Vec3 velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 angularVelocity() const;

 private:
  bool kinematic_ = false;
};

class Collider : public Component {
  PLAT_POOLED(ColliderPool())
  Vec3 center;  // offset in the object's local space

  bool isTrigger() const { return trigger_; }
  void SetTrigger(bool trigger);
  // The rigid body this collider moves with: on its own object or the nearest
  // ancestor that has one; null for static colliders.
  RigidBody* attachedBody() const;
  // World-space axis-aligned bounds.
  virtual Bounds bounds() const = 0;
  // Closest point on or in the collider to `point` (the point itself if inside).
  virtual Vec3 ClosestPoint(const Vec3& point) const = 0;

 protected:
  void DeclareCommon(Fields& f);
  bool trigger_ = false;
};

class BoxCollider : public Collider {
  PLAT_COMPONENT(BoxCollider)
 public:
  Vec3 size{1.0f, 1.0f, 1.0f};  // local, before the object's scale
  void DeclareFields(Fields& f) override;
  Bounds bounds() const override;
  Vec3 ClosestPoint(const Vec3& point) const override;
};

class SphereCollider : public Collider {
  PLAT_COMPONENT(SphereCollider)
 public:
  float radius = 0.5f;
  void DeclareFields(Fields& f) override;
  Bounds bounds() const override;
  Vec3 ClosestPoint(const Vec3& point) const override;
  float worldRadius() const;
};

class CapsuleCollider : public Collider {
  PLAT_COMPONENT(CapsuleCollider)
 public:
  float radius = 0.5f;
  float height = 2.0f;    // end to end, caps included
  int32_t direction = 1;  // local axis of the capsule: 0 = x, 1 = y, 2 = z
  void DeclareFields(Fields& f) override;
  Bounds bounds() const override;
  Vec3 ClosestPoint(const Vec3& point) const override;
  // World-space end points of the core segment and the world radius.
  void Segment(Vec3& a, Vec3& b, float& worldRadius) const;
};

// Links this object's rigid body to `connectedBody` at `anchor` (local to this
// object). `kind` "ball" turns freely, "hinge" turns about `axis` within the limits,
// "cone" swings within `swing` degrees and twists within `twist`, "fixed" holds.
class Joint : public Component {
  PLAT_COMPONENT(Joint)
 public:
  std::string kind = "ball";  // "type" is taken by the component type in scene files
  CompRef<RigidBody> connectedBody;
  Vec3 anchor;
  Vec3 axis{1.0f, 0.0f, 0.0f};
  float lowerLimit = -45.0f;
  float upperLimit = 45.0f;
  float swing = 45.0f;
  float twist = 20.0f;
  void DeclareFields(Fields& f) override;
};

struct RaycastHit {
  Collider* collider = nullptr;
  Vec3 point;
  Vec3 normal;
  float distance = 0.0f;
};

struct TriggerEvent {
  enum Kind { kEnter, kStay, kExit };
  Kind kind = kEnter;
  // The two colliders' objects; a pair is reported once, a before b.
  ObjectRef a, b;
  // Objects of the rigid bodies the colliders move with (unset for static ones).
  ObjectRef aBody, bBody;
};

// Two solid colliders that came into contact in the last step.
struct ContactImpact {
  ObjectRef a, b;          // the colliders' objects
  ObjectRef aBody, bBody;  // objects of the rigid bodies they move with (unset for static ones)
  Vec3 point;              // where the hardest of the new points is, in world space
  float impulse = 0.0f;    // newton seconds, over the contact's points new this step
};

struct PhysicsSettings {
  Vec3 gravity{0.0f, -9.81f, 0.0f};
};

class PhysicsWorld {
 public:
  virtual ~PhysicsWorld() = default;

  // Registers every body, collider and joint of the tree, in hierarchy order,
  // and brings them into the simulation at once.
  virtual void AddTree(SceneObject& root) = 0;
  // The same for a whole level: one pass that brings the trees in, one after
  // the other, in the order given.
  virtual void AddTrees(const std::vector<SceneObject*>& roots) = 0;
  // Unregisters a tree that is being destroyed.
  virtual void RemoveTree(SceneObject& root) = 0;

  // Whether any body, collider or joint of the object is in this world.
  virtual bool Registered(const SceneObject& object) const = 0;
  // The object's pose, activity, parent or pending destruction changed (the
  // object calls this for itself when it has a physics link).
  virtual void ObjectChanged(SceneObject& object) = 0;
  virtual void OnKinematicChanged(RigidBody& body) = 0;
  virtual void OnTriggerChanged(Collider& collider) = 0;
  virtual void AddImpulse(RigidBody& body, const Vec3& impulse) = 0;
  virtual Vec3 Velocity(const RigidBody& body) const = 0;
  virtual void SetVelocity(RigidBody& body, const Vec3& v) = 0;
  virtual Vec3 AngularVelocity(const RigidBody& body) const = 0;

  // One fixed step: kinematic bodies and colliders take their objects' poses
  // (inactive ones leave the world), the simulation advances by `dt`,
  // physical bodies write their poses back, and the trigger pairs of this
  // step are appended to `events` in a stable order.
  virtual void Step(float dt, std::vector<TriggerEvent>& events) = 0;

  // Ends, with an exit event each, the touching trigger pairs that have a
  // side waiting to be destroyed, while both sides can still be named: an
  // object removed between steps would otherwise leave its pairs to end on
  // the next step, when it no longer exists to be reported.
  virtual void EndPairsOfDestroyed(std::vector<TriggerEvent>& events) = 0;

  // Replaces `out` with the contacts of the last step that are new and took
  // at least `minImpulse`, in a stable order. Only reads what the step left:
  // the sounds of impacts ask for it, and it changes nothing simulated. A
  // world that cannot tell reports none.
  virtual void CollectImpacts(float minImpulse, std::vector<ContactImpact>& out) {
    (void)minImpulse;
    out.clear();
  }

  // Nearest solid collider along the ray; trigger volumes are not hit.
  virtual bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                       RaycastHit& hit) = 0;
};

std::unique_ptr<PhysicsWorld> CreatePhysicsWorld(const PhysicsSettings& settings);

}  // namespace plat
