/*
 * Keeps each object's links, activity and pose, working out activity and world pose only when they
 * are read. Setters store local values and mark the subtree stale; a read refills the stale part
 * of the parent chain from the top down. Marking relies on one rule: below a stale object that has
 * a parent, everything is stale already, so the walk can stop there. The same walks report changes
 * to physics and raise the scene's version counters, which other code compares to skip needless
 * work.
 */
#include "platform/scene/scene_object.h"

#include <algorithm>

#include "platform/scene/scene.h"

namespace plat {

// Usable only once Attach has set the owning object.
Scene& Component::scene() const { return object_->scene(); }

ObjectRef::ObjectRef(SceneObject* object) {
  if (object) {
    scene_ = &object->scene();
    id_ = object->id();
  }
}

// Looked up afresh at each call, so a handle may outlive its object and then reads null. It must
// not outlive the scene, which it holds by plain pointer.
SceneObject* ObjectRef::Get() const { return scene_ ? scene_->Resolve(id_) : nullptr; }

AnyCompRef::AnyCompRef(Component* component) {
  if (component) {
    // The handle can tell whether the object still exists; the raw component pointer cannot.
    object_ = ObjectRef(&component->object());
    component_ = component;
  }
}

namespace {
// Running counts of the pose and activity work done, one set per thread, so counting needs no
// locking.
thread_local PoseWork poseWork;
}  // namespace

const PoseWork& SceneObject::ThisThreadPoseWork() { return poseWork; }

SceneObject::SceneObject(Scene& scene, ObjectId id, std::string name)
    : scene_(scene), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
  // Negative means stale, 0 inactive and 1 active.
  if (activeCache_ >= 0) return activeCache_ != 0;
  // Fill the stale part of the chain from the top down, without recursion:
  // chains may be thousands of objects deep.
  thread_local std::vector<const SceneObject*> chain;
  const size_t base = chain.size();
  for (const SceneObject* o = this; o && o->activeCache_ < 0; o = o->parent_) chain.push_back(o);
  while (chain.size() > base) {
    const SceneObject* o = chain.back();
    chain.pop_back();
    // The parent's cache is filled by now: it was either valid at the start or handled just
    // before. With A switched off above B and C, asking C fills A, B and C with 0, though B and C
    // keep their own flags on.
    const bool up = o->parent_ ? o->parent_->activeCache_ != 0 : true;
    o->activeCache_ = (up && o->active_) ? 1 : 0;
    ++poseWork.activity;
  }
  return activeCache_ != 0;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  // Activity does not affect poses, so those caches stay valid.
  HierarchyChanged(false);
}

void SceneObject::ComputeWorld() const {
  thread_local std::vector<const SceneObject*> chain;
  const size_t base = chain.size();
  // Stops at the first valid ancestor or at a root, which has no parent to compose with.
  for (const SceneObject* o = this; o->parent_ && !o->poseValid_; o = o->parent_) chain.push_back(o);
  while (chain.size() > base) {
    const SceneObject* o = chain.back();
    chain.pop_back();
    const SceneObject& p = *o->parent_;
    // The same operations, in the same order, as composing the chain afresh.
    const Vec3 ps = p.lossyScale();
    const Quat pr = p.rotation();
    // Under an unrotated parent at x 1 with scale 2, a local x of 3 lands at 1 + 2 * 3 = 7.
    o->world_.position = p.position() + pr * Scale(ps, o->localPosition_);
    o->world_.rotation = pr * o->localRotation_;
    o->world_.scale = Scale(ps, o->localScale_);
    o->poseValid_ = true;
    ++poseWork.composed;
  }
}

void SceneObject::Notify() {
  if (physicsLink_) scene_.physics().ObjectChanged(*this);
}

void SceneObject::PoseChanged() {
  // Raised ahead of the early return below, because Runtime checks poses for finiteness only when
  // this number has moved.
  ++scene_.poseVersion_;
  Notify();
  // A stale object's subtree is stale already and the physics world has
  // heard of it since.
  if (parent_ && !poseValid_) return;
  // Roots always get this far: ComputeWorld never marks them valid, so their flag says nothing
  // about their children.
  poseValid_ = false;
  ++poseWork.marked;
  thread_local std::vector<SceneObject*> stack;
  // The stack is shared by all calls on this thread. Each call uses only what lies above its base,
  // so a nested call started from Notify leaves the outer walk's entries alone.
  const size_t base = stack.size();
  stack.insert(stack.end(), children_.begin(), children_.end());
  while (stack.size() > base) {
    SceneObject* o = stack.back();
    stack.pop_back();
    if (!o->poseValid_) continue;
    o->poseValid_ = false;
    ++poseWork.marked;
    o->Notify();
    stack.insert(stack.end(), o->children_.begin(), o->children_.end());
  }
}

