#include "characters/ik_posers.h"

#include "platform/scene/scene_object.h"

namespace game {

using plat::IkGoal;

void IKPoser::StartHook() {
  p_Animator = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  rate = 0.0f;
}

void IKPoser::Weigh(IkGoal goal, float weight) {
  plat::Animator* a = p_Animator.Get();
  if (!a) return;
  a->SetIKPositionWeight(goal, weight);
  a->SetIKRotationWeight(goal, weight);
}

void IKPoser::Place(IkGoal goal, const plat::ObjectRef& target) {
  plat::Animator* a = p_Animator.Get();
  if (!a) return;
  plat::SceneObject* t = target.Get();
  if (!t) {
    // The callers raise the weight just before Place, so it has to be cleared here; a bare return
    // would leave the goal at full weight without a point from this pass.
    Weigh(goal, 0.0f);
    return;
  }
  a->SetIKPosition(goal, t->position());
  a->SetIKRotation(goal, t->rotation());
}

// Hand targets the IK pass tests for missing are optional: without them
// the poser sets nothing, and a released poser needs none. A target used
// untested is required once the ones tested before it are set.

void IKBanana::DeclareFields(plat::Fields& f) {
  f.Add("p_Animator", p_Animator).Runtime();
  f.Add("ArmIKTargetR", ArmIKTargetR);
  f.Add("ArmIKTargetL", ArmIKTargetL);
  // Any behaviour may write `flag`, so a poser with both hands may come to
  // pose whatever the scene's flag.
  f.Add("FootIKTargetR", FootIKTargetR).RequiredWith({&ArmIKTargetR, &ArmIKTargetL});
  f.Add("FootIKTargetL", FootIKTargetL).RequiredWith({&ArmIKTargetR, &ArmIKTargetL});
  f.Add("rate", rate);
  f.Add("flag", flag);
}

void IKBanana::IkPass() {
  if (flag != 0) {
    Weigh(IkGoal::kRightHand, 0.0f);
    Weigh(IkGoal::kLeftHand, 0.0f);
    return;
  }
  // Only the hand targets gate the pass. A foot target that yields no object gets through here,
  // and Place then releases that one foot.
  if (!ArmIKTargetR || !ArmIKTargetL) return;
  // Weights come before Place because Place may set one back to zero for a missing target; raising
  // them afterwards would undo that release.
  Weigh(IkGoal::kRightHand, 1.0f);
  Weigh(IkGoal::kLeftHand, 1.0f);
  Weigh(IkGoal::kRightFoot, 1.0f);
  Weigh(IkGoal::kLeftFoot, 1.0f);
  Place(IkGoal::kRightHand, ArmIKTargetR);
  Place(IkGoal::kLeftHand, ArmIKTargetL);
  Place(IkGoal::kRightFoot, FootIKTargetR);
  Place(IkGoal::kLeftFoot, FootIKTargetL);
}

void IKController::DeclareFields(plat::Fields& f) {
  f.Add("p_Animator", p_Animator).Runtime();
  f.Add("ArmIKTargetR", ArmIKTargetR);
  f.Add("ArmIKTargetL", ArmIKTargetL);
  f.Add("rate", rate);
  f.Add("flag", flag);
}

void IKController::IkPass() {
  if (flag != 0) {
    Weigh(IkGoal::kRightHand, 0.0f);
    Weigh(IkGoal::kLeftHand, 0.0f);
    return;
  }
  // With either target missing, the pass ends before any animator call, so one hand is not posed
  // without the other.
  if (!ArmIKTargetR) return;
  if (!ArmIKTargetL) return;
  Weigh(IkGoal::kRightHand, 1.0f);
  Weigh(IkGoal::kLeftHand, 1.0f);
  Place(IkGoal::kRightHand, ArmIKTargetR);
  Place(IkGoal::kLeftHand, ArmIKTargetL);
}

void IKControllerx::DeclareFields(plat::Fields& f) {
  f.Add("p_Animator", p_Animator).Runtime();
  f.Add("ArmIKTargetR", ArmIKTargetR);
  f.Add("ArmIKTargetL", ArmIKTargetL);
  f.Add("rate", rate);
  f.Add("flag", flag);
}

void IKControllerx::IkPass() {
  if (flag != 0) {
    Weigh(IkGoal::kLeftHand, 0.0f);
    return;
  }
  if (!ArmIKTargetL) return;
  Weigh(IkGoal::kLeftHand, 1.0f);
  Place(IkGoal::kLeftHand, ArmIKTargetL);
}

void IKParent::DeclareFields(plat::Fields& f) {
  f.Add("p_Animator", p_Animator).Runtime();
  // Only the left target is tested before posing, but both hands take hold:
  // with the left given, the right must be too (a rescue sets `flag` to 1
  // while the level runs).
  f.Add("ArmIKTargetR", ArmIKTargetR).RequiredWith({&ArmIKTargetL});
  f.Add("ArmIKTargetL", ArmIKTargetL);
  f.Add("rate", rate);
  f.Add("flag", flag);
}

void IKParent::IkPass() {
  // The test is the reverse of the other posers': the default `flag` of 0 keeps both hands free,
  // and so does a value such as 2.
  if (flag != 1) {
    Weigh(IkGoal::kLeftHand, 0.0f);
    Weigh(IkGoal::kRightHand, 0.0f);
    return;
  }
  if (!ArmIKTargetL) return;
  Weigh(IkGoal::kLeftHand, 1.0f);
  Weigh(IkGoal::kRightHand, 1.0f);
  Place(IkGoal::kLeftHand, ArmIKTargetL);
  Place(IkGoal::kRightHand, ArmIKTargetR);
}

}  // namespace game
