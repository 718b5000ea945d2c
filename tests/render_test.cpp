// What the player sees and does in a window, checked without a display or a
// GPU: the motorcycle level drawn offscreen (SDL's offscreen driver on Mesa)
// before and after the launch, the level UI and effects in their places, the
// view maths against the pointer rays, the procedural meshes and deformers,
// the scene's own light going out,
// and the window's input recording replaying exactly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/asset_files.h"
#include "app/input_script.h"
#include "app/session.h"
#include "app/window.h"
#include "fixture.h"
#include "level_play.h"
#include "platform/scene/components.h"
#include "platform/render/deform.h"
#include "platform/render/gl_context.h"
#include "platform/render/mesh.h"
#include "platform/render/occlusion.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_view.h"
#include "platform/render/shadow.h"
#include "platform/render/capture.h"
#include "platform/assets/state_dump.h"
#include "platform/core/worker.h"
#include "tests/target.h"

using plat::Vec2;
using plat::Vec3;
using plat::render::Image;

namespace {

constexpr int kW = 270;  // half the phone screen: the same picture, a quarter of the work
constexpr int kH = 480;

// An offscreen GL context and the drawing code on it; every test that draws
// skips, saying why, when the machine cannot give a GL ES 3 context at all.
class Offscreen : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    plat::render::ContextOptions o;
    o.width = kW;
    o.height = kH;
    o.offscreen = true;
    o.vsync = false;
    std::string error;
    if (!context_.Create(o, error)) GTEST_SKIP() << "no GL ES 3 context can be created here: " << error;
    ASSERT_TRUE(view_.Init(game::OpenAssets(game::DefaultAssetsDir()), nullptr, context_.glContext(), error)) << error;
  }
  void TearDown() override {
    view_.Shutdown();
    context_.Destroy();
  }
  Image Draw(plat::Scene& scene) {
    Image img;
    std::string error;
    EXPECT_TRUE(plat::render::RenderImage(view_, scene, kW, kH, img, error)) << error;
    return img;
  }

  plat::render::GlContext context_;
  plat::render::SceneView view_;
};

struct Rgb {
  int r, g, b;
};
Rgb At(const Image& img, int x, int y) {
  const uint8_t* p = img.at(x, y);
  return {p[0], p[1], p[2]};
}

// Pixels around where `world` lands on screen that satisfy `match`.
template <class F>
int CountNear(const Image& img, plat::Scene& scene, const Vec3& world, int radius, F match) {
  const plat::render::ViewSetup v = plat::render::ComputeView(scene, static_cast<float>(kW) / kH);
  float w = 0.0f;
  const Vec3 ndc = plat::render::ProjectToNdc(v.viewProj, world, &w);
  if (w <= 0.0f) return 0;
  const int cx = static_cast<int>((ndc.x * 0.5f + 0.5f) * kW);
  const int cy = static_cast<int>((0.5f - ndc.y * 0.5f) * kH);  // image rows run down
  int n = 0;
  for (int y = cy - radius; y <= cy + radius; ++y)
    for (int x = cx - radius; x <= cx + radius; ++x)
      if (x >= 0 && y >= 0 && x < kW && y < kH && match(At(img, x, y))) ++n;
  return n;
}

bool BikeBlue(Rgb c) { return c.b > 110 && c.r < 90 && c.b > c.g + 40; }
bool BananaYellow(Rgb c) { return c.r > 140 && c.g > 110 && c.b < c.r - 70; }

int DistinctColours(const Image& img) {
  std::vector<bool> seen(1 << 15);
  int n = 0;
  for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
    const int key = (img.rgba[i] >> 3) << 10 | (img.rgba[i + 1] >> 3) << 5 | img.rgba[i + 2] >> 3;
    if (!seen[key]) seen[key] = true, ++n;
  }
  return n;
}

struct Play : testing_world::LevelPlay {
  explicit Play(const std::string& scriptText)
      : LevelPlay("motorcycle", scriptText, false, 1,
                  {static_cast<float>(kW), static_cast<float>(kH)}) {}
  Vec3 Where(const std::string& path) { return Find(path)->position(); }
};

}  // namespace

TEST_F(Offscreen, MotorcycleShowsTheRideThenTheThrow) {
  Play p("1 press\n91 release\n");
  // Each picture is measured with the view it was drawn with: the level
  // cuts from cam1 to cam2 at the release.
  p.Until(60);
  const Vec3 bikeBefore = p.Where("MotorCycle/Bike");
  const Vec3 riderBefore = p.Where("MotorCycle/Banana/Torso");
  const Image before = Draw(p.scene());
  ASSERT_FALSE(before.empty());
  EXPECT_GT(CountNear(before, p.scene(), bikeBefore, 6, BikeBlue), 10);
  EXPECT_GT(CountNear(before, p.scene(), riderBefore, 6, BananaYellow), 10);

  // Frame 110: the chase camera has the flying rider and the bike behind him.
  p.Until(110);
  const Vec3 bikeAfter = p.Where("Bike");
  const Vec3 riderAfter = p.Where("Banana/Torso");
  const Image after = Draw(p.scene());
  ASSERT_FALSE(after.empty());
  EXPECT_GT(CountNear(after, p.scene(), bikeAfter, 3, BikeBlue), 2);
  EXPECT_GT(CountNear(after, p.scene(), riderAfter, 2, BananaYellow), 1);
  // The thrown rider is no longer where he sat, and that spot now shows
  // something else.
  EXPECT_GT(plat::Distance(riderBefore, riderAfter), 2.0f);
  EXPECT_EQ(CountNear(after, p.scene(), riderBefore, 2, BananaYellow), 0);

  // Scenes, not cleared screens: sky above, road and grass below, shading.
  for (const Image* img : {&before, &after}) {
    EXPECT_GT(DistinctColours(*img), 40);
    const Rgb top = At(*img, kW / 2, 2), bottom = At(*img, kW / 2, kH - 3);
    EXPECT_GT(top.b, 180) << "sky at the top";
    EXPECT_LT(bottom.b, 150) << "ground at the bottom";
  }
  size_t differing = 0;
  for (size_t i = 0; i < before.rgba.size(); i += 4)
    differing += std::abs(before.rgba[i] - after.rgba[i]) + std::abs(before.rgba[i + 1] - after.rgba[i + 1]) > 30;
  EXPECT_GT(differing, before.rgba.size() / 4 / 20) << "at least 5% of the picture changed";
}

