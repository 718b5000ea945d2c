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
  std::string frameTimes;    // each frame's real time in milliseconds, a line a frame
  // The share of the window's width and height the scene is drawn at (the
  // UI always at every pixel); 0: chosen by the GL (see RenderScaleFor).
  float renderScale = 0.0f;
  // The window draws a frame beside the next one's step once the steps of a
  // frame take this long (milliseconds), frame after frame; not on the
  // command line (tests set it to force either order; 0: beside from the
  // first frame on).
  double overlapFromMs = 2.0;
  std::string audioOut;      // mix the run's sound into this WAV file (plays headless)
};

// Parses argv; false with a one-line message on bad usage.
bool ParseArgs(int argc, char** argv, RunOptions& options, std::string& error);

// Plays a level without a window. The timeline goes to `timeline`; the trace
// and the dump go to `out`. Returns the process exit code.
// `atEnd`, if given, runs after the last frame, before the end line and the
// dump; a non-zero result becomes the exit code. `eachFrame`, if given, runs
// after every frame (and counts in its --frame-times line).
int PlayHeadless(const RunOptions& options, std::ostream& out, std::ostream& timeline,
                 std::ostream& err, const std::function<int(LevelSession&)>& atEnd = {},
                 const std::function<void(LevelSession&)>& eachFrame = {});

int RunMain(int argc, char** argv);

}  // namespace game
