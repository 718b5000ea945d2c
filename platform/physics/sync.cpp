// Reconciling the records with the scene before each step: what changed
// is synced, in registration order, batch by batch.

#include <cstring>

#include "platform/physics/bullet_world.h"

namespace plat::bullet {

namespace {

constexpr uint32_t kTaken = 0x80000000u;

inline uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

// Nonzero where the body's fields differ from `w`, or `w` was not taken.
inline uint32_t Differs(const RigidBody& rb, const FieldBits& w) {
  const uint32_t flags = kTaken | (rb.useGravity ? 1u : 0u) | (rb.isKinematic() ? 2u : 0u);
  return (Bits(rb.mass) ^ w.v[0]) | (Bits(rb.linearDamping) ^ w.v[1]) |
         (Bits(rb.angularDamping) ^ w.v[2]) | (flags ^ w.flags);
}

inline void Take(const RigidBody& rb, FieldBits& w) {
  w.v[0] = Bits(rb.mass);
  w.v[1] = Bits(rb.linearDamping);
  w.v[2] = Bits(rb.angularDamping);
  w.flags = kTaken | (rb.useGravity ? 1u : 0u) | (rb.isKinematic() ? 2u : 0u);
}

// The fields of a collider's kind beyond its centre, as bits.
inline void KindBits(const Collider& c, ShapeDims::Kind kind, uint32_t out[3]) {
  switch (kind) {
    case ShapeDims::kBox: {
      const Vec3& s = static_cast<const BoxCollider&>(c).size;
      out[0] = Bits(s.x), out[1] = Bits(s.y), out[2] = Bits(s.z);
      return;
    }
    case ShapeDims::kSphere:
      out[0] = Bits(static_cast<const SphereCollider&>(c).radius), out[1] = out[2] = 0;
      return;
    case ShapeDims::kCapsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      out[0] = Bits(cap.radius), out[1] = Bits(cap.height);
      out[2] = static_cast<uint32_t>(cap.direction);
      return;
    }
  }
}

inline uint32_t Differs(const Collider& c, ShapeDims::Kind kind, const FieldBits& w) {
  uint32_t k[3] = {};
  KindBits(c, kind, k);
  const uint32_t flags = kTaken | (c.isTrigger() ? 1u : 0u);
  return (Bits(c.center.x) ^ w.v[0]) | (Bits(c.center.y) ^ w.v[1]) | (Bits(c.center.z) ^ w.v[2]) |
         (k[0] ^ w.v[3]) | (k[1] ^ w.v[4]) | (k[2] ^ w.v[5]) | (flags ^ w.flags);
}

inline void Take(const Collider& c, ShapeDims::Kind kind, FieldBits& w) {
  w.v[0] = Bits(c.center.x), w.v[1] = Bits(c.center.y), w.v[2] = Bits(c.center.z);
  KindBits(c, kind, w.v + 3);
  w.flags = kTaken | (c.isTrigger() ? 1u : 0u);
}

}  // namespace

ColliderFields BulletWorld::FieldsOf(const ColliderRec& r) {
  ColliderFields f;
  f.center = r.comp->center;
  f.trigger = r.comp->isTrigger();
  switch (r.kind) {
    case ShapeDims::kBox: f.size = static_cast<const BoxCollider*>(r.comp)->size; break;
    case ShapeDims::kSphere: f.radius = static_cast<const SphereCollider*>(r.comp)->radius; break;
    case ShapeDims::kCapsule: {
      const auto* cap = static_cast<const CapsuleCollider*>(r.comp);
      f.radius = cap->radius;
      f.height = cap->height;
      f.direction = cap->direction;
      break;
    }
  }
  return f;
}

// What ApplyProperties would change, or a mode switch written as a field.
bool BulletWorld::BodyFieldsChanged(const BodyRec& b) {
  const RigidBody& comp = *b.comp;
  if (comp.isKinematic() != b.kinematic) return true;
  if (!b.kinematic && std::max(comp.mass, 1e-6f) != b.mass) return true;
  return (comp.useGravity ? 1 : 0) != b.gravity || comp.linearDamping != b.linearDamping ||
         comp.angularDamping != b.angularDamping;
}

// Scene objects are freed only after RemoveTree (Scene::ProcessDestroyQueue),
// so every record's component is alive here.
void BulletWorld::Sync() {
  Reconcile(nextBatch_, nextBatch_);
  graveyard_.clear();
}

