// What the renderer keeps between frames: meshes on the GPU (built once per
// kind, size and cut), textures, the per-frame instance buffer, and the
// shortcuts that spare looking them up again.
#include <cmath>
#include <cstdio>

#include "platform/render/renderer_impl.h"

namespace plat::render {

// Points the bound vertex array's instance attributes at `first` in `buffer`.
void BindInstances(GpuMesh& g, GLuint buffer, size_t first) {
  // The buffer must be bound before the pointers are set, since glVertexAttribPointer records
  // whichever buffer GL_ARRAY_BUFFER holds at that moment.
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  const GLsizei stride = sizeof(Instance);
  // A batch starts partway into the buffer by shifting every pointer: with `first` = 10, each
  // attribute begins ten whole instances in.
  const size_t base = first * sizeof(Instance);
  auto attrib = [&](GLuint loc, GLint n, size_t offset) {
    if (!g.instanced) {
      glEnableVertexAttribArray(loc);
      glVertexAttribDivisor(loc, 1);
    }
    // Enabling and the divisor stay with the vertex array, so once per mesh is enough; the pointer
    // is set on each call because `first` and the buffer may differ.
    glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offset));
  };
  // A matrix attribute takes one location per column: locations 3 to 6 here, so column 2 goes to
  // location 5, 32 bytes into `model`.
  for (GLuint c = 0; c < 4; ++c) attrib(3 + c, 4, offsetof(Instance, model) + c * 4 * sizeof(float));
  for (GLuint c = 0; c < 3; ++c) attrib(7 + c, 3, offsetof(Instance, normal) + c * 3 * sizeof(float));
  attrib(10, 3, offsetof(Instance, color));
  attrib(11, 2, offsetof(Instance, uv));
  g.instanced = true;
}

// The first call creates the buffers and records the vertex layout in the vertex array; later
// calls only refresh the data. Either way no vertex array is left bound.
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
    // The vertex array comes first because the index buffer binding is part of its state; bound
    // the other way round, the index buffer would attach to whatever array was current.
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
  // Indices are sent only when their byte size changes, so a mesh uploaded again with the same
  // index count must keep the same triangles; only its vertices are refreshed.
  if (ib != g.iboBytes) {
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(ib), m.indices.data(), usage);
    g.iboBytes = ib;
  }
  g.count = static_cast<GLsizei>(m.indices.size());
  g.lo = m.boundsMin;
  g.hi = m.boundsMax;
  glBindVertexArray(0);
}

// Resetting to a default GpuMesh clears the handles and the recorded sizes, so a later Upload
// starts from nothing.
void Free(GpuMesh& g) {
  if (g.vao) glDeleteVertexArrays(1, &g.vao);
  if (g.vbo) glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  g = GpuMesh{};
}

GLuint SceneRenderer::Impl::MakeTexture(const Image& img, bool repeat) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               img.rgba.data());
  // The minifying filter below reads mipmaps; without the full chain the texture would be
  // incomplete and sample as black.
  glGenerateMipmap(GL_TEXTURE_2D);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return t;
}

// Every outcome for a non-empty name is stored, failures as `white`, so a bad texture is read and
// warned about once, until FreeCaches empties the map.
GLuint SceneRenderer::Impl::Texture(const std::string& name) {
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
    // The generated checker stands in only when the file is missing; a checker.png that fails to
    // decode is warned about instead.
    t = MakeTexture(CheckerImage(64, 2), true);
  } else if (read == AssetReader::Status::kMissing) {
    Warn("texture '" + name + "' not found (" + file + ")");
  } else {
    Warn("texture '" + name + "': " + (read == AssetReader::Status::kRead ? err : file + ": " + err));
  }
  textures[name] = t;
  return t;
}

// Meshes are shared through a text key: kind 2, size (1, 0.5, 1) and 16 slices give "2 1 0.5 1
// 16". Sizes equal to six significant digits share one mesh.
GpuMesh* SceneRenderer::Impl::StaticMesh(MeshKind kind, const Vec3& size, int slices) {
  char key[96];
  std::snprintf(key, sizeof key, "%d %.6g %.6g %.6g %d", static_cast<int>(kind), size.x, size.y, size.z, slices);
  auto it = meshes.find(key);
  if (it != meshes.end()) return &it->second;
  GpuMesh& g = meshes[key];
  Upload(g, BuildMesh(kind, size, MeshDetail{slices, false}), GL_STATIC_DRAW);
  return &g;
}

