#pragma once
// The bullet-time clock and its bullets: a countdown cuts the cameras and
// fires the first bullet, then one every 149 steps; a bullet that touches
// the figure knocks it back as a ragdoll.

#include "platform/scene/component.h"
#include "platform/core/handle.h"

namespace game {

class MatrixController1 : public plat::Behaviour {
  PLAT_COMPONENT(MatrixController1)
 public:
  plat::ObjectRef cam1;  // carried, not read
  plat::ObjectRef cam2;  // off when the countdown passes 351
  plat::ObjectRef cam3;  // off with the first bullet
  int32_t buffer = 0;    // the countdown
  plat::ObjectRef FirePoint;
  int32_t gbuffer = 0;   // 0 until the first bullet, then 1..150

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
};

class Bullet : public plat::Behaviour {
  PLAT_COMPONENT(Bullet)
 public:
  int32_t life = 0;
  plat::ObjectRef target;  // the figure, "Player"

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

}  // namespace game
