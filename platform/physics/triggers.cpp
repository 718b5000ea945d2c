// Trigger events: the step's contacts with a trigger side, turned into
// enter, stay and exit by comparing them with the last step's.

#include "platform/physics/bullet_world.h"

namespace plat::bullet {

btPersistentManifold* TriggerDispatcher::getNewManifold(const btCollisionObject* b0,
                                                        const btCollisionObject* b1) {
  btPersistentManifold* m = btCollisionDispatcher::getNewManifold(b0, b1);
  if (!b0->hasContactResponse() || !b1->hasContactResponse()) {
    slot_[m] = triggerManifolds_.size();
    triggerManifolds_.push_back(m);
  }
  return m;
}

void TriggerDispatcher::releaseManifold(btPersistentManifold* m) {
  if (auto it = slot_.find(m); it != slot_.end()) {
    const size_t i = it->second;
    slot_.erase(it);
    if (i + 1 != triggerManifolds_.size()) {
      triggerManifolds_[i] = triggerManifolds_.back();
      slot_[triggerManifolds_[i]] = i;
    }
    triggerManifolds_.pop_back();
  }
  btCollisionDispatcher::releaseManifold(m);
}

void BulletWorld::EndPairsOfDestroyed(std::vector<TriggerEvent>& events) {
  auto doomed = [](const ObjectRef& r) {
    const SceneObject* o = r.Get();
    return o && o->destroyPending();
  };
  auto kept = pairs_.begin();
  for (auto p = pairs_.begin(); p != pairs_.end(); ++p) {
    if (doomed(p->event.a) || doomed(p->event.b)) {
      TriggerEvent e = p->event;
      e.kind = TriggerEvent::kExit;
      events.push_back(e);
    } else {
      *kept++ = *p;
    }
  }
  pairs_.erase(kept, pairs_.end());
}

// Only manifolds with a trigger side are looked at: a trigger is the one
// kind of object without contact response, and the dispatcher keeps those
// manifolds apart as they are made.
void BulletWorld::CollectTriggers(std::vector<TriggerEvent>& events) {
  now_.clear();
  // With no trigger in the world there is no trigger manifold either; only
  // the pairs of the last step can still end.
  if (triggersInWorld_ == 0 && pairs_.empty()) return;
  for (btPersistentManifold* m : dispatcher_->triggerManifolds()) {
    // Points of one manifold nearly always name the same two colliders
    // (they differ only between parts of a compound); the first counts.
    uint64_t last = 0;
    for (int k = 0; k < m->getNumContacts(); ++k) {
      const btManifoldPoint& p = m->getContactPoint(k);
      if (p.getDistance() >= 0.0f) continue;
      ColliderRec* c0 = ColliderOf(m->getBody0(), p.m_index0);
      ColliderRec* c1 = ColliderOf(m->getBody1(), p.m_index1);
      if (!c0 || !c1 || c0 == c1) continue;
      if (c0->place != ColliderRec::kTrigger && c1->place != ColliderRec::kTrigger) continue;
      if (c0->owner == c1->owner) continue;  // both static, or parts of one body
      if (c1->serial < c0->serial) std::swap(c0, c1);
      const uint64_t key = (static_cast<uint64_t>(c0->serial) << 32) | c1->serial;
      if (key == last) continue;
      last = key;
      Pair pair;
      pair.key = key;
      pair.seen = static_cast<uint32_t>(now_.size());
      pair.event.a = ObjectRef(&c0->comp->object());
      pair.event.b = ObjectRef(&c1->comp->object());
      if (c0->owner) pair.event.aBody = ObjectRef(&c0->owner->comp->object());
      if (c1->owner) pair.event.bBody = ObjectRef(&c1->owner->comp->object());
      now_.push_back(pair);
    }
    // Points kept from this step would only be re-measured along their old
    // normals next step, not found again; for triggers, which nothing
    // solves against, only what each step's detection finds should count.
    // Nothing reads the manifold between here and the next detection.
    m->clearManifold();
  }
  std::sort(now_.begin(), now_.end(), [](const Pair& x, const Pair& y) {
    return x.key != y.key ? x.key < y.key : x.seen < y.seen;
  });
  now_.erase(std::unique(now_.begin(), now_.end(),
                         [](const Pair& x, const Pair& y) { return x.key == y.key; }),
             now_.end());
  // Both lists are sorted by serial pair: one merge gives every kind in order.
  auto p = pairs_.begin();
  auto n = now_.begin();
  while (p != pairs_.end() || n != now_.end()) {
    if (n == now_.end() || (p != pairs_.end() && p->key < n->key)) {
      TriggerEvent e = p->event;  // the refs it had, even if since destroyed
      e.kind = TriggerEvent::kExit;
      events.push_back(e);
      ++p;
    } else {
      TriggerEvent e = n->event;
      if (p != pairs_.end() && p->key == n->key) {
        e.kind = TriggerEvent::kStay;
        ++p;
      } else {
        e.kind = TriggerEvent::kEnter;
      }
      events.push_back(e);
      ++n;
    }
  }
  pairs_.swap(now_);
}

}  // namespace plat::bullet
