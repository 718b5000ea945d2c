// Loads the game's shared library and calls its SDL_main, as SDL's phone
// wrapper does: `load-main LIBRARY ARGS...`.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: load-main LIBRARY [ARGS...]\n");
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "load-main: %s\n", dlerror());
    return 2;
  }
  using Main = int (*)(int, char**);
  auto entry = reinterpret_cast<Main>(dlsym(lib, "SDL_main"));
  if (!entry) {
    std::fprintf(stderr, "load-main: %s exports no SDL_main\n", argv[1]);
    return 2;
  }
  // The wrapper passes the program's name first, then the arguments.
  argv[1] = const_cast<char*>("game");
  return entry(argc - 1, argv + 1);
}