// Poses and activity go stale separately, so after a change of parent the whole subtree is visited
// even where activity is already stale.
void SceneObject::HierarchyChanged(bool reparented) {
  ++scene_.structureVersion_;
  thread_local std::vector<SceneObject*> stack;
  const size_t base = stack.size();
  stack.push_back(this);
  while (stack.size() > base) {
    SceneObject* o = stack.back();
    stack.pop_back();
    // Activity: a stale object's subtree is stale and already heard of.
    if (!reparented && o != this && o->activeCache_ < 0) continue;
    o->activeCache_ = -1;
    if (reparented) o->poseValid_ = false;
    ++poseWork.marked;
    o->Notify();
    stack.insert(stack.end(), o->children_.begin(), o->children_.end());
  }
}

SceneObject* SceneObject::FindChild(const std::string& name) const {
  for (SceneObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

// Gives the form FindByPath reads, such as root/arm/hand. Names need not be unique, so the path
// may lead back to an earlier sibling of the same name.
std::string SceneObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const {
  return position() + rotation() * Scale(lossyScale(), local);
}

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
  Vec3 s = lossyScale();
  Vec3 l = rotation().Inverse() * (world - position());
  // An axis of zero scale cannot be undone and gives 0, which keeps infinities out of local poses.
  // With scale (2, 2, 0), an unrotated offset of (6, 0, 5) becomes (3, 0, 0).
  auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {div(l.x, s.x), div(l.y, s.y), div(l.z, s.z)};
}

void SceneObject::SetPosition(const Vec3& worldPosition) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
  PoseChanged();
}

void SceneObject::SetRotation(const Quat& worldRotation) {
  // Normalizing keeps rounding errors from building up as rotations are multiplied.
  localRotation_ =
      parent_ ? Normalize(parent_->rotation().Inverse() * worldRotation) : worldRotation;
  PoseChanged();
}

void SceneObject::SetWorldPose(const Vec3& worldPosition, const Quat& worldRotation) {
  // Moving this object leaves its parent where it is, so the rotation reads
  // the same parent as it would after SetPosition.
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(worldPosition);
    localRotation_ = Normalize(parent_->rotation().Inverse() * worldRotation);
  } else {
    localPosition_ = worldPosition;
    localRotation_ = worldRotation;
  }
  PoseChanged();
}

void SceneObject::RotateSelf(const Vec3& eulerDeg) {
  // Multiplying on the right turns the object about its own axes, not its parent's.
  localRotation_ = Normalize(localRotation_ * Quat::Euler(eulerDeg));
  PoseChanged();
}

void SceneObject::LookAt(const Vec3& point) {
  Vec3 dir = point - position();
  // A point at the object's own position gives no direction, so the rotation is kept.
  if (dir == Vec3::Zero()) return;
  SetRotation(Quat::LookRotation(dir, Vec3::Up()));
}

// Edits the list alone; the child's parent_ is left for the caller to deal with.
void SceneObject::RemoveChild(SceneObject* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void SceneObject::SetParent(SceneObject* newParent) {
  if (newParent == parent_) return;
  // Starts at newParent itself, so parenting an object to itself is refused too.
  for (SceneObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read before the links change, since all three are derived from the old parent.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  if (parent_) {
    parent_->RemoveChild(this);
  } else {
    scene_.roots_.erase(std::remove(scene_.roots_.begin(), scene_.roots_.end(), this),
                        scene_.roots_.end());
  }
  parent_ = newParent;
  // Runs with the new link in place, so whatever is read during the marking already goes through
  // the new parent.
  HierarchyChanged(true);
  if (parent_) {
    parent_->children_.push_back(this);
    Vec3 ps = parent_->lossyScale();
    auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    // A world scale of 6 under a parent scale of 2 is stored as 3.
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  } else {
    scene_.roots_.push_back(this);
    localScale_ = ws;
  }
  // The scale was written directly, so the change has to be announced here. The setters below then
  // restore the old world position and rotation.
  PoseChanged();
  SetPosition(wp);
  SetRotation(wr);
}

Component* SceneObject::GetByTypeName(const std::string& type) const {
  for (const auto& c : components_)
    if (type == c->TypeName()) return c.get();
  return nullptr;
}

Component* SceneObject::Attach(std::unique_ptr<Component> component) {
  component->object_ = this;
  // Presentation components take no serial, so adding one leaves the numbers of the others as they
  // were.
  if (!component->IsPresentation()) component->serial_ = scene_.nextSerial_++;
  // Makes Runtime rebuild its lists and look for behaviours that have not started.
  ++scene_.structureVersion_;
  components_.push_back(std::move(component));
  return components_.back().get();
}

}  // namespace plat
