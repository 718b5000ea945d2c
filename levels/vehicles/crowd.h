#pragma once
// The door level's crowd trigger and slow-motion zone, both woken by the
// flung bike (tag "Bike").

#include <vector>

#include "platform/scene/component.h"
#include "platform/core/handle.h"

namespace game {

// A volume over a group of passers-by: the bike knocks them all down at
// once. Each is counted once, whichever trigger reached it first.
class groupController : public plat::Behaviour {
  PLAT_COMPONENT(groupController)
 public:
  std::vector<plat::ObjectRef> chats;

  void DeclareFields(plat::Fields& f) override;
  void TriggerEnter(plat::SceneObject& other) override;
};

// Slows time sharply while the bike is inside, the first time only. The
// first collider to leave, bike or not, spends the zone.
class SlowPoint : public plat::Behaviour {
  PLAT_COMPONENT(SlowPoint)
 public:
  int32_t flag = 0;   // 1 while slowing time for the bike
  int32_t count = 0;  // 1 once spent

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;
  void TriggerExit(plat::SceneObject& other) override;
};

}  // namespace game
