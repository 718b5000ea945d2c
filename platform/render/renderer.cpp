#include "platform/render/renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <map>
#include <set>
#include <vector>

#include "platform/scene/components.h"
#include "platform/render/deform.h"
#include "platform/render/image.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/occlusion.h"
#include "platform/render/shadow.h"

namespace plat::render {

namespace {

// The shadow map covers this many metres either side of its centre.
constexpr float kShadowHalfWidth = 18.0f;

// Objects drawn from which a depth pre-pass pays for itself.
constexpr size_t kPrePassItems = 200;

// Per-object values come as instance attributes, so a run of objects that
// share a mesh and a texture is one draw call.
const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormalMat;
layout(location = 10) in vec3 iColor;
layout(location = 11) in vec2 iUvOffset;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
// The depth pre-pass computes the same position: both must give the very
// same depths for the lit pass to keep exactly the fragments it wrote.
invariant gl_Position;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec3 vColor;
out vec4 vLight;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalize(iNormalMat * aNormal);
  vUv = aUv + iUvOffset;
  vColor = iColor;
  // Looked up a little off the surface, so it does not shadow itself.
  vLight = uLightViewProj * vec4(w.xyz + vNormal * 0.03, 1.0);
  gl_Position = uViewProj * w;
}
)";

// Built in variants (see LitSource): TEXTURED samples the object's texture,
// SHADOWS reads the shadow map. The software rasteriser runs every line of
// a shader for every pixel block whatever its branches say, so what a
// surface does not need is compiled out rather than skipped.
const char* kLitFs = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in vec3 vColor;
in vec4 vLight;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform float uShadowSize;
// The part of the map this frame drew; anything outside it is lit.
uniform vec4 uShadowRect;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSunShine;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uEye;
out vec4 outColor;
float Lit() {
#ifdef SHADOWS
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= uShadowRect.x || p.x >= uShadowRect.z || p.y <= uShadowRect.y || p.y >= uShadowRect.w ||
      p.z >= 1.0)
    return 1.0;
  float s = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2(float(i % 2) - 0.5, float(i / 2) - 0.5) / uShadowSize;
    s += texture(uShadowMap, vec3(p.xy + o, p.z - 0.0015));
  }
  return s * 0.25;
#else
  return 1.0;
#endif
}
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
#ifdef TEXTURED
  vec3 base = vColor * texture(uTexture, vUv).rgb;
#else
  vec3 base = vColor;
#endif
  float sun = max(dot(n, uSunDir), 0.0) * Lit();
  vec3 ground = vec3(0.32, 0.3, 0.26);
  vec3 ambient = mix(ground, uSky, 0.5 + 0.5 * n.y) * 0.55;
  vec3 colour = base * (ambient + uSunColor * sun);
  // A small highlight keeps round shapes round from the front.
  vec3 v = normalize(uEye - vWorld);
  // The 32nd power by squaring: cheaper than pow's logarithm and exponent.
  float h = max(dot(n, normalize(v + uSunDir)), 0.0);
  h *= h;
  h *= h;
  h *= h;
  h *= h;
  h *= h;
  float shine = h * 0.18 * sun;
  colour += uSunShine * shine;
  // Haze toward the horizon colour: the end of the road fades into the sky.
  float fog = 1.0 - exp(-length(vWorld - uEye) * 0.006);
  outColor = vec4(mix(colour, uHorizon, fog), 1.0);
}
)";

// The lit fragment shader with its variant's switches.
std::string LitSource(bool textured, bool shadows) {
  std::string src = "#version 300 es\n";
  if (textured) src += "#define TEXTURED 1\n";
  if (shadows) src += "#define SHADOWS 1\n";
  return src + kLitFs;
}

const char* kDepthVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uViewProj;
invariant gl_Position;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  gl_Position = uViewProj * w;
}
)";

const char* kDepthFs = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The sky: one triangle over the whole screen, its colour from the height
// of the view ray through each pixel.
const char* kSkyVs = R"(#version 300 es
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFs = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat3 uCamRot;
uniform vec2 uTanHalf;
uniform vec3 uSky;
uniform vec3 uHorizon;
out vec4 outColor;
void main() {
  vec3 ray = normalize(uCamRot * vec3(vNdc * uTanHalf, 1.0));
  float t = smoothstep(0.0, 0.5, ray.y);
  outColor = vec4(mix(uHorizon, uSky, t), 1.0);
}
)";

const char* kBillboardVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kBillboardFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uRound;
out vec4 outColor;
void main() {
  vec4 c = vColor * texture(uTexture, vUv);
  if (uRound > 0.5) {
    float d = length(vUv * 2.0 - 1.0);
    c.a *= clamp((1.0 - d) * 3.0, 0.0, 1.0);
  }
  if (c.a < 0.01) discard;
  outColor = c;
}
)";

GLuint Compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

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

