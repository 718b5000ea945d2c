// What the window keeps of a play: the input script it records and the
// screenshots it saves (and the offscreen one the runner asks for).
#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/asset_files.h"
#include "app/contact_sheet.h"
#include "app/guide_ui.h"
#include "app/window_game.h"
#include "platform/render/capture.h"
#include "platform/render/gl_context.h"
#include "platform/render/scene_view.h"

namespace game {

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
  OfferFile(path_);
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
    OfferFile(name);
  } else {
    std::cerr << "game: " << error << "\n";
    Toast(error);
  }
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
  // Every pixel unless a scale is asked for (to see what it costs).
  view.renderer().renderScale = o.renderScale > 0.0f ? o.renderScale : 1.0f;
  plat::render::Image image;
  // The picture the player would see, the runner's buttons, hint and banner on it.
  const bool ok = DrawPlayerView(view, session, w, h, "", NextLevelTitle(o.assets, o.level), image, error) &&
                  plat::render::WritePng(path, image, error);
  view.Shutdown();
  return ok;
}

struct OffscreenFrames::Gl {
  plat::render::GlContext ctx;
  plat::render::SceneView view;
  plat::render::OffscreenTarget target;
  bool up = false;
  ~Gl() {
    target.Destroy();
    if (up) view.Shutdown();
  }
};

OffscreenFrames::OffscreenFrames() = default;
OffscreenFrames::~OffscreenFrames() = default;

bool OffscreenFrames::Open(const RunOptions& o, std::string& error) {
  width_ = static_cast<int>(o.size.x);
  height_ = static_cast<int>(o.size.y);
  gl_ = std::make_unique<Gl>();
  plat::render::ContextOptions co;
  co.width = width_;
  co.height = height_;
  co.offscreen = true;
  co.vsync = false;
  co.egl = o.egl;
  if (!gl_->ctx.Create(co, error)) return false;
  if (!gl_->view.Init(OpenAssets(o.assets), nullptr, gl_->ctx.glContext(), error)) return false;
  gl_->up = true;
  gl_->view.renderer().renderScale = RenderScaleFor(o, gl_->ctx.Description());
  scaleAsked_ = o.renderScale;
  nextTitle_ = NextLevelTitle(o.assets, o.level);
  return gl_->target.Create(width_, height_, error);
}

void OffscreenFrames::Draw(LevelSession& session) {
  // What the player would see, the runner's buttons, hint and banner on it,
  // as the screenshot draws it.
  gl_->target.Bind();
  plat::Scene& scene = session.scene();
  void* font = gl_->view.overlay().uiFont();
  const plat::Vec2 screen = scene.settings().screenSize;
  gl_->view.Draw(scene, width_, height_, 1.0f / 60.0f, PlaybackControls(scene, session.guide(), font), [&] {
    const plat::render::UiFrame ui =
        plat::render::MapUi(screen, static_cast<float>(width_), static_cast<float>(height_));
    DrawPlayerUi(ui.map, ui.screen, font, session.guide(), nextTitle_);
  });
  plat::render::FinishGl();  // what a swap would wait for
}

bool OffscreenFrames::Save(LevelSession& session, const std::string& path, std::string& error) {
  // The screenshot itself has every pixel, as without --frame-times, unless
  // a scale is asked for.
  gl_->view.renderer().renderScale = scaleAsked_ > 0.0f ? scaleAsked_ : 1.0f;
  plat::render::Image image;
  return DrawPlayerView(gl_->view, session, width_, height_, "", nextTitle_, image, error) &&
         plat::render::WritePng(path, image, error);
}

}  // namespace game
