#pragma once
// The player's side of the hammer level, on the object named
// "PlayerController": once the mouse's intro arms it, each tap aims a ray
// through the pointer, flies the hammer down onto the tapped surface, shakes
// the view and spawns "Impact", then carries the hammer back to rest. The
// mouse's own trigger decides whether a strike hit, and withdraws the hammer
// for good by setting `isFin`.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class MouseController;

class HammerController : public plat::Behaviour {
  PLAT_COMPONENT(HammerController)
 public:
  plat::ObjectRef ham;
  plat::Vec3 iniPos;
  plat::Quat iniRot;
  plat::Quat tarRot;
  plat::Vec3 target;
  int32_t flag = 0;  // 0 idle, 1 tap waiting to be aimed, 2 striking, 3 returning
  plat::CompRef<plat::Camera> mainCamera;
  int32_t isStart = 0;  // 1 once the mouse's intro has armed the hammer
  plat::Vec3 iniSca;
  int32_t scaEn = 0;  // 1 once the pop-in growth is over
  int32_t isFin = 0;  // non-zero once the mouse is hit
  plat::ObjectRef cloth;
  plat::ObjectRef point;
  plat::CompRef<MouseController> mc;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;

  void GenImp();
  void GenHit();

 private:
  void PopIn(plat::SceneObject& h);
  void Aim();
};

}  // namespace game
