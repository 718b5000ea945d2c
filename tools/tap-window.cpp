// How long a player has to get a timed tap right: for each level whose
// outcome hangs on when a finger goes down or lifts, the tap is moved one
// frame at a time over a span, the level played headless from the start
// each time (1/60 s frames, seed 1, the phone's 540x960), and the frames
// where it works are printed as windows of real time.
//
//   build/tap_window                 every level below
//   build/tap_window door hammer     only these
//   build/tap_window --verbose door  every frame's result too
//
// Success is a condition in the level files' ending syntax
// (docs/scene-format.md), checked after every step, so the sweep measures
// the same thing the outcome banner reports.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/asset_files.h"
#include "app/input_script.h"
#include "app/level_guide.h"
#include "app/session.h"
#include "platform/render/renderer.h"

namespace {

struct Sweep {
  const char* level;
  const char* what;
  // Script lines before the swept tap (absolute frames) and the tap itself,
  // with "F" standing for the swept frame ("F press" / "F release"); "X Y"
  // in the tap is the aimed object's place on screen at that frame.
  const char* before;
  const char* tap;
  int64_t from, to;  // the frames swept
  int64_t play;      // frames played after the tap
  int64_t until;     // and at least to this frame
  const char* success;
  const char* aim;   // object the pointer goes on at the tap (or null)
  // Where the aimed object was this many frames before the tap: a finger
  // going for what the eye saw a moment ago (a fifth of a second is a quick
  // reaction).
  int64_t lag = 0;
  // An input script (assets/scripts/NAME.txt) played up to the swept frame,
  // its later lines dropped: "let go of the stick here".
  const char* upTo = nullptr;
};

const Sweep kSweeps[] = {
    {"door", "tap to open the door as the bike comes (first pass)", "", "F press\nF release\n", 250, 420, 60, 0,
     R"({"timeline": "ragdoll Rider"})", nullptr},
    {"bullet_time", "tap to bend back under the first bullet", "", "F press\nF release\n", 300, 480, 0, 520,
     R"({"all": [{"step": 430}, {"not": {"timeline": "physical Player/Waist/Chest"}}]})", nullptr},
    {"hammer", "tap on the mouse under the cloth", "", "F pointer X Y\nF press\nF release\n", 210, 520, 60, 0,
     R"({"log": "END"})", "Mouse", 12},
    {"truck_kick", "tap to lunge at the first rider", "", "F press\nF release\n", 150, 300, 90, 0,
     R"({"timeline": "ragdoll Rider"})", nullptr},
    {"banana_jump", "let go on the ledge to land on the pad", "30 press\n", "F release\n", 40, 300, 320, 0,
     R"({"field": "Banana:BananamanJump.fin", "atLeast": 1})", nullptr},
    {"balloon_disc", "let go with the stick up as a balloon comes round (the first burst)",
     "1 pointer 270 200\n25 press\n26 joystick 0 0.56\n", "F release\n", 27, 160, 40, 0,
     R"({"field": "GoalController:GoalControlller.Count", "atMost": 3})", nullptr},
    {"rescue", "let go with the stick on the lowest balloon (the first burst)",
     "1 pointer 150 150\n26 press\n27 joystick -0.105 -0.25\n", "F release\n", 28, 160, 40, 0,
     R"({"field": "GoalController:RescueController.Count", "atMost": 4})", nullptr},
    {"clown", "let go with the stick on the clown as the disc turns him", "100 press\n101 joystick 0 -0.26\n",
     "F release\n", 102, 320, 40, 0, R"({"log": "darts"})", nullptr},
    {"fallcatch", "chase the circle, then stand still: how long before the drop he may stop", "",
     "F joystick 0 0\n", 300, 470, 0, 620, R"({"field": "Faller:FallerController.flag", "is": 3})", nullptr, 0,
     "fallcatch_catch"},
    {"trash", "hold to charge, let go (how long the hold may be)", "1 press\n", "F release\n", 2, 200, 200, 0,
     R"({"inside": "Trash", "box": [[-1.05, -1, 19.2], [1.05, 1.2, 21.3]]})", nullptr},
};

// The lines of assets/scripts/`name`.txt before frame `f`.
std::string ScriptUpTo(const std::string& assets, const std::string& name, int64_t f) {
  std::ifstream in(assets + "/scripts/" + name + ".txt");
  std::string line, out;
  while (std::getline(in, line)) {
    char* end = nullptr;
    const long long at = std::strtoll(line.c_str(), &end, 10);
    if (end != line.c_str() && at >= f) continue;
    out += line + "\n";
  }
  return out;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
  return s;
}

// The tap's lines for frame `f`: each line "F ..." becomes "f ...".
std::string TapLines(const Sweep& s, int64_t f, float x, float y) {
  std::string out;
  std::string lines = s.tap;
  size_t start = 0;
  while (start < lines.size()) {
    const size_t end = lines.find('\n', start);
    std::string line = lines.substr(start, end - start);
    if (line.rfind("F ", 0) == 0) line = std::to_string(f) + line.substr(1);
    line = Replace(line, "X Y", std::to_string(x) + " " + std::to_string(y));
    out += line + "\n";
    start = end + 1;
  }
  return out;
}

bool Open(const std::string& assets, const Sweep& s, const std::string& success, game::LevelSession& session,
          std::string& error) {
  game::SessionOptions o;
  o.assets = assets;
  o.level = s.level;
  if (!session.Open(o, error)) return false;
  // The level's own endings are replaced by the one success condition.
  game::LevelGuide guide;
  std::string text = R"({"endings": [{"kind": "win", "text": "yes", "when": )" + success + "}]}";
  if (!game::ParseLevelGuide(nlohmann::ordered_json::parse(text), "sweep", guide, error)) return false;
  return session.guide().Start(guide, session.scene(), error);
}

// The aimed object's place on screen just before frame `f`.
bool AimAt(const std::string& assets, const Sweep& s, int64_t f, float& x, float& y, std::string& error) {
  game::LevelSession session;
  if (!Open(assets, s, R"({"step": 1000000})", session, error)) return false;
  game::InputScript script;
  if (!script.Parse(s.before, "sweep", error)) return false;
  plat::RawInput raw;
  while (session.scene().frameCount() < f - 1 - s.lag) {
    const int64_t n = session.scene().frameCount() + 1;
    session.runtime().Frame(script.Apply(n, raw, 1.0 / 60.0), raw);
  }
  plat::SceneObject* o = session.scene().FindByPath(s.aim);
  const plat::Vec2 screen = session.scene().settings().screenSize;
  const plat::render::ViewSetup v = plat::render::ComputeView(session.scene(), screen.x / screen.y);
  if (!o || !v.valid) {
    error = std::string("no ") + (o ? "view" : s.aim);
    return false;
  }
  float w = 0.0f;
  const plat::Vec3 ndc = plat::render::ProjectToNdc(v.viewProj, o->position(), &w);
  x = (ndc.x * 0.5f + 0.5f) * screen.x;
  y = (ndc.y * 0.5f + 0.5f) * screen.y;
  return w > 0.0f;
}

int Run(const std::string& assets, const Sweep& s, bool verbose) {
  std::vector<int64_t> good;
  for (int64_t f = s.from; f <= s.to; ++f) {
    std::string error;
    float x = 0.0f, y = 0.0f;
    if (s.aim && !AimAt(assets, s, f, x, y, error)) {
      if (!error.empty()) {
        std::fprintf(stderr, "tap_window: %s: %s\n", s.level, error.c_str());
        return 3;
      }
      continue;  // behind the camera: nothing to tap
    }
    game::LevelSession session;
    game::InputScript script;
    if (!Open(assets, s, s.success, session, error) ||
        !script.Parse(std::string(s.before) + (s.upTo ? ScriptUpTo(assets, s.upTo, f) : std::string()) +
                          TapLines(s, f, x, y),
                      "sweep", error)) {
      std::fprintf(stderr, "tap_window: %s: %s\n", s.level, error.c_str());
      return 3;
    }
    plat::RawInput raw;
    const int64_t last = std::max(f + s.play, s.until);
    while (session.scene().frameCount() < last && !session.guide().outcome()) {
      const int64_t n = session.scene().frameCount() + 1;
      session.runtime().Frame(script.Apply(n, raw, 1.0 / 60.0), raw);
    }
    const bool ok = session.guide().outcome() != nullptr;
    if (ok) good.push_back(f);
    if (verbose) std::printf("  %s frame %lld: %s\n", s.level, static_cast<long long>(f), ok ? "yes" : "no");
  }
  // Runs of consecutive good frames; the longest is the level's window.
  std::printf("%-13s %s\n", s.level, s.what);
  size_t best = 0;
  std::string runs;
  for (size_t i = 0; i < good.size();) {
    size_t j = i;
    while (j + 1 < good.size() && good[j + 1] == good[j] + 1) ++j;
    const size_t n = j - i + 1;
    best = std::max(best, n);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s%lld-%lld", runs.empty() ? "" : ", ", static_cast<long long>(good[i]),
                  static_cast<long long>(good[j]));
    runs += buf;
    i = j + 1;
  }
  std::printf("              swept frames %lld-%lld; works on %s\n", static_cast<long long>(s.from),
              static_cast<long long>(s.to), runs.empty() ? "none" : runs.c_str());
  std::printf("              window: %zu frames = %.2f s\n", best, static_cast<double>(best) / 60.0);
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool verbose = false;
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--verbose") == 0) verbose = true;
    else only.push_back(argv[i]);
  }
  const std::string assets = game::DefaultAssetsDir();
  int code = 0;
  for (const Sweep& s : kSweeps) {
    bool wanted = only.empty();
    for (const std::string& n : only) wanted = wanted || n == s.level;
    if (wanted && Run(assets, s, verbose) != 0) code = 3;
  }
  return code;
}
