// The two truck levels played from their scene files with their input
// scripts: the kick level's hits, misses and finale step by step, the
// steering level's drive with its first-hit slow motion and the wrecks'
// removal, and bad or incomplete asset folders that must not crash a run.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "characters/ambient.h"
#include "level_play.h"
#include "levels/vehicles/truck2.h"
#include "levels/vehicles/truck_controller.h"
#include "levels/vehicles/truck_kick.h"
#include "platform/assets/state_dump.h"

namespace fs = std::filesystem;
using plat::SceneObject;
using plat::Vec3;

namespace {

// What the truck and the clock did on each physics step; row k is step k.
struct KickRow {
  int32_t flag = 0, count = 0, dflag = 0, fflag = 0, dcount = 0;
  float timeScale = 1.0f;
  float z = 0.0f;
  std::string view;
};

struct KickPlay : testing_world::LevelPlay {
  game::Truck2* truck = nullptr;
  std::vector<KickRow> rows{1};

  explicit KickPlay(const std::string& script) : LevelPlay("truck_kick", script, true) {
    truck = Find("Truck")->Get<game::Truck2>();
    session.runtime().afterStep = [this] {
      plat::Camera* cam = scene().ViewCamera();
      rows.push_back({truck->flag, truck->count, truck->dflag, truck->fflag, truck->dcount,
                      scene().timeScale(), truck->object().position().z,
                      cam ? cam->object().name() : ""});
    };
  }
  // Steps of the journal lines that start with `prefix`.
  std::vector<int64_t> Steps(const std::string& prefix) {
    std::vector<int64_t> out;
    for (const auto& e : scene().journal().entries())
      if (e.text.rfind(prefix, 0) == 0) out.push_back(e.step);
    return out;
  }
  int LogCount(const std::string& line) {
    int n = 0;
    for (const auto& l : scene().log().lines()) n += l == line;
    return n;
  }
};

using Steps = std::vector<int64_t>;

// The tap after step `tap`: ten steps out, twenty back; slow motion and the
// close-up camera for 39 steps if it is the first lunge.
void ExpectLunge(const std::vector<KickRow>& rows, int64_t tap, bool slow) {
  for (int64_t k = 1; k <= 30; ++k) {
    const KickRow& r = rows[static_cast<size_t>(tap + k)];
    ASSERT_EQ(r.flag, k < 10 ? 1 : (k < 30 ? -1 : 0)) << "step " << tap + k;
    const float z = k <= 10 ? static_cast<float>(k) : 10.0f - 0.5f * static_cast<float>(k - 10);
    ASSERT_NEAR(r.z, z, 1e-5f) << "step " << tap + k;
  }
  EXPECT_EQ(rows[static_cast<size_t>(tap)].flag, 0);
  if (!slow) return;
  float scale = 0.2f;
  for (int64_t k = 1; k <= 39; ++k) {
    const KickRow& r = rows[static_cast<size_t>(tap + k)];
    scale *= 0.995f;
    ASSERT_EQ(r.timeScale, scale) << "step " << tap + k;
    ASSERT_EQ(r.count, k < 39 ? k + 1 : -1) << "step " << tap + k;
    ASSERT_EQ(r.view, k < 39 ? "cam2" : "cam1") << "step " << tap + k;
  }
  EXPECT_EQ(rows[static_cast<size_t>(tap + 40)].timeScale, 1.0f);
}

}  // namespace

TEST(TruckKickLevel, ThreeTimedTapsKnockOffEachRiderAndTheManWalksOn) {
  KickPlay p("truck_kick_riders.txt");
  p.Frames(1300);
  ASSERT_EQ(p.rows.size(), 904u);
  EXPECT_EQ(p.Steps("spawned Enemy from Enemy"), (Steps{100, 200, 300}));
  EXPECT_EQ(p.Steps("spawned Enemy2 from Enemy2"), (Steps{400}));

  ExpectLunge(p.rows, 209, true);
  ExpectLunge(p.rows, 309, false);
  ExpectLunge(p.rows, 409, false);
  EXPECT_EQ(p.Steps("ragdoll Rider"), (Steps{212, 312, 412}));
  EXPECT_EQ(p.Steps("physical Bike"), (Steps{212, 312, 412}));
  // Rider, bike, group: 299 steps after the hit, less one per extra touch
  // (the truck goes through each group on the way out and on the way back).
  EXPECT_EQ(p.Steps("removed"), (Steps{506, 506, 506, 608, 608, 608, 710, 710, 710}));

  // The man walks through the zone untouched: reported on every step inside.
  int inside = 0;
  for (size_t k = 1; k < p.rows.size(); ++k) inside += p.rows[k].dflag;
  EXPECT_EQ(p.rows[654].dflag, 0);
  EXPECT_EQ(p.rows[655].dflag, 1);
  EXPECT_EQ(p.LogCount("OKS"), inside);
  EXPECT_EQ(p.rows.back().dflag, 0);
  EXPECT_EQ(p.truck->fflag, 0);
  SceneObject* man = p.Find("Enemy2");
  ASSERT_NE(man, nullptr);
  EXPECT_GT(man->position().x, 2.5f);
  EXPECT_TRUE(p.Find("Truck/Cab")->Get<plat::RigidBody>()->isKinematic());
}

