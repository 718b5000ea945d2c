#pragma once
// Posers that keep a character's hands (and the banana man's feet) on objects
// of the scene. In every IK pass each one either pins its goals to their
// targets with full weight or lets go with zero weight, as its `flag` says;
// the animation controller then bends the limbs onto the goals.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

// What the four posers share: the controller they pose, the two hand
// targets (set in the scene), the unused `rate` and the `flag`.
class IKPoser : public plat::Behaviour {
 public:
  float rate = 0.0f;
  int32_t flag = 0;

  void StartHook() override;

 protected:
  // Position weight, then rotation weight.
  void Weigh(plat::IkGoal goal, float weight);
  // Position, then rotation of `target`. A target that has gone since the
  // scene was loaded releases its goal rather than hold a stale point.
  void Place(plat::IkGoal goal, const plat::ObjectRef& target);

  plat::CompRef<plat::Animator> p_Animator;
  plat::ObjectRef ArmIKTargetR;
  plat::ObjectRef ArmIKTargetL;
};

// Both hands and both feet, while `flag` is 0.
class IKBanana : public IKPoser {
  PLAT_COMPONENT(IKBanana)
 public:
  void DeclareFields(plat::Fields& f) override;
  void IkPass() override;

 private:
  plat::ObjectRef FootIKTargetR;
  plat::ObjectRef FootIKTargetL;
};

// Both hands, while `flag` is 0.
class IKController : public IKPoser {
  PLAT_COMPONENT(IKController)
 public:
  void DeclareFields(plat::Fields& f) override;
  void IkPass() override;
};

// The left hand only, while `flag` is 0: the door level's driver lets go
// when his flag turns 1. Its right target is kept but never used.
class IKControllerx : public IKPoser {
  PLAT_COMPONENT(IKControllerx)
 public:
  void DeclareFields(plat::Fields& f) override;
  void IkPass() override;
};

// Both hands, but only while `flag` is exactly 1: the rescuer takes hold.
class IKParent : public IKPoser {
  PLAT_COMPONENT(IKParent)
 public:
  void DeclareFields(plat::Fields& f) override;
  void IkPass() override;
};

}  // namespace game
