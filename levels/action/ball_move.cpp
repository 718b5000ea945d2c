#include "levels/action/ball_move.h"

#include <cmath>

#include "platform/scene/physics.h"
#include "platform/core/random.h"
#include "platform/scene/scene.h"

namespace game {

using plat::Vec3;

void ballMove::DeclareFields(plat::Fields& f) {
  f.Add("isHold", isHold);
  f.Add("isHayya", isHayya);
  f.Add("moveDir", moveDir);
  f.Add("speed", speed).Runtime();
  f.Add("r1", r1);
}

void ballMove::StartHook() {
  speed = 0.75f;
  if (plat::SceneObject* trail = r1.Get()) trail->SetActive(false);
}

void ballMove::PhysicsStep() {
  if (isHayya != 1) return;
  if (moveDir == Vec3::Zero()) {
    // The launch step only picks the direction; the flight starts next step.
    moveDir = object().forward() * speed;
    if (plat::SceneObject* trail = r1.Get()) trail->SetActive(true);
    return;
  }
  object().Translate(moveDir * speed);
}

void ballMove::TriggerEnter(plat::SceneObject& other) {
  if (!other.CompareTag("wall")) return;
  const Vec3 n = other.up();
  const Vec3 d = moveDir;
  // |n.d|, not n.d: a ball already moving along n (away from the wall's
  // face) is pushed further that way instead of being turned back. The
  // result is not renormalised, so bounces change the ball's speed.
  moveDir = d + 2.0f * std::fabs(plat::Dot(n, d)) * n;
  const float r = scene().random().RangeFloat(-0.2f, 0.2f);
  moveDir.y = object().position().y > 40.0f ? -2.0f : r;
}

void FootballController::DeclareFields(plat::Fields& f) {
  f.Add("iniPos", iniPos).Runtime();
  f.Add("flag", flag).Runtime();
}

void FootballController::StartHook() { iniPos = object().position(); }

void FootballController::Hold(int32_t from) {
  if (plat::RigidBody* rb = object().Get<plat::RigidBody>()) rb->SetKinematic(true);
  object().SetPosition(iniPos);
  flag = from;
}

void FootballController::PhysicsStep() {
  if (object().position().y < -1.0f) {
    Hold(2);
    return;
  }
  if (flag >= 1) {
    ++flag;
    if (flag == 10) {
      flag = 0;
      if (plat::RigidBody* rb = object().Get<plat::RigidBody>()) rb->SetKinematic(false);
    }
  }
}

void FootballController::TriggerEnter(plat::SceneObject& other) {
  if (other.CompareTag("Goal")) Hold(1);
}

}  // namespace game
