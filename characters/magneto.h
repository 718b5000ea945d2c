#pragma once
// The plainest joystick mover: it waits at the world origin until the first
// input puts it at its place in the scene, then turns toward the stick and
// advances while the stick is pushed.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

// The first-input return of the joystick movers: on the first frame with a
// non-zero input the object is put at `initPos` (once, `check` 0 -> 1);
// `flagA` then says whether anything is pushed.
void PlaceOnFirstInput(plat::SceneObject& object, const plat::Vec2& input, const plat::Vec3& initPos,
                       int32_t& check, int32_t& flagA);

class Magneto : public plat::Behaviour {
  PLAT_COMPONENT(Magneto)
 public:
  plat::CompRef<plat::Joystick> fj;
  plat::Vec2 movementInput;
  plat::Vec3 dir;
  float speed = 0.0f;
  int32_t flagA = 0;
  float ax = 0.0f;
  float ay = 0.0f;
  plat::Vec3 initPos;
  int32_t check = 0;  // 1 once the first input has placed the object

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;

 private:
  plat::Vec3 moveDirection;  // declared with the steering block; nothing uses it
};

}  // namespace game
