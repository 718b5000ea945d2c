/*
 * Runs the flight as phases chosen in PhysicsStep: the finale if isGoal is set, nothing if isDead
 * is set, otherwise the run-up or, once flag is 1, the leap and glide. FrameTick only turns input
 * into dir, flagA and diso, which the glide consumes. TriggerEnter moves the flight between
 * phases, and count, scount and ggcount time what happens inside them.
 */
#include "levels/action/wing_suit_move.h"

#include "characters/steering.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace game {

using plat::SceneObject;
using plat::Vec3;

namespace {

// A bomb the core has removed stays removed, even within the step that
// removed it (removal itself waits for the end of the step).
SceneObject* LiveBomb(const plat::ObjectRef& ref) {
  SceneObject* o = ref.Get();
  return o && !o->destroyPending() ? o : nullptr;
}

// How much of the release drift survives each glide step once the stick
// is let go.
constexpr float kDriftFade = 0.9f;

}  // namespace

void WingSuitMove::DeclareFields(plat::Fields& f) {
  f.Add("flag", flag).Runtime();
  f.Add("count", count).Runtime();
  f.Add("animCon", animCon).FromOwnObject();
  f.Add("speed", speed);
  f.Add("gspeed", gspeed).Runtime();
  f.Add("rakka", rakka).Runtime();
  f.Add("max", max);
  f.Add("fj", fj).Runtime();
  f.Add("movementInput", movementInput).Runtime();
  f.Add("dir", dir).Runtime();
  f.Add("flagA", flagA).Runtime();
  f.Add("ax", ax);
  f.Add("ay", ay);
  f.Add("ispeed", ispeed).Runtime();
  f.Add("dr", dr).FromOwnObject();
  f.Add("isDead", isDead).Runtime();
  f.Add("cam1", cam1).Required().Needs<plat::Camera>();
  f.Add("cam2", cam2).Required().Needs<plat::Camera>();
  f.Add("cam3", cam3);
  f.Add("cam4", cam4).Required().Needs<plat::Camera>();
  f.Add("cam5", cam5).Required().Needs<plat::Camera>();
  f.Add("isStay", isStay).Runtime();
  f.Add("isGoal", isGoal).Runtime();
  f.Add("Wings", Wings).Required();
  f.Add("Roots", Roots).Required();
  f.Add("s1", s1).Required();
  f.Add("s2", s2).Required();
  f.Add("iniOff1", iniOff1);
  f.Add("iniOff2", iniOff2);
  f.Add("ccount", ccount).Runtime();
  f.Add("scount", scount).Runtime();
  f.Add("gcount", gcount).Runtime();
  f.Add("Bomb1", Bomb1).Required().Needs<plat::RigidBody>();
  f.Add("Bomb2", Bomb2).Required().Needs<plat::RigidBody>();
  f.Add("Bomb3", Bomb3).Required().Needs<plat::RigidBody>();
  f.Add("ggcount", ggcount).Runtime();
  f.Add("t1", t1).Required();
  f.Add("t2", t2).Required();
  f.Add("kspeed", kspeed).Runtime();
  f.Add("corecount", corecount).Runtime();
  f.Add("t3", t3).Required();
  f.Add("t4", t4).Required();
  f.Add("Hakuryoku", Hakuryoku);
  f.Add("diso", diso).Runtime();
  f.Add("pre", pre).Runtime();
}

void WingSuitMove::StartHook() {
  // FinaleStep multiplies this by 200, so the core explosion gets 180 times its spawned scale.
  corecount = 0.9f;
  SetActive(s1, false);
  SetActive(s2, false);
  animCon = plat::CompRef<plat::Animator>(object().Get<plat::Animator>());
  gspeed = 1.0f;
  // Must be copied before the glide raises speed, as steering is scaled by this starting value.
  ispeed = speed;
  fj = FindJoystick(scene());
  dr = plat::CompRef<DiverRagdoll>(object().Get<DiverRagdoll>());
  for (const plat::ObjectRef* r : {&cam2, &cam3, &cam4, &cam5, &Bomb1, &Bomb2, &Bomb3, &t1, &t2,
                                   &t3, &t4})
    SetActive(*r, false);
  kspeed = 1.0f;
  SetActive(Hakuryoku, false);
  diso = 0.0f;
}

