/*
 * Replays levels from their input scripts and turns chosen frames into pictures. RunContactSheet
 * loads the catalogue, creates one offscreen context and one view, and for each level passes the
 * shots from DrawShots to ComposeSheet and writes the result as a PNG. DrawShots steps a session
 * to each wanted frame and has DrawPlayerView render it, so the GL context must exist before
 * either is called. The remaining functions answer questions about a picture: whether the main
 * character is in view, what UI covers a point, and whether an image is practically empty.
 */
#include "app/contact_sheet.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <ostream>

#include "app/asset_files.h"
#include "app/guide_ui.h"
#include "app/touch_ui.h"
#include "app/input_script.h"
#include "app/session.h"
#include "platform/render/capture.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/render/scene_view.h"
#include "platform/assets/scene_loader.h"

namespace game {

using plat::render::Image;

// FocusInView goes first because its success proves that the object exists, the camera is valid
// and w is positive. The lookup and projection repeated here rely on that and check nothing again.
bool FocusOnScreen(plat::Scene& scene, const std::string& focus, plat::Vec2& at, std::string& why) {
  if (!FocusInView(scene, focus, why)) return false;
  const plat::Vec2 screen = scene.settings().screenSize;
  const plat::render::ViewSetup v = plat::render::ComputeView(scene, screen.x / screen.y);
  float w = 0.0f;
  const plat::Vec3 ndc = plat::render::ProjectToNdc(v.viewProj, scene.FindByPath(focus)->position(), &w);
  // Maps -1..1 to pixels: on a screen 540 wide, ndc.x 0.5 becomes 0.75 * 540 = 405.
  at = {(ndc.x * 0.5f + 0.5f) * screen.x, (ndc.y * 0.5f + 0.5f) * screen.y};
  return true;
}

// Tests run in a fixed order and the first hit names the cover, so a point under both a button and
// the hint reports the button.
std::string UiCovering(const plat::Scene& scene, const GuideState& guide, const plat::Vec2& at, void* font) {
  const plat::Vec2 screen = scene.settings().screenSize;
  if (HitTouchButton(at, screen) != TouchButton::kNone) return "a round button";
  if (guide.hintVisible() && HintRect(screen, guide.hint(), font).Contains(at)) return "the hint";
  if (guide.bannerVisible() && BannerRect(screen, BannerOnTop(guide)).Contains(at)) return "the banner";
  // The point's y counts up from the bottom while ReservedTop is a height taken from the top: with
  // 960 and 100 reserved, any y above 860 is covered.
  if (!guide.cue().empty() && at.y > screen.y - ReservedTop(screen, guide, font)) return "the cue";
  return "";
}

bool FocusInView(plat::Scene& scene, const std::string& focus, std::string& why) {
  plat::SceneObject* o = scene.FindByPath(focus);
  if (!o) {
    why = "no object at \"" + focus + "\"";
    return false;
  }
  const plat::Vec2 screen = scene.settings().screenSize;
  const plat::render::ViewSetup v = plat::render::ComputeView(scene, screen.x / screen.y);
  if (!v.valid) {
    why = "no active camera";
    return false;
  }
  float w = 0.0f;
  const plat::Vec3 ndc = plat::render::ProjectToNdc(v.viewProj, o->position(), &w);
  // A point behind the camera can still divide to coordinates within -1..1, so the sign of w has
  // to be tested too.
  if (w <= 0.0f || std::fabs(ndc.x) > 1.0f || std::fabs(ndc.y) > 1.0f) {
    why = focus + " is outside the view (" + plat::FormatFloat(ndc.x) + ", " + plat::FormatFloat(ndc.y) +
          (w <= 0.0f ? ", behind the camera)" : ")");
    return false;
  }
  return true;
}

// Works in two passes: the first counts coarse colours to find the commonest, the second counts
// the pixels that stand clearly apart from it. An image without pixels is blank.
bool LooksBlank(const Image& image) {
  if (image.empty()) return true;
  std::map<uint32_t, size_t> counts;  // colours to 5 bits a channel
  auto key = [](const uint8_t* p) {
    return static_cast<uint32_t>((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
  };
  const size_t n = static_cast<size_t>(image.width) * image.height;
  for (size_t i = 0; i < n; ++i) ++counts[key(&image.rgba[i * 4])];
  uint32_t common = 0;
  size_t best = 0;
  // The comparison is strict and the map is ordered, so on a tie the lowest key wins and the
  // result is repeatable.
  for (const auto& [k, c] : counts)
    if (c > best) best = c, common = k;
  const int r = static_cast<int>(common >> 10 & 31), g = static_cast<int>(common >> 5 & 31),
            b = static_cast<int>(common & 31);
  size_t differ = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* p = &image.rgba[i * 4];
    // Distance is summed over the channels in 5-bit steps, each worth 8 of the 256 levels. A pixel
    // three steps away in total still counts as the common colour; four steps differ.
    const int d = std::abs((p[0] >> 3) - r) + std::abs((p[1] >> 3) - g) + std::abs((p[2] >> 3) - b);
    if (d > 3) ++differ;
  }
  // Multiplying by 50 tests for 2% without fractions: a 540x960 picture has 518400 pixels, so it
  // is blank with fewer than 10368 differing ones.
  return differ * 50 < n;
}

bool DrawPlayerView(plat::render::SceneView& view, LevelSession& session, int width, int height,
                    const std::string& caption, const std::string& nextTitle, Image& out, std::string& error) {
  plat::render::OffscreenTarget target;
  if (!target.Create(width, height, error)) return false;
  target.Bind();
  plat::Scene& scene = session.scene();
  void* font = view.overlay().uiFont();
  const plat::Vec2 screen = scene.settings().screenSize;
  view.Draw(scene, width, height, 1.0f / 60.0f, PlaybackControls(scene, session.guide(), font), [&] {
    const plat::render::UiFrame ui =
        plat::render::MapUi(screen, static_cast<float>(width), static_cast<float>(height));
    DrawPlayerUi(ui.map, ui.screen, font, session.guide(), nextTitle);
    if (caption.empty()) return;
    // Along the bottom edge: the buttons and the hint have the top.
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    // Text and band scale with the picture: at height 960 the text is about 28 pixels high and the
    // band about 42.
    const float px = static_cast<float>(height) / 34.0f, h = static_cast<float>(height);
    dl->AddRectFilled(ImVec2(0, h - px * 1.5f), ImVec2(static_cast<float>(width), h), IM_COL32(0, 0, 0, 150));
    dl->AddText(ImGui::GetFont(), px, ImVec2(px * 0.4f, h - px * 1.25f), IM_COL32(255, 255, 255, 255),
                caption.c_str());
  });
  // Must come before the default framebuffer is bound again, since the pixels are read from the
  // target bound above.
  out = plat::render::ReadPixels(width, height);
  plat::render::BindDefaultFramebuffer();
  return true;
}

std::string NextLevelTitle(const std::string& assets, const std::string& level) {
  std::string error;
  const std::vector<CatalogueEntry> levels = MenuLevels(assets, error);
  if (levels.empty()) return level;
  size_t i = 0;
  while (i < levels.size() && levels[i].name != level) ++i;
  // Wraps round, so the last level leads to the first. A level that is not in the list also gives
  // the first title.
  return levels[i < levels.size() ? (i + 1) % levels.size() : 0].title;
}

// Each script gets a fresh session, so one script's play cannot affect another's. A failure
// returns at once, leaving in out the shots already taken.
bool DrawShots(const std::string& assets, const CatalogueEntry& entry, plat::render::SceneView& view,
               int width, int height, std::vector<SheetShot>& out, std::string& error,
               const std::string& nextTitle) {
  out.clear();
  for (const auto& [script, frames] : entry.scripts) {
    InputScript input;
    if (!input.LoadAsset(assets, script, error)) return false;
    LevelSession session;
    SessionOptions so;
    so.assets = assets;
    so.level = entry.name;
    // Played at the phone's size whatever the picture's: taps in the
    // scripts are in its pixels.
    so.screenSize = {540.0f, 960.0f};
    if (!session.Open(so, error)) return false;
    plat::RawInput raw;
    for (int64_t want : frames) {
      // The session carries on between wanted frames instead of restarting: for 1, 60, 110 it
      // plays 1, then 59 more, then 50 more. This is why the catalogue insists on rising frames.
      while (session.scene().frameCount() < want) {
        const int64_t f = session.scene().frameCount() + 1;
        const double dt = input.Apply(f, raw, 1.0 / 60.0);
        session.PlayFrame(dt, raw);
      }
      SheetShot shot;
      shot.script = script;
      shot.frame = want;
      if (!DrawPlayerView(view, session, width, height, script + "  frame " + std::to_string(want), nextTitle,
                          shot.image, error))
        return false;
      out.push_back(std::move(shot));
    }
  }
  return true;
}

Image ComposeSheet(const std::vector<SheetShot>& shots) {
  Image sheet;
  if (shots.empty()) return sheet;
  // Tile size comes from the first shot alone, so all shots must share its size; the averaging
  // below reads every one at these coordinates.
  const int tw = shots[0].image.width / 2, th = shots[0].image.height / 2, gap = 6;
  std::vector<std::string> rows;
  std::map<std::string, int> columns;
  for (const SheetShot& s : shots) {
    // Rows keep the order in which scripts first appear. The columns map sorts by name, but only
    // its largest count is used.
    if (std::find(rows.begin(), rows.end(), s.script) == rows.end()) rows.push_back(s.script);
    ++columns[s.script];
  }
  int cols = 0;
  for (const auto& kv : columns) cols = std::max(cols, kv.second);
  // A gap goes on both sides of each tile: three columns of 270 need 3 * 270 + 4 * 6 = 834 pixels.
  sheet.width = cols * tw + (cols + 1) * gap;
  sheet.height = static_cast<int>(rows.size()) * th + (static_cast<int>(rows.size()) + 1) * gap;
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);
  // Only the three colour bytes are darkened; alpha keeps the 255 from the fill, so the sheet is
  // opaque.
  for (size_t i = 0; i < sheet.rgba.size(); i += 4) sheet.rgba[i] = sheet.rgba[i + 1] = sheet.rgba[i + 2] = 40;
  std::map<std::string, int> placed;
  for (const SheetShot& s : shots) {
    const int row = static_cast<int>(std::find(rows.begin(), rows.end(), s.script) - rows.begin());
    const int col = placed[s.script]++;
    const int x0 = gap + col * (tw + gap), y0 = gap + row * (th + gap);
    // Each tile pixel averages a 2x2 block of the shot.
    for (int y = 0; y < th; ++y)
      for (int x = 0; x < tw; ++x) {
        uint8_t* d = &sheet.rgba[(static_cast<size_t>(y0 + y) * sheet.width + x0 + x) * 4];
        for (int c = 0; c < 3; ++c) {
          int sum = 0;
          for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) sum += s.image.at(2 * x + dx, 2 * y + dy)[c];
          // Adding 2 rounds to nearest: a sum of 10, an average of 2.5, gives 3 instead of 2.
          d[c] = static_cast<uint8_t>((sum + 2) / 4);
        }
      }
  }
  return sheet;
}

