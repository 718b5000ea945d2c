/*
 * Turns one held pointer into a ride and a launch: frame ticks set the flag, and physics steps
 * turn it into motion. The speed built up while holding sets the strength of the impulse on
 * release. A "Gate" trigger starts a counted sequence that replaces normal riding until it runs
 * out. The launch and the end of that sequence both restore normal time and switch to cam2.
 */
#include "levels/tap/motor_cycle.h"

#include "characters/ragdoll_members.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void MotorCycle::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("speed", speed);
  f.Add("max", max);
  f.Add("Bike", Bike).Required().Needs<plat::RigidBody>().Needs<plat::BoxCollider>();
  f.Add("Banana", Banana).Required().Needs<BananaRag>();
  f.Add("wheelf", wheelf).Required();
  f.Add("wheelb", wheelb).Required();
  f.Add("cam1", cam1).Required();
  f.Add("cam2", cam2).Required();
  f.Add("cam3", cam3).Required();
  f.Add("tflag", tflag);
}

void MotorCycle::StartHook() {
  speed = 1.0f;
  SetActive(cam2, false);
  SetActive(cam3, false);
}

void MotorCycle::Roll() {
  object().Translate(object().forward() * 0.1f * speed);
  if (SceneObject* w = wheelb.Get()) w->RotateSelf({speed, 0.0f, 0.0f});
  if (SceneObject* w = wheelf.Get()) w->RotateSelf({speed, 0.0f, 0.0f});
}

void MotorCycle::FrameTick() {
  const plat::Input& in = scene().input();
  if (in.PointerHeld() && flag == 0) flag = 1;
  if (in.PointerReleased() && flag == 1) Launch();
}

void MotorCycle::Launch() {
  flag = 0;
  if (SceneObject* bike = Bike.Get()) {
    bike->SetParent(nullptr);
    // A kinematic body does not respond to impulses, so this comes before AddImpulse. The push
    // follows this object's forward axis, not the bike's; at speed 2 its factor is 2 * 20 = 40.
    if (auto* rb = bike->Get<plat::RigidBody>()) rb->SetKinematic(false);
    if (auto* box = bike->Get<plat::BoxCollider>()) box->SetTrigger(false);
    if (auto* rb = bike->Get<plat::RigidBody>()) rb->AddImpulse(object().forward() * speed * 20.0f);
  }
  if (SceneObject* banana = Banana.Get()) {
    banana->SetParent(nullptr);
    if (auto* rag = banana->Get<BananaRag>()) rag->PushRug();
  }
  SetActive(cam1, false);
  SetActive(cam3, false);
  SetActive(cam2, true);
  scene().SetTimeScale(1.0f);
}

void MotorCycle::PhysicsStep() {
  if (tflag != 0) {
    // TriggerEnter sets 1 and the count rises before the test for 40, so 39 steps run, pitching by
    // 39 * 3 = 117.
    tflag += 1;
    Roll();
    object().RotateSelf({3.0f, 0.0f, 0.0f});
    object().Translate(Vec3::Up() * 0.15f);
    if (tflag == 40) {
      scene().SetTimeScale(1.0f);
      tflag = 0;
      SetActive(cam3, false);
      SetActive(cam2, true);
    }
  } else if (flag == 1) {
    // Tested before the multiply, so speed can end up to 1% above max: with max 3, growth from 1
    // stops after 111 steps near 3.02.
    if (speed < max) speed *= 1.01f;
    Roll();
  }
}

void MotorCycle::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("Gate")) return;
  tflag = 1;
  scene().SetTimeScale(0.25f);
  SetActive(cam2, false);
  SetActive(cam1, false);
  SetActive(cam3, true);
}

}  // namespace game