void WingSuitMove::SetBool(const char* name, bool value) {
  if (plat::Animator* a = animCon.Get()) a->SetBool(name, value);
}

void WingSuitMove::FrameTick() {
  SteerTick(kFlightSteering, fj.Get(), scene().input(), {movementInput, dir, flagA});
  const float h = dir.x;
  if (dir.x == 0.0f && dir.y == 0.0f) {
    SetBool("isRight", false);
    SetBool("isLeft", false);
    flagA = 0;
    return;
  }
  flagA = 1;
  if (h > 0.3f) {
    SetBool("isLeft", false);
    SetBool("isRight", true);
  } else {
    SetBool("isRight", false);
    // Compared in double: a stick at exactly -0.3 (a hair beyond it in
    // single precision) counts as left, while exactly 0.3 is not right.
    SetBool("isLeft", static_cast<double>(h) < -0.3);
  }
  // Steering keeps the drift at full strength. The early return above skips this, which lets
  // PhysicsStep fade it once the stick is centred.
  diso = 1.0f;
}

void WingSuitMove::PhysicsStep() {
  // Tested before isDead, so a crash after the goal does not stop the finale.
  if (isGoal != 0) {
    FinaleStep();
    return;
  }
  if (isDead != 0) return;
  count += 1;
  SceneObject& self = object();
  if (flag == 0) {
    if (count == 30) SetBool("isRun", true);
    if (count >= 30) self.Translate(self.forward() * speed * 0.2f);
    return;
  }

  // gspeed starts at 1 and shrinks by 5% a step to about 0.397 after 18 steps. Step 19 still
  // rises, then flips the sign, and the fall grows by 5% a step until it passes -2. Step 53 makes
  // the last vertical move and sets isStay. Steering aside, that is a rise of about 3.7 and a sink
  // of about 10.6.
  if (isStay == 0) self.Translate(Vec3::Up() * gspeed * 0.3f);
  if (gspeed > 0.4f) {
    gspeed *= 0.95f;
  } else {
    if (rakka == 0) {
      gspeed = -gspeed;
      rakka = 1;
    }
    if (gspeed > -2.0f) {
      gspeed *= 1.05f;
    } else {
      isStay = 1;
    }
  }

  if (count <= 9) {
    self.Translate(self.forward() * speed * 0.2f);
    return;
  }
  if (count <= 20) return;  // the hang: only up or down

  // The test comes before the growth, so speed can end up to 1% above max.
  if (speed < max) speed *= 1.01f;
  SetActive(t1, true);
  SetActive(t2, true);
  self.Translate(self.forward() * speed * 0.2f * kspeed);
  if (flagA == 1) {
    self.Translate(dir * 0.15f * ispeed * kspeed);
    pre = dir;
  } else {
    // Drifts along the last steered direction. From 1, diso falls below 0.05 after 29 steps and is
    // cut to 0, for a total drift of about 9.5 full steering steps.
    self.Translate(pre * 0.15f * ispeed * diso);
    diso *= kDriftFade;
    if (diso < 0.05f) diso = 0.0f;
  }
}

void WingSuitMove::FinaleStep() {
  SceneObject& self = object();
  // The countdown holds the flyer still and pauses scount. It starts at 1, so the explosion comes
  // 19 finale steps later, and resetting ggcount to 0 lets the flight go on. A core contact before
  // the goal waits here, since only the finale counts it.
  if (ggcount >= 1) {
    ggcount += 1;
    if (ggcount == 20) {
      const Vec3 at = self.position();
      if (SceneObject* core = scene().Spawn("Corex", at, plat::Quat::Identity()))
        core->SetLocalScale(core->localScale() * (200.0f * corecount));
      scene().Spawn("Explosionx", at, plat::Quat::Identity());
      ggcount = 0;
    }
    return;
  }
  self.Translate(self.forward() * speed * 1.25f);
  if (SceneObject* w = Wings.Get()) w->RotateSelf({0.0f, 0.0f, 10.0f});
  scount += 1;
  // Ends the half speed that ReachGoal set.
  if (scount == 80) scene().SetTimeScale(1.0f);
}

