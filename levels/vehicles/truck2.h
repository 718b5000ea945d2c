#pragma once
// The lunging truck of the truck-kick level. The lunge, the slow-motion cut
// and the kick join this class with that level; here it has its burst into
// parts, a kinematic-only ragdoll switch.

#include <vector>

#include "characters/ragdoll_switch.h"
#include "platform/component.h"

namespace game {

class Truck2 : public plat::Behaviour {
  PLAT_COMPONENT(Truck2)
 public:
  int32_t flag = 0;
  plat::Vec3 iniPos;
  plat::Vec3 target;
  int32_t count = 0;
  plat::ObjectRef cam1;
  std::vector<plat::ObjectRef> childs;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  plat::ObjectRef cam2;
  int32_t dflag = 0;
  int32_t dcount = 0;
  plat::ObjectRef e3;
  int32_t fflag = 0;
  int32_t ecount = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void SetRagdoll(bool isEnabled);
  void PushRug();

 private:
  BodyList ragdollRigidbodies;
};

}  // namespace game
