// Rays cast into the world, and the joints linking bodies.

#include <BulletDynamics/ConstraintSolver/btFixedConstraint.h>

#include "platform/physics/bullet_world.h"

namespace plat::bullet {

namespace {

constexpr float kDegToRad = 0.017453292519943295f;
// A ray of unlimited length would put infinities into the broad phase.
constexpr float kMaxRayLength = 1e5f;

RigidBody* OwnOrAncestorBody(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (RigidBody* rb = p->Get<RigidBody>()) return rb;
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

}  // namespace

bool BulletWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                          RaycastHit& hit) {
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

void BulletWorld::SyncJoint(JointRec& j) {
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

void BulletWorld::DropConstraint(JointRec& j) {
  if (j.inWorld) world_->removeConstraint(j.constraint.get());
  j.inWorld = false;
  j.constraint.reset();
  j.a = j.b = nullptr;
}

// Frames come from the poses at the moment the link forms, so it holds the
// bodies as they are rather than snapping them together.
void BulletWorld::Build(JointRec& j, BodyRec& a, BodyRec* b) {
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

}  // namespace plat::bullet
