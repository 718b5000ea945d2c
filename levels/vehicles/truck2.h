#pragma once
// The lunging truck of the truck-kick level. Each tap lunges it ten units
// forward and rolls it back; the first lunge cuts to `cam2` in slow motion.
// Once `Detect` reports the man on foot in reach, the next tap orders the
// kick: he turns and kicks, the truck rolls into him and bursts into its
// parts (a kinematic-only ragdoll switch).

#include <vector>

#include "characters/ragdoll_switch.h"
#include "platform/scene/component.h"

namespace game {

class Truck2 : public plat::Behaviour {
  PLAT_COMPONENT(Truck2)
 public:
  int32_t flag = 0;  // 0 at rest, 1 lunging, -1 rolling back
  plat::Vec3 iniPos;
  plat::Vec3 target;
  int32_t count = 0;  // slow motion: 0 not yet, 1..39 running, -1 over
  plat::ObjectRef cam1;
  std::vector<plat::ObjectRef> childs;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  plat::ObjectRef cam2;
  int32_t dflag = 0;  // the man on foot is in the zone
  int32_t dcount = 0;
  plat::ObjectRef e3;  // the man on foot, as Detect last saw him
  int32_t fflag = 0;   // kick ordered
  int32_t ecount = 0;  // kick's camera cut made

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
  void SetRagdoll(bool isEnabled);
  void PushRug();

 private:
  void CutTo(bool slowCamera);
  BodyList ragdollRigidbodies;
};

}  // namespace game
