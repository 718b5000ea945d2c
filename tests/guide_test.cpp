// The level's words to the player: hints and endings read from the level
// file, endings watched while it plays, the banner and the timeline line.

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "app/catalogue.h"
#include "app/guide_ui.h"
#include "app/level_guide.h"
#include "app/runner.h"
#include "app/touch_ui.h"
#include "level_play.h"

namespace {

using nlohmann::ordered_json;

TEST(LevelGuide, RefusesWhatCannotBeWatchedWithTheKeyAtFault) {
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"hint": 3})", "levels/x.json: hint: expected a short line of text"},
      {R"({"hint": "a\nb"})", "levels/x.json: hint: one line"},
      {R"({"endings": [{"kind": "win", "text": "a\u001b[2Jb", "when": {"step": 1}}]})",
       "levels/x.json: endings[0].text: one line of at most 60 characters, no control characters"},
      {R"({"endings": {}})", "levels/x.json: endings: expected an array"},
      {R"({"endings": [{"kind": "won", "text": "t", "when": {"step": 1}}]})",
       "levels/x.json: endings[0].kind: expected win, lose or done, got \"won\""},
      {R"({"endings": [{"kind": "win", "when": {"step": 1}}]})", "levels/x.json: endings[0].text"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"step": 1}, "delay": 3}]})",
       "levels/x.json: endings[0]: delay: unknown key"},
      {R"({"endings": [{"kind": "win", "text": "t"}]})", "levels/x.json: endings[0].when: expected a condition"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"log": "A", "step": 2}}]})",
       "endings[0].when: one of field, log, timeline, step, all, any, not, inside; got both"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"field": "A:B.c"}}]})",
       "endings[0].when: field: expected is, isNot, atLeast or atMost"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"field": "A:B.c", "atLeast": true}}]})",
       "endings[0].when: atLeast: expected a number"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"all": [{"step": 1}, {"nope": 1}]}}]})",
       "endings[0].when.all[1]: expected one of"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"inside": "A", "box": [[1, 0, 0], [0, 1, 1]]}}]})",
       "endings[0].when: box: the first corner is the lower one"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"timeline": "x", "times": 0}}]})",
       "endings[0].when: times: expected a whole number from 1"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"step": 1}, "after": -1}]})",
       "endings[0].after: expected a whole number of steps"},
      {R"({"endings": [{"kind": "win", "text": "t", "when": {"step": 1}, "banner": "left"}]})",
       "endings[0].banner: expected \"top\" or \"bottom\""},
      {R"({"cues": [{"text": "Now", "when": {"step": 1}, "for": 3}]})", "levels/x.json: cues[0]: expected"},
      {R"({"cues": [{"text": "Now", "when": {"stepp": 1}}]})", "levels/x.json: cues[0].when: expected one of"},
      {R"({"cues": [{"pointTo": "Rider"}]})", "levels/x.json: cues[0]: a pointer needs \"until\""},
      {R"({"cues": [{"pointTo": "Rider", "until": "ragdoll", "text": 3}]})", "levels/x.json: cues[0]: expected {\"pointTo\""},
  };
  for (const Case& c : cases) {
    game::LevelGuide g;
    std::string error;
    EXPECT_FALSE(game::ParseLevelGuide(ordered_json::parse(c.json), "levels/x.json", g, error)) << c.json;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.json << "\n  gave: " << error;
  }
}

// A level file whose ending names a field that is not there is refused when
// opened, as a trace column would be.
TEST(LevelGuide, AMisspeltFieldRefusesTheLevel) {
  game::LevelSession s;
  game::SessionOptions o;
  o.assets = game::DefaultAssetsDir();
  o.level = "probe";
  o.levelText = R"({"hint": "Tap", "endings": [{"kind": "done", "text": "t",
                    "when": {"field": "Box:RigidBody.masss", "is": 1}}],
                    "objects": [{"name": "Box", "components": [{"type": "RigidBody"}]}]})";
  std::string error;
  EXPECT_FALSE(s.Open(o, error));
  EXPECT_EQ(error.rfind("levels/probe.json: endings[0].when: ", 0), 0u) << error;
  EXPECT_NE(error.find("masss"), std::string::npos) << error;
}

