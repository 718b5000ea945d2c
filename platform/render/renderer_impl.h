#pragma once
// The scene renderer's insides, shared by its parts: renderer.cpp (setting
// up, and Prepare: what to draw, in what order), render_cache.cpp (meshes,
// textures and instance buffers kept between frames), render_passes.cpp
// (Submit: the shadow pass, the lit pass, the sky and the billboards) and
// render_shaders.cpp. Not for use outside the renderer.

#include <GLES3/gl3.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/render/image.h"
#include "platform/render/mesh.h"
#include "platform/render/occlusion.h"
#include "platform/render/particles.h"
#include "platform/render/renderer.h"
#include "platform/render/shadow.h"

namespace plat::render {

// The shadow map covers this many metres either side of its centre.
constexpr float kShadowHalfWidth = 18.0f;

// Objects drawn from which a depth pre-pass pays for itself.
constexpr size_t kPrePassItems = 200;

// The shaders (render_shaders.cpp).
extern const char* kLitVs;
extern const char* kDepthVs;
extern const char* kDepthFs;
extern const char* kSkyVs;
extern const char* kSkyFs;
extern const char* kBillboardVs;
extern const char* kBillboardFs;
std::string LitSource(bool textured, bool shadows);
GLuint Link(const char* vs, const char* fs, std::string& error);

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  size_t vboBytes = 0, iboBytes = 0;
  bool instanced = false;  // its vertex array has the instance attributes on
  Vec3 lo, hi;             // object-space bounds
};

// What each drawn object gives the lit and depth shaders, as instance
// attributes 3 (model, 4 columns), 7 (normal matrix, 3 columns), 10 (colour)
// and 11 (texture offset).
struct Instance {
  float model[16];
  float normal[9];
  float color[3];
  float uv[2];
};

void BindInstances(GpuMesh& g, GLuint buffer, size_t first);
void Upload(GpuMesh& g, const MeshData& m, GLenum usage);
void Free(GpuMesh& g);

struct BillboardVertex {
  Vec3 position;
  Vec2 uv;
  float r, g, b, a;
};

struct SceneRenderer::Impl {
  AssetReaderPtr assets;
  // The lit shader's variants: [textured][shadowed].
  GLuint lit[2][2] = {{0, 0}, {0, 0}};
  GLuint depth = 0, sky = 0, billboard = 0;

  GLuint white = 0;
  GLuint shadowTex = 0, shadowFbo = 0;
  int shadowSize = 1024;
  GLuint billboardVao = 0, billboardVbo = 0;
  GLuint instanceVbo = 0;
  size_t instanceBytes = 0;
  GLuint skyVao = 0;
  // The target the scene is drawn into below render scale 1.
  GLuint scaledFbo = 0, scaledColor = 0, scaledDepth = 0;
  int scaledWidth = 0, scaledHeight = 0;
  // Makes it (again, when the size changed) for a `width` x `height`
  // picture at `scale`; false where it cannot be had (draw at full size).
  bool ScaledTarget(int width, int height, float scale);
  void FreeScaledTarget();
  std::map<std::string, GpuMesh> meshes;  // by kind and size
  struct Dynamic {
    GpuMesh gpu;
    int64_t lastFrame = 0;
  };
  std::map<uint32_t, Dynamic> deformed;  // by the renderer component's serial
  std::map<std::string, GLuint> textures;
  std::set<std::string> warned;
  RenderStats stats;
  int64_t frame = 0;

