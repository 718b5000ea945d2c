/*
 * Translates what touches the baby into state for two other components: isFin halts the balloon
 * bunch, and isFail selects the branch that RescueController takes in its next physics step.
 */
#include "levels/targets/baby_controller.h"

#include <algorithm>

#include "levels/targets/balloon_rescue.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

void BabyController::DeclareFields(plat::Fields& f) {
  DeclareSwitchFields(f);
  f.Add("count", count);
  f.Add("bc", bc).Required();
  f.Add("rc", rc).Required();
}

namespace {

// The point of the collider's world bounds nearest to `p`.
plat::Vec3 ClosestOnBounds(const plat::SceneObject& o, const plat::Vec3& p) {
  // Without a collider there are no bounds, so the object's own position stands in.
  const auto* c = o.Get<plat::Collider>();
  if (!c) return o.position();
  const plat::Bounds b = c->bounds();
  return {std::clamp(p.x, b.min.x, b.max.x), std::clamp(p.y, b.min.y, b.max.y),
          std::clamp(p.z, b.min.z, b.max.z)};
}

}  // namespace

void BabyController::TriggerEnter(plat::SceneObject& other) {
  if (other.CompareTag("red")) {
    if (BalloonController* b = bc.Get()) b->isFin = 1;
    if (RescueController* r = rc.Get()) {
      r->isFail = 1;
      r->hitPos = ClosestOnBounds(other, object().position());
    }
  }
  if (other.CompareTag("darts")) {
    scene().WriteLog("eeee");
    if (BalloonController* b = bc.Get()) b->isFin = 1;
    // Overwrites an earlier 1, just as a later "red" touch overwrites a 2: the latest touch
    // decides the branch. A scorch count already running in RescueController continues either way.
    if (RescueController* r = rc.Get()) r->isFail = 2;
  }
}

}  // namespace game