// Pixels whose colour moved by more than a rounding step.
size_t Changed(const Image& a, const Image& b) {
  size_t n = 0;
  for (size_t i = 0; i + 3 < a.rgba.size(); i += 4) {
    int d = 0;
    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(a.rgba[i + k] - b.rgba[i + k]));
    n += d > 8;
  }
  return n;
}

// The shadow pass draws only what the view can see the effect of, and keeps
// last frame's map while nothing moved: the picture stays that of every
// object casting into the whole map, bar the odd texel at contact edges
// where a face turned from the sun used to win by its depth offset.
TEST_F(Offscreen, FittedShadowsDrawWhatTheWholeMapDraws) {
  Play p("1 press\n91 release\n");
  plat::render::SceneRenderer& r = view_.renderer();
  for (int frame : {60, 110}) {
    p.Until(frame);
    r.fitShadows = false;
    const Image whole = Draw(p.scene());
    const int allCasters = r.stats().shadowCasters;
    r.fitShadows = true;
    const Image fitted = Draw(p.scene());
    EXPECT_LE(r.stats().shadowCasters, allCasters);
    EXPECT_LT(r.stats().shadowTexels, 1024 * 1024);
    r.shadows = false;
    const Image unshadowed = Draw(p.scene());
    r.shadows = true;
    const size_t shadowed = Changed(whole, unshadowed), lost = Changed(whole, fitted);
    EXPECT_GT(shadowed, 200u) << "shadows are there to lose at frame " << frame;
    EXPECT_LT(lost * 20, shadowed) << "frame " << frame << ": " << lost << " of " << shadowed;
    // Nothing moved since: the same map, the same picture.
    const Image again = Draw(p.scene());
    EXPECT_TRUE(r.stats().shadowReused);
    EXPECT_EQ(Changed(again, fitted), 0u);
  }
}

// Cutting round shapes for their size on screen and drawing nearest first
// spare most of a crowded level's triangles and lit pixels, and leave the
// picture as it was bar outline and shadow-edge pixels.
TEST_F(Offscreen, FittedDetailAndNearestFirstKeepThePicture) {
  testing_world::LevelPlay p("door", "door_crash.txt", true, 1, {static_cast<float>(kW), static_cast<float>(kH)});
  plat::render::SceneRenderer& r = view_.renderer();
  for (int frame : {1, 340}) {
    p.Until(frame);
    r.fitDetail = r.nearestFirst = false;
    const Image plain = Draw(p.scene());
    const int allTriangles = r.stats().triangles;
    r.fitDetail = r.nearestFirst = true;
    const Image fitted = Draw(p.scene());
    EXPECT_LT(r.stats().triangles * 2, allTriangles) << "frame " << frame;
    EXPECT_LT(Changed(plain, fitted) * 200, plain.rgba.size() / 4) << "under half a per cent changed, frame " << frame;
  }
}

// Below render scale 1 the scene is drawn smaller and stretched: edges
// soften, so a few per cent of pixels change (on edges only), while the
// UI on top keeps every pixel.
TEST_F(Offscreen, ARenderScaleSoftensEdgesAndLeavesTheUiSharp) {
  testing_world::LevelPlay p("door", "door_crash.txt", true, 1, {static_cast<float>(kW), static_cast<float>(kH)});
  plat::render::SceneRenderer& r = view_.renderer();
  p.Until(340);
  const Image full = Draw(p.scene());
  r.renderScale = 0.75f;
  const Image scaled = Draw(p.scene());
  r.renderScale = 1.0f;
  const size_t pixels = full.rgba.size() / 4;
  EXPECT_GT(Changed(full, scaled), 0u) << "drawn at every pixel all the same";
  EXPECT_LT(Changed(full, scaled) * 10, pixels) << "more than edges changed";
  EXPECT_EQ(Changed(full, Draw(p.scene())), 0u) << "back at 1, the picture is what it was";

  testing_world::TestWorld w;
  w.scene.sky().color = {0.0f, 0.0f, 1.0f};
  w.AddCamera("cam")->SetLocalPosition({0.0f, 0.0f, -10.0f});
  auto* text = w.Add("Title")->AddComponent<plat::UIText>();
  text->text = "HEY";
  text->fontSize = 120.0f;
  text->color = {1.0f, 0.0f, 0.0f};
  w.Frames(1);
  const Image sharp = Draw(w.scene);
  r.renderScale = 0.5f;
  const Image half = Draw(w.scene);
  r.renderScale = 1.0f;
  EXPECT_EQ(Changed(sharp, half), 0u) << "the UI (or the plain sky) lost pixels";
}