// Points the bound vertex array's instance attributes at `first` in `buffer`.
void BindInstances(GpuMesh& g, GLuint buffer, size_t first) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = sizeof(Instance);
  const size_t base = first * sizeof(Instance);
  auto attrib = [&](GLuint loc, GLint n, size_t offset) {
    if (!g.instanced) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offset));
  };
  for (GLuint c = 0; c < 4; ++c) attrib(3 + c, 4, offsetof(Instance, model) + c * 4 * sizeof(float));
  for (GLuint c = 0; c < 3; ++c) attrib(7 + c, 3, offsetof(Instance, normal) + c * 3 * sizeof(float));
  attrib(10, 3, offsetof(Instance, color));
  attrib(11, 2, offsetof(Instance, uv));
  g.instanced = true;
}

void Upload(GpuMesh& g, const MeshData& m, GLenum usage) {
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
  } else {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  }
  const size_t vb = m.vertices.size() * sizeof(Vertex), ib = m.indices.size() * sizeof(uint32_t);
  // Same sizes every frame for a deformed mesh: overwrite instead of reallocating.
  if (vb == g.vboBytes) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vb), m.vertices.data());
  } else {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vb), m.vertices.data(), usage);
    g.vboBytes = vb;
  }
  if (ib != g.iboBytes) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ib), m.indices.data(), usage);
    g.iboBytes = ib;
  }
  g.count = static_cast<GLsizei>(m.indices.size());
  g.lo = m.boundsMin;
  g.hi = m.boundsMax;
  glBindVertexArray(0);
}

void Free(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  g = GpuMesh{};
}

struct BillboardVertex {
  Vec3 position;
  Vec2 uv;
  float r, g, b, a;
};

Vec3 Mix(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }

// As many slices as a round shape's outline needs at its size on screen
// (`height` pixels high): a far head is a few pixels across, and the
// triangles it does not need cost the software rasteriser twice, as vertices
// and as partly covered pixel blocks. `round` is the radius of its curve
// (not of its length), `box` its world bounds.
int SlicesOnScreen(const ViewSetup& view, int height, float round, const Aabb& box) {
  if (!view.valid) return kFullSlices;
  const Vec3 centre = (box.lo + box.hi) * 0.5f;
  // The nearest the shape comes to the camera, along its view axis.
  const float depth = Dot(centre - view.eye, view.rotation * Vec3::Forward()) - Length(box.hi - box.lo) * 0.5f;
  if (!(depth > view.nearClip)) return kFullSlices;
  const float focal = 0.5f * static_cast<float>(height) / std::tan(view.fieldOfView * 0.5f * 0.017453292519943295f);
  // Half as much again for the stretch toward the edges of the view.
  return SlicesForRadius(1.5f * round * focal / depth);
}

// The radius of a round shape's curve: half the middle one of its three
// sides (a capsule's or a post's width, not its length; a wheel's
// diameter, not its width).
float RoundRadius(const Vec3& size, const Vec3& scale) {
  float a = std::fabs(size.x * scale.x), b = std::fabs(size.y * scale.y), c = std::fabs(size.z * scale.z);
  if (a > b) std::swap(a, b);
  if (b > c) std::swap(b, c);
  if (a > b) std::swap(a, b);
  return 0.5f * b;
}

// The share of the screen the box's outline on it covers, at most 1; 1 for
// a box that reaches behind the camera.
float ScreenShare(const Mat4& viewProj, const Aabb& box) {
  float x0 = 1.0f, y0 = 1.0f, x1 = -1.0f, y1 = -1.0f;
  for (int k = 0; k < 8; ++k) {
    float w = 0.0f;
    const Vec3 c = ProjectToNdc(viewProj, Corner(box, k), &w);
    if (!(w > 1e-4f)) return 1.0f;
    x0 = std::min(x0, c.x), x1 = std::max(x1, c.x);
    y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
  }
  const float w = std::clamp(x1, -1.0f, 1.0f) - std::clamp(x0, -1.0f, 1.0f);
  const float h = std::clamp(y1, -1.0f, 1.0f) - std::clamp(y0, -1.0f, 1.0f);
  return w > 0.0f && h > 0.0f ? w * h * 0.25f : 0.0f;
}

// Objects whose outline covers more of the screen than this are drawn after
// the rest.
constexpr float kBackdropShare = 0.25f;

}  // namespace

