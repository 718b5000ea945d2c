#include "platform/render/overlay.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "platform/scene/components.h"
#include "platform/render/gl_context.h"

namespace plat::render {

namespace {

// Shipped with the assets; ImGui's built-in font stands in without them.
const char* kUiFont = "fonts/DejaVuSans-Bold.ttf";
const char* kSmallFont = "fonts/DejaVuSans.ttf";
const float kUiFontPixels = 56.0f;  // rasterised large; smaller texts scale down cleanly

// The font's bytes, kept by the overlay: the atlas reads them while it lives.
ImFont* AddFont(ImGuiIO& io, const AssetReader* assets, const char* file, float pixels,
                std::string& keep) {
  std::string why;
  // ImGui takes the byte count as an int, hence the size limit. An empty, oversized or unread file
  // falls through to the built-in font.
  if (assets && assets->Read(file, keep, why) == AssetReader::Status::kRead && !keep.empty() &&
      keep.size() < static_cast<size_t>(INT32_MAX)) {
    ImFontConfig cfg;
    // `keep` owns the buffer; an atlas that owned it too would free memory belonging to the
    // string.
    cfg.FontDataOwnedByAtlas = false;
    return io.Fonts->AddFontFromMemoryTTF(keep.data(), static_cast<int>(keep.size()), pixels, &cfg);
  }
  std::cerr << "overlay: " << file << ": " << (why.empty() ? "cannot read" : why)
            << "; using the built-in font\n";
  ImFontConfig cfg;
  cfg.SizePixels = pixels;
  return io.Fonts->AddFontDefault(&cfg);
}

// Adding 0.5 before the cut rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
ImU32 Colour(const Vec3& c, float a = 1.0f) {
  auto b = [](float v) { return static_cast<int>(Clamp01(v) * 255.0f + 0.5f); };
  return IM_COL32(b(c.x), b(c.y), b(c.z), b(a));
}

}  // namespace

// A 400 x 800 screen on a 1000 x 1600 surface gets scale 2 and left 0.5 * (1000 - 800) = 100. On a
// surface too narrow for the screen, left is negative and both sides are cut off.
ScreenMap MapScreen(const Vec2& screen, float width, float height) {
  ScreenMap m;
  m.scale = screen.y > 0.0f ? height / screen.y : 1.0f;
  m.left = 0.5f * (width - screen.x * m.scale);
  m.height = height;
  return m;
}

UiFrame MapUi(const Vec2& screen, float width, float height) {
  UiFrame f;
  f.map = MapScreen(screen, width, height);
  f.screen = screen;
  if (f.map.left >= 0.0f || f.map.scale <= 0.0f) return f;
  f.screen.x = width / f.map.scale;
  f.offset = 0.5f * (screen.x - f.screen.x);
  f.map.left = 0.0f;
  return f;
}

UiMetrics ComputeUiMetrics(const Vec2& screen, int windowWidth, int windowHeight, int drawableWidth,
                           int drawableHeight, float dpi) {
  UiMetrics m;
  // Without an area the scales stay at their default of 1, and the division below never sees a
  // zero.
  if (windowWidth <= 0 || windowHeight <= 0 || drawableWidth <= 0 || drawableHeight <= 0) return m;
  m.framebufferScale = static_cast<float>(drawableHeight) / static_cast<float>(windowHeight);
  m.sceneScale = MapScreen(screen, static_cast<float>(windowWidth), static_cast<float>(windowHeight)).scale;
  // DPI counts drawable pixels; text wants display units.
  const float readable = dpi > 0.0f ? dpi / 160.0f / m.framebufferScale : 1.0f;
  // At 480 dpi and framebufferScale 2, readable is 480 / 160 / 2 = 1.5, which wins over a
  // sceneScale of 1.2.
  m.textScale = std::max({1.0f, m.sceneScale, readable});
  return m;
}

Rect SliderTrack(const Vec2& s) { return {s.x * 0.15f, s.y * 0.1f - 10.0f, s.x * 0.85f, s.y * 0.1f + 10.0f}; }
Rect SliderTrack(const Vec2& s, const UiFrame& ui) {
  Rect r = SliderTrack(s);
  if (ui.offset <= 0.0f) return r;
  // Pulled in only as far as it must be: room for the knob at either end.
  const float room = 24.0f;
  r.x0 = std::max(r.x0, ui.offset + room);
  r.x1 = std::min(r.x1, ui.offset + ui.screen.x - room);
  // A sliver of a window has no room: the whole track, rather than none to
  // divide by.
  return r.x1 - r.x0 >= 1.0f ? r : SliderTrack(s);
}
Vec2 JoystickRest(const Vec2& s) { return {s.x * 0.5f, s.y * 0.2f}; }

Overlay::~Overlay() { Shutdown(); }

bool Overlay::Init(SDL_Window* window, void* glContext, const AssetReader* assets, std::string& error) {
  Shutdown();
  IMGUI_CHECKVERSION();
  ImGuiContext* ctx = ImGui::CreateContext();
  context_ = ctx;
  ImGui::SetCurrentContext(ctx);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini left in whatever folder the game ran in
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGui::GetStyle().WindowRounding = 6.0f;

  // ImGui takes the first font added as its default, so the small font must go in before the large
  // one.
  AddFont(io, assets, kSmallFont, 16.0f, smallFontBytes_);
  uiFont_ = AddFont(io, assets, kUiFont, kUiFontPixels, uiFontBytes_);

  sdl_ = window != nullptr;
  if (sdl_ && !ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
    error = "cannot start the overlay's SDL input";
    ImGui::DestroyContext(ctx);
    context_ = nullptr;
    return false;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 300 es")) {
    error = "cannot start the overlay's GL drawing";
    // up_ is still false, so Shutdown would return at once; what has been started must be undone
    // here.
    if (sdl_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(ctx);
    context_ = nullptr;
    return false;
  }
  up_ = true;
  return true;
}

void Overlay::Shutdown() {
  if (!up_) return;
#ifdef __SANITIZE_ADDRESS__
  PinLoadedLibraries();  // the GL backend unloads the GL library it opened
#endif
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  // The backends still use the ImGui context while closing, so it is destroyed last. The GL
  // context must be current too, for the GL objects to be deleted.
  ImGui_ImplOpenGL3_Shutdown();
  if (sdl_) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(static_cast<ImGuiContext*>(context_));
  context_ = nullptr;
  up_ = false;
}

bool Overlay::ProcessEvent(const void* event) {
  if (!up_ || !sdl_) return false;
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  return ImGui_ImplSDL2_ProcessEvent(static_cast<const SDL_Event*>(event));
}

void Overlay::BeginFrame(const Vec2& screen, int width, int height, float dt, float framebufferScale) {
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  ImGui_ImplOpenGL3_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (sdl_) {
    ImGui_ImplSDL2_NewFrame();
  } else {
    // 1600 x 1200 drawable pixels at scale 2 are laid out as 800 x 600 display units.
    const float k = framebufferScale > 0.0f ? framebufferScale : 1.0f;
    io.DisplaySize = ImVec2(static_cast<float>(width) / k, static_cast<float>(height) / k);
    io.DisplayFramebufferScale = ImVec2(k, k);
    // ImGui needs a positive time step, so zero or less counts as a sixtieth of a second.
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;
  }
  // The backend measured the window; everything below lays out in its units.
  metrics_ = ComputeUiMetrics(screen, static_cast<int>(io.DisplaySize.x), static_cast<int>(io.DisplaySize.y),
                              width, height, dpi_);
  if (metrics_.textScale != styledScale_) {
    // ScaleAllSizes multiplies the sizes it finds, so it starts from a fresh style: going from 2
    // to 3 on the live one would give 6.
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.WindowRounding = 6.0f;
    style.ScaleAllSizes(metrics_.textScale);
    ImGui::GetStyle() = style;
    io.FontGlobalScale = metrics_.textScale;
    styledScale_ = metrics_.textScale;
  }
  ImGui::NewFrame();
}

void Overlay::DrawLevelUi(Scene& scene, const ControlsView& controls) {
  const Vec2 screen = scene.settings().screenSize;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  if (screen.x <= 0.0f || screen.y <= 0.0f || display.x <= 0.0f || display.y <= 0.0f) return;
  // The display may be any size (a resized window, a high-DPI screen):
  // scene pixels map to it by height, centred across, in ImGui's units.
  const ScreenMap map = MapScreen(screen, display.x, display.y);
  const UiFrame ui = MapUi(screen, display.x, display.y);
  const float k = map.scale;
  auto at = [&](const Vec2& p) {
    const Vec2 s = map.ToSurface(p);
    return ImVec2(s.x, s.y);
  };

  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  ImFont* font = static_cast<ImFont*>(uiFont_);
  std::vector<const UIButton*> buttons;
  std::vector<const UIText*> texts;
  for (SceneObject* o : scene.AllObjects()) {
    if (!o->activeInHierarchy() || o->destroyPending()) continue;
    for (const auto& c : o->components()) {
      if (auto* t = dynamic_cast<UIText*>(c.get())) {
        if (!t->text.empty()) texts.push_back(t);
      } else if (auto* s = dynamic_cast<Slider*>(c.get())) {
        const Rect r = SliderTrack(screen, ui);
        const float span = s->maxValue - s->minValue;
        const float f = span != 0.0f ? Clamp01((s->value - s->minValue) / span) : 0.0f;
        const ImVec2 a = at({r.x0, r.y1}), b = at({r.x1, r.y0});
        dl->AddRectFilled(a, b, IM_COL32(0, 0, 0, 110), 10.0f * k);
        const ImVec2 fill = at({r.x0 + (r.x1 - r.x0) * f, r.y0});
        dl->AddRectFilled(a, ImVec2(fill.x, b.y), IM_COL32(255, 200, 40, 230), 10.0f * k);
        dl->AddCircleFilled(at({r.x0 + (r.x1 - r.x0) * f, 0.5f * (r.y0 + r.y1)}), 22.0f * k,
                            IM_COL32(255, 255, 255, 240), 32);
      } else if (auto* j = dynamic_cast<Joystick*>(c.get()); j && j->shown && controls.joystickHeld) {
        // Only under a finger: a ring resting on the screen would cover
        // whatever the level puts there.
        const Vec2 o2 = controls.joystickOrigin;
        const float rad = std::max(8.0f, j->radius);
        const ImU32 ring = IM_COL32(255, 255, 255, 150);
        dl->AddCircleFilled(at(o2), rad * k, IM_COL32(0, 0, 0, 60), 48);
        dl->AddCircle(at(o2), rad * k, ring, 48, 3.0f * k);
        const Vec2 knob{o2.x + j->horizontal * rad, o2.y + j->vertical * rad};
        dl->AddCircleFilled(at(knob), rad * 0.42f * k, ring, 32);
      } else if (auto* btn = dynamic_cast<UIButton*>(c.get())) {
        buttons.push_back(btn);
      }
    }
  }
  // Texts from the top down, each kept below the runner's band and the text
  // above it, wrapped to the screen, on a dark plate so that any colour
  // reads on any background.
  std::stable_sort(texts.begin(), texts.end(),
                   [](const UIText* a, const UIText* b) { return a->anchor.y > b->anchor.y; });
  const float margin = 16.0f, pad = 8.0f;
  float ceiling = screen.y - std::max(0.0f, controls.reservedTop);  // scene pixels, y up
  for (const UIText* t : texts) {
    const float px = std::max(1.0f, t->fontSize * k);
    const float wrap = (ui.screen.x - 2.0f * (margin + pad)) * k;
    const ImVec2 size = font->CalcTextSizeA(px, 1e9f, wrap, t->text.c_str());
    const float w = size.x / k, h = size.y / k;
    float cy = t->anchor.y * screen.y;
    cy = std::min(cy, ceiling - pad - 0.5f * h);
    // Inside what the display shows of the screen, its sides maybe cropped.
    const float cx = std::clamp(t->anchor.x * screen.x, ui.offset + margin + pad + 0.5f * w,
                                ui.offset + ui.screen.x - margin - pad - 0.5f * w);
    ceiling = cy - 0.5f * h - pad - 6.0f;
    const ImVec2 p = at({cx - 0.5f * w, cy + 0.5f * h});
    dl->AddRectFilled(ImVec2(p.x - pad * k, p.y - pad * 0.6f * k), ImVec2(p.x + size.x + pad * k, p.y + size.y + pad * 0.6f * k),
                      IM_COL32(0, 0, 0, 120), 10.0f * k);
    // A drop shadow keeps light text readable on the sky.
    const float d = std::max(1.0f, px * 0.06f);
    dl->AddText(font, px, ImVec2(p.x + d, p.y + d), IM_COL32(0, 0, 0, 140), t->text.c_str(), nullptr, wrap);
    dl->AddText(font, px, p, Colour(t->color), t->text.c_str(), nullptr, wrap);
  }
  // Buttons carry no place of their own: a centred row above the slider.
  const float bw = 170.0f, bh = 64.0f, gap = 16.0f;
  float x = 0.5f * screen.x - 0.5f * (buttons.size() * bw + (buttons.empty() ? 0 : buttons.size() - 1) * gap);
  for (const UIButton* b : buttons) {
    const ImVec2 a = at({x, screen.y * 0.22f + bh}), e = at({x + bw, screen.y * 0.22f});
    dl->AddRectFilled(a, e, IM_COL32(30, 110, 230, 230), 14.0f * k);
    dl->AddRect(a, e, IM_COL32(255, 255, 255, 200), 14.0f * k, 0, 2.0f * k);
    const float px = 28.0f * k;
    const ImVec2 ts = font->CalcTextSizeA(px, 1e9f, 0.0f, b->label.c_str());
    dl->AddText(font, px, ImVec2(0.5f * (a.x + e.x - ts.x), 0.5f * (a.y + e.y - ts.y)),
                IM_COL32(255, 255, 255, 255), b->label.c_str());
    x += bw + gap;
  }
}

void Overlay::EndFrame() { ImGui::Render(); }

// The draw data lasts until the next NewFrame, so this must run between EndFrame and the following
// BeginFrame.
void Overlay::Submit() {
  ImGui::SetCurrentContext(static_cast<ImGuiContext*>(context_));
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  // The backend probes desktop-only state; in an ES context that leaves
  // errors behind that are not ours.
  while (glGetError() != GL_NO_ERROR) {
  }
}

// up_ is tested first because GetIO needs a live ImGui context.
bool Overlay::WantsMouse() const { return up_ && ImGui::GetIO().WantCaptureMouse; }
bool Overlay::WantsKeyboard() const { return up_ && ImGui::GetIO().WantCaptureKeyboard; }

}  // namespace plat::render
