#include "app/window.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <vector>

#include "app/asset_files.h"
#include "app/catalogue.h"
#include "app/contact_sheet.h"
#include "app/guide_ui.h"
#include "app/input_script.h"
#include "app/live_reload.h"
#include "app/thumbnails.h"
#include "app/touch_ui.h"
#include "platform/scene/components.h"
#include "platform/render/capture.h"
#include "platform/render/gl_context.h"
#include "platform/render/scene_view.h"
#include "platform/assets/state_dump.h"
#include "platform/core/worker.h"

namespace game {

using plat::Vec2;

// ---------------------------------------------------------------- LiveInput

void LiveInput::Press() {
  if (raw_.pointerDown) return;
  raw_.pressEvent = true;
  raw_.pointerDown = true;
  pending_ += " press\n";
}

void LiveInput::Release() {
  if (!raw_.pointerDown) return;
  raw_.releaseEvent = true;
  raw_.pointerDown = false;
  pending_ += " release\n";
}

void LiveInput::MovePointer(const Vec2& p) { raw_.pointer = p; }
void LiveInput::SetJoystick(const Vec2& v) {
  raw_.joystick = {plat::Clamp(v.x, -1.0f, 1.0f), plat::Clamp(v.y, -1.0f, 1.0f)};
}
void LiveInput::SetAxis(const std::string& name, float value) {
  raw_.axes[name] = plat::Clamp(value, -1.0f, 1.0f);
}
void LiveInput::SetSlider(float value) {
  raw_.sliderSet = true;
  raw_.slider = value;
}

plat::RawInput LiveInput::TakeFrame(int64_t frame, float dt, std::string& lines) {
  lines.clear();
  const std::string f = std::to_string(frame);
  auto num = [](float v) { return plat::FormatFloat(v); };
  // Values first, then the edges in the order they happened; values do not
  // depend on edges, so either order replays the same.
  if (!written_ || dt != saidDt_) lines += f + " dt " + num(dt) + "\n";
  if (raw_.pointer != said_.pointer)
    lines += f + " pointer " + num(raw_.pointer.x) + " " + num(raw_.pointer.y) + "\n";
  if (raw_.joystick != said_.joystick)
    lines += f + " joystick " + num(raw_.joystick.x) + " " + num(raw_.joystick.y) + "\n";
  for (const auto& [name, value] : raw_.axes) {
    auto it = said_.axes.find(name);
    if (it == said_.axes.end() || it->second != value) lines += f + " axis " + name + " " + num(value) + "\n";
  }
  if (raw_.sliderSet && (!said_.sliderSet || said_.slider != raw_.slider))
    lines += f + " slider " + num(raw_.slider) + "\n";
  size_t start = 0;
  while (start < pending_.size()) {
    const size_t end = pending_.find('\n', start);
    lines += f + pending_.substr(start, end - start) + "\n";
    start = end + 1;
  }
  pending_.clear();
  written_ = true;
  saidDt_ = dt;
  said_ = raw_;
  plat::RawInput out = raw_;
  raw_.pressEvent = false;
  raw_.releaseEvent = false;
  return out;
}

// ----------------------------------------------------------------- Recorder

bool Recorder::Open(const std::string& path, const RunOptions& o, std::string& error) {
  if (out_.is_open()) out_.close();
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = path + ": cannot write the recording";
    return false;
  }
  path_ = path;
  options_ = o;
  out_ << "# Recorded in the window: level " << o.level << ", seed " << o.seed << ", screen "
       << plat::FormatFloat(o.size.x) << "x" << plat::FormatFloat(o.size.y) << ".\n"
       << "# Every frame's real time is a dt line, so a headless run replays it step for step.\n";
  out_.flush();
  return true;
}

void Recorder::Frame(const std::string& lines) {
  if (!out_.is_open() || lines.empty()) return;
  out_ << lines;
}

void Recorder::Comment(const std::string& text) {
  if (out_.is_open()) out_ << "# " << text << "\n";
}

