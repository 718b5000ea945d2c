#pragma once
// The window's game: one object holding what a played level needs between
// frames. Its parts live in window.cpp (the loop, opening levels, the app
// lifecycle), window_input.cpp (SDL events to the game's input),
// window_ui.cpp (the touch buttons and debug overlay) and window_capture.cpp
// (recording, screenshots). Not for use outside the window.

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/guide_ui.h"
#include "app/input_script.h"
#include "app/live_reload.h"
#include "app/session.h"
#include "app/threads.h"
#include "app/thumbnails.h"
#include "app/touch_ui.h"
#include "app/window.h"
#include "app/window_audio.h"
#include "platform/core/worker.h"
#include "platform/render/gl_context.h"
#include "platform/render/scene_view.h"

namespace game {

using plat::Vec2;

// In a browser: hands `frame` to the page's frame callback until it returns
// false, then calls `finish`, and returns true (the program lives on in the
// page). Elsewhere returns false at once. app/web_main.cpp.
bool LoopInBrowser(std::function<bool()> frame, std::function<int()> finish);
// A file the window wrote (a recording, a screenshot): a page hands it to the
// player as a download, since its files are gone when it closes.
void OfferFile(const std::string& path);

class WindowGame {
 public:
  WindowGame(const RunOptions& o, plat::render::GlContext& ctx, plat::render::SceneView& view,
             const WindowDriver& driver)
      : o_(o), ctx_(ctx), view_(view), driver_(driver) {}
  ~WindowGame() { thumbs_.Clear(); }

  int Run();

 private:
  // Run in three parts, so that a browser can call the frame from its own:
  // load (non-zero: the exit code of a failure), one frame (false: the
  // window closes), and the end.
  int Start();
  bool Frame();
  int Finish();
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
  // Where the runner's UI sits in the window now (see MapUi).
  plat::render::UiFrame Ui() const;
  void UpdateAxes();
  void FlushTimeline();
  void WarmUp();
  // This frame's input, recorded (or read from the script), and the real
  // time the frame loop plays it as.
  plat::RawInput FrameInput(int64_t frame, float dt, double real, double& frameDt);
  // What follows a played frame: the timeline, a fault stops the level.
  void AfterFrame(int64_t frame, const plat::RawInput& raw, double frameDt);
  void DecideOverlap(double stepSeconds, int64_t steps);
  // One line of --frame-times: the real time since the last picture.
  void FrameTime(double freq);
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
  WindowAudio audio_;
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
  uint64_t last_ = 0;       // the performance counter at the last frame
  bool cameBack_ = false;   // suspended and back within one frame's events

  // The primary pointer: the mouse, or the first finger down.
  bool mouseDown_ = false;
  bool fingerDown_ = false;
  SDL_FingerID finger_ = 0;
  bool sliderDrag_ = false;
  bool stickHeld_ = false;
  Vec2 stickOrigin_;
  bool keys_[8] = {};  // left, right, down, up: arrows, then A D S W
  // The picture is drawn beside the next step only while it pays (see
  // DecideOverlap): after this many frames in a row past the line.
  static constexpr int kOverlapFrames = 8;
  bool overlapPays_ = false;
  int overlapRun_ = 0;
  // What the picture last put on screen showed.
  int64_t shownFrame_ = 0, shownStep_ = 0;
  bool shownOverlapped_ = false;
  std::ofstream frameTimes_;
  uint64_t lastSwap_ = 0;
  // Steps the level while the main thread draws; last, so it is gone before
  // the session it steps. One of SDL's threads, since a step may read files.
  plat::Worker stepper_{&SdlThreads()};
};

}  // namespace game
