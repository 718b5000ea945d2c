#pragma once
// One block of a voxel figure: frozen until an explosion ("Explo") reaches
// it, then physical and kicked by its own random impulse.

#include "platform/scene/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/scene/physics.h"

namespace game {

class VoxelGravity : public plat::Behaviour {
  PLAT_COMPONENT(VoxelGravity)
 public:
  plat::CompRef<plat::RigidBody> rb;
  plat::Vec3 dire;  // the last impulse it received

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

}  // namespace game
