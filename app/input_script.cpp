#include "app/input_script.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>

#include "app/asset_files.h"
#include "platform/assets/assets.h"
#include "platform/scene/log.h"
#include "platform/core/math.h"

namespace game {

namespace {

enum class Number { kOk, kMissing, kNotFinite };

// A finite number that fits a float. Subnormals read as themselves (or 0);
// "nan", "inf" and numbers past the float range are refused, since one of
// them poisons every position it reaches.
Number ReadFloat(std::istringstream& in, float& out, std::string& token) {
  if (!(in >> token)) return Number::kMissing;
  char* end = nullptr;
  errno = 0;
  const double d = std::strtod(token.c_str(), &end);
  if (end != token.c_str() + token.size()) return Number::kMissing;
  return plat::ToFiniteFloat(d, out) ? Number::kOk : Number::kNotFinite;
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
      error = plat::OneLine(name + ":" + std::to_string(lineNo) + ": " + msg);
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
    std::string token;
    // Reads one number of the command; false once the line has failed.
    auto number = [&](float& out, const std::string& need) {
      switch (ReadFloat(in, out, token)) {
        case Number::kOk: return true;
        case Number::kMissing: return fail(need);
        case Number::kNotFinite:
          return fail(c.verb + ": '" + token + "' is not a finite number within float range");
      }
      return false;
    };
    if (c.verb == "press" || c.verb == "release") {
    } else if (c.verb == "pointer" || c.verb == "joystick") {
      const std::string need = c.verb + " needs two numbers";
      if (!number(c.a, need) || !number(c.b, need)) return false;
      if (c.verb == "joystick") {
        // The on-screen joystick never gives more than a full tilt.
        c.a = plat::Clamp(c.a, -1.0f, 1.0f);
        c.b = plat::Clamp(c.b, -1.0f, 1.0f);
      }
    } else if (c.verb == "axis") {
      if (!(in >> c.name) || (c.name != "Horizontal" && c.name != "Vertical"))
        return fail("axis needs Horizontal or Vertical");
      if (!number(c.a, "axis needs a value")) return false;
      c.a = plat::Clamp(c.a, -1.0f, 1.0f);  // keys give -1, 0 or 1
    } else if (c.verb == "slider") {
      if (!number(c.a, "slider needs a value")) return false;
    } else if (c.verb == "dt") {
      const std::string need = "dt needs seconds above 0 and at most 10";
      if (!number(c.a, need)) return false;
      if (!(c.a > 0.0f) || c.a > 10.0f) return fail(need);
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
  // A folder opens as a stream that reads nothing, which would play as an
  // empty script and look like success.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error = plat::OneLine(path) + ": is a folder, not an input script";
    return false;
  }
  std::string text;
  if (!ReadWholeFile(path, text, error)) {
    error = plat::OneLine(path) + ": cannot open input script";
    return false;
  }
  return Parse(text, path, error);
}

bool InputScript::LoadAsset(const std::string& assets, const std::string& name, std::string& error) {
  const std::string file = "scripts/" + name + ".txt";
  std::string text;
  if (!plat::IsSafeAssetName(name)) {
    error = plat::OneLine(file) + ": not a valid script name";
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
