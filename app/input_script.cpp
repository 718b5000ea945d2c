#include "app/input_script.h"

#include <sstream>

#include "app/asset_files.h"
#include "platform/assets.h"

namespace game {

namespace {
bool ReadFloat(std::istringstream& in, float& out) {
  std::string tok;
  if (!(in >> tok)) return false;
  try {
    size_t used = 0;
    out = std::stof(tok, &used);
    return used == tok.size();
  } catch (...) {
    return false;
  }
}
}  // namespace

bool InputScript::Parse(const std::string& text, const std::string& name, std::string& error) {
  std::istringstream lines(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(lines, line)) {
    ++lineNo;
    auto hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream in(line);
    std::string frameTok;
    if (!(in >> frameTok)) continue;  // blank or comment
    auto fail = [&](const std::string& msg) {
      error = name + ":" + std::to_string(lineNo) + ": " + msg;
      return false;
    };
    int64_t frame = 0;
    try {
      size_t used = 0;
      frame = std::stoll(frameTok, &used);
      if (used != frameTok.size()) return fail("frame number expected, got '" + frameTok + "'");
    } catch (...) {
      return fail("frame number expected, got '" + frameTok + "'");
    }
    if (frame < 1) return fail("frames count from 1");
    Command c;
    if (!(in >> c.verb)) return fail("command expected after the frame number");
    if (c.verb == "press" || c.verb == "release") {
    } else if (c.verb == "pointer" || c.verb == "joystick") {
      if (!ReadFloat(in, c.a) || !ReadFloat(in, c.b)) return fail(c.verb + " needs two numbers");
    } else if (c.verb == "axis") {
      if (!(in >> c.name) || (c.name != "Horizontal" && c.name != "Vertical"))
        return fail("axis needs Horizontal or Vertical");
      if (!ReadFloat(in, c.a)) return fail("axis needs a value");
    } else if (c.verb == "slider") {
      if (!ReadFloat(in, c.a)) return fail("slider needs a value");
    } else if (c.verb == "dt") {
      if (!ReadFloat(in, c.a) || !(c.a > 0.0f) || c.a > 10.0f)
        return fail("dt needs seconds above 0 and at most 10");
    } else {
      return fail("unknown command '" + c.verb + "'");
    }
    std::string extra;
    if (in >> extra) return fail("unexpected '" + extra + "' at the end of the line");
    byFrame_[frame].push_back(c);
  }
  return true;
}

bool InputScript::LoadFile(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadWholeFile(path, text, error)) {
    error = path + ": cannot open input script";
    return false;
  }
  return Parse(text, path, error);
}

bool InputScript::LoadAsset(const std::string& assets, const std::string& name, std::string& error) {
  const std::string file = "scripts/" + name + ".txt";
  std::string text;
  if (!plat::IsSafeAssetName(name)) {
    error = file + ": not a valid script name";
    return false;
  }
  if (!plat::Assets(OpenAssets(assets)).Read(file, text, error)) return false;
  return Parse(text, file, error);
}

double InputScript::Apply(int64_t frame, plat::RawInput& raw, double defaultDt) {
  raw.pressEvent = false;
  raw.releaseEvent = false;
  auto it = byFrame_.find(frame);
  if (it != byFrame_.end()) {
    for (const Command& c : it->second) {
      if (c.verb == "press") {
        if (!raw.pointerDown) raw.pressEvent = true;
        raw.pointerDown = true;
      } else if (c.verb == "release") {
        if (raw.pointerDown || raw.pressEvent) raw.releaseEvent = true;
        raw.pointerDown = false;
      } else if (c.verb == "pointer") {
        raw.pointer = {c.a, c.b};
      } else if (c.verb == "joystick") {
        raw.joystick = {c.a, c.b};
      } else if (c.verb == "axis") {
        raw.axes[c.name] = c.a;
      } else if (c.verb == "slider") {
        raw.sliderSet = true;
        raw.slider = c.a;
      } else if (c.verb == "dt") {
        dtSet_ = true;
        dt_ = c.a;
      }
    }
  }
  return dtSet_ ? dt_ : defaultDt;
}

int64_t InputScript::lastFrame() const { return byFrame_.empty() ? 0 : byFrame_.rbegin()->first; }

}  // namespace game
