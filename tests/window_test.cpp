// The window played with fingers alone, as on a phone: SDL finger events
// pushed into a real window on SDL's offscreen driver (no display needed),
// through restart, pause, the level menu and the back key; and live reload
// of a level's files while the window runs.

#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/catalogue.h"
#include "app/guide_ui.h"
#include "app/runner.h"
#include "app/session.h"
#include "app/touch_ui.h"
#include "app/window.h"
#include "platform/scene/components.h"
#include "tests/target.h"

using plat::Vec2;

namespace {

void Finger(Uint32 type, const Vec2& p, const Vec2& screen) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = 7;
  e.tfinger.x = p.x / screen.x;
  e.tfinger.y = 1.0f - p.y / screen.y;  // SDL's y runs down
  SDL_PushEvent(&e);
}

void Tap(const Vec2& p, const Vec2& screen) {
  Finger(SDL_FINGERDOWN, p, screen);
  Finger(SDL_FINGERUP, p, screen);
}

void Key(SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
}

float BikeZ(const game::WindowProbe& w) {
  plat::SceneObject* mc = w.session->scene().FindByPath("MotorCycle");
  return mc ? mc->position().z : -1.0f;
}

// Runs the window with `options`, calling `step` each frame until it says
// it is done (returns true) or the frame budget runs out.
int Drive(game::RunOptions o, const std::function<bool(const game::WindowProbe&)>& step) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Tests play to no loudspeaker; the mixer runs all the same.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string windowError;
  int frames = 0;
  // A guard against a loop that never ends, not a measure of speed: an
  // emulated software rasteriser draws a frame in a good part of a second.
  const int budget = std::string(GAME_EMULATOR).empty() ? 60 : 600;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(budget);
  const int code = game::RunWindow(o, windowError, [&](const game::WindowProbe& w) {
    ++frames;
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "the window test ran out of time at frame " << frames;
      return false;
    }
    return !step(w);
  });
  if (!windowError.empty()) return -1;
  return code;
}

game::RunOptions Options(const std::string& assets, const std::string& level) {
  game::RunOptions o;
  o.assets = assets;
  o.level = level;
  o.quiet = true;
  return o;
}