void Recorder::Close(int64_t frames) {
  if (!out_.is_open()) return;
  out_ << "# " << frames << " frames. Replay:\n#   game --level " << options_.level << " --seed "
       << options_.seed << " --size " << plat::FormatFloat(options_.size.x) << "x"
       << plat::FormatFloat(options_.size.y) << " --headless --frames " << frames << " --input "
       << path_ << "\n";
  out_.close();
}

// ------------------------------------------------------------------- Window

namespace {

constexpr float kDeadZone = 10.0f;  // scene pixels the finger moves before the stick answers

class WindowGame {
 public:
  WindowGame(const RunOptions& o, plat::render::GlContext& ctx, plat::render::SceneView& view,
             const WindowDriver& driver)
      : o_(o), ctx_(ctx), view_(view), driver_(driver) {}
  ~WindowGame() { thumbs_.Clear(); }

  int Run();

 private:
  bool Open(const std::string& level);
  void Reload();
  void ShowMenu();
  void TouchUi();
  WindowProbe Probe();
  void HandleEvent(const SDL_Event& e);
  void HandleKey(const SDL_KeyboardEvent& k, bool down);
  void PointerDown(const Vec2& p);
  void PointerMove(const Vec2& p);
  void PointerUp(const Vec2& p);
  Vec2 ToScene(float x, float yDown) const;
  void UpdateAxes();
  void FlushTimeline();
  void DebugUi();
  void Toast(const std::string& text);
  // The picture just drawn, of the level at `frame`.
  void SaveShot(int width, int height, int64_t frame);
  void HandleLifecycle(const SDL_Event& e);
  void LetGo();
  // Esc and the back key: close what is open, and quit from the level only
  // when pressed twice.
  void Back();
  // The level after this one in the menu's order, and its title.
  void FindNextLevel();
  bool suspended() const { return background_ || unfocused_; }

  RunOptions o_;
  plat::render::GlContext& ctx_;
  plat::render::SceneView& view_;
  WindowDriver driver_;
  std::unique_ptr<LevelSession> session_;
  std::vector<std::string> levels_;
  // Touch play: the on-screen buttons, the level menu and its thumbnails.
  LevelMenu menu_;
  Thumbnails thumbs_;
  TouchButton held_ = TouchButton::kNone;
  BannerButton bannerHeld_ = BannerButton::kNone;
  double quitArmedUntil_ = -1.0;  // a second back before this quits
  std::string nextLevel_, nextTitle_;
  // Live reload: the files the level came from, and the error of the last
  // load that failed (shown until a load works).
  LevelWatch watch_;
  double nextPoll_ = 0.0;
  std::string loadError_;
  LiveInput live_;
  Recorder recorder_;
  InputScript script_;
  bool scripted_ = false;
  plat::RawInput scriptRaw_;
  int64_t framesPlayed_ = 0;
  int64_t stoppedFrames_ = 0;  // drawn while stopped by a non-finite pose
  bool faultReported_ = false;
  size_t printed_ = 0;

  bool quit_ = false;
  bool paused_ = false;
  // The app lifecycle: a phone sends the app to the background, a desktop
  // takes the focus away. Either stops the level until it comes back.
  bool background_ = false;
  bool unfocused_ = false;
  double lastRealDt_ = 0.0;
  int lowMemoryFrees_ = 0;
  bool inspector_ = false;
  bool shotWanted_ = false;
  std::string toast_;
  double toastUntil_ = 0.0;
  double clock_ = 0.0;

  // The primary pointer: the mouse, or the first finger down.
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
  bool sliderDrag_ = false;
  bool stickHeld_ = false;
  Vec2 stickOrigin_;
  bool keys_[8] = {};  // left, right, down, up: arrows, then A D S W
  // Steps the level while the main thread draws; last, so it is gone before
  // the session it steps.
  plat::Worker stepper_;
};

Vec2 WindowGame::ToScene(float x, float yDown) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(ctx_.window(), &w, &h);
  const Vec2 screen = session_->scene().settings().screenSize;
  return plat::render::MapScreen(screen, static_cast<float>(w), static_cast<float>(h)).ToScene(x, yDown);
}

