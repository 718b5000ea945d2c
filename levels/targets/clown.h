#pragma once
// The clown level: a cuffed clown before the spinning disc. The first fresh
// dart in the detector frees him: the disc stops, the thrower shuts down with
// a shake, the cuffs burst off, the daylight goes out under a new sky, and
// the clown runs to "target" and dances while two more objects come on.

#include <cstdint>

#include "levels/targets/darts.h"
#include "platform/scene/component.h"
#include "platform/scene/fields.h"
#include "platform/core/handle.h"

namespace game {

class ClownController;

class DetectController : public plat::Behaviour {
  PLAT_COMPONENT(DetectController)
 public:
  plat::CompRef<ClownController> cc;
  plat::CompRef<DiscController> dc;
  plat::CompRef<DartsController> dartc;
  int32_t count = 0;  // scene value, not read

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void TriggerEnter(plat::SceneObject& other) override;
};

class ClownController : public plat::Behaviour {
  PLAT_COMPONENT(ClownController)
 public:
  int32_t flag = 0;  // 0 cuffed, 1 break due, 2 running, 3 dancing
  plat::CompRef<plat::Animator> animCon;
  plat::ObjectRef target;
  plat::Vec3 targetPos;
  plat::ObjectRef tejo1, tejo2;  // the cuff pieces
  plat::ObjectRef l1, l2;        // shown when the dance begins
  int32_t count = 0;             // cuff countdown, from 1 at the break
  plat::ObjectRef DL;            // the daylight
  plat::Material sky;            // the sky installed at the break

  void DeclareFields(plat::Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;

 private:
  void Break();
};

}  // namespace game
