#pragma once
// The ragdoll switches that are nothing but a switch: each flips its
// character between animated and ragdoll and pushes it in its own way.

#include <vector>

#include "characters/ragdoll_switch.h"
#include "platform/scene/component.h"

namespace game {

// The banana man: thrown forward and up; `x` is the size of the last push.
class BananaRag : public RagdollWithPushVector {
  PLAT_COMPONENT(BananaRag)
 public:
  void PushRug();
};

// Switched to ragdoll by other behaviours; its push adds no force.
class RugCon : public RagdollSwitch {
  PLAT_COMPONENT(RugCon)
 public:
  int32_t count = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override { StandardStart(); }
  void PushRug() { SetRagdoll(true); }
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

class Rider2 : public RagdollWithPushVector {
  PLAT_COMPONENT(Rider2)
 public:
  void PushRug();
};

class RiderController : public RagdollWithPushVector {
  PLAT_COMPONENT(RiderController)
 public:
  void PushRug();
};

// The door level's rider: the push shows the chase camera, and a countdown
// set in the scene hides that camera again.
class BikerMove : public RagdollSwitch {
  PLAT_COMPONENT(BikerMove)
 public:
  int32_t flag = 0;
  plat::ObjectRef cam1;
  plat::ObjectRef cam2;
  int32_t count = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override { StandardStart(); }
  void PhysicsStep() override;
  void PushRug(const plat::Vec3& dire);
};

class DiverRagdoll : public RagdollWithPushVector {
  PLAT_COMPONENT(DiverRagdoll)
 public:
  void PushRug();
  void PushRugx();  // a weak random push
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
  const BodyList& bodies() const { return ragdollRigidbodies; }

 private:
  BodyList ragdollRigidbodies;
  std::vector<plat::ObjectRef> Voxels;  // kept from the figure's set-up; nothing fills it
};

}  // namespace game
