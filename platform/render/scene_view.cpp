/*
 * Joins the 3D renderer and the UI overlay into one frame, with the overlay submitted second so
 * that it lands on top. Prepare gathers both halves and sets a flag that Submit uses up, so a
 * repeated Submit without a new Prepare draws nothing.
 */
#include "platform/render/scene_view.h"

#include "platform/render/capture.h"

namespace plat::render {

bool SceneView::Init(AssetReaderPtr assets, SDL_Window* window, void* glContext, std::string& error) {
  Shutdown();
  if (!renderer_.Init(assets, error)) {
    // up_ is still false here, so a later Shutdown would return early; a failed Init has to
    // release the renderer itself.
    renderer_.Shutdown();
    return false;
  }
  if (!overlay_.Init(window, glContext, assets.get(), error)) {
    renderer_.Shutdown();
    return false;
  }
  up_ = true;
  return true;
}

void SceneView::Shutdown() {
  if (!up_) return;
  overlay_.Shutdown();
  renderer_.Shutdown();
  up_ = false;
}

void SceneView::Draw(Scene& scene, int width, int height, float dt, const ControlsView& controls,
                     const std::function<void()>& debugUi, float framebufferScale) {
  Prepare(scene, width, height, dt, controls, debugUi, framebufferScale);
  Submit();
}

void SceneView::Prepare(Scene& scene, int width, int height, float dt, const ControlsView& controls,
                        const std::function<void()>& debugUi, float framebufferScale) {
  // Taken before the UI runs, so a scene change made by the UI reaches the 3D picture one Prepare
  // later.
  renderer_.Prepare(scene, width, height);
  overlay_.BeginFrame(scene.settings().screenSize, width, height, dt, framebufferScale);
  overlay_.DrawLevelUi(scene, controls);
  if (debugUi) debugUi();
  overlay_.EndFrame();
  prepared_ = true;
}

void SceneView::Submit() {
  if (!prepared_) return;
  prepared_ = false;
  renderer_.Submit();
  overlay_.Submit();
  FlushGl();  // drawing starts while the caller waits for other work
}

bool RenderImage(SceneView& view, Scene& scene, int width, int height, Image& out, std::string& error,
                 float framebufferScale) {
  OffscreenTarget target;
  if (!target.Create(width, height, error)) return false;
  target.Bind();
  view.Draw(scene, width, height, 1.0f / 60.0f, ControlsView{}, {}, framebufferScale);
  // Must come before the default framebuffer is bound again, while the offscreen target is still
  // the one being read.
  out = ReadPixels(width, height);
  BindDefaultFramebuffer();
  return true;
}

}  // namespace plat::render
