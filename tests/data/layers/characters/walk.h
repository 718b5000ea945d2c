#pragma once
#include "walk_parts.h"
#include "platform/scene/scene.h"
