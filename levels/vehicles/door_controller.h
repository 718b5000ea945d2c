#pragma once
// The door level's controller, on the object named "Player". Its fields are
// in place so the crowd can count knock-downs into `pcount`; the swing, the
// counter display and the finale arrive with the door level itself.

#include "characters/ragdoll_members.h"
#include "platform/component.h"
#include "platform/components.h"

namespace game {

class DoorController : public plat::Behaviour {
  PLAT_COMPONENT(DoorController)
 public:
  plat::ObjectRef Door;
  int32_t flag = 0;
  plat::Quat iniRot;
  plat::ObjectRef target;
  int32_t pcount = 0;
  int32_t precount = 0;
  plat::CompRef<plat::UIText> ctext;
  int32_t fsize = 0;
  int32_t check = 0;
  plat::ObjectRef Driver;
  plat::ObjectRef dpoint;
  int32_t bcount = 0;
  plat::ObjectRef cam3;
  plat::CompRef<BikerMove> bm;

  void DeclareFields(plat::Fields& f) override;
};

}  // namespace game