bool WindowGame::Open(const std::string& level) {
  auto next = std::make_unique<LevelSession>();
  SessionOptions so;
  so.assets = o_.assets;
  so.level = level;
  so.seed = o_.seed;
  so.screenSize = o_.size;
  std::string error;
  if (!next->Open(so, error)) {
    std::cerr << "game: " << error << "\n";
    loadError_ = error;
    return false;
  }
  loadError_.clear();
  if (recorder_.open()) recorder_.Close(framesPlayed_);
  session_ = std::move(next);
  o_.level = level;
  live_ = LiveInput{};
  scriptRaw_ = plat::RawInput{};
  framesPlayed_ = 0;
  stoppedFrames_ = 0;
  if (faultReported_) paused_ = false;  // the pause was the stop, not the player's
  faultReported_ = false;
  printed_ = 0;
  sliderDrag_ = stickHeld_ = false;
  bannerHeld_ = BannerButton::kNone;
  FindNextLevel();
  if (!o_.record.empty()) {
    // A restart starts the recording over: the file replays the latest try.
    if (!recorder_.Open(o_.record, o_, error)) std::cerr << "game: " << error << "\n";
  }
  SDL_SetWindowTitle(ctx_.window(), ("Physics gags - " + level).c_str());
  watch_.Watch(o_.assets, level, *session_);
  return true;
}

void WindowGame::Reload() {
  // A failed load keeps the level that was playing; the error stays on screen.
  if (Open(o_.level)) {
    if (!o_.quiet) std::cout << "game: reloaded " << o_.level << "\n";
    Toast("reloaded " + o_.level);
  } else {
    watch_.Changed(*session_);  // this edit is tried; wait for the next one
  }
}

void WindowGame::ShowMenu() {
  std::string error;
  menu_.SetLevels(MenuLevels(o_.assets, error));
  if (!error.empty()) {
    std::cerr << "game: " << error << "\n";
    Toast(error);
  }
  thumbs_.Clear();
  menu_.Show(o_.level);
  held_ = TouchButton::kNone;
  // A finger held on the level when the menu opens lets go of it there.
  LetGo();
}

void WindowGame::LetGo() {
  live_.Release();
  sliderDrag_ = false;
  if (stickHeld_) {
    stickHeld_ = false;
    live_.SetJoystick({0.0f, 0.0f});
  }
}

void WindowGame::Back() {
  // Only two presses in a row quit: one that closed something does not count.
  const bool armed = clock_ < quitArmedUntil_;
  quitArmedUntil_ = -1.0;
  if (menu_.visible()) {
    menu_.Hide();
  } else if (session_->guide().bannerVisible()) {
    session_->guide().Dismiss();
    bannerHeld_ = BannerButton::kNone;
  } else if (armed) {
    quit_ = true;
  } else {
    quitArmedUntil_ = clock_ + 2.5;
    Toast("Press back (Esc) again to quit");
  }
}

void WindowGame::FindNextLevel() {
  std::string error;
  const std::vector<CatalogueEntry> levels = MenuLevels(o_.assets, error);
  nextLevel_ = nextTitle_ = o_.level;
  if (levels.empty()) return;
  size_t i = 0;
  while (i < levels.size() && levels[i].name != o_.level) ++i;
  const CatalogueEntry& next = levels[i < levels.size() ? (i + 1) % levels.size() : 0];
  nextLevel_ = next.name;
  nextTitle_ = next.title;
}

void WindowGame::HandleLifecycle(const SDL_Event& e) {
  const bool was = suspended();
  switch (e.type) {
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND: background_ = true; break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND: background_ = false; break;
    case SDL_APP_TERMINATING: quit_ = true; break;
    case SDL_APP_LOWMEMORY:
      // What is drawn again from its files when next needed; the level's
      // own state is never given up.
      view_.renderer().FreeCaches();
      thumbs_.Clear();
      ++lowMemoryFrees_;
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED)
        unfocused_ = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED)
        unfocused_ = false;
      break;
    default: break;
  }
  // Fingers on the glass when the app leaves are not held when it returns.
  if (!was && suspended()) {
    fingerDown_ = mouseDown_ = false;
    held_ = TouchButton::kNone;
    LetGo();
  }
}

