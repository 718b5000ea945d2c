/*
 * Works out world poses by recursing up the parents from the local values, and turns world values
 * back into the parent's space when they are set. An object is listed either in its parent's
 * `children_` or in the scene's `roots_`, and `SetParent` moves it between these lists. Handles
 * keep a scene and an id and look the object up at each use.
 */
#include "platform/scene_object.h"

#include <algorithm>

#include "platform/scene.h"

namespace plat {

Scene& Component::scene() const { return object_->scene(); }

ObjectRef::ObjectRef(SceneObject* object) {
  if (object) {
    scene_ = &object->scene();
    id_ = object->id();
  }
}

// An empty handle gives null. The scene is held by plain pointer, so it must outlive the handle.
SceneObject* ObjectRef::Get() const { return scene_ ? scene_->Resolve(id_) : nullptr; }

AnyCompRef::AnyCompRef(Component* component) {
  if (component) {
    object_ = ObjectRef(&component->object());
    component_ = component;
  }
}

SceneObject::SceneObject(Scene& scene, ObjectId id, std::string name)
    : scene_(scene), id_(id), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->active_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
}

SceneObject* SceneObject::FindChild(const std::string& name) const {
  for (SceneObject* c : children_)
    if (c->name_ == name) return c;
  return nullptr;
}

std::string SceneObject::path() const {
  if (!parent_) return name_;
  return parent_->path() + "/" + name_;
}

Vec3 SceneObject::position() const {
  if (!parent_) return localPosition_;
  return parent_->TransformPoint(localPosition_);
}

Quat SceneObject::rotation() const {
  if (!parent_) return localRotation_;
  return parent_->rotation() * localRotation_;
}

Vec3 SceneObject::lossyScale() const {
  if (!parent_) return localScale_;
  // Multiplies axis by axis and ignores rotation, so the skew a turned child gets under an
  // unevenly scaled parent is not represented.
  return Scale(parent_->lossyScale(), localScale_);
}

Vec3 SceneObject::TransformPoint(const Vec3& local) const {
  // Scale, then rotate, then move: an unrotated object at x 10 with scale 2 takes local x 3 to 16.
  return position() + rotation() * Scale(lossyScale(), local);
}

Vec3 SceneObject::InverseTransformPoint(const Vec3& world) const {
  Vec3 s = lossyScale();
  Vec3 l = rotation().Inverse() * (world - position());
  // Undoes `TransformPoint` in reverse order, so 16 gives (16 - 10) / 2 = 3. An axis scaled to
  // zero gives 0 instead of a division by zero, and its coordinate can't be recovered.
  auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
  return {div(l.x, s.x), div(l.y, s.y), div(l.z, s.z)};
}

void SceneObject::SetPosition(const Vec3& worldPosition) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPosition) : worldPosition;
}

void SceneObject::SetRotation(const Quat& worldRotation) {
  localRotation_ =
      parent_ ? Normalize(parent_->rotation().Inverse() * worldRotation) : worldRotation;
}

void SceneObject::RotateSelf(const Vec3& eulerDeg) {
  localRotation_ = Normalize(localRotation_ * Quat::Euler(eulerDeg));
}

void SceneObject::LookAt(const Vec3& point) {
  Vec3 dir = point - position();
  if (dir == Vec3::Zero()) return;
  SetRotation(Quat::LookRotation(dir, Vec3::Up()));
}

void SceneObject::RemoveChild(SceneObject* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

void SceneObject::SetParent(SceneObject* newParent) {
  if (newParent == parent_) return;
  for (SceneObject* p = newParent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  // Read the world pose before `parent_` changes, since these calls go through the old parent. The
  // lists change here too, so don't call this while iterating over the `children_` or `roots_`
  // involved.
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
  if (parent_) {
    parent_->children_.push_back(this);
    Vec3 ps = parent_->lossyScale();
    auto div = [](float a, float b) { return b == 0.0f ? 0.0f : a / b; };
    // World scale 2 under a parent of scale 4 becomes local 0.5.
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  } else {
    scene_.roots_.push_back(this);
    localScale_ = ws;
  }
  SetPosition(wp);
  SetRotation(wr);
}

Component* SceneObject::GetByTypeName(const std::string& type) const {
  for (const auto& c : components_)
    if (type == c->TypeName()) return c.get();
  return nullptr;
}

// Takes ownership; `component` must not be null. The returned pointer stays good when
// `components_` grows, because the vector moves only the owning pointers.
Component* SceneObject::Attach(std::unique_ptr<Component> component) {
  component->object_ = this;
  component->serial_ = scene_.nextSerial_++;
  components_.push_back(std::move(component));
  return components_.back().get();
}

}  // namespace plat