void WingSuitMove::TriggerEnter(SceneObject& other) {
  if (other.CompareTag("Gate")) {
    SetBool("isJump", true);
    flag = 1;
    // The leap, hang and glide are timed from the gate, so the run-up's steps must not count
    // towards them.
    count = 0;
  }
  if (other.CompareTag("Circle")) ThroughRing(other);
  if (other.CompareTag("object")) Crash();
  if (other.CompareTag("Core")) {
    ggcount = 1;
    for (const plat::ObjectRef* b : {&Bomb1, &Bomb2, &Bomb3})
      if (SceneObject* bomb = LiveBomb(*b)) scene().Destroy(bomb);
    for (const plat::ObjectRef* c : {&cam1, &cam2, &cam3, &cam4, &cam5}) SetActive(*c, false);
  }
  if (other.CompareTag("Goal")) ReachGoal();
}

void WingSuitMove::ThroughRing(SceneObject& ring) {
  SceneObject& self = object();
  if (SceneObject* ember = scene().Spawn("Ember", self.position(), plat::Quat::Identity()))
    ember->SetParent(&self);
  const plat::ObjectRef* bomb = nullptr;
  if (ccount == 0) {
    ccount = 1;
    bomb = &Bomb1;
  } else if (ccount == 1) {
    ccount = 2;
    bomb = &Bomb2;
  } else if (ccount == 2) {
    ccount = 3;
    bomb = &Bomb3;
  }
  // From the fourth ring on there is no bomb left to show, so only the ember appears and the ring
  // is removed. The smoke comes even if the bomb itself is gone.
  if (bomb) {
    if (SceneObject* b = LiveBomb(*bomb)) b->SetActive(true);
    scene().Spawn("Smokexxx", self.position(), plat::Quat::Identity());
    if (ccount == 1) {
      SetActive(t3, true);
      SetActive(t4, true);
    }
  }
  scene().Destroy(&ring);
}

// Wings, Roots and the bombs are detached so that they no longer move with the flyer. Bombs that
// no ring has shown yet are detached too, but stay hidden.
void WingSuitMove::Crash() {
  if (SceneObject* w = Wings.Get()) w->SetParent(nullptr);
  if (SceneObject* r = Roots.Get()) r->SetParent(nullptr);
  isDead = 1;
  SetActive(cam1, false);
  SetActive(cam2, true);
  if (DiverRagdoll* rag = dr.Get()) rag->PushRug();
  for (const plat::ObjectRef* r : {&s1, &s2, &t1, &t2, &t3, &t4}) SetActive(*r, false);
  for (const plat::ObjectRef* b : {&Bomb1, &Bomb2, &Bomb3}) {
    SceneObject* bomb = LiveBomb(*b);
    if (!bomb) continue;
    bomb->SetParent(nullptr);
    if (auto* rb = bomb->Get<plat::RigidBody>()) rb->SetKinematic(false);
  }
}

void WingSuitMove::ReachGoal() {
  scene().WriteLog("OOOOOOO");
  SetActive(t1, false);
  SetActive(t2, false);
  SetActive(s1, true);
  SetActive(s2, true);
  // The first contact starts the finale in slow motion under cam4. Later ones switch to cam5;
  // gcount stays at 1, so repeating them changes nothing more.
  if (gcount == 0) {
    SetBool("isGoal", true);
    isGoal = 1;
    scene().SetTimeScale(0.5f);
    SetActive(cam1, false);
    SetActive(cam2, false);
    SetActive(cam3, false);
    SetActive(cam4, true);
    SetActive(cam5, false);
    gcount = 1;
    scene().WriteLog("OOOOOOs");
  } else if (gcount == 1) {
    for (const plat::ObjectRef* c : {&cam1, &cam2, &cam3, &cam4}) SetActive(*c, false);
    SetActive(cam5, true);
    scene().WriteLog("OOOOOOss");
  }
}

void WingSuitMove::GenImp() {
  if (auto* source = object().Get<plat::ImpulseSource>()) source->Fire();
}

}  // namespace game
