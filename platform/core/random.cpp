#include "platform/core/random.h"

namespace plat {

void Random::Seed(uint64_t seed) {
  // splitmix64 scrambles small seeds so that seeds 1 and 2 start far apart.
  uint64_t z = seed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  state_ = z ^ (z >> 31);
  if (state_ == 0) state_ = 0x2545F4914F6CDD1Dull;
}

uint32_t Random::NextU32() {
  state_ ^= state_ >> 12;
  state_ ^= state_ << 25;
  state_ ^= state_ >> 27;
  return static_cast<uint32_t>((state_ * 0x2545F4914F6CDD1Dull) >> 32);
}

float Random::RangeFloat(float a, float b) {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 reaches 1.
  constexpr uint32_t kMax = (1u << 24) - 1u;
  float u = static_cast<float>(NextU32() >> 8) / static_cast<float>(kMax);
  float v = a + (b - a) * u;
  if (u >= 1.0f) v = b;
  return v;
}

int32_t Random::RangeInt(int32_t a, int32_t b) {
  if (b <= a) return a;
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a);
  return static_cast<int32_t>(a + static_cast<int64_t>(NextU32() % span));
}

}  // namespace plat
