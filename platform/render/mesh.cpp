#include "platform/render/mesh.h"

#include <algorithm>
#include <cmath>

namespace plat::render {

namespace {

constexpr float kPi = 3.14159265358979f;

// A (cols + 1) x (rows + 1) patch of vertices laid out by `at(s, t)`, with
// s and t in 0..1. `at` must satisfy cross(dp/ds, dp/dt) = outward normal.
template <class F>
void AddPatch(MeshData& m, int cols, int rows, F at) {
  const uint32_t base = static_cast<uint32_t>(m.vertices.size());
  for (int j = 0; j <= rows; ++j)
    for (int i = 0; i <= cols; ++i)
      m.vertices.push_back(at(static_cast<float>(i) / cols, static_cast<float>(j) / rows));
  const uint32_t stride = static_cast<uint32_t>(cols + 1);
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      uint32_t a = base + j * stride + i, b = a + 1, c = b + stride, d = a + stride;
      m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
    }
}

void BuildBox(MeshData& m, const Vec3& size) {
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  const Vec3 tangents[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {-1, 0, 0}};
  for (int f = 0; f < 6; ++f) {
    const Vec3 n = normals[f], u = tangents[f], v = Cross(n, u);  // cross(u, v) = n
    const float lu = std::fabs(Dot(Scale(u, size), Vec3::One()));
    const float lv = std::fabs(Dot(Scale(v, size), Vec3::One()));
    AddPatch(m, 1, 1, [&](float s, float t) {
      Vec3 p = Scale(n * 0.5f + u * (s - 0.5f) + v * (t - 0.5f), size);
      return Vertex{p, n, {s * lu, t * lv}};
    });
  }
}

// A surface of revolution about y: `profile(t)` gives the ring radius, the
// height and the normal's (radial, y) parts for t from the bottom (0) to the
// top (1).
// `along(t)` may move the rings along the profile (they stay in order).
template <class F, class A = float (*)(float)>
void AddRevolution(MeshData& m, int slices, int rings, float uvLength, F profile,
                   A along = [](float t) { return t; }) {
  AddPatch(m, slices, rings, [&](float s, float ring) {
    const float t = along(ring);
    float radius, y, nr, ny;
    profile(t, radius, y, nr, ny);
    const float a = s * 2.0f * kPi;
    const float sx = std::sin(a), cz = std::cos(a);
    return Vertex{{radius * sx, y, radius * cz}, {nr * sx, ny, nr * cz},
                  {s * 2.0f * kPi * 0.5f, t * uvLength}};
  });
}

void AddCap(MeshData& m, int slices, float y, bool up) {
  const uint32_t centre = static_cast<uint32_t>(m.vertices.size());
  const Vec3 n{0.0f, up ? 1.0f : -1.0f, 0.0f};
  m.vertices.push_back({{0.0f, y, 0.0f}, n, {0.0f, 0.0f}});
  for (int i = 0; i <= slices; ++i) {
    const float a = static_cast<float>(i) / slices * 2.0f * kPi;
    const Vec3 p{0.5f * std::sin(a), y, 0.5f * std::cos(a)};
    m.vertices.push_back({p, n, {p.x, p.z}});
  }
  for (int i = 0; i < slices; ++i) {
    const uint32_t a = centre + 1 + i, b = a + 1;
    if (up)
      m.indices.insert(m.indices.end(), {centre, a, b});
    else
      m.indices.insert(m.indices.end(), {centre, b, a});
  }
}

// Stretches a unit shape to `size`; normals take the inverse stretch.
void Fit(MeshData& m, const Vec3& size) {
  for (Vertex& v : m.vertices) {
    v.position = Scale(v.position, size);
    Vec3 n{size.x != 0.0f ? v.normal.x / size.x : 0.0f, size.y != 0.0f ? v.normal.y / size.y : 0.0f,
           size.z != 0.0f ? v.normal.z / size.z : 0.0f};
    v.normal = Normalize(n);
  }
}

// Turns a shape built along y to run along x or z; both are proper
// rotations, so windings stay outward.
void AxisToX(MeshData& m) {
  for (Vertex& v : m.vertices) {
    v.position = {v.position.y, -v.position.x, v.position.z};
    v.normal = {v.normal.y, -v.normal.x, v.normal.z};
  }
}
void AxisToZ(MeshData& m) {
  for (Vertex& v : m.vertices) {
    v.position = {v.position.x, -v.position.z, v.position.y};
    v.normal = {v.normal.x, -v.normal.z, v.normal.y};
  }
}

void BuildCylinder(MeshData& m, const Vec3& size, const MeshDetail& detail) {
  int axis = 1;
  if (size.y == size.z && size.x != size.y) axis = 0;
  if (size.x == size.y && size.z != size.x) axis = 2;
  const float height = axis == 0 ? size.x : axis == 2 ? size.z : size.y;
  // Rings along the height, so a bend or a bulge has joints to work with.
  AddRevolution(m, detail.slices, detail.deformable ? 12 : 1, height, [](float t, float& r, float& y, float& nr, float& ny) {
    r = 0.5f; y = t - 0.5f; nr = 1.0f; ny = 0.0f;
  });
  const size_t capStart = m.vertices.size();
  AddCap(m, detail.slices, 0.5f, true);
  AddCap(m, detail.slices, -0.5f, false);
  if (axis == 0) {
    AxisToX(m);
  } else if (axis == 2) {
    AxisToZ(m);
  }
  Fit(m, size);
  // The caps' planar coordinates in metres, after the stretch: a turning
  // wheel shows its texture turning.
  for (size_t i = capStart; i < m.vertices.size(); ++i) {
    const Vec3& p = m.vertices[i].position;
    m.vertices[i].uv = axis == 0 ? Vec2{p.z, p.y} : axis == 2 ? Vec2{p.x, p.y} : Vec2{p.x, p.z};
  }
}

// Rings in proportion to the slices, as the full cut has them; an even
// number, so that a ring runs round the middle and the shape keeps its width.
int Rings(int slices, int full) {
  const int rings = std::max(4, (slices * full + kFullSlices - 1) / kFullSlices);
  return rings + rings % 2;
}

void BuildSphere(MeshData& m, const Vec3& size, const MeshDetail& detail) {
  AddRevolution(m, detail.slices, Rings(detail.slices, 20), 1.0f, [](float t, float& r, float& y, float& nr, float& ny) {
    const float phi = (t - 0.5f) * kPi;
    // At the poles cos rounds to a hair below zero, which would turn the
    // last ring's slivers inside out.
    r = std::max(0.0f, 0.5f * std::cos(phi)); y = 0.5f * std::sin(phi);
    nr = std::cos(phi); ny = std::sin(phi);
  });
  Fit(m, size);
}

void BuildCapsule(MeshData& m, const Vec3& size, const MeshDetail& detail) {
  const float radius = 0.5f * std::min(size.x, size.z);
  const float half = std::max(0.0f, 0.5f * size.y - radius);  // half the straight part
  // t runs pole to pole by length along the profile: the round ends, the
  // straight part in the middle.
  const float total = 2.0f * half + kPi * radius;
  // A bendable capsule has its rings evenly along it; a rigid one a quarter
  // of its slices over each round end, as on a sphere, and no joint along
  // its straight part.
  const int perEnd = std::max(2, detail.slices / 4);
  const bool straight = half > 0.0f;
  const int rings = detail.deformable ? Rings(detail.slices, 24) : 2 * perEnd + (straight ? 1 : 0);
  const float endShare = total > 0.0f ? 0.5f * kPi * radius / total : 0.5f;
  auto along = [&](float ring) {
    if (detail.deformable) return ring;
    const float j = ring * static_cast<float>(rings);
    const float e = static_cast<float>(perEnd);
    if (j <= e) return j / e * endShare;
    if (j >= static_cast<float>(rings) - e) return 1.0f - (static_cast<float>(rings) - j) / e * endShare;
    return endShare + (j - e) * (1.0f - 2.0f * endShare);
  };
  AddRevolution(m, detail.slices, rings, size.y, [&](float t, float& r, float& y, float& nr, float& ny) {
    const float arc = 0.5f * kPi * radius;  // length of one end's quarter arc
    const float d = t * total;
    float phi;
    float cy;
    if (d < arc) {
      phi = -0.5f * kPi + d / radius;
      cy = -half;
    } else if (d > arc + 2.0f * half) {
      phi = (d - arc - 2.0f * half) / radius;
      cy = half;
    } else {
      phi = 0.0f;
      cy = -half + (d - arc);
    }
    r = std::max(0.0f, radius * std::cos(phi)); y = cy + radius * std::sin(phi);
    nr = std::cos(phi); ny = std::sin(phi);
  }, along);
  // Round ends even when x and z differ: stretch across only.
  const float d = 2.0f * radius;
  if (d > 0.0f) Fit(m, {size.x / d, 1.0f, size.z / d});
}

void BuildFlat(MeshData& m, const Vec3& size, int cells) {
  // s along z and t along x keeps cross(dp/ds, dp/dt) pointing up.
  AddPatch(m, cells, cells, [&](float s, float t) {
    Vec3 p{(t - 0.5f) * size.x, 0.0f, (s - 0.5f) * size.z};
    return Vertex{p, Vec3::Up(), {p.x, p.z}};
  });
}

}  // namespace

