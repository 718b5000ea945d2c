// The physics world on Bullet. Components stay the source of truth: before
// every step the world reconciles Bullet's objects with what changed in the
// scene (activity, trigger flags, kinematic flags, scales, poses), then steps
// once, writes the physical bodies' poses back and turns the step's contacts
// into trigger events.
//
// Only what changed is reconciled. Objects tell the world when their pose,
// activity, parent or pending destruction changes (PhysicsLink); the mode
// switches say so themselves; the few plain fields behaviours may write
// (mass, damping, gravity, sizes, centres, flags) are compared against what
// was applied, a handful of numbers per record. Changed records are synced in
// registration order, so Bullet sees the same calls in the same order as if
// every record were visited.
//
// This file holds the world's life, what the scene tells it, and the step
// with its write-back; the other files of this folder hold the rest
// (bullet_world.h lists which).

#include "platform/physics/bullet_world.h"

namespace plat::bullet {

BulletWorld::BulletWorld(const PhysicsSettings& settings) : gravity_(ToBt(settings.gravity)) {
  config_ = std::make_unique<btDefaultCollisionConfiguration>();
  dispatcher_ = std::make_unique<TriggerDispatcher>(config_.get());
  broadphase_ = std::make_unique<btDbvtBroadphase>();
  solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
  world_ = std::make_unique<StepWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(),
                                       config_.get());
  world_->setGravity(gravity_);
  // Pairs and manifolds are handled sorted by object, not in the pair
  // cache's hash order, which depends on the cache's whole history.
  world_->getDispatchInfo().m_deterministicOverlappingPairs = true;
}

BulletWorld::~BulletWorld() {
  for (auto& j : joints_)
    if (j->inWorld) world_->removeConstraint(j->constraint.get());
  for (auto& c : colliders_)
    if (c->place == ColliderRec::kTrigger || c->place == ColliderRec::kStatic)
      world_->removeCollisionObject(c->standalone.get());
  for (auto& b : bodies_)
    if (b->inWorld) world_->removeRigidBody(b->body.get());
  for (auto& entry : links_) {
    // The scene may outlive this world by a moment; no object keeps a link.
    if (SceneObject* o = entry.second->object.Get()) o->SetPhysicsLink(nullptr);
  }
  joints_.clear();
  colliders_.clear();
  bodies_.clear();
}

bool BulletWorld::Registered(const SceneObject& o) const {
  for (const auto& c : o.components()) {
    const plat::Component* p = c.get();
    if (bodyOf_.count(dynamic_cast<const RigidBody*>(p)) ||
        colliderOf_.count(dynamic_cast<const Collider*>(p)) ||
        jointOf_.count(dynamic_cast<const Joint*>(p)))
      return true;
  }
  return false;
}

// Each tree joins as if it had been added and synced on its own (its
// standalone colliders, then its bodies, then the joints that can form),
// but in one pass over the new records.
void BulletWorld::AddTrees(const std::vector<SceneObject*>& roots) {
  if (roots.empty()) return;
  const uint32_t first = nextBatch_;
  const size_t firstBody = bodies_.size();
  for (SceneObject* root : roots) Register(*root, nextBatch_++);
  // Bullet's bodies are made apart from the records, one after the other,
  // as a plain Bullet program would: the step walks them in this order,
  // and with a record between each two a 3,000-box pile steps some 2 %
  // slower.
  for (size_t i = firstBody; i < bodies_.size(); ++i) MakeBody(*bodies_[i]);
  Reconcile(first, nextBatch_ - 1);
  graveyard_.clear();
}

// The switch takes effect at once, so an impulse or velocity set right
// after it acts on the body in its new mode.
void BulletWorld::OnKinematicChanged(RigidBody& body) {
  if (BodyRec* b = Find(&body)) {
    MarkBody(b);
    Sync();
  }
}

void BulletWorld::OnTriggerChanged(Collider& collider) {
  auto it = colliderOf_.find(&collider);
  if (it == colliderOf_.end()) return;
  MarkCollider(it->second);
  Sync();
}

void BulletWorld::ObjectChanged(SceneObject& object) {
  if (writingBack_ && writingBack_->quiet && &object == writingBack_->object) return;
  PhysicsLink* link = object.physicsLink();
  if (!link) return;
  for (BodyRec* b : link->bodies)
    if (b != writingBack_) MarkBody(b);
  for (ColliderRec* c : link->colliders) {
    // Writing a body's pose back moves its own object, which leaves the
    // parts of its compound where they were relative to it.
    if (writingBack_ && c->owner == writingBack_ && c->place == ColliderRec::kChild) continue;
    MarkCollider(c);
  }
}

void BulletWorld::AddImpulse(RigidBody& body, const Vec3& impulse) {
  BodyRec* b = Find(&body);
  if (!b || b->kinematic || !b->inWorld) return;
  // A sleeping body would drop the new velocity on the next step.
  b->body->activate(true);
  b->body->applyCentralImpulse(ToBt(impulse));
}

