#include "platform/render/occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat::render {

namespace {

constexpr float kFar = std::numeric_limits<float>::infinity();

// A corner in window pixels (from the bottom left) and its view depth w.
struct Projected {
  float x, y, w;
};

bool ToPixels(const Vec4& c, float nearClip, int width, int height, Projected& out) {
  if (!(c.w >= nearClip)) return false;
  out = {(c.x / c.w * 0.5f + 0.5f) * static_cast<float>(width),
         (c.y / c.w * 0.5f + 0.5f) * static_cast<float>(height), c.w};
  return std::isfinite(out.x) && std::isfinite(out.y);
}

// A footprint about to take in its first point, and taking one in.
OcclusionGrid::Footprint Empty() {
  OcclusionGrid::Footprint f;
  f.x0 = f.y0 = f.nearest = kFar;
  f.x1 = f.y1 = -kFar;
  return f;
}
void Take(OcclusionGrid::Footprint& f, const Projected& p) {
  f.x0 = std::min(f.x0, p.x), f.x1 = std::max(f.x1, p.x);
  f.y0 = std::min(f.y0, p.y), f.y1 = std::max(f.y1, p.y);
  f.nearest = std::min(f.nearest, p.w);
}

float Cross(const Projected& o, const Projected& a, const Projected& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

}  // namespace

void OcclusionGrid::Reset(const Mat4& viewProj, float nearClip, int width, int height, int cell) {
  viewProj_ = viewProj;
  near_ = nearClip;
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  cell_ = std::max(cell, 1);
  cols_ = (width_ + cell_ - 1) / cell_;
  rows_ = (height_ + cell_ - 1) / cell_;
  depth_.assign(static_cast<size_t>(cols_) * static_cast<size_t>(rows_), kFar);
}

OcclusionGrid::Footprint OcclusionGrid::AddBox(const Mat4& model, const Vec3& lo, const Vec3& hi) {
  Footprint f = Empty();
  // The corners in clip space: the first one, and a step along each edge.
  const Mat4 m = viewProj_ * model;
  auto column = [&](int c, float s) { return Vec4{m.at(0, c) * s, m.at(1, c) * s, m.at(2, c) * s, m.at(3, c) * s}; };
  const Vec4 origin = m * Vec4{lo.x, lo.y, lo.z, 1.0f};
  const Vec4 step[3] = {column(0, hi.x - lo.x), column(1, hi.y - lo.y), column(2, hi.z - lo.z)};
  Projected p[8];
  float farthest = 0.0f;
  for (int k = 0; k < 8; ++k) {
    Vec4 c = origin;
    for (int a = 0; a < 3; ++a)
      if (k & (1 << a)) c = {c.x + step[a].x, c.y + step[a].y, c.z + step[a].z, c.w + step[a].w};
    if (!ToPixels(c, near_, width_, height_, p[k])) return f;
    farthest = std::max(farthest, p[k].w);
    Take(f, p[k]);
  }
  f.valid = true;
  // The outline: the convex hull of the corners (monotone chain), turning
  // counter-clockwise.
  std::sort(p, p + 8, [](const Projected& a, const Projected& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  Projected hull[16];
  int n = 0;
  for (int i = 0; i < 8; ++i) {
    while (n >= 2 && Cross(hull[n - 2], hull[n - 1], p[i]) <= 0.0f) --n;
    hull[n++] = p[i];
  }
  for (int i = 6, lower = n + 1; i >= 0; --i) {
    while (n >= lower && Cross(hull[n - 2], hull[n - 1], p[i]) <= 0.0f) --n;
    hull[n++] = p[i];
  }
  --n;  // the first point closed the loop
  if (n < 3) return f;
  // Each edge as a line a*x + b*y + c >= 0 inside, scaled to pixels and
  // moved a pixel inward: a cell counts only with its corners that far in.
  struct Edge {
    float a, b, c;
  };
  Edge e[16];
  float y0 = kFar, y1 = -kFar;
  for (int i = 0; i < n; ++i) {
    const Projected& s = hull[i];
    const Projected& t = hull[(i + 1) % n];
    const float a = -(t.y - s.y), b = t.x - s.x, len = std::sqrt(a * a + b * b);
    if (!(len > 1e-6f)) return f;
    e[i] = {a / len, b / len, -(a * s.x + b * s.y) / len - 1.0f};
    y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
  }
  // Along a line of constant y the (convex) shrunk outline is one span of
  // x; a cell is inside when it lies within the spans of its bottom and top
  // edges.
  auto span = [&](float y, float& lo, float& hi) {
    lo = -kFar, hi = kFar;
    for (int i = 0; i < n; ++i) {
      const float rest = e[i].b * y + e[i].c;  // a * x + rest >= 0
      if (e[i].a > 1e-6f) lo = std::max(lo, -rest / e[i].a);
      else if (e[i].a < -1e-6f) hi = std::min(hi, -rest / e[i].a);
      else if (rest < 0.0f) hi = -kFar;
    }
  };
  const float size = static_cast<float>(cell_), w = static_cast<float>(width_), h = static_cast<float>(height_);
  const int cy0 = static_cast<int>(std::floor(std::clamp(y0, 0.0f, h) / size));
  const int cy1 = std::min(rows_ - 1, static_cast<int>(std::floor(std::clamp(y1, 0.0f, h) / size)));
  for (int cy = cy0; cy <= cy1; ++cy) {
    float lo0, hi0, lo1, hi1;
    span(static_cast<float>(cy) * size, lo0, hi0);
    span(static_cast<float>(cy + 1) * size, lo1, hi1);
    const float lo = std::clamp(std::max(lo0, lo1), 0.0f, w), hi = std::clamp(std::min(hi0, hi1), 0.0f, w);
    if (!(hi - lo >= size)) continue;
    const int cx0 = std::max(0, static_cast<int>(std::ceil(lo / size)));
    const int cx1 = std::min(cols_ - 1, static_cast<int>(std::floor(hi / size)) - 1);
    float* row = &depth_[static_cast<size_t>(cy) * static_cast<size_t>(cols_)];
    for (int cx = cx0; cx <= cx1; ++cx) row[cx] = std::min(row[cx], farthest);
  }
  return f;
}

OcclusionGrid::Footprint OcclusionGrid::Of(const Aabb& bounds) const {
  Footprint f = Empty();
  for (int k = 0; k < 8; ++k) {
    const Vec3 c = Corner(bounds, k);
    Projected p;
    if (!ToPixels(viewProj_ * Vec4{c.x, c.y, c.z, 1.0f}, near_, width_, height_, p)) return f;
    Take(f, p);
  }
  f.valid = true;
  return f;
}

bool OcclusionGrid::Hidden(const Footprint& f) const {
  if (!f.valid || depth_.empty()) return false;
  // Off the screen it draws nothing anyway; the cells it may touch, with a
  // pixel to spare, must all be nearer by a margin well over the depth
  // buffer's steps.
  const float size = static_cast<float>(cell_), w = static_cast<float>(width_), h = static_cast<float>(height_);
  auto cellOf = [&](float v, float extent) { return static_cast<int>(std::floor(std::clamp(v, -size, extent) / size)); };
  const int cx0 = std::max(cellOf(f.x0 - 1.0f, w), 0), cx1 = std::min(cellOf(f.x1 + 1.0f, w), cols_ - 1);
  const int cy0 = std::max(cellOf(f.y0 - 1.0f, h), 0), cy1 = std::min(cellOf(f.y1 + 1.0f, h), rows_ - 1);
  const float limit = f.nearest - 0.01f - f.nearest * 1e-3f;
  for (int cy = cy0; cy <= cy1; ++cy) {
    const float* row = &depth_[static_cast<size_t>(cy) * static_cast<size_t>(cols_)];
    for (int cx = cx0; cx <= cx1; ++cx)
      if (!(row[cx] < limit)) return false;
  }
  return true;
}

}  // namespace plat::render
