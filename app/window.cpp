#include "app/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/asset_files.h"
#include "app/catalogue.h"
#include "app/window_game.h"
#include "platform/scene/components.h"
#include "platform/render/capture.h"
#include "platform/render/gl_context.h"
#include "platform/render/scene_view.h"
#include "platform/assets/state_dump.h"

namespace game {

namespace {
constexpr float kSoftwareRenderScale = 0.75f;
}  // namespace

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
  audio_.Attach(*session_);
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
  // Each level starts in turn, its steps to be judged afresh (at a line of
  // 0, every frame is drawn beside its step from the first on).
  overlapPays_ = o_.overlapFromMs <= 0.0;
  overlapRun_ = 0;
  WarmUp();
  return true;
}

void WindowGame::WarmUp() {
  // The software rasteriser builds its code for each shader and state the
  // first time they draw: a level's first frame would take a tenth of a
  // second. Drawn once here, unseen, that goes into the load instead. The
  // picture is drawn again, so nothing of this shows.
  int w = 0, h = 0;
  ctx_.DrawableSize(w, h);
  plat::render::BindDefaultFramebuffer();
  view_.Draw(session_->scene(), w, h, 1.0f / 60.0f, plat::render::ControlsView{});
  plat::render::FinishGl();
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
  audio_.MenuOpened();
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
      // (A browser tab that is hidden says so as the window hidden.)
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
          e.window.event == SDL_WINDOWEVENT_HIDDEN)
        unfocused_ = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
          e.window.event == SDL_WINDOWEVENT_SHOWN)
        unfocused_ = false;
      break;
    default: break;
  }
  audio_.SetForeground(!background_);
  if (was && !suspended()) cameBack_ = true;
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
  p.shownFrame = shownFrame_;
  p.shownStep = shownStep_;
  p.shownOverlapped = shownOverlapped_;
  p.muted = audio_.muted();
  p.soundRunning = audio_.deviceRunning();
  return p;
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

plat::RawInput WindowGame::FrameInput(int64_t frame, float dt, double real, double& frameDt) {
  lastRealDt_ = real;
  std::string lines;
  plat::RawInput raw = live_.TakeFrame(frame, dt, lines);
  frameDt = dt;
  if (scripted_) {
    frameDt = script_.Apply(frame, scriptRaw_, dt);
    raw = scriptRaw_;
  } else {
    recorder_.Frame(lines);
  }
  return raw;
}

void WindowGame::AfterFrame(int64_t frame, const plat::RawInput& raw, double frameDt) {
  ++framesPlayed_;
  session_->guide().AfterFrame(raw, frameDt);
  FlushTimeline();
  if (const std::string& fault = session_->runtime().fault(); !fault.empty() && !paused_) {
    // Stopped where it went wrong, so the inspector can show the poses.
    if (!faultReported_)
      std::cerr << "game: level " << plat::OneLine(o_.level) << ": frame " << frame << ", " << fault
                << "\n";
    faultReported_ = true;
    paused_ = true;
  }
}

void WindowGame::DecideOverlap(double stepSeconds, int64_t steps) {
  // Drawing beside the step saves at most the step's time and costs a frame
  // of latency, and on two cores the step competes with the rasteriser's
  // threads: it pays only for steps that take a good share of the frame,
  // frame after frame (one costly step, a level's first or a big spawn,
  // is not worth the switch). Off below half of that, so a level near the
  // line does not switch back and forth (a switch shows one picture twice
  // or skips one). A frame without a step (one in six at 60 Hz) tells
  // nothing of what the steps cost.
  if (steps <= 0) return;
  const double from = o_.overlapFromMs / 1000.0;
  const bool other = overlapPays_ ? stepSeconds < from * 0.5 : stepSeconds > from;
  overlapRun_ = other ? overlapRun_ + 1 : 0;
  if (overlapRun_ >= kOverlapFrames) {
    overlapPays_ = !overlapPays_;
    overlapRun_ = 0;
  }
}

