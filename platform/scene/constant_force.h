#pragma once
// A steady push on the rigid body of its object, for props that must move
// on their own (a boat's motor, a current): the force is applied as an
// impulse of force x step length on every physics step.

#include "platform/scene/component.h"
#include "platform/core/math.h"

namespace plat {

class ConstantForce : public Behaviour {
  PLAT_COMPONENT(ConstantForce)
 public:
  Vec3 force;            // newtons
  bool relative = true;  // along the object's own axes, else world axes
  void DeclareFields(Fields& f) override;
  void PhysicsStep() override;
};

}  // namespace plat
