// The door level played from its scene file with its input scripts: the
// crash and its aftermath step by step, the miss that leaves the bike riding
// its loop, the driver's hand on the door, bad scenes refused, and references
// gone mid-level.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "characters/ik_posers.h"
#include "level_play.h"
#include "levels/vehicles/bike_controller.h"
#include "levels/vehicles/chatter_controller.h"
#include "levels/vehicles/crowd.h"
#include "levels/vehicles/door_controller.h"
#include "tests/target.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::LevelPlay;

namespace {

struct Row {
  int32_t door, pcount, bcount, bike, slow;
  float timeScale, fontSize, bikeZ;
  std::string text;
};

struct DoorPlay : LevelPlay {
  game::DoorController* dc;
  game::BikeController* bc;
  game::SlowPoint* sp;
  std::vector<Row> rows;  // rows[s - 1] is the state after step s

  explicit DoorPlay(const std::string& script) : LevelPlay("door", script, true) {
    dc = Find("Player")->Get<game::DoorController>();
    bc = Find("Bike")->Get<game::BikeController>();
    sp = Find("SlowZone")->Get<game::SlowPoint>();
    plat::CompRef<plat::UIText> text(Find("Counter")->Get<plat::UIText>());
    session.runtime().afterStep = [this, text] {
      const plat::UIText* t = text.Get();
      rows.push_back({dc->flag, dc->pcount, dc->bcount, bc->flag, sp->flag, scene().timeScale(),
                      t ? t->fontSize : -1.0f, bc->object().position().z, t ? t->text : "-"});
    };
  }
  const Row& At(int step) const { return rows.at(static_cast<size_t>(step - 1)); }
  // Steps on which the journal noted `text`.
  std::vector<int64_t> NotedAt(const std::string& text) {
    std::vector<int64_t> out;
    for (const plat::JournalEntry& e : scene().journal().entries())
      if (e.text == text) out.push_back(e.step);
    return out;
  }
  std::vector<SceneObject*> Down() {
    std::vector<SceneObject*> out;
    for (SceneObject* o : scene().AllObjects())
      if (auto* c = o->Get<game::ChatterController>(); c && c->isFin == 1) out.push_back(o);
    return out;
  }
  // How far the driver's left hand is from the door handle it holds.
  float HandGap() {
    return plat::Distance(Find("Driver/Body/ArmL/ForeArmL/HandL")->position(),
                          Find("Door/Handle")->position());
  }
};

using Steps = std::vector<int64_t>;

}  // namespace

