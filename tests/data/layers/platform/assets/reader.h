#pragma once
#include "platform/scene/scene.h"
