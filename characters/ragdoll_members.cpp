/*
 * Switches characters to ragdoll and throws them with impulses. Each push here except
 * RugConRider's makes the switch itself, before it adds any force. Random strengths come from the
 * scene's own generator and stay in x, y and z after the push.
 */
#include "characters/ragdoll_members.h"

#include "platform/scene/scene.h"

namespace game {

using plat::Fields;
using plat::Vec3;

void BananaRag::PushRug() {
  SetRagdoll(true);
  x = scene().random().RangeFloat(300.0f, 400.0f);
  Vec3 forward = object().forward();
  for (const auto& ref : ragdollRigidbodies) {
    if (plat::RigidBody* rb = ref.Get()) {
      rb->AddImpulse(forward * x);
      // Each body gets both impulses in full: x = 350 gives 350 forward and 420 up.
      rb->AddImpulse(Vec3::Up() * x * 1.2f);
    }
  }
}

void RugCon::DeclareFields(Fields& f) {
  DeclareSwitchFields(f);
  f.Add("count", count);
}

// ---- RugConRider

void RugConRider::DeclareFields(Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("count", count);
  f.Add("ColliderSet", ColliderSet).Runtime();
}

void RugConRider::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  ColliderSet = CollectCapsules(object());
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  // Has to follow the collecting above, because it works through both lists; type 0 makes the
  // capsules triggers.
  SetRagdoll(false, 0);
}

// The two arguments act independently: isEnabled drives the bodies and the parent link, type only
// the capsules. A later call with false does not restore the parent.
void RugConRider::SetRagdoll(bool isEnabled, int32_t type) {
  SwitchBodies(ragdollRigidbodies, animCon, isEnabled);
  for (const auto& ref : ColliderSet)
    if (plat::CapsuleCollider* c = ref.Get()) c->SetTrigger(type != 1);
  if (isEnabled) object().SetParent(nullptr);
}

void RugConRider::PushRug() {
  Vec3 forward = object().forward();
  for (const auto& ref : ragdollRigidbodies) {
    if (plat::RigidBody* rb = ref.Get()) {
      rb->AddImpulse(forward * -20.0f);
      rb->AddImpulse(Vec3::Up() * 20.0f);
    }
  }
}

// ---- pushes with a vector

void Rider2::PushRug() {
  SetRagdoll(true);
  // World forward, not the character's own, so the throw ignores where it faces.
  PushBodies(ragdollRigidbodies, Vec3::Forward() * 50.0f);
}

void RiderController::PushRug() {
  SetRagdoll(true);
  plat::Random& r = scene().random();
  x = r.RangeFloat(-5.0f, 5.0f);
  y = r.RangeFloat(-5.0f, 5.0f);
  z = r.RangeFloat(-5.0f, 5.0f);
  PushBodies(ragdollRigidbodies, Vec3(x, y, z) * 5.0f);
}

void DiverRagdoll::PushRug() {
  SetRagdoll(true);
  plat::Random& r = scene().random();
  x = r.RangeFloat(-20.0f, 20.0f);
  y = r.RangeFloat(-10.0f, 0.0f);
  z = r.RangeFloat(0.0f, 100.0f);
  // After scaling, x spans -100 to 100, y -50 to 0 and z 0 to 500, so the throw has no upward
  // part.
  PushBodies(ragdollRigidbodies, Vec3(x, y, z) * 5.0f);
}

void DiverRagdoll::PushRugx() {
  SetRagdoll(true);
  plat::Random& r = scene().random();
  x = r.RangeFloat(-1.0f, 1.0f);
  y = r.RangeFloat(-1.0f, 1.0f);
  z = r.RangeFloat(0.0f, 1.0f);
  PushBodies(ragdollRigidbodies, Vec3(x, y, z));
}

// ---- BikerMove

void BikerMove::DeclareFields(Fields& f) {
  DeclareSwitchFields(f);
  f.Add("flag", flag);
  f.Add("cam1", cam1);
  f.Add("cam2", cam2).Required();
  f.Add("count", count);
}

void BikerMove::PhysicsStep() {
  count -= 1;
  // True only on the step that reaches zero: a count of 3 hides cam2 on the third step, while a
  // start of 0 goes to -1 and misses the test.
  if (count == 0)
    if (plat::SceneObject* c = cam2.Get()) c->SetActive(false);
}

void BikerMove::PushRug(const Vec3& dire) {
  if (plat::SceneObject* c = cam2.Get()) c->SetActive(true);
  SetRagdoll(true);
  PushBodies(ragdollRigidbodies, dire * 10.0f);
}

// ---- VoxelController

void VoxelController::DeclareFields(Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("Voxels", Voxels).Runtime();
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
}

void VoxelController::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  SetRagdoll(false);
}

void VoxelController::SetRagdoll(bool isEnabled) {
  // No animator is held here, so the switch is given the bodies alone.
  SwitchBodiesKinematicOnly(ragdollRigidbodies, isEnabled);
}

void VoxelController::PushRug() {
  SetRagdoll(true);
  plat::Random& r = scene().random();
  x = r.RangeFloat(-50.0f, 50.0f);
  y = r.RangeFloat(-50.0f, 50.0f);
  z = r.RangeFloat(-50.0f, 50.0f);
  PushBodies(ragdollRigidbodies, Vec3(x, y, z) * 5.0f);
}

}  // namespace game
