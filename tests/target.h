#pragma once
// What a test needs of the machine it runs on that the WebAssembly build,
// run under node (tools/test-web.sh), does not have. A test that cannot run
// there says so at its top and is reported as skipped, with the reason.

#include <string>

#include <gtest/gtest.h>

#if defined(__EMSCRIPTEN__)
// Starts the game binary as a process (a shell command, popen): a wasm
// program cannot. tools/test-web.sh plays the node build of the game from
// outside instead.
#define NEEDS_PROCESSES() \
  GTEST_SKIP() << "starts the game as a process, which a WebAssembly program cannot"
// Needs a second thread: the WebAssembly build has none (the step worker
// runs its job inline), so the test would prove nothing.
#define NEEDS_THREADS() GTEST_SKIP() << "needs a second thread; the WebAssembly build has none"
// Opens a window with GL: node has no WebGL (the page's play test in
// headless Chromium draws instead).
#define NEEDS_WINDOW() GTEST_SKIP() << "opens a GL window, which node has not"
#else
#define NEEDS_PROCESSES() static_cast<void>(0)
#define NEEDS_THREADS() static_cast<void>(0)
#define NEEDS_WINDOW() static_cast<void>(0)
#endif

namespace test_target {

// Unique to this process, for naming its temporary files: tests run as
// parallel processes, and getpid() gives every wasm process the same number.
std::string ProcessTag();

}  // namespace test_target
