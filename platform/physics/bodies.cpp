// Building Bullet's objects from the records: collision shapes, bodies,
// their modes and mass properties, and standalone colliders.

#include <cmath>

#include "platform/physics/bullet_world.h"

namespace plat::bullet {

namespace {

// Keeps degenerate shapes (zero scale, zero size) out of the narrow phase.
constexpr float kMinExtent = 1e-4f;

Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float Axis(const Vec3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

}  // namespace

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

void BulletWorld::MakeBody(BodyRec& b) {
  b.empty = std::make_unique<btEmptyShape>();
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, b.empty.get());
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b);
  b.body->setUserIndex(kBodyTag);
  // Gravity is set per body, or joining the world would undo useGravity.
  b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  ConfigureMode(b, b.comp->isKinematic());
}

void BulletWorld::Leave(ColliderRec& c) {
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

void BulletWorld::AddStandalone(ColliderRec& c) {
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

void BulletWorld::RebuildShape(BodyRec& b) {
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
void BulletWorld::ConfigureMode(BodyRec& b, bool kinematic) {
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

void BulletWorld::ApplyProperties(BodyRec& b) {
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

void BulletWorld::Teleport(BodyRec& b, const SceneObject& o) {
  const btTransform t = MakePose(o.position(), o.rotation());
  b.body->setWorldTransform(t);
  b.body->setInterpolationWorldTransform(t);
  b.lastPos = o.position();
  b.lastRot = o.rotation();
  b.wroteBack = false;  // the next write-back is never skipped
  unwritten_.push_back(&b);
  if (!b.kinematic) b.body->activate(true);
}

}  // namespace plat::bullet
