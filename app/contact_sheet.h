#pragma once
// Contact sheets: every catalogued level played headless with each of its
// input scripts, the listed frames drawn offscreen, one picture per level
// (a row per script, a column per frame) for docs/images/LEVEL.png.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "app/level_guide.h"
#include "platform/render/image.h"
#include "platform/scene/scene.h"

namespace plat::render {
class SceneView;
}

namespace game {

class LevelSession;

struct SheetShot {
  std::string script;
  int64_t frame = 0;
  plat::render::Image image;  // the phone screen, captioned
};

// Where `focus` (an object path) is inside the scene's view camera picture:
// false when the object is missing, behind the camera or off the screen.
bool FocusInView(plat::Scene& scene, const std::string& focus, std::string& why);

// Where `focus` shows on the scene's screen (pixels, origin bottom left):
// false when it is missing, behind the camera or off the screen.
bool FocusOnScreen(plat::Scene& scene, const std::string& focus, plat::Vec2& at, std::string& why);

// What of the runner's UI covers the screen point `at` at this moment: a
// round button, the hint, the cue or the banner ("" when nothing does).
std::string UiCovering(const plat::Scene& scene, const GuideState& guide, const plat::Vec2& at, void* font);

// Under 2% of the pixels differ from the most common colour by more than a
// little: a picture of nothing (an empty sky, a missing camera).
bool LooksBlank(const plat::render::Image& image);

// Plays each script of `entry` and draws its frames at `width` x `height`,
// with the on-screen UI as the window draws it (`nextTitle`: the level the
// outcome banner's "Next level" leads to).
bool DrawShots(const std::string& assets, const CatalogueEntry& entry, plat::render::SceneView& view,
               int width, int height, std::vector<SheetShot>& out, std::string& error,
               const std::string& nextTitle = "");

// The title of the level after `level` in the menu's order.
std::string NextLevelTitle(const std::string& assets, const std::string& level);

// One picture of the session as the player sees it now: the scene, the
// level's own UI and the runner's (buttons, hint, banner), offscreen at
// `width` x `height`; `caption`, if any, in a band at the top.
bool DrawPlayerView(plat::render::SceneView& view, LevelSession& session, int width, int height,
                    const std::string& caption, const std::string& nextTitle, plat::render::Image& out,
                    std::string& error);

// The shots at half size on one sheet: a row per script, a column per frame.
plat::render::Image ComposeSheet(const std::vector<SheetShot>& shots);

// `game --contact-sheet DIR [--level NAME]`: DIR/LEVEL.png for each
// catalogued level (or the one named). Returns the process exit code.
int RunContactSheet(const std::string& assets, const std::string& outDir, const std::string& onlyLevel,
                    std::ostream& log, std::ostream& err);

}  // namespace game
