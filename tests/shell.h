#pragma once
// Runs a shell command for tests that start the game (or git, or a display
// server) as a process; stdout and stderr come back merged or split by the
// caller's redirections.

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

namespace test_shell {

struct Result {
  int exitCode = -1;  // -1: killed by a signal
  std::string out;
};

inline Result Run(const std::string& cmd) {
  Result r;
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  return r;
}

}  // namespace test_shell