// Syncs the queued records as if the trees of batches `first` to `last`
// had joined one by one, each followed by a full pass: for each batch, the
// queued colliders up to it, then the queued bodies up to it, each in
// registration order, then the joints. Records that changed nothing Bullet
// knows of are not visited; visiting them would make no call, or calls
// that set what is already set.
// Fields are written directly by behaviours and the inspector, so every
// record's are looked at before each step. A record whose fields stand bit
// for bit as they did when they last matched what was applied cannot have
// changed; only the others are compared against what was applied.
void BulletWorld::CheckFields() {
  if (watchStale_) {
    bodyWatch_.assign(bodies_.size(), BodyWatch{});
    for (size_t i = 0; i < bodies_.size(); ++i) {
      bodyWatch_[i].comp = bodies_[i]->comp;
      bodies_[i]->watch = static_cast<uint32_t>(i);
    }
    colliderWatch_.assign(colliders_.size(), ColliderWatch{});
    for (size_t i = 0; i < colliders_.size(); ++i) {
      colliderWatch_[i].comp = colliders_[i]->comp;
      colliderWatch_[i].kind = colliders_[i]->kind;
      colliders_[i]->watch = static_cast<uint32_t>(i);
    }
    watchStale_ = false;
  }
  constexpr size_t kAhead = 8;
  const size_t nb = bodyWatch_.size();
  for (size_t i = 0; i < nb; ++i) {
    if (i + kAhead < nb) __builtin_prefetch(bodyWatch_[i + kAhead].comp);
    BodyWatch& w = bodyWatch_[i];
    if (!Differs(*w.comp, w.bits)) continue;
    BodyRec* b = bodies_[i].get();
    if (b->queued) continue;
    if (BodyFieldsChanged(*b)) {
      MarkBody(b);
    } else {
      Take(*w.comp, w.bits);
    }
  }
  const size_t nc = colliderWatch_.size();
  for (size_t i = 0; i < nc; ++i) {
    if (i + kAhead < nc) __builtin_prefetch(colliderWatch_[i + kAhead].comp);
    ColliderWatch& w = colliderWatch_[i];
    if (!Differs(*w.comp, w.kind, w.bits)) continue;
    ColliderRec* c = colliders_[i].get();
    if (c->queued) continue;
    if (!(FieldsOf(*c) == c->fields)) {
      MarkCollider(c);
    } else {
      Take(*w.comp, w.kind, w.bits);
    }
  }
}

void BulletWorld::Reconcile(uint32_t first, uint32_t last) {
  CheckFields();

  auto bySerial = [](const auto* x, const auto* y) { return x->serial < y->serial; };
  std::sort(dirtyColliders_.begin(), dirtyColliders_.end(), bySerial);
  std::sort(dirtyBodies_.begin(), dirtyBodies_.end(), bySerial);
  size_t ci = 0, bi = 0, sortedBodies = dirtyBodies_.size();
  pendingJoints_.clear();
  for (uint32_t batch = first;; ++batch) {
    for (; ci < dirtyColliders_.size() && dirtyColliders_[ci]->batch <= batch; ++ci) {
      dirtyColliders_[ci]->queued = false;
      SyncCollider(*dirtyColliders_[ci]);
    }
    // Colliders may have queued bodies of earlier trees: they go in order.
    if (dirtyBodies_.size() > sortedBodies) {
      std::sort(dirtyBodies_.begin() + static_cast<std::ptrdiff_t>(bi), dirtyBodies_.end(), bySerial);
      sortedBodies = dirtyBodies_.size();
    }
    for (; bi < dirtyBodies_.size() && dirtyBodies_[bi]->batch <= batch; ++bi) {
      dirtyBodies_[bi]->queued = false;
      SyncBody(*dirtyBodies_[bi]);
    }
    if (batch == first) {
      for (auto& j : joints_) {
        if (j->batch > batch) continue;
        SyncJoint(*j);
        if (!j->inWorld) pendingJoints_.push_back(j.get());
      }
    } else {
      // A later tree only adds bodies, so only links still waiting for
      // one can change.
      for (JointRec* j : pendingJoints_)
        if (j->batch <= batch) SyncJoint(*j);
      pendingJoints_.erase(std::remove_if(pendingJoints_.begin(), pendingJoints_.end(),
                                          [](const JointRec* j) { return j->inWorld; }),
                           pendingJoints_.end());
    }
    if (batch >= last) break;
  }
  dirtyColliders_.erase(dirtyColliders_.begin(), dirtyColliders_.begin() + static_cast<std::ptrdiff_t>(ci));
  dirtyBodies_.erase(dirtyBodies_.begin(), dirtyBodies_.begin() + static_cast<std::ptrdiff_t>(bi));
}

btTransform BulletWorld::WorldPose(const ColliderRec& c) {
  const SceneObject& o = c.comp->object();
  return MakePose(o.TransformPoint(c.comp->center), o.rotation());
}

