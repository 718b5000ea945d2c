// The balloon disc and clown levels played from their scene files with the
// input scripts: every balloon burst to the present, the misses that leave
// the thrower waiting, the pop-up bandit struck, the clown freed to his dance
// and left cuffed; the counters as --trace prints them; bad and incomplete
// copies of the levels refused or played without a crash.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.h"
#include "fixture.h"
#include "level_play.h"
#include "levels/targets/balloon_disc.h"
#include "levels/targets/clown.h"
#include "levels/targets/darts.h"
#include "tests/target.h"

using plat::SceneObject;
using plat::Vec3;

namespace {

struct Play : testing_world::LevelPlay {
  game::DartsController* dc = nullptr;
  game::DiscController* disc = nullptr;

  Play(const std::string& level, const std::string& scriptFile)
      : LevelPlay(level, scriptFile, true) {
    dc = Find("TargetController")->Get<game::DartsController>();
    disc = Find("Dai")->Get<game::DiscController>();
  }
  // Steps of the timeline lines that start with `prefix`.
  std::vector<int64_t> Steps(const std::string& prefix) {
    std::vector<int64_t> out;
    for (const auto& e : scene().journal().entries())
      if (e.text.rfind(prefix, 0) == 0) out.push_back(e.step);
    return out;
  }
};

using Steps = std::vector<int64_t>;

// The thrower's state after each physics step; row k is step k.
struct ThrowRow {
  int32_t hassya = 0, isFin = 0, discFlag = 0;
};

}  // namespace

TEST(BalloonDiscLevel, FourTimedThrowsBurstEveryBalloonAndThePresentGrows) {
  Play p("balloon_disc", "balloon_disc_finale.txt");
  auto* gc = p.Find("GoalController")->Get<game::GoalControlller>();
  auto* ed = p.Find("Bandit")->Get<game::EnemyDai>();
  SceneObject* dai = p.Find("Dai");
  SceneObject* present = p.Find("Present");
  struct Row : ThrowRow {
    int32_t count = 0, check = 0;
    bool daiActive = false;
    float daiScale = 0.0f, presentScale = 0.0f;
  };
  std::vector<Row> rows(1);
  p.session.runtime().afterStep = [&] {
    Row r;
    r.hassya = p.dc->hassya;
    r.isFin = p.dc->isFin;
    r.discFlag = p.disc->flag;
    r.count = gc->Count;
    r.check = gc->check;
    r.daiActive = dai->activeSelf();
    r.daiScale = dai->localScale().x;
    r.presentScale = present->localScale().x;
    rows.push_back(r);
  };
  p.Frames(420);
  ASSERT_EQ(rows.size(), 351u);

  // Throws on the steps after each release; a new dart 28 steps after each,
  // except the last, which is in flight when the level finishes.
  EXPECT_EQ(p.Steps("physical "), (Steps{38, 105, 180, 255}));
  EXPECT_EQ(p.Steps("spawned Darts"), (Steps{66, 133, 208}));
  for (int64_t t : {38, 105, 180}) {
    EXPECT_EQ(rows[t - 1].hassya, 0);
    EXPECT_EQ(rows[t].hassya, 2);
    EXPECT_EQ(rows[t + 27].hassya, 29);
    EXPECT_EQ(rows[t + 28].hassya, 0);
  }
  EXPECT_EQ(p.Steps("removed Dai/Balloon"), (Steps{49, 116, 191, 266}));
  EXPECT_EQ(rows[48].count, 4);
  EXPECT_EQ(rows[49].count, 3);
  EXPECT_EQ(rows[266].count, 0);
  EXPECT_EQ(p.Steps("spawned HitB"), (Steps{49, 116, 191, 266}));
  EXPECT_EQ(p.Steps("spawned Pop"), (Steps{49, 116, 191, 266}));

  // The step after the last burst stops the disc and the thrower (one shake);
  // the disc shrinks for 29 steps, then the smoke and the light, then the
  // present at 2 and 4.
  EXPECT_EQ(rows[266].isFin, 0);
  EXPECT_EQ(rows[266].discFlag, 0);
  EXPECT_EQ(rows[267].isFin, 2);
  EXPECT_EQ(rows[267].discFlag, 1);
  EXPECT_EQ(p.Steps("shake from TargetController"), (Steps{267}));
  EXPECT_EQ(rows[350].hassya, 13) << "the finished thrower counts no more";
  EXPECT_EQ(rows[267].daiScale, 1.0f);
  EXPECT_EQ(rows[268].daiScale, 0.9f);
  EXPECT_TRUE(rows[295].daiActive);
  EXPECT_FALSE(rows[296].daiActive);
  EXPECT_EQ(p.Steps("spawned MagicSmoke"), (Steps{296}));
  EXPECT_EQ(p.Steps("spawned LightEffect"), (Steps{296}));
  EXPECT_EQ(rows[296].presentScale, 0.0f);
  EXPECT_EQ(rows[297].presentScale, 2.0f);
  EXPECT_EQ(rows[298].presentScale, 4.0f);
  EXPECT_EQ(rows[350].presentScale, 4.0f);
  EXPECT_EQ(rows[350].check, 56);
  EXPECT_FALSE(p.Find("TargetController/Canvas")->activeSelf());
  EXPECT_FALSE(p.Find("TargetController/Hand")->activeSelf());

  // The bandit glided onto its spot long before the first burst and stayed.
  EXPECT_EQ(ed->count, -4);
  EXPECT_EQ(p.Find("Bandit")->position(), p.Find("BanditSpot")->position());
}

