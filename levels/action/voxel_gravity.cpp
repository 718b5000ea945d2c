#include "levels/action/voxel_gravity.h"

#include "platform/scene/scene.h"

namespace game {

void VoxelGravity::DeclareFields(plat::Fields& f) {
  f.Add("rb", rb).Runtime();
  f.Add("dire", dire).Runtime();
}

void VoxelGravity::StartHook() {
  rb = plat::CompRef<plat::RigidBody>(object().Get<plat::RigidBody>());
  if (plat::RigidBody* body = rb.Get()) body->SetKinematic(true);
}

void VoxelGravity::TriggerEnter(plat::SceneObject& other) {
  if (!other.CompareTag("Explo")) return;
  plat::RigidBody* body = rb.Get();
  if (body) body->SetKinematic(false);
  plat::Random& r = scene().random();
  // Drawn in this order, one block after another, so a seed repeats the burst.
  dire.x = r.RangeFloat(-600.0f, 600.0f);
  dire.y = r.RangeFloat(-600.0f, 600.0f);
  dire.z = r.RangeFloat(-600.0f, 600.0f);
  if (body) body->AddImpulse(dire);
}

}  // namespace game