// Walks local poses up to the body, so the result does not pick up
// rounding from the body's own world pose.
btTransform BulletWorld::RelativePose(const ColliderRec& c, const BodyRec& b) {
  const SceneObject* top = &b.comp->object();
  const SceneObject* o = &c.comp->object();
  Vec3 p = c.comp->center;
  Quat q = Quat::Identity();
  while (o && o != top) {
    p = o->localPosition() + o->localRotation() * Scale(o->localScale(), p);
    q = o->localRotation() * q;
    o = o->parent();
  }
  p = Scale(top->lossyScale(), p);
  return MakePose(p, Normalize(q));
}

void BulletWorld::SyncCollider(ColliderRec& c) {
  colliderWatch_[c.watch].bits.flags = 0;  // what was applied may change
  ColliderRec::Place want = ColliderRec::kOut;
  BodyRec* owner = nullptr;
  bool rebuild = false;
  c.fields = FieldsOf(c);
  // Read the pose even when out of the world: a record off the queue must
  // have fresh caches, or a later change above it would go unheard.
  (void)c.comp->object().position();
  if (Alive(c.obj)) {
    owner = Find(c.comp->attachedBody());
    want = c.comp->isTrigger() ? ColliderRec::kTrigger
                               : (owner ? ColliderRec::kChild : ColliderRec::kStatic);
    const ShapeDims dims = DimsOf(*c.comp);
    if (!c.shape || dims != c.dims) {
      rebuild = true;
      c.dims = dims;
    }
  }
  if (want != c.place || owner != c.owner || rebuild) {
    Leave(c);
    if (rebuild) {
      // A compound may still point at the old shape until its body rebuilds.
      if (c.shape) graveyard_.push_back(std::move(c.shape));
      c.shape = MakeShape(c.dims);
    }
    c.owner = owner;
    c.place = want;
    linksChanged_ = true;
    if (want == ColliderRec::kChild) {
      auto& m = owner->members;
      m.insert(std::upper_bound(m.begin(), m.end(), &c,
                                [](const ColliderRec* x, const ColliderRec* y) {
                                  return x->serial < y->serial;
                                }),
               &c);
      ShapeChanged(owner);
    }
    if (want == ColliderRec::kTrigger || want == ColliderRec::kStatic) AddStandalone(c);
  }
  if (c.place == ColliderRec::kTrigger || c.place == ColliderRec::kStatic) {
    const btTransform t = WorldPose(c);
    c.standalone->setWorldTransform(t);
    c.standalone->setInterpolationWorldTransform(t);
  } else if (c.place == ColliderRec::kChild) {
    const btTransform t = RelativePose(c, *owner);
    if (!(t == c.childPose)) {
      c.childPose = t;
      if (!owner->dirty) {
        if (owner->compound && !owner->direct) {
          owner->compound->updateChildTransform(c.childIndex, t);
        } else {
          ShapeChanged(owner);
        }
      }
    }
  }
}

void BulletWorld::SyncBody(BodyRec& b) {
  bodyWatch_[b.watch].bits.flags = 0;  // what was applied may change
  (void)b.comp->object().position();  // fresh caches, as for colliders
  // A change of parent reaches the body's object, which queues the body.
  if (b.root != !b.object->parent()) reparented_ = true;
  const bool alive = Alive(b.obj);
  const bool kinematic = b.comp->isKinematic();
  if (b.dirty || kinematic != b.kinematic || alive != b.inWorld) {
    const bool wasIn = b.inWorld;
    const bool switching = kinematic != b.kinematic;
    if (b.inWorld) world_->removeRigidBody(b.body.get());
    b.inWorld = false;
    if (b.dirty) RebuildShape(b);
    if (switching) ConfigureMode(b, kinematic);
    ApplyProperties(b);
    if (alive) {
      if (!wasIn || switching) Teleport(b, b.comp->object());
      if (b.kinematic) {
        world_->addRigidBody(b.body.get(), btBroadphaseProxy::StaticFilter,
                             btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
      } else {
        world_->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter,
                             btBroadphaseProxy::AllFilter);
      }
      b.inWorld = true;
    }
  } else {
    ApplyProperties(b);
  }
  if (!b.inWorld) return;
  const SceneObject& o = b.comp->object();
  if (b.kinematic) {
    // The interpolation pose still holds the last step's, so Bullet derives
    // the velocity this move implies and pushes what it meets accordingly.
    b.body->setWorldTransform(MakePose(o.position(), o.rotation()));
  } else if (o.position() != b.lastPos || o.rotation() != b.lastRot) {
    Teleport(b, o);
  }
}

}  // namespace plat::bullet