TEST(BalloonDiscLevel, MissesLeaveTheLevelWaitingForTheNextDart) {
  Play p("balloon_disc", "balloon_disc_miss.txt");
  std::vector<ThrowRow> rows(1);
  p.session.runtime().afterStep = [&] {
    rows.push_back({p.dc->hassya, p.dc->isFin, p.disc->flag});
  };
  p.Frames(400);
  EXPECT_EQ(p.Steps("physical "), (Steps{38, 105}));
  EXPECT_EQ(p.Steps("spawned Darts"), (Steps{66, 133}));
  EXPECT_TRUE(p.Steps("removed Dai").empty());
  EXPECT_TRUE(p.Steps("spawned HitB").empty());
  EXPECT_EQ(p.Find("GoalController")->Get<game::GoalControlller>()->Count, 4);
  EXPECT_EQ(rows.back().hassya, 0);
  EXPECT_EQ(rows.back().isFin, 0);
  EXPECT_EQ(rows.back().discFlag, 0);
  EXPECT_TRUE(p.Find("Marker")->activeSelf());
  EXPECT_EQ(p.dc->Player.Get()->position(), p.dc->tiniPos);
}

TEST(BalloonDiscLevel, ADartInTheBanditsBodyIsSpentAndTheNextKnocksItsHeadOff) {
  Play p("balloon_disc", "balloon_disc_enemy.txt");
  SceneObject* first = p.Find("TargetController/Darts");
  SceneObject* head = p.Find("Bandit/Head");
  p.Frames(300);
  EXPECT_EQ(p.Steps("spawned Bloodb"), (Steps{60, 118}));
  EXPECT_EQ(p.Steps("physical Bandit/Head"), (Steps{118}));
  EXPECT_EQ(first->Get<game::DartsCollision>()->count, 1);
  EXPECT_FALSE(testing_world::Kinematic(head));
  EXPECT_FALSE(head->Get<plat::SphereCollider>()->isTrigger());
  EXPECT_LT(head->position().y, 0.5f) << "the head lies on the ground";
  EXPECT_TRUE(p.Steps("removed Dai").empty());
}