TEST(TouchWindow, FingersRestartPauseOpenTheMenuAndStartAnotherLevel) {
  const std::string assets = game::DefaultAssetsDir();
  std::string error;
  game::LevelMenu layout;
  layout.SetLevels(game::MenuLevels(assets, error));
  size_t hammerRow = 0;
  while (hammerRow < layout.levels().size() && layout.levels()[hammerRow].name != "hammer") ++hammerRow;
  ASSERT_LT(hammerRow, layout.levels().size());

  int stage = 0, wait = 0;
  int64_t stepsAtPause = 0;
  std::vector<std::string> seen;
  auto next = [&](const std::string& what) {
    seen.push_back(what);
    ++stage;
    wait = 0;
  };
  const int code = Drive(Options(assets, "motorcycle"), [&](const game::WindowProbe& w) -> bool {
    const Vec2 s = w.screen;
    plat::Scene& scene = w.session->scene();
    ++wait;
    switch (stage) {
      case 0:  // opens straight on the level
        EXPECT_EQ(w.level, "motorcycle");
        EXPECT_FALSE(w.menuOpen);
        Tap(game::TouchButtonCentre(game::TouchButton::kPause, s), s);
        next("pause tapped");
        break;
      case 1:
        if (wait == 2) {
          EXPECT_TRUE(w.paused);
          stepsAtPause = scene.stepCount();
        }
        if (wait == 20) {
          EXPECT_EQ(scene.stepCount(), stepsAtPause) << "paused, yet the level ran on";
          EXPECT_EQ(BikeZ(w), 0.0f) << "a tap on a button reached the level";
          Tap(game::TouchButtonCentre(game::TouchButton::kPause, s), s);
          next("resumed");
        }
        break;
      case 2:  // a finger on the level itself holds the pointer: the bike rolls
        if (wait == 2) {
          EXPECT_FALSE(w.paused);
          Finger(SDL_FINGERDOWN, {270.0f, 300.0f}, s);
        }
        if (wait > 2 && BikeZ(w) > 0.5f) {
          Finger(SDL_FINGERUP, {270.0f, 300.0f}, s);
          next("rolled");
        }
        break;
      case 3:
        if (wait == 3) {
          EXPECT_EQ(scene.FindByPath("MotorCycle/Bike"), nullptr) << "the release launches the bike";
          Tap(game::TouchButtonCentre(game::TouchButton::kRestart, s), s);
          next("restart tapped");
        }
        break;
      case 4:
        if (wait == 2) {
          EXPECT_LT(scene.frameCount(), 3) << "restart opens the level anew";
          EXPECT_NE(scene.FindByPath("MotorCycle/Bike"), nullptr);
          EXPECT_EQ(BikeZ(w), 0.0f);
          Tap(game::TouchButtonCentre(game::TouchButton::kMenu, s), s);
          next("menu tapped");
        }
        break;
      case 5:
        if (wait == 2) {
          EXPECT_TRUE(w.menuOpen);
          const plat::render::Rect r = layout.RowRect(hammerRow, s);
          Tap({0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)}, s);
          next("hammer tapped");
        }
        break;
      case 6:
        if (wait == 2) {
          EXPECT_EQ(w.level, "hammer");
          EXPECT_FALSE(w.menuOpen);
          Key(SDLK_AC_BACK);
          next("back in the level");
        }
        break;
      case 7:
        if (wait == 2) {
          EXPECT_FALSE(w.menuOpen) << "back in the level only asks for a second press";
          EXPECT_EQ(w.level, "hammer");
          Tap(game::TouchButtonCentre(game::TouchButton::kMenu, s), s);
          next("menu tapped again");
        }
        break;
      case 8:
        if (wait == 2) {
          EXPECT_TRUE(w.menuOpen);
          Key(SDLK_AC_BACK);
          next("back in the menu");
        }
        break;
      case 9:
        if (wait == 2) {
          EXPECT_FALSE(w.menuOpen) << "back closes the menu, and the level is there";
          EXPECT_EQ(w.level, "hammer");
          Key(SDLK_ESCAPE);
          next("Esc in the level");
        }
        break;
      case 10:
        if (wait == 2) {
          EXPECT_EQ(w.level, "hammer") << "a press that closed the menu does not count toward quitting";
          Key(SDLK_AC_BACK);
          next("second press");
        }
        break;
      case 11:
        if (wait == 3) {
          ADD_FAILURE() << "two presses in a row in the level should quit";
          return true;
        }
        break;
    }
    return false;
  });
  if (code == -1) GTEST_SKIP() << "no window can be opened here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(stage, 11) << "stopped after: " << (seen.empty() ? "nothing" : seen.back());
}

// An ending's banner in the window: back puts it away (the level plays on),
// and its "Next level" opens the level after this one in the menu's order.
TEST(TouchWindow, TheOutcomeBannerGoesWithBackAndLeadsToTheNextLevel) {
  const std::string assets = game::DefaultAssetsDir();
  std::string error;
  const std::vector<game::CatalogueEntry> levels = game::MenuLevels(assets, error);
  size_t at = 0;
  while (at < levels.size() && levels[at].name != "banana_run") ++at;
  ASSERT_LT(at + 1, levels.size());
  // A tap to start him running, in long frames so the run ends soon.
  const std::string script = testing::TempDir() + "/banner_run.txt";
  std::ofstream(script) << "1 dt 0.1\n2 press\n3 release\n";
  game::RunOptions o = Options(assets, "banana_run");
  o.inputFile = script;
  int stage = 0, wait = 0;
  std::vector<std::string> seen;
  auto next = [&](const std::string& what) {
    seen.push_back(what);
    ++stage;
    wait = 0;
  };
  const int code = Drive(o, [&](const game::WindowProbe& w) -> bool {
    const Vec2 s = w.screen;
    game::GuideState& g = w.session->guide();
    ++wait;
    switch (stage) {
      case 0:
        if (g.bannerVisible()) {
          EXPECT_EQ(g.OutcomeLine(), "win: Through the finish line!");
          Key(SDLK_AC_BACK);
          next("back on the banner");
        }
        break;
      case 1:
        if (wait == 3) {
          EXPECT_FALSE(g.bannerVisible()) << "back puts the banner away";
          EXPECT_NE(g.outcome(), nullptr);
          EXPECT_EQ(w.level, "banana_run") << "and does not quit or leave";
          Tap(game::TouchButtonCentre(game::TouchButton::kRestart, s), s);
          next("restart");
        }
        break;
      case 2:
        if (wait > 2 && g.bannerVisible()) {
          const plat::render::Rect r = game::BannerButtonRect(game::BannerButton::kNext, s, game::BannerOnTop(g));
          Tap({0.5f * (r.x0 + r.x1), 0.5f * (r.y0 + r.y1)}, s);
          next("next level");
        }
        break;
      case 3:
        if (wait == 3) {
          EXPECT_EQ(w.level, levels[at + 1].name);
          EXPECT_FALSE(w.session->guide().bannerVisible());
          return true;
        }
        break;
    }
    return false;
  });
  if (code == -1) GTEST_SKIP() << "no window can be opened here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(stage, 3) << "stopped after: " << (seen.empty() ? "nothing" : seen.back());
}

