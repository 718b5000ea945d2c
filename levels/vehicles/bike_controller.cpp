#include "levels/vehicles/bike_controller.h"

#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

// Rides a bike in through two points, then loops it along its path until it hits a moving door.
// `kens` selects the stage and `flag` tells cruising from crashed within the last one. The crash
// itself happens in TriggerEnter, after which PhysicsStep only counts steps and restores the time
// scale.
void BikeController::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag);
  f.Add("bm", bm).Required();
  f.Add("biker", biker).Required();
  f.Add("speed", speed);
  f.Add("dc", dc).Required();
  f.Add("inipos", inipos).Runtime();
  f.Add("smoke", smoke).Required();
  f.Add("kens", kens);
  f.Add("inipos1", inipos1).Required();
  f.Add("inirot", inirot).Runtime();
  f.Add("inipos2", inipos2).Required();
  f.Add("kcount", kcount);
  f.Add("scount", scount);
}

void BikeController::StartHook() {
  if (SceneObject* p = inipos2.Get()) inipos = p->position();
  inirot = object().rotation();
}

bool BikeController::Approach(const plat::ObjectRef& point, float step) {
  SceneObject* p = point.Get();
  if (!p) return false;
  SceneObject& bike = object();
  const Vec3 here = bike.position();
  const Vec3 there = p->position();
  bike.LookAt(here + (there - here) * 0.2f);
  bike.Translate(bike.forward() * step);
  // The steps used, 0.05 and 0.07, are shorter than the 0.2 wide arrival zone, so a straight ride
  // cannot jump over it. A missing point returns false and holds the bike in its stage.
  return plat::Distance(bike.position(), there) < 0.1f;
}

void BikeController::PhysicsStep() {
  switch (kens) {
    case 0:
      kcount += 1;
      // Approach moves the bike, so the count is tested first: from 0, the bike waits 80 steps and
      // moves on the 81st.
      if (kcount >= 81 && Approach(inipos1, 0.05f)) kens = 1;
      break;
    case 1:
      if (Approach(inipos2, 0.07f)) {
        kens = 2;
        // The approach turned the bike, so its starting rotation is restored to set the cruise
        // direction.
        object().SetRotation(inirot);
      }
      break;
    case 2:
      if (flag == 0) {
        object().Translate(object().forward() * (speed * 0.075f));
        if (object().position().z < -8.0f) object().SetPosition(inipos);
      } else if (flag == 1) {
        scount += 1;
        if (scount >= 20) scene().SetTimeScale(1.0f);
      }
      break;
    default:
      break;
  }
}

void BikeController::TriggerEnter(SceneObject& other) {
  if (!other.CompareTag("Door")) return;
  DoorController* door = dc.Get();
  // The door only wrecks the bike while its `flag` is 1 to 10; at other values the bike passes
  // through.
  if (!door || door->flag < 1 || door->flag > 10) return;
  SceneObject& bike = object();
  scene().Spawn("Hit", bike.position());
  scene().Spawn("Smokex", bike.position());
  if (SceneObject* s = smoke.Get()) s->SetActive(false);
  // Stops the cruise and starts the count towards normal time.
  flag = 1;
  if (auto* shake = bike.Get<plat::ImpulseSource>()) shake->Fire();
  if (auto* box = bike.Get<plat::BoxCollider>()) box->SetTrigger(false);
  auto* rb = bike.Get<plat::RigidBody>();
  if (rb) rb->SetKinematic(false);
  // One draw serves both pushes, so the bike always gets twice the rider's: 19.8 gives 39.6 and
  // 19.8.
  const float r = scene().random().RangeFloat(19.7f, 20.0f);
  if (rb) rb->AddImpulse(Vec3(2.0f * r, 0.0f, 0.0f));
  // The rider is detached before the push so that it flies on its own instead of following the
  // bike.
  if (SceneObject* b = biker.Get()) b->SetParent(nullptr);
  if (BikerMove* rider = bm.Get()) rider->PushRug(Vec3(r, 0.0f, 0.0f));
}

}  // namespace game
