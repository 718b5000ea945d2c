#include <SDL.h>
#include "levels/tap/jump.cpp"
