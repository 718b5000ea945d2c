// The level catalogue (assets/menu.json) and the contact sheets drawn from
// it: every listed level opens, its scripts exist, its main character is in
// view at the start and its pictures show something.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/asset_files.h"
#include "app/catalogue.h"
#include "app/contact_sheet.h"
#include "app/input_script.h"
#include "app/session.h"
#include "platform/render/gl_context.h"
#include "platform/render/scene_view.h"

namespace {

// Each level gets its own session, so nothing carries over from one to the next. The ASSERTs end
// the whole test, since later steps need an open level, while the EXPECTs let the remaining
// scripts and levels still be checked.
TEST(Catalogue, EveryLevelOpensWithItsScriptsAndItsMainCharacterInView) {
  const std::string assets = game::DefaultAssetsDir();
  std::vector<game::CatalogueEntry> entries;
  std::string error;
  ASSERT_TRUE(game::LoadCatalogue(assets, entries, error)) << error;
  ASSERT_FALSE(entries.empty());
  for (const game::CatalogueEntry& e : entries) {
    SCOPED_TRACE(e.name);
    game::LevelSession session;
    game::SessionOptions so;
    so.assets = assets;
    so.level = e.name;
    ASSERT_TRUE(session.Open(so, error)) << error;
    EXPECT_FALSE(e.scripts.empty()) << "no input scripts listed";
    for (const auto& [script, frames] : e.scripts) {
      game::InputScript s;
      EXPECT_TRUE(s.LoadFile(assets + "/scripts/" + script + ".txt", error)) << error;
    }
    plat::RawInput raw;
    // The view is judged after one frame of 1/60 s with default input, so the main character has
    // to be visible before any script could act.
    session.runtime().Frame(1.0 / 60.0, raw);
    std::string why;
    EXPECT_TRUE(game::FocusInView(session.scene(), e.focus, why)) << why;
  }
}

// On every frame a contact sheet draws, the main character is on screen and
// nothing of the runner's UI sits over it: no round button, hint, cue or
// banner (the stick is drawn only under a finger).
TEST(Catalogue, NoButtonHintOrBannerCoversTheMainCharacterOnAnyListedFrame) {
  const std::string assets = game::DefaultAssetsDir();
  std::vector<game::CatalogueEntry> entries;
  std::string error;
  ASSERT_TRUE(game::LoadCatalogue(assets, entries, error)) << error;
  for (const game::CatalogueEntry& e : entries)
    for (const auto& [script, frames] : e.scripts) {
      game::InputScript input;
      ASSERT_TRUE(input.LoadAsset(assets, script, error)) << error;
      game::LevelSession session;
      game::SessionOptions so;
      so.assets = assets;
      so.level = e.name;
      ASSERT_TRUE(session.Open(so, error)) << error;
      plat::RawInput raw;
      for (int64_t want : frames) {
        while (session.scene().frameCount() < want) {
          const int64_t f = session.scene().frameCount() + 1;
          const double dt = input.Apply(f, raw, 1.0 / 60.0);
          session.PlayFrame(dt, raw);
        }
        plat::Vec2 at;
        std::string why;
        // Off screen is allowed once the level has moved on (a thrown
        // rider, a removed ship); the start is checked above.
        if (!game::FocusOnScreen(session.scene(), e.focus, at, why)) continue;
        const std::string over = game::UiCovering(session.scene(), session.guide(), at, nullptr);
        EXPECT_EQ(over, "") << e.name << " " << script << " frame " << want << ": " << e.focus << " at ("
                            << at.x << ", " << at.y << ") is under " << over;
      }
    }
}

// A missing menu.json counts as success with an empty list; one that is there but malformed fails
// with the path of the faulty value.
TEST(Catalogue, ABadEntrySaysWhereAndAMissingFileIsEmpty) {
  const std::string dir = ::testing::TempDir() + "catalogue";
  std::filesystem::create_directories(dir);
  std::vector<game::CatalogueEntry> entries;
  std::string error;
  // The temp folder can outlive a run, and a menu.json left in it would defeat the missing-file
  // check.
  std::filesystem::remove(dir + "/menu.json");
  EXPECT_TRUE(game::LoadCatalogue(dir, entries, error)) << error;
  EXPECT_TRUE(entries.empty());
  struct Case {
    const char* json;
    const char* error;
  };
  const Case cases[] = {
      {R"({"levels": {}})", "menu.json: levels: expected an array of levels"},
      {R"({"levels": [{"name": "../x", "focus": "A"}]})", "menu.json: levels[0].name: \"../x\" is not a valid name"},
      {R"({"levels": [{"name": "a"}]})", "menu.json: levels[0].focus: expected the path of the main character"},
      {R"({"levels": [{"name": "a", "focus": "A"}, {"name": "a", "focus": "A"}]})",
       "menu.json: levels[1].name: \"a\" is listed twice"},
      {R"({"levels": [{"name": "a", "focus": "A", "scripts": {"s": [5, 5]}}]})",
       "menu.json: levels[0].scripts.s: frames must rise, got 5 after 5"},
      {R"({"levels": [{"name": "a", "focus": "A", "scripts": {"s": [0]}}]})",
       "menu.json: levels[0].scripts.s: frames are whole numbers from 1, got 0"},
  };
  for (const Case& c : cases) {
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadCatalogue reads it.
    std::ofstream(dir + "/menu.json") << c.json;
    EXPECT_FALSE(game::LoadCatalogue(dir, entries, error)) << c.json;
    EXPECT_EQ(error, c.error);
    // Failure is all or nothing: in the duplicate case levels[0] is valid by itself, yet it must
    // not stay in the list.
    EXPECT_TRUE(entries.empty());
  }
  // Extra keys are the writer's own and do not stop the menu.
  std::ofstream(dir + "/menu.json") << R"({"levels": [{"name": "a", "focus": "A", "thumb": 3}]})";
  ASSERT_TRUE(game::LoadCatalogue(dir, entries, error)) << error;
  ASSERT_EQ(entries.size(), 1u);
  // With no title given, the name stands in for it.
  EXPECT_EQ(entries[0].title, "a");
}

TEST(ContactSheet, BlankMeansOneColourAlmostEverywhere) {
  plat::render::Image img;
  img.width = 100;
  img.height = 100;
  img.rgba.assign(100 * 100 * 4, 200);
  EXPECT_TRUE(game::LooksBlank(img));
  // Index (y * 100 + x) * 4 is a pixel's red byte. Ten columns of 100 rows change 1,000 of the
  // 10,000 pixels from 200 to 20, enough to stop the image counting as blank.
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 10; ++x) img.rgba[(y * 100 + x) * 4] = 20;  // a tenth of it red-less
  EXPECT_FALSE(game::LooksBlank(img));
}