// The mute button mutes at a tap, and the window opens muted the next time;
// another tap brings the sound back, and that is remembered too.
TEST(TouchWindow, TheMuteButtonIsRememberedBetweenRuns) {
  const std::string prefs = ::testing::TempDir() + "prefs_" + test_target::ProcessTag();
  std::filesystem::remove_all(prefs);
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", prefs.c_str(), 1);
  const std::string assets = game::DefaultAssetsDir();
  const struct {
    bool startsMuted, tap;
  } runs[] = {{false, true}, {true, true}, {false, false}};
  for (const auto& run : runs) {
    int wait = 0;
    const int code = Drive(Options(assets, "motorcycle"), [&](const game::WindowProbe& w) -> bool {
      ++wait;
      if (wait == 2) {
        EXPECT_EQ(w.muted, run.startsMuted);
        if (run.tap) Tap(game::TouchButtonCentre(game::TouchButton::kMute, w.screen), w.screen);
      }
      if (wait < 4) return false;
      EXPECT_FALSE(w.paused) << "the mute button paused the level";
      EXPECT_EQ(w.muted, run.startsMuted != run.tap);
      return true;
    });
    if (code == -1) GTEST_SKIP() << "no window can be opened here";
    EXPECT_EQ(code, 0);
  }
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(prefs);
}

TEST(LevelMenu, ADragScrollsWithoutPickingAndATapPicksItsRow) {
  game::LevelMenu m;
  std::vector<game::CatalogueEntry> levels(12);
  for (size_t i = 0; i < levels.size(); ++i) levels[i].name = levels[i].title = "level" + std::to_string(i);
  m.SetLevels(levels);
  m.Show("level0");
  const Vec2 s{540.0f, 960.0f};
  const plat::render::Rect r2 = m.RowRect(2, s);
  const Vec2 mid{270.0f, 0.5f * (r2.y0 + r2.y1)};
  m.Down(mid);
  m.Move({mid.x, mid.y + 300.0f});
  EXPECT_EQ(m.Up({mid.x, mid.y + 300.0f}), game::LevelMenu::kNone);
  EXPECT_EQ(m.scroll(), 300.0f);
  // Row 2 moved up with the finger; a tap where it was now finds a later row.
  m.Down(mid);
  EXPECT_GT(m.Up(mid), 2);
  m.Down({10.0f, 950.0f});
  EXPECT_EQ(m.Up({10.0f, 950.0f}), game::LevelMenu::kClose);
  // The list never scrolls past its ends.
  m.Down(mid);
  m.Move({mid.x, mid.y - 5000.0f});
  m.Up({mid.x, mid.y - 5000.0f});
  EXPECT_EQ(m.scroll(), 0.0f);
}

