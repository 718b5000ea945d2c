#pragma once
// The door level's motorbike: it waits, steers onto its riding line by two
// way-points, then rides the line again and again. Meeting the door zone
// just as the door swings open is the crash: effects, a shake, the bike
// flung sideways as a free body and the rider thrown after it.

#include "characters/ragdoll_members.h"
#include "levels/vehicles/door_controller.h"
#include "platform/scene/component.h"

namespace game {

class BikeController : public plat::Behaviour {
  PLAT_COMPONENT(BikeController)
 public:
  int32_t flag = 0;  // 0 riding, 1 crashed
  plat::CompRef<BikerMove> bm;
  plat::ObjectRef biker;
  float speed = 0.0f;
  plat::CompRef<DoorController> dc;
  plat::Vec3 inipos;
  plat::ObjectRef smoke;
  int32_t kens = 0;  // 0 waiting / to the first way-point, 1 to the second, 2 riding
  plat::ObjectRef inipos1;
  plat::Quat inirot;
  plat::ObjectRef inipos2;
  int32_t kcount = 0;
  int32_t scount = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

 private:
  // Faces the way-point and moves `step` toward it; true once within 0.1.
  bool Approach(const plat::ObjectRef& point, float step);
};

}  // namespace game
