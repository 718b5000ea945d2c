/*
 * Moves a mesh's vertices in place, one pass for each deformer component, so each pass starts from
 * the positions the one before it left. ApplyDeformers takes the directions once from the bounds
 * stored in the mesh, which must therefore be right on entry, and hands them to the passes that
 * need them. The passes never touch normals: those that push along a normal use the one the mesh
 * arrived with, and normals and bounds are rebuilt after the last pass.
 */
#include "platform/render/deform.h"

#include <algorithm>
#include <cmath>

#include "platform/scene/components.h"

namespace plat::render {

namespace {

constexpr float kTwoPi = 6.28318530717959f;

float& Axis(Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float Axis(const Vec3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

struct Frame {
  int along = 1;  // the long side
  int across = 2; // the thin side
  Vec3 lo, hi, centre, extent;
};

Frame FrameOf(const MeshData& m) {
  Frame f;
  f.lo = m.boundsMin;
  f.hi = m.boundsMax;
  f.extent = f.hi - f.lo;
  f.centre = (f.lo + f.hi) * 0.5f;
  const int byLength[3] = {1, 2, 0};
  f.along = byLength[0];
  // Strictly greater, so the earlier entry keeps a tie: for extents 10, 0, 10 y gives way to z,
  // and x cannot displace z; the thin side then comes out as y.
  for (int i : byLength)
    if (Axis(f.extent, i) > Axis(f.extent, f.along)) f.along = i;
  const int byThinness[3] = {2, 1, 0};
  f.across = -1;
  for (int i : byThinness) {
    if (i == f.along) continue;
    if (f.across < 0 || Axis(f.extent, i) < Axis(f.extent, f.across)) f.across = i;
  }
  return f;
}

void Magnet(MeshData& m, const MagnetDeformer& d) {
  if (!d.enabled || d.radius <= 0.0f || d.factor == 0.0f) return;
  for (Vertex& v : m.vertices) {
    const float dist = Length(v.position);
    if (dist >= d.radius) continue;
    float w = 1.0f - dist / d.radius;
    // Smoothstep: flat at both ends, so no crease shows at the radius. At a quarter of the radius
    // 0.75 becomes about 0.84.
    w = w * w * (3.0f - 2.0f * w);
    // The cap of 1 lets a vertex reach the origin but not cross it.
    v.position = v.position - v.position * (Clamp(d.factor, -4.0f, 1.0f) * w);
  }
}

void Bend(MeshData& m, const Frame& f, const BendDeformer& d) {
  const float theta = d.angle * 0.017453292519943295f;
  const float length = Axis(f.extent, f.along);
  // A near-zero angle would send the radius below toward infinity, and a zero length would make it
  // 0, a divisor in the loop.
  if (std::fabs(theta) < 1e-5f || length <= 0.0f) return;
  // Arc length over angle: a length of 4 bent by 90 degrees gives r = 2.55, and the far end's
  // middle lands 2.55 along and 2.55 across.
  const float r = length / theta;
  const float start = Axis(f.lo, f.along);
  const float mid = Axis(f.centre, f.across);
  for (Vertex& v : m.vertices) {
    // Both old coordinates are read before either is written, as each result needs both.
    const float l = Axis(v.position, f.along) - start;
    const float c = Axis(v.position, f.across) - mid;
    const float phi = l / r;
    Axis(v.position, f.along) = start + (r - c) * std::sin(phi);
    Axis(v.position, f.across) = mid + r - (r - c) * std::cos(phi);
  }
}

void Wave(MeshData& m, const Frame& f, const WaveDeformer& d, float time) {
  if (d.waveLength() <= 0.0f || d.amplitude == 0.0f) return;
  for (Vertex& v : m.vertices) {
    const float s = Axis(v.position, f.along);
    // With positive speed crests run toward larger s, at speed * waveLength per second.
    v.position += v.normal * (d.amplitude * std::sin(kTwoPi * (s / d.waveLength() - d.speed * time)));
  }
}

void Bulge(MeshData& m, const Frame& f, const BulgeDeformer& d) {
  if (d.factor == 0.0f) return;
  // 0 means none found yet; flat sides are skipped, so a grid still bulges.
  float smallest = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float e = Axis(f.extent, i);
    if (e > 0.0f && (smallest == 0.0f || e < smallest)) smallest = e;
  }
  const float reach = Length(f.extent * 0.5f);
  if (reach <= 0.0f) return;
  for (Vertex& v : m.vertices) {
    const float t = Length(v.position - f.centre) / reach;
    // The max stops vertices that an earlier pass carried beyond reach from being pushed the
    // opposite way.
    v.position += v.normal * (d.factor * 0.5f * smallest * std::max(0.0f, 1.0f - t * t));
  }
}

void Sine(MeshData& m, const Frame& f, const SineDeformer& d) {
  if (d.amplitude == 0.0f) return;
  for (Vertex& v : m.vertices)
    v.position += v.normal * (d.amplitude * std::sin(kTwoPi * d.frequency * Axis(v.position, f.along)));
}

}  // namespace

// Tests the same five types that ApplyDeformers dispatches on; a new type belongs in both, or an
// object carrying only that one is left as it was.
bool HasDeformers(const SceneObject& o) {
  for (const auto& c : o.components()) {
    const Component* p = c.get();
    if (dynamic_cast<const MagnetDeformer*>(p) || dynamic_cast<const BendDeformer*>(p) ||
        dynamic_cast<const WaveDeformer*>(p) || dynamic_cast<const BulgeDeformer*>(p) ||
        dynamic_cast<const SineDeformer*>(p))
      return true;
  }
  return false;
}

bool ApplyDeformers(const SceneObject& o, float time, MeshData& m) {
  if (!HasDeformers(o) || m.vertices.empty()) return false;
  // One frame for all, from the undeformed shape: a bend does not change
  // which way the wave that follows it runs.
  const Frame f = FrameOf(m);
  for (const auto& c : o.components()) {
    const Component* p = c.get();
    if (auto* d = dynamic_cast<const MagnetDeformer*>(p)) Magnet(m, *d);
    else if (auto* d = dynamic_cast<const BendDeformer*>(p)) Bend(m, f, *d);
    else if (auto* d = dynamic_cast<const WaveDeformer*>(p)) Wave(m, f, *d, time);
    else if (auto* d = dynamic_cast<const BulgeDeformer*>(p)) Bulge(m, f, *d);
    else if (auto* d = dynamic_cast<const SineDeformer*>(p)) Sine(m, f, *d);
  }
  RecomputeNormals(m);
  RecomputeBounds(m);
  return true;
}

}  // namespace plat::render
