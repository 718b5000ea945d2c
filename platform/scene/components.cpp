/*
 * Holds the out-of-line parts of the engine's components: the field lists that bind names to
 * members, and the code of those that do work. Runtime::Frame drives CameraFollow and
 * ParticleEffect through Advance with scaled time, after posing and tweens. Runtime also calls
 * FindSun after each physics step and at the end of a frame, to note when the light changes. The
 * Animator part keeps only parameters and the enabled switch; Animate and ApplyIk read them when
 * the frame loop poses the character.
 */
#include "platform/scene/components.h"

#include <cmath>

#include "platform/core/fmath.h"
#include "platform/scene/scene.h"

namespace plat {

void Camera::DeclareFields(Fields& f) {
  f.Add("fieldOfView", fieldOfView);
  f.Add("nearClip", nearClip);
  f.Add("farClip", farClip);
  f.Add("depth", depth);
}

void Camera::ScreenPointToRay(const Vec2& screen, const Vec2& screenSize, Vec3& origin,
                              Vec3& direction) const {
  const SceneObject& o = object();
  // A zero or negative size counts as 1, which keeps the divisions below finite.
  float w = screenSize.x > 0.0f ? screenSize.x : 1.0f;
  float h = screenSize.y > 0.0f ? screenSize.y : 1.0f;
  // Maps pixels to -1..1 across the screen: x = 600 on a width of 800 gives 0.5, the centre gives
  // 0.
  float nx = 2.0f * screen.x / w - 1.0f;
  float ny = 2.0f * screen.y / h - 1.0f;
  float t = fmath::Tan(fieldOfView * 0.5f * 0.017453292519943295f);
  Quat r = o.rotation();
  // The field of view is vertical, so only x is scaled by the aspect ratio. At 60 degrees on 800
  // by 600, nx = 0.5 gives 0.5 * 0.577 * 1.333, about 0.385, at depth 1.
  Vec3 local{nx * t * (w / h), ny * t, 1.0f};
  origin = o.position();
  direction = Normalize(r * local);
}

void CameraFollow::DeclareFields(Fields& f) {
  f.Add("target", target).Required();
  f.Add("offset", offset);
  f.Add("smoothing", smoothing);
  f.Add("lookAtTarget", lookAtTarget);
}

void CameraFollow::Advance(float dt) {
  SceneObject* t = target.Get();
  if (!t || !object().activeInHierarchy()) {
    // Forgetting the chase here is what makes the next active call snap instead of ease.
    following_ = false;
    return;
  }
  const Vec3 wanted = t->position() + offset;
  if (!following_ || smoothing <= 0.0f) {
    object().SetPosition(wanted);
  } else {
    // Exponential easing, so the result for a still target does not depend on the frame rate: with
    // smoothing 0.3, one step of 0.3 s closes about 63% of the gap, and so do two of 0.15 s.
    float k = 1.0f - fmath::Exp(-dt / smoothing);
    Vec3 p = object().position();
    object().SetPosition(p + (wanted - p) * k);
  }
  following_ = true;
  if (lookAtTarget) object().LookAt(t->position());
}

void ParticleEffect::DeclareFields(Fields& f) {
  f.Add("playOnStart", playOnStart);
  f.Add("loop", loop);
  f.Add("duration", duration);
  f.Add("destroyOnEnd", destroyOnEnd);
  f.Add("color", color);
  f.Add("size", size);
  f.Add("count", count);
  f.Add("speed", speed);
  f.Add("playing", playing_).Runtime();
}

void ParticleEffect::Play() {
  playing_ = true;
  // Marks the automatic start as used up, so the first Advance does not restart a run begun by
  // hand.
  autoStarted_ = true;
  time_ = 0.0f;
}

void ParticleEffect::Stop() {
  playing_ = false;
  // A Stop before the first Advance also cancels playOnStart.
  autoStarted_ = true;
}

void ParticleEffect::Advance(float dt) {
  // The frame loop skips inactive objects, so an effect that begins inactive starts on its first
  // active frame.
  if (!autoStarted_) {
    autoStarted_ = true;
    if (playOnStart) Play();
  }
  if (!playing_) return;
  time_ += dt;
  if (time_ < duration) return;
  if (loop) {
    // Keeps the overshoot, so loops do not drift: 1.05 s into a 1 s run continues at 0.05. A zero
    // duration must not reach fmod, which would return NaN.
    time_ = duration > 0.0f ? std::fmod(time_, duration) : 0.0f;
    return;
  }
  playing_ = false;
  if (destroyOnEnd) scene().Destroy(&object());
}

void UIText::DeclareFields(Fields& f) {
  f.Add("text", text);
  f.Add("fontSize", fontSize);
  f.Add("anchor", anchor);
  f.Add("color", color);
}

void MeshRenderer::DeclareFields(Fields& f) {
  f.Add("mesh", mesh);
  f.Add("size", size);
  f.Add("material", material);
  f.Add("textureOffset", textureOffset);
  f.Add("enabled", enabled);
}

void SpriteRenderer::DeclareFields(Fields& f) {
  f.Add("enabled", enabled);
  f.Add("sprite", sprite);
  f.Add("color", color);
  f.Add("flat", flat);
}

void Light::DeclareFields(Fields& f) {
  f.Add("color", color);
  f.Add("intensity", intensity).Min(0.0f);
}

namespace {

// Depth first in hierarchy order, stopping at the first light that is on:
// the frame loop asks after every step.
Light* FindSunIn(const SceneObject& o, bool activeAbove, bool& anyLight) {
  // Inactive branches are still walked, because a light that is off must set anyLight too.
  const bool active = activeAbove && o.activeSelf() && !o.destroyPending();
  if (Light* l = o.Get<Light>()) {
    anyLight = true;
    if (active) return l;
  }
  for (const SceneObject* c : o.children())
    if (Light* l = FindSunIn(*c, active, anyLight)) return l;
  return nullptr;
}

}  // namespace

Light* FindSun(const Scene& scene, bool& anyLight) {
  // With a null result, anyLight tells a scene whose lights are all off from one that has none.
  anyLight = false;
  for (const SceneObject* root : scene.roots())
    if (Light* l = FindSunIn(*root, true, anyLight)) return l;
  return nullptr;
}

void ImpulseSource::DeclareFields(Fields& f) {
  f.Add("amplitude", amplitude);
  f.Add("duration", duration);
  f.Add("frequency", frequency);
}

void ImpulseSource::Fire() {
  scene().viewShake().Start(amplitude, duration, frequency);
  scene().Note("shake from " + object().path());
}

void Joystick::DeclareFields(Fields& f) {
  // Runtime::Frame overwrites both after the frame's physics steps, so those steps still see the
  // previous frame's stick.
  f.Add("horizontal", horizontal).Runtime();
  f.Add("vertical", vertical).Runtime();
  f.Add("radius", radius);
  f.Add("shown", shown);
}

void Slider::DeclareFields(Fields& f) {
  f.Add("value", value);
  f.Add("minValue", minValue);
  f.Add("maxValue", maxValue);
}

void UIButton::DeclareFields(Fields& f) { f.Add("label", label); }

void MagnetDeformer::DeclareFields(Fields& f) {
  f.Add("factor", factor);
  f.Add("enabled", enabled);
  f.Add("radius", radius);
}

void BendDeformer::DeclareFields(Fields& f) { f.Add("angle", angle); }

void WaveDeformer::DeclareFields(Fields& f) {
  // The same floor that SetWaveLength applies.
  f.Add("waveLength", waveLength_).Min(0.0f);
  f.Add("speed", speed);
  f.Add("amplitude", amplitude);
}

void BulgeDeformer::DeclareFields(Fields& f) { f.Add("factor", factor); }

void SineDeformer::DeclareFields(Fields& f) {
  f.Add("amplitude", amplitude);
  f.Add("frequency", frequency);
}

void Animator::DeclareFields(Fields& f) {
  f.Add("controller", controller);
  f.Add("speed", speed);
  f.Add("enabled", enabled_);
  f.Add("bools", bools_);
  f.Add("integers", ints_);
  f.Add("state", state_).Runtime();
  // The order must match IkGoal, whose values index goals_.
  static const char* kGoalNames[4] = {"leftHand", "rightHand", "leftFoot", "rightFoot"};
  // Names are built once; FieldInfo copies them.
  for (int i = 0; i < 4; ++i) {
    std::string base = kGoalNames[i];
    f.Add((base + "PositionWeight").c_str(), goals_[i].positionWeight).Runtime();
    f.Add((base + "RotationWeight").c_str(), goals_[i].rotationWeight).Runtime();
    f.Add((base + "Position").c_str(), goals_[i].position).Runtime();
    f.Add((base + "Rotation").c_str(), goals_[i].rotation).Runtime();
  }
}

void Animator::SetEnabled(bool enabled) {
  // Setting the same value again adds no note and does not ask for another reset to rest.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) {
    scene().Note("ragdoll " + object().path());
  } else {
    // Taking the character back from physics: the next posing first puts
    // every bone at rest, so bones the clip does not move stand again too.
    retake_ = true;
    scene().Note("animated " + object().path());
  }
}

bool Animator::GetBool(const std::string& name) const {
  // Uses find, not [], so asking for an unset name adds no entry to the declared map. An unset
  // bool reads as false, and so meets a state condition of 0.
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

int32_t Animator::GetInteger(const std::string& name) const {
  auto it = ints_.find(name);
  return it == ints_.end() ? 0 : it->second;
}

}  // namespace plat
