/*
 * Builds the transforms that take a point from object space to the screen, and applies them.
 * Vectors are columns, so in a product the right-hand matrix acts first: projection * view *
 * model. The builders write over a default Mat4, which is the identity, and rely on the entries
 * they leave alone.
 */
#include "platform/render/mat4.h"

#include <cmath>

namespace plat::render {

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      float s = 0.0f;
      for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, c);
      r.at(row, c) = s;
    }
  return r;
}

Vec4 Mat4::operator*(const Vec4& v) const {
  return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z + at(0, 3) * v.w,
          at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z + at(1, 3) * v.w,
          at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z + at(2, 3) * v.w,
          at(3, 0) * v.x + at(3, 1) * v.y + at(3, 2) * v.z + at(3, 3) * v.w};
}

Mat4 Trs(const Vec3& t, const Quat& r, const Vec3& s) {
  const Vec3 x = r * Vec3{s.x, 0.0f, 0.0f};
  const Vec3 y = r * Vec3{0.0f, s.y, 0.0f};
  const Vec3 z = r * Vec3{0.0f, 0.0f, s.z};
  Mat4 m;
  m.at(0, 0) = x.x; m.at(1, 0) = x.y; m.at(2, 0) = x.z;
  m.at(0, 1) = y.x; m.at(1, 1) = y.y; m.at(2, 1) = y.z;
  m.at(0, 2) = z.x; m.at(1, 2) = z.y; m.at(2, 2) = z.z;
  m.at(0, 3) = t.x; m.at(1, 3) = t.y; m.at(2, 3) = t.z;
  return m;
}

Mat4 ViewMatrix(const Vec3& position, const Quat& rotation) {
  // The inverse of the camera's pose: rows are its axes.
  const Vec3 right = rotation * Vec3::Right();
  const Vec3 up = rotation * Vec3::Up();
  const Vec3 fwd = rotation * Vec3::Forward();
  Mat4 m;
  m.at(0, 0) = right.x; m.at(0, 1) = right.y; m.at(0, 2) = right.z;
  m.at(1, 0) = up.x;    m.at(1, 1) = up.y;    m.at(1, 2) = up.z;
  m.at(2, 0) = fwd.x;   m.at(2, 1) = fwd.y;   m.at(2, 2) = fwd.z;
  // Moves the camera's own position to the origin: unturned at z = -5, it sees the world origin at
  // z = 5. Reading the inverse off as rows needs a unit rotation.
  m.at(0, 3) = -Dot(right, position);
  m.at(1, 3) = -Dot(up, position);
  m.at(2, 3) = -Dot(fwd, position);
  return m;
}

Mat4 Perspective(float fovYDeg, float aspect, float n, float f) {
  const float t = 1.0f / std::tan(fovYDeg * 0.5f * 0.017453292519943295f);
  Mat4 m;
  m.at(0, 0) = t / aspect;
  m.at(1, 1) = t;
  // w = +z: depth grows away from the camera along the world's forward.
  m.at(2, 2) = (f + n) / (f - n);
  // After the divide by w, near lands on -1 and far on 1. With n = 1 and f = 3 the row is 2z - 3:
  // z = 1 gives -1, z = 3 gives 3 / 3 = 1.
  m.at(2, 3) = -2.0f * f * n / (f - n);
  m.at(3, 2) = 1.0f;
  // Clears the identity's 1, or w would be z + 1.
  m.at(3, 3) = 0.0f;
  return m;
}

Mat4 Ortho(float l, float r, float b, float t, float n, float f) {
  Mat4 m;
  m.at(0, 0) = 2.0f / (r - l);
  m.at(1, 1) = 2.0f / (t - b);
  m.at(2, 2) = 2.0f / (f - n);
  // Centres the range: l = 0, r = 10 gives 0.2x - 1, so 10 maps to 1.
  m.at(0, 3) = -(r + l) / (r - l);
  m.at(1, 3) = -(t + b) / (t - b);
  m.at(2, 3) = -(f + n) / (f - n);
  return m;
}

void NormalMatrix(const Quat& r, const Vec3& s, float out[9]) {
  // A flattened axis gives a zero column instead of infinities. The results aren't unit length
  // under scaling.
  auto inv = [](float v) { return v != 0.0f ? 1.0f / v : 0.0f; };
  const Vec3 x = r * Vec3{inv(s.x), 0.0f, 0.0f};
  const Vec3 y = r * Vec3{0.0f, inv(s.y), 0.0f};
  const Vec3 z = r * Vec3{0.0f, 0.0f, inv(s.z)};
  out[0] = x.x; out[1] = x.y; out[2] = x.z;
  out[3] = y.x; out[4] = y.y; out[5] = y.z;
  out[6] = z.x; out[7] = z.y; out[8] = z.z;
}

Vec3 ProjectToNdc(const Mat4& viewProj, const Vec3& world, float* outW) {
  Vec4 c = viewProj * Vec4{world.x, world.y, world.z, 1.0f};
  // The caller gets w before the zero guard below; a negative one means the point is behind a
  // perspective camera, where x and y come out mirrored.
  if (outW) *outW = c.w;
  const float w = c.w != 0.0f ? c.w : 1e-20f;
  return {c.x / w, c.y / w, c.z / w};
}

}  // namespace plat::render
