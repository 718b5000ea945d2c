// The shortest float text that dumps and logs are written in: the same on
// every target, whether the C++ library has std::to_chars for floats or the
// game falls back to printf and strtof.

#include <gtest/gtest.h>

#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/float_text.h"

namespace {

std::string Text(float v) {
  char buf[40];
  return std::string(buf, plat::ShortestFloatText(v, buf));
}
std::string Portable(float v) {
  char buf[40];
  return std::string(buf, plat::ShortestFloatTextPortable(v, buf));
}
float FromBits(uint32_t u) {
  float v;
  std::memcpy(&v, &u, sizeof(v));
  return v;
}

// Floats spread over every exponent and sign, the subnormals among them,
// and those on either side of every power of two, where the gap to the
// neighbour below halves.
std::vector<float> Sample() {
  std::vector<float> out;
  for (uint64_t b = 0; b < (uint64_t{1} << 32); b += 65521) {
    float v = FromBits(static_cast<uint32_t>(b));
    if (std::isfinite(v)) out.push_back(v);
  }
  for (uint32_t e = 0; e < 255; ++e)
    for (int d = -8; d <= 8; ++d) {
      const int64_t bits = (int64_t{e} << 23) + d;
      if (bits >= 0 && bits < (int64_t{255} << 23)) out.push_back(FromBits(static_cast<uint32_t>(bits)));
    }
  return out;
}

}  // namespace

TEST(FloatText, KnownForms) {
  struct Case {
    float v;
    const char* text;
  };
  for (Case c : {Case{0.0f, "0"}, Case{-0.0f, "-0"}, Case{1.0f, "1"}, Case{-1.5f, "-1.5"},
                 Case{0.1f, "0.1"}, Case{1e-5f, "1e-05"}, Case{0.0001f, "1e-04"}, Case{0.001f, "0.001"},
                 Case{1e7f, "1e+07"}, Case{1234567.0f, "1234567"}, Case{16777216.0f, "16777216"},
                 Case{33584488.0f, "33584488"},  // whole: its exact value, not 33584490
                 Case{1e20f, "1e+20"}, Case{FLT_MAX, "3.4028235e+38"}, Case{FLT_MIN, "1.1754944e-38"},
                 Case{FLT_TRUE_MIN, "1e-45"}, Case{0.3f, "0.3"}, Case{2.5e-3f, "0.0025"}}) {
    EXPECT_EQ(Text(c.v), c.text);
    EXPECT_EQ(Portable(c.v), c.text);
  }
}

// Every sampled float reads back exactly from its text, and the fallback
// writes what std::to_chars does where the library has it; a digest of the
// sample's text, taken from std::to_chars, holds the fallback to the same
// on a target without it.
TEST(FloatText, FallbackMatchesToCharsOnSampledFloats) {
  uint64_t digest = 1469598103934665603ull;  // FNV-1a over every text and a separator
  size_t differ = 0;
  for (float v : Sample()) {
    const std::string s = Text(v);
    ASSERT_EQ(std::strtof(s.c_str(), nullptr), v) << s;
    if (Portable(v) != s && ++differ < 10) ADD_FAILURE() << s << " vs " << Portable(v);
#if !defined(_LIBCPP_VERSION)
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof(buf), v);
    ASSERT_EQ(std::string(buf, res.ptr), s);
#endif
    for (char c : s + "|") digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  EXPECT_EQ(differ, 0u);
  EXPECT_EQ(digest, 12893385453878264041ull);
}
