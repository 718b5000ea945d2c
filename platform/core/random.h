#pragma once
// Seeded random numbers. The generator is our own (a 64-bit xorshift-multiply)
// so a seed gives the same sequence on every compiler and standard library.

#include <cstdint>

namespace plat {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t NextU32();
  // Uniform float in [a, b], both ends included.
  float RangeFloat(float a, float b);
  // Uniform integer from a to b - 1; gives a when b <= a.
  int32_t RangeInt(int32_t a, int32_t b);

 private:
  uint64_t state_ = 0;
};

}  // namespace plat
