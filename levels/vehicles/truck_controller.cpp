/*
 * Three movers for a truck level. TruckController is steered by the stick, coasts when it is let
 * go, and on hitting a bike calls the group's FinLife. EnemyMove wanders until that call sets
 * isLife, after which its steps just count down the wreck. Truck3 is separate: a tap sets it
 * rolling.
 */
#include "levels/vehicles/truck_controller.h"

#include "characters/steering.h"
#include "levels/vehicles/rider_group.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void TruckController::DeclareFields(plat::Fields& f) {
  f.Add("fj", fj).Runtime();
  f.Add("movementInput", movementInput).Runtime();
  f.Add("dir", dir).Runtime();
  f.Add("flagA", flagA).Runtime();
  f.Add("ax", ax).Runtime();
  f.Add("ay", ay).Runtime();
  f.Add("speed", speed);
  f.Add("inispeed", inispeed).Runtime();
  f.Add("cam1", cam1).Required();
  f.Add("cam2", cam2).Required();
  f.Add("ecount", ecount);
  f.Add("cflo", cflo);
}

void TruckController::StartHook() {
  fj = FindJoystick(scene());
  // Kept because coasting and slow motion both eat into speed; steering restores it from here.
  inispeed = speed;
  if (SceneObject* c = cam2.Get()) c->SetActive(false);
}

void TruckController::FrameTick() {
  SteerTick(kGroundSteering, fj.Get(), scene().input(), {movementInput, dir, flagA});
}

void TruckController::PhysicsStep() {
  plat::Scene& s = scene();
  SceneObject& self = object();
  const float ts = s.timeScale();
  // Any scale other than 1 counts as slow motion, whoever set it. The first hit takes 1 to 0.2; at
  // 0.99 per step it needs 29 steps to pass 0.15, and the next step restores 1 and the main
  // camera. Speed has by then dropped to about three quarters.
  if (ts != 1.0f) {
    // Slow motion: the truck coasts straight on, deaf to the stick.
    if (ts > 0.15f) {
      self.Translate(self.forward() * 0.25f * speed);
      speed *= 0.99f;
      s.SetTimeScale(ts * 0.99f);
    } else {
      s.SetTimeScale(1.0f);
      if (SceneObject* c = cam1.Get()) c->SetActive(true);
      if (SceneObject* c = cam2.Get()) c->SetActive(false);
    }
    return;
  }
  if (flagA == 1) {
    // Full speed returns at once, with no build-up after a coast.
    speed = inispeed;
    TurnAndAdvance(self, dir, kTruckControllerTurnRate, speed, s.fixedStep(), ax, ay);
    return;
  }
  // Reduced before the move: from speed 1 the first step covers 0.2375, and the whole coast tends
  // to 4.75 units.
  speed *= 0.95f;
  self.Translate(self.forward() * 0.25f * speed);
}

void TruckController::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("Bike")) return;
  plat::Scene& s = scene();
  // Later hits skip the camera cut and the slow motion but still knock their group down and spawn
  // both effects.
  const bool first = ecount == 0;
  ecount += 1;
  if (first) {
    if (SceneObject* c = cam1.Get()) c->SetActive(false);
    if (SceneObject* c = cam2.Get()) c->SetActive(true);
    s.SetTimeScale(s.timeScale() * 0.2f);
  }
  if (auto* group = other.Get<EnemyMove>()) group->FinLife();
  const Vec3 at = object().position();
  s.Spawn("Hitxxx", at);
  s.Spawn("Smokexx", at);
}

void EnemyMove::DeclareFields(plat::Fields& f) {
  f.Add("Bike", Bike).Required().Needs<plat::RigidBody>();
  f.Add("Rider", Rider).Required().Needs<RiderController>();
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
  f.Add("life", life);
  f.Add("target", target).Runtime();
  f.Add("isLife", isLife);
  f.Add("buffer", buffer);
  f.Add("count", count).Runtime();
  f.Add("speed", speed);
}

void EnemyMove::Retarget() {
  // The group's own height is passed in, so the target is level with it.
  DrawWanderTarget(scene().random(), object().position().y, target, count);
}

void EnemyMove::StartHook() { Retarget(); }

void EnemyMove::PhysicsStep() {
  // From the first hit on, the group stands still and life alone advances.
  if (isLife != 0) {
    CountDownWreck(life, object(), Bike, Rider);
    return;
  }
  SceneObject& self = object();
  const int32_t n = buffer;
  buffer += 1;
  if (n == count + 199 || plat::Distance(self.position(), target) < 0.5f) Retarget();
  self.LookAt(target);
  self.Translate(self.forward() * speed);
}

void EnemyMove::FinLife() {
  KnockOff<RiderController>(isLife, life, Bike, Rider);
  // Comes after KnockOff, so the bike is already free of the group when it is thrown. Each part of
  // the impulse lies within 25 either way: a draw of (2, -1, 4) gives (10, -5, 20).
  ThrowBike(Bike, DrawBikePush(scene().random(), x, y, z) * 5.0f);
}

void Truck3::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("speed", speed);
}

void Truck3::FrameTick() {
  // Set again by later taps and not cleared here, so one tap is enough to keep the truck rolling.
  if (scene().input().PointerPressed()) flag = 1;
}

void Truck3::PhysicsStep() {
  // A speed of 10 moves it half a unit per step.
  if (flag == 1) object().Translate(object().forward() * speed * 0.05f);
}

}  // namespace game
