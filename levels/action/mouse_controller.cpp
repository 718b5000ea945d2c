/*
 * Drives two objects as one mouse: the controller object, which steers and receives triggers, and
 * the visible model `mouse`, which later copies its pose. PhysicsStep picks the phase from flags,
 * with isFail ahead of isEn, and isEn ahead of the intro and the wandering. TriggerEnter raises
 * isFail and isEn; IntroStep raises isOp and isStart as it hides the model. The later phases rely
 * on the height and the model scale that StartHook saves.
 */
#include "levels/action/mouse_controller.h"

#include "levels/action/hammer_controller.h"
#include "levels/action/mouse_scale.h"
#include "platform/scene/scene.h"

namespace game {

using plat::Quat;
using plat::SceneObject;
using plat::Vec3;

namespace {
// Shows the model at 0.5 when it was hidden at scale zero, then grows it
// by `factor` while it is below `full`; true when it is already full size.
bool GrowModel(SceneObject& model, const Vec3& full, float factor) {
  // Scale zero cannot grow by multiplication, so a hidden model needs a start value. With full.x
  // at 1 and factor 1.5, the first call gives 0.75, the second 1.125 and the third returns true.
  if (model.localScale().x <= 0.0f) model.SetLocalScale({0.5f, 0.5f, 0.5f});
  if (model.localScale().x < full.x) {
    model.SetLocalScale(model.localScale() * factor);
    return false;
  }
  return true;
}

void PlaceAt(SceneObject* o, const SceneObject& pose) {
  if (!o) return;
  o->SetPosition(pose.position());
  o->SetRotation(pose.rotation());
}
}  // namespace

void MouseController::DeclareFields(plat::Fields& f) {
  f.Add("randX", randX).Runtime();
  f.Add("randZ", randZ).Runtime();
  f.Add("iniy", iniy).Runtime();
  f.Add("inix", inix);
  f.Add("iniz", iniz);
  f.Add("target", target).Runtime();
  f.Add("speed", speed);
  f.Add("mouse", mouse).Required().Needs<plat::Animator>().Needs<MouseScale>();
  f.Add("mnimCon", mnimCon).Runtime();
  f.Add("isStart", isStart).Runtime();
  f.Add("isOp", isOp).Runtime();
  f.Add("oCount", oCount).Runtime();
  f.Add("iniPos", iniPos).Runtime();
  f.Add("mg", mg).Required();
  f.Add("mcheck", mcheck).Runtime();
  f.Add("mbuffer", mbuffer).Runtime();
  f.Add("hc", hc).Runtime();
  f.Add("isEn", isEn).Runtime();
  f.Add("cam2", cam2).Required();
  f.Add("cam1", cam1).Required();
  f.Add("cam3", cam3).Required();
  f.Add("inisca", inisca).Runtime();
  f.Add("isDie", isDie).Runtime();
  f.Add("lasPos", lasPos);
  f.Add("cloth", cloth).Required();
  f.Add("point", point);
  f.Add("head", head).Required();
  f.Add("clothx", clothx).Required().Needs<plat::Animator>();
  f.Add("temp", temp).Runtime();
  f.Add("dia", dia).Required();
  f.Add("isFail", isFail).Runtime();
  f.Add("goal", goal);
  f.Add("mag", mag).Required();
  f.Add("ms", ms).Runtime();
  f.Add("stype", stype);
  f.Add("scount", scount).Runtime();
  f.Add("c1", c1);
  f.Add("c2", c2);
  f.Add("cheese", cheese);
  f.Add("mtarget", mtarget);
  f.Add("gcheck", gcheck).Runtime();
}

void MouseController::SetTarget() {
  // The x range stays centred on inix, but z starts from the controller's current position, so
  // successive targets lead the wandering along positive z.
  randX = scene().random().RangeFloat(inix - 5.0f, inix + 5.0f);
  const float z = object().position().z;
  randZ = scene().random().RangeFloat(z + 0.05f, z + 2.0f);
  target = Vec3{randX, iniy, randZ};
}

void MouseController::SetMouseBool(const char* name, bool value) {
  if (plat::Animator* a = mnimCon.Get()) a->SetBool(name, value);
}

// The order matters: iniy and iniPos are read before the controller is lowered by 3, so the
// targets and the later rise use the original height. inisca is read before IntroStep shrinks and
// hides the model, because GrowModel needs the full size.
void MouseController::StartHook() {
  SceneObject* player = scene().Find("PlayerController");
  hc = plat::CompRef<HammerController>(player ? player->Get<HammerController>() : nullptr);
  iniy = object().position().y;
  SetTarget();
  SceneObject* model = mouse.Get();
  mnimCon = plat::CompRef<plat::Animator>(model ? model->Get<plat::Animator>() : nullptr);
  iniPos = object().position();
  object().SetPosition({iniPos.x, iniPos.y - 3.0f, iniPos.z});
  if (plat::MagnetDeformer* d = mg.Get()) d->factor = 0.0f;
  if (model) inisca = model->localScale();
  SetActive(clothx, false);
  SetActive(cam3, false);
  oCount = -90;
  ms = plat::CompRef<MouseScale>(model ? model->Get<MouseScale>() : nullptr);
  if (stype != 0) SetActive(dia, false);
}

void MouseController::PhysicsStep() {
  if (isFail != 0) {
    EscapeStep();
    EscapeTail();
    return;
  }
  if (isEn != 0) {
    HitStep();
  } else {
    if (isOp == 0) IntroStep();
    // Also on the very step that ends the intro.
    if (isStart == 1) WanderStep();
  }
  if (isDie == 1) DazedStep();
}

void MouseController::IntroStep() {
  oCount += 1;
  SceneObject* model = mouse.Get();
  plat::MagnetDeformer* deformer = mg.Get();
  if (oCount == -75) SetMouseBool("isRun", true);
  if (oCount >= -75 && oCount <= 25) {
    if (model) model->Translate(model->forward() * 0.1f);
    if (oCount == -20) SetActive(cam2, false);
  }
  if (oCount < 26) return;

  // The creep: the model sinks and shrinks under the cloth while the
  // deformer swells to 0.5, holds for 30 steps and falls back to 0.
  if (mcheck == 0 && deformer) {
    // Four additions of 0.125 reach 0.5 at oCount 29. The hold counts from 30 to 59, and the fall
    // starts within that last step and reaches 0 at 62.
    if (deformer->factor < 0.5f) {
      deformer->factor += 0.125f;
    } else {
      mbuffer += 1;
      if (mbuffer == 30) mcheck = 1;
    }
  }
  SetMouseBool("isWalk", true);
  if (model) {
    model->Translate(model->forward() * 0.065f);
    model->SetLocalScale(model->localScale() * 0.9995f);
    model->Translate(Vec3::Up() * -0.0075f);
  }
  // Climbs back the 3 units StartHook took off: at 0.08 a step this needs 38 steps, so the
  // controller arrives at oCount 63, before the wandering starts at 80.
  object().SetPosition(plat::MoveTowards(object().position(), iniPos, 0.08f));
  if (mcheck == 1 && deformer) {
    deformer->factor = deformer->factor > 0.0f ? deformer->factor - 0.125f : 0.0f;
  }
  if (stype == 0 && oCount >= 50) SetActive(dia, false);
  // Runs once, because isOp then keeps PhysicsStep out of this method.
  if (oCount >= 80) {
    isOp = 1;
    if (deformer) {
      deformer->factor = 0.0f;
      deformer->enabled = false;
    }
    isStart = 1;
    if (model) model->SetLocalScale(Vec3::Zero());
    if (HammerController* h = hc.Get()) h->isStart = 1;
  }
}

void MouseController::WanderStep() {
  SceneObject& o = object();
  const Quat look = Quat::LookRotation(target - o.position(), Vec3::Up());
  // The turn limit is a rate times the step length, while speed is already a distance per step.
  // Turning first lets the move use the new heading.
  o.SetRotation(plat::RotateTowards(o.rotation(), look, 600.0f * scene().fixedStep()));
  o.Translate(o.forward() * speed);
  if (plat::Distance(o.position(), target) < 0.6f) SetTarget();
}

// Timed by scount from the hit on. clothx shows from the first step and cloth goes at step 20, or
// 25 in the non-zero variant, so the two overlap until then.
void MouseController::HitStep() {
  const int32_t n = stype != 0 ? 25 : 20;
  SceneObject* flip = clothx.Get();
  if (flip) {
    if (plat::Animator* a = flip->Get<plat::Animator>()) a->SetBool("isMeku", true);
  }
  scount += 1;
  if (flip) flip->SetActive(true);
  if (scount == n) SetActive(cloth, false);
  if (scount >= 40) {
    SceneObject* h = head.Get();
    // isDie is 0 only on the first pass, at step 40, so the stars spawn once. Without a head there
    // are none, yet isDie still rises and DazedStep starts in the same physics step.
    if (isDie == 0 && h) temp = plat::ObjectRef(scene().Spawn("Stars", h->position(), Quat::Identity()));
    isDie = 1;
    // The stars follow the head for the rest of the level.
    if (SceneObject* stars = temp.Get(); stars && h) stars->SetPosition(h->position());
  }
}

// The intro left the model at scale zero, so it reappears here at the controller's pose. For a
// full scale of 1, factor 1.125 takes 6 steps and 1.05 takes 15.
void MouseController::DazedStep() {
  SceneObject* model = mouse.Get();
  if (!model) return;
  PlaceAt(model, object());
  // Not clamped: the last growth step may overshoot by one factor.
  GrowModel(*model, inisca, stype != 0 ? 1.05f : 1.125f);
}

// Sets the cameras on each escape step, so EscapeTail has to run afterwards: in the other order
// its switching off of cam3 would be undone.
void MouseController::EscapeStep() {
  SetActive(cam3, true);
  SetActive(cam2, false);
  SetActive(cam1, false);
  if (stype != 0) {
    if (isFail == 1 || isFail == 2) {
      EscapeToWayPoint();
    } else if (isFail == 3) {
      EscapeToCheese();
    }
  } else {
    EscapeToGoal();
  }
}

void MouseController::EscapeToWayPoint() {
  SceneObject* wayPoint = (isFail == 1 ? c1 : c2).Get();
  if (!wayPoint) return;
  const Vec3 p{wayPoint->position().x, -0.8f, wayPoint->position().z};
  SceneObject* model = mouse.Get();
  if (model) GrowModel(*model, inisca, 1.5f);
  SceneObject& o = object();
  o.SetPosition(plat::MoveTowards(o.position(), p, 0.1f));
  PlaceAt(model, o);
  if (isFail == 1) {
    if (SceneObject* m = mag.Get()) m->SetPosition(o.position());
  }
  o.LookAt(p);
  SetMouseBool("isWalk", false);
  SetMouseBool("isRun", true);
  // With moves of 0.1, an approach from further off ends with 0.1 to 0.2 left, so the stage
  // changes before the point is reached. isFail goes from 1 to 2, then to 3 for the cheese.
  if (plat::Distance(o.position(), p) < 0.2f) isFail += 1;
}

void MouseController::EscapeToCheese() {
  SceneObject* model = mouse.Get();
  // gcheck makes the jump to the pose happen once. After it the model moves without the
  // controller, and its scale is left alone here, so MouseScale can shrink it.
  if (gcheck == 0) {
    if (SceneObject* pose = mtarget.Get()) {
      PlaceAt(&object(), *pose);
      PlaceAt(model, *pose);
    }
    gcheck = 1;
    SetMouseBool("isBack", true);
  } else if (model) {
    // From the step after the pose on, so the cheese joins the model where
    // the pose put it.
    if (SceneObject* c = cheese.Get()) c->SetParent(model);
    model->Translate(Vec3::Forward() * 0.075f);
  }
}

void MouseController::EscapeToGoal() {
  SceneObject* model = mouse.Get();
  if (model && GrowModel(*model, inisca, 1.5f)) SetActive(dia, true);
  SceneObject& o = object();
  o.Translate(o.forward() * 0.2f);
  PlaceAt(model, o);
  if (isFail == 1) {
    if (SceneObject* m = mag.Get()) m->SetPosition(o.position());
    // One turn toward the goal; after that the mouse runs straight on.
    if (SceneObject* g = goal.Get()) o.LookAt(g->position());
    SetMouseBool("isWalk", false);
    SetMouseBool("isRun", true);
    // Stage 2 keeps the controller moving along its forward direction. PlaceAt ran before the
    // turn, so the model shows the new heading one step later.
    isFail = 2;
  }
}

void MouseController::EscapeTail() {
  if (plat::MagnetDeformer* d = mg.Get()) {
    if (d->factor < 0.5f) d->factor += 0.25f;
  }
  if (MouseScale* s = ms.Get(); s && s->isFin == 1) SetActive(cam3, false);
}

void MouseController::TriggerEnter(SceneObject& other) {
  if (other.CompareTag("ham")) {
    SceneObject& o = object();
    scene().Spawn("Hit", o.position(), Quat::Identity());
    if (HammerController* h = hc.Get()) h->isFin = 1;
    scene().WriteLog("END");
    SetMouseBool("isDeath", true);
    const Vec3 p = o.position();
    o.SetPosition({p.x, -0.45f, p.z});
    isEn = 1;
    if (SceneObject* blood = scene().Spawn("bloodx", {p.x, -0.46f, p.z}, Quat::Identity()))
      blood->SetRotation(Quat::Euler(90.0f, 0.0f, 0.0f));
  }
  if (other.CompareTag("end")) isFail = 1;
}

}  // namespace game
