// Every level with each of its input scripts, played by the game itself in a
// window on an X display (Xvfb), each run to its last catalogued frame: under
// the sanitizers every run must exit 0. The headless runs never open a
// window, draw, or step on the window's worker thread, so this is where a
// leak or a fault of that code shows (a spawn reading its template on the
// worker once left SDL's per-thread state behind: exit 134). In the plain
// build the sweep is skipped: about six minutes of drawing for what the
// sanitizers alone can see.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>
#include "tests/shell.h"
#include "tests/target.h"

namespace fs = std::filesystem;

namespace {

const fs::path kAssets = fs::path(TESTS_DATA_DIR).parent_path().parent_path() / "assets";

// Level name -> its scripts with the last frame the catalogue shows.
struct Level {
  std::string name;
  std::vector<std::pair<std::string, int>> scripts;
};

void PrintTo(const Level& l, std::ostream* os) { *os << l.name; }

std::vector<Level> Catalogue() {
  std::vector<Level> out;
  std::ifstream in(kAssets / "menu.json");
  const nlohmann::json menu = nlohmann::json::parse(in, nullptr, false);
  if (!menu.is_object() || !menu.contains("levels")) return out;
  for (const auto& entry : menu["levels"]) {
    Level l;
    l.name = entry.value("name", "");
    if (entry.contains("scripts"))
      for (const auto& [script, frames] : entry["scripts"].items()) {
        int last = 1;
        for (const auto& f : frames) last = std::max(last, f.get<int>());
        l.scripts.emplace_back(script, last);
      }
    out.push_back(std::move(l));
  }
  return out;
}

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    std::error_code ec;
    if (!dir.empty() && fs::exists(fs::path(dir) / program, ec)) return true;
  }
  return false;
}

using test_shell::Result;
Result Shell(const std::string& cmd) { return test_shell::Run(cmd); }

class EveryLevelInAWindow : public ::testing::TestWithParam<Level> {};

}  // namespace

TEST_P(EveryLevelInAWindow, PlaysEachScriptToItsLastFrameAndExitsCleanly) {
  if (!OnPath("xvfb-run") || !OnPath("Xvfb"))
    GTEST_SKIP() << "no xvfb-run or Xvfb on PATH (Debian's xvfb package): no X display to open "
                    "a window on";
#if !defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sweep of every level in a window is the sanitizer build's (tools/test.sh "
                  "runs it there); this build's window is covered by GameBinary.WindowAndScreenshots";
#endif
  const Level& level = GetParam();
  ASSERT_FALSE(level.scripts.empty()) << level.name << " lists no script";
  for (const auto& [script, frames] : level.scripts) {
    // The script's frames at a fixed 1/60 s, as headless and in the
    // catalogue, so a run steps the same way every time.
    const std::string file = ::testing::TempDir() + "window_" + test_target::ProcessTag() + "_" +
                             script + ".txt";
    {
      std::ifstream in(kAssets / "scripts" / (script + ".txt"));
      ASSERT_TRUE(in) << script;
      std::ofstream(file) << "1 dt 0.016666667\n" << in.rdbuf();
    }
    const Result r = Shell("env -u SDL_VIDEODRIVER xvfb-run -a " + std::string(GAME_BINARY) +
                           " --assets '" + kAssets.string() + "' --level " + level.name +
                           " --frames " + std::to_string(frames) + " --input '" + file +
                           "' --quiet 2>&1");
    fs::remove(file);
    EXPECT_EQ(r.exitCode, 0) << level.name << " with " << script << ":\n" << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryLevelInAWindow, ::testing::ValuesIn(Catalogue()),
                         [](const ::testing::TestParamInfo<Level>& info) { return info.param.name; });
