#include "levels/vehicles/truck_kick.h"

#include "levels/vehicles/rider_group.h"
#include "levels/vehicles/truck2.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void Detect::DeclareFields(plat::Fields& f) { f.Add("tr", tr).Required(); }

void Detect::TriggerStay(SceneObject& other) {
  if (!other.CompareTag("Enemy2")) return;
  scene().WriteLog("OKS");
  if (Truck2* t = tr.Get()) {
    t->dflag = 1;
    t->e3 = other.ref();
  }
}

// Also raised when the man is deactivated or destroyed inside the zone: the
// truck then stops counting the kick, as if he had walked out.
void Detect::TriggerExit(SceneObject& other) {
  if (!other.CompareTag("Enemy2")) return;
  if (Truck2* t = tr.Get()) t->dflag = 0;
}

void Enemy2::DeclareFields(plat::Fields& f) {
  f.Add("Bike", Bike).Required().Needs<plat::RigidBody>();
  f.Add("Rider", Rider).Required().Needs<Rider2>();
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

void Enemy2::StartHook() {
  // Unused by this level, but drawn all the same: the draws keep every later
  // random number of the run where it belongs.
  DrawWanderTarget(scene().random(), object().position().y, target, count);
}

void Enemy2::PhysicsStep() {
  if (isLife == 0) {
    object().Translate(object().forward() * (speed * 0.1f));
    return;
  }
  CountDownWreck(life, object(), Bike, Rider);
}

void Enemy2::FinLife() {
  KnockOff<Rider2>(isLife, life, Bike, Rider);
  DrawBikePush(scene().random(), x, y, z);  // drawn like the steering level's, never used here
  ThrowBike(Bike, Vec3::Forward() * 500.0f);
}

void HikuController::DeclareFields(plat::Fields& f) {
  f.Add("point", point).Required();
  f.Add("count", count);
  f.Add("buffer", buffer);
  f.Add("ecount", ecount);
}

void HikuController::PhysicsStep() {
  if (buffer != -100) buffer += 1;
  if (buffer != count) return;
  const bool last = ecount == 3;
  if (SceneObject* p = point.Get())
    scene().Spawn(last ? "Enemy2" : "Enemy", p->position(), plat::Quat::Euler(0.0f, 90.0f, 0.0f));
  buffer = last ? -100 : 0;
  ecount += 1;
}

}  // namespace game
