#include "levels/vehicles/truck2.h"

#include "platform/scene.h"

namespace game {

void Truck2::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("iniPos", iniPos).Runtime();
  f.Add("target", target).Runtime();
  f.Add("count", count);
  f.Add("cam1", cam1);
  f.Add("ragdollRigidbodies", ragdollRigidbodies).Runtime();
  f.Add("childs", childs);
  f.Add("x", x);
  f.Add("y", y);
  f.Add("z", z);
  f.Add("cam2", cam2);
  f.Add("dflag", dflag);
  f.Add("dcount", dcount);
  f.Add("e3", e3);
  f.Add("fflag", fflag);
  f.Add("ecount", ecount);
}

void Truck2::StartHook() {
  ragdollRigidbodies = CollectBodies(object());
  SetRagdoll(false);
  iniPos = object().position();
  target = object().position() + plat::Vec3(0.0f, 0.0f, 10.0f);
}

void Truck2::SetRagdoll(bool isEnabled) { SwitchBodiesKinematicOnly(ragdollRigidbodies, isEnabled); }

void Truck2::PushRug() {
  SetRagdoll(true);
  plat::Random& r = scene().random();
  x = r.RangeFloat(-5.0f, 5.0f);
  y = r.RangeFloat(0.0f, 5.0f);
  z = r.RangeFloat(-10.0f, -5.0f);
  for (const plat::ObjectRef& c : childs)
    if (plat::SceneObject* o = c.Get()) o->SetParent(nullptr);
  PushBodies(ragdollRigidbodies, plat::Vec3(x, y, z) * 10.0f);
}

}  // namespace game