TEST(TruckKickLevel, TapsWithNoRiderNearHitNothing) {
  KickPlay p("truck_kick_miss.txt");
  p.Frames(1300);
  ExpectLunge(p.rows, 50, true);
  EXPECT_TRUE(p.Steps("ragdoll").empty());
  EXPECT_TRUE(p.Steps("removed").empty());
  EXPECT_EQ(p.truck->fflag, 0);
  // Every rider rode the whole road.
  int riders = 0;
  for (SceneObject* o : p.scene().roots())
    if (auto* e = o->Get<game::Enemy2>()) {
      ++riders;
      EXPECT_EQ(e->isLife, 0);
      EXPECT_GT(o->position().x, 20.0f);
    }
  EXPECT_EQ(riders, 3);
}

TEST(TruckKickLevel, TapWithTheManInReachKicksAndBurstsTheTruck) {
  KickPlay p("truck_kick_finale.txt");
  p.Frames(1300);
  ExpectLunge(p.rows, 209, true);
  EXPECT_EQ(p.Steps("ragdoll Rider"), (Steps{212, 312, 412}));

  // The kick is ordered in the frame after step 680.
  EXPECT_EQ(p.rows[680].fflag, 0);
  EXPECT_EQ(p.rows[681].fflag, 1);
  EXPECT_EQ(p.Steps("time scale 0.2"), (Steps{209, 680}));
  EXPECT_EQ(p.rows[681].timeScale, 1.0f);  // nothing slows the kick for long
  for (int64_t s = 681; s <= 689; ++s) {
    EXPECT_EQ(p.rows[static_cast<size_t>(s)].dcount, s - 680);
    EXPECT_NEAR(p.rows[static_cast<size_t>(s)].z, 0.4f * static_cast<float>(s - 680), 1e-5f);
  }
  EXPECT_EQ(p.rows[690].dcount, 10);
  EXPECT_NEAR(p.rows[690].z, 3.6f, 1e-5f);  // no roll on the burst step
  EXPECT_EQ(p.Steps("physical Truck/"), Steps(8, 690));  // all eight parts at once
  // The burst clears dflag, but he is still in the zone: the same step's
  // trigger pass reports him again, and from the next step the kick goes on
  // without a second burst, rolling the empty truck on to its target.
  EXPECT_EQ(p.rows[690].dflag, 1);
  EXPECT_EQ(p.rows[691].dcount, 11);
  EXPECT_NEAR(p.rows[691].z, 4.0f, 1e-5f);
  EXPECT_EQ(p.rows.back().dcount, static_cast<int32_t>(p.rows.size()) - 1 - 680);
  EXPECT_EQ(p.rows.back().z, 10.0f);
  for (size_t k = 681; k < p.rows.size(); ++k) ASSERT_EQ(p.rows[k].view, "cam2") << k;

  SceneObject* man = p.Find("Enemy2");
  ASSERT_NE(man, nullptr);
  EXPECT_EQ(man->Get<game::Enemy3>()->flag, 1);
  EXPECT_TRUE(man->Get<plat::Animator>()->GetBool("isKick"));
  EXPECT_LT(plat::Angle(man->rotation(), plat::Quat::Euler(0.0f, 180.0f, 0.0f)), 1e-3f);
  for (const char* part : {"Cab", "Cargo", "WheelFL", "WheelBR"}) {
    SceneObject* o = p.Find(part);
    ASSERT_NE(o, nullptr) << part << " is detached to the root";
    EXPECT_FALSE(o->Get<plat::RigidBody>()->isKinematic());
    EXPECT_LT(o->position().z, 0.5f) << part << " flew back from the kick";
  }
}

namespace {

struct SteerPlay : testing_world::LevelPlay {
  game::TruckController* truck = nullptr;
  std::vector<float> scale{1.0f};
  std::vector<std::string> view{""};

  SteerPlay() : LevelPlay("truck_steer", "truck_steer_drive.txt", true) {
    truck = Find("Truck")->Get<game::TruckController>();
    session.runtime().afterStep = [this] {
      scale.push_back(scene().timeScale());
      plat::Camera* cam = scene().ViewCamera();
      view.push_back(cam ? cam->object().name() : "");
    };
  }
  std::vector<int64_t> Steps(const std::string& prefix) {
    std::vector<int64_t> out;
    for (const auto& e : scene().journal().entries())
      if (e.text.rfind(prefix, 0) == 0) out.push_back(e.step);
    return out;
  }
};

}  // namespace

