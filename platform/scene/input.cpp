/*
 * Turns raw samples into held, pressed and released; a press and release between two samples still
 * sets both edges.
 */
#include "platform/scene/input.h"

namespace plat {

float Input::Axis(const std::string& name) const {
  auto it = raw_.axes.find(name);
  return it == raw_.axes.end() ? 0.0f : it->second;
}

void Input::Sample(const RawInput& raw) {
  bool wasHeld = held_;
  raw_ = raw;
  held_ = raw.pointerDown;
  pressed_ = (held_ && !wasHeld) || raw.pressEvent;
  released_ = (!held_ && wasHeld) || raw.releaseEvent;
}

}  // namespace plat
