#include <btBulletDynamicsCommon.h>
#include <SDL.h>
#include "platform/assets/reader.h"
#include "platform/scene/scene.h"
