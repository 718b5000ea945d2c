#pragma once
// The engine's own components that behaviours talk to: cameras, effects, UI,
// renderers, the on-screen controls, the view shake and the mesh deformers.
// Each is working state; drawing them is the renderer's business.

#include <array>
#include <map>
#include <memory>
#include <string>

#include "platform/scene/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace plat {

struct AnimControllerData;

// A view camera. The view is the active camera of the greatest `depth`,
// the first in hierarchy order among equals, so that a camera spawned with
// a template (after every level object) can still take the view.
class Camera : public Component {
  PLAT_COMPONENT(Camera)
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float depth = 0.0f;
  float nearClip = 0.1f;
  float farClip = 500.0f;
  void DeclareFields(Fields& f) override;

  // World-space ray through a screen point (pixels, origin bottom left).
  void ScreenPointToRay(const Vec2& screen, const Vec2& screenSize, Vec3& origin,
                        Vec3& direction) const;
};

// Keeps its (camera) object at `offset` from `target`, easing toward it, and
// optionally looking at the target: a chase shot. It snaps into place on the
// first frame it is active, so a cut to it never shows it swinging in.
class CameraFollow : public Component {
  PLAT_COMPONENT(CameraFollow)
 public:
  ObjectRef target;
  Vec3 offset{0.0f, 3.0f, -8.0f};  // world space, from the target
  float smoothing = 0.3f;          // seconds to close most of the gap; 0 snaps
  bool lookAtTarget = true;
  void DeclareFields(Fields& f) override;
  // Called by the frame loop with the frame's scaled time.
  void Advance(float dt);

 private:
  bool following_ = false;
};

class ParticleEffect : public Component {
  PLAT_COMPONENT(ParticleEffect)
 public:
  bool playOnStart = true;
  bool loop = false;
  float duration = 1.0f;      // seconds of scaled time for one run
  bool destroyOnEnd = false;  // removes its object once a run ends
  Vec3 color{1.0f, 1.0f, 1.0f};
  float size = 0.2f;
  int32_t count = 20;
  float speed = 2.0f;
  void DeclareFields(Fields& f) override;

  void Play();
  void Stop();
  bool IsPlaying() const { return playing_; }
  float time() const { return time_; }
  // Advances by scaled time; the runtime calls it once a frame.
  void Advance(float dt);

 private:
  friend class Scene;
  bool playing_ = false;
  bool autoStarted_ = false;
  float time_ = 0.0f;
};

class UIText : public Component {
  PLAT_COMPONENT(UIText)
 public:
  std::string text;
  float fontSize = 32.0f;
  Vec2 anchor{0.5f, 0.9f};  // screen fraction, origin bottom left
  Vec3 color{1.0f, 1.0f, 1.0f};
  void DeclareFields(Fields& f) override;
};

class MeshRenderer : public Component {
  PLAT_COMPONENT(MeshRenderer)
 public:
  std::string mesh = "box";  // box, sphere, capsule, cylinder, plane, grid
  Vec3 size{1.0f, 1.0f, 1.0f};
  Material material;
  Vec2 textureOffset;  // main texture offset, scrolls a texture
  bool enabled = true;
  void DeclareFields(Fields& f) override;
};

class SpriteRenderer : public Component {
  PLAT_COMPONENT(SpriteRenderer)
 public:
  bool enabled = true;
  std::string sprite;
  Vec3 color{1.0f, 1.0f, 1.0f};
  // Lies in its object's x-z plane, sized by its x and z scale (a marker on
  // the ground), instead of facing the camera.
  bool flat = false;
  void DeclareFields(Fields& f) override;
};

// A directional light: it shines along its object's forward axis. A scene
// that holds lights is lit by the first active one in hierarchy order, and by
// the sky alone once they are all off; a scene without any keeps the
// renderer's own sun.
class Light : public Component {
  PLAT_COMPONENT(Light)
 public:
  Vec3 color{1.0f, 0.96f, 0.88f};
  float intensity = 0.85f;
  void DeclareFields(Fields& f) override;
};

// The light that lights the scene now; `anyLight` says whether the scene
// holds a Light at all, on or off.
Light* FindSun(const Scene& scene, bool& anyLight);

// Fired once, it makes the active view shake.
class ImpulseSource : public Component {
  PLAT_COMPONENT(ImpulseSource)
 public:
  float amplitude = 0.3f;
  float duration = 0.4f;
  float frequency = 25.0f;
  void DeclareFields(Fields& f) override;
  void Fire();
};