TEST(TruckSteerLevel, DriveRunsDownEveryRiderFirstHitInSlowMotion) {
  SteerPlay p;
  const Vec3 truck3 = p.Find("Truck3")->position();
  p.Frames(1100);
  const Steps hits{68, 128, 142, 190, 226, 233, 277, 410};
  EXPECT_EQ(p.Steps("spawned Hitxxx"), hits);
  EXPECT_EQ(p.Steps("spawned Smokexx"), hits);
  EXPECT_EQ(p.truck->ecount, 8);  // seven riders, one of them touched twice
  EXPECT_EQ(p.Steps("ragdoll Rider").size(), 7u);

  EXPECT_EQ(p.scale[67], 1.0f);
  EXPECT_EQ(p.scale[68], 0.2f);
  float s = 0.2f;
  for (size_t k = 69; k <= 97; ++k) {
    s *= 0.99f;
    ASSERT_EQ(p.scale[k], s) << k;
    ASSERT_EQ(p.view[k], "cam2") << k;
  }
  for (size_t k = 98; k < p.scale.size(); ++k) {
    ASSERT_EQ(p.scale[k], 1.0f) << k;  // later hits never slow time
    ASSERT_EQ(p.view[k], "cam1") << k;
  }
  // Each wreck goes 299 steps after the hit that first knocked it down.
  EXPECT_EQ(p.Steps("removed Rider1"), Steps{367});
  EXPECT_EQ(p.Steps("removed Rider").size(), 7u * 2u);  // the riders and their groups
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(p.Find("Rider" + std::to_string(i)), nullptr) << i;

  // The truck by the road drives off at the tap on frame 30, along +x.
  SceneObject* t3 = p.Find("Truck3");
  EXPECT_GT(t3->position().x, truck3.x + 100.0f);
  EXPECT_EQ(t3->position().z, truck3.z);
  EXPECT_LT(p.truck->speed, 0.01f);  // let go on frame 670: coasted to a stop
}

namespace {

// A copy of the assets folder to break on purpose.

}  // namespace

TEST(TruckLevels, ScenesWithoutTheirReferencesAreRefusedNamingFileObjectAndField) {
  struct Case {
    const char* level;
    const char* from;
    const char* to;
    const char* error;
  };
  for (const Case& c : {
           Case{"truck_kick", "\"type\": \"Detect\", \"tr\": \"Truck\"", "\"type\": \"Detect\"",
                "levels/truck_kick.json: Zone: Detect.tr: required reference is not set"},
           Case{"truck_kick", "\"cam2\": \"cam2\",", "",
                "levels/truck_kick.json: Truck: Truck2.cam2: required reference is not set"},
           Case{"truck_kick", "\"point\": \"SpawnPoint\"", "\"point\": \"Nowhere\"",
                "levels/truck_kick.json: Hiku: HikuController.point: reference to nothing: no "
                "object at \"Nowhere\""},
           Case{"truck_steer", "\"cam1\": \"cam1\", \"cam2\": \"cam2\"", "\"cam2\": \"cam2\"",
                "levels/truck_steer.json: Truck: TruckController.cam1: required reference is not set"},
       }) {
    SCOPED_TRACE(c.error);
    testing_world::AssetsCopy dir;
    dir.Replace(std::string("levels/") + c.level + ".json", c.from, c.to);
    game::LevelSession s;
    std::string err;
    EXPECT_FALSE(dir.Open(s, c.level, err));
    EXPECT_EQ(err, c.error);
  }
}

TEST(TruckLevels, MissingOrBrokenTemplatesAreReportedAndThePlayGoesOn) {
  testing_world::AssetsCopy dir;
  fs::remove(dir.root / "templates/Enemy2.json");
  fs::remove(dir.root / "templates/Hitxxx.json");
  dir.Replace("templates/Enemy.json", "\"Rider\": \"Rider\"", "\"Rider\": \"Nobody\"");
  for (const char* level : {"truck_kick", "truck_steer"}) {
    SCOPED_TRACE(level);
    game::LevelSession s;
    std::string err;
    ASSERT_TRUE(dir.Open(s, level, err)) << err;
    game::InputScript script;
    const std::string name = std::string(level) == "truck_kick" ? "truck_kick_finale.txt"
                                                                  : "truck_steer_drive.txt";
    ASSERT_TRUE(script.LoadFile((dir.root / "scripts" / name).string(), err)) << err;
    plat::RawInput raw;
    for (int64_t f = 1; f <= 1100; ++f) s.runtime().Frame(script.Apply(f, raw, 1.0 / 60.0), raw);
    int failed = 0;
    for (const auto& e : s.scene().journal().entries()) failed += e.text.rfind("spawn failed", 0) == 0;
    // The three riders (a bad reference) and the man (no file); or the
    // flash of each of the eight hits.
    EXPECT_EQ(failed, std::string(level) == "truck_kick" ? 4 : 8);
    EXPECT_GT(s.scene().stepCount(), 600);
  }
}
