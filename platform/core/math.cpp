/*
 * Vector and quaternion arithmetic in float, holding no state between calls. Callers give and
 * receive angles in degrees; they become radians just around the trigonometry. Sines and arc
 * functions go through fmath so that results have the same bits on every target, while std::sqrt
 * is used directly because IEEE 754 rounds it exactly. Rotating, inverting and converting to
 * angles assume unit quaternions, so the functions that blend or build from a matrix normalise
 * their result.
 */
#include "platform/core/math.h"
#include "platform/core/fmath.h"

#include <cmath>

namespace plat {

namespace {
constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;
}  // namespace

float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }

float Distance(const Vec3& a, const Vec3& b) { return Length(a - b); }

Vec3 Normalize(const Vec3& v) {
  float len = Length(v);
  // Too short to have a usable direction: zero comes back instead of a division by nearly nothing,
  // and LookRotation tests for it.
  if (len <= 1e-12f) return Vec3::Zero();
  return v / len;
}

Vec3 Scale(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDelta) {
  Vec3 diff = target - current;
  float dist = Length(diff);
  // Returning the target itself prevents overshoot and lets repeated steps end exactly on it. The
  // zero test matters when maxDelta is negative, where the division below would otherwise be 0 /
  // 0.
  if (dist <= maxDelta || dist == 0.0f) return target;
  return current + diff / dist * maxDelta;
}

Quat Quat::AngleAxis(float deg, const Vec3& axis) {
  Vec3 a = Normalize(axis);
  // A quaternion holds half the angle: 90 degrees gives sine and cosine of 45, both about 0.7071.
  float half = deg * kDegToRad * 0.5f;
  float s = fmath::Sin(half);
  return {a.x * s, a.y * s, a.z * s, fmath::Cos(half)};
}

Quat Quat::Euler(float xDeg, float yDeg, float zDeg) {
  Quat qx = AngleAxis(xDeg, Vec3::Right());
  Quat qy = AngleAxis(yDeg, Vec3::Up());
  Quat qz = AngleAxis(zDeg, Vec3::Forward());
  // The rightmost factor acts first: a vector is turned about z, then x, then y. ToEuler undoes
  // this same order.
  return qy * qx * qz;
}

