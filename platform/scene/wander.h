#pragma once
// Moves its object from one random point of an area to the next, facing
// where it goes: a prop that roams on its own (the runners' hole), with no
// behaviour of a character on it. The object is placed directly, not pushed
// through physics; give a body on it `isKinematic`.

#include "platform/scene/component.h"
#include "platform/core/math.h"

namespace plat {

class Wander : public Behaviour {
  PLAT_COMPONENT(Wander)
 public:
  Vec3 center;                  // of the area, in world space; the height is the object's own
  Vec2 halfSize{6.0f, 6.0f};    // the area's half width (x) and half depth (z)
  float speed = 0.15f;          // metres per physics step
  int32_t minSteps = 10;        // a new point after more than a number of steps
  int32_t maxSteps = 100;       // drawn from minSteps to maxSteps - 1, or on arrival
  bool faceTarget = true;       // turn to face the point (world up as up)

  Vec3 target;                  // the point it is heading for
  int32_t steps = 0;            // steps since the last new point
  int32_t patience = 0;         // steps allowed for the current point

  void DeclareFields(Fields& f) override;
  void StartHook() override;
  void PhysicsStep() override;

 private:
  void NewTarget();
};

}  // namespace plat
