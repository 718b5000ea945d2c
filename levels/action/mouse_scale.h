#pragma once
// On the mouse model: once the model enters the zone tagged "hall" it
// shrinks away, and the heart shows 29 steps later.

#include "platform/scene/component.h"
#include "platform/core/handle.h"

namespace game {

class MouseScale : public plat::Behaviour {
  PLAT_COMPONENT(MouseScale)
 public:
  int32_t isFin = 0;   // 1 once the model is in the "hall" zone
  int32_t buffer = 0;  // heart delay; counts on for good once started
  plat::ObjectRef heart;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

}  // namespace game
