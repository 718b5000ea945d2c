// Registering the records of the components that join the world, and
// dropping them with what hangs on them when their trees leave.

#include <unordered_set>

#include "platform/physics/bullet_world.h"

namespace plat::bullet {

// Hierarchy order, without recursion (trees may nest thousands deep).
// Records already known are queued again: a body joining above them may
// have changed what they belong to.
void BulletWorld::Register(SceneObject& root, uint32_t batch) {
  std::vector<SceneObject*> stack{&root};
  while (!stack.empty()) {
    SceneObject& o = *stack.back();
    stack.pop_back();
    for (const auto& comp : o.components()) {
      if (auto* rb = dynamic_cast<RigidBody*>(comp.get())) {
        RegisterBody(*rb, batch);
      } else if (auto* col = dynamic_cast<Collider*>(comp.get())) {
        RegisterCollider(*col, batch);
      } else if (auto* joint = dynamic_cast<Joint*>(comp.get())) {
        // SyncJoint looks up both bodies afresh on each Sync, so a known joint needs no queueing
        // when the hierarchy above it changes.
        if (jointOf_.count(joint)) continue;
        auto j = std::make_unique<JointRec>();
        j->comp = joint;
        j->obj = ObjectRef(&o);
        // Reconcile passes over the joint until it reaches this batch.
        j->batch = batch;
        jointOf_[joint] = j.get();
        joints_.push_back(std::move(j));
      }
    }
    // Pushed in reverse so the first child is popped next: with children A and B, A's whole
    // subtree is visited before B. New serials are handed out in that order.
    stack.insert(stack.end(), o.children().rbegin(), o.children().rend());
  }
}

// Bodies and colliders on one object share a single link, made on first use. links_ owns it and
// the object holds a plain pointer, which stays good because moving the unique_ptr does not move
// the link itself.
PhysicsLink& BulletWorld::LinkOf(SceneObject& o) {
  if (!o.physicsLink()) {
    auto link = std::make_unique<PhysicsLink>();
    link->object = ObjectRef(&o);
    o.SetPhysicsLink(link.get());
    links_.emplace(&o, std::move(link));
  }
  return *o.physicsLink();
}

// Takes one record out of whichever list the member pointer selects, and ends the link once both
// lists are empty. `o` may be null, since callers pass what an ObjectRef still resolves to.
template <class Rec>
void BulletWorld::Unlink(std::vector<Rec*> PhysicsLink::*list, Rec* r, SceneObject* o) {
  if (!o || !o->physicsLink()) return;
  linksChanged_ = true;
  PhysicsLink& link = *o->physicsLink();
  auto& v = link.*list;
  v.erase(std::remove(v.begin(), v.end(), r), v.end());
  if (link.bodies.empty() && link.colliders.empty()) {
    // Cleared first, because the erase frees the link; `link` and `v` dangle after it.
    o->SetPhysicsLink(nullptr);
    links_.erase(o);
  }
}

void BulletWorld::RegisterBody(RigidBody& rb, uint32_t batch) {
  if (BodyRec* known = Find(&rb)) {
    MarkBody(known);
    return;
  }
  auto b = std::make_unique<BodyRec>();
  // Bodies and colliders draw from one counter. Reconcile sorts its queues by serial, and trigger
  // pair keys are built from collider serials.
  b->serial = nextSerial_++;
  b->batch = batch;
  b->comp = &rb;
  b->object = &rb.object();
  b->obj = ObjectRef(b->object);
  bodyOf_[&rb] = b.get();
  LinkOf(rb.object()).bodies.push_back(b.get());
  linksChanged_ = true;
  // The watch arrays run parallel to bodies_ and colliders_ by index. CheckFields rebuilds them
  // and sets each record's `watch` before SyncBody or SyncCollider uses it.
  watchStale_ = true;
  MarkBody(b.get());
  bodies_.push_back(std::move(b));
}

void BulletWorld::RegisterCollider(Collider& c, uint32_t batch) {
  if (auto it = colliderOf_.find(&c); it != colliderOf_.end()) {
    MarkCollider(it->second);
    return;
  }
  ShapeDims::Kind kind;
  if (dynamic_cast<BoxCollider*>(&c)) {
    kind = ShapeDims::kBox;
  } else if (dynamic_cast<SphereCollider*>(&c)) {
    kind = ShapeDims::kSphere;
  } else if (dynamic_cast<CapsuleCollider*>(&c)) {
    kind = ShapeDims::kCapsule;
  } else {
    // Any other collider type gets no record at all, so `kind` can be relied on for the
    // static_casts in FieldsOf and KindBits.
    return;
  }
  auto r = std::make_unique<ColliderRec>();
  r->comp = &c;
  r->obj = ObjectRef(&c.object());
  r->serial = nextSerial_++;
  r->batch = batch;
  r->kind = kind;
  // FieldsOf reads comp and kind, so both must be set by now.
  r->fields = FieldsOf(*r);
  colliderOf_[&c] = r.get();
  LinkOf(c.object()).colliders.push_back(r.get());
  linksChanged_ = true;
  watchStale_ = true;
  MarkCollider(r.get());
  colliders_.push_back(std::move(r));
}

void BulletWorld::RemoveTree(SceneObject& root) {
  // Gathered into a set because Drop tests every record in the world against it, not just those of
  // this tree.
  std::unordered_set<const plat::Component*> gone;
  for (plat::Component* c : root.GetInTree<plat::Component>(false)) gone.insert(c);
  Drop([&](const plat::Component* c, const ObjectRef&) { return gone.count(c) != 0; });
}

// Removes every record whose component `gone` names, with what hangs on
// it; the pairs they were in end as exits on the next step.
template <class Pred>
void BulletWorld::Drop(Pred gone) {
  // Constraints go first, while the bodies they refer to still exist.
  for (auto& j : joints_)
    if (gone(j->comp, j->obj)) DropConstraint(*j);
  joints_.erase(std::remove_if(joints_.begin(), joints_.end(),
                               [&](const std::unique_ptr<JointRec>& j) {
                                 if (!gone(j->comp, j->obj)) return false;
                                 jointOf_.erase(j->comp);
                                 return true;
                               }),
                joints_.end());

  std::unordered_set<const BodyRec*> deadBodies;
  for (auto& b : bodies_)
    if (gone(b->comp, b->obj)) deadBodies.insert(b.get());
  // A joint that outlives one of its bodies loses only its constraint; SyncJoint builds a new one
  // if it finds bodies to link. A null `b`, a joint to the world, never matches, as the set holds
  // only real records.
  if (!deadBodies.empty())
    for (auto& j : joints_)
      if (deadBodies.count(j->a) || deadBodies.count(j->b)) DropConstraint(*j);

  std::unordered_set<const ColliderRec*> deadColliders;
  for (auto& c : colliders_) {
    if (gone(c->comp, c->obj)) {
      Leave(*c);
      // Kept until the end of the next Sync, as a surviving body's compound may still point at it.
      if (c->shape) graveyard_.push_back(std::move(c->shape));
      deadColliders.insert(c.get());
    } else if (deadBodies.count(c->owner)) {
      // It stays, so it must find its place again (static, or another body's).
      if (c->place == ColliderRec::kChild) c->place = ColliderRec::kOut;
      // The owner record is freed below. A former child is now kOut without an owner, so if
      // SyncCollider finds no other body it wants kStatic, sees the difference and adds the
      // collider on its own.
      c->owner = nullptr;
      MarkCollider(c.get());
    }
  }
  // When only joints went, the lists below are untouched.
  if (deadBodies.empty() && deadColliders.empty()) return;
  // Erasing shifts indices: drop record 1 of 0 to 2, and record 2 moves to slot 1 while its
  // `watch` still says 2.
  watchStale_ = true;
  // No queue or shape keeps a pointer to a record about to go.
  dirtyColliders_.erase(std::remove_if(dirtyColliders_.begin(), dirtyColliders_.end(),
                                       [&](ColliderRec* c) { return deadColliders.count(c) != 0; }),
                        dirtyColliders_.end());
  dirtyBodies_.erase(std::remove_if(dirtyBodies_.begin(), dirtyBodies_.end(),
                                    [&](BodyRec* b) { return deadBodies.count(b) != 0; }),
                     dirtyBodies_.end());
  unwritten_.erase(std::remove_if(unwritten_.begin(), unwritten_.end(),
                                  [&](BodyRec* b) { return deadBodies.count(b) != 0; }),
                   unwritten_.end());
  colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(),
                                  [&](const std::unique_ptr<ColliderRec>& c) {
                                    if (!deadColliders.count(c.get())) return false;
                                    colliderOf_.erase(c->comp);
                                    Unlink(&PhysicsLink::colliders, c.get(), c->obj.Get());
                                    return true;
                                  }),
                   colliders_.end());

  bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(),
                               [&](std::unique_ptr<BodyRec>& b) {
                                 if (!deadBodies.count(b.get())) return false;
                                 // The world holds a plain pointer, so the body must leave it
                                 // before the record is freed.
                                 if (b->inWorld) world_->removeRigidBody(b->body.get());
                                 bodyOf_.erase(b->comp);
                                 Unlink(&PhysicsLink::bodies, b.get(), b->obj.Get());
                                 return true;
                               }),
                bodies_.end());
}

}  // namespace plat::bullet
