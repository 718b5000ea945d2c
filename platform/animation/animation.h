#pragma once
// Data-defined animation: clips of keyframed bone turns and offsets, states
// chosen by the controller's parameters, and two-bone IK for hands and feet.
// A controller file lives in assets/animations/NAME.json (see
// docs/animation.md; platform/assets/animation_reader.h reads it). Bones are
// the character's descendants, found by name.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace plat {

class Animator;
class Scene;

struct AnimKey {
  float time = 0.0f;
  Vec3 value;  // Euler degrees for turns, local units for offsets
};

struct AnimTrack {
  std::string bone;
  std::vector<AnimKey> rotation;  // added to the bone's rest rotation
  std::vector<AnimKey> position;  // added to the bone's rest position
};

struct AnimClip {
  float length = 1.0f;  // seconds
  bool loop = true;
  std::vector<AnimTrack> tracks;
};

// A state plays its clip while all of its conditions hold; the first state
// whose conditions hold wins, so the last state is usually the fallback.
struct AnimCondition {
  std::string param;
  bool isInt = false;
  int32_t value = 1;  // bool: 1 = true, 0 = false; int: the value to equal
};

struct AnimState {
  std::string name;
  std::string clip;
  std::vector<AnimCondition> when;
};

// Bones of one IK chain: `upper` turns at its own origin, `lower` at its own
// origin, and `end`'s origin is what reaches for the goal. Without `lower`
// the chain is one bone that aims `end` at the goal.
struct IkChain {
  std::string upper, lower, end;
  bool valid() const { return !upper.empty() && !end.empty(); }
};

struct AnimControllerData {
  std::map<std::string, AnimClip> clips;
  std::vector<AnimState> states;
  std::array<IkChain, 4> ik;  // left hand, right hand, left foot, right foot
};

// Controllers by name, read once each through the source the session sets.
class AnimationLibrary {
 public:
  using Source = std::function<std::shared_ptr<const AnimControllerData>(const std::string& name,
                                                                       std::string& error)>;
  void SetSource(Source source) { source_ = std::move(source); }
  // Null (and `error`) when the controller cannot be had.
  std::shared_ptr<const AnimControllerData> Get(const std::string& name, std::string& error);

 private:
  Source source_;
  std::map<std::string, std::shared_ptr<const AnimControllerData>> cache_;
};

// Keyframe lookup with linear blending; clamps outside the keys.
Vec3 SampleKeys(const std::vector<AnimKey>& keys, float t);

// Turns `upper` and `lower` (world rotations in, out) so that the end point
// reaches `target` as far as the bone lengths allow, bending in the plane
// the chain already bends in (or about `hint` when it is straight).
void SolveTwoBoneIk(const Vec3& upperPos, const Vec3& lowerPos, const Vec3& endPos,
                    const Vec3& target, const Vec3& hint, Quat& upperRot, Quat& lowerRot);

Quat FromToRotation(const Vec3& from, const Vec3& to);

}  // namespace plat
