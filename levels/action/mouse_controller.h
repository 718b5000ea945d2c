#pragma once
// The mouse of the hammer level. A counted intro runs the mouse model in and
// lets it creep under the cloth while the magnet deformer pulses; then the
// controller object wanders toward random points ahead of it while the
// hammer is armed. The hammer's "ham" trigger ends it dazed under stars; the
// "end" zone starts the escape (to `goal` in variant 0, by the way-points
// `c1`, `c2` to the cheese in variant 1) that ends in the "hall" zone.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class HammerController;
class MouseScale;

class MouseController : public plat::Behaviour {
  PLAT_COMPONENT(MouseController)
 public:
  float randX = 0.0f;
  float randZ = 0.0f;
  float iniy = 0.0f;  // height of every wander target
  float inix = 0.0f;  // centre x of the wander targets
  float iniz = 0.0f;
  plat::Vec3 target;
  float speed = 0.0f;  // wander distance per step
  plat::ObjectRef mouse;
  plat::CompRef<plat::Animator> mnimCon;
  int32_t isStart = 0;  // 1 while wandering is allowed
  int32_t isOp = 0;     // 1 once the intro is over
  int32_t oCount = 0;   // intro step counter, from -90
  plat::Vec3 iniPos;
  plat::CompRef<plat::MagnetDeformer> mg;
  int32_t mcheck = 0;   // 1 once the deformer's hold is over
  int32_t mbuffer = 0;  // the deformer's hold steps
  plat::CompRef<HammerController> hc;
  int32_t isEn = 0;  // 1 once the hammer has hit
  plat::ObjectRef cam2;  // intro view
  plat::ObjectRef cam1;  // play view
  plat::ObjectRef cam3;  // escape view
  plat::Vec3 inisca;
  int32_t isDie = 0;  // 1 once the dazed mouse is shown
  plat::Vec3 lasPos;
  plat::ObjectRef cloth;
  plat::ObjectRef point;
  plat::ObjectRef head;
  plat::ObjectRef clothx;
  plat::ObjectRef temp;
  plat::ObjectRef dia;
  int32_t isFail = 0;  // escape state 0 to 3
  plat::ObjectRef goal;
  plat::ObjectRef mag;
  plat::CompRef<MouseScale> ms;
  int32_t stype = 0;  // variant: 0, or non-zero
  int32_t scount = 0;  // hit sequence steps
  plat::ObjectRef c1;
  plat::ObjectRef c2;
  plat::ObjectRef cheese;
  plat::ObjectRef mtarget;
  int32_t gcheck = 0;  // 1 once the mouse has taken `mtarget`'s pose

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

  void SetTarget();

 private:
  void IntroStep();
  void WanderStep();
  void HitStep();
  void DazedStep();
  void EscapeStep();
  void EscapeToWayPoint();
  void EscapeToCheese();
  void EscapeToGoal();
  void EscapeTail();
  void SetMouseBool(const char* name, bool value);
};

}  // namespace game
