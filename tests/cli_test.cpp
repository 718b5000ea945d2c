// The game binary as players and tools run it: bad scenes end with one clear
// line and a non-zero exit (never a crash), and bad command lines are refused.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/asset_files.h"
#include "app/input_script.h"
#include "app/session.h"
#include "tests/shell.h"
#include "tests/target.h"

namespace fs = std::filesystem;

namespace {

using test_shell::Result;
Result RunGame(const std::string& cmd) { return test_shell::Run(cmd); }

std::string Game() { return std::string(GAME_BINARY); }

// Runs a shell command with its output in `out`, and the largest resident
// memory the command (its last process, with `exec`) ever held, in KiB.
Result RunMeasured(const std::string& cmd, long& maxRssKib) {
  Result r;
#if defined(__EMSCRIPTEN__)
  // No processes to start there (the tests that measure say so and skip).
  static_cast<void>(cmd);
  static_cast<void>(maxRssKib);
#else
  const std::string file = ::testing::TempDir() + "measured_" + test_target::ProcessTag() + ".txt";
  const pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", (cmd + " >'" + file + "' 2>&1").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) return r;
  maxRssKib = usage.ru_maxrss;
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  std::ifstream in(file);
  r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  fs::remove(file);
#endif
  return r;
}

int Lines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n;
}

}  // namespace