// Returns 0 on success, 2 for an unlisted level, 3 when the catalogue or a level fails, and 4 for
// a context, view or PNG failure. A failing level does not stop the others, and the last failure
// decides the code.
int RunContactSheet(const std::string& assets, const std::string& outDir, const std::string& onlyLevel,
                    std::ostream& log, std::ostream& err) {
  std::vector<CatalogueEntry> entries;
  std::string error;
  if (!LoadCatalogue(assets, entries, error)) {
    err << "game: " << error << "\n";
    return 3;
  }
  if (!onlyLevel.empty()) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const CatalogueEntry& e) { return e.name != onlyLevel; }),
                  entries.end());
    if (entries.empty()) {
      err << "game: --contact-sheet: level \"" << onlyLevel << "\" is not in menu.json\n";
      return 2;
    }
  }
  std::error_code ec;
  // The error code is not looked at here: a folder that cannot be made shows up when WritePng
  // fails.
  std::filesystem::create_directories(outDir, ec);
  plat::render::GlContext ctx;
  plat::render::ContextOptions co;
  co.offscreen = true;
  co.vsync = false;
  if (!ctx.Create(co, error)) {
    err << "game: --contact-sheet: " << error << "\n";
    return 4;
  }
  plat::render::SceneView view;
  if (!view.Init(OpenAssets(assets), nullptr, ctx.glContext(), error)) {
    err << "game: --contact-sheet: " << error << "\n";
    return 4;
  }
  int code = 0;
  for (const CatalogueEntry& e : entries) {
    std::vector<SheetShot> shots;
    if (e.scripts.empty()) {
      log << e.name << ": no scripts listed, no sheet\n";
      continue;
    }
    if (!DrawShots(assets, e, view, 540, 960, shots, error, NextLevelTitle(assets, e.name))) {
      err << "game: " << e.name << ": " << error << "\n";
      code = 3;
      continue;
    }
    const std::string path = outDir + "/" + e.name + ".png";
    if (!plat::render::WritePng(path, ComposeSheet(shots), error)) {
      err << "game: " << error << "\n";
      code = 4;
      continue;
    }
    log << path << ": " << shots.size() << " frames\n";
  }
  // Runs while ctx is still alive, as releasing GL resources needs their context.
  view.Shutdown();
  return code;
}

}  // namespace game
