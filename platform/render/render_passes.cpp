// Submit: the GL calls for what Prepare took, in passes: the shadow map
// (reused while nothing it is drawn from changes), the lit meshes, the sky
// behind them and the blended billboards on top.
#include <cmath>
#include <functional>

#include "platform/render/renderer_impl.h"

namespace plat::render {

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

  // At a render scale below 1 the scene is drawn into a smaller target of
  // its own and stretched over the bound framebuffer at the end (when this
  // goes out of scope); what draws after Submit (the UI) keeps every pixel.
  struct Upscale {
    Impl& m;
    GLint fbo;
    int width, height;
    bool on = false;
    ~Upscale() {
      if (!on) return;
      glBindFramebuffer(GL_READ_FRAMEBUFFER, m.scaledFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(fbo));
      glBlitFramebuffer(0, 0, m.scaledWidth, m.scaledHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(fbo));
      glViewport(0, 0, width, height);
    }
  } upscale{m, fbo, width, height};
  upscale.on = renderScale < 1.0f && m.ScaledTarget(width, height, renderScale);
  if (upscale.on) {
    glBindFramebuffer(GL_FRAMEBUFFER, m.scaledFbo);
    glViewport(0, 0, m.scaledWidth, m.scaledHeight);
  } else {
    glViewport(0, 0, width, height);
  }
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
