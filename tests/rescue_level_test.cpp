// The balloon rescue played from its scene file with its input scripts: five
// balloons burst and the baby glides into the parent's hands; a dart in the
// baby pins it at the house front; the bunch drifts into the live wire and
// the baby comes down scorched. The counters as --trace prints them; bad
// copies of the level refused, and missing effects or a missing wall played
// through without a crash.

#include <gtest/gtest.h>

#include <limits>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/session.h"
#include "characters/ik_posers.h"
#include "level_play.h"
#include "levels/targets/balloon_rescue.h"
#include "tests/target.h"

using plat::SceneObject;
using plat::Vec3;
using Steps = std::vector<int64_t>;

namespace {

struct Play : testing_world::LevelPlay {
  game::RescueController* rc = nullptr;
  SceneObject* baby = nullptr;
  SceneObject* bunch = nullptr;

  explicit Play(const std::string& ending) : LevelPlay("rescue", "rescue_" + ending + ".txt", true) {
    rc = Find("GoalController")->Get<game::RescueController>();
    baby = Find("Bunch/Baby");
    bunch = Find("Bunch");
  }
  bool Playing(const char* path) { return Find(path)->Get<plat::ParticleEffect>()->IsPlaying(); }
};

// The level's state after each physics step; row k is step k.
struct Row {
  int32_t count = 0, isFin = 0, isFail = 0, fcheck = 0, wcheck = 0, bcheck = 0;
  bool hearts = false, sparks = false, smoke = false, canv = false, warning = false;
  Vec3 baby, bunch;
  std::string babyLook;
};

std::vector<Row> Record(Play& p, int frames) {
  std::vector<Row> rows(1);
  // Looked up once: the pinned baby leaves the bunch, and its paths with it.
  SceneObject* smoke = p.Find("Bunch/Baby/Smoulder");
  auto* look = p.Find("Bunch/Baby/Torso/Mesh")->Get<plat::MeshRenderer>();
  p.session.runtime().afterStep = [&] {
    Row r;
    r.count = p.rc->Count;
    r.isFin = p.rc->isFin;
    r.isFail = p.rc->isFail;
    r.fcheck = p.rc->fcheck;
    r.wcheck = p.rc->wcheck;
    r.bcheck = p.rc->bcheck;
    r.hearts = p.Playing("Hearts");
    r.sparks = p.Playing("Sparks");
    r.smoke = smoke->activeSelf();
    r.canv = p.Find("TargetController/Canvas")->activeSelf();
    r.warning = p.Find("Warning")->activeSelf();
    r.baby = p.baby->position();
    r.bunch = p.bunch->position();
    r.babyLook = look->material.name;
    rows.push_back(r);
  };
  p.Frames(frames);
  return rows;
}

}  // namespace