  GLint Loc(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

  void Warn(const std::string& what) {
    if (warned.insert(what).second) std::cerr << "render: " << what << "\n";
  }

  GLuint MakeTexture(const Image& img, bool repeat);

  // A file in assets/textures wins; "checker" is also built in; anything
  // else missing draws plain and is reported once.
  GLuint Texture(const std::string& name);

  GpuMesh* StaticMesh(MeshKind kind, const Vec3& size, int slices);

  struct Item {
    GpuMesh* mesh;
    // What it casts into the shadow map: as fine as the map's texels need,
    // which may be coarser or finer than the view needs. Both cuts are
    // within a texel of the shape, far inside the depth bias, so neither
    // shadows the other.
    GpuMesh* shadowMesh;
    GLuint texture;
    // A solid that shows only its outside: the shadow pass may skip the
    // faces turned away from the sun, which its front faces always hide.
    bool closed;
    // A rigid box: its mesh fills its bounds, so it hides what is behind it.
    bool box;
  };
  // Kept from frame to frame for their memory.
  std::vector<Item> items;
  std::vector<Instance> instances;
  std::vector<ShadowItem> bounds;  // beside items
  ShadowPlan plan;
  std::vector<Item> casters;  // their instances follow the items' in `instances`
  std::vector<uint32_t> casterOrder;
  std::vector<uint32_t> drawOrder;
  // The lit pass draws the first `visibleItems` items; the rest are hidden
  // behind boxes nearer the camera (they still cast shadows).
  size_t visibleItems = 0;
  OcclusionGrid occlusion;
  std::vector<uint32_t> hiddenOrder;
  std::vector<OcclusionGrid::Footprint> footprints;
  std::vector<float> drawShare;
  std::vector<float> drawDepth;
  std::vector<Item> reorderedItems;
  std::vector<Instance> reorderedInstances;
  std::vector<ShadowItem> reorderedBounds;

  // Puts the items (with their instances and bounds) in `order`.
  void Reorder(const std::vector<uint32_t>& order);
  // What Prepare took from the scene, for Submit to draw: nothing in it
  // points into the scene, so the scene may change in between.
  struct Sprite {
    Vec3 centre;
    Vec2 size;
    Vec3 color;
    GLuint texture;
    bool flat;
    Vec3 across, along;  // flat sprites: the object's x and z axes
  };
  struct Pending {
    bool ready = false;
    int width = 0, height = 0;
    ViewSetup view;
    Vec3 skyColor, horizon;
    bool anyLight = false, sceneSun = false;
    Vec3 sun, sunColor, sunShine;
    std::vector<Billboard> dots;
    std::vector<Sprite> sprites;
  } pending;
  // What the shadow map was last drawn from: drawn again only when it changes.
  std::vector<unsigned char> shadowKey, lastShadowKey;
  // The last static meshes (one for the view, one for the shadow map) and
  // texture looked up: neighbours in the hierarchy usually share them, and
  // the look-ups cost more than the drawing.
  struct LastMesh {
    MeshKind kind = MeshKind::kUnknown;
    Vec3 size;
    int slices = 0;
    GpuMesh* mesh = nullptr;
  };
  LastMesh lastMesh[2];
  std::string lastTextureName;
  GLuint lastTexture = 0;

  GpuMesh* CachedMesh(LastMesh& last, MeshKind kind, const Vec3& size, int slices);
  GLuint CachedTexture(const std::string& name);

  // Uploads this frame's instances, then draws each run of neighbours that
  // share a mesh and a texture with one call.
  void UploadInstances();
  // Neighbours drawn with one call.
  static bool SameRun(const Item& a, const Item& b, bool textured) {
    return a.mesh == b.mesh && a.closed == b.closed && (!textured || a.texture == b.texture);
  }
  // The first `count` of `list`; their instances start at `first` in the
  // instance buffer.
  template <class Each>
  void DrawRuns(const std::vector<Item>& list, size_t count, size_t first, bool textured, Each&& eachRun) {
    count = std::min(count, list.size());
    for (size_t i = 0; i < count;) {
      size_t j = i + 1;
      while (j < count && SameRun(list[i], list[j], textured)) ++j;
      GpuMesh& g = *list[i].mesh;
      eachRun(list[i]);
      glBindVertexArray(g.vao);
      BindInstances(g, instanceVbo, first + i);
      glDrawElementsInstanced(GL_TRIANGLES, g.count, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(j - i));
      ++stats.drawCalls;
      i = j;
    }
  }
};

}  // namespace plat::render
