/*
 * Looks up animation controllers by name and supplies the maths that turns their keys into a pose.
 * SampleKeys gives one track's value at a time, while SolveTwoBoneIk corrects two bones afterwards
 * and uses FromToRotation for its final swing. The controller cache is the only state held here;
 * the sampling and IK functions depend on their arguments alone.
 */
#include "platform/animation/animation.h"

#include <cmath>

#include "platform/core/fmath.h"

namespace plat {

std::shared_ptr<const AnimControllerData> AnimationLibrary::Get(const std::string& name,
                                                                std::string& error) {
  // A hit can be a cached null, and `error` then stays as the caller passed it.
  auto it = cache_.find(name);
  if (it != cache_.end()) return it->second;
  std::shared_ptr<const AnimControllerData> data;
  if (source_) data = source_(name, error);
  else error = "no animation source for \"" + name + "\"";
  cache_[name] = data;  // a missing controller is reported once, not every frame
  return data;
}

// ---- sampling and IK

Vec3 SampleKeys(const std::vector<AnimKey>& keys, float t) {
  if (keys.empty()) return Vec3::Zero();
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const AnimKey& a = keys[i - 1];
      const AnimKey& b = keys[i];
      // Keys 0 at 0 s and 10 at 2 s give k = 0.25 and 2.5 at t = 0.5. Two keys at one time make a
      // jump: t equal to that time takes the first, any later t moves on.
      float span = b.time - a.time;
      float k = span > 0.0f ? (t - a.time) / span : 1.0f;
      return a.value + (b.value - a.value) * k;
    }
  }
  return keys.back().value;
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = Normalize(from), b = Normalize(to);
  if (a == Vec3::Zero() || b == Vec3::Zero()) return Quat::Identity();
  float d = Clamp(Dot(a, b), -1.0f, 1.0f);
  if (d > 0.999999f) return Quat::Identity();
  // Opposite vectors have a zero cross product, so any perpendicular axis must serve; Up steps in
  // when `a` lies along Right.
  if (d < -0.999999f) {
    Vec3 axis = Cross(Vec3::Right(), a);
    if (Length(axis) < 1e-4f) axis = Cross(Vec3::Up(), a);
    return Quat::AngleAxis(180.0f, axis);
  }
  Vec3 axis = Cross(a, b);
  return Quat::AngleAxis(fmath::Acos(d) * 57.29577951308232f, axis);
}

void SolveTwoBoneIk(const Vec3& upperPos, const Vec3& lowerPos, const Vec3& endPos,
                    const Vec3& target, const Vec3& hint, Quat& upperRot, Quat& lowerRot) {
  const float l1 = Distance(upperPos, lowerPos);
  const float l2 = Distance(lowerPos, endPos);
  if (l1 <= 1e-6f || l2 <= 1e-6f) return;
  // Bones of 3 and 2 can span 1 to 5, so a target 10 away gives 4.9999: the chain stops just short
  // of straight.
  const float reach = Clamp(Distance(upperPos, target), std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);

  // Bend the elbow (or knee) to the angle that spans `reach`.
  Vec3 toUpper = upperPos - lowerPos;
  Vec3 toEnd = endPos - lowerPos;
  Vec3 axis = Cross(toEnd, toUpper);
  if (Length(axis) < 1e-6f) axis = hint;
  if (Length(axis) < 1e-6f) axis = Vec3::Right();
  axis = Normalize(axis);
  float current = fmath::Acos(Clamp(Dot(Normalize(toUpper), Normalize(toEnd)), -1.0f, 1.0f));
  // Law of cosines: bones 3 and 4 with reach 5 give (9 + 16 - 25) / 24 = 0, a right angle. A
  // positive `current - wanted` closes the joint.
  float wanted = fmath::Acos(Clamp((l1 * l1 + l2 * l2 - reach * reach) / (2.0f * l1 * l2), -1.0f, 1.0f));
  Quat bend = Quat::AngleAxis((current - wanted) * 57.29577951308232f, axis);
  lowerRot = Normalize(bend * lowerRot);
  Vec3 newEnd = lowerPos + bend * toEnd;

  // Then swing the whole chain from the shoulder (or hip) onto the target.
  Quat swing = FromToRotation(newEnd - upperPos, target - upperPos);
  upperRot = Normalize(swing * upperRot);
  // Both are world rotations, so the lower bone needs the swing as well, on top of its bend.
  lowerRot = Normalize(swing * lowerRot);
}

}  // namespace plat
