#pragma once
// Input as the behaviours see it during one frame. The runner (window or
// input script) writes the raw state; the frame loop samples it once a frame.

#include <map>
#include <string>

#include "platform/core/math.h"

namespace plat {

struct RawInput {
  bool pointerDown = false;
  Vec2 pointer;  // pixels, origin at the bottom left
  Vec2 joystick;  // -1..1 each
  std::map<std::string, float> axes;
  // Edges the source saw between two samples, so that a press and release
  // inside one frame still count.
  bool pressEvent = false;
  bool releaseEvent = false;
  bool sliderSet = false;  // the slider keeps its scene value until input moves it
  float slider = 0.0f;
};

class Input {
 public:
  // Primary pointer button.
  bool PointerHeld() const { return held_; }
  bool PointerPressed() const { return pressed_; }   // went down this frame
  bool PointerReleased() const { return released_; }  // went up this frame
  Vec2 PointerPosition() const { return raw_.pointer; }
  // Keyboard axes by name ("Horizontal", "Vertical"); 0 when unknown.
  float Axis(const std::string& name) const;
  const RawInput& raw() const { return raw_; }

  // Takes this frame's raw state and derives the edges from the last frame.
  void Sample(const RawInput& raw);

 private:
  RawInput raw_;
  bool held_ = false;
  bool pressed_ = false;
  bool released_ = false;
};

}  // namespace plat
