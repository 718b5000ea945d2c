/*
 * Two triggers woken by the "Bike" tag. One passes the hit on to its listed passers-by and leaves
 * repeats to their own isFin guard; the other drives the scene's time scale through its flag.
 */
#include "levels/vehicles/crowd.h"

#include "levels/vehicles/chatter_controller.h"
#include "platform/scene/scene.h"

namespace game {

void groupController::DeclareFields(plat::Fields& f) {
  f.Add("chats", chats).Required().Needs<ChatterController>();
}

void groupController::TriggerEnter(plat::SceneObject& other) {
  if (!other.CompareTag("Bike")) return;
  for (const plat::ObjectRef& ref : chats) {
    plat::SceneObject* o = ref.Get();
    if (!o) continue;
    if (auto* chatter = o->Get<ChatterController>()) chatter->PushRug();
  }
}

void SlowPoint::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("count", count);
}

void SlowPoint::TriggerEnter(plat::SceneObject& other) {
  if (other.CompareTag("Bike") && count == 0 && flag == 0) {
    flag = 1;
    scene().SetTimeScale(0.4f);
  }
}

void SlowPoint::PhysicsStep() {
  // From 0.4, a tenth comes off per step until the scale is at or below 0.1: 14 steps, resting
  // near 0.09.
  if (flag == 1 && scene().timeScale() > 0.1f) scene().SetTimeScale(scene().timeScale() * 0.9f);
}

void SlowPoint::TriggerExit(plat::SceneObject& other) {
  if (count != 0) return;
  if (other.CompareTag("Bike") && flag == 1) {
    flag = 0;
    scene().SetTimeScale(1.0f);
  }
  count = 1;
}

}  // namespace game