// Conditions against a scene that changes: a spawned-later object, events
// counted, a negation, and the banner waiting `after` steps.
TEST(LevelGuide, EndingsComeInFileOrderAfterTheirWait) {
  game::LevelSession s;
  game::SessionOptions o;
  o.assets = game::DefaultAssetsDir();
  o.level = "probe";
  o.levelText = R"({"hint": "Watch it fall",
    "endings": [
      {"kind": "lose", "text": "never", "when": {"all": [{"step": 5}, {"not": {"step": 3}}]}},
      {"kind": "win", "text": "landed", "after": 10,
       "when": {"inside": "Ball", "box": [[-1, -1, -1], [1, 0.6, 1]]}},
      {"kind": "done", "text": "later", "when": {"step": 2}}],
    "objects": [
      {"name": "Floor", "position": [0, -0.5, 0],
       "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
      {"name": "Ball", "position": [0, 3, 0],
       "components": [{"type": "RigidBody", "mass": 1}, {"type": "SphereCollider", "radius": 0.5}]}]})";
  std::string error;
  ASSERT_TRUE(s.Open(o, error)) << error;
  game::GuideState& g = s.guide();
  EXPECT_TRUE(g.hintVisible());
  plat::RawInput idle;
  for (int f = 1; f <= 200 && !g.outcome(); ++f) {
    s.runtime().Frame(1.0 / 60.0, idle);
    g.AfterFrame(idle, 1.0 / 60.0);
  }
  // The first ending to hold wins, whatever its place in the file.
  ASSERT_NE(g.outcome(), nullptr);
  EXPECT_EQ(g.OutcomeLine(), "done: later");
  EXPECT_EQ(g.outcomeStep(), 2);
  EXPECT_TRUE(g.bannerVisible());
  g.Dismiss();
  EXPECT_FALSE(g.bannerVisible());
  EXPECT_NE(g.outcome(), nullptr) << "dismissed, the outcome stands";

  // Without the early ending, the landing wins ten steps after it holds.
  o.levelText.replace(o.levelText.find(R"({"step": 2})"), 11, R"({"step": 100000})");
  ASSERT_TRUE(s.Open(o, error)) << error;
  int64_t landedAt = -1;
  while (!s.guide().outcome() && s.scene().frameCount() < 400) {
    s.runtime().Frame(1.0 / 60.0, idle);
    if (landedAt < 0 && s.scene().FindByPath("Ball")->position().y <= 0.6f) landedAt = s.scene().stepCount();
  }
  ASSERT_NE(landedAt, -1) << "the ball never came down";
  ASSERT_NE(s.guide().outcome(), nullptr);
  EXPECT_EQ(s.guide().OutcomeLine(), "win: landed");
  EXPECT_EQ(s.guide().outcomeStep(), landedAt + 10);
}

// A cue shows while its condition holds, and not once an ending is reached.
TEST(LevelGuide, ACueShowsWhileItsConditionHolds) {
  game::LevelSession s;
  game::SessionOptions o;
  o.assets = game::DefaultAssetsDir();
  o.level = "probe";
  o.levelText = R"({"endings": [{"kind": "done", "text": "down", "when": {"step": 150}}],
    "cues": [{"text": "Now!", "when": {"inside": "Ball", "box": [[-1, 1, -1], [1, 2, 1]]}}],
    "objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
      {"name": "Ball", "position": [0, 3, 0],
       "components": [{"type": "RigidBody", "mass": 1}, {"type": "SphereCollider", "radius": 0.5}]}]})";
  std::string error;
  ASSERT_TRUE(s.Open(o, error)) << error;
  std::vector<int64_t> cued;
  plat::RawInput idle;
  while (s.scene().stepCount() < 200) {
    s.runtime().Frame(1.0 / 60.0, idle);
    const float y = s.scene().FindByPath("Ball")->position().y;
    EXPECT_EQ(s.guide().cue() == "Now!", y >= 1.0f && y <= 2.0f) << "y " << y;
    if (!s.guide().cue().empty()) cued.push_back(s.scene().stepCount());
  }
  EXPECT_FALSE(cued.empty());
  EXPECT_TRUE(s.guide().cue().empty());
}

// The arrow shows while everything it points to is off screen, toward the
// nearest, at the safe area's edge; it goes once one comes into sight.
TEST(LevelGuide, APointerShowsTheWayToTheNearestOffScreenObject) {
  game::LevelSession s;
  game::SessionOptions o;
  o.assets = game::DefaultAssetsDir();
  o.level = "probe";
  o.levelText = R"({"cues": [{"pointTo": "Goal", "until": "ragdoll"}],
    "objects": [
      {"name": "Camera", "components": [{"type": "Camera"}]},
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [10, 1, 40]}]},
      {"name": "GoalRight", "position": [30, 0, 5]},
      {"name": "GoalAbove", "position": [0, 40, 10],
       "components": [{"type": "RigidBody", "mass": 1}, {"type": "SphereCollider", "radius": 0.5}]}]})";
  std::string error;
  ASSERT_TRUE(s.Open(o, error)) << error;
  plat::RawInput idle;
  auto frame = [&] {  // as the runner plays a frame
    s.runtime().Frame(1.0 / 60.0, idle);
    s.guide().AfterFrame(idle, 1.0 / 60.0);
  };
  frame();
  const plat::Vec2 screen = s.scene().settings().screenSize;
  ASSERT_TRUE(s.guide().pointer().shown);
  EXPECT_GT(s.guide().pointer().dir.x, 0.9f);  // the one to the right is nearer than the one above
  plat::Vec2 tip;
  ASSERT_TRUE(game::PointerTip(screen, s.guide(), tip));
  EXPECT_LT(tip.x, screen.x);
  EXPECT_GT(tip.x, 0.75f * screen.x);
  EXPECT_LT(tip.y, screen.y - game::ButtonBand(screen));
  EXPECT_EQ(game::HitTouchButton(tip, screen), game::TouchButton::kNone);
  bool gone = false;
  for (int i = 0; i < 240 && !gone; ++i) {
    frame();
    gone = !s.guide().pointer().shown;
  }
  EXPECT_TRUE(gone) << "the falling one came into sight";
  EXPECT_FALSE(game::PointerTip(screen, s.guide(), tip));
}

