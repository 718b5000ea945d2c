#pragma once
// Input scripts: one command a line, '#' starts a comment.
//   FRAME press | release | pointer X Y | joystick H V |
//         axis Horizontal|Vertical VALUE | slider VALUE | dt SECONDS
// Frames count from 1; a value holds until the script changes it.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "platform/scene/input.h"

namespace game {

// A script may be this long. A recording writes a line or two a frame,
// so this holds over an hour of play; past it the file is refused unread.
constexpr size_t kMaxInputScriptBytes = size_t{4} << 20;

class InputScript {
 public:
  // Parses `text`; on a bad line returns false with "NAME:LINE: message".
  bool Parse(const std::string& text, const std::string& name, std::string& error);
  // A file named on the command line: a regular file (or a link to one)
  // no larger than kMaxInputScriptBytes.
  bool LoadFile(const std::string& path, std::string& error);
  // scripts/NAME.txt of the assets at `assets` (a folder, or "" for a
  // phone's package).
  bool LoadAsset(const std::string& assets, const std::string& name, std::string& error);

  // Applies the commands of `frame` to `raw` (edges are cleared first) and
  // returns the frame's real time: the last `dt` given, or `defaultDt`.
  double Apply(int64_t frame, plat::RawInput& raw, double defaultDt);

  int64_t lastFrame() const;

 private:
  struct Command {
    std::string verb;
    std::string name;
    float a = 0.0f, b = 0.0f;
  };
  std::map<int64_t, std::vector<Command>> byFrame_;
  bool dtSet_ = false;
  double dt_ = 0.0;
};

}  // namespace game
