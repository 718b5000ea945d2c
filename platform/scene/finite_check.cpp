#include "platform/scene/finite_check.h"

#include <cmath>

#include "platform/scene/fields.h"
#include "platform/scene/log.h"
#include "platform/scene/scene.h"

namespace plat {

namespace {

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool Finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

std::string Format(const Quat& q) {
  return "(" + FormatFloat(q.x) + ", " + FormatFloat(q.y) + ", " + FormatFloat(q.z) + ", " +
         FormatFloat(q.w) + ")";
}

bool FinitePose(const SceneObject& o) {
  return Finite(o.localPosition()) && Finite(o.localRotation()) && Finite(o.localScale());
}

}  // namespace

std::string CheckFinitePoses(Scene& scene) {
  // Local poses are enough: a world pose is finite when every local pose on
  // its chain is, and reading them costs nothing per level of depth. The
  // objects are looked at in storage order, which does not chase the tree;
  // only a fault needs hierarchy order, to name the first object.
  bool allFinite = true;
  scene.ForEachObjectUnordered([&](const SceneObject* o) { allFinite = allFinite && FinitePose(*o); });
  if (allFinite) return {};
  std::string fault;
  scene.ForEachObject([&](SceneObject* o) {
    std::string what;
    if (!Finite(o->localPosition())) {
      what = "position is " + FormatVec3(o->localPosition());
    } else if (!Finite(o->localRotation())) {
      what = "rotation is " + Format(o->localRotation());
    } else if (!Finite(o->localScale())) {
      what = "scale is " + FormatVec3(o->localScale());
    } else {
      return true;
    }
    fault = "step " + std::to_string(scene.stepCount()) + ": " + OneLine(o->path()) + ": " + what +
            ", not finite";
    return false;
  });
  return fault;
}

}  // namespace plat