ViewSetup ComputeView(Scene& scene, float aspect) {
  ViewSetup v;
  const Camera* cam = scene.ViewCamera();
  if (!cam) return v;
  v.valid = true;
  v.eye = cam->object().position() + scene.viewShake().Offset();
  v.rotation = cam->object().rotation();
  v.fieldOfView = cam->fieldOfView;
  v.nearClip = cam->nearClip > 0.0f ? cam->nearClip : 0.01f;
  v.farClip = cam->farClip > v.nearClip ? cam->farClip : v.nearClip + 1.0f;
  v.view = ViewMatrix(v.eye, v.rotation);
  v.projection = Perspective(v.fieldOfView, aspect > 0.0f ? aspect : 1.0f, v.nearClip, v.farClip);
  v.viewProj = v.projection * v.view;
  return v;
}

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

  GLuint MakeTexture(const Image& img, bool repeat) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 img.rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return t;
  }

  // A file in assets/textures wins; "checker" is also built in; anything
  // else missing draws plain and is reported once.
  GLuint Texture(const std::string& name) {
    if (name.empty()) return white;
    auto it = textures.find(name);
    if (it != textures.end()) return it->second;
    Image img;
    std::string err;
    GLuint t = white;
    const std::string file = "textures/" + name + ".png";
    std::string bytes;
    const auto read = assets ? assets->Read(file, bytes, err) : AssetReader::Status::kMissing;
    if (read == AssetReader::Status::kRead && DecodePng(bytes, file, img, err)) {
      t = MakeTexture(img, true);
    } else if (read == AssetReader::Status::kMissing && name == "checker") {
      t = MakeTexture(CheckerImage(64, 2), true);
    } else if (read == AssetReader::Status::kMissing) {
      Warn("texture '" + name + "' not found (" + file + ")");
    } else {
      Warn("texture '" + name + "': " + (read == AssetReader::Status::kRead ? err : file + ": " + err));
    }
    textures[name] = t;
    return t;
  }

  GpuMesh* StaticMesh(MeshKind kind, const Vec3& size, int slices) {
    char key[96];
    std::snprintf(key, sizeof key, "%d %.6g %.6g %.6g %d", static_cast<int>(kind), size.x, size.y, size.z, slices);
    auto it = meshes.find(key);
    if (it != meshes.end()) return &it->second;
    GpuMesh& g = meshes[key];
    Upload(g, BuildMesh(kind, size, MeshDetail{slices, false}), GL_STATIC_DRAW);
    return &g;
  }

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
  void Reorder(const std::vector<uint32_t>& order) {
    reorderedItems.clear();
    reorderedInstances.clear();
    reorderedBounds.clear();
    for (uint32_t i : order) {
      reorderedItems.push_back(items[i]);
      reorderedInstances.push_back(instances[i]);
      reorderedBounds.push_back(bounds[i]);
    }
    items.swap(reorderedItems);
    instances.swap(reorderedInstances);
    bounds.swap(reorderedBounds);
  }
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

  GpuMesh* CachedMesh(LastMesh& last, MeshKind kind, const Vec3& size, int slices) {
    if (!last.mesh || kind != last.kind || !(size == last.size) || slices != last.slices) {
      last.mesh = StaticMesh(kind, size, slices);
      last.kind = kind;
      last.size = size;
      last.slices = slices;
    }
    return last.mesh;
  }
  GLuint CachedTexture(const std::string& name) {
    if (lastTexture == 0 || name != lastTextureName) {
      lastTexture = Texture(name);
      lastTextureName = name;
    }
    return lastTexture;
  }

  // Uploads this frame's instances, then draws each run of neighbours that
  // share a mesh and a texture with one call.
  void UploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const size_t bytes = instances.size() * sizeof(Instance);
    if (bytes > instanceBytes) {
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), instances.data(), GL_STREAM_DRAW);
      instanceBytes = bytes;
    } else if (bytes > 0) {
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
    }
  }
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

SceneRenderer::SceneRenderer() : impl_(std::make_unique<Impl>()) {}
SceneRenderer::~SceneRenderer() = default;

bool SceneRenderer::Init(AssetReaderPtr assets, std::string& error) {
  Impl& m = *impl_;
  m.assets = std::move(assets);
  for (int t = 0; t < 2; ++t)
    for (int sh = 0; sh < 2; ++sh)
      if (!(m.lit[t][sh] = Link(kLitVs, LitSource(t != 0, sh != 0).c_str(), error))) return false;
  if (!(m.depth = Link(kDepthVs, kDepthFs, error))) return false;
  if (!(m.sky = Link(kSkyVs, kSkyFs, error))) return false;
  if (!(m.billboard = Link(kBillboardVs, kBillboardFs, error))) return false;

  Image white;
  white.width = white.height = 1;
  white.rgba = {255, 255, 255, 255};
  m.white = m.MakeTexture(white, true);

  glGenTextures(1, &m.shadowTex);
  glBindTexture(GL_TEXTURE_2D, m.shadowTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, m.shadowSize, m.shadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &m.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, m.shadowTex, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    m.Warn("no shadow map on this GL; drawing without shadows");
    shadows = false;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);

  glGenVertexArrays(1, &m.billboardVao);
  glGenBuffers(1, &m.billboardVbo);
  glBindVertexArray(m.billboardVao);
  glBindBuffer(GL_ARRAY_BUFFER, m.billboardVbo);
  const GLsizei stride = sizeof(BillboardVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BillboardVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BillboardVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(BillboardVertex, r)));
  glGenVertexArrays(1, &m.skyVao);
  glBindVertexArray(0);
  glGenBuffers(1, &m.instanceVbo);

  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    error = "GL error " + std::to_string(err) + " while setting up the renderer";
    return false;
  }
  return true;
}

