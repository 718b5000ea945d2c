#pragma once
// Single-precision math for the game world. Axes: x right, y up, z forward.
// Rotations follow the standard quaternion formulas in these coordinates, so a
// positive turn about x tips +y toward +z (a wheel rolling forward), and a
// positive turn about y swings +z toward +x.

#include <cstdint>

namespace plat {

struct Vec2 {
  float x = 0.0f, y = 0.0f;
  constexpr Vec2() = default;
  constexpr Vec2(float ax, float ay) : x(ax), y(ay) {}
  bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Vec2& o) const { return !(*this == o); }
};

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;
  constexpr Vec3() = default;
  constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  static constexpr Vec3 Zero() { return {0.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 One() { return {1.0f, 1.0f, 1.0f}; }
  static constexpr Vec3 Up() { return {0.0f, 1.0f, 0.0f}; }
  static constexpr Vec3 Right() { return {1.0f, 0.0f, 0.0f}; }
  static constexpr Vec3 Forward() { return {0.0f, 0.0f, 1.0f}; }

  Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(const Vec3& o) { x += o.x; y += o.y; z += o.z; return *this; }
  Vec3& operator-=(const Vec3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
  bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
  bool operator!=(const Vec3& o) const { return !(*this == o); }
};

inline Vec3 operator*(float s, const Vec3& v) { return v * s; }

float Dot(const Vec3& a, const Vec3& b);
Vec3 Cross(const Vec3& a, const Vec3& b);
float Length(const Vec3& v);
float Distance(const Vec3& a, const Vec3& b);
Vec3 Normalize(const Vec3& v);  // zero vector stays zero
Vec3 Scale(const Vec3& a, const Vec3& b);  // component-wise product

// Steps `current` toward `target` by at most `maxDelta`; lands exactly on the
// target once it is within reach, so callers can compare with ==.
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta);

struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
  constexpr Quat() = default;
  constexpr Quat(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}

  static constexpr Quat Identity() { return {0.0f, 0.0f, 0.0f, 1.0f}; }
  // Degrees. Applied as a turn about z, then x, then y (each about the
  // parent's axes), so single-axis angles mean just what they say.
  static Quat Euler(float xDeg, float yDeg, float zDeg);
  static Quat Euler(const Vec3& deg) { return Euler(deg.x, deg.y, deg.z); }
  static Quat AngleAxis(float deg, const Vec3& axis);
  // Rotation whose forward (+z) looks along `forward`, with world up as up.
  static Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3::Up());

  Quat operator*(const Quat& o) const;
  Vec3 operator*(const Vec3& v) const;
  bool operator==(const Quat& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }
  bool operator!=(const Quat& o) const { return !(*this == o); }

  Quat Inverse() const;  // conjugate of a unit quaternion
  Vec3 ToEuler() const;  // degrees, each in (-180, 180]
};

float Dot(const Quat& a, const Quat& b);
Quat Normalize(const Quat& q);
float Angle(const Quat& a, const Quat& b);  // degrees, 0..180
// Turns `from` toward `to` by at most `maxDeg` degrees, ending exactly on `to`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDeg);
// Normalised linear interpolation; t is clamped to 0..1, so t >= 1 gives `to`.
Quat Nlerp(const Quat& from, const Quat& to, float t);
Quat SlerpUnclamped(const Quat& from, const Quat& to, float t);

float Clamp(float v, float lo, float hi);
float Clamp01(float v);
// `d` rounded to the nearest float, when that is finite. Numbers a hair past
// the largest float still round to it ("3.4028235e38", the shortest text of
// that float, reads as a double above it); NaN and what rounds to infinity
// are refused.
bool ToFiniteFloat(double d, float& out);
float Lerp(float a, float b, float t);  // t clamped to 0..1

}  // namespace plat
