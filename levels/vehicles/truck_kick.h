#pragma once
// The rest of the truck-kick level: the zone that tells the truck the man on
// foot is in reach, the rider groups that ride past, and the spawner that
// sends three rider groups and then the man.

#include "characters/ragdoll_members.h"
#include "platform/scene/component.h"
#include "platform/core/handle.h"

namespace game {

class Truck2;

// A trigger zone in front of the truck. "OKS" goes to the log on every step
// the man on foot (tag "Enemy2") stands in it.
class Detect : public plat::Behaviour {
  PLAT_COMPONENT(Detect)
 public:
  plat::CompRef<Truck2> tr;

  void DeclareFields(plat::Fields& f) override;
  void TriggerStay(plat::SceneObject& other) override;
  void TriggerExit(plat::SceneObject& other) override;
};

// A rider group (root tagged "Bike") riding along its own forward until the
// truck hits it.
class Enemy2 : public plat::Behaviour {
  PLAT_COMPONENT(Enemy2)
 public:
  plat::ObjectRef Bike;
  plat::ObjectRef Rider;
  float x = 0.0f;  // drawn at each hit; nothing reads them
  float y = 0.0f;
  float z = 0.0f;
  int32_t life = 0;
  plat::Vec3 target;  // drawn at the start; nothing reads it
  int32_t isLife = 0;
  int32_t buffer = 0;
  int32_t count = 0;  // drawn at the start; nothing reads it
  float speed = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  // The truck touched the group: bike flies ahead, rider thrown.
  void FinLife();
};

// Spawns "Enemy" at `point` every `count` steps, three times, then "Enemy2"
// (the man on foot) once, all facing world right.
class HikuController : public plat::Behaviour {
  PLAT_COMPONENT(HikuController)
 public:
  plat::ObjectRef point;
  int32_t count = 0;
  int32_t buffer = 0;  // -100 once spawning is over
  int32_t ecount = 0;

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
};

}  // namespace game
