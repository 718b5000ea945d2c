#pragma once
// The catcher of the fall-and-catch level: steered under the wandering
// circle, it starts the faller's intro wobble, and once the circle has
// dropped the faller it stops, faces the viewer and (when caught) holds its
// arms out.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class RakkaController;
class FallerController;

class Controller : public plat::Behaviour {
  PLAT_COMPONENT(Controller)
 public:
  plat::ObjectRef cam1;  // intro view, off once the intro countdown has run out
  plat::ObjectRef cam2;  // the play view; never switched here
  plat::ObjectRef cam3;  // ending view, on from the drop
  int32_t buffer = 0;    // intro countdown in physics steps
  plat::ObjectRef Player;  // kept for the scene; nothing reads it
  plat::CompRef<plat::Joystick> fj;
  plat::Vec2 movementInput;
  plat::Vec3 dir;
  int32_t flagA = 0;
  float ax = 0.0f;
  float ay = 0.0f;
  float speed = 0.0f;
  plat::CompRef<plat::Animator> animCon;
  plat::CompRef<RakkaController> rc;
  plat::CompRef<FallerController> fc;
  int32_t fcount = 0;  // 1 once the faller's intro fall has been started

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;

  // The catch pose, held every step after a successful drop.
  void FinSuc();

 private:
  // The circle's drop counter; a level without a circle never drops.
  int32_t DropCount() const;
};

}  // namespace game
