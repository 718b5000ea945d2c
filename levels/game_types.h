#pragma once
// Every component type a scene file may name: the engine's own and the
// game's behaviours.

#include "platform/scene/registry.h"

namespace game {

void RegisterGameBehaviours(plat::Registry& registry);
// The engine's components plus the game's behaviours.
plat::Registry MakeRegistry();

}  // namespace game
