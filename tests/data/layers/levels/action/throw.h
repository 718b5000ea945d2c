#pragma once
#include "characters/walk.h"
