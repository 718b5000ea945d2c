/*
 * Plays each tap as a hammer strike. FrameTick only records the tap in flag; PhysicsStep then lets
 * Aim choose the target, flies the hammer there, fires the impulse and the spawn, and brings it
 * back to the pose saved by StartHook. Nothing moves until isStart is 1, and a non-zero isFin
 * overrides the whole cycle.
 */
#include "levels/action/hammer_controller.h"

#include <limits>

#include "levels/action/mouse_controller.h"
#include "platform/scene/log.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void HammerController::DeclareFields(plat::Fields& f) {
  f.Add("ham", ham).Required();
  f.Add("iniPos", iniPos).Runtime();
  f.Add("iniRot", iniRot).Runtime();
  f.Add("tarRot", tarRot).Runtime();
  f.Add("target", target);
  f.Add("flag", flag).Runtime();
  f.Add("mainCamera", mainCamera).Required();
  f.Add("isStart", isStart).Runtime();
  f.Add("iniSca", iniSca).Runtime();
  f.Add("scaEn", scaEn).Runtime();
  f.Add("isFin", isFin).Runtime();
  f.Add("cloth", cloth);
  f.Add("point", point);
  f.Add("mc", mc);
}

void HammerController::StartHook() {
  SceneObject* h = ham.Get();
  if (h) {
    iniPos = h->position();
    iniRot = h->rotation();
  }
  if (SceneObject* pose = scene().Find("tarRot")) tarRot = pose->rotation();
  if (h) {
    // The full scale has to be read before it is zeroed, because PopIn grows toward it and uses it
    // to decide when to stop.
    iniSca = h->localScale();
    // Hidden until the mouse's intro arms it.
    h->SetLocalScale(Vec3::Zero());
  }
}

void HammerController::FrameTick() {
  // Re-aims from wherever the hammer is, even mid-strike or mid-return.
  if (isStart == 1 && scene().input().PointerPressed()) flag = 1;
}

void HammerController::PhysicsStep() {
  SceneObject* h = ham.Get();
  if (!h) return;
  if (isFin != 0) {
    h->SetPosition(plat::MoveTowards(h->position(), iniPos, 2.5f));
    h->SetRotation(plat::Nlerp(h->rotation(), iniRot, 0.5f));
    // Shrinks by a tenth each step, so about 12% of the size is left after 20 steps.
    h->SetLocalScale(h->localScale() * 0.9f);
    return;
  }
  if (isStart != 1) return;
  if (scaEn == 0) PopIn(*h);

  switch (flag) {
    case 3:
      h->SetPosition(plat::MoveTowards(h->position(), iniPos, 2.5f));
      h->SetRotation(plat::Nlerp(h->rotation(), iniRot, 0.5f));
      h->SetLocalScale(h->localScale() * 0.975f);
      if (h->localScale().x >= iniSca.x) h->SetLocalScale(iniSca);
      if (plat::Distance(h->position(), iniPos) < 0.5f) flag = 0;
      break;
    case 2:
      h->SetPosition(plat::MoveTowards(h->position(), target, 6.5f));
      h->SetRotation(plat::Nlerp(h->rotation(), tarRot, 0.5f));
      // The swelling compounds for as long as the flight lasts: a target 16 units away takes three
      // steps (6.5, 6.5, 3), which scales the hammer by 2.5^3 = 15.625.
      h->SetLocalScale(h->localScale() * 2.5f);
      if (plat::Distance(h->position(), target) < 0.5f) {
        flag = 3;
        GenImp();
        GenHit();
      }
      break;
    case 1:
      Aim();
      break;
    default:
      break;
  }
}

void HammerController::PopIn(SceneObject& h) {
  if (h.localScale().x < iniSca.x) {
    // Zero cannot grow by multiplication, hence the seed. With iniSca.x at 1, the steps give 0.15,
    // 0.225 and so on to about 1.14 on the sixth, and the seventh ends the growth.
    if (h.localScale().x == 0.0f) h.SetLocalScale({0.1f, 0.1f, 0.1f});
    h.SetLocalScale(h.localScale() * 1.5f);
  } else {
    // The growth may overshoot on its last step; this snaps it back.
    scaEn = 1;
    h.SetLocalScale(iniSca);
  }
}

void HammerController::Aim() {
  plat::Camera* cam = mainCamera.Get();
  // Without a camera flag stays 1, so the tap remains pending.
  if (!cam) return;
  Vec3 origin, direction;
  // The pointer is read now, in the physics step, so the ray follows a pointer that has moved
  // since the tap.
  cam->ScreenPointToRay(scene().input().PointerPosition(), scene().settings().screenSize, origin,
                        direction);
  plat::RaycastHit hit;
  // Empty sky keeps the tap pending; the next step casts again.
  if (!scene().physics().Raycast(origin, direction, std::numeric_limits<float>::infinity(), hit))
    return;
  SceneObject& struck = hit.collider->object();
  if (struck.CompareTag("deformer")) {
    scene().WriteLog(plat::Log::Describe(struck));
    scene().WriteLog(plat::Log::Describe(hit.point));
    // The target sits one unit above the surface: a hit at (2, 0, 3) gives (2, 1, 3).
    target = Vec3{hit.point.x, hit.point.y + 1.0f, hit.point.z};
  }
  // Any other surface still strikes, at the previous target.
  flag = 2;
}

void HammerController::GenImp() {
  if (auto* source = object().Get<plat::ImpulseSource>()) source->Fire();
}

void HammerController::GenHit() { scene().Spawn("Impact", target, plat::Quat::Identity()); }

}  // namespace game
