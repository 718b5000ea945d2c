/*
 * Looks up logged lines and words objects and points as text.
 */
#include "platform/log.h"

#include <algorithm>

#include "platform/fields.h"
#include "platform/scene_object.h"

namespace plat {

// Compares whole lines, so searching for part of one fails.
bool Log::Contains(const std::string& line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

std::string Log::Describe(const SceneObject& object) { return object.name() + " (scene object)"; }

std::string Log::Describe(const Vec3& point) { return FormatVec3(point); }

}  // namespace plat
