#include "platform/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/scene/components.h"
#include "platform/render/deform.h"
#include "platform/render/renderer_impl.h"

namespace plat::render {

namespace {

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
  m.FreeScaledTarget();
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

}  // namespace plat::render
