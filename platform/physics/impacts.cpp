// The hard new contacts of the last step, read from the solver's manifolds
// for the sounds of impacts. Nothing here writes to the world.

#include "platform/physics/bullet_world.h"

namespace plat::bullet {

void BulletWorld::CollectImpacts(float minImpulse, std::vector<ContactImpact>& out) {
  out.clear();
  const int n = dispatcher_->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
    if (!m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse()) continue;
    // A point found this step has lived one step; older ones are resting or
    // sliding contact, which should not be heard again and again.
    float impulse = 0.0f, hardest = -1.0f;
    int at = -1;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getLifeTime() > 1) continue;
      impulse += p.getAppliedImpulse();
      if (p.getAppliedImpulse() > hardest) {
        hardest = p.getAppliedImpulse();
        at = k;
      }
    }
    if (at < 0 || !(impulse >= minImpulse)) continue;
    const btManifoldPoint& p = m->getContactPoint(at);
    ColliderRec* c0 = ColliderOf(m->getBody0(), p.m_index0);
    ColliderRec* c1 = ColliderOf(m->getBody1(), p.m_index1);
    if (!c0 || !c1) continue;
    ContactImpact c;
    c.a = ObjectRef(&c0->comp->object());
    c.b = ObjectRef(&c1->comp->object());
    if (c0->owner) c.aBody = ObjectRef(&c0->owner->comp->object());
    if (c1->owner) c.bBody = ObjectRef(&c1->owner->comp->object());
    c.point = FromBt(p.getPositionWorldOnA());
    c.impulse = impulse;
    out.push_back(c);
  }
}

}  // namespace plat::bullet
