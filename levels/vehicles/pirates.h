#pragma once
// The pirate level: three boats generated one after another; a boat that
// strikes a rock throws its pirate and bounces back, one that strikes a wall
// throws its pirate only; a boat that has sunk shrinks away and is removed.

#include "characters/ragdoll_members.h"
#include "platform/scene/component.h"
#include "platform/core/handle.h"
#include "platform/scene/physics.h"

namespace game {

class GenPirates : public plat::Behaviour {
  PLAT_COMPONENT(GenPirates)
 public:
  int32_t num = 0;     // carried, not read
  int32_t buffer = 0;  // steps since the last spawn check
  int32_t count = 0;   // removed boats, counted down from 0
  int32_t countx = 0;  // spawn calls made
  plat::ObjectRef point1;
  plat::ObjectRef point2;
  plat::ObjectRef point3;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
  void genPirates();
};

class boatController : public plat::Behaviour {
  PLAT_COMPONENT(boatController)
 public:
  plat::CompRef<RugConRider> rc;
  plat::CompRef<plat::RigidBody> rigid;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void TriggerEnter(plat::SceneObject& other) override;
  void genImp();
};

class BoatDetect : public plat::Behaviour {
  PLAT_COMPONENT(BoatDetect)
 public:
  plat::ObjectRef rider;  // carries a RugCon

  void DeclareFields(plat::Fields& f) override;
  void TriggerEnter(plat::SceneObject& other) override;
};

class PiratesEnd : public plat::Behaviour {
  PLAT_COMPONENT(PiratesEnd)
 public:
  plat::ObjectRef parent;  // the boat's root
  int32_t life = 0;
  int32_t check = 0;  // 1 once sunk
  plat::CompRef<GenPirates> pe;

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;
};

}  // namespace game
