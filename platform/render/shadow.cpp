#include "platform/render/shadow.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plat::render {

Vec3 Corner(const Aabb& b, int i) {
  return {(i & 1) ? b.hi.x : b.lo.x, (i & 2) ? b.hi.y : b.lo.y, (i & 4) ? b.hi.z : b.lo.z};
}

namespace {

float Get(const Vec3& v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; }

float PlaneDistance(const Vec4& p, const Vec3& x) { return p.x * x.x + p.y * x.y + p.z * x.z + p.w; }

Vec4 PlaneThrough(const Vec3& inward, const Vec3& point) {
  return {inward.x, inward.y, inward.z, -Dot(inward, point)};
}

// The part of the segment a -> b inside every plane, appended as its two ends.
void ClipSegmentByPlanes(const Vec3& a, const Vec3& b, const Frustum& f, std::vector<Vec3>& out) {
  float t0 = 0.0f, t1 = 1.0f;
  for (const Vec4& p : f.planes) {
    const float da = PlaneDistance(p, a), db = PlaneDistance(p, b);
    if (da < 0.0f && db < 0.0f) return;
    if (da < 0.0f) t0 = std::max(t0, da / (da - db));
    else if (db < 0.0f) t1 = std::min(t1, da / (da - db));
    if (t0 > t1) return;
  }
  out.push_back(a + (b - a) * t0);
  out.push_back(a + (b - a) * t1);
}

// The part of the segment a -> b inside the box, appended as its two ends.
void ClipSegmentByBox(const Vec3& a, const Vec3& b, const Aabb& box, std::vector<Vec3>& out) {
  float t0 = 0.0f, t1 = 1.0f;
  for (int axis = 0; axis < 3; ++axis) {
    const float s = Get(a, axis), d = Get(b, axis) - s;
    const float lo = Get(box.lo, axis), hi = Get(box.hi, axis);
    if (d == 0.0f) {
      if (s < lo || s > hi) return;
      continue;
    }
    float ta = (lo - s) / d, tb = (hi - s) / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return;
  }
  out.push_back(a + (b - a) * t0);
  out.push_back(a + (b - a) * t1);
}

// The smallest (or, negated, the largest) value over the receivers, and the
// runner-up, so each caster is measured against the others only.
struct Least {
  float v[2] = {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()};
  uint32_t who[2] = {UINT32_MAX, UINT32_MAX};
  void Add(float x, uint32_t i) {
    if (x < v[0]) {
      v[1] = v[0], who[1] = who[0];
      v[0] = x, who[0] = i;
    } else if (x < v[1]) {
      v[1] = x, who[1] = i;
    }
  }
  float Without(uint32_t i) const { return who[0] == i ? v[1] : v[0]; }
};

}  // namespace

Aabb TransformBounds(const Mat4& model, const Vec3& lo, const Vec3& hi) {
  const Vec3 c = (lo + hi) * 0.5f, e = (hi - lo) * 0.5f;
  Vec3 wc, we;
  float* outC[3] = {&wc.x, &wc.y, &wc.z};
  float* outE[3] = {&we.x, &we.y, &we.z};
  for (int r = 0; r < 3; ++r) {
    *outC[r] = model.at(r, 0) * c.x + model.at(r, 1) * c.y + model.at(r, 2) * c.z + model.at(r, 3);
    *outE[r] = std::fabs(model.at(r, 0)) * e.x + std::fabs(model.at(r, 1)) * e.y + std::fabs(model.at(r, 2)) * e.z;
  }
  return {wc - we, wc + we};
}

Frustum MakeFrustum(const Vec3& eye, const Quat& rotation, float fieldOfView, float aspect, float nearClip,
                    float farClip) {
  Frustum f;
  const Vec3 fwd = rotation * Vec3::Forward(), right = rotation * Vec3::Right(), up = rotation * Vec3::Up();
  const float th = std::tan(fieldOfView * 0.5f * 0.017453292519943295f), tw = th * aspect;
  int k = 0;
  for (float d : {nearClip, farClip}) {
    const Vec3 c = eye + fwd * d, x = right * (d * tw), y = up * (d * th);
    f.corners[k++] = c - x - y;
    f.corners[k++] = c + x - y;
    f.corners[k++] = c + x + y;
    f.corners[k++] = c - x + y;
  }
  f.planes[0] = PlaneThrough(fwd, eye + fwd * nearClip);
  f.planes[1] = PlaneThrough(-fwd, eye + fwd * farClip);
  f.planes[2] = PlaneThrough(right + fwd * tw, eye);
  f.planes[3] = PlaneThrough(-right + fwd * tw, eye);
  f.planes[4] = PlaneThrough(up + fwd * th, eye);
  f.planes[5] = PlaneThrough(-up + fwd * th, eye);
  return f;
}

void ClipToFrustum(const Aabb& box, const Frustum& f, std::vector<Vec3>& out) {
  bool allInside = true;
  for (const Vec4& p : f.planes) {
    int inside = 0;
    for (int i = 0; i < 8; ++i) inside += PlaneDistance(p, Corner(box, i)) >= 0.0f;
    if (inside == 0) return;
    allInside = allInside && inside == 8;
  }
  if (allInside) {
    for (int i = 0; i < 8; ++i) out.push_back(Corner(box, i));
    return;
  }
  // Every corner of the intersection of two convex solids lies on an edge of
  // one of them, so the clipped edges of both bound it.
  for (int i = 0; i < 8; ++i)
    for (int bit : {1, 2, 4})
      if (!(i & bit)) ClipSegmentByPlanes(Corner(box, i), Corner(box, i | bit), f, out);
  for (int i = 0; i < 4; ++i) {
    ClipSegmentByBox(f.corners[i], f.corners[(i + 1) % 4], box, out);
    ClipSegmentByBox(f.corners[4 + i], f.corners[4 + (i + 1) % 4], box, out);
    ClipSegmentByBox(f.corners[i], f.corners[4 + i], box, out);
  }
}

