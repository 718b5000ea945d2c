/*
 * Works out each dot's position, size and fade afresh from hashes of the seed and its index, then
 * appends it to the caller's list without clearing what is there.
 */
#include "platform/render/particles.h"

#include <algorithm>
#include <cmath>

namespace plat::render {

namespace {

float Hash01(uint32_t a, uint32_t b, uint32_t c) {
  uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  // The top 24 bits over 2^24 fit a float exactly, so the result stays below 1.
  return static_cast<float>(h >> 8) / 16777216.0f;
}

}  // namespace

void EffectParticles(const ParticleEffect& e, const Vec3& origin, uint32_t seed,
                     std::vector<Billboard>& out) {
  if (!e.IsPlaying() || e.count <= 0 || e.duration <= 0.0f) return;
  const int32_t count = std::min<int32_t>(e.count, 2000);
  const float gravity = -3.0f;
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t k = static_cast<uint32_t>(i);
    float age = e.time();
    // With duration 2 and count 4, at time 0 dot 1 has age 1.5 and dot 3 has age 0.5.
    if (e.loop) age = std::fmod(age + e.duration * (1.0f - static_cast<float>(i) / count), e.duration);
    const float life = age / e.duration;
    // Drops the dots of a one-shot effect once its time has passed the duration.
    if (life < 0.0f || life > 1.0f) continue;
    // Directions spread over a sphere, lifted a little so bursts read as
    // thrown up rather than sprayed into the ground.
    const float u = Hash01(seed, k, 1) * 2.0f - 1.0f;
    const float a = Hash01(seed, k, 2) * 6.28318530717959f;
    const float r = std::sqrt(std::max(0.0f, 1.0f - u * u));
    const Vec3 dir = Normalize(Vec3{r * std::cos(a), u * 0.8f + 0.4f, r * std::sin(a)});
    const float speed = e.speed * (0.35f + 0.65f * Hash01(seed, k, 3));
    Billboard b;
    b.centre = origin + dir * (speed * age) + Vec3::Up() * (0.5f * gravity * age * age);
    b.size = e.size * (1.0f - 0.5f * life);
    b.color = e.color;
    b.alpha = 1.0f - life * life;
    out.push_back(b);
  }
}

}  // namespace plat::render
