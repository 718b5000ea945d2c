/*
 * Declares the fields of bodies, colliders and joints and computes the colliders' geometry.
 * RigidBody holds settings and forwards impulses and velocities to the scene's PhysicsWorld, while
 * SetKinematic and SetTrigger store their flag and then notify it. Bounds and closest points are
 * worked out from the object's current transform on each call, so no shape is cached that could go
 * stale.
 */
#include "platform/scene/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/scene.h"

namespace plat {

namespace {

Vec3 Abs(const Vec3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

float Axis(const Vec3& v, int32_t i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

Vec3 UnitAxis(int32_t i) {
  return i == 0 ? Vec3::Right() : (i == 1 ? Vec3::Up() : Vec3::Forward());
}

// Lossy scale is only an approximation under rotated, non-uniformly scaled
// parents, which is all the collision shapes use too.
Vec3 ColliderCenter(const Collider& c) { return c.object().TransformPoint(c.center); }

// A ragdoll bone driven by an animation controller is posed by the animation
// system; only loose props and vehicles turning physical make news.
bool UnderAnimator(const SceneObject& o) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p->GetByTypeName("Animator")) return true;
  return false;
}

}  // namespace

// --- RigidBody

void RigidBody::DeclareFields(Fields& f) {
  f.Add("mass", mass).Limit(kMinMass, kMaxMass);
  f.Add("linearDamping", linearDamping).Min(0.0f);
  f.Add("angularDamping", angularDamping).Min(0.0f);
  f.Add("useGravity", useGravity);
  f.Add("isKinematic", kinematic_);
}

void RigidBody::SetKinematic(bool kinematic) {
  const bool wasKinematic = kinematic_;
  kinematic_ = kinematic;
  Scene& s = scene();
  // The call passes the body but not the new value, so kinematic_ must be stored before it.
  s.physics().OnKinematicChanged(*this);
  // Only a real switch from kinematic to physical is noted: repeating SetKinematic(false), or
  // calling it before the object is registered, adds nothing.
  if (wasKinematic && !kinematic && s.physics().Registered(object()) && !UnderAnimator(object()))
    s.Note("physical " + object().path());
}

void RigidBody::AddImpulse(const Vec3& impulse) { scene().physics().AddImpulse(*this, impulse); }

Vec3 RigidBody::velocity() const { return scene().physics().Velocity(*this); }

void RigidBody::SetVelocity(const Vec3& v) { scene().physics().SetVelocity(*this, v); }

Vec3 RigidBody::angularVelocity() const { return scene().physics().AngularVelocity(*this); }

// --- Collider

void Collider::DeclareCommon(Fields& f) {
  f.Add("center", center).Limit(-kMaxColliderSize, kMaxColliderSize);
  f.Add("isTrigger", trigger_);
}

void Collider::SetTrigger(bool trigger) {
  trigger_ = trigger;
  scene().physics().OnTriggerChanged(*this);
}

RigidBody* Collider::attachedBody() const {
  for (const SceneObject* o = &object(); o; o = o->parent())
    if (RigidBody* rb = o->Get<RigidBody>()) return rb;
  return nullptr;
}

void BoxCollider::DeclareFields(Fields& f) {
  DeclareCommon(f);
  f.Add("size", size).Limit(0.0f, kMaxColliderSize);
}

Bounds BoxCollider::bounds() const {
  const Vec3 c = ColliderCenter(*this);
  // Half extents in world units. Abs keeps them positive under a mirroring scale: size (2, 1, 1)
  // with scale (-3, 1, 1) gives (3, 0.5, 0.5).
  const Vec3 h = Abs(Scale(size, object().lossyScale())) * 0.5f;
  const Quat q = object().rotation();
  // Each world axis gathers the projections of the three rotated half axes.
  const Vec3 ax = Abs(q * Vec3(h.x, 0.0f, 0.0f));
  const Vec3 ay = Abs(q * Vec3(0.0f, h.y, 0.0f));
  const Vec3 az = Abs(q * Vec3(0.0f, 0.0f, h.z));
  // A unit cube turned 45 degrees about y gets 0.354 + 0.354 = 0.707 along world x, against 0.5
  // unturned.
  const Vec3 e = ax + ay + az;
  return {c - e, c + e};
}

Vec3 BoxCollider::ClosestPoint(const Vec3& point) const {
  const Vec3 c = ColliderCenter(*this);
  const Vec3 h = Abs(Scale(size, object().lossyScale())) * 0.5f;
  const Quat q = object().rotation();
  // Undoes only the offset and rotation; the scale is already in h, so local and h are both in
  // world units.
  const Vec3 local = q.Inverse() * (point - c);
  if (std::fabs(local.x) <= h.x && std::fabs(local.y) <= h.y && std::fabs(local.z) <= h.z)
    return point;  // inside: exactly the point, not a rotated round trip of it
  const Vec3 clamped{Clamp(local.x, -h.x, h.x), Clamp(local.y, -h.y, h.y),
                     Clamp(local.z, -h.z, h.z)};
  return c + q * clamped;
}

void SphereCollider::DeclareFields(Fields& f) {
  DeclareCommon(f);
  // The range reaches below zero so that a negative radius within it is raised to 0 by Min and not
  // refused.
  f.Add("radius", radius).Min(0.0f).Limit(-kMaxColliderSize, kMaxColliderSize);
}

float SphereCollider::worldRadius() const {
  const Vec3 s = Abs(object().lossyScale());
  // The largest axis scale wins, so the shape stays a sphere: radius 0.5 with scale (1, -4, 2)
  // gives 2.
  return std::fabs(radius) * std::max(s.x, std::max(s.y, s.z));
}

Bounds SphereCollider::bounds() const {
  const Vec3 c = ColliderCenter(*this);
  const float r = worldRadius();
  const Vec3 e{r, r, r};
  return {c - e, c + e};
}

Vec3 SphereCollider::ClosestPoint(const Vec3& point) const {
  const Vec3 c = ColliderCenter(*this);
  const float r = worldRadius();
  const Vec3 d = point - c;
  const float len = Length(d);
  // Also covers a point at the centre, where len is 0 and the division below would fail.
  if (len <= r) return point;
  return c + d * (r / len);
}

void CapsuleCollider::DeclareFields(Fields& f) {
  DeclareCommon(f);
  f.Add("radius", radius).Min(0.0f).Limit(-kMaxColliderSize, kMaxColliderSize);
  f.Add("height", height).Min(0.0f).Limit(-kMaxColliderSize, kMaxColliderSize);
  f.Add("direction", direction);
}

// With radius 0.5, height 2 and scale 1, half is 1 - 0.5 = 0.5, and the caps bring each end to 1
// from the centre. Scaling x by 2 on a y capsule makes the radius 1 and half 0.
void CapsuleCollider::Segment(Vec3& a, Vec3& b, float& worldRadius) const {
  // DeclareFields sets no range for direction, so it is clamped here: 7 acts as z and -1 as x.
  const int32_t axis = std::clamp<int32_t>(direction, 0, 2);
  const Vec3 s = Abs(object().lossyScale());
  // The remainder picks the two axes across the capsule: for y (1) they are z (2) and x (0).
  const float across = std::max(Axis(s, (axis + 1) % 3), Axis(s, (axis + 2) % 3));
  worldRadius = std::fabs(radius) * across;
  // A capsule shorter than its diameter is a sphere.
  const float half = std::max(0.0f, std::fabs(height) * Axis(s, axis) * 0.5f - worldRadius);
  const Vec3 c = ColliderCenter(*this);
  const Vec3 dir = object().rotation() * UnitAxis(axis);
  a = c - dir * half;
  b = c + dir * half;
}

Bounds CapsuleCollider::bounds() const {
  Vec3 a, b;
  float r = 0.0f;
  Segment(a, b, r);
  const Vec3 e{r, r, r};
  // Either end may be the lower one, depending on the rotation, so each coordinate is sorted
  // before the radius is added.
  const Vec3 lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
  const Vec3 hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
  return {lo - e, hi + e};
}

Vec3 CapsuleCollider::ClosestPoint(const Vec3& point) const {
  Vec3 a, b;
  float r = 0.0f;
  Segment(a, b, r);
  const Vec3 ab = b - a;
  const float len2 = Dot(ab, ab);
  // Position along the core, 0 at a and 1 at b. When Segment collapses to a point, len2 is 0 and
  // choosing a avoids dividing by zero.
  const float t = len2 > 0.0f ? Clamp01(Dot(point - a, ab) / len2) : 0.0f;
  const Vec3 onAxis = a + ab * t;
  const Vec3 d = point - onAxis;
  const float len = Length(d);
  if (len <= r) return point;
  return onAxis + d * (r / len);
}

// --- Joint

void Joint::DeclareFields(Fields& f) {
  f.Add("kind", kind);
  f.Add("connectedBody", connectedBody);
  f.Add("anchor", anchor).Limit(-kMaxColliderSize, kMaxColliderSize);
  f.Add("axis", axis);
  // The hinge limits are signed and so have no Min, unlike swing and twist.
  f.Add("lowerLimit", lowerLimit);
  f.Add("upperLimit", upperLimit);
  f.Add("swing", swing).Min(0.0f);
  f.Add("twist", twist).Min(0.0f);
}

}  // namespace plat
