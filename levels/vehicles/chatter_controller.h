#pragma once
// A pedestrian of the door level: knocked down once, counted once.

#include "characters/ragdoll_switch.h"
#include "levels/vehicles/door_controller.h"
#include "platform/component.h"

namespace game {

class ChatterController : public RagdollSwitch {
  PLAT_COMPONENT(ChatterController)
 public:
  plat::CompRef<DoorController> dc;
  int32_t isFin = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PushRug();
};

}  // namespace game
