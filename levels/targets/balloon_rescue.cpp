/*
 * Runs a rescue as a per-step state machine: isFail picks between the normal delivery, the scorch
 * and the pin, while bcheck times the scorch separately. Balloons lower Count as darts burst them,
 * and at 0 RescueController begins moving the baby to its target. The scorch reaches the same
 * Deliver by its own counter, without the arrival effect. BalloonController moves the bunch on its
 * own until its isFin is set.
 */
#include "levels/targets/balloon_rescue.h"

#include <algorithm>
#include <limits>

#include "characters/ik_posers.h"
#include "levels/targets/balloon_disc.h"
#include "levels/targets/baby_controller.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void RescueController::DeclareFields(plat::Fields& f) {
  f.Add("Count", Count).Runtime();
  f.Add("isFin", isFin).Runtime();
  f.Add("check", check);
  f.Add("present", present);
  f.Add("iniSca", iniSca);
  f.Add("baby", baby).Required().Needs<BabyController>().Needs<plat::Animator>();
  f.Add("target", target).Required();
  f.Add("parent", parent).Required().Needs<IKParent>().Needs<plat::Animator>();
  f.Add("ps", ps).Required();
  f.Add("cam1", cam1).Required().Needs<plat::Camera>();
  f.Add("cam2", cam2).Required().Needs<plat::Camera>();
  f.Add("cam3", cam3).Required().Needs<plat::Camera>();
  f.Add("fcheck", fcheck).Runtime();
  f.Add("isFail", isFail).Runtime();
  f.Add("canv", canv).Required();
  f.Add("enemy", enemy);
  f.Add("red", red).Required();
  f.Add("wall", wall).Runtime();
  f.Add("baloons", baloons);
  f.Add("ps2", ps2).Required();
  f.Add("wcheck", wcheck).Runtime();
  f.Add("bcheck", bcheck).Runtime();
  f.Add("hitPos", hitPos).Runtime();
  f.Add("body", body).Required();
  f.Add("m1", m1);
  f.Add("bbody", bbody);
  f.Add("smokeb", smokeb).Required().Needs<plat::ParticleEffect>();
  f.Add("rspeed", rspeed).Runtime();
  f.Add("darts", darts);
  f.Add("targ", targ);
}

void RescueController::Hide(const plat::ObjectRef& o) {
  if (SceneObject* s = o.Get()) s->SetActive(false);
}

void RescueController::StartHook() {
  // Only type 0 balloons subtract from this, so the tag must be kept to those; otherwise the count
  // never reaches 0 and the normal delivery never starts.
  Count = static_cast<int32_t>(scene().FindAllWithTag("balloon").size());
  Hide(cam2);
  Hide(cam3);
  if (SceneObject* w = scene().Find("wall")) {
    wall = w->position();
    hasWall_ = true;
  }
  Hide(smokeb);
  rspeed = 0.35f;
}

void RescueController::PhysicsStep() {
  if (isFail == 1) {
    // wcheck lets the scorch run once. Repeating it would reset bcheck to 1 in each step, and the
    // count would never reach its marks below.
    if (wcheck == 0) Scorch();
  } else if (isFail == 0) {
    // isFin latches, so Deliver is called again in each later step while isFail stays 0.
    if (Count == 0 && isFin == 0) isFin = 1;
    if (isFin == 1) Deliver(true);
  } else {
    Hide(canv);
    Hide(red);
    if (SceneObject* b = baby.Get()) {
      b->SetParent(nullptr);
      const Vec3 at = b->position();
      // Keeps x and y and changes depth alone, by at most 0.5 per step.
      const Vec3 pin{at.x, at.y, hasWall_ ? wall.z : at.z};
      b->SetPosition(plat::MoveTowards(at, pin, 0.5f));
    }
  }

  // Sits outside the isFail branches, so a scorch once begun runs on even if a dart then changes
  // isFail to 2. Scorch sets 1 and the same step raises it to 2, which puts the smoke and material
  // change at the 9th step, the hazard effect's stop at the 24th and the delivery from the 39th
  // on.
  if (bcheck < 1) return;
  ++bcheck;
  if (bcheck == 10) {
    if (SceneObject* b = body.Get()) {
      const Vec3 at = b->position();
      scene().Spawn("BlackSmoke", {at.x, at.y, at.z + 0.2f}, plat::Quat::Identity());
    }
    // Characters here are built of plain meshes: each listed part wears the
    // scorched material on its own mesh; a part without one is skipped.
    for (const plat::ObjectRef& part : bbody)
      if (SceneObject* p = part.Get())
        if (auto* mesh = p->Get<plat::MeshRenderer>()) mesh->material = m1;
    if (SceneObject* s = smokeb.Get()) {
      s->SetActive(true);
      if (auto* fx = s->Get<plat::ParticleEffect>()) fx->Play();
    }
  }
  if (bcheck == 25)
    if (plat::ParticleEffect* fx = ps2.Get()) fx->Stop();
  // Must be a range and not a single value, because Deliver moves the baby just one increment per
  // call.
  if (bcheck >= 40) Deliver(false);
}

