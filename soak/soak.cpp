// Plays every level headless with random, wild input scripts (pointer,
// joystick, axis and slider values far outside the screen and -1..1,
// subnormals, float extremes, frame times up to the 10 s a script allows)
// and checks that each run exits 0 and that its state dump holds no
// non-finite number. Built with everything; run from the sanitizer build it
// plays that build's game, so a sanitizer report fails the run too.
//
//   build-asan/soak [--steps N] [--time SECONDS] [--seed S] [--level NAME]...
//                   [--frames F] [--game PATH] [--assets DIR] [--keep DIR]
//
// --steps: physics steps to play per level (default 20000); --time: stop
// each level after SECONDS / levels of wall time even if its steps are not
// reached. A failing run's script is kept in --keep (default the working
// folder) with the command that replays it.

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

struct Options {
  int64_t steps = 20000;
  double seconds = 0.0;  // 0: no time limit
  uint64_t seed = 1;
  int frames = 600;
  std::vector<std::string> levels;
  std::string game;
  std::string assets;
  std::string keep = ".";
};

struct Result {
  int exitCode = -1;  // -1: killed by a signal
  int signal = 0;
  std::string out, err;
};

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs argv[0] with argv, no shell in between (level names may hold spaces).
Result Run(const std::vector<std::string>& argv, const std::string& errPath) {
  Result r;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return r;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFd[1], 1);
    FILE* err = std::fopen(errPath.c_str(), "w");
    if (err) dup2(fileno(err), 2);
    close(pipeFd[0]);
    close(pipeFd[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipeFd[1]);
  char buf[65536];
  ssize_t n;
  while ((n = read(pipeFd[0], buf, sizeof buf)) > 0) r.out.append(buf, static_cast<size_t>(n));
  close(pipeFd[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
  r.err = Slurp(errPath);
  return r;
}

std::string Num(float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
  return buf;
}

class Wild {
 public:
  explicit Wild(uint64_t seed) : rng_(seed) {}

  float Value() {
    const float kMax = std::numeric_limits<float>::max();
    switch (Pick(10)) {
      case 0: return Uniform(-2.0f, 2.0f);
      case 1: return Uniform(-1.0f, 1.0f);
      case 2: return Uniform(-1e4f, 1e4f);
      case 3: return Pick(2) ? 1e30f : -1e30f;
      case 4: return Pick(2) ? kMax : -kMax;
      case 5: return Pick(2) ? 1e-40f : -1e-45f;  // subnormals
      case 6: return std::numeric_limits<float>::min();
      case 7: return 0.0f;
      case 8: return Pick(2) ? 1.0f : -1.0f;
      default: return Uniform(-1e20f, 1e20f);
    }
  }
  // Mostly on the 540x960 screen, where taps mean something.
  float Pointer(float extent) { return Pick(4) ? Uniform(0.0f, extent) : Value(); }
  float FrameTime() {
    switch (Pick(6)) {
      case 0: return 1.0f / 60.0f;
      case 1: return 1e-6f;
      case 2: return 10.0f;
      case 3: return Uniform(1e-4f, 0.1f);
      case 4: return std::numeric_limits<float>::min();
      default: return Uniform(1e-4f, 10.0f);
    }
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  float Uniform(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng_); }

 private:
  std::mt19937_64 rng_;
};

std::string Script(uint64_t seed, int frames) {
  Wild w(seed);
  std::string s = "# soak script, seed " + std::to_string(seed) + "\n";
  for (int f = 1; f <= frames; ++f) {
    if (w.Pick(3)) continue;
    const int commands = 1 + w.Pick(3);
    for (int i = 0; i < commands; ++i) {
      const std::string at = std::to_string(f) + " ";
      switch (w.Pick(8)) {
        case 0: s += at + "press\n"; break;
        case 1: s += at + "release\n"; break;
        case 2: s += at + "pointer " + Num(w.Pointer(540)) + " " + Num(w.Pointer(960)) + "\n"; break;
        case 3: s += at + "joystick " + Num(w.Value()) + " " + Num(w.Value()) + "\n"; break;
        case 4: s += at + "axis Horizontal " + Num(w.Value()) + "\n"; break;
        case 5: s += at + "axis Vertical " + Num(w.Value()) + "\n"; break;
        case 6: s += at + "slider " + Num(w.Value()) + "\n"; break;
        default: s += at + "dt " + Num(w.FrameTime()) + "\n"; break;
      }
    }
  }
  return s;
}

// The first non-finite number in a dump ("nan", "inf", "-inf" are how the
// dump writes them), as a JSON pointer; empty when there is none.
std::string NonFinite(const nlohmann::json& j, const std::string& at) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    return (s == "nan" || s == "inf" || s == "-inf") ? at + " = " + s : "";
  }
  if (j.is_number_float() && !std::isfinite(j.get<double>())) return at;
  if (j.is_array()) {
    for (size_t i = 0; i < j.size(); ++i)
      if (std::string w = NonFinite(j[i], at + "/" + std::to_string(i)); !w.empty()) return w;
  } else if (j.is_object()) {
    for (const auto& [k, v] : j.items())
      if (std::string w = NonFinite(v, at + "/" + k); !w.empty()) return w;
  }
  return "";
}

