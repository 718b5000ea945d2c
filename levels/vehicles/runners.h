#pragma once
// Runners that wander from one random point to the next, facing where they
// run; the second kind collapses on touching the pull-in object ("Sent"),
// and props that touch it are pulled in: they spin, shrink and sink away.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace game {

// `EnemCont` wanders around wherever it stands; `EnemContX` inside the
// square -6..6 around the world origin.
class EnemCont : public plat::Behaviour {
  PLAT_COMPONENT(EnemCont)
 public:
  plat::CompRef<plat::Animator> animCon;
  int32_t buffer = 0;  // steps since the last new target
  float speed = 0.0f;  // not used for the motion
  plat::Vec3 rand;     // the current target
  float x = 0.0f;
  float z = 0.0f;
  int32_t randBuffer = 0;  // steps allowed for the current target

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;

 protected:
  void DeclareWanderFields(plat::Fields& f);
  void Run();
  virtual void NewTarget();
};

class EnemContX : public EnemCont {
  PLAT_COMPONENT(EnemContX)
 public:
  int32_t isFin = 0;  // 1 once collapsed

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

 protected:
  void NewTarget() override;
};

class Hikikomi : public plat::Behaviour {
  PLAT_COMPONENT(Hikikomi)
 public:
  int32_t flag = 0;     // 1 while being pulled in
  plat::ObjectRef temp;  // the "Sent" object that caught it

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

}  // namespace game