Quat Quat::operator*(const Quat& o) const {
  return {w * o.x + x * o.w + y * o.z - z * o.y,
          w * o.y - x * o.z + y * o.w + z * o.x,
          w * o.z + x * o.y - y * o.x + z * o.w,
          w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(const Vec3& v) const {
  // v' = v + 2w(q x v) + 2 q x (q x v)
  Vec3 q{x, y, z};
  Vec3 t = Cross(q, v) * 2.0f;
  return v + t * w + Cross(q, t);
}

// The conjugate, which is the inverse only at unit length.
Quat Quat::Inverse() const { return {-x, -y, -z, w}; }

Vec3 Quat::ToEuler() const {
  // Rotation matrix entries needed for the y * x * z decomposition.
  float m12 = 2.0f * (y * z - w * x);
  float m10 = 2.0f * (x * y + w * z);
  float m11 = 1.0f - 2.0f * (x * x + z * z);
  float m02 = 2.0f * (x * z + w * y);
  float m22 = 1.0f - 2.0f * (x * x + y * y);
  float sx = Clamp(-m12, -1.0f, 1.0f);
  Vec3 e;
  // atan2 rather than asin: asin loses precision near +-90 degrees.
  e.x = fmath::Atan2(-m12, std::sqrt(m10 * m10 + m11 * m11)) * kRadToDeg;
  // Near x = +-90 (within about 0.26 degrees) the y and z turns share an axis and m02, m22, m10
  // and m11 all shrink towards zero. The whole turn is then given to y, with z fixed at 0.
  if (std::fabs(sx) < 0.99999f) {
    e.y = fmath::Atan2(m02, m22) * kRadToDeg;
    e.z = fmath::Atan2(m10, m11) * kRadToDeg;
  } else {
    float m00 = 1.0f - 2.0f * (y * y + z * z);
    float m20 = 2.0f * (x * z - w * y);
    e.y = fmath::Atan2(-m20, m00) * kRadToDeg;
    e.z = 0.0f;
  }
  // Brings angles into (-180, 180], so -180 becomes 180.
  auto wrap = [](float a) {
    if (a <= -180.0f) a += 360.0f;
    if (a > 180.0f) a -= 360.0f;
    return a == 0.0f ? 0.0f : a;  // no negative zero in dumps
  };
  return {wrap(e.x), wrap(e.y), wrap(e.z)};
}

Quat Quat::LookRotation(const Vec3& forward, const Vec3& up) {
  Vec3 f = Normalize(forward);
  if (f == Vec3::Zero()) return Identity();
  Vec3 r = Cross(up, f);
  if (Length(r) < 1e-6f) {
    // Looking straight along `up`: any right axis will do; keep world right.
    r = Cross(Vec3::Forward(), f);
    if (Length(r) < 1e-6f) r = Vec3::Right();
  }
  r = Normalize(r);
  Vec3 u = Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  Quat q;
  float trace = m00 + m11 + m22;
  // Each branch divides by four times a component known not to be small, so s stays well above
  // zero. A half turn about y has diagonal -1, 1, -1: the trace is -1, the third branch gives s =
  // 4, y = 1 and w = 0.
  if (trace > 0.0f) {
    float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    q.x = (m21 - m12) / s;
    q.y = (m02 - m20) / s;
    q.z = (m10 - m01) / s;
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q.w = (m21 - m12) / s;
    q.x = 0.25f * s;
    q.y = (m01 + m10) / s;
    q.z = (m02 + m20) / s;
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q.w = (m02 - m20) / s;
    q.x = (m01 + m10) / s;
    q.y = 0.25f * s;
    q.z = (m12 + m21) / s;
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q.w = (m10 - m01) / s;
    q.x = (m02 + m20) / s;
    q.y = (m12 + m21) / s;
    q.z = 0.25f * s;
  }
  return Normalize(q);
}

float Dot(const Quat& a, const Quat& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quat Normalize(const Quat& q) {
  float len = std::sqrt(Dot(q, q));
  if (len <= 1e-12f) return Quat::Identity();
  return {q.x / len, q.y / len, q.z / len, q.w / len};
}

float Angle(const Quat& a, const Quat& b) {
  // atan2 of the relative rotation's parts stays accurate for tiny angles,
  // where acos of a dot product near 1 loses most of its digits.
  Quat r = a.Inverse() * b;
  float s = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
  // q and -q are the same rotation, so the absolute w keeps the angle within 0 to 180.
  return 2.0f * fmath::Atan2(s, std::fabs(r.w)) * kRadToDeg;
}

Quat SlerpUnclamped(const Quat& from, const Quat& to, float t) {
  Quat b = to;
  float cosom = Dot(from, to);
  // Negating one end keeps its rotation but takes the shorter arc.
  if (cosom < 0.0f) {
    cosom = -cosom;
    b = {-to.x, -to.y, -to.z, -to.w};
  }
  float s0, s1;
  // Nearly equal rotations would divide by a sine close to zero, so plain linear weights serve.
  // This also keeps a dot product rounded above 1 away from Acos, which would return NaN.
  if (1.0f - cosom > 1e-6f) {
    float omega = fmath::Acos(cosom);
    float sinom = fmath::Sin(omega);
    s0 = fmath::Sin((1.0f - t) * omega) / sinom;
    s1 = fmath::Sin(t * omega) / sinom;
  } else {
    s0 = 1.0f - t;
    s1 = t;
  }
  return Normalize(Quat{s0 * from.x + s1 * b.x, s0 * from.y + s1 * b.y, s0 * from.z + s1 * b.z,
                        s0 * from.w + s1 * b.w});
}

Quat RotateTowards(const Quat& from, const Quat& to, float maxDeg) {
  float angle = Angle(from, to);
  if (angle == 0.0f || maxDeg >= angle) return to;
  // With 90 degrees to go and maxDeg 30, t is 1/3.
  return SlerpUnclamped(from, to, maxDeg / angle);
}

Quat Nlerp(const Quat& from, const Quat& to, float t) {
  t = Clamp01(t);
  // Returns the target exactly, without a sign flip or rounding.
  if (t >= 1.0f) return to;
  Quat b = to;
  if (Dot(from, to) < 0.0f) b = {-to.x, -to.y, -to.z, -to.w};
  float s = 1.0f - t;
  return Normalize(Quat{s * from.x + t * b.x, s * from.y + t * b.y, s * from.z + t * b.z,
                        s * from.w + t * b.w});
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }

bool ToFiniteFloat(double d, float& out) {
  // The largest float plus half its last step: from there on a double
  // rounds to infinity.
  constexpr double kRoundsToInfinity = 3.4028235677973366e38;
  // Written as a negated comparison so that NaN is refused too; `out` is left untouched on
  // failure.
  if (!(std::fabs(d) < kRoundsToInfinity)) return false;
  out = static_cast<float>(d);
  return true;
}
float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

}  // namespace plat
