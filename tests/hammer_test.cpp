// The hammer: arming and pop-in, aiming through the pointer, the strike and
// its impact, the return, re-aiming mid-flight, the withdrawal, on a small
// rig built in code: a camera straight above a 6 x 6 floor tagged "deformer",
// a block that is not, and sky around them.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "levels/action/hammer_controller.h"

using plat::Quat;
using plat::SceneObject;
using plat::Vec2;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
  testing_world::ExpectVec(got, want, tol);
}

const Vec3 kRest{0.0f, 4.0f, -12.0f};
const float kCamHeight = 10.0f;

struct HammerRig {
  TestWorld w;
  SceneObject* cam;
  SceneObject* floor;
  SceneObject* block;
  SceneObject* ham;
  SceneObject* pose;
  SceneObject* player;
  game::HammerController* hc;
  std::vector<std::string> spawned;

  HammerRig() {
    cam = w.AddCamera("Cam");
    cam->SetLocalPosition({0.0f, kCamHeight, 0.0f});
    cam->SetLocalRotation(Quat::Euler(90.0f, 0.0f, 0.0f));  // looking straight down
    floor = w.Add("Floor", nullptr, {0.0f, -0.5f, 0.0f});
    floor->SetTag("deformer");
    floor->AddComponent<plat::BoxCollider>()->size = {6.0f, 1.0f, 6.0f};  // top at y = 0
    block = w.Add("Block", nullptr, {2.5f, 0.5f, 0.0f});
    block->AddComponent<plat::BoxCollider>()->size = {1.0f, 1.0f, 1.0f};
    ham = w.Add("Ham", nullptr, kRest);
    ham->SetLocalRotation(Quat::Euler(-60.0f, 0.0f, 0.0f));
    ham->SetLocalScale({2.0f, 2.0f, 2.0f});
    pose = w.Add("tarRot");
    pose->SetLocalRotation(Quat::Euler(0.0f, 0.0f, 30.0f));
    player = w.Add("PlayerController");
    hc = player->AddComponent<game::HammerController>();
    player->AddComponent<plat::ImpulseSource>();
    hc->ham = ham->ref();
    hc->mainCamera = cam->Get<plat::Camera>();
    for (SceneObject* o : {cam, floor, block, ham, pose, player}) w.Register(o);
    w.scene.SetTemplateSource([this](plat::Scene& s, const std::string& name, std::string&) {
      spawned.push_back(name);
      return s.CreateObject(name);
    });
    w.Frame();  // start hooks
  }

  // The pixel the camera sees the floor point (x, 0, z) at.
  static Vec2 Pixel(float x, float z) {
    const Vec2 size{540.0f, 960.0f};
    const float t = std::tan(30.0f * 0.017453292519943295f);
    const float nx = x / kCamHeight / (t * size.x / size.y);
    const float ny = z / kCamHeight / t;
    return {(nx + 1.0f) * 0.5f * size.x, (ny + 1.0f) * 0.5f * size.y};
  }
  void Pointer(Vec2 p) { w.raw.pointer = p; }
  // A press and release within one frame; the frame's steps run before it.
  void Tap() {
    w.raw.pressEvent = true;
    w.Frame();
  }
  // Arms the hammer and lets the pop-in finish.
  void Arm() {
    hc->isStart = 1;
    while (hc->scaEn == 0) w.Steps(1);
  }
  size_t LogSize() { return w.scene.log().lines().size(); }
};

}  // namespace

TEST(HammerController, StartHookKeepsTheRestPoseAndHidesTheHammerUntilArmed) {
  HammerRig r;
  EXPECT_EQ(r.hc->iniPos, kRest);
  EXPECT_EQ(r.hc->iniRot, Quat::Euler(-60.0f, 0.0f, 0.0f));
  EXPECT_EQ(r.hc->tarRot, Quat::Euler(0.0f, 0.0f, 30.0f));
  EXPECT_EQ(r.hc->iniSca, Vec3(2.0f, 2.0f, 2.0f));
  EXPECT_EQ(r.ham->localScale(), Vec3::Zero());

  // Unarmed, taps are ignored and the hammer stays unseen.
  r.Pointer(HammerRig::Pixel(0.0f, 0.0f));
  for (int i = 0; i < 5; ++i) {
    r.Tap();
    r.w.Steps(3);
  }
  EXPECT_EQ(r.hc->flag, 0);
  EXPECT_EQ(r.ham->localScale(), Vec3::Zero());
  EXPECT_EQ(r.ham->position(), kRest);
  EXPECT_EQ(r.LogSize(), 0u);
}

