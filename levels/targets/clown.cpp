#include "levels/targets/clown.h"

#include "platform/scene/log.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

// Turns the first dart hit into the level's ending. The detector's trigger only raises flags on
// the clown, the disc and the dart thrower, and each of them acts on its own flag in its physics
// step. The clown is a state machine on `flag`: the break moves it from 1 to 2, arrival at the
// target spot from 2 to 3. A separate `count` runs beside those states to hide the cuffs.
void DetectController::DeclareFields(plat::Fields& f) {
  f.Add("cc", cc).Required();
  f.Add("dc", dc).Runtime();
  f.Add("dartc", dartc).Runtime();
  f.Add("count", count);
}

void DetectController::StartHook() {
  SceneObject* d = scene().Find("Dai");
  dc = plat::CompRef<DiscController>(d ? d->Get<DiscController>() : nullptr);
  SceneObject* t = scene().Find("TargetController");
  dartc = plat::CompRef<DartsController>(t ? t->Get<DartsController>() : nullptr);
}

void DetectController::TriggerEnter(SceneObject& other) {
  scene().WriteLog(plat::Log::Describe(other));
  DartsCollision* dart = DartsCollision::Fresh(other);
  if (!dart) return;
  scene().WriteLog(other.tag());
  ClownController* clown = cc.Get();
  // Only a clown still at 0 starts the ending, so a second dart cannot restart the run. That dart
  // is still marked spent below.
  if (clown && clown->flag == 0) {
    clown->flag = 1;
    if (DiscController* disc = dc.Get()) disc->flag = 1;
    if (DartsController* thrower = dartc.Get()) thrower->isFin = 1;
  }
  dart->count = 1;
}

void ClownController::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag).Runtime();
  f.Add("animCon", animCon).Runtime();
  f.Add("target", target).Runtime();
  f.Add("targetPos", targetPos).Runtime();
  f.Add("tejo1", tejo1).Required().Needs<plat::RigidBody>();
  f.Add("tejo2", tejo2).Required().Needs<plat::RigidBody>();
  f.Add("l1", l1).Required();
  f.Add("l2", l2).Required();
  f.Add("count", count).Runtime();
  f.Add("DL", DL).Runtime();
  f.Add("sky", sky);
}

void ClownController::StartHook() {
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  target = scene().Find("target");
  DL = scene().Find("Directional Light");
  if (SceneObject* o = l1.Get()) o->SetActive(false);
  if (SceneObject* o = l2.Get()) o->SetActive(false);
}

void ClownController::Break() {
  SceneObject* cuffs[2] = {tejo1.Get(), tejo2.Get()};
  // Both bodies leave kinematic mode before the pushes below, since a kinematic body does not
  // respond to impulses.
  for (SceneObject* cuff : cuffs)
    if (cuff)
      if (auto* body = cuff->Get<plat::RigidBody>()) body->SetKinematic(false);
  const Vec3 forward = object().forward();
  for (SceneObject* cuff : cuffs) {
    if (!cuff) continue;
    if (auto* body = cuff->Get<plat::RigidBody>()) {
      body->AddImpulse(forward * 0.5f);
      body->AddImpulse(Vec3::Up() * -0.1f);
    }
  }
  for (SceneObject* cuff : cuffs)
    if (cuff) scene().Spawn("StoneHit", cuff->position(), plat::Quat::Identity());
  if (plat::Animator* a = animCon.Get()) a->SetBool("isRun", true);
  const Vec3 own = object().position();
  const Vec3 spot = target ? target->position() : own;
  // The spot is taken at the clown's own height, so it runs level and does not tilt in LookAt.
  // Without a target the spot is where it stands, and the next step goes straight to the dance.
  targetPos = {spot.x, own.y, spot.z};
  flag = 2;
  count = 1;
  if (SceneObject* light = DL.Get()) light->SetActive(false);
  scene().SetSky(sky);
}

void ClownController::PhysicsStep() {
  switch (flag) {
    case 3:
      if (plat::Animator* a = animCon.Get()) {
        a->SetBool("isRun", false);
        a->SetBool("isDance", true);
      }
      if (SceneObject* o = l1.Get()) o->SetActive(true);
      if (SceneObject* o = l2.Get()) o->SetActive(true);
      break;
    case 2:
      object().LookAt(targetPos);
      object().SetPosition(plat::MoveTowards(object().position(), targetPos, 0.2f));
      // From 5.1 away at 0.2 a step, step 22 leaves 0.7 and step 23 leaves 0.5, which starts the
      // dance.
      if (plat::Distance(object().position(), targetPos) < 0.6f) flag = 3;
      break;
    case 1:
      Break();
      break;
    default:
      break;
  }
  if (count >= 1) {
    ++count;
    // The break step itself already raises `count` from 1 to 2, so the cuffs vanish 28 steps
    // later. The equality test makes this happen once although the count runs on.
    if (count == 30) {
      if (SceneObject* o = tejo1.Get()) o->SetActive(false);
      if (SceneObject* o = tejo2.Get()) o->SetActive(false);
    }
  }
}

}  // namespace game
