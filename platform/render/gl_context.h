#pragma once
// An SDL window with an OpenGL ES 3 context current on it. Offscreen (SDL's
// offscreen video driver, drawing through EGL with no display at all) is how
// screenshots, the render test and the benchmark get a context on a machine
// without a display or a GPU.

#include <string>

struct SDL_Window;

namespace plat::render {

struct ContextOptions {
  std::string title = "Physics gags";
  int width = 540;
  int height = 960;
  bool offscreen = false;  // SDL_VIDEODRIVER=offscreen unless the caller's environment picks a driver
  bool resizable = true;
  bool vsync = true;
  // On X11, create the context through EGL and the GLES library, the way a
  // phone does, instead of through GLX. SDL's offscreen and Wayland drivers
  // always use EGL.
  bool egl = false;
};

// True when a window can be shown: always on a phone; on desktop Linux when
// an X11 or Wayland display is named, or the environment picks SDL's video
// driver itself.
bool DisplayAvailable();

// Keeps every library loaded now loaded until the process ends. Sanitizer
// builds call it before GL teardown: Mesa unloads its driver (and the LLVM
// it compiles shaders with) when the last context goes, and what those kept
// for the process's life is then reported as leaked from an unknown module,
// indistinguishable from a leak of ours. Still mapped, it is still reachable
// and not reported; leaks in our own code still are.
void PinLoadedLibraries();

class GlContext {
 public:
  GlContext() = default;
  ~GlContext();
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  bool Create(const ContextOptions& options, std::string& error);
  void Destroy();

  SDL_Window* window() const { return window_; }
  void* glContext() const { return context_; }
  void DrawableSize(int& width, int& height) const;
  void Swap();
  // "OpenGL ES 3.2 Mesa ... on llvmpipe ..., through EGL" and the like, for logs.
  std::string Description() const;

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoUp_ = false;
};

}  // namespace plat::render