void PlanShadows(const std::vector<ShadowItem>& items, const Frustum& view, const ShadowMapFrame& map,
                 ShadowPlan& out) {
  out = ShadowPlan{};
  const Mat4& L = map.lightView;
  auto light = [&](const Vec3& p, int r) {
    return L.at(r, 0) * p.x + L.at(r, 1) * p.y + L.at(r, 2) * p.z + L.at(r, 3);
  };
  // Light-space box of a world box: centre and half extents on each axis.
  auto lightBox = [&](const Aabb& b, Vec3& lo, Vec3& hi) {
    const Aabb l = TransformBounds(L, b.lo, b.hi);
    lo = l.lo, hi = l.hi;
  };

  // What the camera can see of each object, and how far each visible part
  // reaches on the world's axes and away from the sun.
  constexpr float kInf = std::numeric_limits<float>::infinity();
  float rx0 = kInf, ry0 = kInf, rx1 = -kInf, ry1 = -kInf;
  Least lowest[3], highest[3], deepest;  // highest and deepest hold negated values
  std::vector<Vec3> points;
  for (uint32_t i = 0; i < items.size(); ++i) {
    points.clear();
    ClipToFrustum(items[i].bounds, view, points);
    if (points.empty()) continue;
    Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
    float depth = -kInf;
    for (const Vec3& p : points) {
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      const float x = light(p, 0), y = light(p, 1);
      rx0 = std::min(rx0, x), rx1 = std::max(rx1, x);
      ry0 = std::min(ry0, y), ry1 = std::max(ry1, y);
      depth = std::max(depth, light(p, 2));
    }
    for (int a = 0; a < 3; ++a) {
      lowest[a].Add(Get(lo, a), i);
      highest[a].Add(-Get(hi, a), i);
    }
    deepest.Add(-depth, i);
  }
  if (rx0 > rx1) return;

  // Texels any visible surface may read: its look-up point moves off the
  // surface along its normal, and the filter reaches 1.5 texels around it.
  const float t = map.texel;
  const int reach = 2;
  const float grow = kShadowNormalOffset + static_cast<float>(reach) * t;
  auto texel = [&](float v, float origin) { return (v - origin) / t; };
  out.x0 = std::clamp(static_cast<int>(std::floor(texel(rx0 - grow, map.left))), 0, map.size);
  out.x1 = std::clamp(static_cast<int>(std::ceil(texel(rx1 + grow, map.left))), 0, map.size);
  out.y0 = std::clamp(static_cast<int>(std::floor(texel(ry0 - grow, map.bottom))), 0, map.size);
  out.y1 = std::clamp(static_cast<int>(std::ceil(texel(ry1 + grow, map.bottom))), 0, map.size);
  if (out.empty()) return;
  // At the map's own edges the lit pass reads as it always did (clamped).
  const float n = static_cast<float>(map.size);
  out.lookup[0] = out.x0 > 0 ? static_cast<float>(out.x0 + reach) / n : 0.0f;
  out.lookup[1] = out.y0 > 0 ? static_cast<float>(out.y0 + reach) / n : 0.0f;
  out.lookup[2] = out.x1 < map.size ? static_cast<float>(out.x1 - reach) / n : 1.0f;
  out.lookup[3] = out.y1 < map.size ? static_cast<float>(out.y1 - reach) / n : 1.0f;
  const float dx0 = map.left + static_cast<float>(out.x0) * t, dx1 = map.left + static_cast<float>(out.x1) * t;
  const float dy0 = map.bottom + static_cast<float>(out.y0) * t, dy1 = map.bottom + static_cast<float>(out.y1) * t;

  // A caster darkens a surface only where that surface lies more than the
  // bias behind it along the sun's rays. Along each world axis the sun's ray
  // from a surface point climbs by the axis's share of the bias before it can
  // meet the caster, less what the normal offset and the filter's reach give
  // back: a surface beyond that on any axis, or nearer the sun, is safe.
  const float bias = kShadowBias * kShadowDepthRange;
  const float slack = kShadowNormalOffset + 1.5f * std::sqrt(2.0f) * t;
  for (uint32_t i = 0; i < items.size(); ++i) {
    Vec3 lo, hi;
    lightBox(items[i].bounds, lo, hi);
    if (hi.x < dx0 || lo.x > dx1 || hi.y < dy0 || lo.y > dy1) continue;
    if (!items[i].selfShadowing) {
      if (-deepest.Without(i) <= lo.z + bias - kShadowNormalOffset) continue;
      bool reaches = true;
      for (int a = 0; a < 3 && reaches; ++a) {
        const float s = Get(map.toSun, a), need = bias * std::fabs(s) - slack;
        if (need <= 0.0f) continue;
        if (s > 0.0f) reaches = lowest[a].Without(i) < Get(items[i].bounds.hi, a) - need;
        else reaches = -highest[a].Without(i) > Get(items[i].bounds.lo, a) + need;
      }
      if (!reaches) continue;
    }
    out.casters.push_back(i);
  }
}

}  // namespace plat::render
