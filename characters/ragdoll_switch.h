#pragma once
// The pieces every ragdoll switch shares: collecting a character's bodies,
// flipping them between animated (kinematic) and ragdoll (physical), and
// pushing them all with one impulse.

#include <vector>

#include "platform/components.h"
#include "platform/physics.h"
#include "platform/scene_object.h"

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

}  // namespace game
