/*
 * Knocks a passer-by down a single time. StartHook finds the door controller on "Player", collects
 * the ragdoll's bodies and switches them off; PushRug, called by this trigger or by a
 * groupController, switches them on and shoves them.
 */
#include "levels/vehicles/chatter_controller.h"

#include "platform/scene/scene.h"

namespace game {

void ChatterController::DeclareFields(plat::Fields& f) {
  DeclareSwitchFields(f);
  f.Add("dc", dc).Runtime();
  f.Add("isFin", isFin);
}

void ChatterController::StartHook() {
  plat::SceneObject* player = scene().Find("Player");
  dc = plat::CompRef<DoorController>(player ? player->Get<DoorController>() : nullptr);
  float playback = scene().random().RangeFloat(0.8f, 1.1f);
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  if (plat::Animator* a = animCon.Get()) a->speed = playback;
  ragdollRigidbodies = CollectBodies(object());
  SetRagdoll(false);
}

void ChatterController::TriggerEnter(plat::SceneObject& other) {
  if (other.CompareTag("Bike")) PushRug();
}

void ChatterController::PushRug() {
  if (isFin != 0) return;
  // Marked before the rest, so a bike that meets both this trigger and the group's adds one to
  // pcount, not two.
  isFin = 1;
  // Without a door controller the knock-down still happens; only the count
  // has nowhere to go.
  if (DoorController* d = dc.Get()) d->pcount += 1;
  SetRagdoll(true);
  PushBodies(ragdollRigidbodies, plat::Vec3::Right());
}

}  // namespace game
