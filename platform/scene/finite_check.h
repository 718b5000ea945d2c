#pragma once
// The check the frame loop runs after every physics step. A pose that is not
// finite (a body flung past what floats hold, a behaviour dividing by zero)
// spreads through the simulation and every later frame, far from its cause;
// catching it on the step it appears names the object while it still means
// something.

#include <string>

namespace plat {

class Scene;

// "step N: OBJECT_PATH: position is (nan, 1, 0), not finite" for the first
// object in hierarchy order whose local position, rotation or scale is not
// finite; empty when every pose is finite.
std::string CheckFinitePoses(Scene& scene);

}  // namespace plat
