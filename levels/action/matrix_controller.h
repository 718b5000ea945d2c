#pragma once
// The bullet-time figure: a tap bends its waist back toward the `target`
// pose and straightens it again; its ragdoll switch keeps the four arm
// bodies physical from the start.

#include "characters/ragdoll_switch.h"
#include "platform/scene/component.h"

namespace game {

class matrixController : public plat::Behaviour {
  PLAT_COMPONENT(matrixController)
 public:
  int32_t flag = 0;
  plat::CompRef<plat::RigidBody> rarm;
  plat::CompRef<plat::RigidBody> larm;
  plat::CompRef<plat::RigidBody> rel;
  plat::CompRef<plat::RigidBody> lel;
  plat::ObjectRef waist;
  plat::ObjectRef target;
  plat::Quat iniRot;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
  void SetRagdoll(bool isEnabled);
  // Ragdoll, then a push backward on the body that was hit only.
  void PushRagdoll(plat::SceneObject& hit);

 private:
  BodyList ragdollRigidbodies;
};

}  // namespace game