WindowProbe WindowGame::Probe() {
  WindowProbe p;
  p.level = o_.level;
  p.paused = paused_;
  p.menuOpen = menu_.visible();
  p.loadError = loadError_;
  p.session = session_.get();
  p.screen = session_->scene().settings().screenSize;
  p.suspended = suspended();
  p.lastRealDt = lastRealDt_;
  p.lowMemoryFrees = lowMemoryFrees_;
  return p;
}

void WindowGame::Toast(const std::string& text) {
  toast_ = text;
  toastUntil_ = clock_ + 2.5;
}

void WindowGame::FlushTimeline() {
  const auto& entries = session_->scene().journal().entries();
  for (; printed_ < entries.size(); ++printed_) {
    if (o_.quiet) continue;
    const auto& e = entries[printed_];
    std::cout << "frame " << e.frame << " step " << e.step << ": " << e.text << "\n";
  }
  std::cout.flush();
}

void WindowGame::UpdateAxes() {
  const float h = static_cast<float>((keys_[1] || keys_[5]) - (keys_[0] || keys_[4]));
  const float v = static_cast<float>((keys_[3] || keys_[7]) - (keys_[2] || keys_[6]));
  live_.SetAxis("Horizontal", h);
  live_.SetAxis("Vertical", v);
}

void WindowGame::PointerDown(const Vec2& p) {
  plat::Scene& scene = session_->scene();
  const Vec2 screen = scene.settings().screenSize;
  // The menu and the on-screen buttons take the finger before the level does.
  if (menu_.visible()) {
    menu_.Down(p);
    return;
  }
  if ((held_ = HitTouchButton(p, screen)) != TouchButton::kNone) return;
  if (session_->guide().bannerVisible()) {
    // Under the banner the level only plays its finale out.
    bannerHeld_ = HitBanner(p, screen, BannerOnTop(session_->guide()));
    return;
  }
  plat::render::Rect track = plat::render::SliderTrack(screen);
  track.x0 -= 30.0f; track.x1 += 30.0f; track.y0 -= 30.0f; track.y1 += 30.0f;
  plat::Slider* slider = nullptr;
  plat::Joystick* stick = nullptr;
  for (plat::SceneObject* obj : scene.AllObjects()) {
    if (!obj->activeInHierarchy()) continue;
    if (!slider) slider = obj->Get<plat::Slider>();
    if (!stick) stick = obj->Get<plat::Joystick>();
  }
  if (stick && !stick->shown) stick = nullptr;
  // The slider's track takes the finger for itself: dragging it is not a tap.
  if (slider && track.Contains(p)) {
    sliderDrag_ = true;
    PointerMove(p);
    return;
  }
  live_.MovePointer(p);
  live_.Press();
  if (stick) {
    stickHeld_ = true;
    stickOrigin_ = p;
    live_.SetJoystick({0.0f, 0.0f});
  }
}

void WindowGame::PointerMove(const Vec2& p) {
  plat::Scene& scene = session_->scene();
  if (menu_.visible()) {
    menu_.Move(p);
    return;
  }
  if (held_ != TouchButton::kNone) return;
  if (sliderDrag_) {
    for (plat::SceneObject* obj : scene.AllObjects()) {
      plat::Slider* s = obj->activeInHierarchy() ? obj->Get<plat::Slider>() : nullptr;
      if (!s) continue;
      const plat::render::Rect r = plat::render::SliderTrack(scene.settings().screenSize);
      const float f = plat::Clamp01((p.x - r.x0) / (r.x1 - r.x0));
      live_.SetSlider(s->minValue + f * (s->maxValue - s->minValue));
      break;
    }
    return;
  }
  if (!live_.pointerDown()) return;
  live_.MovePointer(p);
  if (!stickHeld_) return;
  float radius = 80.0f;
  for (plat::SceneObject* obj : scene.AllObjects())
    if (auto* j = obj->activeInHierarchy() ? obj->Get<plat::Joystick>() : nullptr) {
      radius = std::max(1.0f, j->radius);
      break;
    }
  const Vec2 d{p.x - stickOrigin_.x, p.y - stickOrigin_.y};
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  Vec2 out{0.0f, 0.0f};
  if (len >= kDeadZone) {
    const float k = len > radius ? 1.0f / len : 1.0f / radius;  // clamped at the rim
    out = {d.x * k, d.y * k};
  }
  live_.SetJoystick(out);
}

