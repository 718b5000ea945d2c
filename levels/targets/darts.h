#pragma once
// The dart thrower and its darts, shared by every dart level (the balloon
// disc, the clown, the balloon rescue), and the spinning disc they throw at.
//
// The thrower on "TargetController" aims the dart in hand at a marker that
// follows the joystick while the pointer is held, throws on release and hands
// out a new dart 28 steps later. A level driver ends the throwing by setting
// `isFin` to 1. Every target reacts only to a fresh dart (`count` 0) and marks
// it spent, so one dart scores at most one hit.

#include <cstdint>

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/scene/physics.h"

namespace game {

// What a dart needs of the balloon rescue's level driver: its failure kind
// (1 = scorched, when every dart removes itself). The rescue's
// RescueController derives from this, keeps this `isFail` (no field of its
// own by that name) and declares it in its place among its fields.
class RescueDriver : public plat::Behaviour {
 public:
  static constexpr const char* kTypeName = "RescueController";
  int32_t isFail = 0;
};

class DartsController : public plat::Behaviour {
  PLAT_COMPONENT(DartsController)
 public:
  plat::ObjectRef Player;  // the dart in hand
  plat::CompRef<plat::Joystick> fj;
  plat::Vec2 movementInput;
  plat::Vec3 dir;
  int32_t flagA = 0;
  float ax = 0.0f, ay = 0.0f;  // scene values, not read
  plat::ObjectRef target;      // the aim marker
  plat::Vec3 inipos;
  int32_t flag = 0;   // 1 while the pointer is held
  int32_t count = 0;  // scene value, not read
  plat::CompRef<plat::RigidBody> rb;
  int32_t hassya = 0;  // 0 aiming, 1 throw due, 2..29 in flight
  plat::Vec3 tiniPos;
  int32_t isFin = 0;  // 0 playing, 1 finish requested, 2 finished
  plat::ObjectRef canv;
  plat::ObjectRef targe;

  // Physics steps from the throw step to the one that hands out a new dart.
  static constexpr int32_t kReload = 30;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;

 private:
  void PointAtMarker(plat::SceneObject& dart);
};

class DartsCollision : public plat::Behaviour {
  PLAT_COMPONENT(DartsCollision)
 public:
  int32_t count = 0;  // 0 fresh, 1 spent
  plat::CompRef<plat::Animator> animCon;  // scene value, not read
  plat::CompRef<RescueDriver> rc;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

  // The target side of a hit: the dart's own DartsCollision when `other` is
  // a fresh dart, else null. The target marks it spent once it has reacted.
  static DartsCollision* Fresh(plat::SceneObject& other);
};

class DiscController : public plat::Behaviour {
  PLAT_COMPONENT(DiscController)
 public:
  float speed = 0.0f;  // degrees per physics step about the disc's own up axis
  int32_t flag = 0;    // 0 spinning, anything else stopped

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
};

}  // namespace game
