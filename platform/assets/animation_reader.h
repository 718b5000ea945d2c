#pragma once
// Reads an animation controller file (assets/animations/NAME.json, see
// docs/animation.md) into the clips, states and IK chains it describes.

#include <string>

#include "platform/animation/animation.h"

namespace plat {

// Parses a controller file; false with "LABEL: message" on bad input.
bool ParseAnimController(const std::string& text, const std::string& label, AnimControllerData& out,
                         std::string& error);

}  // namespace plat
