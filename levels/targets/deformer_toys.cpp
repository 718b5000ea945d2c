#include "levels/targets/deformer_toys.h"

#include "characters/magneto.h"
#include "characters/steering.h"
#include "platform/scene/scene.h"

namespace game {

// Drives deformer parameters and small movers from the stick, a slider or a held pointer.
// FrameTick gathers input and PhysicsStep applies it, with the fields between them as the only
// link. The Declare helpers chain from the base outward, so the shared fields come first and in
// one order, and each toy adds its own after them. In the charged toys a press clears the driven
// value, holding builds `tempz`, and release hands that charge to the physics step.
void DeformerToy::DeclareLeading(plat::Fields& f) {
  f.Add("fj", fj).Runtime();
  f.Add("movementInput", movementInput).Runtime();
  f.Add("dir", dir).Runtime();
  f.Add("speed", speed);
  f.Add("moveDirection", moveDirection).Runtime();
  f.Add("flagA", flagA).Runtime();
  f.Add("ax", ax).Runtime();
  f.Add("ay", ay).Runtime();
}

void PlacedToy::DeclarePlaced(plat::Fields& f) {
  DeclareLeading(f);
  f.Add("initPos", initPos).Runtime();
  f.Add("check", check).Runtime();
}

// The inherited `wave`, `speedwave` and `inispe` are left to the subclasses, because
// WaveControllerz declares other fields between them.
void ChargedToy::DeclareCharged(plat::Fields& f) {
  DeclarePlaced(f);
  f.Add("tflag", tflag).Runtime();
  f.Add("sabun", sabun).Runtime();
  f.Add("tempz", tempz).Runtime();
  f.Add("gensoku", gensoku).Runtime();
}

void ChargedToy::OnPress() {
  sabun = 0.0f;
  // The previous release wore down both the speed and the decay factor, so each press starts them
  // afresh.
  speedwave = inispe;
  gensoku = 1.0f;
  if (tflag == 0) tflag = 1;
}

// --- BendController

void BendController::StartHook() { fj = FindJoystick(scene()); }

void BendController::FrameTick() {
  SteerTick(kGroundSteering, fj.Get(), scene().input(), {movementInput, dir, flagA});
}

// From 0 the angle lands exactly on 90 after 30 steps, and the test then holds it there.
void BendController::PhysicsStep() {
  if (flagA != 1) return;
  plat::BendDeformer* bend = object().Get<plat::BendDeformer>();
  if (!bend) return;
  // Tested before the change: from 89 one more step reaches 92.
  if (dir.x > 0.0f && bend->angle < 90.0f) {
    bend->angle += 3.0f;
  } else if (dir.x < 0.0f && bend->angle > -90.0f) {
    bend->angle -= 3.0f;
  }
}

// --- MagController

void MagController::StartHook() {
  initPos = object().position();
  fj = FindJoystick(scene());
}

void MagController::FrameTick() {
  SteerTick(kGroundSteering, fj.Get(), scene().input(), {movementInput, dir, flagA});
  // Comes after SteerTick because it works from the input values that call handles.
  PlaceOnFirstInput(object(), movementInput, initPos, check, flagA);
}

void MagController::PhysicsStep() {
  if (flagA != 1) return;
  TurnAndAdvance(object(), dir, kMagControllerTurnRate, speed, scene().fixedStep(), ax, ay);
}

// --- WaveController

void WaveController::DeclareFields(plat::Fields& f) {
  DeclareCharged(f);
  f.Add("wave", wave).Required();
  f.Add("speedwave", speedwave).Runtime();
  f.Add("inispe", inispe).Runtime();
}

void WaveController::StartHook() {
  fj = FindJoystick(scene());
  gensoku = 1.0f;
  // The scene's own wave speed is kept as the value OnPress goes back to; without a wave it stays
  // 0.
  if (plat::WaveDeformer* w = wave.Get()) inispe = w->speed;
  speedwave = inispe;
}

void WaveController::FrameTick() {
  const plat::Input& in = scene().input();
  if (in.PointerPressed()) OnPress();
  if (in.PointerHeld() && tflag == 1) {
    // The charge counts frames, not seconds: 12 held frames give 12, and 20 or more give 20.
    if (tempz < 20.0f) tempz += 1.0f;
  }
  if (in.PointerReleased()) {
    if (tflag == 1) tflag = 0;
    sabun = tempz;
    tempz = 0.0f;
  }
}

void WaveController::PhysicsStep() {
  plat::WaveDeformer* w = wave.Get();
  if (sabun > 0.0f) {
    // The factor shrinks as well as the value, so the fade starts slowly and gathers pace: a
    // charge of 20 is about 19 after 100 steps and about 12.7 after 300.
    gensoku = gensoku * 0.99999f;
    sabun = sabun * gensoku;
    speedwave = speedwave * 0.99f;
    if (w) w->speed = speedwave;
  }
  // Written on every step, even at 0, which is what keeps the wave flat while the pointer is held.
  if (w) w->SetWaveLength(sabun);
}

// --- WaveControllerx

void WaveControllerx::DeclareFields(plat::Fields& f) {
  DeclareCharged(f);
  f.Add("wave", wave).Required();
  f.Add("speedwave", speedwave).Runtime();
  f.Add("inispe", inispe).Runtime();
  f.Add("sliderx", sliderx).Required();
  f.Add("temp", temp).Runtime();
}

void WaveControllerx::PhysicsStep() {
  plat::WaveDeformer* w = wave.Get();
  const plat::Slider* s = sliderx.Get();
  if (!w || !s) return;
  // The dead band of 1 is far wider than the 0.05 step, so the length cannot swing back and forth.
  // With the slider at 5 and a length of 3 it creeps up to about 4 and rests.
  temp = s->value - w->waveLength();
  if (temp - 1.0f > 0.0f) {
    w->SetWaveLength(w->waveLength() + 0.05f);
  } else if (temp + 1.0f < 0.0f) {
    w->SetWaveLength(w->waveLength() - 0.05f);
  }
}

// --- WaveControllerz

void WaveControllerz::DeclareFields(plat::Fields& f) {
  DeclareCharged(f);
  f.Add("wave", wave);
  f.Add("bd", bd).Required();
  f.Add("sine", sine).Required();
  f.Add("speedwave", speedwave).Runtime();
  f.Add("inispe", inispe).Runtime();
  f.Add("tempx", tempx).Runtime();
  f.Add("magne", magne).Required();
  f.Add("inipo", inipo).Runtime();
  f.Add("button", button).Runtime();
  f.Add("bpos", bpos).Runtime();
}

void WaveControllerz::StartHook() {
  fj = FindJoystick(scene());
  gensoku = 1.0f;
  if (const plat::SineDeformer* s = sine.Get()) inispe = s->amplitude;
  if (const plat::SceneObject* m = magne.Get()) inipo = m->position();
  button = plat::ObjectRef(scene().Find("Button"));
  // A missing button is only noted, since FrameTick checks for it before each use and the charge
  // works without it.
  if (const plat::SceneObject* b = button.Get()) {
    bpos = b->position();
  } else {
    scene().Note("missing: " + object().path() +
                 ": WaveControllerz.button: no object named \"Button\"");
  }
}

void WaveControllerz::FrameTick() {
  const plat::Input& in = scene().input();
  plat::SceneObject* b = button.Get();
  if (in.PointerPressed()) OnPress();
  if (in.PointerHeld() && tflag == 1) {
    if (b) scene().tweens().ShakePosition(*b, {1.0f, 3.0f, 10, 90.0f, false, true});
    if (tempz < 15.0f) tempz += 0.1f;
  }
  if (in.PointerReleased()) {
    if (tflag == 1) tflag = 0;
    // Scales the charge to 0..1, so a `tempz` of 6 becomes a level of 0.4. A full charge takes
    // about 150 held frames.
    tempx = tempz / 15.0f;
    tempz = 0.0f;
    if (b) {
      scene().tweens().ShakeScale(*b, {0.5f, 1.5f, 10, 90.0f, false, true});
      // Returns the button to its recorded place, whatever offset the rattle left.
      b->SetPosition(bpos);
    }
  }
}

void WaveControllerz::PhysicsStep() {
  plat::SceneObject* m = magne.Get();
  // Growth adds 0.025 a step, about 40 steps for a full charge. On reaching the level, `tempx` is
  // cleared so that the fading value does not count as growth again.
  if (sabun < tempx) {
    sabun += 0.025f;
  } else {
    tempx = 0.0f;
    if (sabun > 0.0f) {
      gensoku = gensoku * 0.9999f;
      sabun = sabun * gensoku;
      if (m) m->Translate(m->forward() * 0.5f);
    } else {
      sabun = 0.0f;
      gensoku = 1.0f;
      // Reached once `sabun` is 0. A new press zeroes it too, so pressing during the flight also
      // brings `magne` home.
      if (m) m->SetPosition(inipo);
    }
  }
  if (plat::BulgeDeformer* d = bd.Get()) d->factor = sabun;
}

}  // namespace game