TEST(HammerController, PopInGrowsFromPointOneByHalfAStepThenSnapsToFullSize) {
  HammerRig r;
  r.hc->isStart = 1;
  // 0.15, 0.225, ... until at or above 2, then one step snaps it to 2.
  std::vector<float> want;
  for (float s = 0.1f * 1.5f; ; s *= 1.5f) {
    want.push_back(s);
    if (s >= 2.0f) break;
  }
  ASSERT_EQ(want.size(), 8u);  // 0.15 * 1.5^7 = 2.56: the last growth overshoots
  for (size_t i = 0; i < want.size(); ++i) {
    r.w.Steps(1);
    ASSERT_EQ(r.ham->localScale(), Vec3(want[i], want[i], want[i])) << "armed step " << i + 1;
    ASSERT_EQ(r.hc->scaEn, 0);
  }
  r.w.Steps(1);
  EXPECT_EQ(r.hc->scaEn, 1);
  EXPECT_EQ(r.ham->localScale(), Vec3(2.0f, 2.0f, 2.0f));
  r.w.Steps(5);
  EXPECT_EQ(r.ham->localScale(), Vec3(2.0f, 2.0f, 2.0f));
}

TEST(HammerController, StrikeAimsFliesImpactsOnceAndReturnsOnExactSteps) {
  HammerRig r;
  r.Arm();
  r.Pointer(HammerRig::Pixel(1.0f, 2.0f));
  r.Tap();
  EXPECT_EQ(r.hc->flag, 1);
  r.w.Steps(1);  // aim
  EXPECT_EQ(r.hc->flag, 2);
  ExpectVec(r.hc->target, {1.0f, 1.0f, 2.0f});
  ASSERT_EQ(r.LogSize(), 2u);
  EXPECT_EQ(r.w.scene.log().lines()[0], plat::Log::Describe(*r.floor));
  EXPECT_EQ(r.w.scene.log().lines()[1], plat::Log::Describe(r.hc->target - Vec3{0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(r.ham->position(), kRest);  // the aiming step does not move it

  // Rest to target is 14.35: two flight steps of at most 6.5 do not reach
  // it, the third lands. The hammer swells 2.5 times a step meanwhile.
  const float dist = plat::Distance(kRest, r.hc->target);
  ASSERT_GT(dist, 13.5f);
  ASSERT_LT(dist, 19.5f);
  struct Row {
    int32_t flag;
    float scale;
  };
  std::vector<Row> rows;
  for (int i = 0; i < 3; ++i) {
    r.w.Steps(1);
    rows.push_back({r.hc->flag, r.ham->localScale().x});
  }
  EXPECT_EQ(rows[0].flag, 2);
  EXPECT_EQ(rows[1].flag, 2);
  EXPECT_EQ(rows[2].flag, 3);
  EXPECT_EQ(rows[0].scale, 2.0f * 2.5f);
  EXPECT_EQ(rows[2].scale, 2.0f * 2.5f * 2.5f * 2.5f);
  EXPECT_EQ(r.ham->position(), r.hc->target);
  EXPECT_LT(plat::Angle(r.ham->rotation(), r.hc->tarRot), 15.0f);
  EXPECT_EQ(r.w.scene.viewShake().fired(), 1);
  ASSERT_EQ(r.spawned, std::vector<std::string>{"Impact"});
  SceneObject* impact = r.w.scene.Find("Impact");
  ASSERT_NE(impact, nullptr);
  EXPECT_EQ(impact->position(), r.hc->target);
  EXPECT_EQ(impact->rotation(), Quat::Identity());

  // The return: 2.5 a step; the first step snaps the swollen hammer back to
  // full size, the later ones shrink it by 0.975; within 0.5 it is idle.
  int returning = 0;
  float scale = 0.0f;
  while (r.hc->flag == 3 && returning < 20) {
    const Vec3 before = r.ham->position();
    r.w.Steps(1);
    ++returning;
    if (returning == 1) {
      EXPECT_EQ(r.ham->localScale().x, 2.0f);
    }
    if (returning == 2) {
      EXPECT_EQ(r.ham->localScale().x, 2.0f * 0.975f);
    }
    if (r.hc->flag == 3) {
      EXPECT_NEAR(plat::Distance(before, r.ham->position()), 2.5f, 1e-4f);
    }
    scale = r.ham->localScale().x;
  }
  EXPECT_EQ(returning, static_cast<int>(std::ceil((dist - 0.5f) / 2.5f)));
  EXPECT_EQ(r.hc->flag, 0);
  EXPECT_LT(plat::Distance(r.ham->position(), kRest), 0.5f);
  EXPECT_LT(plat::Angle(r.ham->rotation(), r.hc->iniRot), 2.0f);
  EXPECT_LT(scale, 2.0f);
  // Idle: nothing moves and the impact came once.
  const Vec3 still = r.ham->position();
  r.w.Steps(10);
  EXPECT_EQ(r.ham->position(), still);
  EXPECT_EQ(r.w.scene.viewShake().fired(), 1);
  EXPECT_EQ(r.spawned.size(), 1u);
}

TEST(HammerController, TapMidFlightOrMidReturnReAimsFromWhereTheHammerIs) {
  for (int phase : {2, 3}) {
    SCOPED_TRACE(phase == 2 ? "while striking" : "while returning");
    HammerRig r;
    r.Arm();
    r.Pointer(HammerRig::Pixel(1.0f, 2.0f));
    r.Tap();
    while (r.hc->flag != phase) r.w.Steps(1);
    r.w.Steps(1);  // in the air, on the way down or home
    ASSERT_EQ(r.hc->flag, phase);
    r.Pointer(HammerRig::Pixel(-2.0f, -1.0f));
    r.Tap();
    EXPECT_EQ(r.hc->flag, 1);
    const Vec3 from = r.ham->position();
    r.w.Steps(1);
    EXPECT_EQ(r.hc->flag, 2);
    ExpectVec(r.hc->target, {-2.0f, 1.0f, -1.0f});
    r.w.Steps(1);
    // Straight from where it was toward the new point, not via its rest.
    const Vec3 step = r.ham->position() - from;
    ExpectVec(plat::Normalize(step), plat::Normalize(r.hc->target - from));
  }
}

TEST(HammerController, EmptySkyKeepsTheTapPendingAndRetriesWithTheCurrentPointer) {
  HammerRig r;
  r.Arm();
  r.Pointer({5.0f, 5.0f});  // a corner: beyond the floor, nothing below
  r.Tap();
  for (int i = 0; i < 12; ++i) {
    r.w.Steps(1);
    ASSERT_EQ(r.hc->flag, 1) << "step " << i + 1;
  }
  EXPECT_EQ(r.ham->position(), kRest);
  EXPECT_EQ(r.LogSize(), 0u);
  // The pointer slides over the floor: the next step's ray finds it.
  r.Pointer(HammerRig::Pixel(-1.0f, 1.5f));
  r.w.Frame();  // any step of this frame ran before the pointer was sampled
  EXPECT_EQ(r.hc->flag, 1);
  r.w.Steps(1);
  EXPECT_EQ(r.hc->flag, 2);
  ExpectVec(r.hc->target, {-1.0f, 1.0f, 1.5f});
}

TEST(HammerController, ASurfaceNotTaggedDeformerStrikesAtThePreviousTarget) {
  HammerRig r;
  r.hc->target = {0.5f, 3.0f, -0.5f};  // as a scene may set it
  r.Arm();
  r.Pointer(HammerRig::Pixel(2.5f, 0.0f));  // the top of the block
  r.Tap();
  r.w.Steps(1);
  EXPECT_EQ(r.hc->flag, 2);
  EXPECT_EQ(r.hc->target, Vec3(0.5f, 3.0f, -0.5f));
  EXPECT_EQ(r.LogSize(), 0u);
  while (r.hc->flag == 2) r.w.Steps(1);
  EXPECT_EQ(r.ham->position(), Vec3(0.5f, 3.0f, -0.5f));
  EXPECT_EQ(r.spawned, std::vector<std::string>{"Impact"});
}

TEST(HammerController, OnceFinishedItOnlyWithdrawsAndShrinksWhateverTheTaps) {
  HammerRig r;
  r.Arm();
  r.Pointer(HammerRig::Pixel(0.0f, 0.0f));
  r.Tap();
  r.w.Steps(2);  // aimed, one flight step
  const Vec3 out = r.ham->position();
  const float scale = r.ham->localScale().x;
  r.hc->isFin = 1;
  r.w.Steps(1);
  EXPECT_NEAR(plat::Distance(out, r.ham->position()), 2.5f, 1e-4f);
  EXPECT_EQ(r.ham->localScale().x, scale * 0.9f);
  // A tap still sets flag, but no ray is cast and no strike comes.
  const size_t logged = r.LogSize();
  r.Tap();
  EXPECT_EQ(r.hc->flag, 1);
  r.w.Steps(40);
  EXPECT_EQ(r.hc->flag, 1);
  EXPECT_EQ(r.LogSize(), logged);
  EXPECT_EQ(r.ham->position(), kRest);
  EXPECT_LT(r.ham->localScale().x, scale * std::pow(0.9f, 40.0f));
  EXPECT_TRUE(r.spawned.empty());
}

TEST(HammerController, MissingHammerCameraOrPoseNeverCrashes) {
  TestWorld w;
  SceneObject* player = w.Add("PlayerController");
  auto* hc = player->AddComponent<game::HammerController>();
  w.Register(player);
  w.Frame();
  hc->isStart = 1;
  w.raw.pressEvent = true;
  w.Frames(30);
  EXPECT_EQ(hc->flag, 1);

  // A hammer but no camera: the tap stays pending.
  SceneObject* ham = w.Add("Ham");
  hc->ham = ham->ref();
  w.Frames(30);
  EXPECT_EQ(hc->flag, 1);
  w.scene.Destroy(ham);
  w.Frames(5);
  EXPECT_FALSE(hc->ham);
}
