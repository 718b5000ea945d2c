// The steering input rule in each of its variants, the turn-and-advance step
// of the joystick movers, and Magneto: on small rigs built in code, and its
// level played from the scene file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input_script.h"
#include "app/session.h"
#include "characters/magneto.h"
#include "characters/steering.h"
#include "fixture.h"

using plat::SceneObject;
using plat::Vec2;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  testing_world::ExpectVec(got, want, tol);
}

plat::Input Keys(float h, float v) {
  plat::RawInput raw;
  raw.axes["Horizontal"] = h;
  raw.axes["Vertical"] = v;
  plat::Input in;
  in.Sample(raw);
  return in;
}

}  // namespace

TEST(SteeringRule, EachVariantReadsStickKeyboardAndPlaneAsItsTableSays) {
  struct Case {
    const char* what;
    game::SteeringVariant variant;
    Vec2 stick, keys;
    Vec2 input;
    Vec3 dir;
    int32_t flagA;
  };
  const Case cases[] = {
      {"ground: one axis off centre, the keyboard is not consulted", game::kGroundSteering,
       {0.0f, 0.5f}, {1.0f, 1.0f}, {0.0f, 0.5f}, {0.0f, 0.0f, 0.5f}, 1},
      {"ground: the stick's tiniest push beats the keyboard", game::kGroundSteering,
       {1e-6f, 0.0f}, {-1.0f, -1.0f}, {1e-6f, 0.0f}, {1e-6f, 0.0f, 0.0f}, 1},
      {"ground: stick at rest, keyboard steers", game::kGroundSteering, {0.0f, 0.0f},
       {-1.0f, 0.25f}, {-1.0f, 0.25f}, {-1.0f, 0.0f, 0.25f}, 1},
      {"ground: nothing pushed", game::kGroundSteering, {0.0f, 0.0f}, {0.0f, 0.0f},
       {0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},
      {"gated ground, gate open: like ground", game::kGatedGroundSteering, {0.0f, 0.0f},
       {0.5f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.0f, 0.0f}, 1},
      {"flight: screen plane from the stick", game::kFlightSteering, {0.3f, -0.2f},
       {0.0f, 0.0f}, {0.3f, -0.2f}, {0.3f, -0.2f, 0.0f}, 1},
      {"flight: screen plane from the keyboard", game::kFlightSteering, {0.0f, 0.0f},
       {1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, -1.0f, 0.0f}, 1},
      {"aim: the keyboard is ignored", game::kAimSteering, {0.0f, 0.0f}, {1.0f, 1.0f},
       {0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},
      {"aim: screen plane from the stick", game::kAimSteering, {0.5f, 0.5f}, {0.0f, 0.0f},
       {0.5f, 0.5f}, {0.5f, 0.5f, 0.0f}, 1},
      {"gated aim, gate open: the keyboard is still ignored", game::kGatedAimSteering,
       {0.0f, 0.0f}, {-1.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::Joystick fj;
    fj.horizontal = c.stick.x;
    fj.vertical = c.stick.y;
    // Stale values, so a field the rule forgets to write shows.
    Vec2 input{9.0f, 9.0f};
    Vec3 dir{9.0f, 9.0f, 9.0f};
    int32_t flagA = 9;
    EXPECT_TRUE(game::SteerTick(c.variant, &fj, Keys(c.keys.x, c.keys.y), {input, dir, flagA}));
    EXPECT_EQ(input, c.input);
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(flagA, c.flagA);
  }
}

TEST(SteeringRule, ClosedGatesAndNonReadersLeaveTheBlockAlone) {
  struct Case {
    const char* what;
    game::SteeringVariant variant;
    bool gateOpen;
  };
  const Case cases[] = {{"gated ground, gate closed", game::kGatedGroundSteering, false},
                        {"gated aim, gate closed", game::kGatedAimSteering, false},
                        {"never reads, whatever the gate", game::kNoSteering, true}};
  plat::Joystick fj;
  fj.horizontal = 1.0f;
  fj.vertical = 1.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Vec2 input{0.25f, 0.5f};
    Vec3 dir{0.25f, 0.0f, 0.5f};
    int32_t flagA = 1;
    EXPECT_FALSE(game::SteerTick(c.variant, &fj, Keys(1.0f, 1.0f), {input, dir, flagA}, c.gateOpen));
    EXPECT_EQ(input, Vec2(0.25f, 0.5f));
    EXPECT_EQ(dir, Vec3(0.25f, 0.0f, 0.5f));
    EXPECT_EQ(flagA, 1);
  }
}

TEST(SteeringRule, WithoutAJoystickTheStickReadsAsRestingAndTheKeyboardStillSteers) {
  Vec2 input;
  Vec3 dir;
  int32_t flagA = 0;
  EXPECT_TRUE(game::SteerTick(game::kGroundSteering, nullptr, Keys(0.0f, -1.0f), {input, dir, flagA}));
  EXPECT_EQ(dir, Vec3(0.0f, 0.0f, -1.0f));
  EXPECT_EQ(flagA, 1);
  EXPECT_TRUE(game::SteerTick(game::kAimSteering, nullptr, Keys(0.0f, -1.0f), {input, dir, flagA}));
  EXPECT_EQ(flagA, 0);
}

TEST(TurnAndAdvance, TurnsByStepTimesRateTimesInputAndAlwaysAdvancesAQuarterOfSpeed) {
  struct Case {
    const char* what;
    float rate, step;
    Vec3 dir;
    bool fullTurn;
  };
  // From facing +z, every case asks for a turn to face +x (or near it).
  const Case cases[] = {
      {"Magneto, full push: 0.02 * 150 * 1 = 3, clamped to a full turn", game::kMagnetoTurnRate,
       0.02f, {1.0f, 0.0f, 0.0f}, true},
      {"Magneto at exactly t = 1", game::kMagnetoTurnRate, 0.02f, {1.0f / 3.0f, 0.0f, 0.0f}, true},
      {"Magneto, small push: t = 0.3", game::kMagnetoTurnRate, 0.02f, {0.1f, 0.0f, 0.0f}, false},
      {"Magneto with a short step: t = 0.15", game::kMagnetoTurnRate, 0.001f,
       {1.0f, 0.0f, 0.0f}, false},
      {"DogeController, full push: t = 0.3", game::kDogeControllerTurnRate, 0.02f,
       {1.0f, 0.0f, 0.0f}, false},
      {"Controller, diagonal push: t = 0.02 * 32 * 2 = 1.28", game::kControllerTurnRate, 0.02f,
       {1.0f, 0.0f, -1.0f}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    SceneObject* o = w.Add("Mover", nullptr, {1.0f, 0.0f, 2.0f});
    float ax = -1.0f, ay = -1.0f;
    game::TurnAndAdvance(*o, c.dir, c.rate, 0.4f, c.step, ax, ay);
    EXPECT_EQ(ax, std::fabs(c.dir.x));
    EXPECT_EQ(ay, std::fabs(c.dir.z));
    const plat::Quat want = plat::Quat::LookRotation(c.dir);
    if (c.fullTurn) {
      EXPECT_EQ(o->rotation(), want);
    } else {
      EXPECT_GT(plat::Angle(o->rotation(), plat::Quat::Identity()), 1.0f);
      EXPECT_GT(plat::Angle(o->rotation(), want), 1.0f);
    }
    // The advance is along the forward after the turn, 0.25 * speed long.
    Vec3 moved = o->position() - Vec3{1.0f, 0.0f, 2.0f};
    EXPECT_NEAR(plat::Length(moved), 0.1f, 1e-6f);
    ExpectVec(plat::Normalize(moved), o->forward());
  }
}

namespace {

// Magneto on a field, with the "FJ" joystick.
struct MagnetoRig {
  TestWorld w;
  SceneObject* mover;
  game::Magneto* mag;

  explicit MagnetoRig(bool withJoystick = true) {
    if (withJoystick) w.Add("FJ")->AddComponent<plat::Joystick>();
    mover = w.Add("Mover", nullptr, {2.0f, 0.5f, 3.0f});
    mag = mover->AddComponent<game::Magneto>();
    mag->speed = 0.2f;
  }
  void Stick(float h, float v) { w.raw.joystick = {h, v}; }
  void Keys(float h, float v) {
    w.raw.axes["Horizontal"] = h;
    w.raw.axes["Vertical"] = v;
  }
};

const Vec3 kInitPos{2.0f, 0.5f, 3.0f};

}  // namespace

TEST(Magneto, WithNoInputItWaitsAtTheWorldOriginForTheWholeLevel) {
  MagnetoRig r;
  r.w.Frames(300);
  EXPECT_TRUE(r.mag->fj);
  EXPECT_EQ(r.mag->initPos, kInitPos);
  EXPECT_EQ(r.mover->position(), Vec3::Zero());
  EXPECT_EQ(r.mag->check, 0);
  EXPECT_EQ(r.mag->flagA, 0);
}

TEST(Magneto, FirstInputPlacesItAtItsScenePlaceAndTheNextStepMovesItFromThere) {
  MagnetoRig r;
  r.w.Frames(10);
  r.Stick(1.0f, 0.0f);
  r.w.Frame();  // this frame's steps ran before the tick saw the stick
  EXPECT_EQ(r.mag->check, 1);
  EXPECT_EQ(r.mover->position(), kInitPos);
  EXPECT_EQ(r.mag->flagA, 1);
  r.w.Steps(1);
  // A full push turns it onto +x in one step, then it advances 0.25 * 0.2.
  ExpectVec(r.mover->position(), kInitPos + Vec3{0.05f, 0.0f, 0.0f});
  EXPECT_EQ(r.mag->ax, 1.0f);
  EXPECT_EQ(r.mag->ay, 0.0f);
  r.w.Steps(9);
  ExpectVec(r.mover->position(), kInitPos + Vec3{0.5f, 0.0f, 0.0f}, 1e-4f);

  // Released: it stops; pushed again: it goes on from where it stopped.
  r.Stick(0.0f, 0.0f);
  r.w.Frame();
  const Vec3 stopped = r.mover->position();
  r.w.Steps(20);
  EXPECT_EQ(r.mover->position(), stopped);
  EXPECT_EQ(r.mag->flagA, 0);
  r.Stick(0.0f, -1.0f);
  r.w.Frame();
  EXPECT_EQ(r.mover->position(), stopped);
  r.w.Steps(1);
  ExpectVec(r.mover->position(), stopped + Vec3{0.0f, 0.0f, -0.05f});
}

TEST(Magneto, ATinyPushAdvancesTheFullStepButTurnsOnlyALittle) {
  MagnetoRig r;
  r.Stick(1.0f, 0.0f);
  r.w.Frame();
  r.w.Steps(1);  // facing +x now
  r.Stick(0.0f, 0.01f);
  r.w.Frame();
  const Vec3 before = r.mover->position();
  const plat::Quat facing = r.mover->rotation();
  r.w.Steps(1);
  EXPECT_NEAR(plat::Distance(r.mover->position(), before), 0.05f, 1e-6f);
  // t = 0.02 * 150 * 0.01 = 0.03 of the 90 degree turn toward +z.
  const float turned = plat::Angle(facing, r.mover->rotation());
  EXPECT_GT(turned, 1.0f);
  EXPECT_LT(turned, 5.0f);
}

TEST(Magneto, KeyboardSteersWhileTheStickRestsAndWithoutAnyJoystick) {
  for (bool withJoystick : {true, false}) {
    SCOPED_TRACE(withJoystick ? "joystick at rest" : "no FJ in the level");
    MagnetoRig r(withJoystick);
    r.Keys(-1.0f, 0.0f);
    r.w.Frame();
    r.w.Steps(4);
    EXPECT_EQ(r.mag->check, 1);
    ExpectVec(r.mover->position(), kInitPos + Vec3{-0.2f, 0.0f, 0.0f}, 1e-5f);
    if (withJoystick) {
      // The stick, once pushed, wins over the held key.
      r.Stick(0.0f, 1.0f);
      r.w.Frame();
      EXPECT_EQ(r.mag->dir, Vec3(0.0f, 0.0f, 1.0f));
    }
  }
}

// The level from its scene file, steered by its input script.
TEST(MagnetoLevel, SteerScriptPlacesTurnsAdvancesAndStops) {
  game::LevelSession session;
  game::SessionOptions o;
  o.assets = game::DefaultAssetsDir();
  o.level = "magneto";
  std::string err;
  ASSERT_TRUE(session.Open(o, err)) << err;
  game::InputScript script;
  ASSERT_TRUE(script.LoadFile(o.assets + "/scripts/magneto_steer.txt", err)) << err;
  SceneObject* puck = session.scene().FindByPath("Puck");
  ASSERT_NE(puck, nullptr);
  std::vector<Vec3> pos(1);  // pos[k] after step k
  session.runtime().afterStep = [&] { pos.push_back(puck->position()); };
  plat::RawInput raw;
  for (int64_t f = 1; f <= 300; ++f) session.runtime().Frame(script.Apply(f, raw, 1.0 / 60.0), raw);
  ASSERT_EQ(pos.size(), 251u);

  // Frame 60 pushes the stick; its steps (up to 50) ran before the tick.
  EXPECT_EQ(pos[50], Vec3::Zero());
  ExpectVec(pos[51], Vec3{2.05f, 0.25f, 3.0f});
  // Frames 60-119 (steps 51-100): straight along +x, 0.05 a step.
  ExpectVec(pos[100], Vec3{4.5f, 0.25f, 3.0f}, 1e-4f);
  // Frames 120-179: a tiny push, the full advance, a slow turn toward +z.
  for (int k = 101; k <= 150; ++k) EXPECT_NEAR(plat::Distance(pos[k], pos[k - 1]), 0.05f, 1e-5f);
  EXPECT_GT(pos[150].z, pos[100].z + 1.0f);
  // Frames 180-239: the keyboard's left, straight along -x.
  ExpectVec(pos[200], pos[150] + Vec3{-2.5f, 0.0f, 0.0f}, 1e-4f);
  // From frame 240 nothing is pushed.
  EXPECT_EQ(pos[250], pos[201]);
}
