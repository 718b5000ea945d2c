#include "levels/targets/faller_controller.h"

#include "platform/scene_object.h"

namespace game {

void FallerController::DeclareFields(plat::Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Required();
  f.Add("flag", flag);
  f.Add("target", target);
  f.Add("iniPos", iniPos).Runtime();
  f.Add("Body", Body).Runtime();
  f.Add("poli", poli);
}

void FallerController::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  SetRagdoll(false);
  Body = plat::CompRef<plat::RigidBody>(object().Get<plat::RigidBody>());
  iniPos = object().position();
}

void FallerController::SetRagdoll(bool isEnabled) {
  SwitchBodies(ragdollRigidbodies, animCon, isEnabled);
}

}  // namespace game
