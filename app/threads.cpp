/*
 * Fits SDL's thread calls to the start and join pair that a plat::ThreadStarter holds.
 */
#include "app/threads.h"

#include <SDL.h>

namespace game {

namespace {

struct Call {
  void (*run)(void*);
  void* arg;
};

int Trampoline(void* data) {
  const Call call = *static_cast<Call*>(data);
  delete static_cast<Call*>(data);
  call.run(call.arg);
  return 0;
}

void* Start(void (*run)(void*), void* arg, size_t stackBytes) {
  auto* call = new Call{run, arg};
  // Trampoline frees the call on the new thread; if none started, it is freed here and null goes
  // back.
  SDL_Thread* t = SDL_CreateThreadWithStackSize(&Trampoline, "step", stackBytes, call);
  if (!t) delete call;
  return t;
}

void Join(void* handle) { SDL_WaitThread(static_cast<SDL_Thread*>(handle), nullptr); }

const plat::ThreadStarter kSdl{&Start, &Join};

}  // namespace

const plat::ThreadStarter& SdlThreads() { return kSdl; }

}  // namespace game
