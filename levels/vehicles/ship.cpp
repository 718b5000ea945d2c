/*
 * Drives a ship by small repeated impulses, a cannon that reads the ship's state, and the ball it
 * fires. The ship's isFin is the link: the "fin" zone sets it and the cannon then stops counting
 * and firing.
 */
#include "levels/vehicles/ship.h"

#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void ShipControll::DeclareFields(plat::Fields& f) {
  f.Add("rb", rb).Runtime();
  f.Add("buffer", buffer).Runtime();
  f.Add("isFin", isFin).Runtime();
}

void ShipControll::StartHook() {
  rb = plat::CompRef<plat::RigidBody>(object().Get<plat::RigidBody>());
  if (plat::RigidBody* body = rb.Get()) body->AddImpulse(Vec3::Forward() * -0.5f);
}

void ShipControll::PhysicsStep() {
  ++buffer;
  if (buffer == 30) {
    // Still nudged once stopped: a kinematic body takes no impulse.
    if (plat::RigidBody* body = rb.Get()) body->AddImpulse(Vec3::Forward() * -0.15f);
    buffer = 0;
  }
}

void ShipControll::TriggerEnter(SceneObject& other) {
  if (other.CompareTag("end")) scene().Destroy(&object());
  if (other.CompareTag("fin")) {
    // Becoming kinematic drops the drift at once; isFin alone would not halt the body.
    if (plat::RigidBody* body = rb.Get()) body->SetKinematic(true);
    isFin = 1;
  }
}

void FireController::DeclareFields(plat::Fields& f) {
  f.Add("firePoint", firePoint);
  f.Add("buffer", buffer).Runtime();
  f.Add("sc", sc).Required();
}

void FireController::StartHook() { buffer = 0; }

void FireController::PhysicsStep() {
  // A ship removed by its end zone reads as stopped: the cannon went with it.
  ShipControll* ship = sc.Get();
  if (!ship || ship->isFin != 0) return;
  ++buffer;
  // Fires on the 201st step and starts again from 0. While the ship is stopped the counter stands
  // still.
  if (buffer < 201) return;
  const Vec3 muzzle = object().position();
  scene().Spawn("Exp", muzzle);
  if (SceneObject* ball = scene().Spawn("Taihou", muzzle)) {
    if (auto* body = ball->Get<plat::RigidBody>()) {
      // Equal impulses forward and up send the ball off at 45 degrees when the cannon is level.
      body->AddImpulse(object().forward() * 13.0f);
      body->AddImpulse(Vec3::Up() * 13.0f);
    }
  }
  buffer = 0;
}

void TaihouController::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("Water")) return;
  // The splash needs the ball to be below 1.2, but touching water removes it at any height.
  if (object().position().y < 1.2f) scene().Spawn("Splash", object().position());
  scene().Destroy(&object());
}

}  // namespace game
