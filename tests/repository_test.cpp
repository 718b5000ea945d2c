// The repository as builds and tools leave it: nothing they write is
// tracked, and everything they write is ignored, so none of it (with this
// machine's paths in it) lands in a commit.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include "tests/shell.h"
#include "tests/target.h"

namespace fs = std::filesystem;

namespace {

using test_shell::Result;
Result Shell(const std::string& cmd) { return test_shell::Run(cmd); }

}  // namespace

TEST(Repository, TracksNoBuildOutputAndIgnoresWhatToolsWrite) {
  NEEDS_PROCESSES();
  const std::string git =
      "git -C '" + fs::path(TESTS_DATA_DIR).parent_path().parent_path().string() + "' ";
  if (Shell(git + "rev-parse --is-inside-work-tree >/dev/null 2>&1").exitCode != 0)
    GTEST_SKIP() << "the sources are not a git work tree (or git is missing): nothing to check";

  std::istringstream tracked(Shell(git + "ls-files").out);
  for (std::string file; std::getline(tracked, file);) {
    EXPECT_NE(file.rfind("build", 0), 0u) << "build output is tracked: " << file;
    EXPECT_NE(fs::path(file).extension(), ".log") << "a log is tracked: " << file;
  }
  // What tools/build.sh, fuzz.sh, test-arm64.sh, the soak and the window write.
  for (const char* file :
       {"build/configure.log", "build-asan/soak-hammer-7.txt", "build-fuzz/configure.log",
        "build-fuzz/corpus/level/seed-a.json", "build-fuzz.configure.log",
        "build-arm64/configure.log", "soak-hammer-7.txt", "imgui.ini", "screenshot-3.png",
        "docs/images/hammer.png.tmp"})
    EXPECT_EQ(Shell(git + "check-ignore -q --no-index '" + file + "'").exitCode, 0)
        << file << " is not ignored";
}
