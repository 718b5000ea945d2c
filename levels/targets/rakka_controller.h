#pragma once
// The circle on the ground of the fall-and-catch level: it wanders to random
// points while its countdown runs, then drops the faller above itself once
// and decides from whether the catcher stands inside it.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class RakkaController : public plat::Behaviour {
  PLAT_COMPONENT(RakkaController)
 public:
  plat::Vec3 target;  // the point being wandered to
  int32_t buffer = 0;  // drop countdown in physics steps
  plat::Vec3 iniPos;
  float speed = 0.0f;
  plat::ObjectRef faller;  // carries the FallerController
  int32_t count = 0;       // 1 once the drop has happened
  int32_t check = 0;       // 1 while a "Player" collider is inside
  int32_t fs = 0;          // 0 undecided, 1 missed, 2 caught
  plat::ObjectRef Police;  // the catcher, carries the Controller
  plat::CompRef<plat::SpriteRenderer> sr;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
  void TriggerExit(plat::SceneObject& other) override;

 private:
  // x anywhere in the play area, z within 10 of the start, own height.
  plat::Vec3 DrawTarget();
};

}  // namespace game
