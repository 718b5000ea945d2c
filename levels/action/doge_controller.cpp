/*
 * Runs a ball thrower as a small state machine held in isBall. FrameTick writes dir and flagA,
 * which PhysicsStep reads to choose between running and throwing, while TriggerEnter puts a
 * touched ball in the hand and starts the count. The throw ends by setting the ball's isHayya,
 * after which ballMove flies it.
 */
#include "levels/action/doge_controller.h"

#include "characters/steering.h"
#include "levels/action/ball_move.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void DogeController::DeclareFields(plat::Fields& f) {
  f.Add("fj", fj).Runtime();
  f.Add("movementInput", movementInput).Runtime();
  f.Add("dir", dir).Runtime();
  f.Add("anim", anim).Runtime();
  f.Add("speed", speed).Runtime();
  f.Add("cc", cc);
  f.Add("moveDirection", moveDirection).Runtime();
  f.Add("gravity", gravity);
  f.Add("isDie", isDie);
  f.Add("flagA", flagA).Runtime();
  f.Add("ax", ax).Runtime();
  f.Add("ay", ay).Runtime();
  f.Add("firePoint", firePoint).Required();
  f.Add("temp", temp).Runtime();
  f.Add("isBall", isBall).Runtime();
  f.Add("enemy", enemy).Runtime();
  f.Add("bcount", bcount).Runtime();
}

void DogeController::StartHook() {
  fj = FindJoystick(scene());
  anim = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  speed = 1.0f;
  enemy = plat::ObjectRef(scene().Find("Enemy"));
}

void DogeController::SetAnim(const char* name, bool v) {
  if (plat::Animator* a = anim.Get()) a->SetBool(name, v);
}

void DogeController::FrameTick() {
  SteerTick(kGroundSteering, fj.Get(), scene().input(), {movementInput, dir, flagA});
}

void DogeController::PhysicsStep() {
  if (flagA == 1) {
    // Steering pauses the throw where it is; it resumes on the next standstill.
    TurnAndAdvance(object(), dir, kDogeControllerTurnRate, speed, scene().fixedStep(), ax, ay);
    SetAnim("isRun", true);
    return;
  }
  SetAnim("isRun", false);
  SceneObject* e = enemy.Get();
  if (isBall == 1) {
    // Three standing steps pass before the throw starts, then eight more take isBall from 2 to 10,
    // so the ball leaves on the 11th standing step.
    ++bcount;
    if (bcount == 3) {
      if (e) object().LookAt(e->position());
      SetAnim("isThrow", true);
      isBall = 2;
      bcount = 0;
    }
  } else if (isBall >= 2) {
    ++isBall;
    // Aiming at the thrower's own height keeps the body from tilting.
    if (e) object().LookAt({e->position().x, object().position().y, e->position().z});
    if (isBall == 10) {
      SceneObject* ball = temp.Get();
      if (ball) {
        ball->SetParent(nullptr);
        // The ball must face the enemy before it is launched, because ballMove takes its flight
        // direction from the ball's forward.
        if (e) ball->LookAt({e->position().x, ball->position().y, e->position().z});
        if (ballMove* bm = ball->Get<ballMove>()) bm->isHayya = 1;
      }
      isBall = 0;
      temp = plat::ObjectRef();
    }
  } else {
    SetAnim("isThrow", false);
  }
}

void DogeController::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("ball")) return;
  ballMove* bm = other.Get<ballMove>();
  // isHold stays 1 after a throw, so a ball can be carried only once.
  if (!bm || bm->isHold != 0 || isBall != 0) return;
  SceneObject* hand = firePoint.Get();
  if (!hand) return;
  other.SetPosition(hand->position());
  other.SetParent(hand);
  temp = other.ref();
  bm->isHold = 1;
  isBall = 1;
}

}  // namespace game