void WindowGame::PointerUp(const Vec2& p) {
  if (menu_.visible()) {
    const int row = menu_.Up(p);
    if (row == LevelMenu::kClose) {
      menu_.Hide();
    } else if (row >= 0 && Open(menu_.levels()[static_cast<size_t>(row)].name)) {
      menu_.Hide();
      paused_ = false;  // a level picked is a level to play
    }
    return;
  }
  if (bannerHeld_ != BannerButton::kNone) {
    const BannerButton b = bannerHeld_;
    bannerHeld_ = BannerButton::kNone;
    if (HitBanner(p, session_->scene().settings().screenSize, BannerOnTop(session_->guide())) != b) return;
    if (b == BannerButton::kAgain) Open(o_.level);
    if (b == BannerButton::kNext) Open(nextLevel_);
    paused_ = false;
    return;
  }
  if (session_->guide().bannerVisible() && held_ == TouchButton::kNone) return;
  if (held_ != TouchButton::kNone) {
    // A button acts when the finger lifts on it, so sliding off cancels.
    const TouchButton b = held_;
    held_ = TouchButton::kNone;
    if (HitTouchButton(p, session_->scene().settings().screenSize) != b) return;
    if (b == TouchButton::kMenu) ShowMenu();
    if (b == TouchButton::kPause) paused_ = !paused_;
    if (b == TouchButton::kRestart) Open(o_.level);
    return;
  }
  if (sliderDrag_) {
    sliderDrag_ = false;
    return;
  }
  if (live_.pointerDown()) live_.MovePointer(p);
  live_.Release();
  if (stickHeld_) {
    stickHeld_ = false;
    live_.SetJoystick({0.0f, 0.0f});
  }
}