TEST(DoorLevel, TapInTimeCrashesTheBikeIntoTheCrowdAndEndsOnTheDance) {
  DoorPlay p("door_crash.txt");
  p.Frames(329);
  EXPECT_LT(p.HandGap(), 0.02f) << "the driver holds the door";
  p.Frames(400);  // to frame 729
  ASSERT_GE(p.rows.size(), 420u);

  // The tap on frame 330 (after step 275) opens the door; the bike meets the
  // door zone on step 281, the door's seventh step.
  EXPECT_EQ(p.At(275).door, 0);
  for (int s = 276; s <= 297; ++s) EXPECT_EQ(p.At(s).door, s - 274) << "step " << s;
  EXPECT_EQ(p.At(280).bike, 0);
  EXPECT_EQ(p.At(281).bike, 1);
  EXPECT_EQ(p.NotedAt("spawned Hit from Hit"), Steps{281});
  EXPECT_EQ(p.NotedAt("spawned Smokex from Smokex"), Steps{281});
  EXPECT_EQ(p.NotedAt("shake from Bike"), Steps{281});
  EXPECT_EQ(p.NotedAt("physical Bike"), Steps{281});
  EXPECT_EQ(p.NotedAt("ragdoll Bike/Rider").size() + p.NotedAt("ragdoll Rider").size(), 1u);
  EXPECT_EQ(p.NotedAt("view cam2"), Steps{281});
  EXPECT_FALSE(p.Find("Bike/Exhaust")->activeSelf());

  // The bike rides into the slow-motion zone on its approach on step 275,
  // six steps before the door: 0.4, then x0.9 a step; the flung bike leaves
  // it on step 285 and time is 1 again.
  for (int s = 1; s <= 274; ++s) ASSERT_EQ(p.At(s).timeScale, 1.0f) << "step " << s;
  EXPECT_EQ(p.At(274).slow, 0);
  float want = 0.4f;
  for (int s = 275; s <= 284; ++s) {
    EXPECT_EQ(p.At(s).slow, 1) << "step " << s;
    EXPECT_EQ(p.At(s).timeScale, want) << "step " << s;
    if (want > 0.1f) want *= 0.9f;
  }
  EXPECT_EQ(p.At(285).slow, 0);
  EXPECT_EQ(p.sp->count, 1);
  for (int s = 285; s <= 420; ++s) ASSERT_EQ(p.At(s).timeScale, 1.0f) << "step " << s;
  EXPECT_EQ(p.NotedAt("time scale 1"), Steps{285});

  // One knock-down on step 297, four more (three of them by their group's
  // trigger) on step 300; each change shows on the next step. bcount counts
  // the quiet steps from 299 on, skipping the changing step 301: its 101st
  // is step 400, the finale, which empties the counter.
  struct Count {
    int step;
    int32_t pcount;
    const char* text;
    int32_t bcount;
  };
  for (Count c : {Count{296, 0, "", 0}, Count{297, 1, "", 0}, Count{298, 1, "1", 0},
                  Count{299, 1, "1", 1}, Count{300, 5, "1", 2}, Count{301, 5, "5", 2},
                  Count{302, 5, "5", 3}, Count{399, 5, "5", 100}, Count{400, 5, "", 101}}) {
    const Row& r = p.At(c.step);
    EXPECT_EQ(r.pcount, c.pcount) << "step " << c.step;
    EXPECT_EQ(r.text, c.text) << "step " << c.step;
    EXPECT_EQ(r.bcount, c.bcount) << "step " << c.step;
  }
  // The font pulse: 7 larger on the three steps after each change.
  const float base = p.At(297).fontSize;
  std::vector<float> sizes;
  for (int s = 297; s <= 305; ++s) sizes.push_back(p.At(s).fontSize - base);
  EXPECT_EQ(sizes, (std::vector<float>{0, 7, 7, 7, 7, 7, 7, 0, 0}));
  EXPECT_EQ(p.At(298).door, 23);  // frozen from the first knock-down on
  EXPECT_EQ(p.At(420).door, 23);
  const auto down = p.Down();
  EXPECT_EQ(down.size(), 5u);
  EXPECT_EQ(p.dc->pcount, 5);
  for (SceneObject* o : down) EXPECT_EQ(p.NotedAt("ragdoll " + o->path()).size(), 1u) << o->path();

  EXPECT_EQ(p.NotedAt("view cam3"), Steps{400});
  SceneObject* driver = p.Find("Driver");
  EXPECT_EQ(driver->position(), p.Find("DancePoint")->position());
  EXPECT_TRUE(driver->Get<plat::Animator>()->GetBool("isDance"));
  EXPECT_EQ(driver->Get<plat::Animator>()->state(), "dance");
  EXPECT_EQ(driver->Get<game::IKControllerx>()->flag, 1);
  EXPECT_GT(p.HandGap(), 0.5f) << "the driver has let go";
  EXPECT_EQ(p.Find("Door")->rotation(), p.Find("DoorOpen")->rotation());
}

TEST(DoorLevel, HandsAndFeetStayOnTheirTargetsWhileTheyPose) {
  DoorPlay p("door_crash.txt");
  // The rider's hands on the grips and feet on the pegs while he rides (he
  // is thrown on frame 338), the driver's hand on the swinging door until
  // the finale.
  const char* rider[4][2] = {{"Bike/Rider/Body/ArmL/ForeArmL/HandL", "Bike/GripL"},
                             {"Bike/Rider/Body/ArmR/ForeArmR/HandR", "Bike/GripR"},
                             {"Bike/Rider/Body/LegL/ShinL/FootL", "Bike/PegL"},
                             {"Bike/Rider/Body/LegR/ShinR/FootR", "Bike/PegR"}};
  float riderWorst = 0.0f, driverWorst = 0.0f;
  for (int f = 1; f <= 470; ++f) {
    p.Frames(1);
    if (f < 338)
      for (auto& pair : rider)
        riderWorst = std::max(riderWorst, plat::Distance(p.Find(pair[0])->position(),
                                                         p.Find(pair[1])->position()));
    driverWorst = std::max(driverWorst, p.HandGap());
  }
  EXPECT_LT(riderWorst, 0.02f);
  EXPECT_LT(driverWorst, 0.02f);
}

