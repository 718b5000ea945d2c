#pragma once
// The two balls of the ball games: the dodgeball that flies straight on once
// thrown and bounces off walls, and the football that is put back on its
// spot after a goal or a fall.

#include "platform/scene/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace game {

class ballMove : public plat::Behaviour {
  PLAT_COMPONENT(ballMove)
 public:
  int32_t isHold = 0;   // 1 once a thrower has picked it up; never reset
  int32_t isHayya = 0;  // 1 launches it
  plat::Vec3 moveDir;   // per step, before `speed`
  float speed = 0.0f;
  plat::ObjectRef r1;   // the trail shown once it flies

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

class FootballController : public plat::Behaviour {
  PLAT_COMPONENT(FootballController)
 public:
  plat::Vec3 iniPos;
  int32_t flag = 0;  // 0 free; counts up to 10 while held at iniPos

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

 private:
  void Hold(int32_t from);
};

}  // namespace game
