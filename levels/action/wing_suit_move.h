#pragma once
// The wingsuit flyer. It stands for 30 steps, runs to the jump gate, leaps,
// rises and sinks on a counted curve and then glides ever faster while the
// player steers it up, down and sideways. Rings arm up to three bombs; an
// obstacle throws the flyer as a ragdoll; the goal starts the slow-motion
// finale, and the core sets off a huge explosion during it.

#include "characters/ragdoll_members.h"
#include "platform/scene/component.h"
#include "platform/scene/components.h"
#include "platform/core/handle.h"

namespace game {

class WingSuitMove : public plat::Behaviour {
  PLAT_COMPONENT(WingSuitMove)
 public:
  int32_t flag = 0;   // 0 during the run-up, 1 after the jump gate
  int32_t count = 0;  // steps since the start, or since the gate
  plat::CompRef<plat::Animator> animCon;
  float speed = 0.0f;
  float gspeed = 0.0f;  // vertical factor after the gate: rises, then falls
  int32_t rakka = 0;    // 1 once the rise has turned into a fall
  float max = 0.0f;     // the glide stops speeding up above this
  plat::CompRef<plat::Joystick> fj;
  plat::Vec2 movementInput;
  plat::Vec3 dir;  // (horizontal, vertical, 0): steering along world x and y
  int32_t flagA = 0;
  float ax = 0.0f;  // scene values nothing reads
  float ay = 0.0f;
  float ispeed = 0.0f;  // the starting speed; steering does not grow with the glide
  plat::CompRef<DiverRagdoll> dr;
  int32_t isDead = 0;
  plat::ObjectRef cam1;  // flight view
  plat::ObjectRef cam2;  // crash view
  plat::ObjectRef cam3;  // only ever switched off
  plat::ObjectRef cam4;  // goal view
  plat::ObjectRef cam5;  // final view
  int32_t isStay = 0;  // 1 once the vertical motion has stopped
  int32_t isGoal = 0;
  plat::ObjectRef Wings;
  plat::ObjectRef Roots;
  plat::ObjectRef s1;  // shown at the goal
  plat::ObjectRef s2;
  plat::Vec3 iniOff1;  // scene values nothing reads
  plat::Vec3 iniOff2;
  int32_t ccount = 0;   // rings flown through, up to 3
  int32_t scount = 0;   // finale flight steps
  int32_t gcount = 0;   // 1 after the first goal contact
  plat::ObjectRef Bomb1;
  plat::ObjectRef Bomb2;
  plat::ObjectRef Bomb3;
  int32_t ggcount = 0;  // core countdown while 1 or more
  plat::ObjectRef t1;   // shown while gliding
  plat::ObjectRef t2;
  float kspeed = 0.0f;
  float corecount = 0.0f;  // the core explosion's scale is 200 times this
  plat::ObjectRef t3;      // shown at the first ring
  plat::ObjectRef t4;
  plat::ObjectRef Hakuryoku;  // hidden for good at start
  float diso = 0.0f;          // strength of the drift once steering stops
  plat::Vec3 pre;             // the last steering direction, for the drift

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void FrameTick() override;
  void PhysicsStep() override;
  void TriggerEnter(plat::SceneObject& other) override;

  void GenImp();

 private:
  void FinaleStep();
  void Crash();
  void ThroughRing(plat::SceneObject& ring);
  void ReachGoal();
  void SetBool(const char* name, bool value);
};

}  // namespace game
