/*
 * Steers the catcher and switches the level's views around a drop counter owned by
 * RakkaController. Frame ticks turn input into a direction and flagA, and physics steps use them
 * to turn, advance and animate. A step countdown runs beside the steering, first starting the
 * faller's intro and later switching off the intro camera. Once the counter reads 1, the ending
 * branch replaces both.
 */
#include "levels/targets/catch_controller.h"

#include "characters/steering.h"
#include "levels/targets/faller_controller.h"
#include "levels/targets/rakka_controller.h"
#include "platform/scene/scene.h"

namespace game {

namespace {
// Where the catcher looks once the drop has happened: toward the viewer.
constexpr plat::Vec3 kFacePoint{0.0f, 0.0f, -1.0f};
}  // namespace

void Controller::DeclareFields(plat::Fields& f) {
  f.Add("cam1", cam1).Required().Needs<plat::Camera>();
  f.Add("cam2", cam2).Needs<plat::Camera>();
  f.Add("cam3", cam3).Required().Needs<plat::Camera>();
  f.Add("buffer", buffer).Runtime();
  f.Add("Player", Player);
  f.Add("fj", fj).Runtime();
  f.Add("movementInput", movementInput).Runtime();
  f.Add("dir", dir).Runtime();
  f.Add("flagA", flagA).Runtime();
  f.Add("ax", ax).Runtime();
  f.Add("ay", ay).Runtime();
  f.Add("speed", speed);
  f.Add("animCon", animCon).Runtime();
  f.Add("rc", rc).Runtime();
  f.Add("fc", fc).Required();
  f.Add("fcount", fcount).Runtime();
}

void Controller::StartHook() {
  buffer = 50;
  fj = FindJoystick(scene());
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  plat::SceneObject* circle = scene().Find("circle");
  rc = plat::CompRef<RakkaController>(circle ? circle->Get<RakkaController>() : nullptr);
  // A missing circle is noted but not fatal: DropCount then stays 0, so steering remains enabled
  // and the ending branch is never entered.
  if (!rc) {
    scene().Note("missing: " + object().path() +
                 ": Controller.rc: no object named \"circle\" with a RakkaController");
  }
  if (plat::SceneObject* c = cam3.Get()) c->SetActive(false);
}

int32_t Controller::DropCount() const {
  const RakkaController* r = rc.Get();
  return r ? r->count : 0;
}

void Controller::FrameTick() {
  // The last argument is true while the drop count is 0 and turns false as soon as it changes.
  SteerTick(kGatedGroundSteering, fj.Get(), scene().input(), {movementInput, dir, flagA},
            DropCount() == 0);
}

void Controller::PhysicsStep() {
  plat::Animator* anim = animCon.Get();
  // Returning here skips the countdown and the advance, so a direction left from the last input
  // cannot move the catcher during the ending.
  if (DropCount() == 1) {
    if (plat::SceneObject* c = cam3.Get()) c->SetActive(true);
    if (anim) anim->SetBool("isRun", false);
    object().LookAt(kFacePoint);
    return;
  }
  if (buffer < 0) {
    if (plat::SceneObject* c = cam1.Get()) c->SetActive(false);
  } else {
    // The countdown starts at 50, so the faller starts in the 26th step. It reaches -1 after 51
    // steps, and the 52nd switches cam1 off.
    if (buffer == 25 && fcount == 0) {
      fcount = 1;
      if (FallerController* f = fc.Get()) f->StaFal();
    }
    buffer -= 1;
  }
  if (flagA != 1) {
    if (anim) anim->SetBool("isRun", false);
    return;
  }
  if (anim) anim->SetBool("isRun", true);
  TurnAndAdvance(object(), dir, kControllerTurnRate, speed, scene().fixedStep(), ax, ay);
}

// Turns the catcher even without an animator. Clearing isRun matters because the run flag may
// still be set from the last advance.
void Controller::FinSuc() {
  object().LookAt(kFacePoint);
  if (plat::Animator* anim = animCon.Get()) {
    anim->SetBool("isRun", false);
    anim->SetBool("isGet", true);
  }
}

}  // namespace game
