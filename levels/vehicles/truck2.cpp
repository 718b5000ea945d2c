/*
 * Turns taps into lunges or, with a man in reach, into one kick. FrameTick sets the flags and
 * makes the camera cuts; PhysicsStep moves the truck and counts the slow motion and the kick.
 * dflag and e3 are filled in from outside and decide which of the two a tap means.
 */
#include "levels/vehicles/truck2.h"

#include "characters/ambient.h"
#include "levels/vehicles/truck_kick.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void Truck2::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("iniPos", iniPos).Runtime();
  f.Add("target", target).Runtime();
  f.Add("count", count);
  f.Add("cam1", cam1).Required();
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("childs", childs);
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
  f.Add("cam2", cam2).Required();
  f.Add("dflag", dflag);
  f.Add("dcount", dcount);
  f.Add("e3", e3).Runtime();
  f.Add("fflag", fflag);
  f.Add("ecount", ecount);
}

void Truck2::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  SetRagdoll(false);
  iniPos = object().position();
  // Ten units along the world's z axis, whichever way the truck faces.
  target = object().position() + Vec3(0.0f, 0.0f, 10.0f);
}

void Truck2::SetRagdoll(bool isEnabled) { SwitchBodiesKinematicOnly(ragdollRigidbodies, isEnabled); }

void Truck2::PushRug() {
  // The bodies must leave their kinematic state before PushBodies, or the impulse is lost.
  SetRagdoll(true);
  plat::Random& r = scene().random();
  x = r.RangeFloat(-5.0f, 5.0f);
  y = r.RangeFloat(0.0f, 5.0f);
  z = r.RangeFloat(-10.0f, -5.0f);
  for (const plat::ObjectRef& c : childs)
    if (SceneObject* o = c.Get()) o->SetParent(nullptr);
  // z is drawn negative, so the parts fly back against the lunge: a draw of (2, 3, -7) gives an
  // impulse of (20, 30, -70).
  PushBodies(ragdollRigidbodies, Vec3(x, y, z) * 10.0f);
}

void Truck2::CutTo(bool slowCamera) {
  if (SceneObject* c = cam1.Get()) c->SetActive(!slowCamera);
  if (SceneObject* c = cam2.Get()) c->SetActive(slowCamera);
}

void Truck2::FrameTick() {
  if (!scene().input().PointerPressed()) return;
  // flag is 0 at rest alone, so taps during a lunge or the roll back are ignored.
  if (flag == 0 && dflag == 0) {
    flag = 1;
    if (count == 0) {
      count = 1;
      CutTo(true);
      scene().SetTimeScale(0.2f);
    }
  }
  if (fflag == 0 && dflag == 1) {
    if (ecount == 0) {
      ecount = 1;
      CutTo(true);
      scene().SetTimeScale(0.2f);
    }
    fflag = 1;
  }
}

void Truck2::PhysicsStep() {
  plat::Scene& s = scene();
  // The step that reaches 40 still runs slowed; the next one restores speed.
  if (count >= 1) {
    count += 1;
    // Steps 2 to 40 take the scale from 0.2 down to about 0.16.
    s.SetTimeScale(s.timeScale() * 0.995f);
    if (count == 40) {
      CutTo(false);
      count = -1;
    }
  } else {
    s.SetTimeScale(1.0f);
  }

  SceneObject& self = object();
  if (flag == 1) {
    // Ten units take 10 steps out at 1.0 and 20 steps back at 0.5.
    self.SetPosition(plat::MoveTowards(self.position(), target, 1.0f));
    if (plat::Distance(self.position(), target) < 0.1f) flag = -1;
  } else if (flag == -1) {
    self.SetPosition(plat::MoveTowards(self.position(), iniPos, 0.5f));
    if (plat::Distance(self.position(), iniPos) < 0.1f) {
      // Snaps the last bit, so repeated lunges start from the same place.
      self.SetPosition(iniPos);
      flag = 0;
    }
  }

  if (fflag == 1 && dflag == 1) {
    dcount += 1;
    // On steps 1 to 9 the man is told to kick and the truck rolls 0.4 each time, 3.6 units at
    // most; the tenth bursts it. Clearing dflag ends this branch, and fflag stays 1, so no second
    // kick can be ordered.
    if (dcount == 10) {
      PushRug();
      dflag = 0;
    } else {
      if (SceneObject* man = e3.Get()) {
        if (auto* anim = man->Get<plat::Animator>()) anim->SetBool("isKick", true);
        if (auto* walker = man->Get<Enemy3>()) walker->flag = 1;
      }
      self.SetPosition(plat::MoveTowards(self.position(), target, 0.4f));
    }
  }
}

void Truck2::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("Bike")) return;
  if (auto* group = other.Get<Enemy2>()) group->FinLife();
}

}  // namespace game