// A copy of the assets to edit while the window plays it.
// Per process, so that two test runs on one machine never edit each
// other's copy.
std::string CopyAssets(const std::string& name) {
  const std::string dir = ::testing::TempDir() + name + "_" + test_target::ProcessTag();
  std::filesystem::remove_all(dir);
  std::filesystem::copy(game::DefaultAssetsDir(), dir, std::filesystem::copy_options::recursive);
  return dir;
}

void Rewrite(const std::string& path, const std::string& from, const std::string& to) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  std::string s = text.str();
  const size_t at = s.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  s.replace(at, from.size(), to);
  const auto before = std::filesystem::last_write_time(path);
  std::ofstream(path, std::ios::trunc) << s;
  // Coarse file clocks could hide a quick second edit; step it on.
  std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
}

TEST(LiveReload, EditsRestartTheLevelAndABrokenFileShowsItsErrorWhileTheLastGoodLevelPlays) {
  const std::string assets = CopyAssets("reload_assets");
  const std::string level = assets + "/levels/hammer.json";
  const std::string mouse = assets + "/templates/Mouse.json";
  int stage = 0;
  int64_t framesBefore = 0;
  auto restarted = [&](const game::WindowProbe& w) { return w.session->scene().frameCount() < framesBefore; };
  const int code = Drive(Options(assets, "hammer"), [&](const game::WindowProbe& w) -> bool {
    plat::Scene& scene = w.session->scene();
    switch (stage) {
      case 0:  // the level file: a new sky
        if (scene.frameCount() < 10) break;
        framesBefore = scene.frameCount();
        Rewrite(level, "0.93,\n   0.88", "0.25,\n   0.88");
        ++stage;
        break;
      case 1:
        if (!restarted(w)) break;
        EXPECT_EQ(scene.sky().color.x, 0.25f);
        EXPECT_TRUE(w.loadError.empty());
        ++stage;
        break;
      case 2:  // a template the level placed
        if (scene.frameCount() < 10) break;
        framesBefore = scene.frameCount();
        Rewrite(mouse, "\"name\": \"Tail\"", "\"name\": \"LongTail\"");
        ++stage;
        break;
      case 3:
        if (!restarted(w)) break;
        EXPECT_NE(scene.FindByPath("MouseModel/LongTail"), nullptr);
        ++stage;
        break;
      case 4:  // broken: the error shows, the level plays on
        if (scene.frameCount() < 10) break;
        framesBefore = scene.frameCount();
        Rewrite(level, "\"objects\"", "\"objects\" oops");
        ++stage;
        break;
      case 5:
        if (restarted(w)) {
          ADD_FAILURE() << "a broken file must not end the level being played";
          return true;
        }
        if (w.loadError.empty()) break;
        EXPECT_EQ(w.loadError.rfind("levels/hammer.json:", 0), 0u) << w.loadError;
        EXPECT_EQ(w.loadError.find('\n'), std::string::npos);
        framesBefore = scene.frameCount();
        ++stage;
        break;
      case 6:
        if (scene.frameCount() < framesBefore + 20) break;  // still playing
        // Mended, and F5 rather than waiting for the watch.
        Rewrite(level, "\"objects\" oops", "\"objects\"");
        Key(SDLK_F5);
        ++stage;
        break;
      case 7:
        if (!restarted(w)) break;
        EXPECT_TRUE(w.loadError.empty());
        EXPECT_EQ(scene.sky().color.x, 0.25f);
        return true;
    }
    return false;
  });
  if (code == -1) GTEST_SKIP() << "no window can be opened here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(stage, 7);
  std::filesystem::remove_all(assets);
}

}  // namespace

