/*
 * Places, hit-tests and draws the round buttons over a level and the scrolling level list.
 * Positions are worked out in scene pixels with y up and turned into surface pixels only for
 * drawing, so a tap is tested against the same layout the player sees. The list remembers the
 * screen size of its last Draw for its hit tests and scroll limit. A gesture runs Down, Move, Up,
 * and the press point and the scroll at that moment carry it from one call to the next.
 */
#include "app/touch_ui.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace game {

using plat::Vec2;
using plat::render::Rect;

namespace {

constexpr float kMargin = 18.0f;
constexpr float kHeader = 120.0f;   // the menu's title band
constexpr float kRowHeight = 200.0f;
constexpr float kRowGap = 14.0f;
constexpr float kDragSlop = 14.0f;  // a finger moving less than this is still a tap

// Surface y grows downwards, so the top left corner ImGui wants first is {x0, y1} of a scene
// rectangle.
ImVec2 At(const plat::render::ScreenMap& map, const Vec2& p) {
  const Vec2 s = map.ToSurface(p);
  return ImVec2(s.x, s.y);
}

}  // namespace

// On a 540 by 960 screen r is 42 and y is 900: menu at x 60, mute at 280, pause at 380, restart at
// 480. Centres 100 apart leave 16 px between the circles.
Vec2 TouchButtonCentre(TouchButton b, const Vec2& screen) {
  const float r = 0.5f * kTouchButtonSize, y = screen.y - kMargin - r;
  switch (b) {
    case TouchButton::kMenu: return {kMargin + r, y};
    case TouchButton::kRestart: return {screen.x - kMargin - r, y};
    case TouchButton::kPause: return {screen.x - kMargin - 3.0f * r - 16.0f, y};
    case TouchButton::kMute: return {screen.x - kMargin - 5.0f * r - 32.0f, y};
    case TouchButton::kNone: break;
  }
  // Far off the screen, so a distance test against it fails.
  return {-1e6f, -1e6f};
}

TouchButton HitTouchButton(const Vec2& p, const Vec2& screen) {
  // 42 + 10 = 52, slightly over half the 100 px between neighbours, so their reaches overlap by 4
  // px. There the earlier one in the loop wins: halfway between pause and restart counts as pause.
  const float reach = 0.5f * kTouchButtonSize + 10.0f;
  for (TouchButton b : {TouchButton::kMenu, TouchButton::kPause, TouchButton::kRestart, TouchButton::kMute}) {
    const Vec2 c = TouchButtonCentre(b, screen);
    const float dx = p.x - c.x, dy = p.y - c.y;
    if (dx * dx + dy * dy <= reach * reach) return b;
  }
  return TouchButton::kNone;
}

