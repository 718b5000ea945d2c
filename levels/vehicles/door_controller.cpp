/*
 * Runs the door's swing, the knock-down counter and the finale from one physics step. A tap sets
 * flag, which the step then counts through opening and closing; passers-by raise pcount from
 * outside, and once it is non-zero the swing stops for good and the quiet steps towards the finale
 * are counted.
 */
#include "levels/vehicles/door_controller.h"

#include <string>

#include "characters/ik_posers.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;

void DoorController::DeclareFields(plat::Fields& f) {
  f.Add("Door", Door).Required().Needs<plat::RigidBody>();
  f.Add("flag", flag);
  f.Add("iniRot", iniRot).Runtime();
  f.Add("target", target).Required();
  f.Add("pcount", pcount);
  f.Add("precount", precount);
  f.Add("ctext", ctext).Required();
  f.Add("fsize", fsize).Runtime();
  f.Add("check", check);
  f.Add("Driver", Driver).Required().Needs<plat::Animator>().Needs<IKControllerx>();
  f.Add("dpoint", dpoint).Required();
  f.Add("bcount", bcount);
  f.Add("cam3", cam3).Required();
  f.Add("bm", bm).Required();
}

void DoorController::SetText(const std::string& text) {
  if (plat::UIText* t = ctext.Get()) t->text = text;
}

void DoorController::StartHook() {
  if (SceneObject* d = Door.Get()) iniRot = d->rotation();
  SetText("");
  // Cut to a whole number: a size of 24.5 would come back from its first pulse as 24.
  if (plat::UIText* t = ctext.Get()) fsize = static_cast<int32_t>(t->fontSize);
}

void DoorController::FrameTick() {
  if (scene().input().PointerPressed() && flag == 0) flag = 1;
}

void DoorController::Finale() {
  SetText("");
  SceneObject* driver = Driver.Get();
  if (driver)
    if (auto* ik = driver->Get<IKControllerx>()) ik->flag = 1;
  if (BikerMove* b = bm.Get()) {
    if (SceneObject* c = b->cam1.Get()) c->SetActive(false);
    if (SceneObject* c = b->cam2.Get()) c->SetActive(false);
  }
  if (SceneObject* c = cam3.Get()) c->SetActive(true);
  SceneObject* spot = dpoint.Get();
  if (driver && spot) driver->SetPosition(spot->position());
  if (driver)
    if (auto* anim = driver->Get<plat::Animator>()) anim->SetBool("isDance", true);
  SceneObject* door = Door.Get();
  SceneObject* open = target.Get();
  if (door && open) door->SetRotation(open->rotation());
}

void DoorController::PhysicsStep() {
  if (pcount != precount) {
    SetText(std::to_string(pcount));
    check = 1;
  } else if (pcount != 0) {
    // A new knock-down does not reset this, so quiet steps add up across hits. From 101 on, Finale
    // runs again on each quiet step and must stay harmless to repeat.
    bcount += 1;
    if (bcount >= 101) Finale();
  }
  precount = pcount;

  if (check >= 1) {
    // A change sets check to 1 and this raises it to 2 in the same step, so the text is larger for
    // three steps and back to fsize on the fourth.
    check += 1;
    if (plat::UIText* t = ctext.Get()) t->fontSize = static_cast<float>(fsize + 7);
    if (check >= 5) {
      if (plat::UIText* t = ctext.Get()) t->fontSize = static_cast<float>(fsize);
      check = 0;
    }
  }

  if (pcount != 0) return;
  if (flag == 0) return;
  SceneObject* door = Door.Get();
  SceneObject* open = target.Get();
  if (flag >= 1) {
    flag += 1;
    if (door && open) door->SetRotation(plat::Nlerp(door->rotation(), open->rotation(), 0.2f));
    if (flag != 50) return;
    // Falls through on purpose of the count: the step that reaches 50 also takes the first closing
    // turn, so a full cycle is 97 steps, not 98.
    flag = -1;
  }
  if (flag < 0) {
    flag -= 1;
    if (door) door->SetRotation(plat::Nlerp(door->rotation(), iniRot, 0.2f));
    if (flag == -50) {
      flag = 0;
      // Nlerp covers a fifth of the remaining turn and does not land exactly, so the last step
      // sets the rest rotation and no error builds up over taps.
      if (door) door->SetRotation(iniRot);
    }
  }
}

void DoorController::DoorOut() {
  SceneObject* door = Door.Get();
  if (!door) return;
  door->SetParent(nullptr);
  if (auto* rb = door->Get<plat::RigidBody>()) {
    // Has to come before the impulse, since a kinematic body takes none.
    rb->SetKinematic(false);
    rb->AddImpulse(plat::Vec3(0.0f, 0.0f, -2.0f));
  }
}

}  // namespace game
