#pragma once
// The pieces every ragdoll switch shares: collecting a character's bodies,
// flipping them between animated (kinematic) and ragdoll (physical), and
// pushing them all with one impulse.

#include <vector>

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene_object.h"

namespace game {

using BodyList = std::vector<plat::CompRef<plat::RigidBody>>;

// Rigid bodies of `root` and its active descendants, in hierarchy order.
BodyList CollectBodies(plat::SceneObject& root);

// Capsule colliders of `root` and its active descendants, in hierarchy order.
std::vector<plat::CompRef<plat::CapsuleCollider>> CollectCapsules(plat::SceneObject& root);

// Body kinematic = !ragdoll, then the controller's enabled flag = !ragdoll,
// once per body: with no bodies the controller is left as it is.
void SwitchBodies(const BodyList& bodies, const plat::CompRef<plat::Animator>& anim, bool ragdoll);

// Kinematic flags only, for members without an animation controller.
void SwitchBodiesKinematicOnly(const BodyList& bodies, bool ragdoll);

void PushBodies(const BodyList& bodies, const plat::Vec3& impulse);

// The common core of the switches with an animation controller: the body
// list and the controller, collected by the standard start hook, and the
// standard switch.
class RagdollSwitch : public plat::Behaviour {
 public:
  plat::CompRef<plat::Animator> animCon;

  void SetRagdoll(bool isEnabled) { SwitchBodies(ragdollRigidbodies, animCon, isEnabled); }
  const BodyList& bodies() const { return ragdollRigidbodies; }

 protected:
  // Declares the two leading fields every such switch has.
  void DeclareSwitchFields(plat::Fields& f);
  // Collects the bodies and the own controller, then begins animated.
  void StandardStart();

  BodyList ragdollRigidbodies;
};

// A standard switch whose push keeps its size or random vector in x, y, z.
class RagdollWithPushVector : public RagdollSwitch {
 public:
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override { StandardStart(); }
};

}  // namespace game
