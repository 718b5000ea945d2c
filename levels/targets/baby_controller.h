#pragma once
// The baby under the balloons. The rescue logic (dart hits, hazards, the
// balloon bunch and the level driver) joins this class with the rescue level;
// for now it carries its ragdoll switch.

#include "characters/ragdoll_switch.h"
#include "platform/component.h"

namespace game {

class BabyController : public RagdollSwitch {
  PLAT_COMPONENT(BabyController)
 public:
  int32_t count = 0;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override { StandardStart(); }
  void PushRug() { SetRagdoll(true); }  // ragdoll only, no force
};

}  // namespace game