void SceneRenderer::Shutdown() {
  FreeCaches();
  Impl& m = *impl_;
  for (GLuint* p : {&m.white, &m.shadowTex})
    if (*p) glDeleteTextures(1, p), *p = 0;
  if (m.shadowFbo) glDeleteFramebuffers(1, &m.shadowFbo), m.shadowFbo = 0;
  if (m.billboardVbo) glDeleteBuffers(1, &m.billboardVbo), m.billboardVbo = 0;
  if (m.instanceVbo) glDeleteBuffers(1, &m.instanceVbo), m.instanceVbo = 0;
  m.instanceBytes = 0;
  m.lastShadowKey.clear();
  m.lastMesh[0] = m.lastMesh[1] = Impl::LastMesh{};
  m.lastTexture = 0;
  for (GLuint* p : {&m.billboardVao, &m.skyVao})
    if (*p) glDeleteVertexArrays(1, p), *p = 0;
  for (GLuint* p : {&m.lit[0][0], &m.lit[0][1], &m.lit[1][0], &m.lit[1][1], &m.depth, &m.sky, &m.billboard})
    if (*p) glDeleteProgram(*p), *p = 0;
}

void SceneRenderer::FreeCaches() {
  Impl& m = *impl_;
  m.pending.ready = false;  // it draws with what is freed here
  for (auto& kv : m.meshes) Free(kv.second);
  m.meshes.clear();
  for (auto& kv : m.deformed) Free(kv.second.gpu);
  m.deformed.clear();
  for (auto& kv : m.textures)
    if (kv.second != m.white) glDeleteTextures(1, &kv.second);
  m.textures.clear();
  // The look-up shortcuts and the shadow map's key name what was just freed;
  // a new mesh may even come back at a freed one's address.
  m.lastMesh[0] = m.lastMesh[1] = Impl::LastMesh{};
  m.lastTexture = 0;
  m.lastTextureName.clear();
  m.lastShadowKey.clear();
}

const RenderStats& SceneRenderer::stats() const { return impl_->stats; }

void SceneRenderer::Draw(Scene& scene, int width, int height) {
  Prepare(scene, width, height);
  Submit();
}