TEST(LevelGuide, TheHintGoesAtTheFirstTouchOrAfterItsSeconds) {
  game::LevelSession s;
  game::SessionOptions o;
  o.assets = game::DefaultAssetsDir();
  o.level = "probe";
  o.levelText = R"({"hint": "Tap anywhere"})";
  std::string error;
  ASSERT_TRUE(s.Open(o, error)) << error;
  plat::RawInput idle, stick;
  stick.joystick = {0.0f, 0.3f};
  for (int i = 0; i < 10; ++i) s.guide().AfterFrame(idle, 0.25);
  EXPECT_TRUE(s.guide().hintVisible()) << "2.5 s untouched";
  s.guide().AfterFrame(stick, 0.016);
  EXPECT_FALSE(s.guide().hintVisible()) << "the stick moved";
  ASSERT_TRUE(s.Open(o, error));
  for (int i = 0; i < 21; ++i) s.guide().AfterFrame(idle, 0.25);
  EXPECT_FALSE(s.guide().hintVisible()) << "shown long enough";
}

// The headless timeline says when the banner comes, in frame and step.
TEST(LevelGuide, HeadlessRunsPrintTheOutcomeInTheTimeline) {
  game::RunOptions o;
  o.assets = game::DefaultAssetsDir();
  o.level = "football";
  o.frames = 300;
  o.inputFile = o.assets + "/scripts/football_goal.txt";
  std::ostringstream out, timeline, err;
  ASSERT_EQ(game::PlayHeadless(o, out, timeline, err), 0) << err.str();
  EXPECT_NE(timeline.str().find("frame 255 step 212: outcome: win: Goal!\n"), std::string::npos) << timeline.str();
}

// Every level a player can pick tells what to do and how it can end, and
// its endings bind to the level's objects.
TEST(LevelGuide, EveryLevelHasAHintAndAnEnding) {
  const std::string assets = game::DefaultAssetsDir();
  std::string error;
  const std::vector<game::CatalogueEntry> levels = game::MenuLevels(assets, error);
  ASSERT_TRUE(error.empty()) << error;
  ASSERT_GE(levels.size(), 28u);
  for (const game::CatalogueEntry& e : levels) {
    game::LevelSession s;
    game::SessionOptions o;
    o.assets = assets;
    o.level = e.name;
    ASSERT_TRUE(s.Open(o, error)) << error;
    EXPECT_FALSE(s.levelGuide().hint.empty()) << e.name;
    EXPECT_EQ(e.hint, s.levelGuide().hint) << e.name << ": the menu card shows the level's own hint";
    EXPECT_FALSE(s.levelGuide().endings.empty()) << e.name;
  }
}

// Laid out by the numbers the window hit-tests: the hint and the banner
// stay clear of the round buttons, and the banner's buttons of each other.
TEST(GuideLayout, HintAndBannerStayInTheSafeArea) {
  for (const plat::Vec2 screen : {plat::Vec2{540.0f, 960.0f}, plat::Vec2{720.0f, 1600.0f}}) {
    const float band = screen.y - game::ButtonBand(screen);
    const plat::render::Rect hint = game::HintRect(screen, "Hold to ride, let go to throw", nullptr);
    EXPECT_LE(hint.y1, band);
    EXPECT_GT(hint.y0, screen.y * 0.5f);
    const plat::render::Rect banner = game::BannerRect(screen);
    EXPECT_LE(banner.y1, band);
    EXPECT_GE(banner.y0, 0.0f);
    const plat::render::Rect again = game::BannerButtonRect(game::BannerButton::kAgain, screen);
    const plat::render::Rect next = game::BannerButtonRect(game::BannerButton::kNext, screen);
    EXPECT_LT(again.x1, next.x0);
    const plat::Vec2 mid{0.5f * (next.x0 + next.x1), 0.5f * (next.y0 + next.y1)};
    EXPECT_EQ(game::HitBanner(mid, screen), game::BannerButton::kNext);
    EXPECT_EQ(game::HitTouchButton(mid, screen), game::TouchButton::kNone);
    EXPECT_EQ(game::HitBanner({0.5f * screen.x, band + 40.0f}, screen), game::BannerButton::kNone);
  }
}