TEST(RescueLevel, FiveBurstsBringTheBabyIntoTheParentsHands) {
  Play p("rescued");
  const auto rows = Record(p, 360);
  ASSERT_EQ(rows.size(), 301u);

  EXPECT_EQ(p.StepsOf("removed Bunch/Balloon"), (Steps{38, 71, 106, 139, 172}));
  EXPECT_EQ(p.StepsOf("spawned HitB"), (Steps{38, 71, 106, 139, 172}));
  EXPECT_EQ(rows[37].count, 5);
  EXPECT_EQ(rows[38].count, 4);
  EXPECT_EQ(rows[172].count, 0);
  // The step after the last burst: the glide begins under the second camera.
  EXPECT_EQ(rows[172].isFin, 0);
  EXPECT_EQ(rows[173].isFin, 1);
  EXPECT_EQ(p.StepsOf("view cam2"), (Steps{173}));
  EXPECT_TRUE(rows[172].canv);
  EXPECT_FALSE(rows[173].canv);
  EXPECT_FALSE(rows[173].warning);
  // The driver's own move (the bunch, still rising, lifts the baby first):
  // 0.0371, then 6% farther each step; within 0.1 of the spot on 199, when
  // the hearts play, and on it from 200.
  const auto driven = [&](int k) {
    return plat::Length((rows[k].baby - rows[k - 1].baby) - (rows[k].bunch - rows[k - 1].bunch));
  };
  EXPECT_NEAR(driven(173), 0.0371f, 1e-5f);
  EXPECT_NEAR(driven(174) / driven(173), 1.06f, 1e-3f);
  EXPECT_NEAR(driven(190) / driven(189), 1.06f, 1e-3f);
  const Vec3 spot = p.Find("Target")->position();
  EXPECT_EQ(rows[198].fcheck, 0);
  EXPECT_GE(plat::Distance(rows[198].baby, spot), 0.1f);
  EXPECT_EQ(rows[199].fcheck, 1);
  EXPECT_LT(plat::Distance(rows[199].baby, spot), 0.1f);
  EXPECT_FALSE(rows[198].hearts);
  EXPECT_TRUE(rows[199].hearts);
  EXPECT_EQ(rows[200].baby, spot);
  EXPECT_EQ(rows[300].baby, spot);
  EXPECT_GT(rows[300].bunch.y, rows[199].bunch.y) << "the empty bunch floats on";

  // The parent holds the baby with both hands, and it nestles.
  EXPECT_EQ(p.Find("Parent")->Get<game::IKParent>()->flag, 1);
  EXPECT_EQ(p.Find("Parent")->Get<plat::Animator>()->state(), "idle");
  EXPECT_EQ(p.baby->Get<plat::Animator>()->state(), "cuddle");
  EXPECT_LT(plat::Distance(p.Find("Parent/Body/ArmL/ForeArmL/HandL")->position(),
                           p.Find("Target/HandL")->position()), 1e-3f);
  EXPECT_LT(plat::Distance(p.Find("Parent/Body/ArmR/ForeArmR/HandR")->position(),
                           p.Find("Target/HandR")->position()), 1e-3f);
  EXPECT_EQ(rows[300].isFail, 0);
  EXPECT_TRUE(p.scene().log().lines().empty());
}

TEST(RescueLevel, TheDeliverySpeedStopsAtTheLargestFloatInsteadOfBecomingInfinite) {
  // Six per cent more every step overflows a float after about 1,500 steps
  // of delivery; the baby long since sits on its spot.
  Play p("rescued");
  p.Frames(2400);
  EXPECT_EQ(p.rc->rspeed, std::numeric_limits<float>::max());
  EXPECT_EQ(p.baby->position(), p.Find("Target")->position());
}

TEST(RescueLevel, ADartInTheBabyPinsItAgainstTheHouseFront) {
  Play p("pinned");
  const auto rows = Record(p, 240);
  EXPECT_EQ(p.StepsOf("removed Bunch/Balloon"), (Steps{38}));
  EXPECT_EQ(p.scene().log().lines(), std::vector<std::string>{"eeee"});
  EXPECT_EQ(p.StepsOf("log: eeee"), (Steps{71}));
  EXPECT_EQ(rows[70].isFail, 0);
  EXPECT_EQ(rows[71].isFail, 2);
  // The bunch stops where the dart struck; the baby leaves it on the next
  // step and slides straight back, 0.5 a step, to the wall's depth.
  EXPECT_EQ(rows[200].bunch, rows[71].bunch);
  EXPECT_NE(rows[71].bunch, rows[70].bunch);
  const Vec3 struck = rows[71].baby;
  EXPECT_EQ(rows[72].baby, Vec3(struck.x, struck.y, 6.6f));
  EXPECT_EQ(rows[73].baby, Vec3(struck.x, struck.y, 7.0f));
  EXPECT_EQ(rows[200].baby, rows[73].baby);
  EXPECT_EQ(p.baby->parent(), nullptr);
  EXPECT_EQ(p.Find("wall")->position().z, 7.0f);
  EXPECT_TRUE(rows[71].canv);
  EXPECT_FALSE(rows[72].canv);
  EXPECT_FALSE(rows[72].warning);
  EXPECT_EQ(rows[200].count, 4);
  EXPECT_EQ(rows[200].isFin, 0);
  EXPECT_TRUE(p.StepsOf("view cam2").empty()) << "the throwing view stays";
  EXPECT_EQ(p.Find("Parent")->Get<game::IKParent>()->flag, 0);
}

