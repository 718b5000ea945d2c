#include "levels/targets/rakka_controller.h"

#include "levels/targets/catch_controller.h"
#include "levels/targets/faller_controller.h"
#include "platform/scene/scene.h"

namespace game {

// Wanders a circle between random points until its countdown runs low, then settles the drop in a
// single step. The triggers keep `check` current, the drop reads it once, and `fs` stores the
// verdict for the later steps. The faller and the catcher are told the result through their own
// controllers.
void RakkaController::DeclareFields(plat::Fields& f) {
  f.Add("target", target).Runtime();
  f.Add("buffer", buffer);
  f.Add("iniPos", iniPos).Runtime();
  f.Add("speed", speed);
  f.Add("faller", faller).Required().Needs<FallerController>();
  f.Add("count", count).Runtime();
  f.Add("check", check).Runtime();
  f.Add("fs", fs).Runtime();
  f.Add("Police", Police).Required().Needs<Controller>();
  f.Add("sr", sr).Runtime();
}

plat::Vec3 RakkaController::DrawTarget() {
  // Two statements: the x draw must come before the z draw.
  const float x = scene().random().RangeFloat(-7.0f, 7.0f);
  const float z = scene().random().RangeFloat(iniPos.z - 10.0f, iniPos.z + 10.0f);
  return {x, object().position().y, z};
}

void RakkaController::StartHook() {
  // Must be set before DrawTarget, which centres the z range on it.
  iniPos = object().position();
  target = DrawTarget();
  sr = plat::CompRef<plat::SpriteRenderer>(object().Get<plat::SpriteRenderer>());
}

void RakkaController::PhysicsStep() {
  buffer -= 1;
  plat::SceneObject& self = object();
  // The countdown drops before the test, so a `buffer` of 100 gives 89 wandering steps and the
  // drop on the 90th.
  if (buffer >= 11) {
    self.SetPosition(plat::MoveTowards(self.position(), target, speed * 0.5f));
    if (plat::Distance(self.position(), target) < 0.2f) target = DrawTarget();
  } else if (count == 0) {
    // Only the picture is hidden; the object stays, because its position still holds the catcher
    // below.
    if (plat::SpriteRenderer* s = sr.Get()) s->enabled = false;
    const plat::Vec3 here = self.position();
    plat::SceneObject* f = faller.Get();
    // The faller is placed before FinSuc, which shifts it sideways from this spot.
    if (f) f->SetPosition({here.x, 10.0f, here.z});
    count += 1;
    FallerController* fc = f ? f->Get<FallerController>() : nullptr;
    if (check != 0) {
      fs = 2;
      if (fc) fc->FinSuc();
    } else {
      fs = 1;
      if (fc) fc->FinFal();
    }
  }
  // Repeats on every step after a catch, pinning the catcher to the circle's x and z at its own
  // height.
  if (fs == 2) {
    if (plat::SceneObject* p = Police.Get()) {
      if (Controller* c = p->Get<Controller>()) c->FinSuc();
      const plat::Vec3 here = self.position();
      p->SetPosition({here.x, p->position().y, here.z});
    }
  }
}

void RakkaController::TriggerEnter(plat::SceneObject& other) {
  if (other.CompareTag("Player")) check = 1;
}

void RakkaController::TriggerExit(plat::SceneObject& other) {
  if (other.CompareTag("Player")) check = 0;
}

}  // namespace game
