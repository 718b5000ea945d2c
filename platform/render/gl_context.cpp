#include "platform/render/gl_context.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <SDL.h>
#include <dlfcn.h>
#include <link.h>

#include <cstdlib>

namespace plat::render {

bool DisplayAvailable() {
#if !defined(__linux__) || defined(__ANDROID__)
  return true;  // a phone always has its screen; only X11 and Wayland can be absent
#endif
  for (const char* name : {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(name);
    if (v && *v) return true;
  }
  return false;
}

void PinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) -> int {
        if (info->dlpi_name && *info->dlpi_name) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

GlContext::~GlContext() { Destroy(); }

bool GlContext::Create(const ContextOptions& o, std::string& error) {
  Destroy();
  if (o.offscreen) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  // Read when SDL loads its GL library, so set before video starts; and
  // reset, so that a later context without the option gets GLX again.
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, o.egl ? "1" : "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("cannot start SDL video: ") + SDL_GetError();
    return false;
  }
  videoUp_ = true;
  // With no display reachable SDL falls back to drivers that show nothing;
  // a window nobody can see would play forever, so that is no window.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!o.offscreen && !(asked && *asked) && driver &&
      (std::string(driver) == "offscreen" || std::string(driver) == "dummy" ||
       std::string(driver) == "evdev")) {
    error = std::string("SDL found no display, only its '") + driver + "' video driver";
    Destroy();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (o.offscreen) flags |= SDL_WINDOW_HIDDEN;
  window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             o.width, o.height, flags);
  if (!window_) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    Destroy();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error = std::string("cannot create an OpenGL ES 3 context: ") + SDL_GetError();
    Destroy();
    return false;
  }
  SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
  // Late swaps tear rather than stall a frame: adaptive first, then plain vsync.
  if (o.vsync && SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
  if (!o.vsync) SDL_GL_SetSwapInterval(0);
  return true;
}

void GlContext::Destroy() {
#ifdef __SANITIZE_ADDRESS__
  if (context_) PinLoadedLibraries();
#endif
  if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
  context_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  videoUp_ = false;
}

void GlContext::DrawableSize(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GL_GetDrawableSize(window_, &width, &height);
}

void GlContext::Swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

std::string GlContext::Description() const {
  if (!context_) return "no context";
  auto str = [](GLenum e) {
    const GLubyte* s = glGetString(e);
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
  };
  // SDL made the context current through one or the other.
  const bool egl = eglGetCurrentContext() != EGL_NO_CONTEXT;
  return str(GL_VERSION) + " on " + str(GL_RENDERER) + (egl ? ", through EGL" : ", through GLX");
}

}  // namespace plat::render
