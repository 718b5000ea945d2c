#pragma once
// The truck steering level: a truck driven with the joystick (or the keyboard
// axes) through riders that wander to random points. The first rider run
// down cuts to `cam2` in slow motion while the truck coasts on; every hit
// throws the rider, flings the bike and leaves a hit and smoke at the truck.
// Truck3 is a truck of its own that drives straight ahead once tapped.

#include "characters/ragdoll_members.h"
#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class TruckController : public plat::Behaviour {
  PLAT_COMPONENT(TruckController)
 public:
  plat::CompRef<plat::Joystick> fj;
  plat::Vec2 movementInput;
  plat::Vec3 dir;
  int32_t flagA = 0;
  float ax = 0.0f;
  float ay = 0.0f;
  float speed = 0.0f;
  float inispeed = 0.0f;
  plat::ObjectRef cam1;
  plat::ObjectRef cam2;
  int32_t ecount = 0;  // riders hit so far
  float cflo = 0.0f;   // kept from the scene; nothing reads it

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

// A rider group (root tagged "Bike") riding toward random points on the
// field, a new one every `count` + 199 steps or on arrival.
class EnemyMove : public plat::Behaviour {
  PLAT_COMPONENT(EnemyMove)
 public:
  plat::ObjectRef Bike;
  plat::ObjectRef Rider;
  float x = 0.0f;  // the bike's random push
  float y = 0.0f;
  float z = 0.0f;
  int32_t life = 0;
  plat::Vec3 target;
  int32_t isLife = 0;
  int32_t buffer = 0;  // steps ridden; never reset
  int32_t count = 0;
  float speed = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void FinLife();

 private:
  void Retarget();
};

class Truck3 : public plat::Behaviour {
  PLAT_COMPONENT(Truck3)
 public:
  int32_t flag = 0;  // 1 once tapped, for good
  float speed = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void FrameTick() override;
  void PhysicsStep() override;
};

}  // namespace game
