/*
 * Turns the command line into one run. RunMain parses the options, answers those that only print,
 * refuses combinations that cannot work together, then picks a contact sheet, the window, an
 * offscreen picture or plain headless play. PlayHeadless is the frame loop behind the screenshot
 * paths, which hand it callbacks, and also the fallback when no window opens. Failures found here
 * give a message on the error stream and an exit code: 2 for bad usage, assets or setup, 3 for a
 * level that does not open or an empty list, 4 for pictures and sound, 5 for a fault during play.
 */
#include "app/runner.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

#include "app/asset_files.h"
#include "app/contact_sheet.h"
#include "app/game_audio.h"
#include "app/input_script.h"
#include "app/session.h"
#include "app/window.h"
#include "platform/scene/log.h"
#include "platform/render/gl_context.h"
#include "platform/assets/state_dump.h"

namespace game {

namespace {

const char* kUsage =
    "usage: game [--list] [--level NAME] [--headless] [--frames N] [--input FILE]\n"
    "            [--seed S] [--frame-dt SECONDS] [--size WxH] [--dump] [--trace FIELD,...]\n"
    "            [--assets DIR] [--quiet] [--screenshot FILE.png] [--record FILE]\n"
    "            [--contact-sheet DIR] [--egl] [--version] [--audio-out FILE.wav]\n"
    "            [--frame-times FILE] [--render-scale S]\n";

// stoll stops at the first character it cannot use and throws on no digits or overflow, so `used`
// must cover the whole text: "12x" uses 2 of 3 characters and is refused. By then `out` already
// holds 12, so a caller must not use it after false.
bool ParseInt(const std::string& s, int64_t& out) {
  try {
    size_t used = 0;
    out = std::stoll(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

// Same whole-text rule as ParseInt. stod also reads "nan" and "inf" as numbers, so the range
// checks at the callers have to turn those away.
bool ParseDouble(const std::string& s, double& out) {
  try {
    size_t used = 0;
    out = std::stod(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

bool ParseArgs(int argc, char** argv, RunOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument whatever it looks like, so "--level --dump" plays a level named
    // "--dump". Advancing `i` here keeps the loop from reading the value as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--list") {
      o.list = true;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--dump") {
      o.dump = true;
    } else if (a == "--egl") {
      o.egl = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--level") {
      if (!value(o.level)) return false;
    } else if (a == "--assets") {
      if (!value(o.assets)) return false;
    } else if (a == "--input") {
      if (!value(o.inputFile)) return false;
    } else if (a == "--trace") {
      if (!value(o.trace)) return false;
    } else if (a == "--screenshot") {
      if (!value(o.screenshot)) return false;
    } else if (a == "--render-scale") {
      if (!value(v)) return false;
      double scale = 0.0;
      // The range is negated as a whole because comparisons with NaN are false: written as "below
      // or above" it would let NaN through.
      if (!ParseDouble(v, scale) || !(scale >= 0.25 && scale <= 1.0)) {
        error = "--render-scale needs a share from 0.25 to 1, got '" + v + "'";
        return false;
      }
      o.renderScale = static_cast<float>(scale);
    } else if (a == "--frame-times") {
      if (!value(o.frameTimes)) return false;
    } else if (a == "--record") {
      if (!value(o.record)) return false;
    } else if (a == "--audio-out") {
      if (!value(o.audioOut)) return false;
    } else if (a == "--contact-sheet") {
      if (!value(o.contactSheet)) return false;
    } else if (a == "--frames") {
      if (!value(v)) return false;
      // Negative counts are refused, so -1 keeps meaning "not given"; 0 is accepted and plays no
      // frame.
      if (!ParseInt(v, o.frames) || o.frames < 0) {
        error = "--frames needs a whole number of frames, got '" + v + "'";
        return false;
      }
    } else if (a == "--seed") {
      if (!value(v)) return false;
      int64_t s = 0;
      // Read as a signed number, so the largest seed that can be given is the int64_t maximum
      // although the field is unsigned.
      if (!ParseInt(v, s) || s < 0) {
        error = "--seed needs a non-negative whole number, got '" + v + "'";
        return false;
      }
      o.seed = static_cast<uint64_t>(s);
    } else if (a == "--frame-dt") {
      if (!value(v)) return false;
      // NaN fails the first comparison and infinity the upper limit.
      if (!ParseDouble(v, o.frameDt) || !(o.frameDt > 0.0) || o.frameDt > 10.0) {
        error = "--frame-dt needs seconds above 0 and at most 10, got '" + v + "'";
        return false;
      }
    } else if (a == "--size") {
      if (!value(v)) return false;
      auto x = v.find('x');
      int64_t w = 0, h = 0;
      // The test for a missing x must come first, since the substr calls rely on its position.
      // "540x960" gives 540 and 960; "540x" leaves an empty height and "540x960x2" a height of
      // "960x2", both refused by ParseInt.
      if (x == std::string::npos || !ParseInt(v.substr(0, x), w) ||
          !ParseInt(v.substr(x + 1), h) || w < 16 || h < 16 || w > 8192 || h > 8192) {
        error = "--size needs WxH in pixels (16 to 8192), got '" + v + "'";
        return false;
      }
      o.size = {static_cast<float>(w), static_cast<float>(h)};
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  return true;
}

int PlayHeadless(const RunOptions& o, std::ostream& out, std::ostream& timeline,
                 std::ostream& err, const std::function<int(LevelSession&)>& atEnd,
                 const std::function<void(LevelSession&)>& eachFrame) {
  InputScript script;
  std::string error;
  if (!o.inputFile.empty() && !script.LoadFile(o.inputFile, error)) {
    err << "game: " << plat::OneLine(error) << "\n";
    return 2;
  }
  LevelSession session;
  SessionOptions so;
  so.assets = o.assets;
  so.level = o.level;
  so.seed = o.seed;
  so.screenSize = o.size;
  if (!session.Open(so, error)) {
    err << "game: " << plat::OneLine(error) << "\n";
    return 3;
  }
  plat::Scene& scene = session.scene();

  std::unique_ptr<plat::Tracer> tracer;
  if (!o.trace.empty()) {
    tracer = std::make_unique<plat::Tracer>();
    if (!tracer->Parse(scene, o.trace, error)) {
      err << "game: --trace: " << plat::OneLine(error) << "\n";
      return 2;
    }
    out << tracer->Header() << "\n";
    // After the guide's look at the step, which the session hooked in.
    session.runtime().afterStep = [&, guide = session.runtime().afterStep] {
      if (guide) guide();
      out << tracer->Line() << "\n";
    };
  }

  // The sound listens after the trace, so a traced step is printed first.
  std::unique_ptr<GameAudio> audio;
  if (!o.audioOut.empty()) {
    audio = std::make_unique<GameAudio>();
    if (!audio->Load(o.assets, error)) {
      err << "game: --audio-out: " << plat::OneLine(error) << "\n";
      return 4;
    }
    audio->StartOffline();
    audio->Attach(session);
  }

  size_t printed = 0;
  // Prints the journal entries added since the last call; `printed` outlives the calls, so an
  // entry comes out once. This counts on the journal only growing at its end. Under --quiet the
  // index still moves on, without output.
  auto flushTimeline = [&] {
    const auto& entries = scene.journal().entries();
    for (; printed < entries.size(); ++printed) {
      if (o.quiet) continue;
      const auto& e = entries[printed];
      timeline << "frame " << e.frame << " step " << e.step << ": " << e.text << "\n";
    }
  };

  std::ofstream frameTimes;
  if (!o.frameTimes.empty()) {
    frameTimes.open(o.frameTimes, std::ios::binary | std::ios::trunc);
    if (!frameTimes) {
      err << "game: --frame-times: cannot write " << plat::OneLine(o.frameTimes) << "\n";
      return 2;
    }
  }
  // Without --frames a run is 600 frames, which is 10 seconds at the default frame time of 1/60.
  int64_t frames = o.frames >= 0 ? o.frames : 600;
  plat::RawInput raw;
  for (int64_t f = 1; f <= frames; ++f) {
    const auto start = std::chrono::steady_clock::now();
    // Frames count from 1. The script gets the default frame time and returns the one to play, and
    // `raw` reaches it as the previous frame left it. The same `dt` then drives the simulation,
    // the sound and the guide, which keeps them in step.
    double dt = script.Apply(f, raw, o.frameDt);
    session.runtime().Frame(dt, raw);
    if (audio) {
      audio->AfterFrame();
      audio->AdvanceOffline(dt);
    }
    // Comes before `eachFrame`, so a picture drawn there finds the guide as it stands after this
    // frame.
    session.guide().AfterFrame(raw, dt);
    if (eachFrame) eachFrame(session);
    if (frameTimes.is_open()) {
      char line[32];
      // The time covers input, simulation, sound, guide and `eachFrame`, but not the printing of
      // the timeline below. A frame of 16.6667 ms is written as "16.667".
      std::snprintf(line, sizeof line, "%.3f\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
      frameTimes << line;
    }
    // Flushed before the fault check, so the timeline up to the faulty frame is still printed. A
    // fault then ends the run without the callback, the sound file, the end line or the dump.
    flushTimeline();
    if (const std::string& fault = session.runtime().fault(); !fault.empty()) {
      err << "game: level " << plat::OneLine(o.level) << ": frame " << f << ", " << fault << "\n";
      return 5;
    }
  }
  if (atEnd) {
    if (int code = atEnd(session)) return code;
    // Prints what the callback may have added to the journal, ahead of the end line.
    flushTimeline();
  }
  if (audio && !audio->WriteOffline(o.audioOut, error)) {
    err << "game: --audio-out: " << plat::OneLine(error) << "\n";
    return 4;
  }
  if (!o.quiet)
    timeline << "end: " << scene.frameCount() << " frames, " << scene.stepCount()
             << " physics steps, time scale " << plat::FormatFloat(scene.timeScale()) << "\n";
  // With the replace handler, invalid UTF-8 in a string comes out as the replacement character;
  // the default handler would throw.
  if (o.dump)
    out << plat::DumpState(scene).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  return 0;
}

int RunMain(int argc, char** argv) {
  RunOptions o;
  std::string error;
  if (!ParseArgs(argc, argv, o, error)) {
    std::cerr << "game: " << plat::OneLine(error) << "\n" << kUsage;
    return 2;
  }
  // Help and version are answered before the assets folder is looked for, so they work without
  // one. A bad option still wins: "--help --bogus" has already returned 2 above.
  if (o.help) {
    std::cout << kUsage;
    return 0;
  }
  if (o.version) {
    // What a recorded run depends on, for comparing two builds' replays.
    std::cout << "game\nphysics: " << GAME_BULLET_BUILT
              << "\nmaths: the game's own float functions (platform/core/fmath.cpp)\n";
    return 0;
  }
  if (o.assets.empty()) o.assets = DefaultAssetsDir();
  if (!AssetsExist(o.assets)) {
    std::cerr << "game: no assets folder at " << o.assets
              << " (give --assets DIR, or set GAME_ASSETS)\n";
    return 2;
  }
  if (o.list) {
    plat::Registry registry;
    plat::SceneLoader loader(registry, OpenAssets(o.assets));
    const std::vector<std::string> levels = loader.ListLevels();
    // An empty list would look like a game without levels; it is nearly
    // always a wrong --assets.
    if (levels.empty()) {
      std::cerr << "game: --list: no levels in " << plat::OneLine(o.assets) << "/levels\n";
      return 3;
    }
    for (const std::string& name : levels) std::cout << name << "\n";
    return 0;
  }
  // Runs before the default level is filled in, so an empty level name tells it that no --level
  // was given.
  if (!o.contactSheet.empty()) return RunContactSheet(o.assets, o.contactSheet, o.level, std::cout, std::cerr);
  if (o.level.empty()) o.level = DefaultLevel(o.assets);
  if (!o.record.empty() && !o.audioOut.empty()) {
    std::cerr << "game: --record records play in the window; --audio-out mixes a headless run\n" << kUsage;
    return 2;
  }
  if (!o.record.empty() && (o.headless || !o.screenshot.empty())) {
    std::cerr << "game: --record records play in the window; it cannot be combined with "
              << (o.headless ? "--headless" : "--screenshot") << "\n" << kUsage;
    return 2;
  }
  if (!o.record.empty() && !o.inputFile.empty()) {
    std::cerr << "game: --record records the player; it cannot be combined with --input\n" << kUsage;
    return 2;
  }
  // With a dump or a trace on standard output, the timeline moves to
  // standard error so the output stays machine-readable.
  std::ostream& timeline = (o.dump || !o.trace.empty()) ? std::cerr : std::cout;
  if (!o.screenshot.empty() && !o.frameTimes.empty()) {
    // Every frame drawn offscreen, as the window would, so that its time is
    // that of a frame a player sees; the last one is the screenshot.
    OffscreenFrames drawer;
    std::string error;
    if (!drawer.Open(o, error)) {
      std::cerr << "game: --screenshot: " << error << "\n";
      return 4;
    }
    // The callbacks hold `drawer` and `error` by reference, so both must live until PlayHeadless
    // returns. Each frame is drawn inside its timed span; the saving happens once, after the last
    // frame.
    return PlayHeadless(
        o, std::cout, timeline, std::cerr,
        [&](LevelSession& session) {
          if (drawer.Save(session, o.screenshot, error)) return 0;
          std::cerr << "game: --screenshot: " << error << "\n";
          return 4;
        },
        [&](LevelSession& session) { drawer.Draw(session); });
  }
  if (!o.screenshot.empty()) {
    // Played exactly like the headless run, then drawn once, offscreen.
    return PlayHeadless(o, std::cout, timeline, std::cerr, [&](LevelSession& session) {
      std::string error;
      if (SaveScreenshot(session, o, o.screenshot, error)) return 0;
      std::cerr << "game: --screenshot: " << error << "\n";
      return 4;
    });
  }
  // The mix of a run is made the way its dump is: headless, frame by frame.
  if (!o.audioOut.empty()) o.headless = true;
  if (!o.headless) {
    if (!plat::render::DisplayAvailable()) {
      std::cerr << "game: no display (DISPLAY and WAYLAND_DISPLAY are unset); playing headless\n";
    } else {
      std::string windowError;
      const int code = RunWindow(o, windowError);
      // The message, not the code, tells whether there was a window: with no message the code is
      // the result of the run, even if non-zero. With one, control falls through to headless play
      // using the same options.
      if (windowError.empty()) return code;
      std::cerr << "game: no window (" << windowError << "); playing headless\n";
    }
  }
  return PlayHeadless(o, std::cout, timeline, std::cerr);
}

}  // namespace game
