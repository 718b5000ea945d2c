#pragma once
// The ship that drifts along -z and fires its cannon on a fixed rhythm until
// it stops in its zone; the cannonball that splashes into the water.

#include "platform/scene/component.h"
#include "platform/core/handle.h"
#include "platform/scene/physics.h"

namespace game {

class ShipControll : public plat::Behaviour {
  PLAT_COMPONENT(ShipControll)
 public:
  plat::CompRef<plat::RigidBody> rb;
  int32_t buffer = 0;  // steps since the last nudge
  int32_t isFin = 0;   // 1 once stopped in the "fin" zone

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

class FireController : public plat::Behaviour {
  PLAT_COMPONENT(FireController)
 public:
  int32_t firePoint = 0;  // carried, not read
  int32_t buffer = 0;     // steps since the last shot
  plat::CompRef<ShipControll> sc;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
};

class TaihouController : public plat::Behaviour {
  PLAT_COMPONENT(TaihouController)
 public:
  void TriggerEnter(plat::SceneObject& other) override;
};

}  // namespace game
