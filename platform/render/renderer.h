#pragma once
// Draws a scene as its view camera sees it: procedural meshes with their
// materials and deformers, one sun with shadows, the sky, sprites and
// particle effects. It needs a current GL ES 3 context and draws into the
// bound framebuffer; no GL type leaves this file's implementation.

#include <memory>
#include <string>

#include "platform/core/asset_reader.h"
#include "platform/render/mat4.h"
#include "platform/scene/scene.h"

namespace plat::render {

struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int particles = 0;
  int shadowCasters = 0;
  int shadowTexels = 0;        // drawn into the shadow map this frame (unless reused)
  bool shadowReused = false;  // nothing it is drawn from changed: last frame's map
  int hidden = 0;             // left out of the lit pass: boxes nearer hide them
};

// Where the sun is: the direction toward it. Lit from the player's side of
// the motorcycle's first camera, high enough for short shadows.
inline Vec3 SunDirection() { return Normalize(Vec3{0.45f, 0.8f, -0.35f}); }

// The view the scene is drawn with: the view camera, moved by the view shake.
struct ViewSetup {
  bool valid = false;  // false without an active camera
  Vec3 eye;
  Quat rotation;
  float fieldOfView = 60.0f;
  float nearClip = 0.1f;
  float farClip = 500.0f;
  Mat4 view, projection, viewProj;
};
ViewSetup ComputeView(Scene& scene, float aspect);

class SceneRenderer {
 public:
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Textures are read from textures/NAME.png of `assets`.
  bool Init(AssetReaderPtr assets, std::string& error);
  // Frees what is drawn again from its source when next needed (textures,
  // meshes): what a phone asks for when memory runs low.
  void FreeCaches();
  // Frees the GL objects; the context must still be current.
  void Shutdown();
  // Into the bound framebuffer: Prepare then Submit.
  void Draw(Scene& scene, int width, int height);
  // The two halves of Draw. Prepare reads the scene (and uploads what it
  // deforms); Submit only issues the GL calls for what Prepare took, so the
  // scene may step on meanwhile. A Submit without its Prepare draws nothing.
  void Prepare(Scene& scene, int width, int height);
  void Submit();
  const RenderStats& stats() const;
  bool shadows = true;
  // Draw into the shadow map only what the view can see the effect of (off:
  // every object casts into the whole map, the picture to compare against).
  bool fitShadows = true;
  // Keep last frame's shadow map while nothing it is drawn from changes.
  bool reuseShadows = true;
  // Cut round shapes only as finely as their size on screen (and in the
  // shadow map) needs (off: every one at the full cut).
  bool fitDetail = true;
  // Draw nearest first: what covers much of the screen (floors, walls) after
  // the rest, a run of one mesh in order of distance, so that what stands in
  // front hides the pixels behind before they are lit (off: hierarchy order,
  // with a depth pre-pass from 200 objects on).
  bool nearestFirst = true;
  // With nearest first: leave out of the lit pass what boxes nearer the
  // camera hide completely (off: draw it, for the depth test to drop).
  bool cullHidden = true;
  // The scene is drawn at this share of the target's width and height, then
  // stretched over it (what is drawn after it, the UI, keeps every pixel):
  // a software rasteriser's time goes with the pixels it shades. 1 draws
  // every pixel itself, as pictures for comparison are drawn.
  float renderScale = 1.0f;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace plat::render
