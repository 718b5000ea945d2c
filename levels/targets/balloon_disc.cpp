/*
 * Counts down tagged balloons and plays the finale when none remain. Each counted balloon lowers
 * the total in GoalControlller, whose physics step then signals the thrower and the disc, shrinks
 * one object away and grows the present. The same burst lowers the count of an EnemyDai, which
 * glides only while that count is 0.
 */
#include "levels/targets/balloon_disc.h"

#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

void GoalControlller::DeclareFields(plat::Fields& f) {
  f.Add("Count", Count).Runtime();
  f.Add("isFin", isFin).Runtime();
  f.Add("dc", dc).Runtime();
  f.Add("disc", disc).Runtime();
  f.Add("dai", dai).Required();
  f.Add("check", check).Runtime();
  f.Add("present", present).Required();
  f.Add("iniSca", iniSca).Runtime();
}

void GoalControlller::StartHook() {
  // Counts by tag, while bursts subtract by type 0. The two must agree: a tagged loose balloon
  // would keep Count above 0 for good.
  Count = static_cast<int32_t>(scene().FindAllWithTag("balloon").size());
  SceneObject* thrower = scene().Find("TargetController");
  dc = plat::CompRef<DartsController>(thrower ? thrower->Get<DartsController>() : nullptr);
  SceneObject* d = scene().Find("Dai");
  disc = plat::CompRef<DiscController>(d ? d->Get<DiscController>() : nullptr);
  if (SceneObject* p = present.Get()) {
    // The size must be saved before the scale is zeroed, since it is the limit for the later
    // growth.
    iniSca = p->localScale().x;
    p->SetLocalScale(Vec3::Zero());
  }
}

void GoalControlller::PhysicsStep() {
  SceneObject* d = dai.Get();
  SceneObject* p = present.Get();
  if (Count == 0) {
    if (isFin == 0) {
      isFin = 1;
      if (DartsController* t = dc.Get()) t->isFin = 1;
      if (DiscController* s = disc.Get()) s->flag = 1;
    } else if (d) {
      // Starts the step after isFin is set. From scale 1, 29 steps of 0.9 bring it below 0.05.
      d->SetLocalScale(d->localScale() * 0.9f);
      if (d->localScale().x < 0.05f) {
        d->SetActive(false);
        if (check == 0) check = 1;
      }
    }
  }
  if (check == 1) {
    const Vec3 at = d ? d->position() : Vec3::Zero();
    scene().Spawn("MagicSmoke", at, plat::Quat::Identity());
    check = 2;
    scene().Spawn("LightEffect", at, plat::Quat::Identity());
    return;
  }
  if (check >= 2) {
    if (check == 2 && p) p->SetLocalScale(Vec3::One());
    ++check;
    // Doubling starts from 1 and stops at the first power of two not below iniSca: for 5 it goes
    // 2, 4, 8. A value of 1 or less leaves the present at 1.
    if (p && p->localScale().x < iniSca) p->SetLocalScale(p->localScale() * 2.0f);
  }
}

void BallonnController::DeclareFields(plat::Fields& f) {
  f.Add("type", type);
  f.Add("Baby", Baby);
  f.Add("gc", gc).Runtime();
  f.Add("ed", ed);
}

void BallonnController::StartHook() {
  if (type != 0) return;
  SceneObject* g = scene().Find("GoalController");
  gc = plat::CompRef<GoalControlller>(g ? g->Get<GoalControlller>() : nullptr);
}

void BallonnController::TriggerEnter(SceneObject& other) {
  DartsCollision* dart = DartsCollision::Fresh(other);
  if (!dart) return;
  if (type == 0) {
    if (GoalControlller* g = gc.Get()) g->Count -= 1;
    // An enemy starting at 0 glides until the first burst makes it -1; one starting at 2 would
    // wait for two bursts.
    if (EnemyDai* e = ed.Get()) e->count -= 1;
  }
  const Vec3 at = object().position();
  scene().Destroy(&object());
  scene().Spawn("HitB", at, plat::Quat::Identity());
  scene().Spawn("Pop", at, plat::Quat::Identity());
  dart->count = 1;
}

void EnemyDai::DeclareFields(plat::Fields& f) {
  f.Add("target", target).Required();
  f.Add("count", count);
}

void EnemyDai::PhysicsStep() {
  if (count != 0) return;
  SceneObject* t = target.Get();
  if (!t) return;
  // Moves at most 0.5 per step, so 10 units take 20 steps, while the rotation closes about a fifth
  // of its remaining gap each time.
  object().SetPosition(plat::MoveTowards(object().position(), t->position(), 0.5f));
  object().SetRotation(plat::Nlerp(object().rotation(), t->rotation(), 0.2f));
}

}  // namespace game
