#pragma once
// Threads SDL knows about. SDL keeps some state per thread (the text of its
// last error, which reading a file sets and clears) and frees it when a
// thread it started ends, but never for another thread: a worker that reads
// assets (a spawn reading its template) must be one of SDL's, or every run
// leaks that state.

#include "platform/core/worker.h"

namespace game {

const plat::ThreadStarter& SdlThreads();

}  // namespace game