void SceneRenderer::Prepare(Scene& scene, int width, int height) {
  Impl& m = *impl_;
  m.stats = RenderStats{};
  ++m.frame;
  Impl::Pending& p = m.pending;
  p.ready = false;
  if (width <= 0 || height <= 0) return;
  p.ready = true;
  p.width = width;
  p.height = height;
  p.view = ComputeView(scene, static_cast<float>(width) / static_cast<float>(height));
  const ViewSetup& view = p.view;
  p.skyColor = scene.sky().color;
  p.horizon = Mix(p.skyColor, Vec3::One(), 0.35f);
  const float gameTime = static_cast<float>(static_cast<double>(scene.stepCount()) * scene.fixedStep());

  // What to draw, with the deformed meshes rebuilt for this frame.
  std::vector<Impl::Item>& items = m.items;
  items.clear();
  m.instances.clear();
  m.bounds.clear();
  std::vector<Billboard>& dots = p.dots;
  dots.clear();
  std::vector<Impl::Sprite>& sprites = p.sprites;
  sprites.clear();
  const float shadowTexel = 2.0f * kShadowHalfWidth / static_cast<float>(m.shadowSize);
  for (SceneObject* o : scene.AllObjects()) {
    if (!o->activeInHierarchy() || o->destroyPending()) continue;
    for (const auto& c : o->components()) {
      if (auto* mr = dynamic_cast<MeshRenderer*>(c.get())) {
        if (!mr->enabled) continue;
        const MeshKind kind = ParseMeshKind(mr->mesh);
        if (kind == MeshKind::kUnknown) {
          m.Warn("unknown mesh '" + mr->mesh + "' on " + o->path());
          continue;
        }
        GpuMesh* mesh = nullptr;
        GpuMesh* shadowMesh = nullptr;
        const bool deformed = HasDeformers(*o);
        const Quat r = o->rotation();
        const Vec3 s = o->lossyScale();
        const Mat4 model = Trs(o->position(), r, s);
        if (deformed) {
          MeshData data = BuildMesh(kind, mr->size);
          ApplyDeformers(*o, gameTime, data);
          Impl::Dynamic& d = m.deformed[mr->serial()];
          Upload(d.gpu, data, GL_DYNAMIC_DRAW);
          d.lastFrame = m.frame;
          mesh = shadowMesh = &d.gpu;
        } else if (fitDetail &&
                   (kind == MeshKind::kSphere || kind == MeshKind::kCapsule || kind == MeshKind::kCylinder)) {
          const Aabb box = TransformBounds(model, mr->size * -0.5f, mr->size * 0.5f);
          const float round = RoundRadius(mr->size, s);
          mesh = m.CachedMesh(m.lastMesh[0], kind, mr->size, SlicesOnScreen(view, height, round, box));
          // Within a quarter texel: a near wall shows a texel over a few pixels.
          shadowMesh = m.CachedMesh(m.lastMesh[1], kind, mr->size, SlicesForRadius(2.0f * round / shadowTexel));
        } else {
          mesh = shadowMesh = m.CachedMesh(m.lastMesh[0], kind, mr->size, kFullSlices);
        }
        // A mirroring scale turns the windings over.
        const bool closed = !deformed && kind != MeshKind::kPlane && kind != MeshKind::kGrid &&
                            s.x * s.y * s.z > 0.0f;
        items.push_back({mesh, shadowMesh, m.CachedTexture(mr->material.texture), closed,
                         closed && kind == MeshKind::kBox});
        m.bounds.push_back({TransformBounds(model, mesh->lo, mesh->hi), deformed});
        Instance& in = m.instances.emplace_back();
        std::copy(model.m, model.m + 16, in.model);
        NormalMatrix(r, s, in.normal);
        const Vec3& c = mr->material.color;
        in.color[0] = c.x, in.color[1] = c.y, in.color[2] = c.z;
        in.uv[0] = mr->textureOffset.x, in.uv[1] = mr->textureOffset.y;
      } else if (auto* pe = dynamic_cast<ParticleEffect*>(c.get())) {
        EffectParticles(*pe, o->position(), pe->serial(), dots);
      } else if (auto* sr = dynamic_cast<SpriteRenderer*>(c.get())) {
        if (!sr->enabled) continue;
        const Vec3 s = o->lossyScale();
        if (sr->flat) {
          sprites.push_back({o->position(), {s.x, s.z}, sr->color, m.Texture(sr->sprite), true,
                             o->right(), o->forward()});
        } else {
          sprites.push_back({o->position(), {s.x, s.y}, sr->color, m.Texture(sr->sprite), false, {}, {}});
        }
      }
    }
  }
  // Drawn nearest first, so that what is hidden behind is dropped by its
  // depth before it is lit: the floor, the walls, the table after the rest,
  // the smaller of them first (a table top before the floor under it and
  // the wall behind it), and the members of a run of one mesh (a pile of
  // boxes) in order of distance. Opaque surfaces end up the same in any
  // order; only exactly coincident faces could change hands, and no level
  // relies on that.
  m.visibleItems = items.size();
  if (nearestFirst && view.valid) {
    std::vector<uint32_t>& order = m.drawOrder;
    order.clear();
    std::vector<float>& share = m.drawShare;
    share.resize(items.size());
    for (uint32_t i = 0; i < items.size(); ++i) {
      share[i] = ScreenShare(view.viewProj, m.bounds[i].bounds);
      if (share[i] <= kBackdropShare) order.push_back(i);
    }
    const size_t firstBackdrop = order.size();
    for (uint32_t i = 0; i < items.size(); ++i)
      if (share[i] > kBackdropShare) order.push_back(i);
    std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(firstBackdrop), order.end(),
                     [&](uint32_t x, uint32_t y) { return share[x] < share[y]; });
    const Vec3 ahead = view.rotation * Vec3::Forward();
    std::vector<float>& depth = m.drawDepth;
    depth.resize(items.size());
    for (uint32_t i = 0; i < items.size(); ++i)
      depth[i] = Dot((m.bounds[i].bounds.lo + m.bounds[i].bounds.hi) * 0.5f - view.eye, ahead);
    bool moved = false;
    for (size_t a = 0; a < order.size();) {
      size_t b = a + 1;
      while (b < order.size() && Impl::SameRun(items[order[a]], items[order[b]], true)) ++b;
      if (b - a > 1) {
        std::stable_sort(order.begin() + static_cast<std::ptrdiff_t>(a), order.begin() + static_cast<std::ptrdiff_t>(b),
                         [&](uint32_t x, uint32_t y) { return depth[x] < depth[y]; });
      }
      a = b;
    }
    // Hidden behind boxes nearer the camera: put last, and left out of the
    // lit pass.
    if (cullHidden) {
      OcclusionGrid& grid = m.occlusion;
      grid.Reset(view.viewProj, view.nearClip, width, height);
      // A box is judged by its own corners, anything else by its bounds.
      std::vector<OcclusionGrid::Footprint>& footprints = m.footprints;
      footprints.resize(items.size());
      Mat4 model;
      for (uint32_t i = 0; i < items.size(); ++i) {
        if (items[i].box) {
          std::copy(m.instances[i].model, m.instances[i].model + 16, model.m);
          footprints[i] = grid.AddBox(model, items[i].mesh->lo, items[i].mesh->hi);
        }
      }
      std::vector<uint32_t>& hidden = m.hiddenOrder;
      hidden.clear();
      size_t kept = 0;
      for (uint32_t i : order) {
        if (grid.Hidden(items[i].box ? footprints[i] : grid.Of(m.bounds[i].bounds))) hidden.push_back(i);
        else order[kept++] = i;
      }
      std::copy(hidden.begin(), hidden.end(), order.begin() + static_cast<std::ptrdiff_t>(kept));
      m.visibleItems = kept;
      m.stats.hidden = static_cast<int>(hidden.size());
    }
    for (uint32_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != i;
    if (moved) m.Reorder(order);
  }
  // Meshes whose deformer went away (or whose object did) free their buffers.
  for (auto it = m.deformed.begin(); it != m.deformed.end();) {
    if (it->second.lastFrame != m.frame) {
      Free(it->second.gpu);
      it = m.deformed.erase(it);
    } else {
      ++it;
    }
  }

  // The scene's own light, when it places any; switched off, only the sky
  // lights the scene and nothing casts a shadow.
  p.anyLight = false;
  const Light* sceneSun = FindSun(scene, p.anyLight);
  p.sceneSun = sceneSun != nullptr;
  p.sun = SunDirection();
  p.sunColor = Vec3{1.0f, 0.96f, 0.88f} * 0.85f;
  // The highlight takes the light's colour; the built-in sun's stays white.
  p.sunShine = Vec3::One();
  if (sceneSun) {
    p.sun = -sceneSun->object().forward();
    p.sunColor = sceneSun->color * sceneSun->intensity;
    p.sunShine = p.sunColor / 0.85f;
  } else if (p.anyLight) {
    p.sunColor = Vec3::Zero();
    p.sunShine = Vec3::Zero();
  }
}

