#pragma once
// The ragdoll switches that are nothing but a switch: each flips its
// character between animated and ragdoll and pushes it in its own way.

#include <vector>

#include "characters/ragdoll_switch.h"
#include "platform/component.h"

namespace game {

// The banana man: thrown forward and up.
class BananaRag : public plat::Behaviour {
  PLAT_COMPONENT(BananaRag)
 public:
  plat::CompRef<plat::Animator> animCon;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void SetRagdoll(bool isEnabled);
  void PushRug();
  const BodyList& bodies() const { return ragdollRigidbodies; }

 private:
  BodyList ragdollRigidbodies;
};

// Switched to ragdoll by other behaviours; its push adds no force.
class RugCon : public plat::Behaviour {
  PLAT_COMPONENT(RugCon)
 public:
  BodyList ragdollRigidbodies;
  plat::CompRef<plat::Animator> animCon;
  int32_t count = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void SetRagdoll(bool isEnabled);
  void PushRug();
};

// A pirate: capsule colliders that are triggers until a solid switch, and a
// switch that cuts the character loose from whatever carries it.
class RugConRider : public plat::Behaviour {
  PLAT_COMPONENT(RugConRider)
 public:
  BodyList ragdollRigidbodies;
  plat::CompRef<plat::Animator> animCon;
  int32_t count = 0;
  std::vector<plat::CompRef<plat::CapsuleCollider>> ColliderSet;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  // type 1 makes the capsules solid; any other value makes them triggers.
  void SetRagdoll(bool isEnabled, int32_t type);
  void PushRug();
};

class Rider2 : public plat::Behaviour {
  PLAT_COMPONENT(Rider2)
 public:
  plat::CompRef<plat::Animator> animCon;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void SetRagdoll(bool isEnabled);
  void PushRug();

 private:
  BodyList ragdollRigidbodies;
};

class RiderController : public plat::Behaviour {
  PLAT_COMPONENT(RiderController)
 public:
  plat::CompRef<plat::Animator> animCon;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void SetRagdoll(bool isEnabled);
  void PushRug();

 private:
  BodyList ragdollRigidbodies;
};

// The door level's rider: the push shows the chase camera, and a countdown
// set in the scene hides that camera again.
class BikerMove : public plat::Behaviour {
  PLAT_COMPONENT(BikerMove)
 public:
  plat::CompRef<plat::Animator> animCon;
  int32_t flag = 0;
  plat::ObjectRef cam1;
  plat::ObjectRef cam2;
  int32_t count = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void SetRagdoll(bool isEnabled);
  void PushRug(const plat::Vec3& dire);

 private:
  BodyList ragdollRigidbodies;
};

class DiverRagdoll : public plat::Behaviour {
  PLAT_COMPONENT(DiverRagdoll)
 public:
  plat::CompRef<plat::Animator> animCon;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void SetRagdoll(bool isEnabled);
  void PushRug();
  void PushRugx();  // a weak random push

 private:
  BodyList ragdollRigidbodies;
};

// A voxel figure: no animation controller, only kinematic flags.
class VoxelController : public plat::Behaviour {
  PLAT_COMPONENT(VoxelController)
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void SetRagdoll(bool isEnabled);
  void PushRug();

 private:
  BodyList ragdollRigidbodies;
  std::vector<plat::ObjectRef> Voxels;  // kept from the figure's set-up; nothing fills it
};

}  // namespace game
