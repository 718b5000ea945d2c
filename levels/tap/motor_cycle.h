#pragma once
// The motorcycle level. Holding the pointer rolls the bike forward and
// speeds it up; the release cuts the bike loose and throws the banana man.
// Riding into the gate plays a slow-motion pitch-and-rise shot.

#include "platform/scene/component.h"
#include "platform/core/handle.h"

namespace game {

class MotorCycle : public plat::Behaviour {
  PLAT_COMPONENT(MotorCycle)
 public:
  int32_t flag = 0;  // 1 while the pointer is held
  float speed = 0.0f;
  float max = 0.0f;
  plat::ObjectRef Bike;
  plat::ObjectRef Banana;
  plat::ObjectRef wheelf;
  plat::ObjectRef wheelb;
  plat::ObjectRef cam1;
  plat::ObjectRef cam2;
  plat::ObjectRef cam3;
  int32_t tflag = 0;  // gate sequence count; 0 when not running

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

 private:
  void Roll();
  void Launch();
};

}  // namespace game