MeshKind ParseMeshKind(const std::string& name) {
  if (name == "box") return MeshKind::kBox;
  if (name == "sphere") return MeshKind::kSphere;
  if (name == "capsule") return MeshKind::kCapsule;
  if (name == "cylinder") return MeshKind::kCylinder;
  if (name == "plane") return MeshKind::kPlane;
  if (name == "grid") return MeshKind::kGrid;
  return MeshKind::kUnknown;
}

int SlicesForRadius(float pixels) {
  // A chord of a circle of radius r cut in n strays r (1 - cos(pi / n)),
  // about r pi^2 / (2 n^2), from the curve.
  for (int n : {8, 12, 16, 24}) {
    const float stray = pixels * (1.0f - std::cos(kPi / static_cast<float>(n)));
    if (stray <= 0.5f) return n;
  }
  return kFullSlices;
}

MeshData BuildMesh(MeshKind kind, const Vec3& size, MeshDetail detail) {
  MeshData m;
  detail.slices = std::clamp(detail.slices, 3, kFullSlices);
  switch (kind) {
    case MeshKind::kBox: BuildBox(m, size); break;
    case MeshKind::kSphere: BuildSphere(m, size, detail); break;
    case MeshKind::kCapsule: BuildCapsule(m, size, detail); break;
    case MeshKind::kCylinder: BuildCylinder(m, size, detail); break;
    case MeshKind::kPlane: BuildFlat(m, size, 1); break;
    case MeshKind::kGrid: BuildFlat(m, size, detail.deformable ? 48 : 1); break;
    case MeshKind::kUnknown: break;
  }
  RecomputeBounds(m);
  return m;
}

void RecomputeNormals(MeshData& m) {
  std::vector<Vec3> acc(m.vertices.size());
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const uint32_t a = m.indices[i], b = m.indices[i + 1], c = m.indices[i + 2];
    // Unnormalised: bigger triangles weigh more.
    const Vec3 n = Cross(m.vertices[b].position - m.vertices[a].position,
                         m.vertices[c].position - m.vertices[a].position);
    acc[a] += n;
    acc[b] += n;
    acc[c] += n;
  }
  for (size_t i = 0; i < m.vertices.size(); ++i) {
    const Vec3 n = Normalize(acc[i]);
    if (n != Vec3::Zero()) m.vertices[i].normal = n;  // a collapsed spot keeps its old normal
  }
}

void RecomputeBounds(MeshData& m) {
  if (m.vertices.empty()) {
    m.boundsMin = m.boundsMax = Vec3::Zero();
    return;
  }
  Vec3 lo = m.vertices[0].position, hi = lo;
  for (const Vertex& v : m.vertices) {
    lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
    hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
  }
  m.boundsMin = lo;
  m.boundsMax = hi;
}

}  // namespace plat::render