TEST(GameBinary, EveryBadSceneGivesOneLineAndANonZeroExit) {
  NEEDS_PROCESSES();
  const fs::path bad = fs::path(TESTS_DATA_DIR) / "bad";
  int checked = 0;
  for (const auto& entry : fs::directory_iterator(bad / "levels")) {
    if (entry.path().extension() != ".json") continue;
    const std::string level = entry.path().stem().string();
    Result r = RunGame(Game() + " --assets " + bad.string() + " --level " + level +
                   " --headless --frames 5 2>&1 >/dev/null");
    EXPECT_EQ(r.exitCode, 3) << level << ": " << r.out;
    EXPECT_EQ(Lines(r.out), 1) << level << ": " << r.out;
    EXPECT_EQ(r.out.rfind("game: ", 0), 0u) << level << ": " << r.out;
    // The file at fault: the level itself, or the template it instantiates.
    EXPECT_NE(r.out.find(".json"), std::string::npos) << "names the file: " << r.out;
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

TEST(GameBinary, TemplateFanOutIsRefusedAtOnceInLittleMemory) {
  NEEDS_PROCESSES();
  // Thirteen templates, each placing the next 4 times: the loader once ran
  // for minutes into gigabytes. `ulimit -t` cuts such a run short (killed,
  // exit -1) instead of letting it take the machine.
  long rss = 0;
  Result r = RunMeasured("ulimit -t 30; exec " + Game() + " --assets " + TESTS_DATA_DIR +
                             "/fanout --level fanout --headless --frames 1",
                         rss);
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_EQ(Lines(r.out), 1) << r.out;
  EXPECT_NE(r.out.find("levels/fanout.json: more than 100000 objects"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("templates F0 -> F1 -> F2 -> F3 -> F4 -> F5 -> F6 -> F7 -> F8 -> F9 -> "
                       "F10 -> F11 -> F12\n"),
            std::string::npos)
      << r.out;
  EXPECT_LT(rss, 200 * 1024) << "KiB at most";
}

TEST(GameBinary, LevelNamesNeverLeaveTheAssetsFolder) {
  NEEDS_PROCESSES();
  for (const char* name : {"../../etc/passwd", "/etc/passwd", "levels/motorcycle", ".."}) {
    Result r = RunGame(Game() + " --level '" + name + "' --headless --frames 1 2>&1 >/dev/null");
    EXPECT_EQ(r.exitCode, 3) << name << ": " << r.out;
    EXPECT_EQ(Lines(r.out), 1) << name << ": " << r.out;
  }
}

TEST(GameBinary, BadCommandLinesAndScriptsAreRefused) {
  NEEDS_PROCESSES();
  const std::string script = ::testing::TempDir() + "bad_script.txt";
  {
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("1 press\n2 wiggle\n", f);
    fclose(f);
  }
  const std::string nanScript = ::testing::TempDir() + "nan_script.txt";
  {
    FILE* f = fopen(nanScript.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs("1 press\n2 joystick nan 0\n", f);
    fclose(f);
  }
  const std::string hugeScript = ::testing::TempDir() + "huge_script.txt";
  {
    FILE* f = fopen(hugeScript.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    fs::resize_file(hugeScript, game::kMaxInputScriptBytes + 1);  // sparse: no disk spent
  }
  struct Case {
    std::string args;
    std::string message;
  };
  for (const Case& c : {Case{"--frames -3", "--frames needs"}, Case{"--bogus", "unknown option"},
                        Case{"--size 10x", "--size needs"}, Case{"--frame-dt 0", "--frame-dt needs"},
                        Case{"--input /nonexistent/script.txt", "cannot open input script"},
                        Case{"--input " + script, "bad_script.txt:2: unknown command 'wiggle'"},
                        Case{"--input " + nanScript, "nan_script.txt:2: joystick: 'nan' is not a finite"},
                        // A folder used to play as an empty script, exit 0.
                        Case{"--input " + ::testing::TempDir(), ": is a folder, not an input script"},
                        // A device used to be read until memory ran out.
                        Case{"--input /dev/zero", "/dev/zero: not a regular file"},
                        Case{"--input " + hugeScript, "huge_script.txt: larger than 4 MiB"},
                        Case{"--trace Nope.position", "--trace"},
                        Case{"--render-scale 2", "--render-scale needs"},
                        Case{"--render-scale 0.1", "--render-scale needs"},
                        Case{"--frame-times /nonexistent/times.txt", "--frame-times: cannot write"}}) {
    // `timeout`: a refusal comes at once, and a run that reads on is cut
    // short (exit 124) instead of hanging the suite.
    Result r = RunGame("timeout 20 " + Game() + " --level motorcycle --headless --frames 1 " +
                       c.args + " 2>&1 >/dev/null");
    EXPECT_EQ(r.exitCode, 2) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
  }
  fs::remove(hugeScript);
}

// --frame-times: one line a frame, in milliseconds, from the window and from
// the screenshot path, which then draws every frame offscreen and still
// saves the very picture it saves without.
TEST(GameBinary, FrameTimesWritesEachFrameAndLeavesTheScreenshotAsItWas) {
  NEEDS_PROCESSES();
  const std::string dir = ::testing::TempDir() + "frame_times_" + test_target::ProcessTag();
  fs::create_directories(dir);
  auto times = [](const std::string& file) {
    std::vector<double> t;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) t.push_back(std::stod(line));
    return t;
  };
  const std::string play = Game() + " --level hammer --quiet --frames 40 --input " + game::DefaultAssetsDir() +
                           "/scripts/hammer_hit.txt";
  Result plain = RunGame(play + " --screenshot " + dir + "/plain.png 2>&1");
  ASSERT_EQ(plain.exitCode, 0) << plain.out;
  Result timed = RunGame(play + " --screenshot " + dir + "/timed.png --frame-times " + dir + "/shot.txt 2>&1");
  ASSERT_EQ(timed.exitCode, 0) << timed.out;
  Result window = RunGame("SDL_VIDEODRIVER=offscreen " + play + " --frame-times " + dir + "/window.txt 2>&1");
  ASSERT_EQ(window.exitCode, 0) << window.out;
  for (const char* file : {"/shot.txt", "/window.txt"}) {
    const std::vector<double> t = times(dir + file);
    EXPECT_EQ(t.size(), 40u) << file;
    for (double ms : t) EXPECT_GT(ms, 0.0) << file;
  }
  auto slurp = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_FALSE(slurp(dir + "/plain.png").empty());
  EXPECT_TRUE(slurp(dir + "/plain.png") == slurp(dir + "/timed.png")) << "the screenshot changed";
  fs::remove_all(dir);
}

TEST(GameBinary, ListsLevelsAndPrintsTheTimeline) {
  NEEDS_PROCESSES();
  Result list = RunGame(Game() + " --list");
  EXPECT_EQ(list.exitCode, 0);
  EXPECT_NE(list.out.find("motorcycle\n"), std::string::npos);

  Result play = RunGame(Game() + " --level motorcycle --headless --frames 150 --input " +
                    game::DefaultAssetsDir() + "/scripts/motorcycle_launch.txt");
  EXPECT_EQ(play.exitCode, 0) << play.out;
  EXPECT_NE(play.out.find("frame 1 step 0: view cam1\n"), std::string::npos) << play.out;
  EXPECT_NE(play.out.find("frame 91 step 75: ragdoll Banana\n"), std::string::npos) << play.out;
  EXPECT_NE(play.out.find("frame 91 step 75: view cam2\n"), std::string::npos) << play.out;
}

// Two builds that print the same replay each other's runs: the version says
// what the physics was built from.
TEST(GameBinary, VersionNamesBulletAndHowItWasBuilt) {
  NEEDS_PROCESSES();
  Result r = RunGame(Game() + " --version");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("physics: Bullet 3.24 (Debian's 3.24+dfsg source, float, -O2 -ffp-contract=off"),
            std::string::npos) << r.out;
  EXPECT_NE(r.out.find("maths: the game's own float functions"), std::string::npos) << r.out;
}

TEST(GameBinary, TraceHasAHeaderAndALinePerStep) {
  NEEDS_PROCESSES();
  Result r = RunGame(Game() + " --level motorcycle --headless --frames 60 --quiet"
                          " --trace MotorCycle:MotorCycle.speed,time.scale 2>/dev/null");
  EXPECT_EQ(r.exitCode, 0);
  std::istringstream in(r.out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "step\tMotorCycle:MotorCycle.speed\ttime.scale");
  int rows = 0;
  while (std::getline(in, line)) {
    ++rows;
    EXPECT_EQ(line, std::to_string(rows) + "\t1\t1");
  }
  EXPECT_EQ(rows, 50);
}

TEST(GameBinary, ListingNoLevelsIsAnError) {
  NEEDS_PROCESSES();
  const std::string empty = ::testing::TempDir() + "no_levels";
  fs::create_directories(empty + "/levels");
  Result r = RunGame(Game() + " --list --assets " + empty + " 2>&1");
  EXPECT_EQ(r.exitCode, 3) << r.out;
  EXPECT_EQ(r.out, "game: --list: no levels in " + empty + "/levels\n");
  // No folder at all is refused before anything is listed.
  r = RunGame(Game() + " --list --assets " + empty + "/missing 2>&1");
  EXPECT_EQ(r.exitCode, 2) << r.out;
  EXPECT_NE(r.out.find("no assets folder at " + empty + "/missing"), std::string::npos) << r.out;
}

TEST(GameBinary, ANonFinitePoseStopsTheRunWithOneLine) {
  NEEDS_PROCESSES();
  // A puck pushed at 3e38 m/s leaves the float range within a few steps.
  const std::string script = ::testing::TempDir() + "push.txt";
  {
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // A fixed frame time, so the window steps as the headless run does.
    fputs("1 joystick 1 0\n1 dt 0.02\n", f);
    fclose(f);
  }
  Result r = RunGame(Game() + " --assets " + std::string(TESTS_DATA_DIR) +
                     "/runaway --level runaway --headless --quiet --dump --frames 600 --input " +
                     script + " 2>&1 >/dev/null");
  EXPECT_EQ(r.exitCode, 5) << r.out;
  EXPECT_EQ(Lines(r.out), 1) << r.out;
  EXPECT_EQ(r.out.rfind("game: level runaway: frame ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(": Puck: position is ("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("), not finite\n"), std::string::npos) << r.out;

  // The window stops on that frame too, shows it and keeps drawing until
  // the player quits (here: until --frames have been drawn).
  Result window = RunGame("SDL_VIDEODRIVER=offscreen " + Game() + " --assets " +
                          std::string(TESTS_DATA_DIR) +
                          "/runaway --level runaway --quiet --frames 30 --input " + script +
                          " 2>&1 >/dev/null");
  EXPECT_EQ(window.exitCode, 5) << window.out;
  // Its last line is the same error (this assets folder has no fonts, which
  // the overlay says before).
  ASSERT_GE(window.out.size(), r.out.size());
  EXPECT_EQ(window.out.substr(window.out.size() - r.out.size()), r.out) << window.out;
}

// Nothing of the build machine is built in: a copy of the game in a build
// folder's shape (assets beside it) or an install's (bin/ and share/) finds
// its assets from wherever it is started, and with none it says where to
// point it.
TEST(GameBinary, FindsItsAssetsBesideItselfWhereverItIsCopied) {
  NEEDS_PROCESSES();
  const fs::path root = fs::path(::testing::TempDir()) / ("relocated_" + test_target::ProcessTag());
  struct Layout {
    const char* exe;
    const char* assets;  // linked to the real assets; null: none at all
  } layouts[] = {{"moved-build/game", "moved-build/assets"},
                 {"prefix/bin/game", "prefix/share/physics_gags/assets"},
                 {"lonely/game", nullptr}};
  for (const Layout& l : layouts) {
    const fs::path exe = root / l.exe;
    fs::create_directories(exe.parent_path());
    fs::copy_file(GAME_FILE, exe, fs::copy_options::overwrite_existing);
    if (l.assets) {
      fs::create_directories((root / l.assets).parent_path());
      fs::create_directory_symlink(fs::absolute(game::DefaultAssetsDir()), root / l.assets);
    }
    Result r = RunGame("cd / && env -u GAME_ASSETS " + std::string(GAME_EMULATOR) + exe.string() +
                       " --level hammer --headless --frames 3 2>&1");
    if (l.assets) {
      EXPECT_EQ(r.exitCode, 0) << l.exe << ": " << r.out;
      EXPECT_NE(r.out.find("end: 3 frames"), std::string::npos) << l.exe << ": " << r.out;
    } else {
      EXPECT_EQ(r.exitCode, 2) << r.out;
      EXPECT_NE(r.out.find("no assets folder at " + (exe.parent_path() / "assets").string()),
                std::string::npos)
          << r.out;
    }
  }
  fs::remove_all(root);
}

// The window on an X display both ways its context can be made: through GLX
// and, with --egl, through EGL as on a phone; and screenshots with either.
TEST(GameBinary, WindowAndScreenshotsThroughGlxAndThroughEgl) {
  NEEDS_PROCESSES();
  if (RunGame("command -v xvfb-run >/dev/null 2>&1").exitCode != 0)
    GTEST_SKIP() << "xvfb-run is not installed: no X display to open a window on";
  const std::string shot = ::testing::TempDir() + "egl_shot_" + test_target::ProcessTag() + ".png";
  for (const char* flag : {"", " --egl"}) {
    const std::string through = *flag ? "through EGL" : "through GLX";
    Result r = RunGame("env -u SDL_VIDEODRIVER xvfb-run -a " + Game() +
                       " --level hammer --frames 20" + flag + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << flag << ": " << r.out;
    EXPECT_NE(r.out.find("game: window on OpenGL ES 3"), std::string::npos) << flag << ": " << r.out;
    EXPECT_NE(r.out.find(through), std::string::npos) << flag << ": " << r.out;
    fs::remove(shot);
    r = RunGame(Game() + " --level hammer --frames 5 --quiet --screenshot " + shot + flag + " 2>&1");
    EXPECT_EQ(r.exitCode, 0) << flag << ": " << r.out;
    EXPECT_GT(fs::exists(shot) ? fs::file_size(shot) : 0u, 1000u) << flag;
  }
  fs::remove(shot);
}
