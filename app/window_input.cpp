// The window's input: SDL events (mouse, fingers, keys) to the game's raw
// input, the touch buttons and the debug keys.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "app/window_game.h"
#include "platform/scene/components.h"

namespace game {

namespace {
constexpr float kDeadZone = 10.0f;  // scene pixels the finger moves before the stick answers
}  // namespace

// Needs an open session, whose settings give the scene's size. The window's size is read on each
// call, so a resize counts from the next event on.
Vec2 WindowGame::ToScene(float x, float yDown) const {
  int w = 0, h = 0;
  SDL_GetWindowSize(ctx_.window(), &w, &h);
  const Vec2 screen = session_->scene().settings().screenSize;
  return plat::render::MapScreen(screen, static_cast<float>(w), static_cast<float>(h)).ToScene(x, yDown);
}

plat::render::UiFrame WindowGame::Ui() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(ctx_.window(), &w, &h);
  return plat::render::MapUi(session_->scene().settings().screenSize, static_cast<float>(w),
                             static_cast<float>(h));
}

// Opposite keys cancel and two keys for one direction count once: right with D gives 1 - 0 = 1,
// and left with D gives 1 - 1 = 0.
void WindowGame::UpdateAxes() {
  const float h = static_cast<float>((keys_[1] || keys_[5]) - (keys_[0] || keys_[4]));
  const float v = static_cast<float>((keys_[3] || keys_[7]) - (keys_[2] || keys_[6]));
  live_.SetAxis("Horizontal", h);
  live_.SetAxis("Vertical", v);
}

// The first taker wins: menu, touch button, banner, slider, then the level. held_, bannerHeld_,
// sliderDrag_ and stickHeld_ remember who took the press, and PointerMove and PointerUp route the
// rest of the gesture by them. `p` is in scene pixels, `at` in the UI's own coordinates.
void WindowGame::PointerDown(const Vec2& p) {
  plat::Scene& scene = session_->scene();
  const Vec2 screen = scene.settings().screenSize;
  // The menu and the on-screen buttons take the finger before the level does.
  const plat::render::UiFrame ui = Ui();
  const Vec2 at = ui.FromScene(p);
  if (menu_.visible()) {
    menu_.Down(at);
    return;
  }
  if ((held_ = HitTouchButton(at, ui.screen)) != TouchButton::kNone) return;
  if (session_->guide().bannerVisible()) {
    // Under the banner the level only plays its finale out.
    bannerHeld_ = HitBanner(at, ui.screen, BannerOnTop(session_->guide()));
    return;
  }
  plat::render::Rect track = plat::render::SliderTrack(screen, ui);
  // The track can be grabbed 30 pixels outside its edges. PointerMove measures along the unwidened
  // track, so a press 20 pixels left of it gives the slider's minimum.
  track.x0 -= 30.0f; track.x1 += 30.0f; track.y0 -= 30.0f; track.y1 += 30.0f;
  plat::Slider* slider = nullptr;
  plat::Joystick* stick = nullptr;
  for (plat::SceneObject* obj : scene.AllObjects()) {
    if (!obj->activeInHierarchy()) continue;
    if (!slider) slider = obj->Get<plat::Slider>();
    if (!stick) stick = obj->Get<plat::Joystick>();
  }
  // With the stick hidden the press still reaches the level, as a plain press without a joystick.
  if (stick && !stick->shown) stick = nullptr;
  // The slider's track takes the finger for itself: dragging it is not a tap.
  if (slider && track.Contains(p)) {
    sliderDrag_ = true;
    // Sets the slider from the press itself, without waiting for a move. sliderDrag_ has to be set
    // first, or PointerMove would not take the slider's branch.
    PointerMove(p);
    return;
  }
  // Without the move, the press would land at the pointer's last position.
  live_.MovePointer(p);
  live_.Press();
  if (stick) {
    stickHeld_ = true;
    // The stick is centred wherever the finger lands, so it starts at zero and leans by the
    // distance dragged from here.
    stickOrigin_ = p;
    live_.SetJoystick({0.0f, 0.0f});
  }
}

void WindowGame::PointerMove(const Vec2& p) {
  plat::Scene& scene = session_->scene();
  if (menu_.visible()) {
    menu_.Move(Ui().FromScene(p));
    return;
  }
  // A press that began on a button moves nothing in the level, even after sliding off it.
  if (held_ != TouchButton::kNone) return;
  if (sliderDrag_) {
    for (plat::SceneObject* obj : scene.AllObjects()) {
      plat::Slider* s = obj->activeInHierarchy() ? obj->Get<plat::Slider>() : nullptr;
      if (!s) continue;
      const plat::render::Rect r = plat::render::SliderTrack(scene.settings().screenSize, Ui());
      // The share of the track covered, held at the ends beyond it. With a track from 100 to 300,
      // x = 150 gives 0.25, which on a slider from 0 to 10 is 2.5.
      const float f = plat::Clamp01((p.x - r.x0) / (r.x1 - r.x0));
      live_.SetSlider(s->minValue + f * (s->maxValue - s->minValue));
      break;
    }
    return;
  }
  // PointerDown returns for the banner without a Press, so a drag begun there stops here.
  if (!live_.pointerDown()) return;
  live_.MovePointer(p);
  if (!stickHeld_) return;
  // Used when no active joystick is found. A radius from the scene is raised to at least 1, which
  // keeps the division below away from zero.
  float radius = 80.0f;
  for (plat::SceneObject* obj : scene.AllObjects())
    if (auto* j = obj->activeInHierarchy() ? obj->Get<plat::Joystick>() : nullptr) {
      radius = std::max(1.0f, j->radius);
      break;
    }
  const Vec2 d{p.x - stickOrigin_.x, p.y - stickOrigin_.y};
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  Vec2 out{0.0f, 0.0f};
  // With radius 80, a drag of (30, 40) is 50 long and gives (0.375, 0.5); (90, 120) is 150 long
  // and gives (0.6, 0.8), full length. The output is not rescaled past the dead zone, so it starts
  // at 10 / 80 = 0.125.
  if (len >= kDeadZone) {
    const float k = len > radius ? 1.0f / len : 1.0f / radius;  // clamped at the rim
    out = {d.x * k, d.y * k};
  }
  live_.SetJoystick(out);
}