TEST(RescueLevel, TheBunchDriftsIntoTheLiveWireAndTheScorchedBabyIsDelivered) {
  Play p("scorched");
  const auto rows = Record(p, 740);
  EXPECT_EQ(p.StepsOf("removed Bunch/Balloon"), (Steps{38, 71, 510, 510, 510}));
  // The baby's trigger meets the wire on step 509; the driver acts on 510.
  EXPECT_EQ(rows[508].isFail, 0);
  EXPECT_EQ(rows[509].isFail, 1);
  EXPECT_EQ(p.rc->hitPos, Vec3(0.0f, 4.48f, 6.1f)) << "the underside of the wire above the baby";
  EXPECT_EQ(rows[509].bunch, rows[613].bunch) << "the bunch stops at the touch";
  EXPECT_EQ(rows[510].wcheck, 1);
  EXPECT_EQ(rows[510].bcheck, 2);
  EXPECT_EQ(p.StepsOf("spawned HitB"), (Steps{38, 71, 510, 510, 510}));
  EXPECT_EQ(p.StepsOf("spawned Pop"), (Steps{38, 71, 510, 510, 510}));
  // Every dart in the scene, the one in hand too, goes at the scorch; the
  // thrower has nothing left to throw.
  EXPECT_EQ(p.StepsOf("removed TargetController/Darts"), (Steps{510}));
  EXPECT_EQ(p.StepsOf("removed Darts"), (Steps{510, 510}));
  EXPECT_TRUE(p.StepsOf("spawned Darts").size() == 2u);
  EXPECT_FALSE(rows[510].canv);
  EXPECT_TRUE(rows[510].warning);
  // Sparks from 510 to 532; smoke and the scorched look on 518.
  EXPECT_FALSE(rows[509].sparks);
  EXPECT_TRUE(rows[510].sparks);
  EXPECT_TRUE(rows[532].sparks);
  EXPECT_FALSE(rows[533].sparks);
  EXPECT_EQ(p.StepsOf("spawned BlackSmoke"), (Steps{518}));
  EXPECT_FALSE(rows[517].smoke);
  EXPECT_TRUE(rows[518].smoke);
  EXPECT_EQ(rows[517].babyLook, "onesie");
  EXPECT_EQ(rows[518].babyLook, "scorched");
  EXPECT_EQ(p.Find("Bunch/Baby/Head/Mesh")->Get<plat::MeshRenderer>()->material.name, "scorched");
  EXPECT_EQ(p.Find("Bunch/Baby/Head/EyeL")->Get<plat::MeshRenderer>()->material.name, "eye");
  // The delivery from 548, with no hearts when the baby arrives.
  EXPECT_EQ(rows[547].baby, rows[509].baby);
  EXPECT_NE(rows[548].baby, rows[547].baby);
  EXPECT_EQ(p.StepsOf("view cam2"), (Steps{548}));
  EXPECT_FALSE(rows[548].warning);
  EXPECT_EQ(rows[613].fcheck, 1);
  EXPECT_EQ(rows[613].baby, p.Find("Target")->position());
  for (size_t k = 1; k < rows.size(); ++k) ASSERT_FALSE(rows[k].hearts) << "step " << k;
  EXPECT_EQ(rows[613].bcheck, 105);
  EXPECT_TRUE(p.scene().log().lines().empty());
}

// The counters as the runner's --trace prints them around the scorch.
TEST(RescueLevel, TraceShowsTheScorchCountersStepByStep) {
  NEEDS_PROCESSES();
  const std::vector<std::string> rows = testing_world::ShellLines(
      std::string(GAME_BINARY) + " --level rescue --headless --frames 700 --quiet --input " +
      game::DefaultAssetsDir() +
      "/scripts/rescue_scorched.txt --trace GoalController:RescueController.Count,"
      "GoalController:RescueController.isFail,GoalController:RescueController.wcheck,"
      "GoalController:RescueController.bcheck,GoalController:RescueController.fcheck,"
      "Sparks:ParticleEffect.playing,Bunch/Baby/Smoulder.active 2>/dev/null");
  ASSERT_EQ(rows.size(), 584u);
  EXPECT_EQ(rows[0],
            "step\tGoalController:RescueController.Count\tGoalController:RescueController.isFail\t"
            "GoalController:RescueController.wcheck\tGoalController:RescueController.bcheck\t"
            "GoalController:RescueController.fcheck\tSparks:ParticleEffect.playing\t"
            "Bunch/Baby/Smoulder.active");
  const char* want[][2] = {
      {"71", "71\t3\t0\t0\t0\t0\tfalse\tfalse"},    {"509", "509\t3\t1\t0\t0\t0\tfalse\tfalse"},
      {"510", "510\t3\t1\t1\t2\t0\ttrue\tfalse"},   {"518", "518\t3\t1\t1\t10\t0\ttrue\ttrue"},
      {"533", "533\t3\t1\t1\t25\t0\tfalse\ttrue"},  {"548", "548\t3\t1\t1\t40\t0\tfalse\ttrue"},
      {"578", "578\t3\t1\t1\t70\t0\tfalse\ttrue"}, {"579", "579\t3\t1\t1\t71\t1\tfalse\ttrue"},
  };
  for (const auto& w : want) EXPECT_EQ(rows[std::stoul(w[0])], w[1]);
}

