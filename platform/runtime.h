#pragma once
// The frame loop. Each frame adds its real time times the time scale to an
// accumulator and runs every physics step that is due (at most
// maxStepsPerFrame); each step runs the behaviours' physics steps, the
// simulation, then that step's trigger events. Then the frame samples input,
// runs the frame ticks, the IK pass, advances tweens and effects, and removes
// what was destroyed. Start hooks run before a behaviour's first step or tick.

#include <functional>
#include <string>

#include "platform/input.h"
#include "platform/scene.h"

namespace plat {

class Runtime {
 public:
  explicit Runtime(Scene& scene) : scene_(scene) {}

  // One rendered frame of `realDt` seconds with this frame's raw input.
  void Frame(double realDt, const RawInput& input);
  // One physics step outside the accumulator (single-stepping while paused).
  void StepOnce();

  // Called after every physics step (the trace prints a line per step).
  std::function<void()> afterStep;

  double accumulator() const { return accumulator_; }
  // Set on the first step that left a pose non-finite (CheckFinitePoses);
  // from then on frames run no more physics steps.
  const std::string& fault() const { return fault_; }

 private:
  void RunStartHooks();
  void PhysicsStep();
  void DispatchTriggers();
  void TrackView();
  void TrackSun();

  Scene& scene_;
  double accumulator_ = 0.0;
  std::vector<TriggerEvent> events_;
  const void* lastView_ = nullptr;
  bool viewTracked_ = false;
  const void* lastSun_ = nullptr;
  bool sunTracked_ = false;
  std::string fault_;
};

}  // namespace plat
