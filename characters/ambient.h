#pragma once
// Props that keep moving on their own, one physics step at a time: a spinning
// propeller, an object pinned to a head, a walker that turns around when told
// to, a scrolling texture, and two behaviours kept on scene objects that do
// nothing at all.

#include "platform/scene/component.h"
#include "platform/core/handle.h"

namespace game {

// Spins `Propera` 10 degrees about its own y axis per physics step, so in
// slow motion the blades slow down with everything else.
class HeliController : public plat::Behaviour {
  PLAT_COMPONENT(HeliController)
 public:
  int32_t flag = 0;  // kept from the scene; nothing reads it
  plat::ObjectRef Propera;

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
};

// Puts its own object where `head` is, every step, unsmoothed; the rotation
// stays its own.
class HeadPosLock : public plat::Behaviour {
  PLAT_COMPONENT(HeadPosLock)
 public:
  plat::ObjectRef head;

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
};

// Walks along its own forward until another behaviour sets `flag`; from then
// on it stands facing world backward (-z) for good.
class Enemy3 : public plat::Behaviour {
  PLAT_COMPONENT(Enemy3)
 public:
  int32_t flag = 0;
  float speed = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
};

// Slides the main texture of its own renderer along v at `m_uvSpeed` units per
// second of game time. The offset is never wrapped: the texture repeats.
class ScrollShader : public plat::Behaviour {
  PLAT_COMPONENT(ScrollShader)
 public:
  void DeclareFields(plat::Fields& f) override;
  void PhysicsStep() override;
  float uvSpeed() const { return m_uvSpeed; }

 private:
  float m_uvSpeed = 1.0f;
};

// Carried by props in the level scenes; they have no fields and no work.
class RotatePro : public plat::Behaviour {
  PLAT_COMPONENT(RotatePro)
};

class PresentRotate : public plat::Behaviour {
  PLAT_COMPONENT(PresentRotate)
};

}  // namespace game
