/*
 * Turns stick or key input into a direction and moves an object along it. A behaviour gets its
 * handle from FindJoystick, lets SteerTick fill its fields each frame, and passes the resulting
 * dir to TurnAndAdvance in its physics step. No state is kept here between calls.
 */
#include "characters/steering.h"

#include <cmath>

#include "platform/scene/scene.h"

namespace game {

plat::CompRef<plat::Joystick> FindJoystick(plat::Scene& scene) {
  plat::SceneObject* fj = scene.Find("FJ");
  return plat::CompRef<plat::Joystick>(fj ? fj->Get<plat::Joystick>() : nullptr);
}

bool SteerTick(const SteeringVariant& variant, const plat::Joystick* fj, const plat::Input& input,
               SteeringBlock block, bool gateOpen) {
  if (variant.reads == SteeringReads::kNever) return false;
  if (variant.reads == SteeringReads::kWhileGateOpen && !gateOpen) return false;
  float h = fj ? fj->Horizontal() : 0.0f;
  float v = fj ? fj->Vertical() : 0.0f;
  block.movementInput = {h, v};
  // Any movement of the stick, however small, beats the keyboard.
  if (variant.keyboardFallback && h == 0.0f && v == 0.0f) {
    h = input.Axis("Horizontal");
    v = input.Axis("Vertical");
    block.movementInput = {h, v};
  }
  block.dir = variant.plane == SteeringPlane::kGround ? plat::Vec3{h, 0.0f, v}
                                                      : plat::Vec3{h, v, 0.0f};
  // DogeController turns only when this is 1, so LookRotation is not handed a zero dir.
  block.flagA = (h != 0.0f || v != 0.0f) ? 1 : 0;
  return true;
}

void TurnAndAdvance(plat::SceneObject& object, const plat::Vec3& dir, float turnRate, float speed,
                    float stepSeconds, float& ax, float& ay) {
  ax = std::fabs(dir.x);
  ay = std::fabs(dir.z);
  const plat::Quat target = plat::Quat::LookRotation(dir, plat::Vec3::Up());
  // Example: dir (0.6, 0, 0.8), turnRate 15 and a 0.02 s step give 0.02 * 15 * 1.4 = 0.42.
  const float t = stepSeconds * turnRate * (ax + ay);
  object.SetRotation(plat::Nlerp(object.rotation(), target, t));
  object.Translate(object.forward() * 0.25f * speed);
}

}  // namespace game
