#pragma once
// Everything that draws one frame of a level: the 3D scene, then its UI on
// top. The window, screenshots, the render test and the benchmark all draw
// through this, so what is tested and measured is what players see.

#include <functional>
#include <string>

#include "platform/core/asset_reader.h"
#include "platform/render/image.h"
#include "platform/render/overlay.h"
#include "platform/render/renderer.h"

struct SDL_Window;

namespace plat::render {

class SceneView {
 public:
  // `window` may be null (offscreen: no SDL input for the overlay).
  // Textures and fonts come from `assets`.
  bool Init(AssetReaderPtr assets, SDL_Window* window, void* glContext, std::string& error);
  void Shutdown();  // with the context still current

  // Into the bound framebuffer. `debugUi` may add ImGui windows.
  // Offscreen, `framebufferScale` drawable pixels make one display unit.
  void Draw(Scene& scene, int width, int height, float dt, const ControlsView& controls,
            const std::function<void()>& debugUi = {}, float framebufferScale = 1.0f);
  // Draw in two halves: Prepare reads the scene (and runs the UI, which may
  // change it); Submit only draws what Prepare took, so the scene may step
  // meanwhile on another thread. Nothing else may draw in between.
  void Prepare(Scene& scene, int width, int height, float dt, const ControlsView& controls,
               const std::function<void()>& debugUi = {}, float framebufferScale = 1.0f);
  void Submit();

  SceneRenderer& renderer() { return renderer_; }
  Overlay& overlay() { return overlay_; }

 private:
  SceneRenderer renderer_;
  Overlay overlay_;
  bool up_ = false;
  bool prepared_ = false;
};

// The scene as it is now, drawn into a `width` x `height` picture of its own.
// `framebufferScale` 2 draws it as a high-DPI window does, at half the
// display units across.
bool RenderImage(SceneView& view, Scene& scene, int width, int height, Image& out, std::string& error,
                 float framebufferScale = 1.0f);

}  // namespace plat::render
