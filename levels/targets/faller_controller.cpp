#include "levels/targets/faller_controller.h"

#include "platform/scene/scene_object.h"

namespace game {

// Switches a character between animation and ragdoll and moves it through its fall states. Callers
// start a fall with StaFal, FinSuc or FinFal, PhysicsStep advances whatever `flag` says, and the
// triggers end the fall on the catcher or the ground. StartHook must have run first, since it
// gathers the bodies that SetRagdoll switches.
void FallerController::DeclareFields(plat::Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Required();
  f.Add("flag", flag);
  f.Add("target", target).Required();
  f.Add("iniPos", iniPos).Runtime();
  f.Add("Body", Body).Runtime();
  f.Add("poli", poli).Required();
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

void FallerController::StaFal() {
  flag = kIntroFall;
  SetRagdoll(true);
}

void FallerController::FinSuc() {
  SetRagdoll(false);
  flag = kSinking;
  const plat::Vec3 p = object().position();
  // The shift is added to the current position, so a caller must place the faller first: set at x
  // 2, it sinks at x 3.5.
  object().SetPosition({p.x + 1.5f, p.y, p.z});
}

// Leaves `flag` alone: physics does the falling, and touching "ground" sets the state.
void FallerController::FinFal() { SetRagdoll(true); }

void FallerController::PhysicsStep() {
  plat::SceneObject& self = object();
  if (flag == kSinking) {
    self.Translate(plat::Vec3{0.0f, -1.0f, 0.0f} * 0.1f);
    // A fraction of 3 clamps to the whole way: the pose is taken at once.
    if (plat::SceneObject* t = target.Get())
      self.SetRotation(plat::Nlerp(self.rotation(), t->rotation(), 3.0f));
    // A kinematic body ignores gravity, so the sinking stays at 0.1 a step.
    if (plat::RigidBody* b = Body.Get()) b->SetKinematic(true);
  }
  if (flag >= kIntroFall) {
    flag += 1;
    // StaFal starts at 4, so the 97th step reaches 101 and puts the character back.
    if (flag >= 101) {
      flag = kRest;
      SetRagdoll(false);
      self.SetPosition(iniPos);
    }
  }
  if (flag == kCarried) {
    if (plat::SceneObject* p = poli.Get()) {
      const plat::Vec3 here = self.position();
      // With the catcher at y 0 and z 5 the hold point is y 1.6 and z 4.2; x stays the faller's
      // own.
      const plat::Vec3 held{here.x, p->position().y + 1.6f, p->position().z - 0.8f};
      self.SetPosition(plat::MoveTowards(here, held, 0.1f));
    }
  }
}

void FallerController::TriggerEnter(plat::SceneObject& other) {
  if (other.CompareTag("Player")) flag = kCarried;
  if (other.CompareTag("ground")) {
    SetRagdoll(true);
    flag = kOnGround;
  }
}

}  // namespace game
