/*
 * Spawns three boats on a step counter and handles what ends them. boatController and BoatDetect
 * turn trigger contacts into a thrown rider, and PiratesEnd watches its own height, then shrinks
 * and destroys the boat. PiratesEnd also reports the removal back to the generator's count.
 */
#include "levels/vehicles/pirates.h"

#include "platform/scene/components.h"
#include "platform/scene/scene.h"
#include "platform/scene/tween.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void GenPirates::DeclareFields(plat::Fields& f) {
  f.Add("num", num);
  f.Add("buffer", buffer).Runtime();
  f.Add("count", count).Runtime();
  f.Add("countx", countx).Runtime();
  f.Add("point1", point1).Required();
  f.Add("point2", point2).Required();
  f.Add("point3", point3).Required();
}

void GenPirates::StartHook() { genPirates(); }

void GenPirates::PhysicsStep() {
  ++buffer;
  if (buffer == 50) {
    buffer = 0;
    // StartHook has already made the first call, so the others come at steps 50 and 100; countx is
    // then 3 and spawning is over.
    if (countx <= 2) genPirates();
  }
}

void GenPirates::genPirates() {
  // Counted before the point is looked up, so an empty point uses up its turn and that boat is
  // left out.
  ++countx;
  const plat::ObjectRef* point = countx == 1   ? &point1
                                 : countx == 2 ? &point2
                                 : countx == 3 ? &point3
                                               : nullptr;
  if (!point) return;
  SceneObject* at = point->Get();
  if (!at) return;
  if (SceneObject* boat = scene().Spawn("Boat2", at->position()))
    boat->SetRotation(plat::Quat::Euler(0.0f, -90.0f, 0.0f));
}

void boatController::DeclareFields(plat::Fields& f) {
  f.Add("rc", rc).Required();
  f.Add("rigid", rigid).Runtime();
}

void boatController::StartHook() {
  rigid = plat::CompRef<plat::RigidBody>(object().Get<plat::RigidBody>());
}

void boatController::genImp() {
  if (auto* source = object().Get<plat::ImpulseSource>()) source->Fire();
}

void boatController::TriggerEnter(SceneObject& other) {
  RugConRider* pirate = rc.Get();
  // The pirate is needed for the wall case, while the rock case below still bounces the boat
  // without one.
  if (other.CompareTag("wall") && pirate) {
    pirate->SetRagdoll(true, 1);
    pirate->PushRug();
  }
  if (other.CompareTag("Rock")) {
    if (pirate) {
      pirate->SetRagdoll(true, 0);
      pirate->PushRug();
    }
    if (plat::RigidBody* rb = rigid.Get()) {
      // Equal shoves back and up: a level boat leaves at 45 degrees with a combined impulse of
      // about 28.
      rb->AddImpulse(object().forward() * -20.0f);
      rb->AddImpulse(Vec3::Up() * 20.0f);
    }
    genImp();
  }
}

void BoatDetect::DeclareFields(plat::Fields& f) { f.Add("rider", rider).Required().Needs<RugCon>(); }

void BoatDetect::TriggerEnter(SceneObject& other) {
  // This contact switches the ragdoll on without the PushRug that boatController adds.
  if (!other.CompareTag("Rock")) return;
  if (SceneObject* r = rider.Get())
    if (RugCon* rag = r->Get<RugCon>()) rag->SetRagdoll(true);
}

void PiratesEnd::DeclareFields(plat::Fields& f) {
  f.Add("parent", parent).Required().Needs<plat::BoxCollider>();
  f.Add("life", life).Runtime();
  f.Add("check", check).Runtime();
  f.Add("pe", pe).Runtime();
}

void PiratesEnd::StartHook() {
  life = 30;
  SceneObject* gen = scene().Find("GenPirates");
  // Without a generator pe stays empty; the boat is still removed and just the count is skipped.
  pe = plat::CompRef<GenPirates>(gen ? gen->Get<GenPirates>() : nullptr);
}

void PiratesEnd::PhysicsStep() {
  SceneObject* boat = parent.Get();
  // check lets the shrinking tween start once, however long the boat stays below this height.
  if (object().position().y < -0.75f && check == 0) {
    check = 1;
    if (boat) scene().tweens().ScaleTo(*boat, Vec3::Zero(), 3.0f);
  }
  if (check != 1) return;
  // Re-set every step: the sunk hull falls through whatever it rested on.
  if (boat)
    if (auto* box = boat->Get<plat::BoxCollider>()) box->SetTrigger(true);
  // The step that notices the sinking already takes one off, so 30 falls below 0 on the 31st step,
  // that one included.
  --life;
  if (life < 0) {
    if (GenPirates* gen = pe.Get()) --gen->count;
    if (boat) scene().Destroy(boat);
  }
}

}  // namespace game