void WindowGame::FrameTime(double freq) {
  const uint64_t now = SDL_GetPerformanceCounter();
  if (frameTimes_.is_open()) {
    char line[32];
    std::snprintf(line, sizeof line, "%.3f\n", static_cast<double>(now - lastSwap_) / freq * 1000.0);
    frameTimes_ << line;
  }
  lastSwap_ = now;
}

int WindowGame::Run() {
  if (const int code = Start()) return code;
  // A browser gives the page its frames; elsewhere the loop is the game's own.
  if (LoopInBrowser([this] { return Frame(); }, [this] { return Finish(); })) return 0;
  while (Frame()) {
  }
  return Finish();
}

int WindowGame::Start() {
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
  if (!o_.frameTimes.empty()) {
    frameTimes_.open(o_.frameTimes, std::ios::binary | std::ios::trunc);
    if (!frameTimes_) {
      std::cerr << "game: --frame-times: cannot write " << o_.frameTimes << "\n";
      return 2;
    }
  }
  audio_.Open(o_.assets, o_.quiet);
  if (!Open(o_.level)) return 3;
  last_ = lastSwap_ = SDL_GetPerformanceCounter();
  return 0;
}

bool WindowGame::Frame() {
  if (quit_) return false;
  if (driver_ && !driver_(Probe())) return false;
  // Suspended, the loop sleeps in the event queue instead of spinning (a
  // browser stops giving a hidden page frames instead, and would spin in
  // the wait).
  const bool wasSuspended = suspended();
#ifndef __EMSCRIPTEN__
  if (wasSuspended) SDL_WaitEventTimeout(nullptr, 100);
#endif
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    view_.overlay().ProcessEvent(&e);
    HandleEvent(e);
  }
  if (quit_) return false;
  // The clock starts again from the moment the app came back: the time
  // away is not played.
  if (wasSuspended || cameBack_) last_ = lastSwap_ = SDL_GetPerformanceCounter();
  cameBack_ = false;
  const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
  const uint64_t now = SDL_GetPerformanceCounter();
  const double real = static_cast<double>(now - last_) / freq;
  last_ = now;
  clock_ += real;
  // A stall (a dragged window, a breakpoint) plays as one slow frame; the
  // frame loop's step cap does the rest.
  const float dt = static_cast<float>(std::clamp(real, 1e-4, 0.1));

  if (clock_ >= nextPoll_) {
    nextPoll_ = clock_ + 0.25;
    if (watch_.Changed(*session_)) Reload();
  }
  // In the background there may be no surface to draw on at all.
  if (background_) return true;
  if (menu_.visible() && !suspended()) thumbs_.DrawNext(o_.assets, menu_.levels(), view_.renderer());

  // In turn, the step comes first and the picture shows it: what a press
  // changes in its own frame is on screen in that frame, and the first
  // physics step after it in the next. Only while the steps cost enough
  // for it to pay is the picture of the last step drawn while the next
  // one runs on the worker, which shows every frame one frame later.
  int w = 0, h = 0;
  ctx_.DrawableSize(w, h);
  plat::render::BindDefaultFramebuffer();
  plat::render::ControlsView controls;
  controls.joystickHeld = stickHeld_;
  controls.joystickOrigin = stickOrigin_;
  bool stepping = !paused_ && !menu_.visible() && !suspended();
  const bool overlap = stepping && overlapPays_;
  int64_t frame = 0;
  double stepSeconds = 0.0;
  const int64_t stepsBefore = session_->scene().stepCount();
  plat::RawInput stepRaw;  // what the frame drawn beside played, for after it
  double stepDt = 0.0;
  if (stepping && !overlap) {
    frame = session_->scene().frameCount() + 1;
    double frameDt = dt;
    const plat::RawInput raw = FrameInput(frame, dt, real, frameDt);
    const uint64_t t0 = SDL_GetPerformanceCounter();
    session_->runtime().Frame(frameDt, raw);
    stepSeconds = static_cast<double>(SDL_GetPerformanceCounter() - t0) / freq;
    AfterFrame(frame, raw, frameDt);
  }
  const int64_t drawn = session_->scene().frameCount();
  const int64_t drawnStep = session_->scene().stepCount();
  controls.reservedTop = menu_.visible() ? 0.0f
                                         : ReservedTop(session_->scene().settings().screenSize,
                                                       session_->guide(), view_.overlay().uiFont());
  // The UI runs here: it may pause, open the menu or load a level.
  view_.Prepare(session_->scene(), w, h, dt, controls, [this] { DebugUi(); });
  if (overlap) {
    stepping = !paused_ && !menu_.visible() && !suspended();
    if (stepping) {
      frame = session_->scene().frameCount() + 1;
      double frameDt = dt;
      const plat::RawInput raw = FrameInput(frame, dt, real, frameDt);
      stepRaw = raw;
      stepDt = frameDt;
      LevelSession* session = session_.get();
      stepper_.Start([session, frameDt, raw, freq, &stepSeconds] {
        const uint64_t t0 = SDL_GetPerformanceCounter();
        session->runtime().Frame(frameDt, raw);
        stepSeconds = static_cast<double>(SDL_GetPerformanceCounter() - t0) / freq;
      });
    }
  }
  if (!stepping && !session_->runtime().fault().empty()) ++stoppedFrames_;  // so a run with --frames still ends
  view_.Submit();
  if (shotWanted_) {
    shotWanted_ = false;
    SaveShot(w, h, drawn);
  }
  stepper_.Wait();
  if (overlap && stepping) AfterFrame(frame, stepRaw, stepDt);
  audio_.AfterFrame(!stepping);
  ctx_.Swap();
  shownFrame_ = drawn;
  shownStep_ = drawnStep;
  shownOverlapped_ = overlap && stepping;
  if (stepping) DecideOverlap(stepSeconds, session_->scene().stepCount() - stepsBefore);
  FrameTime(freq);
  if (o_.frames >= 0 && framesPlayed_ + stoppedFrames_ >= o_.frames) quit_ = true;
