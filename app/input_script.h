#pragma once
// Input scripts: one command a line, '#' starts a comment.
//   FRAME press | release | pointer X Y | joystick H V |
//         axis Horizontal|Vertical VALUE | slider VALUE | dt SECONDS
// Frames count from 1; a value holds until the script changes it.

#include <map>
#include <string>
#include <vector>

#include "platform/scene/input.h"

namespace game {

class InputScript {
 public:
  // Parses `text`; on a bad line returns false with "NAME:LINE: message".
  bool Parse(const std::string& text, const std::string& name, std::string& error);
  // A file named on the command line.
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
