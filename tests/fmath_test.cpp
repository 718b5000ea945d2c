// The game's own float maths: the same bits on every target, and close to
// the true values. The fingerprints below are one set for every
// architecture: the arm64 suite under qemu (and any other build) checks the
// same numbers, so a result that moved on one target fails there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/fmath.h"

namespace {

uint32_t Bits(float x) {
  uint32_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

float FromBits(uint32_t u) {
  float x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// Floats in order on one integer line, so the distance counts units in
// the last place.
int64_t Ordered(float x) {
  const uint32_t u = Bits(x);
  return (u & 0x80000000u) ? -static_cast<int64_t>(u & 0x7fffffffu) : static_cast<int64_t>(u);
}

bool SameBits(float a, float b) { return Bits(a) == Bits(b) || (std::isnan(a) && std::isnan(b)); }

// n floats spread over the bit patterns [lo, hi] of one sign (lo <= hi),
// each pattern equally likely, the same ones on every run.
std::vector<float> Spread(float lo, float hi, int n) {
  const uint32_t a = Bits(lo), b = Bits(hi);
  std::vector<float> out;
  out.reserve(n);
  uint64_t state = 0x9e3779b97f4a7c15ull;
  const uint64_t span = static_cast<uint64_t>(b) - a + 1;
  for (int i = 0; i < n; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    out.push_back(FromBits(a + static_cast<uint32_t>((state >> 16) % span)));
  }
  return out;
}

std::vector<float> Both(std::vector<float> v) {  // the same, negated too
  const size_t n = v.size();
  for (size_t i = 0; i < n; ++i) v.push_back(-v[i]);
  return v;
}

struct Unary {
  const char* name;
  float (*ours)(float);
  double (*reference)(double);
  std::vector<float> inputs;
};

const std::vector<Unary>& UnaryCases() {
  static const std::vector<Unary> cases = [] {
    const float kMax = std::numeric_limits<float>::max();
    auto d = [](double (*f)(double)) { return f; };
    std::vector<Unary> c = {
        {"sin", plat::fmath::Sin, d(std::sin), Both(Spread(0.0f, 1e6f, 500000))},
        {"cos", plat::fmath::Cos, d(std::cos), Both(Spread(0.0f, 1e6f, 500000))},
        {"tan", plat::fmath::Tan, d(std::tan), Both(Spread(0.0f, 1e6f, 500000))},
        {"asin", plat::fmath::Asin, d(std::asin), Both(Spread(0.0f, 1.0f, 500000))},
        {"acos", plat::fmath::Acos, d(std::acos), Both(Spread(0.0f, 1.0f, 500000))},
        {"atan", plat::fmath::Atan, d(std::atan), Both(Spread(0.0f, kMax, 500000))},
        {"exp", plat::fmath::Exp, d(std::exp), Both(Spread(0.0f, 104.0f, 500000))},
        {"log", plat::fmath::Log, d(std::log), Spread(0.0f, kMax, 1000000)},
    };
    // Huge arguments take the other reduction: every binade up to the largest.
    for (auto* f : {&c[0], &c[1], &c[2]}) {
      auto big = Both(Spread(1e6f, kMax, 100000));
      f->inputs.insert(f->inputs.end(), big.begin(), big.end());
    }
    return c;
  }();
  return cases;
}

// Against the C library's double function rounded to float (good to well
// under a float's half unit): never more than one unit apart, and apart at
// all only where the true value sits almost exactly between two floats.
TEST(FloatMaths, EveryFunctionIsWithinOneUnitOfTheTrueValueAndAlmostAlwaysOnIt) {
  for (const Unary& f : UnaryCases()) {
    size_t off = 0;
    for (float x : f.inputs) {
      const float got = f.ours(x), want = static_cast<float>(f.reference(x));
      if (SameBits(got, want)) continue;
      ++off;
      ASSERT_LE(std::llabs(Ordered(got) - Ordered(want)), 1)
          << f.name << "(" << x << ") = " << got << ", true value " << want;
    }
    EXPECT_LE(off, f.inputs.size() / 100000) << f.name << ": " << off << " of " << f.inputs.size();
  }
  // atan2 and pow over pairs.
  size_t off = 0, n = 0;
  const auto ys = Both(Spread(0.0f, 1e4f, 400)), xs = Both(Spread(0.0f, 1e4f, 400));
  for (float y : ys) {
    for (float x : xs) {
      const float got = plat::fmath::Atan2(y, x), want = static_cast<float>(std::atan2(double{y}, double{x}));
      ++n;
      if (SameBits(got, want)) continue;
      ++off;
      ASSERT_LE(std::llabs(Ordered(got) - Ordered(want)), 1) << "atan2(" << y << ", " << x << ")";
    }
  }
  EXPECT_LE(off, n / 100000) << "atan2: " << off << " of " << n;
  off = n = 0;
  for (float x : Spread(0.0f, 1e4f, 800)) {
    for (float y : Both(Spread(0.0f, 60.0f, 400))) {
      const float got = plat::fmath::Pow(x, y), want = static_cast<float>(std::pow(double{x}, double{y}));
      ++n;
      if (SameBits(got, want)) continue;
      ++off;
      ASSERT_LE(std::llabs(Ordered(got) - Ordered(want)), 1) << "pow(" << x << ", " << y << ")";
    }
  }
  EXPECT_LE(off, n / 100000) << "pow: " << off << " of " << n;
}

// What C gives these functions at the edges: zeros and their signs,
// infinities, NaN, out of range.
TEST(FloatMaths, SpecialValuesAreTheOnesCGives) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float pi = static_cast<float>(3.141592653589793), half = static_cast<float>(1.5707963267948966);
  const float quarter = static_cast<float>(0.7853981633974483);
  struct Case {
    std::string what;
    float got, want;
  } cases[] = {
      {"sin(-0)", plat::fmath::Sin(-0.0f), -0.0f},
      {"sin(inf)", plat::fmath::Sin(inf), nan},
      {"cos(0)", plat::fmath::Cos(0.0f), 1.0f},
      {"cos(nan)", plat::fmath::Cos(nan), nan},
      {"tan(-0)", plat::fmath::Tan(-0.0f), -0.0f},
      {"asin(1)", plat::fmath::Asin(1.0f), half},
      {"asin(-1)", plat::fmath::Asin(-1.0f), -half},
      {"asin(1.5)", plat::fmath::Asin(1.5f), nan},
      {"acos(1)", plat::fmath::Acos(1.0f), 0.0f},
      {"acos(-1)", plat::fmath::Acos(-1.0f), pi},
      {"acos(-0)", plat::fmath::Acos(-0.0f), half},
      {"atan(-inf)", plat::fmath::Atan(-inf), -half},
      {"atan2(0, -0)", plat::fmath::Atan2(0.0f, -0.0f), pi},
      {"atan2(-0, 1)", plat::fmath::Atan2(-0.0f, 1.0f), -0.0f},
      {"atan2(1, 0)", plat::fmath::Atan2(1.0f, 0.0f), half},
      {"atan2(-inf, -inf)", plat::fmath::Atan2(-inf, -inf), -3.0f * quarter},
      {"atan2(inf, inf)", plat::fmath::Atan2(inf, inf), quarter},
      {"atan2(1, -inf)", plat::fmath::Atan2(1.0f, -inf), pi},
      {"atan2(nan, 1)", plat::fmath::Atan2(nan, 1.0f), nan},
      {"exp(-inf)", plat::fmath::Exp(-inf), 0.0f},
      {"exp(inf)", plat::fmath::Exp(inf), inf},
      {"exp(89)", plat::fmath::Exp(89.0f), inf},
      {"exp(-104)", plat::fmath::Exp(-104.0f), 0.0f},
      {"exp(0)", plat::fmath::Exp(0.0f), 1.0f},
      {"exp(1)", plat::fmath::Exp(1.0f), 2.71828183f},
      {"log(1)", plat::fmath::Log(1.0f), 0.0f},
      {"log(0)", plat::fmath::Log(-0.0f), -inf},
      {"log(-1)", plat::fmath::Log(-1.0f), nan},
      {"log(inf)", plat::fmath::Log(inf), inf},
      {"log(least subnormal)", plat::fmath::Log(FromBits(1)), -103.278931f},
      {"pow(nan, 0)", plat::fmath::Pow(nan, 0.0f), 1.0f},
      {"pow(1, nan)", plat::fmath::Pow(1.0f, nan), 1.0f},
      {"pow(-1, inf)", plat::fmath::Pow(-1.0f, inf), 1.0f},
      {"pow(0.5, inf)", plat::fmath::Pow(0.5f, inf), 0.0f},
      {"pow(0.5, -inf)", plat::fmath::Pow(0.5f, -inf), inf},
      {"pow(2, inf)", plat::fmath::Pow(2.0f, inf), inf},
      {"pow(-0, -3)", plat::fmath::Pow(-0.0f, -3.0f), -inf},
      {"pow(-0, -2)", plat::fmath::Pow(-0.0f, -2.0f), inf},
      {"pow(-0, 3)", plat::fmath::Pow(-0.0f, 3.0f), -0.0f},
      {"pow(-0, 0.5)", plat::fmath::Pow(-0.0f, 0.5f), 0.0f},
      {"pow(-inf, 3)", plat::fmath::Pow(-inf, 3.0f), -inf},
      {"pow(-inf, -3)", plat::fmath::Pow(-inf, -3.0f), -0.0f},
      {"pow(-inf, 2)", plat::fmath::Pow(-inf, 2.0f), inf},
      {"pow(inf, -1)", plat::fmath::Pow(inf, -1.0f), 0.0f},
      {"pow(-2, 3)", plat::fmath::Pow(-2.0f, 3.0f), -8.0f},
      {"pow(-2, 0.5)", plat::fmath::Pow(-2.0f, 0.5f), nan},
      {"pow(-2, 2^24)", plat::fmath::Pow(-2.0f, 16777216.0f), inf},
      {"pow(10, 38)", plat::fmath::Pow(10.0f, 38.0f), 1e38f},
      {"pow(10, 39)", plat::fmath::Pow(10.0f, 39.0f), inf},
      {"pow(0.99, 1/60)", plat::fmath::Pow(0.99f, 1.0f / 60.0f), 0.999832511f},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(SameBits(c.got, c.want)) << c.what << " = " << c.got << ", wanted " << c.want;
  }
}

// A fingerprint of about eleven million results: the same number on amd64,
// arm64 and WebAssembly, whichever C library the build has. A change here is
// a change of every recorded run's physics (docs/determinism.md).
TEST(FloatMaths, ResultsAreTheSameBitsOnEveryTarget) {
  uint64_t h = 1469598103934665603ull;  // FNV-1a over the result bits
  auto mix = [&h](float r) {
    uint32_t u = Bits(r);
    if (std::isnan(r)) u = 0x7fc00000u;  // a NaN's payload is the CPU's
    for (int i = 0; i < 4; ++i) {
      h ^= (u >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  for (const Unary& f : UnaryCases()) {
    for (float x : f.inputs) mix(f.ours(x));
  }
  for (float y : Both(Spread(0.0f, 1e4f, 600))) {
    for (float x : Both(Spread(0.0f, 1e4f, 600))) {
      mix(plat::fmath::Atan2(y, x));
      mix(plat::fmath::Pow(std::fabs(x) * 1e-3f, y * 1e-2f));
    }
  }
  EXPECT_EQ(h, 0x1a6296f8e897dff0ull) << "fingerprint 0x" << std::hex << h;
}

}  // namespace
