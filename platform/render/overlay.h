#pragma once
// The 2D layer over the scene, drawn with Dear ImGui: the level's own UI
// (texts, slider, buttons, the on-screen joystick) and, in the window, the
// debug windows. Layout is in the scene's screen pixels (origin bottom left,
// the size the level was opened with) and scaled to the drawable, so a
// bigger window shows the same screen larger.

#include <string>

#include "platform/core/asset_reader.h"
#include "platform/scene/scene.h"

struct SDL_Window;

namespace plat::render {

struct Rect {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool Contains(const Vec2& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// Scene screen pixels on a surface of `width` x `height` (a drawable, or a
// window in SDL's points). Scaled by height and centred across: with a
// vertical field of view that keeps pointer rays (Camera::ScreenPointToRay
// on the scene's size) on what the pixel shows, whatever the window's shape.
struct ScreenMap {
  float scale = 1.0f;
  float left = 0.0f;
  float height = 0.0f;
  // Surface coordinates with y down (SDL's, ImGui's) to scene pixels.
  Vec2 ToScene(float x, float yDown) const { return {(x - left) / scale, (height - yDown) / scale}; }
  Vec2 ToSurface(const Vec2& p) const { return {left + p.x * scale, height - p.y * scale}; }
};
ScreenMap MapScreen(const Vec2& screen, float width, float height);

// Where the runner's own UI (buttons, hint, banner, menu) is laid out: the
// part of the scene's screen the surface shows. On a surface narrower than
// the screen's shape the sides are cropped, so the UI gets a screen as wide
// as what is visible, drawn from the surface's left edge; the scene and the
// pointer keep MapScreen. Same shape or wider: exactly MapScreen's.
struct UiFrame {
  ScreenMap map;   // UI pixels to the surface
  Vec2 screen;     // the UI's screen, in scene pixels (its height the scene's)
  float offset = 0.0f;  // scene x of the UI's x = 0
  Vec2 FromScene(const Vec2& p) const { return {p.x - offset, p.y}; }
};
UiFrame MapUi(const Vec2& screen, float width, float height);

// How big the 2D layer is drawn. ImGui lays out in display units (SDL's
// window size: points on a high-DPI desktop, pixels on a phone and
// offscreen), each drawn `framebufferScale` drawable pixels wide. The one
// unit everything is sized in is the scene pixel: `sceneScale` display
// units each (the scene's screen fitted to the drawable by height). Debug
// text is sized by `textScale`: the scene's scale, but never smaller than
// the display's DPI needs for text to stay readable (160 dpi = 1).
struct UiMetrics {
  float framebufferScale = 1.0f;
  float sceneScale = 1.0f;
  float textScale = 1.0f;
};
UiMetrics ComputeUiMetrics(const Vec2& screen, int windowWidth, int windowHeight, int drawableWidth,
                           int drawableHeight, float dpi);

// Where the slider's track is; the window hit-tests the same rectangle.
Rect SliderTrack(const Vec2& screen);
// The same, kept inside what `ui` shows of the screen (scene pixels).
Rect SliderTrack(const Vec2& screen, const UiFrame& ui);
// Where the joystick rests while no finger holds it.
Vec2 JoystickRest(const Vec2& screen);

// What the finger does to the controls this frame.
struct ControlsView {
  bool joystickHeld = false;
  Vec2 joystickOrigin;  // where the finger went down
  // Scene pixels at the top of the screen the runner's own UI (its buttons,
  // the hint) keeps: the level's texts are laid out below it.
  float reservedTop = 0.0f;
};

class Overlay {
 public:
  Overlay() = default;
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  // With a window, SDL feeds ImGui its input and size (pass its events to
  // ProcessEvent); without one, BeginFrame sets the size.
  // Fonts are read from fonts/ of `assets`.
  bool Init(SDL_Window* window, void* glContext, const AssetReader* assets, std::string& error);
  void Shutdown();
  bool ProcessEvent(const void* sdlEvent);

  // `width` x `height` drawable pixels. Offscreen, `framebufferScale` says
  // how many of them one display unit is (2: as a high-DPI window draws).
  void BeginFrame(const Vec2& screen, int width, int height, float dt, float framebufferScale = 1.0f);
  // The display's DPI (0: unknown), for the size of debug text.
  void SetDisplayDpi(float dpi) { dpi_ = dpi; }
  const UiMetrics& metrics() const { return metrics_; }
  void DrawLevelUi(Scene& scene, const ControlsView& controls);
  // Ends the frame's UI: from here on it reads nothing of the scene.
  void EndFrame();
  // Draws the ended frame's UI into the bound framebuffer.
  void Submit();

  // ImGui is using the mouse or the keyboard (a debug window has it).
  bool WantsMouse() const;
  bool WantsKeyboard() const;
  // The large UI font (an ImFont*), for other 2D layers drawn in this frame.
  void* uiFont() const { return uiFont_; }

 private:
  bool up_ = false;
  bool sdl_ = false;
  void* context_ = nullptr;
  void* uiFont_ = nullptr;
  std::string smallFontBytes_, uiFontBytes_;
  float dpi_ = 0.0f;
  UiMetrics metrics_;
  float styledScale_ = 1.0f;  // what the style's sizes are scaled to now
};

// A debug window listing every object and its components' fields, live.
void DrawInspector(Scene& scene, bool* open);

}  // namespace plat::render
