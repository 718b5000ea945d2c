#pragma once
// The banana man's slide and jump: hold to slide toward the target, let go
// to jump on a counted curve; a "Goal" ends it with a short slide-out, an
// "object" turns him into a ragdoll and cuts to the second view. And the
// plain runner that starts on the first tap.

#include "characters/ragdoll_members.h"
#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class BananamanJump : public plat::Behaviour {
  PLAT_COMPONENT(BananamanJump)
 public:
  plat::CompRef<plat::Animator> animCon;
  int32_t flag = 0;  // 0 waiting, 1 sliding, 2 jumping
  plat::ObjectRef target;
  float speed = 0.0f;
  float uspeed = 0.0f;  // vertical factor, positive up
  int32_t check = 0;    // 1 from the top of the jump
  int32_t fin = 0;      // steps since landing, from 1
  plat::CompRef<plat::ParticleEffect> ps;
  plat::CompRef<RugCon> rc;
  plat::ObjectRef cam1;
  plat::ObjectRef cam2;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

 private:
  void SetAnim(const char* name, bool v);
};

class BananaController : public plat::Behaviour {
  PLAT_COMPONENT(BananaController)
 public:
  int32_t flag = 0;  // 1 once running
  plat::CompRef<plat::Animator> animCon;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
};

}  // namespace game
