#pragma once
// A running level: its scene objects and the services behaviours reach
// through it (time, log, random numbers, input, physics, tweens, spawning).
// The frame loop that drives it is Runtime (runtime.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/animation/animation.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/scene/input.h"
#include "platform/scene/log.h"
#include "platform/scene/physics.h"
#include "platform/core/random.h"
#include "platform/scene/scene_object.h"
#include "platform/scene/tween.h"

namespace plat {

class Camera;

struct SceneSettings {
  float fixedStep = 0.02f;      // seconds of game time per physics step
  int32_t maxStepsPerFrame = 8; // a slow frame runs at most this many steps
  Vec2 screenSize{540.0f, 960.0f};
  PhysicsSettings physics;
};

// Instantiates a template by name under the scene root; returns null and
// fills `error` when the template is missing or bad.
using TemplateSource =
    std::function<SceneObject*(Scene& scene, const std::string& name, std::string& error)>;

class Scene {
 public:
  explicit Scene(const SceneSettings& settings, uint64_t seed = 1);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // --- objects
  SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
  // Roots in hierarchy order.
  const std::vector<SceneObject*>& roots() const { return roots_; }
  SceneObject* Resolve(ObjectId id) const;
  // Active object with this name, first in hierarchy order.
  SceneObject* Find(const std::string& name) const;
  std::vector<SceneObject*> FindAllWithTag(const std::string& tag) const;
  // Any object (active or not) by slash-separated path from a root.
  SceneObject* FindByPath(const std::string& path) const;
  // Every object, active or not, depth first in hierarchy order.
  std::vector<SceneObject*> AllObjects() const;
  // Queues the object and its subtree for removal at the end of the current
  // step or frame; handles to them then read as missing.
  void Destroy(SceneObject* object);
  bool HasPendingDestroys() const { return !destroyQueue_.empty(); }
  // Instantiates a template anew at `position` and `rotation`; null if the
  // template cannot be had (the error goes to the journal).
  SceneObject* Spawn(const std::string& templateName, const Vec3& position,
                     const Quat& rotation = Quat::Identity());
  void SetTemplateSource(TemplateSource source) { templates_ = std::move(source); }
  // Registers a finished object tree (loaded or spawned) with physics.
  void AddTreeToWorld(SceneObject& root);
  // A level's roots, brought into the physics world in one pass.
  void AddTreesToWorld(const std::vector<SceneObject*>& roots);

  // --- time
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale);
  float fixedStep() const { return settings_.fixedStep; }
  int64_t frameCount() const { return frame_; }
  int64_t stepCount() const { return step_; }
  const SceneSettings& settings() const { return settings_; }

  // --- services
  Log& log() { return log_; }
  void WriteLog(const std::string& line);
  Journal& journal() { return journal_; }
  void Note(const std::string& text);
  Random& random() { return random_; }
  Random& effectsRandom() { return fxRandom_; }
  Input& input() { return input_; }
  const Input& input() const { return input_; }
  PhysicsWorld& physics() { return *physics_; }
  Tweens& tweens() { return tweens_; }
  ViewShake& viewShake() { return viewShake_; }
  Material& sky() { return sky_; }
  // Installs another sky material; the timeline notes the change.
  void SetSky(const Material& sky) {
    sky_ = sky;
    Note("sky " + sky.name);
  }
  AnimationLibrary& animations() { return animations_; }

  // The active camera of the greatest depth, the first in hierarchy order
  // among equals: the view.
  Camera* ViewCamera() const;

  // Goes up whenever objects or components are added or removed, or an
  // object's activity, parent or pending destruction changes: lists derived
  // from the hierarchy are rebuilt only when it moves.
  uint64_t structureVersion() const { return structureVersion_; }
  // Goes up whenever an object's local pose is set.
  uint64_t poseVersion() const { return poseVersion_; }
  // Every object depth first in hierarchy order, with no allocation; `visit`
  // returns false to stop.
  // Every object once, in no set order (however the scene stores them): for
  // a look at each object alone, which then need not walk the tree.
  template <class F>
  void ForEachObjectUnordered(F&& visit) const {
    for (const Slot& slot : slots_)
      if (slot.object) visit(slot.object.get());
  }
  template <class F>
  void ForEachObject(F&& visit) const {
    thread_local std::vector<SceneObject*> stack;
    const size_t base = stack.size();
    stack.insert(stack.end(), roots_.rbegin(), roots_.rend());
    while (stack.size() > base) {
      SceneObject* o = stack.back();
      stack.pop_back();
      if (!visit(o)) {
        stack.resize(base);
        return;
      }
      stack.insert(stack.end(), o->children().rbegin(), o->children().rend());
    }
  }

 private:
  friend class Runtime;
  friend class SceneObject;
  void ProcessDestroyQueue();
  void FreeTree(SceneObject* o);
  void CollectAll(SceneObject* o, std::vector<SceneObject*>& out) const;

  struct Slot {
    std::unique_ptr<SceneObject> object;
    uint32_t generation = 1;
  };
  SceneSettings settings_;
  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  std::vector<SceneObject*> roots_;
  std::vector<ObjectRef> destroyQueue_;
  TemplateSource templates_;

  float timeScale_ = 1.0f;
  int64_t frame_ = 0;
  int64_t step_ = 0;
  uint32_t nextSerial_ = 1;
  uint64_t structureVersion_ = 1;
  uint64_t poseVersion_ = 1;
  mutable uint64_t camerasVersion_ = 0;
  mutable std::vector<Camera*> cameras_;  // active ones, in hierarchy order

  Log log_;
  Journal journal_;
  Random random_;
  Random fxRandom_;
  Input input_;
  std::unique_ptr<PhysicsWorld> physics_;
  Tweens tweens_;
  ViewShake viewShake_;
  Material sky_;
  AnimationLibrary animations_;
};

}  // namespace plat
