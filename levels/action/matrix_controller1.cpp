/*
 * Runs a timed shooting sequence and the bullets it spawns. MatrixController1 counts buffer down
 * through the scripted events, then counts gbuffer up to repeat the shots. A Bullet moves itself
 * until its life runs out or it touches something tagged "Player", when it calls PushRagdoll on
 * the figure.
 */
#include "levels/action/matrix_controller1.h"

#include "levels/action/matrix_controller.h"
#include "platform/scene/log.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void MatrixController1::DeclareFields(plat::Fields& f) {
  f.Add("cam1", cam1);
  f.Add("cam2", cam2).Required();
  f.Add("cam3", cam3).Required();
  f.Add("buffer", buffer);
  f.Add("FirePoint", FirePoint).Required();
  f.Add("gbuffer", gbuffer).Runtime();
}

void MatrixController1::PhysicsStep() {
  // Compared before it is lowered, so each event fires once, on the step the
  // countdown passes its value.
  if (buffer == 351) {
    if (SceneObject* c = cam2.Get()) c->SetActive(false);
  } else if (buffer == 201) {
    if (SceneObject* c = cam3.Get()) c->SetActive(false);
    if (SceneObject* at = FirePoint.Get()) scene().Spawn("bullet", at->position());
    gbuffer = 1;
  } else if (buffer == 31) {
    if (SceneObject* gun = scene().Find("gunCam")) gun->SetActive(false);
  }
  --buffer;
  if (gbuffer >= 1) {
    // This also runs on the step of the first shot, so the first "bulletx" follows 148 steps later
    // and the others 149 apart.
    ++gbuffer;
    if (gbuffer == 150) {
      if (SceneObject* at = FirePoint.Get()) scene().Spawn("bulletx", at->position());
      gbuffer = 1;
    }
  }
}

void Bullet::DeclareFields(plat::Fields& f) {
  f.Add("life", life).Runtime();
  f.Add("target", target).Runtime();
}

void Bullet::StartHook() {
  life = 1000;
  target = plat::ObjectRef(scene().Find("Player"));
}

void Bullet::PhysicsStep() {
  object().RotateSelf({0.0f, 0.0f, 20.0f});
  object().Translate(object().forward() * -0.05f);
  --life;
  if (life < 0) scene().Destroy(&object());
}

void Bullet::TriggerEnter(SceneObject& other) {
  scene().WriteLog(plat::Log::Describe(other));
  if (!other.CompareTag("Player")) return;
  // The controller is looked up on the figure, while the push goes to the object actually touched.
  if (SceneObject* figure = target.Get())
    if (matrixController* mc = figure->Get<matrixController>()) mc->PushRagdoll(other);
  // Done before Destroy, so a gunCam riding on the bullet is no longer its child when the bullet
  // goes.
  if (SceneObject* gun = scene().Find("gunCam")) gun->SetParent(nullptr);
  scene().Destroy(&object());
}

}  // namespace game