// The on-screen joystick; its values come from the player's finger or from
// the input script, fresh every frame.
class Joystick : public Component {
  PLAT_COMPONENT(Joystick)
 public:
  float horizontal = 0.0f;
  float vertical = 0.0f;
  float radius = 80.0f;  // pixels
  // False for a level whose behaviours look the stick up but never read it:
  // it is then neither drawn nor held by the finger, so a tap stays a tap.
  bool shown = true;
  void DeclareFields(Fields& f) override;
  float Horizontal() const { return horizontal; }
  float Vertical() const { return vertical; }
  Vec2 Direction() const { return {horizontal, vertical}; }
};

class Slider : public Component {
  PLAT_COMPONENT(Slider)
 public:
  float value = 0.0f;
  float minValue = 0.0f;
  float maxValue = 1.0f;
  void DeclareFields(Fields& f) override;
};

class UIButton : public Component {
  PLAT_COMPONENT(UIButton)
 public:
  std::string label;
  void DeclareFields(Fields& f) override;
};

// Mesh deformers: parameters only; the renderer bends the mesh.
class MagnetDeformer : public Component {
  PLAT_COMPONENT(MagnetDeformer)
 public:
  float factor = 0.0f;
  bool enabled = true;
  float radius = 1.0f;
  void DeclareFields(Fields& f) override;
};

class BendDeformer : public Component {
  PLAT_COMPONENT(BendDeformer)
 public:
  float angle = 0.0f;  // degrees
  void DeclareFields(Fields& f) override;
};

class WaveDeformer : public Component {
  PLAT_COMPONENT(WaveDeformer)
 public:
  float speed = 1.0f;
  float amplitude = 0.2f;
  void DeclareFields(Fields& f) override;
  float waveLength() const { return waveLength_; }
  void SetWaveLength(float v) { waveLength_ = v < 0.0f ? 0.0f : v; }

 private:
  float waveLength_ = 1.0f;
};

class BulgeDeformer : public Component {
  PLAT_COMPONENT(BulgeDeformer)
 public:
  float factor = 0.0f;
  void DeclareFields(Fields& f) override;
};

class SineDeformer : public Component {
  PLAT_COMPONENT(SineDeformer)
 public:
  float amplitude = 0.1f;
  float frequency = 1.0f;
  void DeclareFields(Fields& f) override;
};

enum class IkGoal { kLeftHand = 0, kRightHand = 1, kLeftFoot = 2, kRightFoot = 3 };

struct IkGoalState {
  float positionWeight = 0.0f;
  float rotationWeight = 0.0f;
  Vec3 position;
  Quat rotation;
};

// The animation controller: named parameters, playback speed, enabled flag
// and the four IK goals. While enabled it poses the character (and calls the
// IK pass of the behaviours on its object); disabled, the bones are left to
// physics.
class Animator : public Component {
  PLAT_COMPONENT(Animator)
 public:
  std::string controller;  // name of the clip set in assets
  float speed = 1.0f;
  void DeclareFields(Fields& f) override;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  void SetBool(const std::string& name, bool v) { bools_[name] = v; }
  bool GetBool(const std::string& name) const;
  void SetInteger(const std::string& name, int32_t v) { ints_[name] = v; }
  int32_t GetInteger(const std::string& name) const;

  IkGoalState& goal(IkGoal g) { return goals_[static_cast<int>(g)]; }
  const IkGoalState& goal(IkGoal g) const { return goals_[static_cast<int>(g)]; }
  void SetIKPositionWeight(IkGoal g, float w) { goal(g).positionWeight = w; }
  void SetIKRotationWeight(IkGoal g, float w) { goal(g).rotationWeight = w; }
  void SetIKPosition(IkGoal g, const Vec3& p) { goal(g).position = p; }
  void SetIKRotation(IkGoal g, const Quat& q) { goal(g).rotation = q; }

  // Posing, called by the frame loop while enabled: the clip of the state
  // the parameters choose, then (after the IK pass hooks) the IK goals.
  void Animate(float dt);
  void ApplyIk();
  const std::string& state() const { return state_; }

 private:
  struct Bone {
    ObjectRef object;
    Vec3 restPosition;
    Quat restRotation;
  };
  bool Resolve();
  void RestPose();  // every posable bone at its rest pose
  Bone* FindBone(const std::string& name);

  bool enabled_ = true;
  std::map<std::string, bool> bools_;
  std::map<std::string, int32_t> ints_;
  std::array<IkGoalState, 4> goals_{};
  std::string state_;
  float time_ = 0.0f;
  bool resolved_ = false;
  bool retake_ = false;  // re-enabled after a ragdoll: reset the skeleton first
  std::shared_ptr<const AnimControllerData> data_;
  std::map<std::string, Bone> bones_;
};

}  // namespace plat
