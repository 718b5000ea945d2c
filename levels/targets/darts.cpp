#include "levels/targets/darts.h"

#include "characters/steering.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;

// Runs the thrower's cycle of aiming, throwing and reloading, and the darts' and disc's side of a
// hit. FrameTick reads the input and leaves requests in `flag` and `hassya`; PhysicsStep carries
// them out, so bodies are pushed only in the physics step. A dart's `count` is shared between its
// own trigger and the targets that call Fresh, and whichever reacts first uses the dart up.
void DartsController::DeclareFields(plat::Fields& f) {
  f.Add("Player", Player).Required().Needs<plat::RigidBody>();
  f.Add("fj", fj).Runtime();
  f.Add("movementInput", movementInput).Runtime();
  f.Add("dir", dir).Runtime();
  f.Add("flagA", flagA).Runtime();
  f.Add("ax", ax);
  f.Add("ay", ay);
  f.Add("target", target).Required();
  f.Add("inipos", inipos).Runtime();
  f.Add("flag", flag).Runtime();
  f.Add("count", count);
  f.Add("rb", rb).Runtime();
  f.Add("hassya", hassya).Runtime();
  f.Add("tiniPos", tiniPos).Runtime();
  f.Add("isFin", isFin).Runtime();
  f.Add("canv", canv).Required();
  f.Add("targe", targe).Required();
}

void DartsController::StartHook() {
  fj = FindJoystick(scene());
  if (SceneObject* t = target.Get()) inipos = t->position();
  if (SceneObject* dart = Player.Get()) {
    rb = plat::CompRef<plat::RigidBody>(dart->Get<plat::RigidBody>());
    tiniPos = dart->position();
  }
}

void DartsController::FrameTick() {
  // The last argument holds only while aiming with no finish requested. When the call returns
  // false the pointer is not read, so `flag` keeps its last value.
  if (!SteerTick(kGatedAimSteering, fj.Get(), scene().input(), {movementInput, dir, flagA},
                 isFin == 0 && hassya == 0))
    return;
  const plat::Input& in = scene().input();
  flag = in.PointerHeld() ? 1 : 0;
  if (in.PointerReleased()) hassya = 1;
}

void DartsController::PointAtMarker(SceneObject& dart) {
  if (SceneObject* t = target.Get()) dart.LookAt(t->position());
}

void DartsController::PhysicsStep() {
  // Moving on to 2 makes the shutdown run once, while any value but 0 keeps the throwing stopped.
  if (isFin == 1) {
    if (SceneObject* c = canv.Get()) c->SetActive(false);
    if (SceneObject* t = targe.Get()) t->SetActive(false);
    isFin = 2;
    if (auto* source = object().Get<plat::ImpulseSource>()) source->Fire();
    return;
  }
  if (isFin != 0) return;
  // The rescue level's scorch may have removed the dart in hand (or a
  // missing template left none): the thrower then stands idle for good.
  SceneObject* dart = Player.Get();
  if (!dart) return;
  SceneObject* marker = target.Get();

  if (hassya == 0) {
    // The offset starts from the recorded home, not from the marker's current place, so it does
    // not build up: a `dir` of (1, 0, 0) holds the marker 3 units from home.
    if (marker) marker->SetPosition(flag == 1 ? inipos + dir * 3.0f : inipos);
    PointAtMarker(*dart);
  } else if (hassya == 1) {
    // The dart must face the marker before the push, because the impulse follows its forward
    // direction.
    PointAtMarker(*dart);
    if (plat::RigidBody* body = rb.Get()) {
      body->SetKinematic(false);
      body->AddImpulse(dart->forward() * 30.0f);
    }
    if (marker) marker->SetActive(false);
    hassya = 2;
  } else {
    // `Player` still refers to the thrown dart during the count. The throw step left 2 here, so 28
    // increments reach 30.
    ++hassya;
    if (hassya == kReload) {
      SceneObject* next = scene().Spawn("Darts", tiniPos, plat::Quat::Identity());
      Player = next;
      // The body is fetched again with each new dart; otherwise the next throw would push the old
      // one.
      rb = plat::CompRef<plat::RigidBody>(next ? next->Get<plat::RigidBody>() : nullptr);
      if (marker) marker->SetActive(true);
      if (next) PointAtMarker(*next);
      hassya = 0;
    }
  }
}

void DartsCollision::DeclareFields(plat::Fields& f) {
  f.Add("count", count);
  f.Add("animCon", animCon);
  f.Add("rc", rc).Runtime();
}

void DartsCollision::StartHook() {
  SceneObject* gc = scene().Find("GoalController");
  rc = plat::CompRef<RescueDriver>(gc ? gc->Get<RescueDriver>() : nullptr);
}

void DartsCollision::PhysicsStep() {
  if (RescueDriver* r = rc.Get())
    if (r->isFail == 1) scene().Destroy(&object());
}

void DartsCollision::TriggerEnter(SceneObject& other) {
  // Both branches test and set the same `count`, so a dart that touches a body and a head draws
  // blood once.
  if (other.CompareTag("Enemy2") && count == 0) {
    scene().Spawn("Bloodb", object().position(), plat::Quat::Identity());
    count = 1;
  }
  if (other.CompareTag("EnemyHead") && count == 0) {
    scene().Spawn("Bloodb", object().position(), plat::Quat::Identity());
    // A hit head is handed to physics: its body becomes dynamic and its collider solid.
    if (auto* body = other.Get<plat::RigidBody>()) body->SetKinematic(false);
    if (auto* sphere = other.Get<plat::SphereCollider>()) sphere->SetTrigger(false);
    count = 1;
  }
}

DartsCollision* DartsCollision::Fresh(SceneObject& other) {
  if (!other.CompareTag("darts")) return nullptr;
  auto* dart = other.Get<DartsCollision>();
  if (!dart || dart->count != 0) return nullptr;
  return dart;
}

void DiscController::DeclareFields(plat::Fields& f) {
  f.Add("speed", speed);
  f.Add("flag", flag);
}

void DiscController::PhysicsStep() {
  if (flag == 0) object().RotateSelf({0.0f, speed, 0.0f});
}

}  // namespace game
