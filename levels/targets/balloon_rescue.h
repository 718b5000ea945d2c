#pragma once
// The balloon rescue level: a baby hangs under a bunch of balloons drifting up
// a house front. Burst every counted balloon with darts and the baby glides
// into the waiting parent's arms under the second camera. A dart in the baby
// pins it back at the wall; a touch of a "red" hazard bursts every balloon at
// once, scorches the baby black and then delivers it all the same.

#include <cstdint>
#include <vector>

#include "levels/targets/darts.h"
#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/scene/fields.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace game {

class EnemyDai;

// On "GoalController". `isFail` is the dart-facing field of RescueDriver:
// 0 none, 1 scorched, 2 pinned; the baby's trigger writes it.
class RescueController : public RescueDriver {
  PLAT_COMPONENT(RescueController)
 public:
  int32_t Count = 0;  // counted balloons still to burst
  int32_t isFin = 0;  // 1 once the rescue has begun
  int32_t check = 0;  // scene value, not read
  plat::ObjectRef present;  // scene value, not read
  float iniSca = 0.0f;      // scene value, not read
  plat::ObjectRef baby;
  plat::ObjectRef target;  // the baby's goal pose in the parent's arms
  plat::ObjectRef parent;
  plat::CompRef<plat::ParticleEffect> ps;  // the arrival
  plat::ObjectRef cam1, cam2, cam3;
  int32_t fcheck = 0;  // 1 once the baby has arrived
  plat::ObjectRef canv;
  plat::ObjectRef enemy;  // scene value, not read
  plat::ObjectRef red;
  plat::Vec3 wall;  // the wall's position: the pinned baby's depth
  std::vector<plat::ObjectRef> baloons;
  plat::CompRef<plat::ParticleEffect> ps2;  // the hazard
  int32_t wcheck = 0;  // 1 once the scorch has burst the balloons
  int32_t bcheck = 0;  // scorch counter, 0 = not running
  plat::Vec3 hitPos;   // where the hazard was touched; not read
  plat::ObjectRef body;  // the black smoke rises from here
  plat::Material m1;     // the scorched look
  std::vector<plat::ObjectRef> bbody;
  plat::ObjectRef smokeb;
  float rspeed = 0.0f;  // delivery speed factor, 6% up every step
  plat::ObjectRef darts;  // scene value, not read
  plat::ObjectRef targ;   // scene value, not read

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;

 private:
  void Scorch();
  void Deliver(bool arrivalEffect);
  void Hide(const plat::ObjectRef& o);

  // Without a "wall" the pinned baby stays at its own depth rather than
  // sliding to the world's origin.
  bool hasWall_ = false;
};

class BalloonRescue : public plat::Behaviour {
  PLAT_COMPONENT(BalloonRescue)
 public:
  int32_t type = 0;      // 0 counted, anything else a loose balloon
  plat::ObjectRef Baby;  // scene value, not read
  plat::CompRef<RescueController> rc;
  plat::CompRef<EnemyDai> ed;  // scene value, not read

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

// The bunch that carries the baby: it rises ever slower (or, with `flag` 1,
// sinks first and bounces back up) until the baby's trigger stops it.
class BalloonController : public plat::Behaviour {
  PLAT_COMPONENT(BalloonController)
 public:
  plat::ObjectRef Baby;  // scene value, not read
  int32_t flag = 0;      // 0 rising, 1 sinking, anything else still
  plat::Vec3 iniPos;
  float speed = 0.0f;
  int32_t isFin = 0;  // non-zero: stopped for good

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
};

}  // namespace game
