#pragma once
// Upward: the core may not see the scene.
#include "platform/scene/scene.h"