TEST(ClownLevel, ADartInTheClownFreesHimToRunAndDanceUnderTheNewSky) {
  Play p("clown", "clown_free.txt");
  auto* cc = p.Find("Clown")->Get<game::ClownController>();
  SceneObject* clown = p.Find("Clown");
  SceneObject* cuff = p.Find("CuffL");
  struct Row : ThrowRow {
    int32_t flag = 0, count = 0;
    bool cuffActive = false, l1 = false, l2 = false;
    Vec3 at;
  };
  std::vector<Row> rows(1);
  p.session.runtime().afterStep = [&] {
    Row r;
    r.hassya = p.dc->hassya;
    r.isFin = p.dc->isFin;
    r.discFlag = p.disc->flag;
    r.flag = cc->flag;
    r.count = cc->count;
    r.cuffActive = cuff->activeSelf();
    r.l1 = p.Find("PartyLight")->activeSelf();
    r.l2 = p.Find("DiscoBall")->activeSelf();
    r.at = clown->position();
    rows.push_back(r);
  };
  p.Frames(330);

  // The first dart bursts a loose balloon and changes nothing else.
  EXPECT_EQ(p.Steps("removed Dai/Balloon"), (Steps{45}));
  EXPECT_EQ(rows[100].flag, 0);
  // The second enters the detector on step 111: two log lines, all stops.
  EXPECT_EQ(p.scene().log().lines(), (std::vector<std::string>{"Darts (scene object)", "darts"}));
  EXPECT_EQ(p.Steps("log: "), (Steps{111, 111}));
  EXPECT_EQ(rows[110].flag, 0);
  EXPECT_EQ(rows[111].flag, 1);
  EXPECT_EQ(rows[111].isFin, 1);
  EXPECT_EQ(rows[111].discFlag, 1);
  // The break on step 112: cuffs off with stone hits, lights out, new sky,
  // one shake from the finished thrower.
  EXPECT_EQ(rows[112].flag, 2);
  EXPECT_EQ(rows[112].count, 2);
  EXPECT_EQ(rows[112].isFin, 2);
  EXPECT_EQ(p.Steps("physical Cuff"), (Steps{112, 112}));
  EXPECT_EQ(p.Steps("spawned StoneHit"), (Steps{112, 112}));
  EXPECT_EQ(p.Steps("shake from TargetController"), (Steps{112}));
  EXPECT_EQ(p.Steps("sky party night"), (Steps{112}));
  EXPECT_EQ(p.Steps("light none"), (Steps{112}));
  EXPECT_FALSE(p.Find("Directional Light")->activeSelf());
  // The run: 0.2 a step toward "target" at the clown's own height, until
  // within 0.6 on step 124; the dance and the two lights from step 125.
  const Vec3 start = rows[112].at;
  for (int k = 113; k < 124; ++k) {
    ASSERT_EQ(rows[k].flag, 2) << "step " << k;
    EXPECT_NEAR(plat::Distance(rows[k].at, rows[k - 1].at), 0.2f, 1e-5f) << "step " << k;
    EXPECT_EQ(rows[k].at.y, start.y);
  }
  EXPECT_EQ(rows[124].flag, 3);
  EXPECT_FALSE(rows[124].l1);
  EXPECT_TRUE(rows[125].l1);
  EXPECT_TRUE(rows[125].l2);
  EXPECT_EQ(p.Steps("light PartyLight"), (Steps{125}));
  const Vec3 spot = p.Find("target")->position();
  EXPECT_LT(plat::Distance(rows[124].at, {spot.x, start.y, spot.z}), 0.6f);
  EXPECT_EQ(rows[275].at, rows[124].at);
  EXPECT_EQ(p.Find("Clown")->Get<plat::Animator>()->state(), "dance");
  // The cuffs vanish 28 steps after the break.
  EXPECT_TRUE(rows[139].cuffActive);
  EXPECT_FALSE(rows[140].cuffActive);
  EXPECT_FALSE(p.Find("CuffR")->activeSelf());
  EXPECT_EQ(rows[275].hassya, 12) << "no dart after the finish";
}

TEST(ClownLevel, ABalloonAndAMissLeaveTheClownCuffedAndTheThrowerWaiting) {
  Play p("clown", "clown_miss.txt");
  p.Frames(400);
  auto* cc = p.Find("Clown")->Get<game::ClownController>();
  EXPECT_EQ(p.Steps("removed Dai/Balloon"), (Steps{45}));
  EXPECT_EQ(p.Steps("spawned Darts"), (Steps{62, 129}));
  EXPECT_EQ(cc->flag, 0);
  EXPECT_EQ(p.dc->hassya, 0);
  EXPECT_EQ(p.dc->isFin, 0);
  EXPECT_EQ(p.disc->flag, 0);
  EXPECT_TRUE(p.scene().log().lines().empty());
  EXPECT_TRUE(p.Find("Directional Light")->activeSelf());
  EXPECT_EQ(p.scene().sky().name, "day");
  EXPECT_TRUE(p.Find("CuffL")->activeSelf());
  EXPECT_TRUE(testing_world::Kinematic(p.Find("CuffL")));
}

// The counters as the runner's --trace prints them around the clown's break.
TEST(ClownLevel, TraceShowsTheDetectorBreakAndCuffCountdown) {
  NEEDS_PROCESSES();
  const std::vector<std::string> rows = testing_world::ShellLines(
      std::string(GAME_BINARY) +
      " --level clown --headless --frames 180 --quiet --input " + game::DefaultAssetsDir() +
      "/scripts/clown_free.txt --trace Clown:ClownController.flag,Clown:ClownController.count,"
      "TargetController:DartsController.hassya,TargetController:DartsController.isFin,"
      "Dai:DiscController.flag,CuffL.active 2>/dev/null");
  ASSERT_EQ(rows.size(), 151u);
  EXPECT_EQ(rows[0],
            "step\tClown:ClownController.flag\tClown:ClownController.count\t"
            "TargetController:DartsController.hassya\tTargetController:DartsController.isFin\t"
            "Dai:DiscController.flag\tCuffL.active");
  const char* want[][2] = {
      {"100", "100\t0\t0\t0\t0\t0\ttrue"},   {"101", "101\t0\t0\t2\t0\t0\ttrue"},
      {"111", "111\t1\t0\t12\t1\t1\ttrue"},  {"112", "112\t2\t2\t12\t2\t1\ttrue"},
      {"124", "124\t3\t14\t12\t2\t1\ttrue"}, {"139", "139\t3\t29\t12\t2\t1\ttrue"},
      {"140", "140\t3\t30\t12\t2\t1\tfalse"}, {"150", "150\t3\t40\t12\t2\t1\tfalse"},
  };
  for (const auto& w : want) EXPECT_EQ(rows[std::stoul(w[0])], w[1]);
}

