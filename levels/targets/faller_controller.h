#pragma once
// The falling character of the fall-and-catch level: its ragdoll switch
// (whose controller the scene sets) and its fall states. The intro wobble
// turns it ragdoll for a while and puts it back; at the drop it either sinks
// gently into the catcher's arms and is carried, or falls as a ragdoll.

#include "characters/ragdoll_switch.h"
#include "platform/scene/component.h"

namespace game {

class FallerController : public plat::Behaviour {
  PLAT_COMPONENT(FallerController)
 public:
  // Fall states kept in `flag`; 4..100 count the intro fall's steps.
  static constexpr int32_t kRest = 0;
  static constexpr int32_t kSinking = 1;
  static constexpr int32_t kOnGround = 2;
  static constexpr int32_t kCarried = 3;
  static constexpr int32_t kIntroFall = 4;

  plat::CompRef<plat::Animator> animCon;  // set in the scene, not looked up
  int32_t flag = 0;
  plat::ObjectRef target;  // the pose whose rotation the caught faller takes
  plat::Vec3 iniPos;
  plat::CompRef<plat::RigidBody> Body;
  plat::ObjectRef poli;  // the catcher

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

  void SetRagdoll(bool isEnabled);
  void PushRagdoll() {}  // deliberately does nothing
  void StaFal();  // the intro fall
  void FinSuc();  // the caught drop
  void FinFal();  // the missed drop

 private:
  BodyList ragdollRigidbodies;
};

}  // namespace game