Vec3 BulletWorld::Velocity(const RigidBody& body) const {
  const BodyRec* b = Find(&body);
  return b ? FromBt(b->body->getLinearVelocity()) : Vec3::Zero();
}

void BulletWorld::SetVelocity(RigidBody& body, const Vec3& v) {
  BodyRec* b = Find(&body);
  if (!b || b->kinematic) return;
  b->body->activate(true);
  b->body->setLinearVelocity(ToBt(v));
}

Vec3 BulletWorld::AngularVelocity(const RigidBody& body) const {
  const BodyRec* b = Find(&body);
  return b ? FromBt(b->body->getAngularVelocity()) : Vec3::Zero();
}

void BulletWorld::Step(float dt, std::vector<TriggerEvent>& events) {
  Sync();
  // Trigger manifolds were emptied as the last step's triggers were read.
  if (dt > 0.0f) {
    world_->stepSimulation(dt, 0, dt);
  } else {
    world_->performDiscreteCollisionDetection();
  }
  WriteBack();
  CollectTriggers(events);
}

void BulletWorld::WriteBack() {
  if (linksChanged_) {
    for (auto& b : bodies_) b->quiet = Quiet(*b);
  }
  if (linksChanged_ || reparented_) {
    withParent_.clear();
    for (auto& b : bodies_) {
      b->root = !b->object->parent();
      if (!b->root) withParent_.push_back(b.get());
    }
    linksChanged_ = reparented_ = false;
  }
  // Hierarchy order: a parent's pose is final before its children's
  // world poses are turned into local ones. Registration order is one.
  visit_.clear();
  bool few = world_->TakeAwake(visit_);
  if (few) {
    visit_.insert(visit_.end(), withParent_.begin(), withParent_.end());
    visit_.insert(visit_.end(), unwritten_.begin(), unwritten_.end());
    few = visit_.size() * 4 <= bodies_.size();
  }
  unwritten_.clear();
  if (few) {
    // Any other body is a root Bullet left where it was last written: the
    // pass over every body would skip it too.
    std::sort(visit_.begin(), visit_.end(),
              [](const BodyRec* x, const BodyRec* y) { return x->serial < y->serial; });
    visit_.erase(std::unique(visit_.begin(), visit_.end()), visit_.end());
    for (BodyRec* b : visit_) WriteBackBody(*b);
    return;
  }
  for (size_t i = 0; i < bodies_.size(); ++i) {
    // Bullet's pose and the object ahead, and nearer still the object's
    // link to this world, which the pose change reads.
    Ahead(bodies_, i, [](const BodyRec& r) {
      __builtin_prefetch(&r.body->getWorldTransform());
      return static_cast<const void*>(r.object);
    });
    WriteBackBody(*bodies_[i]);
  }
}

void BulletWorld::WriteBackBody(BodyRec& b) {
  if (!b.inWorld || b.kinematic) return;
  SceneObject& o = *b.object;
  const btTransform& t = b.body->getWorldTransform();
  // A root whose body has not moved (asleep, say) would be given exactly
  // the pose it has; a child's could round differently, so it always is.
  // The object is where the body was last put or left: the sync before
  // the step saw to that.
  const bool root = !o.parent();
  if (root && b.wroteBack && t == b.written) return;
  b.written = t;
  b.wroteBack = true;
  writingBack_ = &b;
  const Vec3 p = FromBt(t.getOrigin());
  const Quat q = Normalize(FromBt(t.getRotation()));
  o.SetWorldPose(p, q);
  writingBack_ = nullptr;
  // A root's world pose is the local one just set.
  b.lastPos = root ? p : o.position();
  b.lastRot = root ? q : o.rotation();
}

// Whether writing `b`'s pose back can leave the world's records alone.
bool BulletWorld::Quiet(const BodyRec& b) const {
  const PhysicsLink* link = b.object->physicsLink();
  if (!link || link->bodies.size() != 1) return false;
  for (const ColliderRec* c : link->colliders)
    if (c->owner != &b || c->place != ColliderRec::kChild) return false;
  return true;
}

void StepWorld::synchronizeMotionStates() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isActive() && !body->isStaticOrKinematicObject())
      awake_.push_back(static_cast<BodyRec*>(body->getUserPointer()));
  }
  stepped_ = true;
}

bool StepWorld::TakeAwake(std::vector<BodyRec*>& out) {
  const bool stepped = stepped_;
  out.insert(out.end(), awake_.begin(), awake_.end());
  awake_.clear();
  stepped_ = false;
  return stepped;
}

}  // namespace plat::bullet

namespace plat {

std::unique_ptr<PhysicsWorld> CreatePhysicsWorld(const PhysicsSettings& settings) {
  return std::make_unique<bullet::BulletWorld>(settings);
}

}  // namespace plat