// The hazard touch: the hazard effect, then every balloon still in the
// bunch bursts at once. Balloons that darts burst before are skipped, and so
// is a second listing of one already bursting.
void RescueController::Scorch() {
  if (plat::ParticleEffect* fx = ps2.Get()) fx->Play();
  Hide(canv);
  wcheck += 1;
  for (const plat::ObjectRef& entry : baloons) {
    SceneObject* b = entry.Get();
    if (!b || b->destroyPending()) continue;
    const Vec3 at = b->position();
    // Destroying a balloon here bypasses its trigger, so Count does not fall; the delivery after a
    // scorch depends on bcheck instead.
    scene().Destroy(b);
    scene().Spawn("HitB", at, plat::Quat::Identity());
    scene().Spawn("Pop", at, plat::Quat::Identity());
  }
  bcheck = 1;
}

// One step of the delivery, meant to be called repeatedly. Pose, cameras and animator flags are
// simply set again each time; rspeed and the baby's transform carry the progress.
void RescueController::Deliver(bool arrivalEffect) {
  Hide(canv);
  Hide(red);
  // Held at the largest float rather than left to overflow: the delivery
  // step keeps running for good, and an infinite speed in the state would
  // read as a broken simulation.
  rspeed = std::min(rspeed * 1.06f, std::numeric_limits<float>::max());
  SceneObject* b = baby.Get();
  if (b) b->SetLocalScale(Vec3::One());
  SceneObject* p = parent.Get();
  if (p)
    if (auto* ik = p->Get<IKParent>()) ik->flag = 1;
  SceneObject* t = target.Get();
  // MoveTowards stops at the target, so the growing speed cannot carry the baby past it.
  if (b && t) b->SetPosition(plat::MoveTowards(b->position(), t->position(), rspeed * 0.1f));
  if (p)
    if (auto* anim = p->Get<plat::Animator>()) anim->SetBool("isIdle", true);
  if (b)
    if (auto* anim = b->Get<plat::Animator>()) anim->SetBool("isFin", true);
  if (b && t) b->SetRotation(plat::Nlerp(b->rotation(), t->rotation(), 0.05f));
  if (SceneObject* c = cam2.Get()) c->SetActive(true);
  Hide(cam1);
  if (b && t && plat::Distance(b->position(), t->position()) < 0.1f && fcheck == 0) {
    if (arrivalEffect)
      if (plat::ParticleEffect* fx = ps.Get()) fx->Play();
    // Set even when the effect is withheld, so an arrival after a scorch also uses up the one
    // chance to play it.
    fcheck = 1;
  }
}

void BalloonRescue::DeclareFields(plat::Fields& f) {
  f.Add("type", type);
  f.Add("Baby", Baby);
  f.Add("rc", rc).Runtime();
  f.Add("ed", ed);
}

void BalloonRescue::StartHook() {
  // Loose balloons never touch the count, so they skip the lookup and keep rc empty.
  if (type != 0) return;
  SceneObject* g = scene().Find("GoalController");
  rc = plat::CompRef<RescueController>(g ? g->Get<RescueController>() : nullptr);
}

void BalloonRescue::TriggerEnter(SceneObject& other) {
  DartsCollision* dart = DartsCollision::Fresh(other);
  if (!dart) return;
  if (type == 0)
    if (RescueController* r = rc.Get()) r->Count -= 1;
  // Copied before the destroy so that both effects appear where the balloon was.
  const Vec3 at = object().position();
  scene().Destroy(&object());
  scene().Spawn("HitB", at, plat::Quat::Identity());
  scene().Spawn("Pop", at, plat::Quat::Identity());
  dart->count = 1;
}

void BalloonController::DeclareFields(plat::Fields& f) {
  f.Add("Baby", Baby);
  f.Add("flag", flag);
  f.Add("iniPos", iniPos).Runtime();
  f.Add("speed", speed).Runtime();
  f.Add("isFin", isFin).Runtime();
}

void BalloonController::StartHook() {
  iniPos = object().position();
  speed = 1.0f;
}

// Rising multiplies speed by 0.975 until it is no longer above 0.06: from 1 that takes 112 steps,
// after which the bunch creeps up by about 0.003 per step. Sinking barely slows, so from speed 1
// it passes the 0.4 limit in 9 steps. It then switches to rising at 0.25, and nothing here sets
// the flag back to 1, so there is one bounce.
void BalloonController::PhysicsStep() {
  if (isFin != 0) return;
  if (flag == 0) {
    if (speed > 0.06f) speed = speed * 0.975f;
    object().Translate(Vec3::Up() * (speed * 0.05f));
  } else if (flag == 1) {
    if (speed > 0.01f) speed = speed * 0.995f;
    object().Translate(Vec3::Up() * -(speed * 0.05f));
    if (object().position().y < iniPos.y - 0.4f) {
      flag = 0;
      speed = 0.25f;
    }
  }
}

}  // namespace game
