#pragma once
// The tweening operations: a scale tween, and position and scale shakes.
// They change transforms directly, once a frame in scaled time, so they run
// the same in a window and headless.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/random.h"

namespace plat {

struct ShakeParams {
  float duration = 1.0f;    // seconds
  float strength = 1.0f;    // largest offset on each axis
  int32_t vibrato = 10;     // direction changes per second
  float randomness = 90.0f; // degrees a new direction may turn from the last
  bool snapping = false;    // round offsets to whole units
  bool fadeOut = true;      // strength falls to 0 over the duration
};

class Tweens {
 public:
  // Animates the local scale to `to` over `seconds`.
  void ScaleTo(SceneObject& target, const Vec3& to, float seconds);
  // Shakes around the position (or scale) the object has when the shake
  // starts, and puts it back there at the end. A new shake of an object that
  // is already shaking the same way replaces the running one and keeps its
  // rest value, so a shake restarted every frame rattles in place instead of
  // wandering off.
  void ShakePosition(SceneObject& target, const ShakeParams& p);
  void ShakeScale(SceneObject& target, const ShakeParams& p);

  void Advance(float dt, Random& random);
  size_t active() const { return tweens_.size(); }

 private:
  enum class Kind { kScale, kShakePosition, kShakeScale };
  struct Tween {
    Kind kind;
    ObjectRef target;
    Vec3 from, to;  // scale tween: start and end; shakes: rest value in `from`
    ShakeParams shake;
    float elapsed = 0.0f;
    float nextTurn = 0.0f;
    Vec3 direction{0.0f, 1.0f, 0.0f};
  };
  void StartShake(Kind kind, SceneObject& target, const Vec3& current, const ShakeParams& p);
  std::vector<Tween> tweens_;
};

// The view shake an impulse source starts; the renderer offsets the active
// camera by `Offset()`.
class ViewShake {
 public:
  void Start(float amplitude, float duration, float frequency);
  void Advance(float dt);
  bool active() const { return remaining_ > 0.0f; }
  Vec3 Offset() const;
  int32_t fired() const { return fired_; }

 private:
  float amplitude_ = 0.0f;
  float duration_ = 0.0f;
  float frequency_ = 0.0f;
  float remaining_ = 0.0f;
  float time_ = 0.0f;
  int32_t fired_ = 0;
};

}  // namespace plat
