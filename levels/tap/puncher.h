#pragma once
// The punch level: each tap throws the next of six punches while the
// opponent reels, two echo figures replay the two punches before it and the
// passers-by slow to a fifth; a short moment after the release all is back.

#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class Walker : public plat::Behaviour {
  PLAT_COMPONENT(Walker)
 public:
  plat::CompRef<plat::Animator> animCon;
  int32_t flag = 0;      // 1 slowed
  float speeed = 0.0f;   // 1 normal, 0.2 slowed; also the playback speed

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
};

class Car : public plat::Behaviour {
  PLAT_COMPONENT(Car)
 public:
  int32_t flag = 0;  // 1 slowed
  float speed = 0.0f;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
};

class Puncher : public plat::Behaviour {
  PLAT_COMPONENT(Puncher)
 public:
  int32_t pcount = 0;  // the next punch, 0..5
  plat::CompRef<plat::Animator> animCon;
  plat::CompRef<plat::Animator> enimCon;  // the opponent
  int32_t flagA = 0;   // 1 while held after a press
  plat::CompRef<plat::ParticleEffect> ps;  // carried, not read
  plat::ObjectRef z1;
  plat::ObjectRef z2;
  plat::ObjectRef z3;  // carried, not read
  int32_t zcount = 0;  // steps since the release
  plat::CompRef<Walker> walker;
  plat::CompRef<Car> car;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;

 private:
  void Slow(int32_t flag);
};

class HitEffect : public plat::Behaviour {
  PLAT_COMPONENT(HitEffect)
 public:
  float x = 0.0f;  // carried, not read
  float y = 0.0f;  // carried, not read

  void DeclareFields(plat::Fields& f) override;
  void TriggerEnter(plat::SceneObject& other) override;
};

}  // namespace game
