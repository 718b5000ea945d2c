#include "platform/scene/wander.h"

#include "platform/scene/scene.h"
#include "platform/scene/scene_object.h"

namespace plat {

void Wander::DeclareFields(Fields& f) {
  f.Add("center", center);
  f.Add("halfSize", halfSize);
  f.Add("speed", speed).Min(0.0f);
  f.Add("minSteps", minSteps);
  f.Add("maxSteps", maxSteps);
  f.Add("faceTarget", faceTarget);
  f.Add("target", target).Runtime();
  f.Add("steps", steps).Runtime();
  f.Add("patience", patience).Runtime();
}

// x, then z, then the patience: three draws per point, in this order, so a
// seed gives the same walk every run.
void Wander::NewTarget() {
  Random& r = scene().random();
  const float x = r.RangeFloat(center.x - halfSize.x, center.x + halfSize.x);
  const float z = r.RangeFloat(center.z - halfSize.y, center.z + halfSize.y);
  target = {x, object().position().y, z};
  patience = r.RangeInt(minSteps, maxSteps);
}

void Wander::StartHook() {
  NewTarget();
  if (faceTarget) object().LookAt(target);
}

void Wander::PhysicsStep() {
  ++steps;
  if (steps > patience || Distance(object().position(), target) < 0.1f) {
    steps = 0;
    NewTarget();
  }
  object().SetPosition(MoveTowards(object().position(), target, speed));
  if (faceTarget) object().LookAt(target);
}

}  // namespace plat
