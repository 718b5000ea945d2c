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
  // The whole token must be a number: "1.5x" stops at the x and is refused. token keeps its text
  // for the caller's message.
  if (end != token.c_str() + token.size()) return Number::kMissing;
  return plat::ToFiniteFloat(d, out) ? Number::kOk : Number::kNotFinite;
}

// A token as a message shows it: a line of a broken file can run to
// megabytes, and the error must stay a line a reader can take in.
std::string Shown(const std::string& token) {
  constexpr size_t kMax = 40;
  return token.size() <= kMax ? token : token.substr(0, kMax) + "...";
}

std::string TooLarge(const std::string& name) {
  return plat::OneLine(name) + ": larger than " + std::to_string(kMaxInputScriptBytes >> 20) +
         " MiB, more than any input script";
}

}  // namespace

bool InputScript::Parse(const std::string& text, const std::string& name, std::string& error) {
  // The same bound whatever the script came from (a file, the assets, a
  // fuzzer), before a line of it is kept.
  if (text.size() > kMaxInputScriptBytes) {
    error = TooLarge(name);
    return false;
  }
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
      if (used != frameTok.size())
        return fail("frame number expected, got '" + Shown(frameTok) + "'");
    } catch (...) {
      return fail("frame number expected, got '" + Shown(frameTok) + "'");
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
          return fail(c.verb + ": '" + Shown(token) + "' is not a finite number within float range");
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
      return fail("unknown command '" + Shown(c.verb) + "'");
    }
    std::string extra;
    if (in >> extra) return fail("unexpected '" + Shown(extra) + "' at the end of the line");
    byFrame_[frame].push_back(c);
  }
  return true;
}

bool InputScript::LoadFile(const std::string& path, std::string& error) {
  // Only a regular file, as the level loader reads: a folder opens as a
  // stream that reads nothing and would play as an empty script, and a
  // device or a pipe (/dev/zero) may never end.
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (std::filesystem::is_directory(st)) {
    error = plat::OneLine(path) + ": is a folder, not an input script";
    return false;
  }
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    error = plat::OneLine(path) + ": not a regular file, not an input script";
    return false;
  }
  if (std::filesystem::exists(st)) {
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (!ec && size > kMaxInputScriptBytes) {
      error = TooLarge(path);
      return false;
    }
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
  // Checked before any read, because the name becomes part of a path.
  if (!plat::IsSafeAssetName(name)) {
    error = plat::OneLine(file) + ": not a valid script name";
    return false;
  }
  if (!plat::Assets(OpenAssets(assets)).Read(file, text, error)) return false;
  return Parse(text, file, error);
}

double InputScript::Apply(int64_t frame, plat::RawInput& raw, double defaultDt) {
  // Edges last one frame; the rest of raw holds what earlier frames set.
  raw.pressEvent = false;
  raw.releaseEvent = false;
  auto it = byFrame_.find(frame);
  if (it != byFrame_.end()) {
    for (const Command& c : it->second) {
      if (c.verb == "press") {
        // A press while already down makes no new edge. A press and then a release on one frame
        // leave both edges set and the pointer up, which is a full tap.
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
  // A script with "10 dt 0.1" gives defaultDt for frames 1 to 9 and 0.1 from frame 10 until the
  // next dt.
  return dtSet_ ? dt_ : defaultDt;
}

// The map is sorted, so the last key is the highest frame; 0 is free to mean an empty script as
// frames start at 1.
int64_t InputScript::lastFrame() const { return byFrame_.empty() ? 0 : byFrame_.rbegin()->first; }

}  // namespace game
