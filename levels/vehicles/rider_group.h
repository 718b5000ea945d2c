#pragma once
// What the two truck levels do to a rider group (a root carrying a bike and a
// rider) once a truck has hit it: cut bike and rider loose, set the bike
// flying, and remove the wreck a while later.

#include <cstdint>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/scene/scene_object.h"

namespace game {

// A wander target within 300 of the origin at height `y`, then the random
// part of the time until the next one (0 to 399 steps).
void DrawWanderTarget(plat::Random& random, float y, plat::Vec3& target, int32_t& count);

// Three uniform floats in [-5, 5], into x, y, z in this order.
plat::Vec3 DrawBikePush(plat::Random& random, float& x, float& y, float& z);

// The start of every hit: the group counts as hit (`life` gains one, so a
// second hit adds again), bike and rider are cut loose and the rider's
// ragdoll switch throws him.
template <class RiderSwitch>
void KnockOff(int32_t& isLife, int32_t& life, const plat::ObjectRef& bike, const plat::ObjectRef& rider);

// Detaches the bike, then the rider, from their parents, keeping their poses.
void DetachBikeAndRider(const plat::ObjectRef& bike, const plat::ObjectRef& rider);

// Makes the bike's body physical and gives it `impulse`.
void ThrowBike(const plat::ObjectRef& bike, const plat::Vec3& impulse);

// One step of a hit group: `life` counts on from 1, and at 300 the rider, the
// bike and the group itself are destroyed, in this order. A group not yet
// hit (`life` 0) is left alone.
void CountDownWreck(int32_t& life, plat::SceneObject& group, const plat::ObjectRef& bike,
                    const plat::ObjectRef& rider);

template <class RiderSwitch>
void KnockOff(int32_t& isLife, int32_t& life, const plat::ObjectRef& bike, const plat::ObjectRef& rider) {
  isLife = 1;
  life += 1;
  DetachBikeAndRider(bike, rider);
  if (plat::SceneObject* r = rider.Get())
    if (auto* rag = r->Get<RiderSwitch>()) rag->PushRug();
}

}  // namespace game