return !quit_;
}

int WindowGame::Finish() {
  recorder_.Close(framesPlayed_);
  if (!o_.quiet) {
    plat::Scene& scene = session_->scene();
    std::cout << "end: " << scene.frameCount() << " frames, " << scene.stepCount()
              << " physics steps, time scale " << plat::FormatFloat(scene.timeScale()) << "\n";
  }
  return session_->runtime().fault().empty() ? 0 : 5;
}

float RenderScaleFor(const RunOptions& o, const std::string& glDescription) {
  if (o.renderScale > 0.0f) return o.renderScale;
  // Mesa's software rasterisers: their time goes with the pixels shaded,
  // and three quarters of the width and height shade a little over half.
  for (const char* software : {"llvmpipe", "softpipe", "SwiftShader"})
    if (glDescription.find(software) != std::string::npos) return kSoftwareRenderScale;
  return 1.0f;
}

int RunWindow(const RunOptions& o, std::string& windowError, const WindowDriver& driver) {
  // On a phone the back key comes to the game (it opens the menu) instead of
  // closing the app.
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  // Every level is framed for a portrait screen; a phone must not turn it.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
  // On the heap: in a browser the frames go on after this call has
  // returned to the page, its stack long reused.
  auto ctx = std::make_unique<plat::render::GlContext>();
  plat::render::ContextOptions co;
  co.title = "Physics gags - " + o.level;
  co.width = static_cast<int>(o.size.x);
  co.height = static_cast<int>(o.size.y);
  co.egl = o.egl;
  windowError.clear();
  if (!ctx->Create(co, windowError)) return 4;
  if (!o.quiet) std::cout << "game: window on " << ctx->Description() << "\n";
  auto view = std::make_unique<plat::render::SceneView>();
  std::string error;
  if (!view->Init(OpenAssets(o.assets), ctx->window(), ctx->glContext(), error)) {
    std::cerr << "game: " << error << "\n";
    return 4;
  }
  view->renderer().renderScale = RenderScaleFor(o, ctx->Description());
  float dpi = 0.0f;
  if (SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(ctx->window()), &dpi, nullptr, nullptr) == 0)
    view->overlay().SetDisplayDpi(dpi);
  int code = 0;
  {
    auto game = std::make_unique<WindowGame>(o, *ctx, *view, driver);
    code = game->Run();
  }
  view->Shutdown();
  return code;
}

}  // namespace game
