/*
 * Moves wandering runners and the props that get pulled in. Run holds the shared motion and asks
 * the virtual NewTarget for the next point, so EnemContX changes the area by overriding that one
 * method. Touching "Sent" ends the wandering of an EnemContX and starts the sinking of a Hikikomi.
 */
#include "levels/vehicles/runners.h"

#include "characters/ragdoll_members.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void EnemCont::DeclareWanderFields(plat::Fields& f) {
  f.Add("animCon", animCon).Runtime();
  f.Add("buffer", buffer).Runtime();
  f.Add("speed", speed).Runtime();
  f.Add("rand", rand).Runtime();
  f.Add("x", x).Runtime();
  f.Add("z", z).Runtime();
  f.Add("randBuffer", randBuffer).Runtime();
}

void EnemCont::DeclareFields(plat::Fields& f) { DeclareWanderFields(f); }

void EnemCont::NewTarget() {
  plat::Random& r = scene().random();
  x = r.RangeFloat(-5.0f, 5.0f);
  z = r.RangeFloat(-5.0f, 5.0f);
  const Vec3 p = object().position();
  // The offset is taken from the current position, so the area moves along with the runner and has
  // no outer limit.
  rand = {p.x + x, p.y, p.z + z};
  randBuffer = r.RangeInt(10, 100);
}

void EnemCont::StartHook() {
  speed = 1.0f;
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  // Must come before LookAt below, which would otherwise face the zero vector.
  NewTarget();
  if (plat::Animator* a = animCon.Get()) a->SetBool("isRun", true);
  object().LookAt(rand);
}

void EnemCont::Run() {
  ++buffer;
  // A new target comes on arrival or when time is up. The farthest one, about 7.07 away, needs 48
  // steps at 0.15, so a short randBuffer cuts the run off early: with 10, on the 11th call.
  if (buffer > randBuffer || plat::Distance(object().position(), rand) < 0.1f) {
    buffer = 0;
    NewTarget();
  }
  object().SetPosition(plat::MoveTowards(object().position(), rand, 0.15f));
  object().LookAt(rand);
}

void EnemCont::PhysicsStep() { Run(); }

void EnemContX::DeclareFields(plat::Fields& f) {
  DeclareWanderFields(f);
  f.Add("isFin", isFin).Runtime();
}

void EnemContX::NewTarget() {
  plat::Random& r = scene().random();
  x = r.RangeFloat(-6.0f, 6.0f);
  z = r.RangeFloat(-6.0f, 6.0f);
  rand = {x, object().position().y, z};
  randBuffer = r.RangeInt(10, 100);
}

void EnemContX::PhysicsStep() {
  // Once collapsed, Run would drag the object on while its ragdoll lies down.
  if (isFin != 0) return;
  Run();
}

void EnemContX::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("Sent")) return;
  if (RugCon* rag = object().Get<RugCon>()) rag->SetRagdoll(true);
  isFin = 1;
}

void Hikikomi::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag).Runtime();
  f.Add("temp", temp).Runtime();
}

void Hikikomi::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("Sent") || flag != 0) return;
  flag = 1;
  // Kinematic, so gravity and contacts do not fight the position set by each step.
  if (auto* rb = object().Get<plat::RigidBody>()) rb->SetKinematic(true);
  temp = other.ref();
}

void Hikikomi::PhysicsStep() {
  if (flag != 1) return;
  object().SetLocalScale(object().localScale() * 0.999f);
  object().RotateSelf({0.0f, 10.0f, 0.0f});
  // A catcher that is gone leaves the prop where it is, still spinning.
  SceneObject* sent = temp.Get();
  if (!sent) return;
  // Height is the prop's own while x and z are the catcher's, so it jumps to the catcher's axis at
  // once and follows it. Starting level with the catcher, it needs about 200 steps to sink 10
  // units, by when its scale is near 0.82.
  object().SetPosition({sent->position().x, object().position().y - 0.05f, sent->position().z});
  if (object().position().y < sent->position().y - 10.0f) scene().Destroy(&object());
}

}  // namespace game
