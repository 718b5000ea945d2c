/*
 * Runs a punch level in which a press sets matching animator parameters on the player, the
 * opponent and two echo figures. Puncher owns the timing: the press slows the walker and the car
 * through their flags, and the release starts a step count that ends the slowdown. The two movers
 * read their flag afresh in each physics step, so a change takes effect on their next one.
 * HitEffect works apart from this and spawns an impact where a "Player" collider meets its object.
 */
#include "levels/tap/puncher.h"

#include <algorithm>

#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::Animator;
using plat::SceneObject;

namespace {

// Looks the animator up at each call and gives null for an empty reference or an object without
// one; SetHit and Punch accept that null.
Animator* AnimatorOf(const plat::ObjectRef& ref) {
  SceneObject* o = ref.Get();
  return o ? o->Get<Animator>() : nullptr;
}

void SetHit(Animator* a, bool hit) {
  if (a) a->SetBool("isHit", hit);
}

void Punch(Animator* a, int32_t num) {
  if (!a) return;
  a->SetBool("isHit", true);
  a->SetInteger("Num", num);
}

}  // namespace

void Walker::DeclareFields(plat::Fields& f) {
  f.Add("animCon", animCon).Runtime();
  f.Add("flag", flag).Runtime();
  f.Add("speeed", speeed).Runtime();
}

void Walker::StartHook() {
  animCon = plat::CompRef<Animator>(object().Get<Animator>());
  if (Animator* a = animCon.Get()) a->SetBool("isWalk", true);
  speeed = 1.0f;
}

void Walker::PhysicsStep() {
  speeed = flag != 0 ? 0.2f : 1.0f;
  // Forward movement per step is 0.05 normally and 0.05 * 0.2 = 0.01 while slowed.
  object().Translate(object().forward() * 0.05f * speeed);
  if (Animator* a = animCon.Get()) a->speed = speeed;
}

void Car::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag).Runtime();
  f.Add("speed", speed).Runtime();
}

void Car::StartHook() { speed = 1.0f; }

// Both factors change with the flag, so the car drops from 0.08 to 0.05 * 0.2 = 0.01 per step, an
// eighth of its normal pace and level with the slowed walker.
void Car::PhysicsStep() {
  float stepLength;
  if (flag != 0) {
    speed = 0.2f;
    stepLength = 0.05f;
  } else {
    speed = 1.0f;
    stepLength = 0.08f;
  }
  object().Translate(object().forward() * stepLength * speed);
}

void Puncher::DeclareFields(plat::Fields& f) {
  f.Add("pcount", pcount);
  f.Add("animCon", animCon).Runtime();
  f.Add("enimCon", enimCon).Required();
  f.Add("flagA", flagA).Runtime();
  f.Add("ps", ps);
  f.Add("z1", z1).Required().Needs<Animator>();
  f.Add("z2", z2).Required().Needs<Animator>();
  f.Add("z3", z3);
  f.Add("zcount", zcount).Runtime();
  f.Add("walker", walker).Required();
  f.Add("car", car).Required();
}

void Puncher::StartHook() {
  animCon = plat::CompRef<Animator>(object().Get<Animator>());
  if (SceneObject* o = z1.Get()) o->SetActive(false);
  if (SceneObject* o = z2.Get()) o->SetActive(false);
}

void Puncher::Slow(int32_t flag) {
  if (Walker* w = walker.Get()) w->flag = flag;
  if (Car* c = car.Get()) c->flag = flag;
}

void Puncher::FrameTick() {
  const plat::Input& in = scene().input();
  if (in.PointerPressed()) {
    Slow(1);
    flagA = 1;
    Punch(animCon.Get(), pcount);
    Punch(enimCon.Get(), pcount);
    // The echoes replay the two punches before this one, numbers unchanged
    // even below 0.
    if (SceneObject* o = z1.Get()) o->SetActive(true);
    // With pcount 0 the echoes get -1 and -2; with pcount 3 they get 2 and 1. The increment must
    // stay below these calls.
    Punch(AnimatorOf(z1), pcount - 1);
    if (SceneObject* o = z2.Get()) o->SetActive(true);
    Punch(AnimatorOf(z2), pcount - 2);
    // Restarts the wait, so a new press within it keeps the echoes visible and the slowdown on.
    zcount = 0;
    ++pcount;
    if (pcount == 6) pcount = 0;
  }
  if (in.PointerReleased()) {
    flagA = 0;
    if (pcount == 6) pcount = 0;
    SetHit(animCon.Get(), false);
    SetHit(AnimatorOf(z1), false);
    SetHit(AnimatorOf(z2), false);
    SetHit(enimCon.Get(), false);
  }
}

void Puncher::PhysicsStep() {
  // Nothing is counted while the pointer is held. The seventh step after a release hides the
  // echoes and restores the speeds, and later steps repeat that harmlessly until the next press.
  if (flagA != 0) return;
  ++zcount;
  if (zcount < 7) return;
  if (SceneObject* o = z1.Get()) o->SetActive(false);
  if (SceneObject* o = z2.Get()) o->SetActive(false);
  Slow(0);
}

void HitEffect::DeclareFields(plat::Fields& f) {
  f.Add("x", x);
  f.Add("y", y);
}

// Clamping each axis leaves a coordinate within the box alone and moves one outside to the nearest
// face: x = 2 against a box from 0 to 1 gives 1. A player object without a collider spawns
// nothing.
void HitEffect::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("Player")) return;
  const plat::Collider* c = other.Get<plat::Collider>();
  if (!c) return;
  // The closest point of the other collider's bounding box, not its shape.
  const plat::Bounds b = c->bounds();
  const plat::Vec3 p = object().position();
  scene().Spawn("HitPunch", {std::clamp(p.x, b.min.x, b.max.x), std::clamp(p.y, b.min.y, b.max.y),
                             std::clamp(p.z, b.min.z, b.max.z)});
}

}  // namespace game