void SceneRenderer::Submit() {
  Impl& m = *impl_;
  Impl::Pending& p = m.pending;
  if (!p.ready) return;
  p.ready = false;
  const int width = p.width, height = p.height;
  const ViewSetup& view = p.view;
  const Vec3 &skyColor = p.skyColor, &horizon = p.horizon, &sun = p.sun, &sunColor = p.sunColor,
             &sunShine = p.sunShine;
  const bool anyLight = p.anyLight, sceneSun = p.sceneSun;
  const std::vector<Billboard>& dots = p.dots;
  const std::vector<Impl::Sprite>& sprites = p.sprites;
  std::vector<Impl::Item>& items = m.items;
  GLint fbo = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);

  // Shadows: an orthographic view along the sun over the part of the world
  // in front of the camera, snapped to whole texels so edges do not crawl
  // as the camera moves.
  Mat4 lightViewProj;
  const bool doShadows = shadows && view.valid && m.shadowFbo && !(anyLight && !sceneSun);
  const float half = kShadowHalfWidth;
  ShadowPlan& plan = m.plan;
  m.casters.clear();
  if (doShadows) {
    const Quat lightRot = Quat::LookRotation(-sun, std::fabs(sun.y) > 0.99f ? Vec3::Forward() : Vec3::Up());
    const Vec3 focus = view.eye + (view.rotation * Vec3::Forward()) * 12.0f;
    ShadowMapFrame frame;
    frame.lightView = ViewMatrix(Vec3::Zero(), lightRot);
    const Vec4 f = frame.lightView * Vec4{focus.x, focus.y, focus.z, 1.0f};
    frame.texel = 2.0f * half / static_cast<float>(m.shadowSize);
    frame.size = m.shadowSize;
    frame.toSun = sun;
    const float cx = std::floor(f.x / frame.texel) * frame.texel, cy = std::floor(f.y / frame.texel) * frame.texel;
    frame.left = cx - half;
    frame.bottom = cy - half;
    const float depth = 0.5f * kShadowDepthRange;
    lightViewProj = Ortho(cx - half, cx + half, cy - half, cy + half, f.z - depth, f.z + depth) * frame.lightView;

    if (fitShadows) {
      const float aspect = static_cast<float>(width) / static_cast<float>(height);
      PlanShadows(m.bounds,
                  MakeFrustum(view.eye, view.rotation, view.fieldOfView, aspect, view.nearClip, view.farClip),
                  frame, plan);
    } else {
      // Every object casting into the whole map: what the plan must look like.
      plan = ShadowPlan{};
      plan.x1 = plan.y1 = m.shadowSize;
      plan.lookup[2] = plan.lookup[3] = 1.0f;
      for (uint32_t i = 0; i < items.size(); ++i) plan.casters.push_back(i);
    }
    // Casters in runs of one mesh, the solids first: the pass only keeps the
    // nearest depth, so their order does not change the map.
    std::vector<uint32_t>& order = m.casterOrder;
    order = plan.casters;
    auto solid = [&](uint32_t i) { return items[i].closed && fitShadows; };
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
      if (solid(a) != solid(b)) return solid(a);
      return std::less<const GpuMesh*>()(items[a].shadowMesh, items[b].shadowMesh);
    });
    m.instances.reserve(items.size() + order.size());
    for (uint32_t i : order) {
      m.casters.push_back({items[i].shadowMesh, items[i].shadowMesh, items[i].texture, solid(i), false});
      const Instance copy = m.instances[i];
      m.instances.push_back(copy);
    }

    // The map stays as it is while nothing it is drawn from changes.
    std::vector<unsigned char>& key = m.shadowKey;
    key.clear();
    auto put = [&](const void* p, size_t n) {
      const auto* bytes = static_cast<const unsigned char*>(p);
      key.insert(key.end(), bytes, bytes + n);
    };
    put(lightViewProj.m, sizeof lightViewProj.m);
    const int rect[4] = {plan.x0, plan.y0, plan.x1, plan.y1};
    put(rect, sizeof rect);
    bool keyed = reuseShadows;
    for (uint32_t i : order) {
      keyed = keyed && !m.bounds[i].selfShadowing;  // a deformed mesh changes every frame
      const bool closed = solid(i);
      put(&items[i].shadowMesh, sizeof items[i].shadowMesh);
      put(&closed, sizeof closed);
      put(m.instances[i].model, sizeof m.instances[i].model);
    }
    m.stats.shadowCasters = static_cast<int>(m.casters.size());
    m.stats.shadowTexels = plan.empty() ? 0 : (plan.x1 - plan.x0) * (plan.y1 - plan.y0);
    m.stats.shadowReused = keyed && key == m.lastShadowKey;
    if (keyed) m.lastShadowKey.swap(key);
    else m.lastShadowKey.clear();
  }
  m.UploadInstances();

  if (doShadows && !m.stats.shadowReused && !plan.empty()) {
    glBindFramebuffer(GL_FRAMEBUFFER, m.shadowFbo);
    glViewport(0, 0, m.shadowSize, m.shadowSize);
    // Only the texels the lit pass may read are drawn; the same matrix and
    // viewport put every texel where a whole-map pass would. The whole map
    // is cleared, though: a software rasteriser clears a whole target for
    // next to nothing, and a part of one by drawing over it.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(plan.x0, plan.y0, plan.x1 - plan.x0, plan.y1 - plan.y0);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(m.depth);
    glUniformMatrix4fv(m.Loc(m.depth, "uViewProj"), 1, GL_FALSE, lightViewProj.m);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Depth alone: textures do not matter, so runs are longer. Flat shapes
    // cast from both sides.
    m.DrawRuns(m.casters, m.casters.size(), items.size(), false, [](const Impl::Item& it) {
      if (it.closed) glEnable(GL_CULL_FACE);
      else glDisable(GL_CULL_FACE);
    });
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
  }

  glViewport(0, 0, width, height);
  glClearColor(horizon.x, horizon.y, horizon.z, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!view.valid) return;

  // Meshes. Outward windings turn clockwise on screen in these axes.
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  // Drawn in hierarchy order, many objects overlap a lot (a pile of boxes):
  // depth first, colour off, so that the costly lighting runs once per
  // pixel. Nearest first does that better without drawing twice.
  if (!nearestFirst && items.size() >= kPrePassItems) {
    glUseProgram(m.depth);
    glUniformMatrix4fv(m.Loc(m.depth, "uViewProj"), 1, GL_FALSE, view.viewProj.m);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    m.DrawRuns(items, items.size(), 0, false, [](const Impl::Item&) {});
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  const int shadowed = doShadows && !plan.empty() ? 1 : 0;
  for (GLuint program : {m.lit[0][shadowed], m.lit[1][shadowed]}) {
    glUseProgram(program);
    glUniformMatrix4fv(m.Loc(program, "uViewProj"), 1, GL_FALSE, view.viewProj.m);
    glUniformMatrix4fv(m.Loc(program, "uLightViewProj"), 1, GL_FALSE, lightViewProj.m);
    glUniform1f(m.Loc(program, "uShadowSize"), static_cast<float>(m.shadowSize));
    glUniform4fv(m.Loc(program, "uShadowRect"), 1, plan.lookup);
    glUniform3f(m.Loc(program, "uSunDir"), sun.x, sun.y, sun.z);
    glUniform3f(m.Loc(program, "uSunColor"), sunColor.x, sunColor.y, sunColor.z);
    glUniform3f(m.Loc(program, "uSunShine"), sunShine.x, sunShine.y, sunShine.z);
    glUniform3f(m.Loc(program, "uSky"), skyColor.x, skyColor.y, skyColor.z);
    glUniform3f(m.Loc(program, "uHorizon"), horizon.x, horizon.y, horizon.z);
    glUniform3f(m.Loc(program, "uEye"), view.eye.x, view.eye.y, view.eye.z);
    glUniform1i(m.Loc(program, "uTexture"), 0);
    glUniform1i(m.Loc(program, "uShadowMap"), 1);
  }
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m.shadowTex);
  glActiveTexture(GL_TEXTURE0);
  // Plain surfaces (the white texture) take the variant that reads none.
  GLuint current = 0;
  m.DrawRuns(items, m.visibleItems, 0, true, [&](const Impl::Item& it) {
    const GLuint program = m.lit[it.texture != m.white ? 1 : 0][shadowed];
    if (program != current) glUseProgram(current = program);
    glBindTexture(GL_TEXTURE_2D, it.texture);
  });

  for (size_t i = 0; i < m.visibleItems && i < items.size(); ++i) m.stats.triangles += items[i].mesh->count / 3;

  // The sky after the meshes, at the far plane: it shades only the pixels
  // they left empty.
  {
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(m.sky);
    float rot[9];
    NormalMatrix(view.rotation, Vec3::One(), rot);
    glUniformMatrix3fv(m.Loc(m.sky, "uCamRot"), 1, GL_FALSE, rot);
    const float t = std::tan(view.fieldOfView * 0.5f * 0.017453292519943295f);
    glUniform2f(m.Loc(m.sky, "uTanHalf"), t * static_cast<float>(width) / static_cast<float>(height), t);
    glUniform3f(m.Loc(m.sky, "uSky"), skyColor.x, skyColor.y, skyColor.z);
    glUniform3f(m.Loc(m.sky, "uHorizon"), horizon.x, horizon.y, horizon.z);
    glBindVertexArray(m.skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++m.stats.drawCalls;
    glDepthMask(GL_TRUE);
  }


  // Billboards face the camera; blended over the meshes without writing depth.
  const Vec3 right = view.rotation * Vec3::Right(), up = view.rotation * Vec3::Up();
  auto quadOn = [&](std::vector<BillboardVertex>& out, const Vec3& c, const Vec3& ax, const Vec3& ay,
                    float w, float h, const Vec3& col, float a) {
    const Vec3 rx = ax * (0.5f * w), uy = ay * (0.5f * h);
    const BillboardVertex v[4] = {{c - rx - uy, {0, 0}, col.x, col.y, col.z, a},
                                  {c + rx - uy, {1, 0}, col.x, col.y, col.z, a},
                                  {c + rx + uy, {1, 1}, col.x, col.y, col.z, a},
                                  {c - rx + uy, {0, 1}, col.x, col.y, col.z, a}};
    for (int i : {0, 1, 2, 0, 2, 3}) out.push_back(v[i]);
  };
  auto quad = [&](std::vector<BillboardVertex>& out, const Vec3& c, float w, float h, const Vec3& col,
                  float a) { quadOn(out, c, right, up, w, h, col, a); };
  if (!dots.empty() || !sprites.empty()) {
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    glUseProgram(m.billboard);
    glUniformMatrix4fv(m.Loc(m.billboard, "uViewProj"), 1, GL_FALSE, view.viewProj.m);
    glUniform1i(m.Loc(m.billboard, "uTexture"), 0);
    const GLint uRound = m.Loc(m.billboard, "uRound");
    glBindVertexArray(m.billboardVao);
    glBindBuffer(GL_ARRAY_BUFFER, m.billboardVbo);
    std::vector<BillboardVertex> verts;
    for (const Impl::Sprite& s : sprites) {
      verts.clear();
      // Images flip: their first row is the top.
      if (s.flat) {
        quadOn(verts, s.centre, s.across, s.along, s.size.x, s.size.y, s.color, 1.0f);
      } else {
        quad(verts, s.centre, s.size.x, s.size.y, s.color, 1.0f);
      }
      for (BillboardVertex& v : verts) v.uv.y = 1.0f - v.uv.y;
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(BillboardVertex)),
                   verts.data(), GL_STREAM_DRAW);
      glUniform1f(uRound, 0.0f);
      glBindTexture(GL_TEXTURE_2D, s.texture);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
      ++m.stats.drawCalls;
    }
    if (!dots.empty()) {
      verts.clear();
      for (const Billboard& b : dots) quad(verts, b.centre, b.size, b.size, b.color, b.alpha);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(BillboardVertex)),
                   verts.data(), GL_STREAM_DRAW);
      glUniform1f(uRound, 1.0f);
      glBindTexture(GL_TEXTURE_2D, m.white);
      glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size()));
      ++m.stats.drawCalls;
      m.stats.particles = static_cast<int>(dots.size());
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
  glUseProgram(0);
}

}  // namespace plat::render
