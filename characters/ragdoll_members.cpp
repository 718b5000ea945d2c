#include "characters/ragdoll_members.h"

#include "platform/scene.h"

namespace game {

using plat::Fields;
using plat::Vec3;

namespace {
plat::CompRef<plat::Animator> OwnAnimator(plat::Behaviour& b) {
  return plat::CompRef<plat::Animator>(b.object().Get<plat::Animator>());
}
}  // namespace

// ---- BananaRag

void BananaRag::DeclareFields(Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
}

void BananaRag::StartHook() {
  animCon = OwnAnimator(*this);
  ragdollRigidbodies = CollectBodies(object());
  SetRagdoll(false);
}

void BananaRag::SetRagdoll(bool isEnabled) { SwitchBodies(ragdollRigidbodies, animCon, isEnabled); }

void BananaRag::PushRug() {
  SetRagdoll(true);
  x = scene().random().RangeFloat(300.0f, 400.0f);
  Vec3 forward = object().forward();
  for (const auto& ref : ragdollRigidbodies) {
    if (plat::RigidBody* rb = ref.Get()) {
      rb->AddImpulse(forward * x);
      rb->AddImpulse(Vec3::Up() * x * 1.2f);
    }
  }
}

// ---- RugCon

void RugCon::DeclareFields(Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("count", count);
}

void RugCon::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  animCon = OwnAnimator(*this);
  SetRagdoll(false);
}

void RugCon::SetRagdoll(bool isEnabled) { SwitchBodies(ragdollRigidbodies, animCon, isEnabled); }

void RugCon::PushRug() { SetRagdoll(true); }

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
  animCon = OwnAnimator(*this);
  SetRagdoll(false, 0);
}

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

// ---- Rider2

void Rider2::DeclareFields(Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
}

void Rider2::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  animCon = OwnAnimator(*this);
  SetRagdoll(false);
}

void Rider2::SetRagdoll(bool isEnabled) { SwitchBodies(ragdollRigidbodies, animCon, isEnabled); }

void Rider2::PushRug() {
  SetRagdoll(true);
  PushBodies(ragdollRigidbodies, Vec3::Forward() * 50.0f);
}

// ---- RiderController

void RiderController::DeclareFields(Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
}

void RiderController::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  animCon = OwnAnimator(*this);
  SetRagdoll(false);
}

void RiderController::SetRagdoll(bool isEnabled) {
  SwitchBodies(ragdollRigidbodies, animCon, isEnabled);
}

void RiderController::PushRug() {
  SetRagdoll(true);
  plat::Random& r = scene().random();
  x = r.RangeFloat(-5.0f, 5.0f);
  y = r.RangeFloat(-5.0f, 5.0f);
  z = r.RangeFloat(-5.0f, 5.0f);
  PushBodies(ragdollRigidbodies, Vec3(x, y, z) * 5.0f);
}

// ---- BikerMove

void BikerMove::DeclareFields(Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("flag", flag);
  f.Add("cam1", cam1);
  f.Add("cam2", cam2).Required();
  f.Add("count", count);
}

void BikerMove::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  animCon = OwnAnimator(*this);
  SetRagdoll(false);
}

void BikerMove::PhysicsStep() {
  count -= 1;
  if (count == 0)
    if (plat::SceneObject* c = cam2.Get()) c->SetActive(false);
}

void BikerMove::SetRagdoll(bool isEnabled) { SwitchBodies(ragdollRigidbodies, animCon, isEnabled); }

void BikerMove::PushRug(const Vec3& dire) {
  if (plat::SceneObject* c = cam2.Get()) c->SetActive(true);
  SetRagdoll(true);
  PushBodies(ragdollRigidbodies, dire * 10.0f);
}

// ---- DiverRagdoll

void DiverRagdoll::DeclareFields(Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
}

void DiverRagdoll::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  animCon = OwnAnimator(*this);
  SetRagdoll(false);
}

void DiverRagdoll::SetRagdoll(bool isEnabled) {
  SwitchBodies(ragdollRigidbodies, animCon, isEnabled);
}

void DiverRagdoll::PushRug() {
  SetRagdoll(true);
  plat::Random& r = scene().random();
  x = r.RangeFloat(-20.0f, 20.0f);
  y = r.RangeFloat(-10.0f, 0.0f);
  z = r.RangeFloat(0.0f, 100.0f);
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
