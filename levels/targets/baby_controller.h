#pragma once
// The baby under the balloons: its ragdoll switch, and the trigger that
// tells the level what touched it. A "red" hazard stops the bunch and
// scorches the rescue; a dart (spent or not) stops the bunch and pins the
// baby. A hazard and a dart in the same touch leave it pinned.

#include "characters/ragdoll_switch.h"
#include "platform/scene/component.h"
#include "platform/core/handle.h"

namespace game {

class BalloonController;
class RescueController;

class BabyController : public RagdollSwitch {
  PLAT_COMPONENT(BabyController)
 public:
  int32_t count = 0;  // scene value, not read
  plat::CompRef<BalloonController> bc;
  plat::CompRef<RescueController> rc;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override { StandardStart(); }
  void PushRug() { SetRagdoll(true); }  // ragdoll only, no force
  void TriggerEnter(plat::SceneObject& other) override;
};

}  // namespace game
