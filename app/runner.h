#pragma once
// The command line of `game` (see docs/command-line.md).

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/core/math.h"

namespace game {

class LevelSession;

struct RunOptions {
  std::string assets;
  std::string level;
  bool list = false;
  bool headless = false;
  int64_t frames = -1;  // -1: not given
  std::string inputFile;
  uint64_t seed = 1;
  double frameDt = 1.0 / 60.0;
  plat::Vec2 size{540.0f, 960.0f};
  bool dump = false;
  std::string trace;
  bool quiet = false;
  bool help = false;
  bool version = false;     // print what the physics is built from, then exit
  std::string screenshot;  // draw the last frame offscreen into this PNG
  std::string record;      // the window writes what was played here as an input script
  std::string contactSheet;  // draw every catalogued level's key frames into this folder
  bool egl = false;          // the window's context through EGL, as on a phone
  std::string audioOut;      // mix the run's sound into this WAV file (plays headless)
};

// Parses argv; false with a one-line message on bad usage.
bool ParseArgs(int argc, char** argv, RunOptions& options, std::string& error);

// Plays a level without a window. The timeline goes to `timeline`; the trace
// and the dump go to `out`. Returns the process exit code.
// `atEnd`, if given, runs after the last frame, before the end line and the
// dump; a non-zero result becomes the exit code.
int PlayHeadless(const RunOptions& options, std::ostream& out, std::ostream& timeline,
                 std::ostream& err, const std::function<int(LevelSession&)>& atEnd = {});

int RunMain(int argc, char** argv);

}  // namespace game
