#pragma once
// The trash throw: a press hangs a new piece of trash at its spot, holding
// charges the throw, the release throws it up and forward; meanwhile the
// stick moves an aim marker that the thrower keeps facing.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace game {

class TrashControll : public plat::Behaviour {
  PLAT_COMPONENT(TrashControll)
 public:
  plat::ObjectRef Player;
  plat::CompRef<plat::Joystick> fj;
  plat::Vec2 movementInput;
  plat::Vec3 dir;
  int32_t flagA = 0;  // not read
  float ax = 0.0f;    // carried, not read
  float ay = 0.0f;    // carried, not read
  plat::ObjectRef target;
  plat::Vec3 inipos;
  int32_t flag = 0;  // 1 while the pointer is held

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
};

class TrashThrow : public plat::Behaviour {
  PLAT_COMPONENT(TrashThrow)
 public:
  int32_t flag = 0;  // 1 while charging
  float power = 0.0f;
  int32_t trash = 0;  // carried, not read
  plat::Vec3 iniPos;
  plat::ObjectRef temp;  // the latest piece

  void DeclareFields(plat::Fields& f) override;
  void FrameTick() override;
  void PhysicsStep() override;
};

}  // namespace game
