#pragma once
// The deformer levels' toys: bend a mesh with the stick, steer a small
// object about, ripple a wave with a held tap or a slider, and swell a bulge
// that shoots an object forward as it fades. They only read and write the
// deformers' parameters; the renderer bends the meshes.
//
// All five share the same leading fields (the steering block), declared in
// the same order; most use only a few of them.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class DeformerToy : public plat::Behaviour {
 public:
  plat::CompRef<plat::Joystick> fj;
  plat::Vec2 movementInput;
  plat::Vec3 dir;
  float speed = 0.0f;
  int32_t flagA = 0;
  float ax = 0.0f;
  float ay = 0.0f;

 protected:
  void DeclareLeading(plat::Fields& f);
  plat::Vec3 moveDirection;  // declared with the block; nothing uses it
};

// Bends the bend deformer on its own object 3 degrees a step, left or right
// with the stick, while the angle is inside -90..90.
class BendController : public DeformerToy {
  PLAT_COMPONENT(BendController)
 public:
  void DeclareFields(plat::Fields& f) override { DeclareLeading(f); }
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
};

// The toys that follow with a start position and a first-input flag.
class PlacedToy : public DeformerToy {
 public:
  plat::Vec3 initPos;
  int32_t check = 0;  // 1 once the first input has put the object at initPos

 protected:
  void DeclarePlaced(plat::Fields& f);
};

// The joystick mover of the family: it stays where the scene put it until
// the first input, which snaps it back to its start, then turns and advances.
class MagController : public PlacedToy {
  PLAT_COMPONENT(MagController)
 public:
  void DeclareFields(plat::Fields& f) override { DeclarePlaced(f); }
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
};

// The toys driven by a value that a held pointer charges.
class ChargedToy : public PlacedToy {
 public:
  int32_t tflag = 0;      // 1 while a charge is held
  float sabun = 0.0f;     // the driven value
  float tempz = 0.0f;     // the charge being built
  float gensoku = 0.0f;   // decay factor, itself shrinking every step
  plat::CompRef<plat::WaveDeformer> wave;
  float speedwave = 0.0f;
  float inispe = 0.0f;

 protected:
  void DeclareCharged(plat::Fields& f);
  // A press cuts the driven value to nothing and starts a new charge.
  void OnPress();
};

// Hold to flatten the wave and charge it; release to set the wave length to
// the charge and let it die away, the wave slowing as it does.
class WaveController : public ChargedToy {
  PLAT_COMPONENT(WaveController)
 public:
  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
};

// The wave length creeps toward the on-screen slider, 0.05 a step, and rests
// once it is within 1 of it.
class WaveControllerx : public ChargedToy {
  PLAT_COMPONENT(WaveControllerx)
 public:
  plat::CompRef<plat::Slider> sliderx;
  float temp = 0.0f;  // slider value minus wave length, last step

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
};

// Hold to charge (the "Button" rattles), release to grow a bulge to the
// charge; as it fades, `magne` shoots forward, and it goes home at rest.
class WaveControllerz : public ChargedToy {
  PLAT_COMPONENT(WaveControllerz)
 public:
  plat::CompRef<plat::BulgeDeformer> bd;
  plat::CompRef<plat::SineDeformer> sine;
  float tempx = 0.0f;  // the level the bulge grows to, 0..1
  plat::ObjectRef magne;
  plat::Vec3 inipo;
  plat::ObjectRef button;
  plat::Vec3 bpos;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
};

}  // namespace game
