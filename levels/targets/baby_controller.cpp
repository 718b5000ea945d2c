#include "levels/targets/baby_controller.h"

#include "platform/scene_object.h"

namespace game {

void BabyController::DeclareFields(plat::Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("count", count);
}

void BabyController::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  SetRagdoll(false);
}

void BabyController::SetRagdoll(bool isEnabled) {
  SwitchBodies(ragdollRigidbodies, animCon, isEnabled);
}

void BabyController::PushRug() { SetRagdoll(true); }

}  // namespace game
