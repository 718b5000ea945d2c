// The motorcycle level played from its scene file with input scripts, as a
// player would, checking the end state, the gate timeline step by step, and
// that a seed and a script reproduce a run exactly.

#include <gtest/gtest.h>

#include <string>

#include "level_play.h"
#include "platform/components.h"
#include "platform/state_dump.h"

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
  p.Frames(420);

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
const char* kLaunch = "1 press\n91 release\n";

std::string RunDump(uint64_t seed) {
  Play p("motorcycle", kLaunch, seed);
  p.Frames(200);
  return plat::DumpState(p.scene()).dump();
}

}  // namespace

TEST(MotorcycleLevel, SameSeedAndScriptGiveTheSameStateInOneProcessAndInTwo) {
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

// The state after a scripted run, pinned. It changes only on purpose: when
// the level, the physics set-up or a behaviour changes, update it in the same
// commit and say why.
TEST(MotorcycleLevel, StateHashIsPinned) {
  Play p("motorcycle", kLaunch, 1);
  p.Frames(200);
  EXPECT_EQ(plat::StateHash(p.scene()), 0x79193f1c59439da3ull) << std::hex << plat::StateHash(p.scene());
}