void DrawTouchButtons(const plat::render::ScreenMap& map, const Vec2& screen, bool paused, TouchButton held,
                      bool muted) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  // Icon offsets below are added to a surface point, so lengths are scaled by k and minus y is up.
  const float k = map.scale, r = 0.5f * kTouchButtonSize * k;
  const ImU32 ink = IM_COL32(255, 255, 255, 235);
  for (TouchButton b : {TouchButton::kMenu, TouchButton::kPause, TouchButton::kRestart, TouchButton::kMute}) {
    const ImVec2 c = At(map, TouchButtonCentre(b, screen));
    dl->AddCircleFilled(c, r, b == held ? IM_COL32(30, 110, 230, 230) : IM_COL32(0, 0, 0, 120), 40);
    dl->AddCircle(c, r, IM_COL32(255, 255, 255, 160), 40, 2.5f * k);
    const float u = r * 0.42f;  // icon half-size
    if (b == TouchButton::kMenu) {
      for (int i = -1; i <= 1; ++i)
        dl->AddRectFilled(ImVec2(c.x - u, c.y + i * u * 0.7f - 3.5f * k), ImVec2(c.x + u, c.y + i * u * 0.7f + 3.5f * k),
                          ink, 2.0f * k);
    } else if (b == TouchButton::kMute) {
      // A speaker; sound waves beside it, or a cross when muted.
      dl->AddRectFilled(ImVec2(c.x - u, c.y - u * 0.35f), ImVec2(c.x - u * 0.45f, c.y + u * 0.35f), ink, 1.5f * k);
      dl->AddTriangleFilled(ImVec2(c.x - u * 0.75f, c.y), ImVec2(c.x + u * 0.1f, c.y - u),
                            ImVec2(c.x + u * 0.1f, c.y + u), ink);
      if (muted) {
        dl->AddLine(ImVec2(c.x + u * 0.35f, c.y - u * 0.4f), ImVec2(c.x + u, c.y + u * 0.4f), ink, 5.0f * k);
        dl->AddLine(ImVec2(c.x + u * 0.35f, c.y + u * 0.4f), ImVec2(c.x + u, c.y - u * 0.4f), ink, 5.0f * k);
      } else {
        dl->PathArcTo(ImVec2(c.x + u * 0.1f, c.y), u * 0.5f, -0.8f, 0.8f, 10);
        dl->PathStroke(ink, 0, 4.0f * k);
        dl->PathArcTo(ImVec2(c.x + u * 0.1f, c.y), u * 0.9f, -0.8f, 0.8f, 14);
        dl->PathStroke(ink, 0, 4.0f * k);
      }
    } else if (b == TouchButton::kPause) {
      if (paused) {  // play: the way back
        dl->AddTriangleFilled(ImVec2(c.x - u * 0.7f, c.y - u), ImVec2(c.x - u * 0.7f, c.y + u),
                              ImVec2(c.x + u, c.y), ink);
      } else {
        dl->AddRectFilled(ImVec2(c.x - u * 0.75f, c.y - u), ImVec2(c.x - u * 0.2f, c.y + u), ink, 2.0f * k);
        dl->AddRectFilled(ImVec2(c.x + u * 0.2f, c.y - u), ImVec2(c.x + u * 0.75f, c.y + u), ink, 2.0f * k);
      }
    } else {
      // A circling arrow: most of a ring, and a head at its open end.
      dl->PathArcTo(c, u, -1.1f, 4.3f, 28);
      dl->PathStroke(ink, 0, 6.0f * k);
      // The ring covers 5.4 of a full turn's 6.28 radians. With y down, -1.1 is at the upper
      // right, where the head goes.
      const ImVec2 end(c.x + u * std::cos(-1.1f), c.y + u * std::sin(-1.1f));
      dl->AddTriangleFilled(ImVec2(end.x - u * 0.55f, end.y - u * 0.25f), ImVec2(end.x + u * 0.45f, end.y - u * 0.45f),
                            ImVec2(end.x + u * 0.05f, end.y + u * 0.55f), ink);
    }
  }
}

// ---------------------------------------------------------------- LevelMenu

void LevelMenu::Show(const std::string& current) {
  // Forgetting the old gesture means a finger already on the glass does nothing here until its
  // next Down. The scroll position is kept.
  current_ = current;
  visible_ = true;
  down_ = dragging_ = false;
}

// Ten rows on a 960 high screen take 10 * 214 + 14 = 2154 px, of which 840 show, so the limit is
// 1314. Three rows take 656, fit, and give 0.
float LevelMenu::MaxScroll() const {
  const float content = static_cast<float>(levels_.size()) * (kRowHeight + kRowGap) + kRowGap;
  return std::max(0.0f, content - (screen_.y - kHeader));
}

Rect LevelMenu::RowRect(size_t i, const Vec2& screen) const {
  Rect r;
  r.x0 = 24.0f;
  r.x1 = screen.x - 24.0f;
  // y1 is the top edge: unscrolled on a 960 high screen, row 0 spans 626 to 826 and row 1 starts
  // below it at 612. A larger scroll lifts them all.
  r.y1 = screen.y - kHeader - kRowGap - static_cast<float>(i) * (kRowHeight + kRowGap) + scroll_;
  r.y0 = r.y1 - kRowHeight;
  return r;
}

Rect LevelMenu::CloseRect(const Vec2& screen) const {
  return {0.0f, screen.y - kHeader, kHeader, screen.y};
}

// The header is tested first because scrolled rows pass beneath it, and a tap there must not open
// a hidden one.
int LevelMenu::RowAt(const Vec2& p) const {
  if (p.y > screen_.y - kHeader) return CloseRect(screen_).Contains(p) ? kClose : kNone;
  for (size_t i = 0; i < levels_.size(); ++i)
    if (RowRect(i, screen_).Contains(p)) return static_cast<int>(i);
  return kNone;
}

void LevelMenu::Down(const Vec2& p) {
  down_ = true;
  dragging_ = false;
  downAt_ = p;
  downScroll_ = scroll_;
}

void LevelMenu::Move(const Vec2& p) {
  if (!down_) return;
  // Measured from the press, not the last move: a finger that overshoots an end must come back
  // that far before the list moves again. Only vertical travel counts, and once dragging starts,
  // returning to the press point does not make it a tap.
  const float dy = p.y - downAt_.y;
  if (!dragging_ && std::fabs(dy) < kDragSlop) return;
  dragging_ = true;
  // The list follows the finger: pushing it up brings later rows in.
  scroll_ = std::clamp(downScroll_ + dy, 0.0f, MaxScroll());
}

