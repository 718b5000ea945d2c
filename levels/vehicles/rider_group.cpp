/*
 * Helpers shared by the truck levels' rider groups, which keep the state themselves and pass it
 * in. A hit cuts bike and rider loose and raises life above 0; the wreck countdown then has to be
 * called once per step.
 */
#include "levels/vehicles/rider_group.h"

#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

void DrawWanderTarget(plat::Random& random, float y, plat::Vec3& target, int32_t& count) {
  // Drawn into locals because C++ leaves the order of constructor arguments open; x, z, then count
  // keeps a seeded run repeatable.
  const float tx = random.RangeFloat(-300.0f, 300.0f);
  const float tz = random.RangeFloat(-300.0f, 300.0f);
  target = plat::Vec3(tx, y, tz);
  count = random.RangeInt(0, 400);
}

plat::Vec3 DrawBikePush(plat::Random& random, float& x, float& y, float& z) {
  x = random.RangeFloat(-5.0f, 5.0f);
  y = random.RangeFloat(-5.0f, 5.0f);
  z = random.RangeFloat(-5.0f, 5.0f);
  return {x, y, z};
}

void DetachBikeAndRider(const plat::ObjectRef& bike, const plat::ObjectRef& rider) {
  if (plat::SceneObject* b = bike.Get()) b->SetParent(nullptr);
  if (plat::SceneObject* r = rider.Get()) r->SetParent(nullptr);
}

void ThrowBike(const plat::ObjectRef& bike, const plat::Vec3& impulse) {
  plat::SceneObject* b = bike.Get();
  if (!b) return;
  if (auto* rb = b->Get<plat::RigidBody>()) {
    rb->SetKinematic(false);
    rb->AddImpulse(impulse);
  }
}

void CountDownWreck(int32_t& life, plat::SceneObject& group, const plat::ObjectRef& bike,
                    const plat::ObjectRef& rider) {
  if (life < 1) return;
  life += 1;
  if (life < 300) return;
  plat::Scene& s = group.scene();
  // Bike and rider no longer hang under the group, so destroying the group alone would leave them
  // behind.
  s.Destroy(rider.Get());
  s.Destroy(bike.Get());
  s.Destroy(&group);
}

}  // namespace game
