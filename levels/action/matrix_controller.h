#pragma once
// The bullet-time figure. The waist bend and the countdown join this class
// with its level; here it has its ragdoll switch, whose four arm bodies are
// physical from the start.

#include "characters/ragdoll_switch.h"
#include "platform/component.h"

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
  void SetRagdoll(bool isEnabled);
  // Ragdoll, then a push backward on the body that was hit only.
  void PushRagdoll(plat::SceneObject& hit);

 private:
  BodyList ragdollRigidbodies;
};

}  // namespace game
