#pragma once
// The frame loop. Each frame adds its real time times the time scale to an
// accumulator and runs every physics step that is due (at most
// maxStepsPerFrame); each step runs the behaviours' physics steps, the
// simulation, then that step's trigger events. Then the frame samples input,
// runs the frame ticks, the IK pass, advances tweens and effects, and removes
// what was destroyed. Start hooks run before a behaviour's first step or tick.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/scene/input.h"
#include "platform/scene/scene.h"

namespace plat {

class Animator;

class Runtime {
 public:
  explicit Runtime(Scene& scene) : scene_(scene) {}

  // One rendered frame of `realDt` seconds with this frame's raw input.
  void Frame(double realDt, const RawInput& input);
  // One physics step outside the accumulator (single-stepping while paused).
  void StepOnce();

  // Called before and after every physics step (the trace prints a line per
  // step; the physics benchmark times the step between the two).
  std::function<void()> beforeStep;
  std::function<void()> afterStep;

  double accumulator() const { return accumulator_; }
  // The trigger pairs the last physics step began, kept and ended, as its
  // behaviours heard them (the exits of objects destroyed are not among
  // them). For what only listens, like the sound.
  const std::vector<TriggerEvent>& stepTriggers() const { return events_; }
  // Set on the first step that left a pose non-finite (CheckFinitePoses);
  // from then on frames run no more physics steps.
  const std::string& fault() const { return fault_; }

 private:
  void RunStartHooks();
  void PhysicsStep();
  void DispatchTriggers(const std::vector<TriggerEvent>& events);
  // Removes what was destroyed, first telling the other side of every
  // trigger pair it leaves.
  void RemoveDestroyed();
  void Deliver(TriggerEvent::Kind kind, const ObjectRef& self, const ObjectRef& selfBody,
               const ObjectRef& other);
  void TrackView();
  void TrackSun();
  // Rebuilds the lists below when the scene's structure has changed.
  void RefreshLists();
  // The active behaviours as the pass begins, in memory kept from frame to frame.
  const std::vector<Behaviour*>& Snapshot();

  Scene& scene_;
  double accumulator_ = 0.0;
  std::vector<TriggerEvent> events_;
  std::vector<TriggerEvent> exits_;  // of objects destroyed, apart so the step's stay readable

  // Derived from the hierarchy, in hierarchy order, for the scene structure
  // `listsVersion_`; hooks run on copies, so a hook may change the scene.
  struct Lists {
    std::vector<Behaviour*> behaviours;                  // of active objects
    std::vector<std::pair<Behaviour*, Animator*>> ik;    // those with an animator
    std::vector<Animator*> animators;                    // of active objects
    std::vector<std::pair<Component*, int>> controls;    // joysticks, sliders: every object
    std::vector<std::pair<Component*, int>> effects;     // followers, particles: every object
  };
  Lists lists_;
  uint64_t listsVersion_ = 0;
  uint64_t startedVersion_ = 0;  // every behaviour of this structure has started
  std::vector<Behaviour*> snapshot_;
  std::vector<std::pair<Behaviour*, Animator*>> ikSnapshot_;
  std::vector<Animator*> posing_;
  std::vector<Behaviour*> receivers_;
  const void* lastView_ = nullptr;
  bool viewTracked_ = false;
  const void* lastSun_ = nullptr;
  bool sunTracked_ = false;
  uint64_t sunVersion_ = 0;  // the structure the sun was last looked for in
  std::string fault_;
  uint64_t finitePoses_ = 0;  // the pose version every pose was last found finite at
};

}  // namespace plat
