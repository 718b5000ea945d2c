#pragma once
// Playing a level in a window: SDL input to the game's raw input, real-time
// frames into the frame loop, drawing, the debug keys and windows, and
// recording what was played as an input script that replays headless.

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/runner.h"
#include "app/session.h"
#include "platform/scene/input.h"

namespace game {

// Builds each frame's raw input from what the player does, and the input
// script lines that give the same raw input on replay. Edges follow the
// input script's rules, so a frame's press and release replay exactly.
class LiveInput {
 public:
  void Press();
  void Release();
  void MovePointer(const plat::Vec2& p);
  void SetJoystick(const plat::Vec2& v);
  void SetAxis(const std::string& name, float value);
  void SetSlider(float value);
  bool pointerDown() const { return raw_.pointerDown; }

  // The raw input for frame `frame` (counting from 1) lasting `dt` seconds,
  // and the script lines that reproduce it (empty when nothing changed).
  // `dt` is rounded to a float: that is what a script line can carry.
  plat::RawInput TakeFrame(int64_t frame, float dt, std::string& lines);

 private:
  plat::RawInput raw_;
  std::string pending_;  // this frame's press / release lines, in order
  // What the script has said so far.
  bool written_ = false;
  plat::RawInput said_;
  float saidDt_ = 0.0f;
};

// Writes the recording of a session: a header naming the level, then the
// lines LiveInput gives, then how to replay it.
class Recorder {
 public:
  bool Open(const std::string& path, const RunOptions& options, std::string& error);
  void Frame(const std::string& lines);
  void Comment(const std::string& text);
  void Close(int64_t frames);
  bool open() const { return out_.is_open(); }

 private:
  std::ofstream out_;
  std::string path_;
  RunOptions options_;
};

// What the window shows, for a test driving it with SDL events.
struct WindowProbe {
  std::string level;       // being played (or last played, under the menu)
  bool paused = false;
  bool menuOpen = false;
  std::string loadError;   // the load error on screen, if any
  LevelSession* session = nullptr;
  plat::Vec2 screen;       // scene pixels
  // In the background or without focus: the level stands still.
  bool suspended = false;
  double lastRealDt = 0.0;  // real seconds the last played frame was measured at
  int lowMemoryFrees = 0;   // times the window gave memory back
  // The picture last put on screen: the level's frame and physics step it
  // showed, and whether it was drawn beside the next frame's step.
  int64_t shownFrame = 0;
  int64_t shownStep = 0;
  bool shownOverlapped = false;
  bool muted = false;       // the mute button's setting
  bool soundRunning = false;  // the sound device open and playing
};
// Called once a frame before the frame's events are read; returning false
// closes the window.
using WindowDriver = std::function<bool(const WindowProbe&)>;

// Plays `options.level` in a window until the player quits (or `frames`
// run out). Returns the process exit code; when no window can be opened it
// returns without playing, `windowError` saying why.
int RunWindow(const RunOptions& options, std::string& windowError, const WindowDriver& driver = {});

// Draws the session's scene as it is now, offscreen at `options.size`, and
// writes it to `path` as PNG (the runner plays the frames first).
bool SaveScreenshot(LevelSession& session, const RunOptions& options, const std::string& path,
                    std::string& error);

// The render scale the window draws the scene at: `options.renderScale`
// when given, else one that keeps a software rasteriser (named in
// `glDescription`) within a frame at 60 Hz, and every pixel on a GPU.
float RenderScaleFor(const RunOptions& options, const std::string& glDescription);

// Draws every frame of a headless play offscreen at `options.size`, as the
// window would (for the time a frame takes), and saves the last as the
// screenshot.
class OffscreenFrames {
 public:
  OffscreenFrames();
  ~OffscreenFrames();
  bool Open(const RunOptions& options, std::string& error);
  void Draw(LevelSession& session);
  bool Save(LevelSession& session, const std::string& path, std::string& error);

 private:
  struct Gl;
  std::unique_ptr<Gl> gl_;
  int width_ = 0, height_ = 0;
  float scaleAsked_ = 0.0f;
  std::string nextTitle_;
};

}  // namespace game
