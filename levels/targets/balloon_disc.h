#pragma once
// The balloon disc level: balloons ride a spinning disc; burst every counted
// one and the disc shrinks away in magic smoke while a present grows in its
// place. A pop-up enemy glides in and stands still at the first burst.

#include <cstdint>

#include "levels/targets/darts.h"
#include "platform/scene/component.h"
#include "platform/core/handle.h"

namespace game {

class EnemyDai;

// On "GoalController". (The triple l is the level data's own spelling.)
class GoalControlller : public plat::Behaviour {
  PLAT_COMPONENT(GoalControlller)
 public:
  int32_t Count = 0;  // balloons still to burst
  int32_t isFin = 0;
  plat::CompRef<DartsController> dc;
  plat::CompRef<DiscController> disc;
  plat::ObjectRef dai;  // shrinks away at the finale
  int32_t check = 0;    // 0 not yet, 1 dai gone, 2 present due, then counts on
  plat::ObjectRef present;
  float iniSca = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
};

class BallonnController : public plat::Behaviour {
  PLAT_COMPONENT(BallonnController)
 public:
  int32_t type = 0;  // 0 counted, anything else a loose balloon
  plat::ObjectRef Baby;  // scene value, not read
  plat::CompRef<GoalControlller> gc;
  plat::CompRef<EnemyDai> ed;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

class EnemyDai : public plat::Behaviour {
  PLAT_COMPONENT(EnemyDai)
 public:
  plat::ObjectRef target;  // the pose to glide to
  int32_t count = 0;       // 0 gliding; negative once a counted balloon burst

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
};

}  // namespace game
