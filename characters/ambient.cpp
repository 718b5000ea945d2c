/*
 * Applies one small change per physics step to a prop: a turn, a copied position, a move forward
 * or a texture shift. The behaviours share no state and keep no timers. Where one works through a
 * reference or a component, a null result skips that step.
 */
#include "characters/ambient.h"

#include "platform/scene/components.h"
#include "platform/scene/scene.h"

namespace game {

void HeliController::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("Propera", Propera).Required();
}

void HeliController::PhysicsStep() {
  if (plat::SceneObject* p = Propera.Get()) p->RotateSelf({0.0f, 10.0f, 0.0f});
}

void HeadPosLock::DeclareFields(plat::Fields& f) { f.Add("head", head).Required(); }

void HeadPosLock::PhysicsStep() {
  if (plat::SceneObject* h = head.Get()) object().SetPosition(h->position());
}

void Enemy3::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("speed", speed);
}

void Enemy3::PhysicsStep() {
  if (flag != 0) {
    object().SetRotation(plat::Quat::Euler(0.0f, 180.0f, 0.0f));
    return;
  }
  // The distance is per step, not scaled by the step's length: speed 2 moves 0.2 of forward's
  // length each time.
  object().Translate(object().forward() * 0.1f * speed);
}

void ScrollShader::DeclareFields(plat::Fields& f) { f.Add("m_uvSpeed", m_uvSpeed); }

void ScrollShader::PhysicsStep() {
  // Each object draws with its own copy of the material, so only this
  // renderer's texture moves.
  plat::MeshRenderer* r = object().Get<plat::MeshRenderer>();
  if (!r) return;
  const float dt = scene().fixedStep();
  r->textureOffset.y += m_uvSpeed * dt;
}

}  // namespace game