namespace {


}  // namespace

TEST(RescueLevel, ScenesLackingAReferenceAreRefusedNamingFileObjectAndField) {
  struct Case {
    const char* field;  // of the driver: removed, or set to `value`
    const char* value;
    const char* error;
  };
  const Case cases[] = {
      {"baby", nullptr,
       "levels/rescue.json: GoalController: RescueController.baby: required reference is not set"},
      {"parent", "Target",
       "levels/rescue.json: GoalController: RescueController.parent: \"Target\" has no IKParent, "
       "which this reference needs"},
      {"ps", "Target", "levels/rescue.json: GoalController: RescueController.ps: \"Target\" has no ParticleEffect"},
      {"cam2", "Target",
       "levels/rescue.json: GoalController: RescueController.cam2: \"Target\" has no Camera, which "
       "this reference needs"},
      {"smokeb", nullptr,
       "levels/rescue.json: GoalController: RescueController.smokeb: required reference is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    testing_world::AssetsCopy a;
    auto doc = a.Level("rescue");
    auto& driver = testing_world::AssetsCopy::Object(doc, "GoalController")["components"][0];
    if (c.value) {
      driver[c.field] = c.value;
    } else {
      driver.erase(c.field);
    }
    a.Write("rescue", doc);
    EXPECT_EQ(a.Refusal("rescue"), c.error);
  }
  testing_world::AssetsCopy a;
  auto doc = a.Level("rescue");
  for (auto& child : testing_world::AssetsCopy::Object(doc, "Bunch")["children"])
    if (child["name"] == "Baby") child["overrides"].erase("BabyController.bc");
  a.Write("rescue", doc);
  EXPECT_EQ(a.Refusal("rescue"),
            "templates/Baby.json: Bunch/Baby: BabyController.bc: required reference is not set");
}

TEST(RescueLevel, MissingEffectsAndAMissingWallNeverCrashARun) {
  testing_world::AssetsCopy a;
  for (const char* t : {"HitB", "Pop", "BlackSmoke"})
    std::filesystem::remove(a.root / "templates" / (std::string(t) + ".json"));
  auto doc = a.Level("rescue");
  testing_world::AssetsCopy::Object(doc, "wall")["name"] = "house";
  a.Write("rescue", doc);
  ::setenv("GAME_ASSETS", a.root.c_str(), 1);
  {
    // Without a wall the pinned baby stays where the dart struck it.
    Play p("pinned");
    const auto rows = Record(p, 240);
    EXPECT_EQ(p.StepsOf("spawn failed: unknown template \"HitB\"").size(), 1u);
    EXPECT_EQ(rows[71].isFail, 2);
    EXPECT_EQ(rows[200].baby, rows[71].baby);
    EXPECT_EQ(p.baby->parent(), nullptr);
  }
  {
    Play p("scorched");
    const auto rows = Record(p, 740);
    EXPECT_EQ(p.StepsOf("removed Bunch/Balloon"), (Steps{38, 71, 510, 510, 510}));
    EXPECT_EQ(p.StepsOf("spawn failed: unknown template \"Pop\"").size(), 5u);
    EXPECT_EQ(p.StepsOf("spawn failed: unknown template \"BlackSmoke\""), (Steps{518}));
    EXPECT_EQ(rows[518].babyLook, "scorched");
    EXPECT_EQ(p.StepsOf("view cam2"), (Steps{548}));
    EXPECT_EQ(rows[613].baby, p.Find("Target")->position());
  }
  ::unsetenv("GAME_ASSETS");
}
