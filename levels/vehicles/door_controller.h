#pragma once
// The door level's controller, on the object named "Player": a tap swings the
// car door open and shut, the on-screen counter shows how many passers-by the
// crash has knocked down, and a hundred quiet steps after the first one the
// finale plays: the driver lets go of the door, stands at his spot and dances.

#include "characters/ragdoll_members.h"
#include "platform/scene/component.h"
#include "platform/scene/components.h"

namespace game {

class DoorController : public plat::Behaviour {
  PLAT_COMPONENT(DoorController)
 public:
  plat::ObjectRef Door;
  int32_t flag = 0;  // 0 closed; 1..50 opening; -1..-50 closing
  plat::Quat iniRot;
  plat::ObjectRef target;
  int32_t pcount = 0;
  int32_t precount = 0;
  plat::CompRef<plat::UIText> ctext;
  int32_t fsize = 0;
  int32_t check = 0;  // font pulse: 0 idle, 1..4 pulsing
  plat::ObjectRef Driver;
  plat::ObjectRef dpoint;
  int32_t bcount = 0;
  plat::ObjectRef cam3;
  plat::CompRef<BikerMove> bm;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
  // Knocks the door off its hinges: a free body given a shove backward.
  void DoorOut();

 private:
  void Finale();
  void SetText(const std::string& text);
};

}  // namespace game
