/*
 * Pushes the object's own RigidBody once per physics step, turning a relative force by the current
 * rotation; without a body it does nothing.
 */
#include "platform/scene/constant_force.h"

#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace plat {

void ConstantForce::DeclareFields(Fields& f) {
  f.Add("force", force);
  f.Add("relative", relative);
}

void ConstantForce::PhysicsStep() {
  RigidBody* rb = object().Get<RigidBody>();
  if (!rb) return;
  const Vec3 world = relative ? object().rotation() * force : force;
  rb->AddImpulse(world * scene().fixedStep());
}

}  // namespace plat
