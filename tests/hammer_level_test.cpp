// The hammer levels played from their scene files with the input scripts,
// both variants: the tap that hits the wandering mouse, the untouched mouse
// that escapes to the heart, the tap on empty sky that waits for the
// pointer to find the cloth, and the intro timeline as --trace prints it.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "level_play.h"
#include "levels/action/hammer_controller.h"
#include "levels/action/mouse_controller.h"
#include "levels/action/mouse_scale.h"
#include "tests/target.h"

using plat::SceneObject;
using plat::Vec3;

namespace {

struct Play : testing_world::LevelPlay {
  game::HammerController* hc = nullptr;
  game::MouseController* mc = nullptr;
  game::MouseScale* ms = nullptr;

  Play(const std::string& level, const std::string& scriptFile) : LevelPlay(level, scriptFile, true) {
    hc = Find("PlayerController")->Get<game::HammerController>();
    mc = Find("Mouse")->Get<game::MouseController>();
    ms = Find("MouseModel")->Get<game::MouseScale>();
  }
  // The last camera cut of the timeline.
  std::string View() {
    std::string view;
    for (const auto& e : scene().journal().entries())
      if (e.text.rfind("view ", 0) == 0) view = e.text.substr(5);
    return view;
  }
  int Journal(const std::string& prefix) {
    int n = 0;
    for (const auto& e : scene().journal().entries()) n += e.text.rfind(prefix, 0) == 0;
    return n;
  }
  int LogCount(const std::string& line) {
    int n = 0;
    for (const auto& l : scene().log().lines()) n += l == line;
    return n;
  }
};

// What the hammer and mouse did on each physics step; row k is step k.
struct Row {
  int32_t flag = 0, isStart = 0, isEn = 0, isFail = 0, msFin = 0;
  float hammerScale = 0.0f;
  Vec3 hammerPos;
  bool heart = false;
  size_t logLines = 0;
};

std::vector<Row> Record(Play& p, int frames) {
  std::vector<Row> rows(1);
  SceneObject* hammer = p.Find("Hammer");
  SceneObject* heart = p.Find("Heart");
  p.session.runtime().afterStep = [&] {
    rows.push_back({p.hc->flag, p.hc->isStart, p.mc->isEn, p.mc->isFail, p.ms->isFin,
                    hammer->localScale().x, hammer->position(), heart->activeSelf(),
                    p.scene().log().lines().size()});
  };
  p.Frames(frames);
  p.session.runtime().afterStep = nullptr;
  return rows;
}

// Steps 1-169 are the intro: whatever was tapped, the hammer stays unseen.
void ExpectUnarmedIntro(const std::vector<Row>& rows, const Vec3& rest) {
  for (int k = 1; k < 170; ++k) {
    ASSERT_EQ(rows[k].isStart, 0) << "step " << k;
    ASSERT_EQ(rows[k].flag, 0) << "step " << k;
    ASSERT_EQ(rows[k].hammerScale, 0.0f) << "step " << k;
    ASSERT_EQ(rows[k].hammerPos, rest) << "step " << k;
  }
  EXPECT_EQ(rows[170].isStart, 1);
  EXPECT_EQ(rows[171].hammerScale, 0.15f);  // popping in from the next step
}

const char* kLevels[] = {"hammer", "hammer2"};

}  // namespace

TEST(HammerLevel, TapOnTheWanderingMouseHitsItAndLeavesItDazed) {
  for (const char* level : kLevels) {
    SCOPED_TRACE(level);
    Play p(level, "hammer_hit.txt");
    const Vec3 rest = p.Find("Hammer")->position();
    auto rows = Record(p, 900);
    ASSERT_EQ(rows.size(), 751u);
    ExpectUnarmedIntro(rows, rest);  // the tap on frame 100 did nothing

    // The tap on frame 300 is aimed on step 251 and lands on step 252.
    EXPECT_EQ(rows[250].flag, 0);
    EXPECT_EQ(rows[251].flag, 2);
    EXPECT_EQ(rows[251].isEn, 0);
    EXPECT_EQ(rows[252].isEn, 1);
    EXPECT_EQ(p.LogCount("Cloth (scene object)"), 1);
    EXPECT_EQ(p.LogCount("END"), 1);
    EXPECT_EQ(p.Journal("shake from PlayerController"), 1);
    EXPECT_EQ(p.Journal("spawned Impact"), 1);
    EXPECT_EQ(p.Journal("spawned Hit"), 1);
    EXPECT_EQ(p.Journal("spawned bloodx"), 1);
    EXPECT_EQ(p.Journal("spawned Stars"), 1);

    // The end state: dazed under stars, the hammer withdrawn and shrunk.
    EXPECT_EQ(p.mc->isDie, 1);
    EXPECT_EQ(p.mc->isFail, 0);
    EXPECT_EQ(p.hc->isFin, 1);
    EXPECT_LT(rows.back().hammerScale, 1e-6f);
    EXPECT_EQ(rows.back().hammerPos, rest);
    SceneObject* model = p.Find("MouseModel");
    EXPECT_GE(model->localScale().x, 1.0f);
    EXPECT_EQ(model->position(), p.Find("Mouse")->position());
    EXPECT_EQ(p.Find("Mouse")->position().y, -0.45f);
    EXPECT_FALSE(p.Find("Cloth")->activeSelf());
    EXPECT_TRUE(p.Find("ClothX")->activeSelf());
    EXPECT_FALSE(rows.back().heart);
    EXPECT_EQ(p.View(), "cam1");
  }
}

