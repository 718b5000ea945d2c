/*
 * Supplies the loops behind the ragdoll switches. Collecting walks the character's tree and stores
 * references; switching and pushing later go through that list and skip entries that no longer
 * resolve. The list is not refreshed by a switch or a push, so a body added after collection is
 * not affected by them.
 */
#include "characters/ragdoll_switch.h"

namespace game {

BodyList CollectBodies(plat::SceneObject& root) {
  BodyList out;
  for (plat::RigidBody* rb : root.GetInTree<plat::RigidBody>(true)) out.emplace_back(rb);
  return out;
}

std::vector<plat::CompRef<plat::CapsuleCollider>> CollectCapsules(plat::SceneObject& root) {
  std::vector<plat::CompRef<plat::CapsuleCollider>> out;
  for (plat::CapsuleCollider* c : root.GetInTree<plat::CapsuleCollider>(true)) out.emplace_back(c);
  return out;
}

void SwitchBodies(const BodyList& bodies, const plat::CompRef<plat::Animator>& anim, bool ragdoll) {
  for (const auto& ref : bodies) {
    if (plat::RigidBody* rb = ref.Get()) rb->SetKinematic(!ragdoll);
    if (plat::Animator* a = anim.Get()) a->SetEnabled(!ragdoll);
  }
}

void SwitchBodiesKinematicOnly(const BodyList& bodies, bool ragdoll) {
  for (const auto& ref : bodies)
    if (plat::RigidBody* rb = ref.Get()) rb->SetKinematic(!ragdoll);
}

// Each body gets the full impulse, not a share of it: a push of 50 on ten bodies adds 500 in
// total.
void PushBodies(const BodyList& bodies, const plat::Vec3& impulse) {
  for (const auto& ref : bodies)
    if (plat::RigidBody* rb = ref.Get()) rb->AddImpulse(impulse);
}

void RagdollSwitch::DeclareSwitchFields(plat::Fields& f) {
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("animCon", animCon).Runtime();
}

void RagdollSwitch::StandardStart() {
  ragdollRigidbodies = CollectBodies(object());
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  // Has to come last, because the switch loops over the list collected above and does nothing
  // while it is empty.
  SetRagdoll(false);
}

void RagdollWithPushVector::DeclareFields(plat::Fields& f) {
  DeclareSwitchFields(f);
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
}

}  // namespace game