// A window narrower than the screen's shape crops the scene's sides; the
// runner's UI must still sit wholly in what shows, and a tap on a button's
// centre, mapped as the window maps fingers, must hit it. The 9:16 window
// keeps the layout it always had.
TEST(GuideLayout, TheUiStaysInsideWhatANarrowWindowShows) {
  const plat::Vec2 screen{540.0f, 960.0f};
  struct Window { float w, h; };
  for (const Window win : {Window{393.0f, 852.0f}, Window{360.0f, 800.0f}, Window{540.0f, 960.0f},
                           Window{1280.0f, 720.0f}}) {
    SCOPED_TRACE(std::to_string(win.w) + "x" + std::to_string(win.h));
    const plat::render::ScreenMap scene = plat::render::MapScreen(screen, win.w, win.h);
    const plat::render::UiFrame ui = plat::render::MapUi(screen, win.w, win.h);
    auto onSurface = [&](const plat::Vec2& p) {
      const plat::Vec2 s = ui.map.ToSurface(p);
      EXPECT_GE(s.x, -0.01f);
      EXPECT_LE(s.x, win.w + 0.01f);
      EXPECT_GE(s.y, -0.01f);
      EXPECT_LE(s.y, win.h + 0.01f);
    };
    const float r = 0.5f * game::kTouchButtonSize;
    for (const game::TouchButton b : {game::TouchButton::kMenu, game::TouchButton::kPause,
                                      game::TouchButton::kRestart, game::TouchButton::kMute}) {
      const plat::Vec2 c = game::TouchButtonCentre(b, ui.screen);
      onSurface({c.x - r, c.y + r});
      onSurface({c.x + r, c.y - r});
      const plat::Vec2 tap = ui.map.ToSurface(c);
      const plat::Vec2 at = ui.FromScene(scene.ToScene(tap.x, tap.y));
      EXPECT_EQ(game::HitTouchButton(at, ui.screen), b);
      for (const game::TouchButton o : {game::TouchButton::kMenu, game::TouchButton::kMute}) {
        if (o == b) continue;
        const plat::Vec2 d = game::TouchButtonCentre(o, ui.screen);
        EXPECT_GE(std::hypot(d.x - c.x, d.y - c.y), 2.0f * r) << "buttons overlap";
      }
    }
    for (const plat::render::Rect rect : {game::HintRect(ui.screen, "Hold to ride, let go to throw", nullptr),
                                          game::BannerRect(ui.screen), game::BannerRect(ui.screen, true)}) {
      onSurface({rect.x0, rect.y1});
      onSurface({rect.x1, rect.y0});
    }
    // The slider and the stick are in scene pixels: through the scene's map.
    const plat::render::Rect track = plat::render::SliderTrack(screen, ui);
    for (const plat::Vec2 p : {plat::Vec2{track.x0 - 22.0f, track.y0}, plat::Vec2{track.x1 + 22.0f, track.y1},
                               plat::render::JoystickRest(screen)}) {
      const plat::Vec2 s = scene.ToSurface(p);
      EXPECT_GE(s.x, 0.0f);
      EXPECT_LE(s.x, win.w);
    }
    EXPECT_GT(track.x1 - track.x0, 0.5f * ui.screen.x);
    if (win.w * screen.y >= win.h * screen.x) {
      // As wide as the screen's shape or wider: nothing moves.
      EXPECT_EQ(ui.offset, 0.0f);
      EXPECT_EQ(ui.screen.x, screen.x);
      EXPECT_EQ(ui.map.left, scene.left);
      const plat::render::Rect same = plat::render::SliderTrack(screen);
      EXPECT_EQ(track.x0, same.x0);
      EXPECT_EQ(track.x1, same.x1);
    }
  }
  // Slimmer still, the slider's track is pulled in to what shows, knob and all.
  const plat::render::ScreenMap scene = plat::render::MapScreen(screen, 300.0f, 900.0f);
  const plat::render::Rect track = plat::render::SliderTrack(screen, plat::render::MapUi(screen, 300.0f, 900.0f));
  EXPECT_GE(scene.ToSurface({track.x0 - 22.0f, 0.0f}).x, 0.0f);
  EXPECT_LE(scene.ToSurface({track.x1 + 22.0f, 0.0f}).x, 300.0f);
  EXPECT_LT(track.x0, track.x1);
}

}  // namespace