namespace {

void Lifecycle(Uint32 type, Uint8 windowEvent = 0) {
  SDL_Event e{};
  e.type = type;
  e.window.event = windowEvent;
  SDL_PushEvent(&e);
}

// The app sent away and brought back, as a phone does it (background and
// foreground) and as a desktop does it (focus lost and gained): no step runs
// while it is away, the real time away is not played on return, the level
// goes on from the step it stopped at, and low memory gives back what can be
// rebuilt while the level plays on.
TEST(TouchWindow, BackgroundAndFocusLossStopTheLevelAndItResumesWhereItWas) {
  struct Away {
    const char* what;
    Uint32 leave, leaveWindow, back, backWindow;
  } cases[] = {
      {"background", SDL_APP_DIDENTERBACKGROUND, 0, SDL_APP_DIDENTERFOREGROUND, 0},
      {"focus", SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED},
      {"hidden", SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN, SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN},
  };
  for (const Away& a : cases) {
    int stage = 0, wait = 0;
    int64_t steps = 0, frames = 0;
    const int code = Drive(Options(game::DefaultAssetsDir(), "motorcycle"), [&](const game::WindowProbe& w) -> bool {
      plat::Scene& scene = w.session->scene();
      ++wait;
      switch (stage) {
        case 0:
          if (scene.stepCount() < 5) break;
          if (a.leave == SDL_APP_DIDENTERBACKGROUND) Lifecycle(SDL_APP_WILLENTERBACKGROUND);
          Lifecycle(a.leave, static_cast<Uint8>(a.leaveWindow));
          stage = 1;
          wait = 0;
          break;
        case 1:
          if (wait == 1) {
            EXPECT_TRUE(w.suspended) << a.what;
            // In the background the sound stops with the level.
            if (a.leave == SDL_APP_DIDENTERBACKGROUND) {
              EXPECT_FALSE(w.soundRunning);
            }
            steps = scene.stepCount();
            frames = scene.frameCount();
          }
          EXPECT_EQ(scene.stepCount(), steps) << a.what << ": a step ran while away";
          EXPECT_EQ(scene.frameCount(), frames) << a.what;
          if (wait == 4) {
            // Real time passes while away; none of it may be played later.
            SDL_Delay(300);
            Lifecycle(SDL_APP_LOWMEMORY);
            if (a.back == SDL_APP_DIDENTERFOREGROUND) Lifecycle(SDL_APP_WILLENTERFOREGROUND);
            Lifecycle(a.back, static_cast<Uint8>(a.backWindow));
            stage = 2;
          }
          break;
        case 2:
          EXPECT_FALSE(w.suspended) << a.what;
          EXPECT_TRUE(w.soundRunning) << a.what << ": the sound did not come back";
          EXPECT_EQ(w.lowMemoryFrees, 1) << a.what;
          EXPECT_EQ(scene.frameCount(), frames + 1) << a.what << ": one frame played since coming back";
          EXPECT_LT(w.lastRealDt, 0.3) << a.what << ": the time away was played";
          stage = 3;
          break;
        case 3:
          // Going on from where it stopped: steps only add up from there.
          if (scene.stepCount() <= steps) break;
          EXPECT_GE(scene.frameCount(), frames + 2) << a.what;
          return true;
      }
      return false;
    });
    if (code == -1) GTEST_SKIP() << "no window can be opened here";
    EXPECT_EQ(code, 0) << a.what;
    EXPECT_EQ(stage, 3) << a.what;
  }
}

// A browser gives a hidden page no frames at all: the page's hiding and its
// return arrive together, in the first frame after it. The time between is
// not played either.
TEST(TouchWindow, HiddenAndShownBetweenTwoFramesDoNotPlayTheTimeAway) {
  int stage = 0;
  int64_t frames = 0;
  const int code = Drive(Options(game::DefaultAssetsDir(), "motorcycle"), [&](const game::WindowProbe& w) -> bool {
    plat::Scene& scene = w.session->scene();
    if (stage == 0) {
      if (scene.stepCount() < 5) return false;
      frames = scene.frameCount();
      SDL_Delay(300);
      Lifecycle(SDL_WINDOWEVENT, SDL_WINDOWEVENT_HIDDEN);
      Lifecycle(SDL_WINDOWEVENT, SDL_WINDOWEVENT_SHOWN);
      stage = 1;
      return false;
    }
    EXPECT_FALSE(w.suspended);
    EXPECT_EQ(scene.frameCount(), frames + 1);
    EXPECT_LT(w.lastRealDt, 0.3) << "the time away was played";
    stage = 2;
    return true;
  });
  if (code == -1) GTEST_SKIP() << "no window can be opened here";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(stage, 2);
}

}  // namespace