TEST(HammerLevel, UntouchedTheMouseEscapesAndTheHeartShows) {
  struct Case {
    const char* level;
    int32_t isFail;
  };
  for (Case c : {Case{"hammer", 2}, Case{"hammer2", 3}}) {
    SCOPED_TRACE(c.level);
    Play p(c.level, "hammer_escape.txt");
    const Vec3 rest = p.Find("Hammer")->position();
    SceneObject* cheese = c.isFail == 3 ? p.Find("Cheese") : nullptr;
    auto rows = Record(p, 900);
    ExpectUnarmedIntro(rows, rest);
    for (size_t k = 170; k < rows.size(); ++k) ASSERT_EQ(rows[k].flag, 0) << "step " << k;

    size_t fled = 0, hall = 0, shown = 0;
    for (size_t k = 1; k < rows.size(); ++k) {
      if (!fled && rows[k].isFail != 0) fled = k;
      if (!hall && rows[k].msFin != 0) hall = k;
      if (!shown && rows[k].heart) shown = k;
    }
    ASSERT_GT(fled, 170u) << "the mouse never reached the end zone";
    ASSERT_GT(hall, fled) << "the mouse never reached the hall";
    EXPECT_EQ(shown, hall + 29);
    EXPECT_EQ(p.mc->isFail, c.isFail);
    EXPECT_EQ(p.mc->isEn, 0);
    EXPECT_EQ(p.LogCount("END"), 0);
    EXPECT_TRUE(p.Find("Heart")->activeSelf());
    EXPECT_EQ(p.View(), "HeartCam");
    EXPECT_FALSE(p.Find("cam3")->activeSelf());
    if (c.isFail == 3) {
      ASSERT_NE(cheese, nullptr);
      EXPECT_EQ(cheese->parent(), p.Find("MouseModel"));
      EXPECT_LT(p.Find("MouseModel")->localScale().x, 0.05f);  // shrunk away
    } else {
      EXPECT_TRUE(p.Find("Dia")->activeSelf());
    }
  }
}

TEST(HammerLevel, TapOnEmptySkyRetriesTheRayEveryStepUntilThePointerFindsTheCloth) {
  for (const char* level : kLevels) {
    SCOPED_TRACE(level);
    Play p(level, "hammer_sky.txt");
    const Vec3 rest = p.Find("Hammer")->position();
    auto rows = Record(p, 900);
    // Tapped on frame 300, the pointer in the sky until frame 330: the ray
    // misses on steps 251-275, and step 276 finds the cloth.
    for (int k = 251; k <= 275; ++k) {
      ASSERT_EQ(rows[k].flag, 1) << "step " << k;
      ASSERT_EQ(rows[k].hammerPos, rest) << "step " << k;
    }
    EXPECT_EQ(rows[275].logLines, 0u);
    EXPECT_EQ(rows[276].flag, 2);
    EXPECT_EQ(rows[276].logLines, 2u);
    EXPECT_NEAR(p.hc->target.x, -3.0f, 0.1f);
    // It struck the cloth far from the mouse, came home, and the mouse fled.
    EXPECT_EQ(p.Journal("spawned Impact"), 1);
    EXPECT_EQ(p.hc->flag, 0);
    EXPECT_EQ(p.hc->isFin, 0);
    EXPECT_EQ(p.mc->isEn, 0);
    EXPECT_NE(p.mc->isFail, 0);
    EXPECT_TRUE(rows.back().heart);
  }
}


// The intro as the runner's --trace shows it: oCount, the deformer factor and
// the hammer's isStart, step for step at the table's events.
TEST(HammerLevel, TraceShowsTheIntroTimeline) {
  NEEDS_PROCESSES();
  for (const char* level : kLevels) {
    SCOPED_TRACE(level);
    const std::string out =
        testing_world::Shell(std::string(GAME_BINARY) + " --level " + level +
              " --headless --frames 240 --quiet --trace Mouse:MouseController.oCount,"
              "Cloth:MagnetDeformer.factor,PlayerController:HammerController.isStart 2>/dev/null");
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line,
              "step\tMouse:MouseController.oCount\tCloth:MagnetDeformer.factor\t"
              "PlayerController:HammerController.isStart");
    std::vector<std::string> rows(1);
    while (std::getline(in, line)) rows.push_back(line);
    ASSERT_EQ(rows.size(), 201u);
    const char* want[][2] = {
        {"1", "1\t-89\t0\t0"},        {"115", "115\t25\t0\t0"},    {"116", "116\t26\t0.125\t0"},
        {"117", "117\t27\t0.25\t0"},  {"118", "118\t28\t0.375\t0"}, {"119", "119\t29\t0.5\t0"},
        {"120", "120\t30\t0.5\t0"},   {"148", "148\t58\t0.5\t0"},   {"149", "149\t59\t0.375\t0"},
        {"150", "150\t60\t0.25\t0"},  {"151", "151\t61\t0.125\t0"}, {"152", "152\t62\t0\t0"},
        {"169", "169\t79\t0\t0"},     {"170", "170\t80\t0\t1"},     {"200", "200\t80\t0\t1"},
    };
    for (const auto& w : want) EXPECT_EQ(rows[std::stoul(w[0])], w[1]);
  }
}