// Low memory frees the meshes and textures; the next frame builds them again
// and looks the same, drawing from none of the freed ones: here the first
// object drawn has the very mesh and texture the last one had.
TEST_F(Offscreen, FreedCachesAreBuiltAgainForTheNextFrame) {
  testing_world::TestWorld w;
  w.AddCamera("cam")->SetLocalPosition({0.0f, 0.0f, -5.0f});
  for (float x : {-1.0f, 1.0f}) {
    auto* mr = w.Add("Card", nullptr, {x, 0.0f, 0.0f})->AddComponent<plat::MeshRenderer>();
    mr->size = {1.5f, 1.5f, 0.2f};
    mr->material.texture = "checker";
  }
  const Image before = Draw(w.scene);
  view_.renderer().FreeCaches();
  const Image after = Draw(w.scene);
  EXPECT_GT(DistinctColours(before), 4);
  EXPECT_EQ(Changed(before, after), 0u);
}

// The window draws one frame while the level steps the next on another
// thread: what was prepared must come out as the scene was then, even when
// the step moves it on and destroys what was in the picture.
TEST_F(Offscreen, APreparedFrameDrawsTheSceneAsItWasWhenPrepared) {
  testing_world::TestWorld w;
  w.AddCamera("cam")->SetLocalPosition({0.0f, 1.0f, -8.0f});
  plat::SceneObject* card = w.Add("Card", nullptr, {-1.0f, 1.0f, 0.0f});
  auto* mr = card->AddComponent<plat::MeshRenderer>();
  mr->size = {1.5f, 1.5f, 0.2f};
  mr->material.texture = "checker";
  auto* floor = w.Add("Floor", nullptr, {0.0f, -1.0f, 0.0f})->AddComponent<plat::MeshRenderer>();
  floor->size = {20.0f, 0.2f, 20.0f};
  auto* sparks = w.Add("Sparks", nullptr, {1.5f, 0.0f, 0.0f})->AddComponent<plat::ParticleEffect>();
  sparks->color = {0.0f, 1.0f, 0.0f};
  sparks->size = 0.5f;
  sparks->count = 30;
  sparks->speed = 1.0f;
  auto* title = w.Add("Title")->AddComponent<plat::UIText>();
  title->text = "HEY";
  title->fontSize = 90.0f;
  title->anchor = {0.5f, 0.85f};
  w.Frames(5);
  const Image then = Draw(w.scene);

  plat::render::OffscreenTarget target;
  std::string error;
  ASSERT_TRUE(target.Create(kW, kH, error)) << error;
  target.Bind();
  view_.Prepare(w.scene, kW, kH, 1.0f / 60.0f, plat::render::ControlsView{});
  card->SetLocalPosition({1.0f, 2.0f, 0.0f});
  title->text = "HO";
  w.Frames(10);
  w.scene.Destroy(card);
  w.scene.Destroy(&sparks->object());
  w.Frame();
  ASSERT_TRUE(w.scene.Find("Card") == nullptr);
  view_.Submit();
  const Image drawn = plat::render::ReadPixels(kW, kH);
  plat::render::BindDefaultFramebuffer();
  EXPECT_EQ(Changed(then, drawn), 0u);
  EXPECT_GT(Changed(then, Draw(w.scene)), 1000u) << "the scene as it is now looks otherwise";
}

// A pile seen from the front hides most of its boxes behind the first rows:
// the lit pass leaves those out, and every pixel stays as it was, the
// spheres behind and beside the pile and the box standing above it
// included.
TEST_F(Offscreen, WhatBoxesHideIsLeftOutAndThePictureStaysTheSame) {
  testing_world::TestWorld w;
  plat::SceneObject* cam = w.AddCamera("cam");
  cam->SetLocalPosition({0.0f, 4.0f, -11.0f});
  cam->SetLocalRotation(plat::Quat::Euler(18.0f, 0.0f, 0.0f));
  auto add = [&](const std::string& name, const Vec3& at, const Vec3& size, const char* mesh, float turn) {
    plat::SceneObject* o = w.Add(name, nullptr, at);
    o->SetLocalRotation(plat::Quat::Euler(0.0f, turn, 0.0f));
    auto* mr = o->AddComponent<plat::MeshRenderer>();
    mr->mesh = mesh;
    mr->size = size;
    mr->material.color = {0.3f + 0.1f * static_cast<float>(w.scene.AllObjects().size() % 7), 0.5f, 0.4f};
  };
  add("Floor", {0.0f, -0.5f, 4.0f}, {30.0f, 1.0f, 30.0f}, "box", 0.0f);
  int n = 0;
  for (int z = 0; z < 6; ++z)
    for (int y = 0; y < 4; ++y)
      for (int x = -3; x <= 3; ++x, ++n)
        add("Box" + std::to_string(n), {1.1f * static_cast<float>(x), 0.5f + 1.02f * static_cast<float>(y), 1.1f * static_cast<float>(z)},
            {1.0f, 1.0f, 1.0f}, "box", static_cast<float>((n * 37) % 25));
  add("Behind", {0.0f, 1.0f, 9.0f}, {1.5f, 1.5f, 1.5f}, "sphere", 0.0f);
  add("Beside", {5.0f, 0.6f, 2.0f}, {1.2f, 1.2f, 1.2f}, "sphere", 0.0f);
  add("Above", {0.0f, 4.5f, 5.5f}, {0.8f, 1.2f, 0.8f}, "box", 10.0f);
  plat::render::SceneRenderer& r = view_.renderer();
  r.cullHidden = false;
  const Image all = Draw(w.scene);
  const int allTriangles = r.stats().triangles;
  EXPECT_EQ(r.stats().hidden, 0);
  r.cullHidden = true;
  const Image culled = Draw(w.scene);
  EXPECT_GT(r.stats().hidden, 30) << "of " << n << " boxes: rows behind the first";
  EXPECT_LT(r.stats().triangles, allTriangles);
  size_t differing = 0;
  for (size_t i = 0; i < all.rgba.size(); ++i) differing += all.rgba[i] != culled.rgba[i];
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(DistinctColours(culled), 20);
}