bool ParseArgs(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) return false;
    const std::string v = argv[++i];
    try {
      if (a == "--steps") o.steps = std::stoll(v);
      else if (a == "--time") o.seconds = std::stod(v);
      else if (a == "--seed") o.seed = std::stoull(v);
      else if (a == "--frames") o.frames = std::stoi(v);
      else if (a == "--level") o.levels.push_back(v);
      else if (a == "--game") o.game = v;
      else if (a == "--assets") o.assets = v;
      else if (a == "--keep") o.keep = v;
      else return false;
    } catch (...) {
      return false;
    }
  }
  return o.steps > 0 && o.frames > 0 && o.seconds >= 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseArgs(argc, argv, o)) {
    std::cerr << "usage: soak [--steps N] [--time SECONDS] [--seed S] [--level NAME]... "
                 "[--frames F] [--game PATH] [--assets DIR] [--keep DIR]\n";
    return 2;
  }
  if (o.game.empty()) o.game = (fs::absolute(argv[0]).parent_path() / "game").string();
  const std::string errPath = (fs::temp_directory_path() /
                               ("soak-" + std::to_string(getpid()) + ".err")).string();
  std::vector<std::string> base{o.game};
  if (!o.assets.empty()) base.insert(base.end(), {"--assets", o.assets});
  if (o.levels.empty()) {
    std::vector<std::string> list = base;
    list.push_back("--list");
    Result r = Run(list, errPath);
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) o.levels.push_back(line);
    if (r.exitCode != 0 || o.levels.empty()) {
      std::cerr << "soak: " << o.game << " --list failed: " << r.err;
      return 2;
    }
  }
  const std::string scriptPath =
      (fs::temp_directory_path() / ("soak-" + std::to_string(getpid()) + ".txt")).string();
  const double perLevel = o.seconds / static_cast<double>(o.levels.size());
  int failures = 0;
  uint64_t runSeed = o.seed * 1000003u;
  for (const std::string& level : o.levels) {
    const auto start = std::chrono::steady_clock::now();
    int64_t steps = 0;
    int runs = 0;
    while (steps < o.steps) {
      const double spent =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (o.seconds > 0.0 && spent >= perLevel) break;
      ++runSeed;
      const std::string script = Script(runSeed, o.frames);
      std::ofstream(scriptPath, std::ios::binary) << script;
      std::vector<std::string> args = base;
      args.insert(args.end(), {"--level", level, "--headless", "--quiet", "--dump", "--frames",
                               std::to_string(o.frames), "--seed", std::to_string(runSeed % 1000),
                               "--input", scriptPath});
      Result r = Run(args, errPath);
      ++runs;
      std::string why;
      int64_t played = 0;
      if (r.exitCode != 0) {
        why = r.signal ? "killed by signal " + std::to_string(r.signal)
                       : "exit code " + std::to_string(r.exitCode);
      } else {
        nlohmann::json dump = nlohmann::json::parse(r.out, nullptr, false);
        if (dump.is_discarded() || !dump.is_object() || !dump.contains("steps")) {
          why = "no state dump";
        } else {
          played = dump["steps"].get<int64_t>();
          if (std::string w = NonFinite(dump, ""); !w.empty()) why = "non-finite number at " + w;
        }
      }
      steps += played;
      if (why.empty()) continue;
      ++failures;
      const fs::path kept = fs::path(o.keep) / ("soak-" + level + "-" + std::to_string(runSeed) + ".txt");
      std::ofstream(kept, std::ios::binary) << script;
      std::string firstErr = r.err.substr(0, r.err.find('\n'));
      std::cout << "soak " << level << ": FAILED (" << why << "): " << firstErr << "\n  replay: "
                << o.game << " --level '" << level << "' --headless --frames " << o.frames
                << " --seed " << runSeed % 1000 << " --input " << kept.string() << "\n";
      break;  // one reproducer per level is enough to act on
    }
    std::cout << "soak " << level << ": " << runs << " runs, " << steps << " steps\n" << std::flush;
  }
  std::remove(scriptPath.c_str());
  std::remove(errPath.c_str());
  return failures ? 1 : 0;
}