namespace {


}  // namespace

TEST(DartLevels, ScenesLackingAReferenceAreRefusedNamingFileObjectAndField) {
  struct Case {
    const char* level;
    const char* object;
    const char* override;  // removed, or replaced by `value`
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"clown", "Clown", "ClownController.tejo1", nullptr,
       "templates/Clown.json: Clown: ClownController.tejo1: required reference is not set"},
      {"balloon_disc", "TargetController", "DartsController.target", nullptr,
       "templates/DartThrower.json: TargetController: DartsController.target: required "
       "reference is not set"},
      {"balloon_disc", "TargetController", "DartsController.Player", "Marker",
       "levels/balloon_disc.json: TargetController: overrides[\"DartsController.Player\"]: "
       "\"Marker\" has no RigidBody, which this reference needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.override);
    testing_world::AssetsCopy a;
    auto doc = a.Level(c.level);
    auto& overrides = a.Object(doc, c.object)["overrides"];
    if (c.value) {
      overrides[c.override] = c.value;
    } else {
      overrides.erase(c.override);
    }
    a.Write(c.level, doc);
    EXPECT_EQ(a.Refusal(c.level), c.error);
  }
  testing_world::AssetsCopy a;
  auto doc = a.Level("balloon_disc");
  a.Object(doc, "GoalController")["components"][0].erase("present");
  a.Write("balloon_disc", doc);
  EXPECT_EQ(a.Refusal("balloon_disc"),
            "levels/balloon_disc.json: GoalController: GoalControlller.present: required "
            "reference is not set");
}

TEST(DartLevels, MissingEffectsAndLookUpsNeverCrashARun) {
  testing_world::AssetsCopy a;
  // The dart itself is placed in the scene, so a missing "Darts" refuses
  // the level at load; the effects are only spawned while it plays.
  for (const char* t : {"HitB", "Pop", "StoneHit", "MagicSmoke", "LightEffect"})
    std::filesystem::remove(a.root / "templates" / (std::string(t) + ".json"));
  std::filesystem::remove(a.root / "templates" / "Darts.json");
  EXPECT_EQ(a.Refusal("balloon_disc"),
            "templates/DartThrower.json: TargetController/Darts: template: unknown template "
            "\"Darts\" (templates/Darts.json: file not found)");
  std::filesystem::copy(game::DefaultAssetsDir() + "/templates/Darts.json",
                        a.root / "templates" / "Darts.json");
  auto doc = a.Level("clown");
  auto& objects = doc["objects"];
  for (auto it = objects.begin(); it != objects.end();)
    it = ((*it)["name"] == "target" || (*it)["name"] == "Directional Light") ? objects.erase(it)
                                                                             : it + 1;
  a.Write("clown", doc);
  ::setenv("GAME_ASSETS", a.root.c_str(), 1);
  {
    Play p("balloon_disc", "balloon_disc_finale.txt");
    p.Frames(420);
    EXPECT_EQ(p.Steps("removed Dai/Balloon"), (Steps{49, 116, 191, 266}));
    EXPECT_EQ(p.Steps("spawn failed: unknown template \"Pop\"").size(), 4u);
    EXPECT_EQ(p.Steps("spawn failed: unknown template \"MagicSmoke\""), (Steps{296}));
    EXPECT_EQ(p.Find("Present")->localScale().x, 4.0f);
  }
  {
    // Without a spot, the freed clown dances where he stands.
    Play p("clown", "clown_free.txt");
    p.Frames(330);
    auto* cc = p.Find("Clown")->Get<game::ClownController>();
    EXPECT_EQ(cc->flag, 3);
    EXPECT_EQ(p.Find("Clown")->position(), Vec3(0.0f, 0.0f, 4.6f));
    EXPECT_EQ(p.Steps("spawn failed: unknown template \"StoneHit\"").size(), 2u);
    EXPECT_EQ(p.scene().sky().name, "party night");
  }
  ::unsetenv("GAME_ASSETS");
}
