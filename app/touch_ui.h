#pragma once
// What a phone player touches instead of keys: round buttons for restart,
// pause and the level menu over the level, and the level menu itself, a
// portrait list of every level with its title, name and a thumbnail.
// Layout is in the scene's screen pixels (origin bottom left), like the
// pointer; drawing goes through ImGui's foreground layer.

#include <functional>
#include <string>
#include <vector>

#include "app/catalogue.h"
#include "platform/render/overlay.h"

namespace game {

enum class TouchButton { kNone, kMenu, kPause, kRestart, kMute };

// Finger-sized: 84 px across on the 540 px wide phone screen (about 1 cm).
constexpr float kTouchButtonSize = 84.0f;

// The button's circle: centre and radius. Menu top left; mute, pause and
// restart top right, restart in the corner.
plat::Vec2 TouchButtonCentre(TouchButton b, const plat::Vec2& screen);
// The button under a finger at `p`; a little slack around each circle.
TouchButton HitTouchButton(const plat::Vec2& p, const plat::Vec2& screen);
void DrawTouchButtons(const plat::render::ScreenMap& map, const plat::Vec2& screen, bool paused,
                      TouchButton held, bool muted = false);

class LevelMenu {
 public:
  static constexpr int kClose = -2;  // the header's back arrow
  static constexpr int kNone = -1;

  void SetLevels(std::vector<CatalogueEntry> levels) { levels_ = std::move(levels); }
  const std::vector<CatalogueEntry>& levels() const { return levels_; }
  void Show(const std::string& current);
  void Hide() { visible_ = false; }
  bool visible() const { return visible_; }

  // A finger on the menu. Up returns the row tapped (down and up on the
  // same row, without dragging), kClose, or kNone; a drag scrolls the list.
  void Down(const plat::Vec2& p);
  void Move(const plat::Vec2& p);
  int Up(const plat::Vec2& p);

  // Row `i` as it sits now (scrolled), in scene pixels.
  plat::render::Rect RowRect(size_t i, const plat::Vec2& screen) const;
  plat::render::Rect CloseRect(const plat::Vec2& screen) const;
  float scroll() const { return scroll_; }

  // `thumbnail(i)` gives row i's texture, or 0 while it is not drawn yet;
  // `font` is the ImFont to write with (null: ImGui's current one).
  void Draw(const plat::render::ScreenMap& map, const plat::Vec2& screen, void* font,
            const std::function<unsigned(size_t)>& thumbnail);

 private:
  int RowAt(const plat::Vec2& p) const;
  float MaxScroll() const;

  std::vector<CatalogueEntry> levels_;
  std::string current_;
  bool visible_ = false;
  float scroll_ = 0.0f;
  plat::Vec2 screen_{540.0f, 960.0f};
  bool down_ = false, dragging_ = false;
  plat::Vec2 downAt_;
  float downScroll_ = 0.0f;
};

}  // namespace game
