#pragma once
// A scene object: name, tag, active flag, a local pose under its parent,
// children in hierarchy order and components. World poses and whether the
// object is active in the hierarchy are cached: a change marks the object and
// its subtree stale, and a read recomputes only the stale part of the parent
// chain, with the same arithmetic as walking it afresh. Reads cost constant
// time however deep the tree.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/scene/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/pool.h"

namespace plat {

class Scene;
// What the physics world keeps about an object; only the world knows it.
struct PhysicsLink;

// What this thread's reads and changes of poses and activity have cost,
// counted where the work is done, so a test can check a cost by what it does
// (a deep tree costs per object what a flat one does) instead of by the clock.
struct PoseWork {
  uint64_t composed = 0;  // world poses composed from the parent's
  uint64_t activity = 0;  // activity flags worked out from the parent's
  uint64_t marked = 0;    // objects visited to mark them stale
};

class SceneObject {
  PLAT_POOLED(SceneObjectPool())
  SceneObject(Scene& scene, ObjectId id, std::string name);
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  Scene& scene() const { return scene_; }
  ObjectId id() const { return id_; }
  ObjectRef ref() { return ObjectRef(this); }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(const std::string& tag) const { return tag_ == tag; }

  static const PoseWork& ThisThreadPoseWork();

  bool activeSelf() const { return active_; }
  // False when this object or any ancestor is inactive: such objects get no
  // hooks and are invisible to look-ups.
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool destroyPending() const { return destroyPending_; }

  SceneObject* parent() const { return parent_; }
  const std::vector<SceneObject*>& children() const { return children_; }
  SceneObject* FindChild(const std::string& name) const;
  // Slash-separated names from the root ("MotorCycle/Bike").
  std::string path() const;

  // Local pose.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    PoseChanged();
  }
  void SetLocalRotation(const Quat& q) {
    localRotation_ = q;
    PoseChanged();
  }
  void SetLocalScale(const Vec3& s) {
    localScale_ = s;
    PoseChanged();
  }

  // World pose.
  Vec3 position() const { return parent_ ? World().position : localPosition_; }
  Quat rotation() const { return parent_ ? World().rotation : localRotation_; }
  Vec3 lossyScale() const { return parent_ ? World().scale : localScale_; }
  void SetPosition(const Vec3& worldPosition);
  void SetRotation(const Quat& worldRotation);
  // SetPosition then SetRotation, the same numbers, one change to hear of.
  void SetWorldPose(const Vec3& worldPosition, const Quat& worldRotation);
  Vec3 TransformPoint(const Vec3& local) const;
  Vec3 InverseTransformPoint(const Vec3& world) const;

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }

  // Motion operations.
  void Translate(const Vec3& worldDelta) { SetPosition(position() + worldDelta); }
  void RotateSelf(const Vec3& eulerDeg);  // about the object's own axes
  void LookAt(const Vec3& point);         // world up as up
  // Re-parents keeping the world pose; nullptr detaches to the scene root.
  void SetParent(SceneObject* newParent);

  // Components.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

  // The physics world's record of this object (null if it has none).
  PhysicsLink* physicsLink() const { return physicsLink_; }
  void SetPhysicsLink(PhysicsLink* link) { physicsLink_ = link; }

  template <class T>
  T* Get() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  Component* GetByTypeName(const std::string& type) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Components of type T on this object and its descendants in hierarchy
  // order; `activeOnly` skips inactive subtrees.
  template <class T>
  std::vector<T*> GetInTree(bool activeOnly) {
    std::vector<T*> out;
    CollectInTree<T>(this, activeOnly, out);
    return out;
  }

 private:
  friend class Scene;
  Component* Attach(std::unique_ptr<Component> component);
  template <class T>
  static void CollectInTree(SceneObject* o, bool activeOnly, std::vector<T*>& out) {
    if (activeOnly && !o->active_) return;
    for (const auto& c : o->components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (SceneObject* child : o->children_) CollectInTree<T>(child, activeOnly, out);
  }
  void RemoveChild(SceneObject* child);
  struct WorldPose {
    Vec3 position;
    Quat rotation;
    Vec3 scale;
  };
  const WorldPose& World() const {
    if (!poseValid_) ComputeWorld();
    return world_;
  }
  void ComputeWorld() const;
  // This object's world pose changed: its subtree's caches go stale and the
  // physics world hears of every object it keeps in that subtree.
  void PoseChanged();
  // Activity or the parent chain changed for the subtree.
  void HierarchyChanged(bool reparented);
  void Notify();

  // What a body's pose written back each step touches comes first: with
  // thousands of bodies, the fewer cache lines the better.
  Scene& scene_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  PhysicsLink* physicsLink_ = nullptr;
  Vec3 localPosition_;
  // Caches; a stale object's descendants are stale too.
  mutable bool poseValid_ = false;
  mutable int8_t activeCache_ = -1;  // -1 stale, else activeInHierarchy
  bool active_ = true;
  bool destroyPending_ = false;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::One();
  mutable WorldPose world_;
  ObjectId id_;
  std::string name_;
  std::string tag_;
  std::vector<std::unique_ptr<Component>> components_;
};

// Shows or hides the object behind a handle; a missing one is skipped, so a
// behaviour may switch views and props the level left out or destroyed.
inline void SetActive(const ObjectRef& ref, bool active) {
  if (SceneObject* o = ref.Get()) o->SetActive(active);
}

}  // namespace plat
