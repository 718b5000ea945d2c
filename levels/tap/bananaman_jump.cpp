/*
 * Turns a press into a slide and a release into a jump. BananamanJump's FrameTick records the
 * pointer in flag, PhysicsStep moves the object accordingly, and TriggerEnter sets fin, which
 * overrides both. flag does not go back from 2, so there is one jump and no slide after it.
 * BananaController is independent: its first press starts a run that it does not end.
 */
#include "levels/tap/bananaman_jump.h"

#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void BananamanJump::DeclareFields(plat::Fields& f) {
  f.Add("animCon", animCon).Runtime();
  f.Add("flag", flag).Runtime();
  f.Add("target", target).Required();
  f.Add("speed", speed);
  f.Add("uspeed", uspeed).Runtime();
  f.Add("check", check).Runtime();
  f.Add("fin", fin).Runtime();
  f.Add("ps", ps).Required();
  f.Add("rc", rc).Runtime();
  f.Add("cam1", cam1).Required();
  f.Add("cam2", cam2).Required();
}

void BananamanJump::StartHook() {
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  uspeed = 1.0f;
  rc = plat::CompRef<RugCon>(object().Get<RugCon>());
  if (SceneObject* c = cam2.Get()) c->SetActive(false);
}

void BananamanJump::SetAnim(const char* name, bool v) {
  if (plat::Animator* a = animCon.Get()) a->SetBool(name, v);
}

void BananamanJump::FrameTick() {
  if (fin != 0) return;
  const plat::Input& in = scene().input();
  if (flag == 0 && in.PointerPressed()) {
    flag = 1;
    if (plat::ParticleEffect* p = ps.Get()) p->Play();
  }
  // Any release jumps, even one with no slide before it.
  if (in.PointerReleased()) {
    if (plat::ParticleEffect* p = ps.Get()) p->Stop();
    flag = 2;
  }
}

void BananamanJump::PhysicsStep() {
  if (fin != 0) {
    ++fin;
    // TriggerEnter sets fin to 1 and it is raised before this test, so the landing moves on for 38
    // steps, about 1.14 units.
    if (fin < 40) object().Translate(Vec3::Forward() * 0.03f);
    return;
  }
  if (flag == 2) {
    object().Translate(Vec3::Forward() * (speed * 0.06f));
    object().Translate(Vec3::Up() * (uspeed * 0.06f));
    // The rise fades by 5% a step from 1 and drops below 0.05 after 59 steps, having gained about
    // 1.14 units by the turn at step 60. check lets the sign flip only once; the fall then grows
    // by 2.5% a step until it reaches about -1.
    if (uspeed > 0.05f) {
      uspeed *= 0.95f;
    } else {
      if (check == 0) {
        check = 1;
        uspeed = -uspeed;
      }
      if (uspeed > -1.0f) uspeed *= 1.025f;
    }
    SetAnim("isJump", true);
    SetAnim("isSlide", false);
    return;
  }
  if (flag == 1) {
    SetAnim("isSlide", true);
    // Reaching the target does not end the slide; the object waits there until the release.
    if (SceneObject* t = target.Get())
      object().SetPosition(plat::MoveTowards(object().position(), t->position(), speed * 0.05f));
  }
}

void BananamanJump::TriggerEnter(SceneObject& other) {
  if (other.CompareTag("Goal")) {
    SetAnim("isLand", true);
    fin = 1;
  } else if (other.CompareTag("object")) {
    // The crash does not stop the jump: the curve carries the ragdoll on.
    if (RugCon* r = rc.Get()) r->SetRagdoll(true);
    if (SceneObject* c = cam1.Get()) c->SetActive(false);
    if (SceneObject* c = cam2.Get()) c->SetActive(true);
  }
}

void BananaController::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag).Runtime();
  f.Add("animCon", animCon).Runtime();
}

void BananaController::StartHook() {
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
}

void BananaController::FrameTick() {
  if (scene().input().PointerPressed() && flag == 0) {
    if (plat::Animator* a = animCon.Get()) a->SetBool("isRun", true);
    flag = 1;
  }
}

void BananaController::PhysicsStep() {
  if (flag == 1) object().Translate(object().forward() * 0.1f);
}

}  // namespace game
