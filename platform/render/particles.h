#pragma once
// What a playing particle effect looks like at its current time: `count`
// soft dots of `color` and `size` thrown out from the object at up to
// `speed` metres a second, falling a little and fading over `duration`. A
// one-shot effect throws them all at once; a looping one staggers their
// starts over the loop.
//
// The dots are a pure function of the effect's fields, its time and a seed,
// never of a random stream: a paused frame, a replay and a screenshot all
// show the same dots, and drawing never changes what the game does.

#include <cstdint>
#include <vector>

#include "platform/scene/components.h"

namespace plat::render {

struct Billboard {
  Vec3 centre;
  float size = 0.0f;  // metres across
  Vec3 color;
  float alpha = 1.0f;
};

void EffectParticles(const ParticleEffect& effect, const Vec3& origin, uint32_t seed,
                     std::vector<Billboard>& out);

}  // namespace plat::render
