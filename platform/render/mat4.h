#pragma once
// 4x4 matrices for drawing. The world keeps its own axes (x right, y up,
// z forward, left-handed) all the way to the projection: camera space has z
// forward too, and Perspective() / Ortho() map it straight into GL's clip
// space, so nothing is mirrored and no axis is flipped anywhere else.

#include "platform/core/math.h"

namespace plat::render {

struct Vec4 {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// Column-major, as GL takes it: m[column * 4 + row].
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return Mat4{}; }
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }
  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(const Vec4& v) const;
};

// Translation * rotation * scale.
Mat4 Trs(const Vec3& t, const Quat& r, const Vec3& s);
// World to camera space for a camera at `position` turned by `rotation`.
Mat4 ViewMatrix(const Vec3& position, const Quat& rotation);
// Camera space (z forward) to clip space; vertical field of view in degrees.
Mat4 Perspective(float fovYDeg, float aspect, float nearClip, float farClip);
Mat4 Ortho(float left, float right, float bottom, float top, float nearClip, float farClip);

// The 3x3 that carries normals through Trs(t, r, s): r * s^-1, column-major.
void NormalMatrix(const Quat& r, const Vec3& s, float out[9]);

// Clip space, then divided by w: x, y in -1..1 on screen, z the depth.
Vec3 ProjectToNdc(const Mat4& viewProj, const Vec3& world, float* outW = nullptr);

}  // namespace plat::render
