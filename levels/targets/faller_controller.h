#pragma once
// The falling character of the fall-and-catch level. Its fall states, the
// catch and the carry join this class with that level; here it has its
// ragdoll switch, whose controller the scene sets.

#include "characters/ragdoll_switch.h"
#include "platform/component.h"

namespace game {

class FallerController : public plat::Behaviour {
  PLAT_COMPONENT(FallerController)
 public:
  plat::CompRef<plat::Animator> animCon;  // set in the scene, not looked up
  int32_t flag = 0;
  plat::ObjectRef target;
  plat::Vec3 iniPos;
  plat::CompRef<plat::RigidBody> Body;
  plat::ObjectRef poli;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void SetRagdoll(bool isEnabled);
  void PushRagdoll() {}  // deliberately does nothing

 private:
  BodyList ragdollRigidbodies;
};

}  // namespace game
