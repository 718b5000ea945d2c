// The motorcycle level played from its scene file with input scripts, as a
// player would, checking the end state, the gate timeline step by step, and
// that a seed and a script reproduce a run exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "level_play.h"
#include "platform/scene/components.h"
#include "platform/assets/state_dump.h"
#include "tests/target.h"

using plat::SceneObject;
using plat::Vec3;

namespace {

// The launch and gate scripts, written in place.
struct Play : testing_world::LevelPlay {
  Play(const std::string& level, const std::string& scriptText, uint64_t seed = 1)
      : LevelPlay(level, scriptText, false, seed) {}
};

std::vector<SceneObject*> ActiveCameras(plat::Scene& s) {
  std::vector<SceneObject*> out;
  for (SceneObject* o : s.AllObjects())
    if (o->Get<plat::Camera>() && o->activeInHierarchy()) out.push_back(o);
  return out;
}

}  // namespace

TEST(MotorcycleLevel, HoldNinetyFramesThenReleaseThrowsTheBananaMan) {
  Play p("motorcycle", "1 press\n91 release\n");
  p.Frames(91);
  SceneObject* bike = p.Find("Bike");
  ASSERT_NE(bike, nullptr) << "Bike is detached to the root at the release";
  const float zAtLaunch = bike->position().z;
  p.Frames(60);

  EXPECT_EQ(bike->parent(), nullptr);
  auto* bikeBody = bike->Get<plat::RigidBody>();
  EXPECT_FALSE(bikeBody->isKinematic());
  EXPECT_GT(bikeBody->velocity().z, 0.5f);
  EXPECT_GT(bike->position().z, zAtLaunch + 1.0f);

  SceneObject* banana = p.Find("Banana");
  ASSERT_NE(banana, nullptr);
  EXPECT_FALSE(banana->Get<plat::Animator>()->enabled());
  auto bodies = banana->GetInTree<plat::RigidBody>(false);
  EXPECT_GE(bodies.size(), 6u);
  for (plat::RigidBody* rb : bodies) EXPECT_FALSE(rb->isKinematic()) << rb->object().path();

  auto cams = ActiveCameras(p.scene());
  ASSERT_EQ(cams.size(), 1u);
  EXPECT_EQ(cams[0]->name(), "cam2");
  EXPECT_EQ(p.scene().timeScale(), 1.0f);
  // The release is frame 91: 75 steps had run at 1/60 s frames.
  EXPECT_EQ(p.scene().stepCount(), 125);
}

TEST(MotorcycleLevel, GateShotFollowsItsCountStepByStep) {
  Play p("motorcycle", "1 press\n");
  SceneObject* mc = p.Find("MotorCycle");
  ASSERT_NE(mc, nullptr);
  struct Row {
    int32_t tflag;
    float timeScale;
    Vec3 pos;
    plat::Quat rot;
    float speed;
  };
  std::vector<Row> rows;
  auto* behaviour = mc->GetByTypeName("MotorCycle");
  plat::Fields fields;
  behaviour->DeclareFields(fields);
  int32_t* tflag = static_cast<int32_t*>(fields.Find("tflag")->ptr);
  float* speed = static_cast<float*>(fields.Find("speed")->ptr);
  p.session.runtime().afterStep = [&] {
    rows.push_back({*tflag, p.scene().timeScale(), mc->position(), mc->rotation(), *speed});
  };
  p.Frames(440);

  // Find the step on which the gate set tflag to 1.
  size_t enter = 0;
  while (enter < rows.size() && rows[enter].tflag != 1) ++enter;
  ASSERT_LT(enter + 40, rows.size()) << "the bike never reached the gate";
  EXPECT_EQ(rows[enter].timeScale, 0.25f);
  int moving = 0;
  float pitched = 0.0f, risen = 0.0f;
  for (size_t i = enter + 1; i <= enter + 39; ++i) {
    const Row& prev = rows[i - 1];
    const Row& now = rows[i];
    const int32_t count = static_cast<int32_t>(i - enter) + 1;  // 2..40
    if (count < 40) {
      EXPECT_EQ(now.tflag, count);
      EXPECT_EQ(now.timeScale, 0.25f) << "step " << i + 1;
    } else {
      EXPECT_EQ(now.tflag, 0);  // reached 40 and was reset on that step
      EXPECT_EQ(now.timeScale, 1.0f);
    }
    Vec3 fwd = prev.rot * Vec3::Forward();
    Vec3 lift = now.pos - prev.pos - fwd * 0.1f * prev.speed;
    EXPECT_NEAR(lift.y, 0.15f, 1e-4f);
    EXPECT_NEAR(lift.x, 0.0f, 1e-4f);
    EXPECT_NEAR(lift.z, 0.0f, 1e-4f);
    float turn = plat::Angle(prev.rot, now.rot);
    EXPECT_NEAR(turn, 3.0f, 0.02f);
    pitched += turn;
    risen += lift.y;
    ++moving;
  }
  EXPECT_EQ(moving, 39);
  EXPECT_NEAR(pitched, 117.0f, 0.2f);
  EXPECT_NEAR(risen, 5.85f, 1e-3f);
  auto cams = ActiveCameras(p.scene());
  ASSERT_EQ(cams.size(), 1u);
  EXPECT_EQ(cams[0]->name(), "cam2");
}