// The start frame of each level's first script, drawn as the sheet draws it.
TEST(ContactSheet, EveryLevelsStartFrameShowsSomethingAndTheSheetHasARowPerScript) {
  // The final 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  plat::render::GlContext ctx;
  plat::render::ContextOptions co;
  co.width = 270;
  co.height = 480;
  co.offscreen = true;
  co.vsync = false;
  std::string error;
  // A machine without a usable context skips the test; past this point every failure is a real
  // one.
  if (!ctx.Create(co, error)) GTEST_SKIP() << "no GL ES 3 context can be created here: " << error;
  const std::string assets = game::DefaultAssetsDir();
  plat::render::SceneView view;
  ASSERT_TRUE(view.Init(game::OpenAssets(assets), nullptr, ctx.glContext(), error)) << error;
  std::vector<game::CatalogueEntry> entries;
  ASSERT_TRUE(game::LoadCatalogue(assets, entries, error)) << error;
  // Taken by value because the scripts are cut down below.
  for (game::CatalogueEntry e : entries) {
    SCOPED_TRACE(e.name);
    // Must come before resize(1), which would turn an empty list into one nameless script.
    ASSERT_FALSE(e.scripts.empty());
    e.scripts.resize(1);
    // Only frame 1 is drawn, hence exactly one shot per level.
    e.scripts[0].second = {1};
    std::vector<game::SheetShot> shots;
    ASSERT_TRUE(game::DrawShots(assets, e, view, 270, 480, shots, error)) << error;
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_FALSE(game::LooksBlank(shots[0].image));
    // Two scripts of two and one frames: two rows, two columns of half-size tiles.
    std::vector<game::SheetShot> three = {shots[0], shots[0], shots[0]};
    // The first two shots keep the same script name and so share a row; this one starts the second
    // row.
    three[2].script = "other";
    const plat::render::Image sheet = game::ComposeSheet(three);
    // Tiles are 270 / 2 = 135 wide and 480 / 2 = 240 high, with 6 pixels before, between and after
    // them: 288 by 498 in all.
    EXPECT_EQ(sheet.width, 2 * 135 + 3 * 6);
    EXPECT_EQ(sheet.height, 2 * 240 + 3 * 6);
  }
  // The view is shut down while ctx, declared before it, still exists.
  view.Shutdown();
}

}  // namespace
