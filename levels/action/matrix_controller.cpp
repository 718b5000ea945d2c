/*
 * Bends a figure's waist on a tap and turns the figure into a ragdoll when it is hit. flag is the
 * clock of the bend: zero waits for a tap, positive values bend and negative values straighten.
 * StartHook saves the rest pose and the bodies that the later steps rely on.
 */
#include "levels/action/matrix_controller.h"

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace game {

void matrixController::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("rarm", rarm).Required();
  f.Add("larm", larm).Required();
  f.Add("rel", rel).Required();
  f.Add("lel", lel).Required();
  f.Add("waist", waist).Required();
  f.Add("target", target);
  f.Add("iniRot", iniRot).Runtime();
}

void matrixController::StartHook() {
  if (plat::SceneObject* w = waist.Get()) iniRot = w->rotation();
  ragdollRigidbodies = CollectBodies(object());
  SetRagdoll(false);
}

void matrixController::FrameTick() {
  // Taps while bending or straightening do not count.
  if (scene().input().PointerPressed() && flag == 0) flag = 1;
}

void matrixController::PhysicsStep() {
  plat::SceneObject* w = waist.Get();
  if (flag >= 1) {
    // A tap's 1 reaches 50 on the 49th step, which also moves it on to -2; -50 comes on the 97th
    // step and frees the figure for another tap.
    ++flag;
    plat::SceneObject* pose = target.Get();
    if (w && pose) w->SetRotation(plat::Nlerp(w->rotation(), pose->rotation(), 0.1f));
    // The turning step also takes the first step back.
    if (flag == 50) flag = -1;
  }
  if (flag < 0) {
    --flag;
    if (w) w->SetRotation(plat::Nlerp(w->rotation(), iniRot, 0.1f));
    if (flag == -50) {
      flag = 0;
      // Blending by a tenth never quite arrives, so the rest pose is set exactly.
      if (w) w->SetRotation(iniRot);
    }
  }
}

void matrixController::SetRagdoll(bool isEnabled) {
  SwitchBodiesKinematicOnly(ragdollRigidbodies, isEnabled);
  // Must follow the common switch, which would make any of these bodies it collected kinematic
  // again.
  for (const auto* arm : {&rarm, &larm, &rel, &lel})
    if (plat::RigidBody* rb = arm->Get()) rb->SetKinematic(false);
}

void matrixController::PushRagdoll(plat::SceneObject& hit) {
  SetRagdoll(true);
  if (plat::RigidBody* rb = hit.Get<plat::RigidBody>())
    rb->AddImpulse(object().forward() * -70.0f);
}

}  // namespace game
