#pragma once
// The dodgeball thrower: runs with the stick, picks a ball up by touching it,
// and once the player stands still turns to the enemy and throws.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace game {

class DogeController : public plat::Behaviour {
  PLAT_COMPONENT(DogeController)
 public:
  plat::CompRef<plat::Joystick> fj;
  plat::Vec2 movementInput;
  plat::Vec3 dir;
  plat::CompRef<plat::Animator> anim;
  float speed = 0.0f;
  plat::ObjectRef cc;      // carried from the scene, not read
  float gravity = 10.0f;   // carried, not read
  int32_t isDie = 0;       // carried, not read
  int32_t flagA = 0;
  float ax = 0.0f;
  float ay = 0.0f;
  plat::ObjectRef firePoint;
  plat::ObjectRef temp;    // the ball in hand
  int32_t isBall = 0;      // 0 empty, 1 holding, 2..9 throwing
  plat::ObjectRef enemy;
  int32_t bcount = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

 private:
  plat::Vec3 moveDirection;  // carried, not read
  void SetAnim(const char* name, bool v);
};

}  // namespace game