TEST(DoorLevel, TapTooEarlyOrTooLateAndTheBikeRidesOnLoopAfterLoop) {
  DoorPlay p("door_miss.txt");
  p.Frames(1000);
  ASSERT_EQ(p.rows.size(), 751u);
  // The early tap (after step 200) has the door closing again (-34) when the
  // bike reaches it on step 281; the late one (after step 479) opens it six
  // steps after the bike's second pass began on step 473. The first pass
  // rides through the slow-motion zone on steps 275-290, the only slow ones.
  EXPECT_EQ(p.At(201).door, 2);
  EXPECT_EQ(p.At(281).door, -34);
  EXPECT_EQ(p.At(297).door, 0);
  EXPECT_EQ(p.At(479).door, 0);
  EXPECT_EQ(p.At(480).door, 2);
  EXPECT_EQ(p.At(576).door, 0);
  for (size_t i = 0; i < p.rows.size(); ++i) {
    const Row& r = p.rows[i];
    const bool slow = i + 1 >= 275 && i + 1 <= 290;
    ASSERT_EQ(r.bike, 0);
    ASSERT_EQ(r.pcount, 0);
    ASSERT_EQ(r.timeScale == 1.0f, !slow) << "step " << i + 1;
    ASSERT_EQ(r.slow, slow ? 1 : 0) << "step " << i + 1;
  }
  EXPECT_EQ(p.sp->count, 1) << "once only";
  EXPECT_TRUE(p.Down().empty());
  EXPECT_TRUE(p.NotedAt("view cam2").empty());
  EXPECT_TRUE(p.NotedAt("spawned Hit from Hit").empty());
  // Back to the start of the line whenever it rode past z -8: three times.
  std::vector<int> wraps;
  for (int s = 2; s <= static_cast<int>(p.rows.size()); ++s)
    if (p.At(s).bikeZ > p.At(s - 1).bikeZ + 1.0f) wraps.push_back(s);
  EXPECT_EQ(wraps, (std::vector<int>{362, 554, 746}));
  EXPECT_EQ(p.bc->kens, 2);
  EXPECT_NEAR(p.Find("Bike")->position().x, -0.1f, 1e-5f);
  EXPECT_LT(p.HandGap(), 0.02f);
}

TEST(DoorLevel, ObjectsGoneMidLevelNeverCrashTheRun) {
  DoorPlay p("door_crash.txt");
  p.Frames(200);
  for (const char* path :
       {"Door", "Driver", "Counter", "Bike/Exhaust", "Bike/Rider", "DancePoint", "cam3"})
    p.scene().Destroy(p.Find(path));
  p.Frames(700);
  // The door zone is a volume of its own, so the crash and the knock-downs
  // still come; the finale then runs every step with nothing left to move.
  EXPECT_EQ(p.bc->flag, 1);
  EXPECT_GT(p.dc->pcount, 0);
  EXPECT_GT(p.dc->bcount, 101);
}

namespace {

// The door level with one edit, from a copy of the assets folder.
std::string LoadEdited(const std::function<void(nlohmann::ordered_json&)>& edit) {
  namespace fs = std::filesystem;
  // Per process: other checkouts may run this test at the same time.
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("door_assets_" + test_target::ProcessTag());
  fs::remove_all(dir);
  fs::copy(game::DefaultAssetsDir(), dir, fs::copy_options::recursive);
  nlohmann::ordered_json level;
  std::ifstream(dir / "levels" / "door.json") >> level;
  edit(level);
  std::ofstream(dir / "levels" / "door.json") << level.dump(1);
  game::LevelSession session;
  game::SessionOptions o;
  o.assets = dir.string();
  o.level = "door";
  std::string err;
  EXPECT_FALSE(session.Open(o, err));
  fs::remove_all(dir);
  return err;
}

nlohmann::ordered_json& Object(nlohmann::ordered_json& level, const std::string& name) {
  for (auto& o : level["objects"])
    if (o["name"] == name) return o;
  throw std::runtime_error("no object " + name);
}

nlohmann::ordered_json& Comp(nlohmann::ordered_json& object, const std::string& type) {
  for (auto& c : object["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("no component " + type);
}

}  // namespace

TEST(DoorLevel, BadScenesAreRefusedNamingFileObjectAndField) {
  EXPECT_EQ(LoadEdited([](auto& l) { Comp(Object(l, "Bike"), "BikeController").erase("inipos2"); }),
            "levels/door.json: Bike: BikeController.inipos2: required reference is not set");
  EXPECT_EQ(LoadEdited([](auto& l) { Comp(Object(l, "Player"), "DoorController")["Driver"] = "Car"; }),
            "levels/door.json: Player: DoorController.Driver: \"Car\" has no Animator, which this "
            "reference needs");
  EXPECT_EQ(LoadEdited([](auto& l) { Comp(Object(l, "Group"), "groupController")["chats"][1] = "Car"; }),
            "levels/door.json: Group: groupController.chats: \"Car\" has no ChatterController, which "
            "this reference needs");
  // The rider's hands are tested before they pose, his feet are not: with
  // both hands given, a foot left out is refused (a hand left out loads, and
  // the rider then poses nothing).
  EXPECT_EQ(LoadEdited([](auto& l) {
              for (auto& child : Object(l, "Bike")["children"])
                if (child["name"] == "Rider") child["overrides"].erase("IKBanana.FootIKTargetL");
            }),
            "templates/Rider.json: Bike/Rider: IKBanana.FootIKTargetL: required reference is not set "
            "(needed once ArmIKTargetR and ArmIKTargetL are set)");
}
