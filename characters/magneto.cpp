/*
 * Turns joystick input into movement in two stages. FrameTick takes the input and settles flagA,
 * and PhysicsStep moves the object only while flagA is 1. StartHook has to run first, since it
 * saves the scene position that the first input restores.
 */
#include "characters/magneto.h"

#include "characters/steering.h"
#include "platform/scene/scene.h"

namespace game {

void Magneto::DeclareFields(plat::Fields& f) {
  f.Add("fj", fj).Runtime();
  f.Add("movementInput", movementInput).Runtime();
  f.Add("dir", dir).Runtime();
  f.Add("speed", speed);
  f.Add("moveDirection", moveDirection).Runtime();
  f.Add("flagA", flagA).Runtime();
  f.Add("ax", ax).Runtime();
  f.Add("ay", ay).Runtime();
  f.Add("initPos", initPos).Runtime();
  f.Add("check", check).Runtime();
}

void Magneto::StartHook() {
  // Read before the move below, or initPos would become the origin.
  initPos = object().position();
  object().SetPosition(plat::Vec3::Zero());
  fj = FindJoystick(scene());
}

void PlaceOnFirstInput(plat::SceneObject& object, const plat::Vec2& input, const plat::Vec3& initPos,
                       int32_t& check, int32_t& flagA) {
  if (input.x != 0.0f || input.y != 0.0f) {
    if (check == 0) {
      check = 1;
      object.SetPosition(initPos);
    }
    flagA = 1;
  } else {
    flagA = 0;
  }
}

void Magneto::FrameTick() {
  // Order matters: both calls are given flagA, and PlaceOnFirstInput, running last, leaves the
  // value PhysicsStep tests.
  SteerTick(kGroundSteering, fj.Get(), scene().input(), {movementInput, dir, flagA});
  PlaceOnFirstInput(object(), movementInput, initPos, check, flagA);
}

void Magneto::PhysicsStep() {
  if (flagA != 1) return;
  TurnAndAdvance(object(), dir, kMagnetoTurnRate, speed, scene().fixedStep(), ax, ay);
}

}  // namespace game