// Hidden means behind a box at every pixel, by more than the depth buffer
// can blur: not beside it, not in front of it, not inside it, and nothing
// that reaches behind the camera is judged at all.
TEST(OcclusionGrid, OnlyWhatIsWhollyBehindABoxIsHidden) {
  using plat::render::OcclusionGrid;
  const plat::render::Mat4 viewProj =
      plat::render::Perspective(60.0f, 0.5625f, 0.1f, 100.0f) * plat::render::ViewMatrix({0, 0, 0}, plat::Quat{});
  OcclusionGrid grid;
  grid.Reset(viewProj, 0.1f, 270, 480);
  const plat::render::Mat4 wall = plat::render::Trs({0.0f, 0.0f, 5.0f}, plat::Quat::Euler(0.0f, 0.0f, 20.0f), Vec3::One());
  grid.AddBox(wall, {-3.0f, -3.0f, -0.5f}, {3.0f, 3.0f, 0.5f});
  const struct {
    const char* what;
    Vec3 lo, hi;
    bool hidden;
  } cases[] = {
      {"behind the middle", {-0.5f, -0.5f, 9.0f}, {0.5f, 0.5f, 10.0f}, true},
      {"behind, reaching past the edge", {1.0f, -0.5f, 9.0f}, {5.0f, 0.5f, 10.0f}, false},
      {"in front", {-0.5f, -0.5f, 3.0f}, {0.5f, 0.5f, 4.0f}, false},
      {"through the wall", {-0.5f, -0.5f, 5.2f}, {0.5f, 0.5f, 7.0f}, false},
      {"just behind its far face", {-0.5f, -0.5f, 5.5f}, {0.5f, 0.5f, 6.0f}, false},
      {"behind the camera", {-0.5f, -0.5f, -4.0f}, {0.5f, 0.5f, -3.0f}, false},
      {"across the near plane", {-0.5f, -0.5f, -1.0f}, {0.5f, 0.5f, 12.0f}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(grid.Hidden(grid.Of({c.lo, c.hi})), c.hidden) << c.what;
  // A box's own footprint is judged the same way, and it never hides itself.
  OcclusionGrid::Footprint own = grid.AddBox(plat::render::Trs({0.0f, 0.0f, 9.5f}, plat::Quat{}, Vec3::One()),
                                             {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  EXPECT_TRUE(grid.Hidden(own));
  OcclusionGrid alone;
  alone.Reset(viewProj, 0.1f, 270, 480);
  EXPECT_FALSE(alone.Hidden(alone.AddBox(wall, {-3.0f, -3.0f, -0.5f}, {3.0f, 3.0f, 0.5f})));
}

TEST(FrameWorker, RunsEachJobAwayFromTheCallerAndHandsBackWhatItThrew) {
  NEEDS_THREADS();
  plat::Worker worker;
  std::vector<int> done;
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  for (int i = 0; i < 3; ++i)  // a Start while busy waits for the job in hand
    worker.Start([&, i] {
      elsewhere = std::this_thread::get_id() != caller;
      done.push_back(i);
    });
  worker.Wait();
  EXPECT_EQ(done, (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(elsewhere);
  EXPECT_FALSE(worker.busy());
  worker.Start([] { throw std::runtime_error("step failed"); });
  EXPECT_THROW(worker.Wait(), std::runtime_error);
  worker.Wait();  // handed back once
  worker.Start([&] { done.push_back(3); });
  worker.Wait();
  EXPECT_EQ(done.back(), 3);
}

TEST(ShadowPlan, CastersAreThoseThatCanDarkenWhatIsSeen) {
  using plat::render::Aabb;
  // A camera 10 m back and 6 m up, looking down at the origin; the default sun.
  const plat::Quat look = plat::Quat::LookRotation(plat::Normalize(Vec3{0, -6, 10}));
  const plat::render::Frustum view =
      plat::render::MakeFrustum({0, 6, -10}, look, 60.0f, 0.5625f, 0.1f, 500.0f);
  plat::render::ShadowMapFrame map;
  map.toSun = plat::render::SunDirection();
  map.lightView = plat::render::ViewMatrix(Vec3::Zero(), plat::Quat::LookRotation(-map.toSun));
  map.size = 1024;
  map.texel = 36.0f / 1024.0f;
  const plat::render::Vec4 focus = map.lightView * plat::render::Vec4{0, 0, 0, 1};
  map.left = focus.x - 18.0f;
  map.bottom = focus.y - 18.0f;

  const Aabb floor{{-20, -1, -20}, {20, 0, 20}}, box{{-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}};
  struct Case {
    const char* what;
    std::vector<Aabb> items;
    std::vector<uint32_t> casters;
  };
  const Case cases[] = {
      {"a floor under a box casts nothing; the box casts onto it", {floor, box}, {1}},
      {"a box sunk 10 cm into the floor lets the floor cast",
       {floor, {{-0.5f, -0.1f, -0.5f}, {0.5f, 0.9f, 0.5f}}}, {0, 1}},
      {"a shelf over the box casts onto it, and both onto the floor",
       {floor, box, {{-2, 3, -2}, {2, 3.2f, 2}}}, {1, 2}},
      {"a box far behind the camera shadows nothing in view", {floor, box, {{-0.5f, 0, -60}, {0.5f, 1, -59}}}, {1}},
      {"a box alone above the view casts onto nothing", {{{-0.5f, 30, -0.5f}, {0.5f, 31, 0.5f}}}, {}},
  };
  for (const Case& c : cases) {
    std::vector<plat::render::ShadowItem> items;
    for (const Aabb& b : c.items) items.push_back({b, false});
    plat::render::ShadowPlan plan;
    plat::render::PlanShadows(items, view, map, plan);
    EXPECT_EQ(plan.casters, c.casters) << c.what;
  }
  // A deformed mesh may shadow itself: it casts even with nothing else seen.
  std::vector<plat::render::ShadowItem> wave{{box, true}};
  plat::render::ShadowPlan plan;
  plat::render::PlanShadows(wave, view, map, plan);
  EXPECT_EQ(plan.casters, std::vector<uint32_t>{0});
  EXPECT_FALSE(plan.empty());
  EXPECT_LT((plan.x1 - plan.x0) * (plan.y1 - plan.y0), 1024 * 1024 / 4) << "the map drawn around what is seen";
}

TEST_F(Offscreen, LevelUiAndEffectsAppearWhereTheyBelong) {
  testing_world::TestWorld w;
  w.scene.sky().color = {0.0f, 0.0f, 1.0f};
  plat::SceneObject* cam = w.AddCamera("cam");
  cam->SetLocalPosition({0.0f, 0.0f, -10.0f});
  // Text near the top (anchors count from the bottom left) in pure red.
  auto* text = w.Add("Title")->AddComponent<plat::UIText>();
  text->text = "HEY";
  text->fontSize = 120.0f;
  text->anchor = {0.5f, 0.85f};
  text->color = {1.0f, 0.0f, 0.0f};
  // Green sparks at a point left of the centre of the view.
  plat::SceneObject* fx = w.Add("Sparks", nullptr, {-2.0f, -3.0f, 0.0f});
  auto* effect = fx->AddComponent<plat::ParticleEffect>();
  effect->color = {0.0f, 1.0f, 0.0f};
  effect->size = 0.6f;
  effect->count = 40;
  effect->speed = 0.5f;
  w.Frames(6);
  ASSERT_TRUE(effect->IsPlaying());
  const Image img = Draw(w.scene);
  ASSERT_FALSE(img.empty());

  auto red = [](Rgb c) { return c.r > 150 && c.g < 80 && c.b < 120; };
  auto green = [](Rgb c) { return c.g > 120 && c.r < 100; };
  int redTop = 0, redBottom = 0, greenLeft = 0, greenRight = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const Rgb c = At(img, x, y);
      if (red(c)) (y < kH * 0.3 ? redTop : redBottom)++;
      if (green(c)) (x < kW / 2 ? greenLeft : greenRight)++;
    }
  EXPECT_GT(redTop, 200) << "the text sits at 85% of the height from the bottom";
  EXPECT_EQ(redBottom, 0);
  EXPECT_GT(greenLeft, 50) << "the effect is left of the camera's centre line";
  EXPECT_LT(greenRight, greenLeft / 10);
  EXPECT_GT(CountNear(img, w.scene, fx->position(), 4, green), 5);
}

// A high-DPI window draws twice the pixels of its size: the level's UI must
// land on the same part of the picture, at the same share of its size, as
// on a drawable the window's size, not twice as far and twice as big.
TEST_F(Offscreen, LevelUiKeepsItsPlaceWhenTheDrawableIsTwiceTheWindow) {
  testing_world::TestWorld w;
  w.scene.sky().color = {0.0f, 0.0f, 1.0f};
  w.AddCamera("cam")->SetLocalPosition({0.0f, 0.0f, -10.0f});
  auto* text = w.Add("Title")->AddComponent<plat::UIText>();
  text->text = "HEY";
  text->fontSize = 120.0f;
  text->anchor = {0.5f, 0.7f};
  text->color = {1.0f, 0.0f, 0.0f};
  w.Frames(1);
  struct Box {
    float x0 = 1, y0 = 1, x1 = 0, y1 = 0;  // shares of the picture's size
  };
  auto redBox = [](const Image& img) {
    Box b;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const Rgb c = At(img, x, y);
        if (c.r < 150 || c.g > 80 || c.b > 120) continue;
        const float fx = (x + 0.5f) / img.width, fy = (y + 0.5f) / img.height;
        b = {std::min(b.x0, fx), std::min(b.y0, fy), std::max(b.x1, fx), std::max(b.y1, fy)};
      }
    return b;
  };
  Image one, two;
  std::string error;
  ASSERT_TRUE(plat::render::RenderImage(view_, w.scene, kW, kH, one, error)) << error;
  ASSERT_TRUE(plat::render::RenderImage(view_, w.scene, kW * 2, kH * 2, two, error, 2.0f)) << error;
  const Box a = redBox(one), b = redBox(two);
  ASSERT_LT(a.x0, a.x1) << "no text drawn at 1x";
  ASSERT_LT(b.x0, b.x1) << "no text drawn at 2x";
  const float tolerance = 3.0f / kH;  // a few pixels of antialiasing
  EXPECT_NEAR(b.x0, a.x0, tolerance);
  EXPECT_NEAR(b.x1, a.x1, tolerance);
  EXPECT_NEAR(b.y0, a.y0, tolerance);
  EXPECT_NEAR(b.y1, a.y1, tolerance);
}

TEST(UiMetrics, OneUnitFromTheDrawableAndTheDisplayDpi) {
  const plat::Vec2 phone{540.0f, 960.0f};
  struct Case {
    const char* what;
    int windowW, windowH, drawableW, drawableH;
    float dpi;
    plat::render::UiMetrics want;
  } cases[] = {
      {"desktop window at the scene's size", 540, 960, 540, 960, 96.0f, {1.0f, 1.0f, 1.0f}},
      {"high-DPI desktop: twice the pixels", 540, 960, 1080, 1920, 192.0f, {2.0f, 1.0f, 1.0f}},
      {"phone: pixels, dense screen", 1080, 2340, 1080, 2340, 480.0f, {1.0f, 2.4375f, 3.0f}},
      {"small window, no DPI known", 270, 480, 270, 480, 0.0f, {1.0f, 0.5f, 1.0f}},
      {"no window yet", 0, 0, 0, 0, 96.0f, {1.0f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    const plat::render::UiMetrics m =
        plat::render::ComputeUiMetrics(phone, c.windowW, c.windowH, c.drawableW, c.drawableH, c.dpi);
    EXPECT_FLOAT_EQ(m.framebufferScale, c.want.framebufferScale) << c.what;
    EXPECT_FLOAT_EQ(m.sceneScale, c.want.sceneScale) << c.what;
    EXPECT_FLOAT_EQ(m.textScale, c.want.textScale) << c.what;
  }
}

// The drawing's view and the pointer's rays agree: a point on the ray
// through a screen pixel is drawn at that pixel, right is right and up is
// up, also when the camera is turned and shaken.
TEST(RenderView, ProjectionMatchesPointerRays) {
  testing_world::TestWorld w;
  plat::SceneObject* cam = w.AddCamera("cam");
  cam->SetLocalPosition({1.0f, 2.0f, -3.0f});
  cam->SetLocalRotation(plat::Quat::Euler(12.0f, -35.0f, 4.0f));
  cam->Get<plat::Camera>()->fieldOfView = 70.0f;
  const Vec2 screen{540.0f, 960.0f};
  const plat::render::ViewSetup v = plat::render::ComputeView(w.scene, screen.x / screen.y);
  ASSERT_TRUE(v.valid);
  for (Vec2 px : {Vec2{270, 480}, Vec2{10, 20}, Vec2{500, 900}, Vec2{400, 100}}) {
    Vec3 origin, dir;
    cam->Get<plat::Camera>()->ScreenPointToRay(px, screen, origin, dir);
    const Vec3 ndc = plat::render::ProjectToNdc(v.viewProj, origin + dir * 7.0f);
    EXPECT_NEAR((ndc.x * 0.5f + 0.5f) * screen.x, px.x, 0.05f);
    EXPECT_NEAR((ndc.y * 0.5f + 0.5f) * screen.y, px.y, 0.05f);
    EXPECT_GT(ndc.z, -1.0f);
    EXPECT_LT(ndc.z, 1.0f);
  }
  const Vec3 ahead = cam->position() + cam->forward() * 5.0f;
  EXPECT_GT(plat::render::ProjectToNdc(v.viewProj, ahead + cam->right()).x, 0.0f);
  EXPECT_GT(plat::render::ProjectToNdc(v.viewProj, ahead + cam->up()).y, 0.0f);
  // Nearer is smaller depth, as the depth test wants.
  EXPECT_LT(plat::render::ProjectToNdc(v.viewProj, ahead).z,
            plat::render::ProjectToNdc(v.viewProj, ahead + cam->forward() * 5.0f).z);
  // Behind the camera is behind (w < 0), never drawn on screen.
  float behindW = 0.0f;
  plat::render::ProjectToNdc(v.viewProj, cam->position() - cam->forward(), &behindW);
  EXPECT_LT(behindW, 0.0f);

  // The view shake moves the eye, not the scene.
  w.scene.viewShake().Start(0.5f, 1.0f, 10.0f);
  w.scene.viewShake().Advance(0.013f);
  const Vec3 offset = w.scene.viewShake().Offset();
  ASSERT_NE(offset, Vec3::Zero());
  const plat::render::ViewSetup shaken = plat::render::ComputeView(w.scene, screen.x / screen.y);
  EXPECT_EQ(shaken.eye, cam->position() + offset);
}

TEST(RenderMeshes, ShapesFillTheirSizeAndFaceOutward) {
  using plat::render::MeshKind;
  struct Case {
    MeshKind kind;
    Vec3 size;
    Vec3 bounds;  // expected extent
  };
  const Case cases[] = {
      {MeshKind::kBox, {6, 1, 140}, {6, 1, 140}},
      {MeshKind::kSphere, {0.3f, 0.3f, 0.3f}, {0.3f, 0.3f, 0.3f}},
      {MeshKind::kCapsule, {0.36f, 0.7f, 0.36f}, {0.36f, 0.7f, 0.36f}},
      {MeshKind::kCapsule, {0.2f, 0.1f, 0.4f}, {0.2f, 0.2f, 0.4f}},  // too short: a squashed ball
      {MeshKind::kCylinder, {0.15f, 0.7f, 0.7f}, {0.15f, 0.7f, 0.7f}},  // a wheel turning about x
      {MeshKind::kCylinder, {0.3f, 4, 0.3f}, {0.3f, 4, 0.3f}},          // a post
      {MeshKind::kCylinder, {1, 1, 3}, {1, 1, 3}},                        // a log along z
      {MeshKind::kPlane, {10, 1, 4}, {10, 0, 4}},
      {MeshKind::kGrid, {2, 1, 2}, {2, 0, 2}},
  };
  // The full cut a deformer needs, and the coarsest a rigid shape gets.
  for (const Case& c : cases)
  for (const plat::render::MeshDetail detail : {plat::render::MeshDetail{}, plat::render::MeshDetail{8, false}}) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(c.kind) << " " << plat::FormatVec3(c.size) << " cut "
                                      << detail.slices);
    const plat::render::MeshData m = plat::render::BuildMesh(c.kind, c.size, detail);
    ASSERT_FALSE(m.indices.empty());
    const Vec3 extent = m.boundsMax - m.boundsMin;
    EXPECT_NEAR(extent.x, c.bounds.x, 1e-3f);
    EXPECT_NEAR(extent.y, c.bounds.y, 1e-3f);
    EXPECT_NEAR(extent.z, c.bounds.z, 1e-3f);
    // Culling keeps front faces only: every triangle must wind outward, the
    // way its normals point, or that face vanishes on screen.
    int wrong = 0;
    for (size_t i = 0; i < m.indices.size(); i += 3) {
      const auto& a = m.vertices[m.indices[i]];
      const auto& b = m.vertices[m.indices[i + 1]];
      const auto& d = m.vertices[m.indices[i + 2]];
      const Vec3 n = plat::Cross(b.position - a.position, d.position - a.position);
      if (plat::Length(n) < 1e-9f) continue;  // the pole's slivers
      if (plat::Dot(n, a.normal + b.normal + d.normal) <= 0.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
  }
  // The wheel's round sides are its y and z: its cap faces along x.
  const plat::render::MeshData wheel = plat::render::BuildMesh(MeshKind::kCylinder, {0.15f, 0.7f, 0.7f});
  bool capAlongX = false;
  for (const auto& v : wheel.vertices) capAlongX |= std::fabs(v.normal.x) > 0.999f && std::fabs(v.position.x) > 0.07f;
  EXPECT_TRUE(capAlongX);
}

// Fewer slices for what is small on screen, never so few that the outline
// strays half a pixel from the true curve.
TEST(RenderMeshes, RoundShapesAreCutForTheirSizeOnScreen) {
  const struct {
    float pixels;
    int slices;
  } cases[] = {{-1, 8}, {0, 8}, {6, 8}, {7, 12}, {14, 12}, {15, 16}, {25, 16}, {27, 24}, {58, 24}, {59, 32},
               {1e6f, 32}, {std::nanf(""), 32}};
  for (const auto& c : cases) EXPECT_EQ(plat::render::SlicesForRadius(c.pixels), c.slices) << c.pixels;
  // A rigid cylinder needs no rings along its side: the same surface in far
  // fewer triangles than a bendable one.
  const Vec3 post{0.3f, 4, 0.3f};
  const auto rigid = plat::render::BuildMesh(plat::render::MeshKind::kCylinder, post, {32, false});
  const auto bendable = plat::render::BuildMesh(plat::render::MeshKind::kCylinder, post);
  EXPECT_LT(rigid.indices.size() * 4, bendable.indices.size());
  for (const auto& v : rigid.vertices) {
    const float radial = std::hypot(v.position.x, v.position.z);  // on the side, or a cap's centre
    EXPECT_TRUE(std::fabs(radial - 0.15f) < 1e-4f || (radial < 1e-6f && std::fabs(v.position.y) > 1.999f))
        << plat::FormatVec3(v.position);
  }
}

TEST(RenderMeshes, DeformersMoveTheMeshByTheirParameters) {
  using plat::render::MeshKind;
  testing_world::TestWorld w;
  const plat::render::MeshData flat = plat::render::BuildMesh(MeshKind::kGrid, {4, 1, 4});
  auto deformed = [&](plat::SceneObject* o, float time = 0.0f) {
    plat::render::MeshData m = flat;
    plat::render::ApplyDeformers(*o, time, m);
    return m;
  };
  auto maxAbsY = [](const plat::render::MeshData& m) {
    float y = 0.0f;
    for (const auto& v : m.vertices) y = std::max(y, std::fabs(v.position.y));
    return y;
  };

  // Parameters at rest change nothing.
  plat::SceneObject* idle = w.Add("idle");
  idle->AddComponent<plat::BendDeformer>();
  idle->AddComponent<plat::BulgeDeformer>();
  idle->AddComponent<plat::MagnetDeformer>();
  EXPECT_FLOAT_EQ(maxAbsY(deformed(idle)), 0.0f);
  EXPECT_EQ(deformed(idle).boundsMax, flat.boundsMax);

  // A 90-degree bend curls the far edge up by about length * 2 / pi and
  // turns its normals that far.
  plat::SceneObject* bent = w.Add("bent");
  bent->AddComponent<plat::BendDeformer>()->angle = 90.0f;
  const plat::render::MeshData b = deformed(bent);
  EXPECT_NEAR(b.boundsMax.y, 4.0f * 2.0f / 3.14159265f, 0.05f);
  EXPECT_NEAR(b.boundsMax.z - b.boundsMin.z, 4.0f * 2.0f / 3.14159265f, 0.05f);
  float minNormalY = 1.0f;
  for (const auto& v : b.vertices) minNormalY = std::min(minNormalY, v.normal.y);
  EXPECT_LT(minNormalY, 0.2f);

  // The wave moves with time; amplitude bounds it.
  plat::SceneObject* wavy = w.Add("wavy");
  auto* wave = wavy->AddComponent<plat::WaveDeformer>();
  wave->amplitude = 0.3f;
  wave->SetWaveLength(2.0f);
  wave->speed = 1.0f;
  const plat::render::MeshData w0 = deformed(wavy, 0.0f), w1 = deformed(wavy, 0.25f);
  EXPECT_NEAR(maxAbsY(w0), 0.3f, 0.01f);
  EXPECT_LE(maxAbsY(w1), 0.3f + 1e-5f);
  EXPECT_GT(std::fabs(w0.vertices[7].position.y - w1.vertices[7].position.y), 0.05f);

  // A bulge lifts the middle most; a magnet pulls the grid in toward it.
  plat::SceneObject* dome = w.Add("dome");
  dome->AddComponent<plat::BulgeDeformer>()->factor = 0.5f;
  const plat::render::MeshData d = deformed(dome);
  const auto& centre = d.vertices[d.vertices.size() / 2];
  EXPECT_NEAR(centre.position.y, d.boundsMax.y, 1e-5f);
  EXPECT_GT(centre.position.y, 0.5f);
  plat::SceneObject* pull = w.Add("pull");
  auto* magnet = pull->AddComponent<plat::MagnetDeformer>();
  magnet->factor = 0.5f;
  magnet->radius = 10.0f;
  EXPECT_LT(deformed(pull).boundsMax.x, flat.boundsMax.x - 0.2f);
  magnet->enabled = false;
  EXPECT_EQ(deformed(pull).boundsMax, flat.boundsMax);
}

// Whatever the player does in a frame, the recorded script gives the frame
// loop the same raw input and frame time on replay, so a window session
// replays headless step for step.
TEST(WindowRecording, ReplaysTheSameInputAndState) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  game::LiveInput live;
  std::string script;
  std::vector<plat::RawInput> fed;
  std::vector<double> dts;
  const int frames = 600;
  for (int f = 1; f <= frames; ++f) {
    // Bursts of everything a window can do, several edges in one frame too.
    const int events = static_cast<int>(unit(rng) * 4.0f);
    for (int e = 0; e < events; ++e) {
      const float r = unit(rng);
      if (r < 0.3f) live.Press();
      else if (r < 0.55f) live.Release();
      else if (r < 0.7f) live.MovePointer({unit(rng) * 540.0f, unit(rng) * 960.0f});
      else if (r < 0.8f) live.SetJoystick({unit(rng) * 2 - 1, unit(rng) * 2 - 1});
      else if (r < 0.9f) live.SetAxis(unit(rng) < 0.5f ? "Horizontal" : "Vertical", std::round(unit(rng) * 2 - 1));
      else live.SetSlider(unit(rng));
    }
    // Real frame times: irregular, not representable as short decimals.
    const double real = 1.0 / 60.0 + (unit(rng) - 0.5) * 0.01;
    std::string lines;
    fed.push_back(live.TakeFrame(f, static_cast<float>(real), lines));
    dts.push_back(static_cast<float>(real));
    script += lines;
  }
  game::InputScript replay;
  std::string error;
  ASSERT_TRUE(replay.Parse(script, "recorded", error)) << error;
  plat::RawInput raw;
  for (int f = 1; f <= frames; ++f) {
    SCOPED_TRACE(f);
    const double dt = replay.Apply(f, raw, 1.0);
    const plat::RawInput& want = fed[static_cast<size_t>(f - 1)];
    ASSERT_EQ(dt, dts[static_cast<size_t>(f - 1)]);
    ASSERT_EQ(raw.pointerDown, want.pointerDown);
    ASSERT_EQ(raw.pressEvent, want.pressEvent);
    ASSERT_EQ(raw.releaseEvent, want.releaseEvent);
    ASSERT_EQ(raw.pointer, want.pointer);
    ASSERT_EQ(raw.joystick, want.joystick);
    ASSERT_EQ(raw.axes, want.axes);
    ASSERT_EQ(raw.sliderSet, want.sliderSet);
    ASSERT_EQ(raw.slider, want.slider);
  }

  // The same through the level: a hold and release at uneven frame times,
  // played live and from the recording, ends in the same state.
  auto open = [](game::LevelSession& s) {
    game::SessionOptions o;
    o.assets = game::DefaultAssetsDir();
    o.level = "motorcycle";
    std::string err;
    EXPECT_TRUE(s.Open(o, err)) << err;
  };
  game::LevelSession played, replayed;
  open(played);
  open(replayed);
  game::LiveInput player;
  std::string recorded;
  for (int f = 1; f <= 240; ++f) {
    if (f == 20) player.Press();
    if (f == 100) player.Release();
    std::string lines;
    const float dt = static_cast<float>(1.0 / 60.0 + (unit(rng) - 0.5) * 0.012);
    const plat::RawInput in = player.TakeFrame(f, dt, lines);
    played.runtime().Frame(dt, in);
    recorded += lines;
  }
  game::InputScript again;
  ASSERT_TRUE(again.Parse(recorded, "recorded", error)) << error;
  plat::RawInput r2;
  for (int f = 1; f <= 240; ++f) replayed.runtime().Frame(again.Apply(f, r2, 1.0 / 60.0), r2);
  EXPECT_EQ(played.scene().stepCount(), replayed.scene().stepCount());
  EXPECT_EQ(plat::StateHash(played.scene()), plat::StateHash(replayed.scene()));
  EXPECT_EQ(played.scene().FindByPath("Bike")->parent(), nullptr) << "the release launched the bike";
}

// A scene that places its own light is lit by it while it is on, and by the
// sky alone once it is off; a scene without one keeps the built-in sun.
TEST_F(Offscreen, TheScenesLightLightsItUntilItGoesOut) {
  enum class Light { kNone, kRedOn, kRedOff };
  auto draw = [&](Light light) {
    testing_world::TestWorld w;
    w.scene.sky().color = {0.1f, 0.1f, 0.1f};
    w.AddCamera("cam")->SetLocalPosition({0.0f, 0.0f, -5.0f});
    auto* mr = w.Add("Card")->AddComponent<plat::MeshRenderer>();
    mr->size = {3.0f, 3.0f, 0.2f};
    if (light != Light::kNone) {
      // Shining straight along +z, onto the card's face.
      plat::SceneObject* lamp = w.Add("Lamp", nullptr, {0.0f, 0.0f, -8.0f});
      auto* l = lamp->AddComponent<plat::Light>();
      l->color = {1.0f, 0.0f, 0.0f};
      l->intensity = 1.0f;
      lamp->SetActive(light == Light::kRedOn);
    }
    const Image img = Draw(w.scene);
    return At(img, kW / 2, kH / 2);
  };
  const Rgb sun = draw(Light::kNone), red = draw(Light::kRedOn), off = draw(Light::kRedOff);
  EXPECT_GT(sun.g, 60) << "the built-in sun is white";
  EXPECT_GT(red.r, 200);
  EXPECT_LT(red.g, 60);
  EXPECT_LT(off.r, 60) << "with its light off the card shows only the dim sky's light";
  EXPECT_LE(std::abs(off.r - off.g), 4) << "and no red cast";
}