// Remembers the last answer in `last`, so a run of equal requests skips formatting the key and
// searching the map.
GpuMesh* SceneRenderer::Impl::CachedMesh(LastMesh& last, MeshKind kind, const Vec3& size, int slices) {
  if (!last.mesh || kind != last.kind || !(size == last.size) || slices != last.slices) {
    last.mesh = StaticMesh(kind, size, slices);
    last.kind = kind;
    last.size = size;
    last.slices = slices;
  }
  return last.mesh;
}

GLuint SceneRenderer::Impl::CachedTexture(const std::string& name) {
  // The test for 0 matters after FreeCaches: the remembered name is then empty, and an empty
  // request would otherwise match it and return 0 rather than `white`.
  if (lastTexture == 0 || name != lastTextureName) {
    lastTexture = Texture(name);
    lastTextureName = name;
  }
  return lastTexture;
}

// `instanceBytes` is the buffer's capacity and only grows here: 100 instances, then 60, then 100
// allocate once and overwrite twice. The buffer stays bound to GL_ARRAY_BUFFER.
void SceneRenderer::Impl::UploadInstances() {
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  const size_t bytes = instances.size() * sizeof(Instance);
  if (bytes > instanceBytes) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), instances.data(), GL_STREAM_DRAW);
    instanceBytes = bytes;
  } else if (bytes > 0) {
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances.data());
  }
}

// `order` lists old indices in their new sequence: {2, 0, 1} puts the old third entry first.
// Items, instances and bounds are parallel arrays, so all three move together; an index left out
// of `order` drops its entry.
void SceneRenderer::Impl::Reorder(const std::vector<uint32_t>& order) {
  reorderedItems.clear();
  reorderedInstances.clear();
  reorderedBounds.clear();
  for (uint32_t i : order) {
    reorderedItems.push_back(items[i]);
    reorderedInstances.push_back(instances[i]);
    reorderedBounds.push_back(bounds[i]);
  }
  // Swapping hands the old storage to the scratch vectors, whose capacity the next call reuses.
  items.swap(reorderedItems);
  instances.swap(reorderedInstances);
  bounds.swap(reorderedBounds);
}

void SceneRenderer::FreeCaches() {
  Impl& m = *impl_;
  m.pending.ready = false;  // it draws with what is freed here
  for (auto& kv : m.meshes) Free(kv.second);
  m.meshes.clear();
  for (auto& kv : m.deformed) Free(kv.second.gpu);
  m.deformed.clear();
  // Failed look-ups share `white`, which is not the map's to delete.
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

bool SceneRenderer::Impl::ScaledTarget(int width, int height, float scale) {
  const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(width) * scale)));
  const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(height) * scale)));
  // Compares the rounded pixel sizes, not the scale, so a small change of scale that rounds to the
  // same size keeps the target. For example, 1280 x 720 at 0.75 gives 960 x 540.
  if (scaledFbo && w == scaledWidth && h == scaledHeight) return true;
  FreeScaledTarget();
  glGenFramebuffers(1, &scaledFbo);
  glGenRenderbuffers(1, &scaledColor);
  glGenRenderbuffers(1, &scaledDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, scaledColor);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindRenderbuffer(GL_RENDERBUFFER, scaledDepth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
  // The caller's framebuffer is remembered here and bound again whether or not the new one turns
  // out complete.
  GLint bound = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
  glBindFramebuffer(GL_FRAMEBUFFER, scaledFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, scaledColor);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, scaledDepth);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(bound));
  if (!complete) {
    FreeScaledTarget();
    Warn("no target for the render scale on this GL; drawing at full size");
    return false;
  }
  // Recorded only on success; after a failure the handles are zero, so the next call tries again.
  scaledWidth = w;
  scaledHeight = h;
  return true;
}

void SceneRenderer::Impl::FreeScaledTarget() {
  if (scaledFbo) glDeleteFramebuffers(1, &scaledFbo);
  for (GLuint* p : {&scaledColor, &scaledDepth})
    if (*p) glDeleteRenderbuffers(1, p);
  // Zeroed handles and sizes make the next ScaledTarget build afresh, and make a repeated call
  // here delete nothing.
  scaledFbo = scaledColor = scaledDepth = 0;
  scaledWidth = scaledHeight = 0;
}

}  // namespace plat::render