namespace {

// The top of the road's collider, from the level itself.
float RoadTop(plat::Scene& s) {
  SceneObject* road = s.FindByPath("Road");
  EXPECT_NE(road, nullptr);
  if (!road) return 0.0f;
  return road->TransformPoint(road->Get<plat::BoxCollider>()->center +
                              Vec3{0.0f, 0.5f * road->Get<plat::BoxCollider>()->size.y, 0.0f})
      .y;
}

// The lowest of the bike body's corners and its wheels' rims.
float LowestPointOfBike(plat::Scene& s) {
  float low = 1e9f;
  SceneObject* bike = s.FindByPath("Bike");
  if (!bike) bike = s.FindByPath("MotorCycle/Bike");
  const Vec3 h = bike->Get<plat::BoxCollider>()->size * 0.5f;
  for (float x : {-h.x, h.x})
    for (float y : {-h.y, h.y})
      for (float z : {-h.z, h.z}) low = std::min(low, bike->TransformPoint({x, y, z}).y);
  for (const char* wheel : {"MotorCycle/WheelF", "MotorCycle/WheelB"}) {
    SceneObject* w = s.FindByPath(wheel);
    low = std::min(low, w->position().y - 0.35f);
  }
  return low;
}

}  // namespace

// Held into the gate, the shot pitches the bike over while lifting it clear of
// the road; let go once it ends, bike and rider fall onto the road, not
// through it.
TEST(MotorcycleLevel, GateShotRisesClearOfTheRoadAndTheFlipLandsOnIt) {
  testing_world::LevelPlay p("motorcycle", "motorcycle_flip.txt", true);
  const float top = RoadTop(p.scene());
  SceneObject* mc = p.Find("MotorCycle");
  ASSERT_NE(mc, nullptr);
  plat::Fields fields;
  mc->GetByTypeName("MotorCycle")->DeclareFields(fields);
  const int32_t* tflag = static_cast<int32_t*>(fields.Find("tflag")->ptr);
  std::vector<std::pair<int32_t, float>> steps;  // tflag, lowest point of the bike
  p.session.runtime().afterStep = [&] { steps.push_back({*tflag, LowestPointOfBike(p.scene())}); };
  p.Until(427);
  size_t enter = 0;
  while (enter < steps.size() && steps[enter].first != 1) ++enter;
  ASSERT_LT(enter + 39, steps.size()) << "the bike never reached the gate";
  // The 39 steps that move it: tflag 2 to 40 (reset to 0 on the last).
  float lowest = 1e9f, highest = -1e9f;
  for (size_t i = enter + 1; i <= enter + 39; ++i) {
    lowest = std::min(lowest, steps[i].second);
    highest = std::max(highest, steps[i].second);
  }
  EXPECT_EQ(steps[enter + 39].first, 0);
  EXPECT_GT(lowest, top) << "the bike dips into the road during the shot";
  EXPECT_GT(highest, top + 0.5f) << "the bike should rise well clear";

  p.session.runtime().afterStep = nullptr;
  p.Until(430);
  SceneObject* bike = p.Find("Bike");
  ASSERT_NE(bike, nullptr) << "the release at frame 428 detaches the bike";
  p.Frames(300);
  EXPECT_GT(bike->position().y, top);
  SceneObject* banana = p.Find("Banana");
  ASSERT_NE(banana, nullptr);
  for (plat::RigidBody* rb : banana->GetInTree<plat::RigidBody>(false)) {
    EXPECT_FALSE(rb->isKinematic()) << rb->object().path();
    EXPECT_GT(rb->object().position().y, top - 0.05f) << rb->object().path() << " fell through";
    EXPECT_LT(std::fabs(rb->velocity().y), 0.5f) << rb->object().path() << " still falling";
  }
}

namespace {
const char* kLaunch = "1 press\n91 release\n";

std::string RunDump(uint64_t seed) {
  Play p("motorcycle", kLaunch, seed);
  p.Frames(200);
  return plat::DumpState(p.scene()).dump();
}

}  // namespace

TEST(MotorcycleLevel, SameSeedAndScriptGiveTheSameStateInOneProcessAndInTwo) {
  NEEDS_PROCESSES();
  const std::string a = RunDump(5);
  EXPECT_EQ(a, RunDump(5));
  EXPECT_NE(a, RunDump(6));  // the push draws from the seed

  const std::string script = ::testing::TempDir() + "launch.txt";
  {
    FILE* f = fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(kLaunch, f);
    fclose(f);
  }
  const std::string cmd = std::string(GAME_BINARY) +
                          " --level motorcycle --headless --frames 200 --seed 5 --quiet --dump"
                          " --input " + script + " 2>/dev/null";
  const std::string first = testing_world::Shell(cmd);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(first, testing_world::Shell(cmd));
  EXPECT_EQ(nlohmann::json::parse(first).dump(), a);
}