void WindowGame::PointerUp(const Vec2& p) {
  const plat::render::UiFrame ui = Ui();
  const Vec2 at = ui.FromScene(p);
  if (menu_.visible()) {
    const int row = menu_.Up(at);
    if (row == LevelMenu::kClose) {
      audio_.MenuClosed();
      // Open comes first in the test, so a level that fails to open leaves the menu up and the
      // pause as it was.
      menu_.Hide();
    } else if (row >= 0 && Open(menu_.levels()[static_cast<size_t>(row)].name)) {
      audio_.Click();
      menu_.Hide();
      paused_ = false;  // a level picked is a level to play
    }
    return;
  }
  if (bannerHeld_ != BannerButton::kNone) {
    const BannerButton b = bannerHeld_;
    // Cleared before the hit test, so lifting elsewhere cancels the press and leaves nothing held
    // for the next one.
    bannerHeld_ = BannerButton::kNone;
    if (HitBanner(at, ui.screen, BannerOnTop(session_->guide())) != b) return;
    if (b == BannerButton::kAgain) Open(o_.level);
    if (b == BannerButton::kNext) Open(nextLevel_);
    paused_ = false;
    return;
  }
  // The touch buttons work under the banner too, so a held one goes on to the code below.
  if (session_->guide().bannerVisible() && held_ == TouchButton::kNone) return;
  if (held_ != TouchButton::kNone) {
    // A button acts when the finger lifts on it, so sliding off cancels.
    const TouchButton b = held_;
    held_ = TouchButton::kNone;
    if (HitTouchButton(at, ui.screen) != b) return;
    if (b != TouchButton::kMenu) audio_.Click();
    if (b == TouchButton::kMute) audio_.ToggleMute();
    if (b == TouchButton::kMenu) ShowMenu();
    if (b == TouchButton::kPause) paused_ = !paused_;
    if (b == TouchButton::kRestart) Open(o_.level);
    return;
  }
  // A slider drag sent no press, so there is no release to send. The slider keeps its last value.
  if (sliderDrag_) {
    sliderDrag_ = false;
    return;
  }
  // Moves first so that the release is seen where the finger lifted. With no press under way the
  // pointer stays put, and Release does nothing.
  if (live_.pointerDown()) live_.MovePointer(p);
  live_.Release();
  if (stickHeld_) {
    stickHeld_ = false;
    live_.SetJoystick({0.0f, 0.0f});
  }
}

// Axis keys need both down and up, so they are handled before the filter that lets the other keys
// act only on their first press.
void WindowGame::HandleKey(const SDL_KeyboardEvent& k, bool down) {
  const SDL_Keycode key = k.keysym.sym;
  const int axisKeys[8] = {SDLK_LEFT, SDLK_RIGHT, SDLK_DOWN, SDLK_UP, SDLK_a, SDLK_d, SDLK_s, SDLK_w};
  for (int i = 0; i < 8; ++i)
    if (key == axisKeys[i]) {
      // Key repeats change nothing here, so the axes are set only on a real change.
      if (keys_[i] != down) {
        keys_[i] = down;
        UpdateAxes();
      }
      return;
    }
  // Without the repeat test, holding P would flicker the pause and holding R would reopen the
  // level again and again.
  if (!down || k.repeat) return;
  switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: Back(); break;
    case SDLK_F5: Reload(); break;
    case SDLK_r: Open(o_.level); break;
    case SDLK_p: paused_ = !paused_; break;
    case SDLK_n:
      // Stepping is for a paused level, and is refused once the runtime holds a fault.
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
      // A level not in the list counts as the first, so ] opens the second and [ the last.
      long i = it == levels_.end() ? 0 : static_cast<long>(it - levels_.begin());
      const long n = static_cast<long>(levels_.size());
      // Adds n - 1 to go back, since subtracting 1 from index 0 would leave a negative remainder.
      // With 5 levels, [ at 0 gives 4 and ] at 4 gives 0.
      i = (i + (key == SDLK_RIGHTBRACKET ? 1 : n - 1)) % n;
      Open(levels_[static_cast<size_t>(i)]);
      break;
    }
    case SDLK_RETURN:
      if (k.keysym.mod & KMOD_ALT) {
        // SDL's desktop constant includes the plain fullscreen bit, so either kind of fullscreen
        // goes back to a window.
        const bool full = SDL_GetWindowFlags(ctx_.window()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
        SDL_SetWindowFullscreen(ctx_.window(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      }
      break;
    default: break;
  }
}

// mouseDown_ and fingerDown_ shut each other out, so the Pointer methods get one gesture at a
// time: a down, its moves, its up.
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
      // The debug windows are asked only at the press. Motion and release follow mouseDown_, so a
      // drag begun in the level also ends there when it crosses a debug window.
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
      // SDL gives finger positions as shares of the window: 0.5 across a window 800 wide is 400,
      // which ToScene then takes like a mouse position.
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

}  // namespace game
