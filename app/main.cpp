// The entry point. SDL_main.h makes it SDL_main where the platform needs
// that (a phone: SDL's Java side loads the game as a library and calls it);
// the game built as that library (GAME_MAIN_LIBRARY) exports SDL_main on
// every platform, so the desktop can load it the same way.
#include <SDL.h>
#include <SDL_main.h>

#include "app/runner.h"

#ifdef GAME_MAIN_LIBRARY
int SDL_main(int argc, char* argv[])
#else
int main(int argc, char* argv[])
#endif
{
  return game::RunMain(argc, argv);
}
