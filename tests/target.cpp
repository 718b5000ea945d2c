#include "tests/target.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>

namespace test_target {

std::string ProcessTag() {
#if defined(__EMSCRIPTEN__)
  static const std::string tag = [] {
    std::random_device device;  // the host's random source, different in each process
    char buf[24];
    std::snprintf(buf, sizeof(buf), "%08x%08x", device(), device());
    return std::string(buf);
  }();
  return tag;
#else
  return std::to_string(getpid());
#endif
}

}  // namespace test_target
