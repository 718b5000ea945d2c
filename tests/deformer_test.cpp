// The deformer toys: the bend driven by the stick, the steered object, the
// wave charged by a held pointer, the wave that follows the slider and the
// bulge that throws its object. On small worlds built in code, then each
// level played from its scene file with its script; and the target levels'
// bad scenes refused with file, object and field.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "fixture.h"
#include "level_play.h"
#include "levels/targets/deformer_toys.h"
#include "tests/target.h"

namespace fs = std::filesystem;
using plat::Quat;
using plat::SceneObject;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

void ExpectVec(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
  testing_world::ExpectVec(got, want, tol);
}

// Input for the next frame tick, without running a physics step.
void Tick(TestWorld& w) { w.Frame(0.0); }

SceneObject* AddStick(TestWorld& w) {
  SceneObject* fj = w.Add("FJ");
  fj->AddComponent<plat::Joystick>();
  return fj;
}

}  // namespace

// --- BendController

TEST(BendController, BendsThreeDegreesAStepLeftOrRightOnlyWhileInsideTheRange) {
  struct Case {
    const char* what;
    float start;
    plat::Vec2 stick, keys;
    int steps;
    float end;
  };
  const Case cases[] = {
      {"right: from 0 to 90 in 30 steps, and no further", 0, {1, 0}, {0, 0}, 40, 90},
      {"tested before the change: 89 reaches 92", 89, {0.2f, 0}, {0, 0}, 5, 92},
      {"at 90 it still bends left", 90, {-1, 0}, {0, 0}, 1, 87},
      {"left down to -90", 0, {-1, 0}, {0, 0}, 40, -90},
      {"straight up does not bend", 30, {0, 1}, {0, 0}, 10, 30},
      {"straight down does not bend", 30, {0, -1}, {0, 0}, 10, 30},
      {"stick at rest: the keyboard bends", 0, {0, 0}, {1, 0}, 2, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    AddStick(w);
    SceneObject* jelly = w.Add("Jelly");
    auto* bend = jelly->AddComponent<plat::BendDeformer>();
    bend->angle = c.start;
    jelly->AddComponent<game::BendController>();
    w.raw.joystick = c.stick;
    w.raw.axes["Horizontal"] = c.keys.x;
    w.raw.axes["Vertical"] = c.keys.y;
    Tick(w);
    w.Steps(c.steps);
    EXPECT_EQ(bend->angle, c.end);
  }
}

// --- MagController

TEST(MagController, WaitsWhereItIsThenItsFirstInputSnapsItBackAndItSteers) {
  TestWorld w;
  AddStick(w);
  SceneObject* mag = w.Add("Magnet", nullptr, {2, 0.4f, -1});
  auto* mc = mag->AddComponent<game::MagController>();
  mc->speed = 0.3f;
  w.Frames(30);
  EXPECT_EQ(mag->position(), Vec3(2, 0.4f, -1)) << "no input, no move, no jump to the origin";
  mag->SetPosition({5, 0.4f, 5});  // the level pushed it meanwhile
  w.raw.joystick = {1, 0};
  Tick(w);
  EXPECT_EQ(mc->check, 1);
  EXPECT_EQ(mag->position(), Vec3(2, 0.4f, -1));
  w.Steps(1);
  // Rate 150: the full push turns it onto +x at once, then 0.25 * speed.
  ExpectVec(mag->forward(), {1, 0, 0});
  ExpectVec(mag->position(), {2.075f, 0.4f, -1});
  mag->SetPosition({0, 0.4f, 0});
  Tick(w);
  EXPECT_EQ(mag->position(), Vec3(0, 0.4f, 0)) << "only the first input snaps";
}

// --- WaveController

namespace {

struct WaveRig {
  TestWorld w;
  SceneObject* pool = nullptr;
  plat::WaveDeformer* wave = nullptr;
  game::WaveController* wc = nullptr;
  WaveRig() {
    AddStick(w);
    pool = w.Add("Pool");
    wave = pool->AddComponent<plat::WaveDeformer>();
    wave->speed = 0.5f;
    wave->SetWaveLength(3.0f);
    wc = pool->AddComponent<game::WaveController>();
    wc->wave = plat::CompRef<plat::WaveDeformer>(wave);
  }
};

}  // namespace

TEST(WaveController, HoldingFlattensAndChargesToTwentyThenTheReleaseDiesAwayEverFaster) {
  WaveRig r;
  r.w.Steps(1);
  EXPECT_EQ(r.wave->waveLength(), 0.0f) << "at rest the wave length is the charge: none";
  r.w.Press();
  for (int f = 1; f <= 30; ++f) {
    r.w.Frame();
    ASSERT_EQ(r.wc->tempz, static_cast<float>(std::min(f, 20))) << "frame " << f;
    ASSERT_EQ(r.wave->waveLength(), 0.0f);
  }
  r.w.Release();
  Tick(r.w);
  EXPECT_EQ(r.wc->sabun, 20.0f);
  EXPECT_EQ(r.wc->tempz, 0.0f);
  EXPECT_EQ(r.wc->tflag, 0);
  // The same float arithmetic, step by step; and the closed form it follows.
  float sabun = 20.0f, gensoku = 1.0f, speed = 0.5f;
  for (int n = 1; n <= 400; ++n) {
    r.w.Steps(1);
    gensoku *= 0.99999f;
    sabun *= gensoku;
    speed *= 0.99f;
    ASSERT_EQ(r.wave->waveLength(), sabun) << "step " << n;
    ASSERT_EQ(r.wave->speed, speed) << "step " << n;
  }
  const double k = 0.99999f;  // as the float holds it
  EXPECT_NEAR(sabun, 20.0 * std::pow(k, 400.0 * 401.0 / 2.0), 2e-2);

  // A press cuts it to nothing at once; the speed waits for the release.
  r.w.Press();
  Tick(r.w);
  r.w.Steps(3);
  EXPECT_EQ(r.wave->waveLength(), 0.0f);
  EXPECT_EQ(r.wave->speed, speed);
  r.w.Release();
  Tick(r.w);
  r.w.Steps(1);
  EXPECT_EQ(r.wave->waveLength(), 1.0f * 0.99999f);
  EXPECT_EQ(r.wave->speed, 0.5f * 0.99f);
}

TEST(WaveController, AReleaseWithoutAPressGivesWaveLengthZero) {
  WaveRig r;
  r.w.Frame();
  r.w.raw.releaseEvent = true;
  Tick(r.w);
  r.w.Steps(5);
  EXPECT_EQ(r.wave->waveLength(), 0.0f);
  EXPECT_EQ(r.wave->speed, 0.5f);
}

// --- WaveControllerx

TEST(WaveControllerx, TheWaveLengthCreepsTowardTheSliderAndRestsWithinOne) {
  struct Case {
    const char* what;
    float slider, start;
    int steps;
    float end;
  };
  const Case cases[] = {
      {"exactly 1 above: nothing moves", 3.0f, 2.0f, 20, 2.0f},
      {"1.05 above: one step of 0.05, then within 1", 3.05f, 2.0f, 20, 2.05f},
      // 100 float steps of 0.05 from 2 land a hair above 7: within 1 of 8.
      {"far above: up until within 1", 8.0f, 2.0f, 200, 7.0f},
      {"far below: down until within 1", 0.0f, 5.0f, 200, 1.0f},
      {"below zero: the setter keeps it at 0", -5.0f, 0.02f, 3, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    SceneObject* flag = w.Add("Flag");
    auto* wave = flag->AddComponent<plat::WaveDeformer>();
    wave->SetWaveLength(c.start);
    auto* slider = w.Add("Slider")->AddComponent<plat::Slider>();
    slider->minValue = -10.0f;
    slider->maxValue = 10.0f;
    slider->value = c.slider;
    auto* wx = flag->AddComponent<game::WaveControllerx>();
    wx->wave = plat::CompRef<plat::WaveDeformer>(wave);
    wx->sliderx = plat::CompRef<plat::Slider>(slider);
    w.Steps(c.steps);
    EXPECT_NEAR(wave->waveLength(), c.end, 1e-4f);
  }
}

// --- WaveControllerz

namespace {

struct BulgeRig {
  TestWorld w;
  SceneObject* drum = nullptr;
  SceneObject* ball = nullptr;
  SceneObject* button = nullptr;
  plat::BulgeDeformer* bulge = nullptr;
  game::WaveControllerz* wz = nullptr;
  BulgeRig() {
    AddStick(w);
    button = w.Add("Button", nullptr, {-2, 0.6f, -3});
    drum = w.Add("Drum");
    bulge = drum->AddComponent<plat::BulgeDeformer>();
    auto* sine = drum->AddComponent<plat::SineDeformer>();
    sine->amplitude = 0.03f;
    ball = w.Add("Ball", nullptr, {0, 1.2f, 0});
    ball->SetRotation(Quat::Euler(-90, 0, 0));  // forward is up
    wz = drum->AddComponent<game::WaveControllerz>();
    wz->bd = plat::CompRef<plat::BulgeDeformer>(bulge);
    wz->sine = plat::CompRef<plat::SineDeformer>(sine);
    wz->magne = ball->ref();
  }
  // Holds the pointer for `frames` frame ticks (steps run as frames do).
  void Hold(int frames) {
    w.Press();
    for (int i = 0; i < frames; ++i) Tick(w);
    w.Release();
    Tick(w);
  }
};

}  // namespace

TEST(WaveControllerz, AFullChargeGrowsTheBulgeToOneThenThrowsTheBallWhileItFades) {
  BulgeRig r;
  r.w.Steps(1);
  EXPECT_EQ(r.wz->inispe, 0.03f);
  ExpectVec(r.wz->bpos, {-2, 0.6f, -3});
  r.Hold(150);
  // 150 additions of 0.1 in floats end just above 15.
  EXPECT_GT(r.wz->tempx, 1.0f);
  EXPECT_LT(r.wz->tempx, 1.00001f);
  float sabun = 0.0f;
  int grow = 0;
  while (sabun < r.wz->tempx) {
    sabun += 0.025f;
    ++grow;
    r.w.Steps(1);
    ASSERT_EQ(r.bulge->factor, sabun) << "growing, step " << grow;
    ASSERT_EQ(r.ball->position(), Vec3(0, 1.2f, 0)) << "the ball waits while it grows";
  }
  EXPECT_EQ(grow, 41);
  float gensoku = 1.0f;
  for (int n = 1; n <= 50; ++n) {
    r.w.Steps(1);
    gensoku *= 0.9999f;
    sabun *= gensoku;
    ASSERT_EQ(r.bulge->factor, sabun) << "fading, step " << n;
    ASSERT_NEAR(r.ball->position().y, 1.2f + 0.5f * static_cast<float>(n), 1e-3f);
  }
  EXPECT_EQ(r.wz->tempx, 0.0f);
  // A press ends the fade: the next step finds the bulge at rest and sends
  // the ball home.
  r.w.Press();
  Tick(r.w);
  r.w.Steps(1);
  EXPECT_EQ(r.bulge->factor, 0.0f);
  EXPECT_EQ(r.ball->position(), Vec3(0, 1.2f, 0));
}

TEST(WaveControllerz, HoldingRattlesTheButtonAndTheReleaseShakesItsScaleAndBringsItHome) {
  BulgeRig r;
  r.w.Steps(1);
  r.w.Press();
  Tick(r.w);
  bool moved = false;
  for (int i = 0; i < 30; ++i) {
    r.w.Frame();
    moved = moved || plat::Distance(r.button->position(), r.wz->bpos) > 0.01f;
    // A new shake every frame tick takes over the running one.
    ASSERT_EQ(r.w.scene.tweens().active(), 1u);
  }
  EXPECT_TRUE(moved);
  r.w.Release();
  r.w.Frame();
  EXPECT_EQ(r.w.scene.tweens().active(), 2u) << "the last rattle and the scale shake";
  bool scaled = false;
  for (int i = 0; i < 70; ++i) {
    r.w.Frame();
    scaled = scaled || r.button->localScale() != Vec3::One();
  }
  EXPECT_TRUE(scaled);
  EXPECT_EQ(r.w.scene.tweens().active(), 0u);
  EXPECT_EQ(r.button->position(), r.wz->bpos);
  EXPECT_EQ(r.button->localScale(), Vec3::One());
}

TEST(WaveControllerz, AShortHoldGivesASmallBulgeThatFadesAlmostAtOnce) {
  BulgeRig r;
  r.w.Steps(1);
  r.Hold(2);
  EXPECT_NEAR(r.wz->tempx, 0.2f / 15.0f, 1e-6f);
  r.w.Steps(1);
  EXPECT_EQ(r.bulge->factor, 0.025f);
  r.w.Steps(1);
  EXPECT_LT(r.bulge->factor, 0.025f);
  EXPECT_GT(r.ball->position().y, 1.2f);
}

TEST(DeformerToys, MissingReferencesNeverCrash) {
  TestWorld w;  // no joystick, no deformers, no slider, no ball, no "Button"
  w.Add("Bend")->AddComponent<game::BendController>();
  w.Add("Mag")->AddComponent<game::MagController>();
  w.Add("Wave")->AddComponent<game::WaveController>();
  w.Add("Wavex")->AddComponent<game::WaveControllerx>();
  auto* wz = w.Add("Wavez")->AddComponent<game::WaveControllerz>();
  w.raw.joystick = {1, 0};
  w.Press();
  w.Frames(160);
  w.Release();
  w.Frames(60);
  EXPECT_GT(wz->sabun, 0.0f) << "it still charges and fades, with nothing to show it";
}

// --- the levels from their scene files

namespace {

// One traced value per step: row k is step k.
template <class F>
std::vector<float> Trace(testing_world::LevelPlay& p, int frames, F value) {
  std::vector<float> rows(1);
  p.session.runtime().afterStep = [&] { rows.push_back(value()); };
  p.Frames(frames);
  p.session.runtime().afterStep = nullptr;
  return rows;
}

}  // namespace

TEST(BendLevel, TheScriptBendsTheJellyRightToNinetyThenLeftToMinusNinetyAndBack) {
  testing_world::LevelPlay p("bend", "bend_range.txt", true);
  auto* bend = p.Find("Jelly")->Get<plat::BendDeformer>();
  auto angle = Trace(p, 400, [&] { return bend->angle; });
  // The stick goes right on frame 30: step 26 is the first after it.
  EXPECT_EQ(angle[25], 0.0f);
  for (int s = 26; s <= 55; ++s)
    ASSERT_EQ(angle[s], 3.0f * static_cast<float>(s - 25)) << "step " << s;
  for (int s = 56; s <= 133; ++s) ASSERT_EQ(angle[s], 90.0f) << "held right, then up: step " << s;
  // Left from frame 160 (step 134): 60 steps to -90.
  EXPECT_EQ(angle[134], 87.0f);
  EXPECT_EQ(angle[193], -90.0f);
  EXPECT_EQ(angle[250], -90.0f);
  // The keyboard's right from frame 300 (step 251) brings it back to 0 and
  // on until frame 340 (step 284).
  EXPECT_EQ(angle[251], -87.0f);
  EXPECT_EQ(angle[280], 0.0f);
  EXPECT_EQ(angle.back(), angle[284]);
}

TEST(MagLevel, TheMagnetWaitsThenDrivesIntoTheBallsAndShovesThem) {
  testing_world::LevelPlay p("mag", "mag_steer.txt", true);
  SceneObject* mag = p.Find("Magnet");
  SceneObject* ball = p.Find("Ball1");
  const Vec3 ballStart = ball->position();
  auto z = Trace(p, 400, [&] { return mag->position().z; });
  for (int s = 1; s <= 33; ++s) ASSERT_EQ(z[s], -1.0f) << "waiting, step " << s;
  EXPECT_NEAR(z[34] - z[33], 0.075f, 1e-5f);  // 0.25 * speed 0.3, along +z
  EXPECT_GT(plat::Distance(ball->position(), ballStart), 2.0f);
  EXPECT_EQ(mag->Get<game::MagController>()->check, 1);
}

TEST(WaveLevel, HoldFlattensThePoolReleaseSetsItRollingAndATapCutsIt) {
  testing_world::LevelPlay p("wave", "wave_charge.txt", true);
  auto* wave = p.Find("Pool")->Get<plat::WaveDeformer>();
  auto length = Trace(p, 700, [&] { return wave->waveLength(); });
  for (int s = 1; s <= 50; ++s) ASSERT_EQ(length[s], 0.0f) << "step " << s;
  // Released on frame 60: step 51 is the first to see the charge of 20.
  EXPECT_EQ(length[51], 20.0f * 0.99999f);
  for (int s = 52; s <= 500; ++s) ASSERT_LT(length[s], length[s - 1]) << "step " << s;
  EXPECT_GT(length[500], 7.0f);
  // The tap on frame 600 (steps 501 on): a charge of 1, dying away.
  EXPECT_EQ(length[501], 0.99999f);
}

TEST(SliderLevel, TheFlagsWaveLengthFollowsTheSliderUpDownAndHalfway) {
  testing_world::LevelPlay p("slider", "slider_range.txt", true);
  auto* wave = p.Find("Flag")->Get<plat::WaveDeformer>();
  auto length = Trace(p, 400, [&] { return wave->waveLength(); });
  EXPECT_EQ(length[25], 2.0f);
  EXPECT_NEAR(length[26], 2.05f, 1e-5f);  // the slider went to 4 on frame 30
  // 2.999999 is not yet within 1 of 4 in floats: one more step.
  EXPECT_LT(length[45], 3.0f);
  EXPECT_NEAR(length[46], 3.05f, 1e-5f);
  EXPECT_EQ(length[125], length[46]);
  // Down to 0 from frame 150 (step 126): 42 steps to 0.95.
  EXPECT_NEAR(length[167], 0.95f, 1e-5f);
  EXPECT_EQ(length[250], length[167]);
  EXPECT_NEAR(length.back(), 1.5f, 0.051f);  // within 1 of 2.5
}

TEST(BulgeLevel, AFullChargeSwellsTheTrampolineAndThrowsTheBallIntoTheSky) {
  testing_world::LevelPlay p("bulge", "bulge_charge.txt", true);
  auto* bulge = p.Find("Trampoline")->Get<plat::BulgeDeformer>();
  SceneObject* ball = p.Find("Ball");
  auto factor = Trace(p, 240, [&] { return bulge->factor; });
  // Released on frame 180 (after step 150): 41 steps of growth.
  EXPECT_EQ(factor[150], 0.0f);
  EXPECT_EQ(factor[151], 0.025f);
  EXPECT_NEAR(factor[191], 1.025f, 1e-5f);
  EXPECT_LT(factor[192], factor[191]);
  const float flying = static_cast<float>(factor.size() - 1 - 191);  // steps since the fade began
  EXPECT_NEAR(ball->position().y, 1.17f + 0.5f * flying, 1e-3f);
  EXPECT_EQ(p.Find("Board/Panel/Button")->position(), Vec3(1.0f, 0.8f, -3.6f));
}

// --- bad scenes

namespace {

// A copy of the game's assets to break one file of.
class AssetsCopy {
 public:
  AssetsCopy() {
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("target_levels_" + test_target::ProcessTag() + "_" + std::to_string(counter++));
    fs::copy(game::DefaultAssetsDir(), root_, fs::copy_options::recursive);
  }
  ~AssetsCopy() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Removes one key (a JSON pointer) from a level file.
  void Erase(const std::string& level, const std::string& pointer) const {
    const fs::path file = root_ / "levels" / (level + ".json");
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(std::ifstream(file));
    const nlohmann::json_pointer<std::string> ptr(pointer);
    j[ptr.parent_pointer()].erase(ptr.back());
    std::ofstream(file) << j.dump(1);
  }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

// Where a component sits in a level file.
std::string At(const std::string& level, const std::string& object, const std::string& type) {
  std::ifstream in(game::DefaultAssetsDir() + "/levels/" + level + ".json");
  const nlohmann::ordered_json j = nlohmann::ordered_json::parse(in);
  const auto& objects = j["objects"];
  for (size_t i = 0; i < objects.size(); ++i) {
    if (objects[i].value("name", "") != object) continue;
    const auto& comps = objects[i]["components"];
    for (size_t k = 0; k < comps.size(); ++k)
      if (comps[k]["type"] == type)
        return "/objects/" + std::to_string(i) + "/components/" + std::to_string(k);
  }
  return "";
}

}  // namespace

TEST(TargetLevels, ASceneWithoutARequiredReferenceIsRefusedNamingFileObjectAndField) {
  struct Case {
    const char* level;
    const char* object;
    const char* type;
    const char* field;  // removed from the file; for overrides, the override key
    bool isOverride;
    const char* error;
  };
  const Case cases[] = {
      {"fallcatch", "circle", "RakkaController", "faller", false,
       "levels/fallcatch.json: circle: RakkaController.faller: required reference is not set"},
      {"fallcatch", "circle", "RakkaController", "Police", false,
       "levels/fallcatch.json: circle: RakkaController.Police: required reference is not set"},
      {"fallcatch", "Faller", nullptr, "FallerController.target", true,
       "templates/Faller.json: Faller: FallerController.target: required reference is not set"},
      {"fallcatch", "Police", nullptr, "Controller.fc", true,
       "templates/Police.json: Police: Controller.fc: required reference is not set"},
      {"wave", "Pool", "WaveController", "wave", false,
       "levels/wave.json: Pool: WaveController.wave: required reference is not set"},
      {"slider", "Flag", "WaveControllerx", "sliderx", false,
       "levels/slider.json: Flag: WaveControllerx.sliderx: required reference is not set"},
      {"bulge", "Trampoline", "WaveControllerz", "magne", false,
       "levels/bulge.json: Trampoline: WaveControllerz.magne: required reference is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.level) + " without " + c.field);
    AssetsCopy copy;
    if (c.isOverride) {
      std::ifstream in(game::DefaultAssetsDir() + "/levels/" + c.level + ".json");
      const nlohmann::ordered_json j = nlohmann::ordered_json::parse(in);
      size_t index = 0;
      for (; index < j["objects"].size(); ++index)
        if (j["objects"][index].value("template", "") == c.object) break;
      copy.Erase(c.level, "/objects/" + std::to_string(index) + "/overrides/" + c.field);
    } else {
      const std::string at = At(c.level, c.object, c.type);
      ASSERT_FALSE(at.empty());
      copy.Erase(c.level, at + "/" + c.field);
    }
    game::LevelSession session;
    game::SessionOptions o;
    o.assets = copy.root();
    o.level = c.level;
    std::string error;
    EXPECT_FALSE(session.Open(o, error));
    EXPECT_EQ(error, c.error);
  }
}
