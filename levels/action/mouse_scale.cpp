/*
 * Latches a trigger contact and plays out the shrinking and the heart delay in PhysicsStep, while
 * MouseController reads isFin to switch off its escape camera.
 */
#include "levels/action/mouse_scale.h"

#include "platform/scene/scene.h"

namespace game {

void MouseScale::DeclareFields(plat::Fields& f) {
  f.Add("isFin", isFin).Runtime();
  f.Add("buffer", buffer).Runtime();
  f.Add("heart", heart).Required();
}

void MouseScale::StartHook() {
  if (plat::SceneObject* h = heart.Get()) h->SetActive(false);
}

void MouseScale::PhysicsStep() {
  // By the step that shows the heart, 29 shrinks have left about 0.47 of the scale.
  if (isFin == 1) object().SetLocalScale(object().localScale() * 0.974f);
  if (buffer != 0) {
    buffer += 1;
    if (buffer == 30) {
      if (plat::SceneObject* h = heart.Get()) h->SetActive(true);
    }
  }
}

void MouseScale::TriggerEnter(plat::SceneObject& other) {
  if (!other.CompareTag("hall")) return;
  isFin = 1;
  buffer = 1;
}

}  // namespace game
