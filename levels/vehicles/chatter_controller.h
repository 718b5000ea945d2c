#pragma once
// A passer-by of the door level: knocked down once, counted once, by the
// flung bike (tag "Bike") reaching its own trigger or its group's.

#include "characters/ragdoll_switch.h"
#include "levels/vehicles/door_controller.h"
#include "platform/scene/component.h"

namespace game {

class ChatterController : public RagdollSwitch {
  PLAT_COMPONENT(ChatterController)
 public:
  plat::CompRef<DoorController> dc;
  int32_t isFin = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void TriggerEnter(plat::SceneObject& other) override;
  void PushRug();
};

}  // namespace game
