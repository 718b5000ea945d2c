#include "platform/core/fmath.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// What makes these the same everywhere: IEEE 754 double +, -, *, / and
// sqrt round exactly, on every CPU; what would not is a fused multiply-add
// (one rounding for two), extended precision or fast-math's reordering.
// The build compiles this file with -ffp-contract=off and without
// fast-math on every target (CMakeLists.txt); these guard the rest.
#if defined(__FAST_MATH__)
#error "fmath.cpp must not be built with fast-math: its results would depend on the compiler"
#endif
#if FLT_EVAL_METHOD != 0
#error "fmath.cpp needs float and double evaluated in their own precision (no x87)"
#endif
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace plat {
namespace fmath {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kPiOver2 = 1.5707963267948966;
constexpr double kPiOver4 = 0.7853981633974483;
constexpr double kTwoOverPi = 0.6366197723675814;
// pi/2 in three parts: the first two have 32 significant bits, so k times
// them is exact for any k below 2^21.
constexpr double kPiOver2Hi = 1.5707963267341256;
constexpr double kPiOver2Mid = 6.077100506303966e-11;
constexpr double kPiOver2Lo = 2.0222662487959506e-21;
// ln 2 in two parts, the first of 32 significant bits.
constexpr double kLn2Hi = 0.6931471803691238;
constexpr double kLn2Lo = 1.9082149292705877e-10;
constexpr double kInvLn2 = 1.4426950408889634;

// The first 288 bits of the fraction of 2/pi, for reducing large arguments.
constexpr uint32_t kTwoOverPiBits[] = {0xa2f9836e, 0x4e441529, 0xfc2757d1, 0xf534ddc0, 0xdb629599,
                                       0x3c439041, 0xfe5163ab, 0xdebbc561, 0xb7246e3a};

uint32_t Bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

double Pow2(int k) {  // 2^k for k within double's normal range
  const uint64_t u = static_cast<uint64_t>(k + 1023) << 52;
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

double RoundToInteger(double d) {  // to nearest, halves away from zero; |d| < 2^62
  return static_cast<double>(static_cast<int64_t>(d >= 0.0 ? d + 0.5 : d - 0.5));
}

bool IsNan(float x) { return (Bits(x) & 0x7fffffffu) > 0x7f800000u; }
bool IsInf(float x) { return (Bits(x) & 0x7fffffffu) == 0x7f800000u; }
bool SignBit(float x) { return (Bits(x) >> 31) != 0; }
float Nan() { return std::numeric_limits<float>::quiet_NaN(); }
float Infinity() { return std::numeric_limits<float>::infinity(); }

// Bits [first, first + 32) of 2/pi's fraction, bit 1 being the one worth
// 1/2; bits before the first are zero.
uint32_t TwoOverPiWord(int first) {
  auto bit = [](int i) -> uint32_t {
    if (i < 1 || i > 288) return 0;
    return (kTwoOverPiBits[(i - 1) / 32] >> (31 - (i - 1) % 32)) & 1u;
  };
  uint32_t w = 0;
  for (int i = first; i < first + 32; ++i) w = (w << 1) | bit(i);
  return w;
}

// |x| (finite, at least 2^20) times 2/pi, modulo 4, worked out in integers
// from the bits of 2/pi: the quadrant and the remainder in [-pi/4, pi/4].
void ReduceLarge(float ax, int& quadrant, double& r) {
  const uint32_t u = Bits(ax);
  const uint64_t m = (u & 0x7fffffu) | 0x800000u;  // ax = m * 2^e
  const int e = static_cast<int>(u >> 23) - 150;
  // Bits of 2/pi worth 2^(e - i) times m; those before e - 1 add multiples
  // of 4 and are dropped, 96 are kept: the product's top two bits are the
  // quadrant, the rest the fraction (to about 2^-70).
  const int first = e - 1;
  const uint64_t w2 = TwoOverPiWord(first), w1 = TwoOverPiWord(first + 32),
                 w0 = TwoOverPiWord(first + 64);
  uint64_t p0 = m * w0;
  uint64_t p1 = m * w1 + (p0 >> 32);
  uint64_t p2 = m * w2 + (p1 >> 32);
  const uint32_t top = static_cast<uint32_t>(p2), mid = static_cast<uint32_t>(p1),
                 low = static_cast<uint32_t>(p0);
  quadrant = static_cast<int>(top >> 30);
  int64_t frac = static_cast<int64_t>((static_cast<uint64_t>(top & 0x3fffffffu) << 32) | mid);
  if (frac >= (int64_t{1} << 61)) {  // past one half: to the next quadrant, negative
    frac -= int64_t{1} << 62;
    quadrant = (quadrant + 1) & 3;
  }
  const double f = static_cast<double>(frac) * 0x1p-62 + static_cast<double>(low) * 0x1p-94;
  r = f * kPiOver2;
}

// x = quadrant * pi/2 + r, |r| <= pi/4 (a hair more for large x).
void Reduce(float x, int& quadrant, double& r) {
  const float ax = std::fabs(x);
  if (ax <= static_cast<float>(kPiOver4)) {
    quadrant = 0;
    r = x;
    return;
  }
  if (ax < 0x1p20f) {
    const double k = RoundToInteger(static_cast<double>(x) * kTwoOverPi);
    r = ((static_cast<double>(x) - k * kPiOver2Hi) - k * kPiOver2Mid) - k * kPiOver2Lo;
    quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
    return;
  }
  ReduceLarge(ax, quadrant, r);
  if (SignBit(x)) {
    r = -r;
    quadrant = (4 - quadrant) & 3;
  }
}

// Taylor series, |r| <= pi/4: the first term left out is below 1e-19 of
// the result.
double SinKernel(double r) {
  const double z = r * r;
  const double p =
      -0.16666666666666666 +
      z * (0.008333333333333333 +
           z * (-0.0001984126984126984 +
                z * (2.7557319223985893e-06 +
                     z * (-2.505210838544172e-08 +
                          z * (1.6059043836821613e-10 +
                               z * (-7.647163731819816e-13 +
                                    z * (2.8114572543455206e-15 + z * -8.22063524662433e-18)))))));
  return r + r * z * p;
}

double CosKernel(double r) {
  const double z = r * r;
  const double p =
      -0.5 +
      z * (0.041666666666666664 +
           z * (-0.001388888888888889 +
                z * (2.48015873015873e-05 +
                     z * (-2.755731922398589e-07 +
                          z * (2.08767569878681e-09 +
                               z * (-1.1470745597729725e-11 +
                                    z * (4.779477332387385e-14 +
                                         z * (-1.5619206968586225e-16 + z * 4.110317623312165e-19))))))));
  return 1.0 + z * p;
}

// atan of t >= 0 (infinity too), in double.
double AtanPositive(double t) {
  bool inverted = false;
  if (t > 1.0) {
    t = 1.0 / t;
    inverted = true;
  }
  // atan t = 2 atan(t / (1 + sqrt(1 + t^2))), three times: t <= tan(pi/32).
  for (int i = 0; i < 3; ++i) t = t / (1.0 + std::sqrt(1.0 + t * t));
  const double z = t * t;
  double s = 1.0 / 21.0;
  for (int n = 9; n >= 0; --n) s = 1.0 / (2 * n + 1) - z * s;  // 1 - z/3 + z^2/5 - ...
  const double a = 8.0 * t * s;
  return inverted ? kPiOver2 - a : a;
}

// e^x for |x| below about 700, in double.
double ExpDouble(double x) {
  const double k = RoundToInteger(x * kInvLn2);
  const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2 / 2, a hair more
  const double p =
      1.0 +
      r * (1.0 +
           r * (0.5 +
                r * (0.16666666666666666 +
                     r * (0.041666666666666664 +
                          r * (0.008333333333333333 +
                               r * (0.001388888888888889 +
                                    r * (0.0001984126984126984 +
                                         r * (2.48015873015873e-05 +
                                              r * (2.7557319223985893e-06 +
                                                   r * (2.755731922398589e-07 +
                                                        r * (2.505210838544172e-08 +
                                                             r * (2.08767569878681e-09 +
                                                                  r * (1.6059043836821613e-10 +
                                                                       r * (1.1470745597729725e-11 +
                                                                            r * (7.647163731819816e-13 +
                                                                                 r * 4.779477332387385e-14)))))))))))))));
  return p * Pow2(static_cast<int>(k));
}

// ln x for a finite float x > 0, in double.
double LogPositive(float x) {
  uint32_t u = Bits(x);
  int e = 0;
  if (u < 0x800000u) {  // subnormal: scale into the normal range, exactly
    u = Bits(x * 0x1p25f);
    e = -25;
  }
  e += static_cast<int>(u >> 23) - 127;
  u = (u & 0x7fffffu) | 0x3f800000u;  // the mantissa, in [1, 2)
  float mf;
  std::memcpy(&mf, &u, sizeof mf);
  double m = mf;
  if (m > 1.4142135623730951) {  // into [sqrt(1/2), sqrt(2)]
    m *= 0.5;
    ++e;
  }
  // ln m = 2 atanh s, s = (m - 1) / (m + 1), |s| <= 0.172.
  const double s = (m - 1.0) / (m + 1.0), z = s * s;
  double sum = 1.0 / 29.0;
  for (int n = 13; n >= 0; --n) sum = 1.0 / (2 * n + 1) + z * sum;
  const double ed = e;
  return ed * kLn2Hi + (ed * kLn2Lo + 2.0 * s * sum);
}

}  // namespace

float Sin(float x) {
  if (IsNan(x) || IsInf(x)) return Nan();
  if (std::fabs(x) < 0x1p-12f) return x;  // sin x rounds to x; keeps -0
  int q;
  double r;
  Reduce(x, q, r);
  const double v = (q & 1) ? CosKernel(r) : SinKernel(r);
  return static_cast<float>((q & 2) ? -v : v);
}

float Cos(float x) {
  if (IsNan(x) || IsInf(x)) return Nan();
  int q;
  double r;
  Reduce(x, q, r);
  const double v = (q & 1) ? SinKernel(r) : CosKernel(r);
  return static_cast<float>((q == 1 || q == 2) ? -v : v);
}

float Tan(float x) {
  if (IsNan(x) || IsInf(x)) return Nan();
  if (std::fabs(x) < 0x1p-12f) return x;
  int q;
  double r;
  Reduce(x, q, r);
  const double s = SinKernel(r), c = CosKernel(r);
  return static_cast<float>((q & 1) ? -c / s : s / c);
}

float Atan(float x) {
  if (IsNan(x)) return x;
  if (std::fabs(x) < 0x1p-12f) return x;
  const double a = AtanPositive(std::fabs(static_cast<double>(x)));
  return static_cast<float>(SignBit(x) ? -a : a);
}

float Atan2(float y, float x) {
  if (IsNan(x) || IsNan(y)) return Nan();
  const double ay = std::fabs(static_cast<double>(y)), ax = std::fabs(static_cast<double>(x));
  double a;
  if (ay == 0.0) {
    a = SignBit(x) ? kPi : 0.0;
  } else if (IsInf(y) && IsInf(x)) {
    a = SignBit(x) ? 3.0 * kPiOver4 : kPiOver4;
  } else {
    a = AtanPositive(ay / ax);  // x = 0 gives infinity, pi/2
    if (SignBit(x)) a = kPi - a;
  }
  return static_cast<float>(SignBit(y) ? -a : a);
}

float Asin(float x) {
  if (IsNan(x) || std::fabs(x) > 1.0f) return Nan();
  if (std::fabs(x) < 0x1p-12f) return x;
  const double ax = std::fabs(static_cast<double>(x));
  const double c = std::sqrt(1.0 - ax * ax);  // 1 - x^2 loses nothing in double
  const double a = c == 0.0 ? kPiOver2 : AtanPositive(ax / c);
  return static_cast<float>(SignBit(x) ? -a : a);
}

float Acos(float x) {
  if (IsNan(x) || std::fabs(x) > 1.0f) return Nan();
  const double ax = std::fabs(static_cast<double>(x));
  const double s = std::sqrt(1.0 - ax * ax);
  double a = AtanPositive(s / ax);  // x = 0 gives infinity, pi/2
  if (x < 0.0f) a = kPi - a;
  return static_cast<float>(a);
}

float Exp(float x) {
  if (IsNan(x)) return x;
  if (x > 89.0f) return Infinity();  // beyond FLT_MAX; +inf too
  if (x < -105.0f) return 0.0f;      // below half the least subnormal; -inf too
  if (std::fabs(x) < 0x1p-26f) return 1.0f + x;
  return static_cast<float>(ExpDouble(x));
}

float Log(float x) {
  if (IsNan(x)) return x;
  if (x < 0.0f) return Nan();
  if (x == 0.0f) return -Infinity();
  if (IsInf(x)) return x;
  return static_cast<float>(LogPositive(x));
}

float Pow(float x, float y) {
  // The special values C99 gives pow, in its order.
  if (y == 0.0f || x == 1.0f) return 1.0f;
  if (IsNan(x) || IsNan(y)) return Nan();
  const float ay = std::fabs(y);
  bool integer = false, odd = false;
  if (ay >= 0x1p24f) {
    integer = true;  // every float this large is an even integer
  } else {
    const int32_t i = static_cast<int32_t>(y);
    integer = static_cast<float>(i) == y;
    odd = integer && (i & 1);
  }
  const float ax = std::fabs(x);
  if (IsInf(y)) {
    if (ax == 1.0f) return 1.0f;  // (-1)^inf
    return (ax < 1.0f) == (y < 0.0f) ? Infinity() : 0.0f;
  }
  const bool negative = SignBit(x) && odd;
  if (x == 0.0f || IsInf(x)) {
    // 0^y and inf^y: zero or infinity, whichever y's sign picks.
    const bool big = (x == 0.0f) == (y < 0.0f);
    const float v = big ? Infinity() : 0.0f;
    return negative ? -v : v;
  }
  if (x < 0.0f && !integer) return Nan();
  const double t = static_cast<double>(y) * LogPositive(ax);
  float v;
  if (t > 200.0) {
    v = Infinity();
  } else if (t < -200.0) {
    v = 0.0f;
  } else {
    v = static_cast<float>(ExpDouble(t));
  }
  return negative ? -v : v;
}

}  // namespace fmath
}  // namespace plat

extern "C" {
float plat_sinf(float x) { return plat::fmath::Sin(x); }
float plat_cosf(float x) { return plat::fmath::Cos(x); }
float plat_tanf(float x) { return plat::fmath::Tan(x); }
float plat_asinf(float x) { return plat::fmath::Asin(x); }
float plat_acosf(float x) { return plat::fmath::Acos(x); }
float plat_atanf(float x) { return plat::fmath::Atan(x); }
float plat_atan2f(float y, float x) { return plat::fmath::Atan2(y, x); }
float plat_expf(float x) { return plat::fmath::Exp(x); }
float plat_logf(float x) { return plat::fmath::Log(x); }
float plat_powf(float x, float y) { return plat::fmath::Pow(x, y); }
}
