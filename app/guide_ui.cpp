/*
 * Lays out and draws the overlay a player sees over a level: hint plate, cue plate, pointer arrow,
 * ending banner and pause panel. The rect functions work in scene pixels with y upward, and
 * drawing converts them through the ScreenMap, so hit tests and pictures share one layout.
 * ButtonBand gives the upper limit from which the hint, the cue and a top banner hang. DrawGuide
 * only reads the GuideState, while ReservedTop turns the same stacking into a height that
 * PlaybackControls hands on.
 */
#include "app/guide_ui.h"

#include <imgui.h>

#include <algorithm>

#include "app/touch_ui.h"
#include "platform/scene/components.h"

namespace game {

using plat::Vec2;
using plat::render::Rect;

namespace {

constexpr float kSide = 24.0f;      // side margin of every plate
constexpr float kHintPx = 30.0f;    // hint text size, scene pixels
// Space between a plate's edge and its text. HintRect and DrawGuide both subtract it, so the hint
// wraps at the same width when measured and when drawn.
constexpr float kHintPad = 14.0f;

ImVec2 At(const plat::render::ScreenMap& map, const Vec2& p) {
  const Vec2 s = map.ToSurface(p);
  return ImVec2(s.x, s.y);
}

// The font travels as void*, which keeps ImGui types out of the header's signatures. Null means
// ImGui's current font, and that needs a live context.
ImFont* Font(void* font) { return font ? static_cast<ImFont*>(font) : ImGui::GetFont(); }

// Text size in scene pixels, wrapped to `width` scene pixels.
Vec2 Measure(void* font, float px, float width, const std::string& text) {
  // The full width is returned, not the text's own; a 30 px hint counts as 36 high.
  if (!ImGui::GetCurrentContext()) return {width, px * 1.2f};  // no UI (a test): one line
  // Laid out before the first frame of an offscreen picture, when the
  // glyphs may not be built yet.
  if (!ImGui::GetIO().Fonts->IsBuilt()) ImGui::GetIO().Fonts->Build();
  // The result is in the units of the arguments, so layout passes scene pixels and drawing passes
  // surface pixels. The 1e9 lifts the cut-off width; only `width` breaks lines.
  const ImVec2 s = Font(font)->CalcTextSizeA(px, 1e9f, width, text.c_str());
  return {s.x, s.y};
}

void Plate(ImDrawList* dl, const plat::render::ScreenMap& map, const Rect& r, ImU32 fill, ImU32 edge) {
  const float k = map.scale;
  // Scene y grows upward and ImGui's downward, so the upper left corner is (x0, y1). At converts
  // points only, hence the radius and line width are scaled by hand.
  dl->AddRectFilled(At(map, {r.x0, r.y1}), At(map, {r.x1, r.y0}), fill, 18.0f * k);
  dl->AddRect(At(map, {r.x0, r.y1}), At(map, {r.x1, r.y0}), edge, 18.0f * k, 0, 2.5f * k);
}

// Centred text with its top at `top` (scene y), wrapped to `width`; returns its height.
float Centred(ImDrawList* dl, const plat::render::ScreenMap& map, void* font, float px, const Vec2& screen,
              float top, float width, ImU32 colour, const std::string& text) {
  const float k = map.scale;
  // Measured at the size ImGui will draw, then divided by k again, so callers can subtract the
  // returned height from a scene y.
  const Vec2 size = Measure(font, px * k, width * k, text);
  const float x = 0.5f * screen.x - 0.5f * size.x / k;
  dl->AddText(Font(font), px * k, At(map, {x, top}), colour, text.c_str(), nullptr, width * k);
  return size.y / k;
}

}  // namespace

// A height counted down from the top edge, not a y: callers use screen.y minus it. A button 80
// high centred 60 below the top would give 60 + 40 + 12 = 112.
float ButtonBand(const Vec2& screen) {
  const Vec2 c = TouchButtonCentre(TouchButton::kMenu, screen);
  return screen.y - (c.y - 0.5f * kTouchButtonSize) + 12.0f;
}

Rect HintRect(const Vec2& screen, const std::string& hint, void* font) {
  if (hint.empty()) return {};
  // On a screen 720 wide the text gets 720 - 76 = 644, the same as DrawGuide's plate width of 672
  // less two pads.
  const float width = screen.x - 2.0f * (kSide + kHintPad);
  const float h = Measure(font, kHintPx, width, hint).y + 2.0f * kHintPad;
  const float top = screen.y - ButtonBand(screen);
  return {kSide, top - h, screen.x - kSide, top};
}

float ReservedTop(const Vec2& screen, const GuideState& guide, void* font) {
  float top = ButtonBand(screen);
  if (guide.hintVisible()) {
    const Rect r = HintRect(screen, guide.hint(), font);
    // Replaces the band instead of adding to it, since the hint already hangs from the band. A
    // plate ending at y 1000 on a 1280 screen reserves 288.
    top = screen.y - r.y0 + 8.0f;
  }
  if (!guide.cue().empty()) top += Measure(font, 46.0f, screen.x, guide.cue()).y + 2.0f * kHintPad + 18.0f;
  // Assigned, not added, because a top banner also starts at the band. A low banner leaves the
  // value alone.
  if (guide.bannerVisible() && BannerOnTop(guide)) top = screen.y - BannerRect(screen, true).y0 + 8.0f;
  return top;
}

Rect BannerRect(const Vec2& screen, bool top) {
  // Low on the screen, so the finale (mostly framed in the middle) plays on
  // above it; the stick and the slider are not needed any more.
  const float h = 236.0f, bottom = top ? screen.y - ButtonBand(screen) - h : 0.06f * screen.y;
  return {kSide, bottom, screen.x - kSide, bottom + h};
}

bool BannerOnTop(const GuideState& guide) { return guide.outcome() && guide.outcome()->top; }

Rect BannerButtonRect(BannerButton b, const Vec2& screen, bool top) {
  const Rect r = BannerRect(screen, top);
  const float gap = 20.0f, h = 84.0f, y0 = r.y0 + 20.0f;
  // Two equal buttons with 26 at the sides and 20 between. On a screen 720 wide each is 300: Again
  // spans 50 to 350, Next 370 to 670.
  const float w = 0.5f * (r.x1 - r.x0 - 2.0f * 26.0f - gap);
  if (b == BannerButton::kAgain) return {r.x0 + 26.0f, y0, r.x0 + 26.0f + w, y0 + h};
  if (b == BannerButton::kNext) return {r.x1 - 26.0f - w, y0, r.x1 - 26.0f, y0 + h};
  return {};
}

// Does not ask whether the banner is up, so the caller must. `top` has to match BannerOnTop, or
// the tested rects are not the drawn ones.
BannerButton HitBanner(const Vec2& p, const Vec2& screen, bool top) {
  for (BannerButton b : {BannerButton::kAgain, BannerButton::kNext})
    if (BannerButtonRect(b, screen, top).Contains(p)) return b;
  return BannerButton::kNone;
}

namespace {
constexpr float kArrow = 44.0f;  // the arrow's length, scene pixels
}

bool PointerTip(const Vec2& screen, const GuideState& guide, Vec2& tip) {
  const Pointer& p = guide.pointer();
  if (!p.shown) return false;
  const float inset = kSide + 0.5f * kArrow;
  const float x0 = inset, x1 = screen.x - inset;
  const float y0 = 0.06f * screen.y + inset, y1 = screen.y - ButtonBand(screen) - inset;
  const Vec2 mid{0.5f * screen.x, 0.5f * (y0 + y1)};
  // The nearest edge the ray meets.
  float t = 1e9f;
  // The smallest t is where the ray leaves the rectangle; near-zero components are skipped to
  // avoid the division. With 400 to the right edge, 500 to the top and direction (0.6, 0.8), t is
  // min(666.7, 625), so the tip is on the top edge.
  if (p.dir.x > 1e-6f) t = std::min(t, (x1 - mid.x) / p.dir.x);
  if (p.dir.x < -1e-6f) t = std::min(t, (x0 - mid.x) / p.dir.x);
  if (p.dir.y > 1e-6f) t = std::min(t, (y1 - mid.y) / p.dir.y);
  if (p.dir.y < -1e-6f) t = std::min(t, (y0 - mid.y) / p.dir.y);
  // A zero direction meets no edge; `tip` is then left unwritten.
  if (t >= 1e9f) return false;
  tip = {mid.x + p.dir.x * t, mid.y + p.dir.y * t};
  return true;
}

void DrawGuide(const plat::render::ScreenMap& map, const Vec2& screen, void* font, const GuideState& guide,
               const std::string& nextTitle, BannerButton held) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const float k = map.scale;
  // Upper edge for the next plate down: the band itself, or 10 pixels under the hint while that
  // shows.
  float below = screen.y - ButtonBand(screen);
  if (guide.hintVisible()) {
    const Rect r = HintRect(screen, guide.hint(), font);
    Plate(dl, map, r, IM_COL32(10, 16, 30, 200), IM_COL32(255, 215, 80, 230));
    Centred(dl, map, font, kHintPx, screen, r.y1 - kHintPad, r.x1 - r.x0 - 2.0f * kHintPad,
            IM_COL32(255, 255, 255, 255), guide.hint());
    below = r.y0 - 10.0f;
  }
  if (!guide.cue().empty()) {
    // Loud and short: a yellow plate with dark text under the buttons.
    const float px = 46.0f;
    const Vec2 size = Measure(font, px, screen.x - 2.0f * (kSide + kHintPad), guide.cue());
    // The plate is 56 wider than the text but wraps 28 inside its width, so 28 pixels of slack
    // absorb small measuring differences at the map's scale.
    const Rect r{0.5f * screen.x - 0.5f * size.x - 2.0f * kHintPad, below - size.y - 2.0f * kHintPad,
                 0.5f * screen.x + 0.5f * size.x + 2.0f * kHintPad, below};
    Plate(dl, map, r, IM_COL32(255, 215, 60, 235), IM_COL32(255, 255, 255, 255));
    Centred(dl, map, font, px, screen, r.y1 - kHintPad, r.x1 - r.x0 - 2.0f * kHintPad, IM_COL32(20, 20, 30, 255),
            guide.cue());
  }
  Vec2 tip;
  if (PointerTip(screen, guide, tip)) {
    // A yellow arrowhead with a dark rim, pointing the way off screen.
    const Vec2 d = guide.pointer().dir, n{-d.y, d.x};
    // PointAt gives a unit direction, so the base lies 44 behind the tip with its corners 19.8 to
    // either side.
    const Vec2 back{tip.x - d.x * kArrow, tip.y - d.y * kArrow};
    const float half = 0.45f * kArrow;
    const ImVec2 a = At(map, tip), b = At(map, {back.x + n.x * half, back.y + n.y * half}),
                 c = At(map, {back.x - n.x * half, back.y - n.y * half});
    dl->AddTriangleFilled(a, b, c, IM_COL32(255, 215, 60, 240));
    dl->AddTriangle(a, b, c, IM_COL32(20, 20, 30, 255), 3.0f * k);
  }
  // The dereference below needs a visible banner to have an outcome.
  if (!guide.bannerVisible()) return;
  const Ending& e = *guide.outcome();
  const bool top = e.top;
  const Rect r = BannerRect(screen, top);
  const ImU32 tone = e.kind == "win"    ? IM_COL32(60, 200, 90, 255)
                     : e.kind == "lose" ? IM_COL32(230, 80, 60, 255)
                                        : IM_COL32(120, 170, 255, 255);
  Plate(dl, map, r, IM_COL32(10, 16, 30, 225), tone);
  const char* title = e.kind == "win" ? "You did it!" : e.kind == "lose" ? "Not this time" : "The end";
  float y = r.y1 - 16.0f;
  y -= Centred(dl, map, font, 46.0f, screen, y, r.x1 - r.x0 - 40.0f, tone, title) + 6.0f;
  Centred(dl, map, font, 32.0f, screen, y, r.x1 - r.x0 - 40.0f, IM_COL32(255, 255, 255, 255), e.text);
  for (BannerButton b : {BannerButton::kAgain, BannerButton::kNext}) {
    const Rect br = BannerButtonRect(b, screen, top);
    dl->AddRectFilled(At(map, {br.x0, br.y1}), At(map, {br.x1, br.y0}),
                      b == held ? IM_COL32(30, 110, 230, 255) : IM_COL32(44, 62, 96, 255), 16.0f * k);
    dl->AddRect(At(map, {br.x0, br.y1}), At(map, {br.x1, br.y0}), IM_COL32(255, 255, 255, 200), 16.0f * k, 0,
                2.0f * k);
    const std::string label = b == BannerButton::kAgain ? "Again" : "Next level";
    // "Next level" says which, in small type under its label.
    const bool sub = b == BannerButton::kNext && !nextTitle.empty();
    const float cx = 0.5f * (At(map, {br.x0, 0}).x + At(map, {br.x1, 0}).x);
    // With a subtitle the label moves up 12 scene pixels to make room for it.
    const float cy = At(map, {0, 0.5f * (br.y0 + br.y1) + (sub ? 12.0f : 0.0f)}).y;
    const Vec2 size = Measure(font, 32.0f * k, 1e9f, label);
    dl->AddText(Font(font), 32.0f * k, ImVec2(cx - 0.5f * size.x, cy - 0.5f * size.y), IM_COL32(255, 255, 255, 255),
                label.c_str());
    if (sub) {
      const float px = 18.0f * k, room = (br.x1 - br.x0 - 12.0f) * k;
      const Vec2 t = Measure(font, px, 1e9f, nextTitle);
      dl->PushClipRect(At(map, {br.x0 + 4.0f, br.y1}), At(map, {br.x1 - 4.0f, br.y0}), true);
      // A title wider than `room` starts at the room's left edge and is clipped on the right, so
      // its beginning stays readable.
      dl->AddText(Font(font), px, ImVec2(cx - 0.5f * std::min(t.x, room), cy + 0.5f * size.y + 2.0f * k),
                  IM_COL32(190, 205, 230, 255), nextTitle.c_str());
      dl->PopClipRect();
    }
  }
}

