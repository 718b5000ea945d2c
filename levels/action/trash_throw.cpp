/*
 * Two behaviours that share no state and only read the same pointer. TrashControll turns the stick
 * into dir each frame and places the marker from it in the physics step; TrashThrow spawns and
 * releases the piece in the frame tick, while its physics step builds up power.
 */
#include "levels/action/trash_throw.h"

#include "characters/steering.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void TrashControll::DeclareFields(plat::Fields& f) {
  f.Add("Player", Player).Required();
  f.Add("fj", fj).Runtime();
  f.Add("movementInput", movementInput).Runtime();
  f.Add("dir", dir).Runtime();
  f.Add("flagA", flagA).Runtime();
  f.Add("ax", ax);
  f.Add("ay", ay);
  f.Add("target", target).Required();
  f.Add("inipos", inipos).Runtime();
  f.Add("flag", flag).Runtime();
}

void TrashControll::StartHook() {
  fj = FindJoystick(scene());
  if (SceneObject* t = target.Get()) inipos = t->position();
}

void TrashControll::FrameTick() {
  SteerTick(kAimSteering, fj.Get(), scene().input(), {movementInput, dir, flagA});
  flag = scene().input().PointerHeld() ? 1 : 0;
}

void TrashControll::PhysicsStep() {
  SceneObject* t = target.Get();
  if (!t) return;
  // Computed from inipos each time rather than accumulated, so the marker returns to its start as
  // soon as the pointer is let go.
  t->SetPosition(flag == 1 ? inipos + dir * 3.0f : inipos);
  if (SceneObject* p = Player.Get()) p->LookAt(t->position());
}

void TrashThrow::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag).Runtime();
  f.Add("power", power).Runtime();
  f.Add("trash", trash);
  f.Add("iniPos", iniPos);
  f.Add("temp", temp).Runtime();
}

void TrashThrow::FrameTick() {
  const plat::Input& in = scene().input();
  if (in.PointerPressed()) {
    flag = 1;
    power = 0.0f;
    temp = plat::ObjectRef(scene().Spawn("Trash", iniPos));
    if (SceneObject* t = temp.Get())
      if (plat::RigidBody* rb = t->Get<plat::RigidBody>()) rb->SetKinematic(true);
  }
  if (in.PointerReleased()) {
    // A release with nothing spawned (or the piece gone) throws nothing.
    if (SceneObject* t = temp.Get()) {
      if (plat::RigidBody* rb = t->Get<plat::RigidBody>()) {
        // The body must stop being kinematic first, since a kinematic body does not respond to
        // impulses. The two equal impulses give a throw halfway between up and forward.
        rb->SetKinematic(false);
        rb->AddImpulse(Vec3::Up() * power);
        rb->AddImpulse(Vec3::Forward() * power);
      }
    }
    flag = 0;
  }
}

void TrashThrow::PhysicsStep() {
  // Reaches the cap of 20 after 80 steps; a release before the first step throws with no power.
  if (flag == 1 && power < 20.0f) power += 0.25f;
}

}  // namespace game
