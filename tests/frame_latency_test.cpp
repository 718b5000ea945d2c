// Press to picture, in frames, through the real window loop (SDL's
// offscreen driver): on every catalogued level, a press changes the level in
// its own frame and that frame's picture must show it (+0); the first physics
// step after it runs in the next frame and must be on screen in that
// frame's picture (+1). Counted in pictures put on screen, from the probe
// of the frame and step each picture was drawn from. The window draws
// beside the step only while steps are costly, which is a matter of the
// clock: here each order is forced, and the one a level's cheap steps get
// (in turn) must give +0 and +1; beside the step, each comes a frame later.

#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/asset_files.h"
#include "app/catalogue.h"
#include "app/runner.h"
#include "app/window.h"
#include "tests/target.h"

namespace {

struct Seen {
  int64_t frames = 0, steps = 0;  // the level's, as the loop comes round
  int64_t shownFrame = 0, shownStep = 0;
  bool overlapped = false;
};

struct Latency {
  int64_t pressFrame = 0;
  int inFrame = -1;    // pictures after the press's own until one shows its frame
  int firstStep = -1;  // ... until one shows the first step after it
  int64_t stepFrame = 0;  // the frame that step ran in
  bool overlapped = false;
};

// Plays `o` in the window; `press(call, seen)` may push the press when the
// loop comes round; it is at frame `pressAt` (or, live, the frame the loop
// plays next). Returns what each picture showed.
Latency Measure(game::RunOptions o, bool live, int64_t pressAt) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  std::vector<Seen> seen;
  int pressCall = -1;
  // A guard against a loop that never ends, not a measure of speed: an
  // emulated software rasteriser draws a frame in a good part of a second.
  const int budget = std::string(GAME_EMULATOR).empty() ? 60 : 600;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(budget);
  std::string windowError;
  game::RunWindow(o, windowError, [&](const game::WindowProbe& w) {
    if (std::chrono::steady_clock::now() > until) return false;
    plat::Scene& scene = w.session->scene();
    seen.push_back({scene.frameCount(), scene.stepCount(), w.shownFrame, w.shownStep, w.shownOverlapped});
    const int call = static_cast<int>(seen.size()) - 1;
    if (scene.frameCount() + 1 == pressAt && pressCall < 0) {
      pressCall = call;
      if (live) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = SDL_PRESSED;
        e.button.x = static_cast<int>(o.size.x / 2);
        e.button.y = static_cast<int>(o.size.y / 2);
        SDL_PushEvent(&e);
      }
    }
    // Live frames are short and a slow-motion level steps seldom: on until
    // a few steps after the press.
    return pressCall < 0 || scene.frameCount() < pressAt + 12 || scene.stepCount() < seen[pressCall].steps + 3;
  });
  EXPECT_EQ(windowError, "");
  Latency l;
  l.pressFrame = pressAt;
  if (pressCall < 0) return l;
  // The loop comes round after each picture: call c + 1 sees the picture
  // of the loop pass that began at call c, the pass that played the press.
  int64_t stepsOfPressFrame = -1;
  for (const Seen& s : seen)
    if (s.frames == pressAt) {
      stepsOfPressFrame = s.steps;
      break;
    }
  for (const Seen& s : seen)
    if (s.steps > stepsOfPressFrame && stepsOfPressFrame >= 0) {
      l.stepFrame = s.frames;
      break;
    }
  for (size_t c = static_cast<size_t>(pressCall) + 1; c < seen.size(); ++c) {
    const int after = static_cast<int>(c) - (pressCall + 1);
    l.overlapped = l.overlapped || seen[c].overlapped;
    if (l.inFrame < 0 && seen[c].shownFrame >= pressAt) l.inFrame = after;
    if (l.firstStep < 0 && stepsOfPressFrame >= 0 && seen[c].shownStep > stepsOfPressFrame) l.firstStep = after;
  }
  return l;
}

std::string Script(const std::string& text) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("latency_" + test_target::ProcessTag() + ".txt")).string();
  std::ofstream(path) << text;
  return path;
}

void EveryLevel(bool overlap) {
  const std::string assets = game::DefaultAssetsDir();
  std::vector<game::CatalogueEntry> levels;
  std::string error;
  ASSERT_TRUE(game::LoadCatalogue(assets, levels, error)) << error;
  ASSERT_FALSE(levels.empty());
  // Under an emulator every picture is drawn by an emulated software
  // rasteriser, minutes a level; the loop's order is the same code on every
  // target, so there one level stands for all.
  if (std::string(GAME_EMULATOR).size() > 0) levels.resize(1);
  // Frames of a quarter second hold at least one 20 ms step each down to
  // time scale 0.08 (a press may slow the level down), so the first step
  // after the press is in the very next frame.
  const std::string script = Script("1 dt 0.25\n30 press\n34 release\n");
  for (const game::CatalogueEntry& level : levels) {
    for (bool live : {false, true}) {
      SCOPED_TRACE(level.name + (live ? ", a live mouse press" : ", a scripted press"));
      game::RunOptions o;
      o.assets = assets;
      o.level = level.name;
      o.quiet = true;
      o.overlapFromMs = overlap ? 0.0 : 1e9;
      if (!live) o.inputFile = script;
      const Latency l = Measure(o, live, 30);
      ASSERT_GE(l.inFrame, 0) << "no picture showed the press's frame";
      ASSERT_GE(l.firstStep, 0) << "no picture showed a step after the press";
      EXPECT_EQ(l.overlapped, overlap);
      const int late = overlap ? 1 : 0;
      EXPECT_EQ(l.inFrame, late);
      // Live, frames last their real time and one may hold no step; the
      // step must still be on screen in the picture of the frame it ran in.
      EXPECT_EQ(l.firstStep, l.stepFrame - l.pressFrame + late);
      if (!live) {
        EXPECT_EQ(l.firstStep, 1 + late);
      }
    }
  }
  std::filesystem::remove(script);
}

TEST(FrameLatency, InTurnAPressShowsInItsOwnFrameAndItsFirstStepInTheNextOnEveryLevel) {
  NEEDS_WINDOW();
  EveryLevel(false);
}

TEST(FrameLatency, DrawnBesideTheStepEachShowsOneFrameLater) {
  NEEDS_WINDOW();
  EveryLevel(true);
}

}  // namespace