plat::render::ControlsView PlaybackControls(plat::Scene& scene, const GuideState& guide, void* font) {
  plat::render::ControlsView c;
  const Vec2 screen = scene.settings().screenSize;
  c.reservedTop = ReservedTop(screen, guide, font);
  for (plat::SceneObject* o : scene.AllObjects()) {
    const plat::Joystick* j = o->activeInHierarchy() ? o->Get<plat::Joystick>() : nullptr;
    if (!j || !j->shown) continue;
    const plat::RawInput& raw = scene.input().raw();
    // A held pointer wins over a scripted push. Only the first active object with a shown joystick
    // is considered.
    if (raw.pointerDown) {
      c.joystickHeld = true;
      c.joystickOrigin = raw.pointer;
    } else if (raw.joystick.x != 0.0f || raw.joystick.y != 0.0f) {
      c.joystickHeld = true;
      c.joystickOrigin = plat::render::JoystickRest(screen);
    }
    break;
  }
  return c;
}

void DrawPlayerUi(const plat::render::ScreenMap& map, const Vec2& screen, void* font, const GuideState& guide,
                  const std::string& nextTitle) {
  DrawGuide(map, screen, font, guide, nextTitle, BannerButton::kNone);
  DrawTouchButtons(map, screen, false, TouchButton::kNone);
}

void DrawPausePanel(const plat::render::ScreenMap& map, const Vec2& screen, void* font) {
  ImDrawList* dl = ImGui::GetForegroundDrawList();
  const Rect r{kSide, 0.5f * screen.y - 120.0f, screen.x - kSide, 0.5f * screen.y + 120.0f};
  Plate(dl, map, r, IM_COL32(10, 16, 30, 215), IM_COL32(255, 255, 255, 200));
  const float w = r.x1 - r.x0 - 40.0f;
  float y = r.y1 - 24.0f;
  // Each returned height moves y down, so a line that wraps pushes the next ones lower.
  y -= Centred(dl, map, font, 52.0f, screen, y, w, IM_COL32(255, 255, 255, 255), "Paused") + 16.0f;
  y -= Centred(dl, map, font, 30.0f, screen, y, w, IM_COL32(255, 255, 255, 255),
               "Tap the play button at the top to go on") + 16.0f;
  Centred(dl, map, font, 22.0f, screen, y, w, IM_COL32(170, 185, 210, 255), "Keys: P go on, N one step, R restart");
}

}  // namespace game
