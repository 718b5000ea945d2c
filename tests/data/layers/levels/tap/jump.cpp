#include "levels/action/throw.h"
#include <platform/app_only.h>