int LevelMenu::Up(const Vec2& p) {
  if (!down_) return kNone;
  down_ = false;
  if (dragging_) return kNone;
  // Without a drag the scroll has not changed since Down, so both points are looked up in the same
  // layout.
  const int at = RowAt(p);
  return at == RowAt(downAt_) ? at : kNone;
}

void LevelMenu::Draw(const plat::render::ScreenMap& map, const Vec2& screen, void* uiFont,
                     const std::function<unsigned(size_t)>& thumbnail) {
  // Kept for RowAt and MaxScroll, which get no screen size from their callers.
  screen_ = screen;
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float k = map.scale;
  ImFont* font = uiFont ? static_cast<ImFont*>(uiFont) : ImGui::GetFont();
  dl->AddRectFilled(At(map, {0.0f, screen.y}), At(map, {screen.x, 0.0f}), IM_COL32(24, 30, 44, 250));
  for (size_t i = 0; i < levels_.size(); ++i) {
    const Rect r = RowRect(i, screen);
    if (r.y0 > screen.y - kHeader || r.y1 < 0.0f) continue;
    const bool current = levels_[i].name == current_;
    // Rows partly past the header's edge are still drawn, so they are cut off there.
    dl->PushClipRect(At(map, {0.0f, screen.y - kHeader}), At(map, {screen.x, 0.0f}), true);
    dl->AddRectFilled(At(map, {r.x0, r.y1}), At(map, {r.x1, r.y0}),
                      current ? IM_COL32(50, 90, 160, 255) : IM_COL32(44, 52, 72, 255), 16.0f * k);
    // The thumbnail is the phone screen at a ninth of its area.
    const float th = kRowHeight - 24.0f, tw = th * screen.x / screen.y;
    const Vec2 t0{r.x0 + 12.0f, r.y1 - 12.0f}, t1{r.x0 + 12.0f + tw, r.y0 + 12.0f};
    // An empty callback is treated like a texture of 0: a plain block holds the place.
    if (unsigned tex = thumbnail ? thumbnail(i) : 0u)
      dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex)), At(map, t0), At(map, t1));
    else
      dl->AddRectFilled(At(map, t0), At(map, t1), IM_COL32(70, 80, 100, 255));
    // On a 540 by 960 screen this is 24 + 12 + 99 + 22 = 157, leaving 347 px for a line before it
    // wraps.
    const float tx = t1.x + 22.0f;
    dl->AddText(font, 34.0f * k, At(map, {tx, r.y1 - 24.0f}), IM_COL32(255, 255, 255, 255),
                levels_[i].title.c_str(), nullptr, (r.x1 - tx - 12.0f) * k);
    // How to play, between the title and the file's name.
    if (!levels_[i].hint.empty()) {
      const float wrap = (r.x1 - tx - 12.0f) * k;
      // Measured at the scaled font size, then divided by k to return to scene pixels. A one-line
      // title is 34 high and puts the hint 66 below the row's top; a second line pushes it to 100.
      const float titleH = font->CalcTextSizeA(34.0f * k, 1e9f, wrap, levels_[i].title.c_str()).y / k;
      dl->AddText(font, 24.0f * k, At(map, {tx, r.y1 - 24.0f - titleH - 8.0f}), IM_COL32(255, 215, 80, 255),
                  levels_[i].hint.c_str(), nullptr, wrap);
    }
    dl->AddText(font, 22.0f * k, At(map, {tx, r.y0 + 40.0f}), IM_COL32(170, 185, 210, 255),
                levels_[i].name.c_str());
    dl->PopClipRect();
  }
  // The header stays put over the scrolling list.
  dl->AddRectFilled(At(map, {0.0f, screen.y}), At(map, {screen.x, screen.y - kHeader}), IM_COL32(16, 20, 30, 255));
  // The middle of CloseRect, whose whole square takes the tap, not just the arrow.
  const ImVec2 c = At(map, {kHeader * 0.5f, screen.y - kHeader * 0.5f});
  const float u = 22.0f * k;
  dl->AddTriangleFilled(ImVec2(c.x - u, c.y), ImVec2(c.x + u * 0.6f, c.y - u), ImVec2(c.x + u * 0.6f, c.y + u),
                        IM_COL32(255, 255, 255, 235));
  dl->AddText(font, 44.0f * k, At(map, {kHeader, screen.y - kHeader * 0.5f + 26.0f}), IM_COL32(255, 255, 255, 255),
              "Levels");
}

}  // namespace game