void WindowGame::HandleKey(const SDL_KeyboardEvent& k, bool down) {
  const SDL_Keycode key = k.keysym.sym;
  const int axisKeys[8] = {SDLK_LEFT, SDLK_RIGHT, SDLK_DOWN, SDLK_UP, SDLK_a, SDLK_d, SDLK_s, SDLK_w};
  for (int i = 0; i < 8; ++i)
    if (key == axisKeys[i]) {
      if (keys_[i] != down) {
        keys_[i] = down;
        UpdateAxes();
      }
      return;
    }
  if (!down || k.repeat) return;
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: Back(); break;
    case SDLK_F5: Reload(); break;
    case SDLK_r: Open(o_.level); break;
    case SDLK_p: paused_ = !paused_; break;
    case SDLK_n:
      if (paused_ && session_->runtime().fault().empty()) {
        session_->runtime().StepOnce();
        recorder_.Comment("a single step while paused at frame " +
                          std::to_string(session_->scene().frameCount()) +
                          ": input scripts cannot say that, so a replay differs from here on");
        FlushTimeline();
      }
      break;
    case SDLK_F12: shotWanted_ = true; break;
    case SDLK_F1: inspector_ = !inspector_; break;
    case SDLK_F2:
      if (menu_.visible()) menu_.Hide();
      else ShowMenu();
      break;
    case SDLK_LEFTBRACKET:
    case SDLK_RIGHTBRACKET: {
      if (levels_.empty()) break;
      auto it = std::find(levels_.begin(), levels_.end(), o_.level);
      long i = it == levels_.end() ? 0 : static_cast<long>(it - levels_.begin());
      const long n = static_cast<long>(levels_.size());
      i = (i + (key == SDLK_RIGHTBRACKET ? 1 : n - 1)) % n;
      Open(levels_[static_cast<size_t>(i)]);
      break;
    }
    case SDLK_RETURN:
      if (k.keysym.mod & KMOD_ALT) {
        const bool full = SDL_GetWindowFlags(ctx_.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(ctx_.window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
      break;
    default: break;
  }
}

void WindowGame::HandleEvent(const SDL_Event& e) {
  plat::render::Overlay& ui = view_.overlay();
  switch (e.type) {
    case SDL_QUIT: quit_ = true; break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
    case SDL_APP_TERMINATING:
    case SDL_APP_LOWMEMORY:
    case SDL_WINDOWEVENT: HandleLifecycle(e); break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Esc always reaches the game; other keys belong to a debug window while it types.
      if (ui.WantsKeyboard() && e.key.keysym.sym != SDLK_ESCAPE) break;
      HandleKey(e.key, e.type == SDL_KEYDOWN);
      break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches also arrive as mouse events; the finger events below have them.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      if (ui.WantsMouse() || fingerDown_) break;
      mouseDown_ = true;
      PointerDown(ToScene(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
      PointerMove(ToScene(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      PointerUp(ToScene(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // One finger drives the pointer; others are ignored until it lifts.
      if (e.type == SDL_FINGERDOWN && (fingerDown_ || mouseDown_ || ui.WantsMouse())) break;
      if (e.type != SDL_FINGERDOWN && (!fingerDown_ || e.tfinger.fingerId != finger_)) break;
      int w = 0, h = 0;
      SDL_GetWindowSize(ctx_.window(), &w, &h);
      const Vec2 p = ToScene(e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h));
      if (e.type == SDL_FINGERDOWN) {
        fingerDown_ = true;
        finger_ = e.tfinger.fingerId;
        PointerDown(p);
      } else if (e.type == SDL_FINGERMOTION) {
        PointerMove(p);
      } else {
        fingerDown_ = false;
        PointerUp(p);
      }
      break;
    }
    default: break;
  }
}

void WindowGame::TouchUi() {
  const Vec2 screen = session_->scene().settings().screenSize;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const plat::render::ScreenMap map = plat::render::MapScreen(screen, display.x, display.y);
  if (menu_.visible()) {
    menu_.Draw(map, screen, view_.overlay().uiFont(), [this](size_t i) { return thumbs_.Get(i); });
  } else {
    DrawGuide(map, screen, view_.overlay().uiFont(), session_->guide(), nextTitle_, bannerHeld_);
    if (paused_ && session_->runtime().fault().empty()) DrawPausePanel(map, screen, view_.overlay().uiFont());
    DrawTouchButtons(map, screen, paused_, held_);
  }
  if (loadError_.empty()) return;
  // The loader's one line, wrapped to the screen, over whatever plays on.
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  const float px = 22.0f * map.scale, wrap = display.x - 28.0f;
  const std::string text = "Not loaded: " + loadError_;
  const ImVec2 size = ImGui::GetFont()->CalcTextSizeA(px, 1e9f, wrap, text.c_str());
  const float y = display.y * 0.5f - size.y * 0.5f;
  fg->AddRectFilled(ImVec2(0, y - 12), ImVec2(display.x, y + size.y + 12), IM_COL32(150, 20, 20, 235));
  fg->AddText(ImGui::GetFont(), px, ImVec2(14, y), IM_COL32(255, 255, 255, 255), text.c_str(), nullptr, wrap);
}

void WindowGame::DebugUi() {
  if (inspector_) plat::render::DrawInspector(session_->scene(), &inspector_);
  TouchUi();
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  std::string banner;
  if (paused_ && !menu_.visible()) banner = "PAUSED   tap the play button (or P) to go on   N: one step";
  else if (unfocused_) banner = "PAUSED while the window is not focused";
  if (!session_->runtime().fault().empty())
    banner = "STOPPED: " + session_->runtime().fault() + "   R: restart";
  if (clock_ < toastUntil_) banner += (banner.empty() ? "" : "   ") + toast_;
  if (!banner.empty()) {
    // At the bottom, clear of the debug windows that open at the top.
    const ImVec2 size = ImGui::CalcTextSize(banner.c_str());
    const float y = ImGui::GetIO().DisplaySize.y - size.y - 12.0f;
    fg->AddRectFilled(ImVec2(4, y - 4), ImVec2(size.x + 16, y + size.y + 4), IM_COL32(0, 0, 0, 160), 4.0f);
    fg->AddText(ImVec2(10, y), IM_COL32(255, 255, 255, 255), banner.c_str());
  }
}

void WindowGame::SaveShot(int width, int height, int64_t frame) {
  // Named by level and frame; shots of one paused frame get -2, -3, ...
  // Into the current folder; a phone's app has none it may write, only its
  // own data folder.
  std::string folder;
#ifdef __ANDROID__
  if (char* pref = SDL_GetPrefPath("physics_gags", "game")) {
    folder = pref;
    SDL_free(pref);
  }
#endif
  std::string name;
  for (int n = 1;; ++n) {
    char file[200];
    std::snprintf(file, sizeof file, n == 1 ? "screenshot-%s-%05lld.png" : "screenshot-%s-%05lld-%d.png",
                  o_.level.c_str(), static_cast<long long>(frame), n);
    name = folder + file;
    if (!std::ifstream(name).good()) break;
  }
  std::string error;
  if (plat::render::WritePng(name, plat::render::ReadPixels(width, height), error)) {
    std::cout << "game: saved " << name << "\n";
    Toast(std::string("saved ") + name);
  } else {
    std::cerr << "game: " << error << "\n";
    Toast(error);
  }
}

int WindowGame::Run() {
  {
    plat::Registry registry;
    plat::SceneLoader loader(registry, OpenAssets(o_.assets));
    levels_ = loader.ListLevels();
  }
  if (!o_.inputFile.empty()) {
    std::string error;
    if (!script_.LoadFile(o_.inputFile, error)) {
      std::cerr << "game: " << error << "\n";
      return 2;
    }
    scripted_ = true;
  }
  if (!Open(o_.level)) return 3;

  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  uint64_t last = SDL_GetPerformanceCounter();
  while (!quit_) {
    if (driver_ && !driver_(Probe())) break;
    // Suspended, the loop sleeps in the event queue instead of spinning.
    const bool wasSuspended = suspended();
    if (wasSuspended) SDL_WaitEventTimeout(nullptr, 100);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      view_.overlay().ProcessEvent(&e);
      HandleEvent(e);
    }
    if (quit_) break;
    // The clock starts again from the moment the app came back: the time
    // away is not played.
    if (wasSuspended) last = SDL_GetPerformanceCounter();
    const uint64_t now = SDL_GetPerformanceCounter();
    const double real = static_cast<double>(now - last) / freq;
    last = now;
    clock_ += real;
    // A stall (a dragged window, a breakpoint) plays as one slow frame; the
    // frame loop's step cap does the rest.
    const float dt = static_cast<float>(std::clamp(real, 1e-4, 0.1));

    if (clock_ >= nextPoll_) {
      nextPoll_ = clock_ + 0.25;
      if (watch_.Changed(*session_)) Reload();
    }
    // In the background there may be no surface to draw on at all.
    if (background_) continue;
    if (menu_.visible() && !suspended()) thumbs_.DrawNext(o_.assets, menu_.levels(), view_.renderer());

    // The picture of the last step is drawn while the next one runs on the
    // worker: the UI first (it may pause, open the menu or load a level),
    // then the step, with the GL drawing alongside. A frame shows on screen
    // one step after it was played.
    int w = 0, h = 0;
    ctx_.DrawableSize(w, h);
    plat::render::BindDefaultFramebuffer();
    plat::render::ControlsView controls;
    controls.joystickHeld = stickHeld_;
    controls.joystickOrigin = stickOrigin_;
    controls.reservedTop = menu_.visible() ? 0.0f
                                           : ReservedTop(session_->scene().settings().screenSize,
                                                         session_->guide(), view_.overlay().uiFont());
    const int64_t drawn = session_->scene().frameCount();
    view_.Prepare(session_->scene(), w, h, dt, controls, [this] { DebugUi(); });

    const bool stepping = !paused_ && !menu_.visible() && !suspended();
    int64_t frame = 0;
    plat::RawInput stepRaw;
    double stepDt = 0.0;
    if (stepping) {
      lastRealDt_ = real;
      frame = session_->scene().frameCount() + 1;
      std::string lines;
      plat::RawInput raw = live_.TakeFrame(frame, dt, lines);
      double frameDt = dt;
      if (scripted_) {
        frameDt = script_.Apply(frame, scriptRaw_, dt);
        raw = scriptRaw_;
      } else {
        recorder_.Frame(lines);
      }
      stepRaw = raw;
      stepDt = frameDt;
      LevelSession* session = session_.get();
      stepper_.Start([session, frameDt, raw] { session->runtime().Frame(frameDt, raw); });
    } else if (!session_->runtime().fault().empty()) {
      ++stoppedFrames_;  // so a run with --frames still ends
    }
    view_.Submit();
    if (shotWanted_) {
      shotWanted_ = false;
      SaveShot(w, h, drawn);
    }
    stepper_.Wait();
    if (stepping) {
      ++framesPlayed_;
      session_->guide().AfterFrame(stepRaw, stepDt);
      FlushTimeline();
      if (const std::string& fault = session_->runtime().fault(); !fault.empty() && !paused_) {
        // Stopped where it went wrong, so the inspector can show the poses.
        if (!faultReported_)
          std::cerr << "game: level " << plat::OneLine(o_.level) << ": frame " << frame << ", "
                    << fault << "\n";
        faultReported_ = true;
        paused_ = true;
      }
    }
    ctx_.Swap();
    if (o_.frames >= 0 && framesPlayed_ + stoppedFrames_ >= o_.frames) quit_ = true;
  }
  recorder_.Close(framesPlayed_);
  if (!o_.quiet) {
    plat::Scene& scene = session_->scene();
    std::cout << "end: " << scene.frameCount() << " frames, " << scene.stepCount()
              << " physics steps, time scale " << plat::FormatFloat(scene.timeScale()) << "\n";
  }
  return session_->runtime().fault().empty() ? 0 : 5;
}

}  // namespace

int RunWindow(const RunOptions& o, std::string& windowError, const WindowDriver& driver) {
  // On a phone the back key comes to the game (it opens the menu) instead of
  // closing the app.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Every level is framed for a portrait screen; a phone must not turn it.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
  plat::render::GlContext ctx;
  plat::render::ContextOptions co;
  co.title = "Physics gags - " + o.level;
  co.width = static_cast<int>(o.size.x);
  co.height = static_cast<int>(o.size.y);
  co.egl = o.egl;
  windowError.clear();
  if (!ctx.Create(co, windowError)) return 4;
  if (!o.quiet) std::cout << "game: window on " << ctx.Description() << "\n";
  plat::render::SceneView view;
  std::string error;
  if (!view.Init(OpenAssets(o.assets), ctx.window(), ctx.glContext(), error)) {
    std::cerr << "game: " << error << "\n";
    return 4;
  }
  float dpi = 0.0f;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(ctx.window()), &dpi, nullptr, nullptr) == 0)
    view.overlay().SetDisplayDpi(dpi);
  int code = 0;
  {
    WindowGame game(o, ctx, view, driver);
    code = game.Run();
  }
  view.Shutdown();
  return code;
}

bool SaveScreenshot(LevelSession& session, const RunOptions& o, const std::string& path,
                    std::string& error) {
  const int w = static_cast<int>(o.size.x), h = static_cast<int>(o.size.y);
  plat::render::GlContext ctx;
  plat::render::ContextOptions co;
  co.width = w;
  co.height = h;
  co.offscreen = true;
  co.vsync = false;
  co.egl = o.egl;
  if (!ctx.Create(co, error)) return false;
  plat::render::SceneView view;
  if (!view.Init(OpenAssets(o.assets), nullptr, ctx.glContext(), error)) return false;
  plat::render::Image image;
  // The picture the player would see, the runner's buttons, hint and banner on it.
  const bool ok = DrawPlayerView(view, session, w, h, "", NextLevelTitle(o.assets, o.level), image, error) &&
                  plat::render::WritePng(path, image, error);
  view.Shutdown();
  return ok;
}

}  // namespace game
