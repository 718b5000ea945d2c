/*
 * Runs scale tweens and shakes on scene objects, and a separate fading shake for the view.
 * Starting a tween only stores an entry; `Tweens::Advance` then adds the frame time to it, writes
 * the object's local transform and keeps unfinished entries in their order. Shake offsets are
 * added to a stored rest value, not to the current one, so they don't build up.
 */
#include "platform/scene/tween.h"

#include <cmath>

#include "platform/scene/scene_object.h"
#include "platform/core/fmath.h"

namespace plat {

void Tweens::ScaleTo(SceneObject& target, const Vec3& to, float seconds) {
  Tween t{Kind::kScale, target.ref(), target.localScale(), to, {}, 0.0f, 0.0f, {}};
  t.shake.duration = seconds;
  tweens_.push_back(t);
}

void Tweens::ShakePosition(SceneObject& target, const ShakeParams& p) {
  StartShake(Kind::kShakePosition, target, target.localPosition(), p);
}

void Tweens::ShakeScale(SceneObject& target, const ShakeParams& p) {
  StartShake(Kind::kShakeScale, target, target.localScale(), p);
}

void Tweens::StartShake(Kind kind, SceneObject& target, const Vec3& current, const ShakeParams& p) {
  Vec3 rest = current;
  const ObjectRef ref = target.ref();
  // At most one shake of a kind runs per target, so the first match is the only one. If x rests at
  // 2 and the running shake has it at 2.4, the new shake still takes 2.
  for (auto it = tweens_.begin(); it != tweens_.end(); ++it) {
    if (it->kind == kind && it->target == ref) {
      rest = it->from;
      tweens_.erase(it);
      break;
    }
  }
  tweens_.push_back(Tween{kind, ref, rest, {}, p, 0.0f, 0.0f, {0.0f, 1.0f, 0.0f}});
}

namespace {

// A new shake direction: the old one turned by up to `randomness` degrees
// about a random axis, so low randomness gives a steadier rattle.
Vec3 NextDirection(const Vec3& prev, float randomness, Random& random) {
  Vec3 axis{random.RangeFloat(-1.0f, 1.0f), random.RangeFloat(-1.0f, 1.0f),
            random.RangeFloat(-1.0f, 1.0f)};
  if (Length(axis) < 1e-4f) axis = Vec3::Right();
  // With `randomness` 90 the turn about the axis is 90 to 180 degrees; with 0 it is 180.
  float angle = 180.0f - random.RangeFloat(0.0f, randomness);  // mostly reverse
  return Normalize(Quat::AngleAxis(angle, axis) * prev);
}

}  // namespace

void Tweens::Advance(float dt, Random& random) {
  std::vector<Tween> next;
  next.reserve(tweens_.size());
  for (Tween& t : tweens_) {
    SceneObject* o = t.target.Get();
    if (!o) continue;
    t.elapsed += dt;
    float duration = t.shake.duration;
    bool done = t.elapsed >= duration;
    float k = duration > 0.0f ? Clamp01(t.elapsed / duration) : 1.0f;
    switch (t.kind) {
      case Kind::kScale:
        o->SetLocalScale(done ? t.to : t.from + (t.to - t.from) * k);
        break;
      case Kind::kShakePosition:
      case Kind::kShakeScale: {
        if (done) {
          if (t.kind == Kind::kShakePosition) o->SetLocalPosition(t.from);
          else o->SetLocalScale(t.from);
          break;
        }
        float period = t.shake.vibrato > 0 ? 1.0f / static_cast<float>(t.shake.vibrato) : duration;
        // `nextTurn` starts at 0, so the first frame picks a direction at once. A long frame
        // catches up: with vibrato 10, a first frame of 0.25 seconds turns at 0, 0.1 and 0.2.
        while (t.elapsed >= t.nextTurn) {
          t.direction = NextDirection(t.direction, t.shake.randomness, random);
          t.nextTurn += period;
        }
        float strength = t.shake.strength * (t.shake.fadeOut ? 1.0f - k : 1.0f);
        Vec3 offset = t.direction * strength;
        // Rounding comes after the fade, so once the strength is below 0.5 the offset is zero.
        if (t.shake.snapping)
          offset = {std::round(offset.x), std::round(offset.y), std::round(offset.z)};
        if (t.kind == Kind::kShakePosition) o->SetLocalPosition(t.from + offset);
        else o->SetLocalScale(t.from + offset);
        break;
      }
    }
    if (!done) next.push_back(t);
  }
  tweens_.swap(next);
}

void ViewShake::Start(float amplitude, float duration, float frequency) {
  amplitude_ = amplitude;
  duration_ = duration;
  frequency_ = frequency;
  remaining_ = duration;
  time_ = 0.0f;
  ++fired_;
}

void ViewShake::Advance(float dt) {
  if (remaining_ <= 0.0f) return;
  remaining_ -= dt;
  time_ += dt;
  if (remaining_ < 0.0f) remaining_ = 0.0f;
}

Vec3 ViewShake::Offset() const {
  if (remaining_ <= 0.0f || duration_ <= 0.0f) return Vec3::Zero();
  float fade = remaining_ / duration_;
  float a = amplitude_ * fade;
  float p = time_ * frequency_ * 6.2831853f;
  // The y wave runs 1.3 times as fast and starts one radian ahead, so the view doesn't swing along
  // a single line.
  return {a * fmath::Sin(p), a * fmath::Sin(p * 1.3f + 1.0f), 0.0f};
}

}  // namespace plat
