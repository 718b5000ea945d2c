#pragma once
// Handles to scene objects and their components. A handle carries the slot of
// its object and the slot's generation, so once the object is destroyed the
// handle reads as missing instead of pointing at whatever reuses the slot.

#include <cstdint>

namespace plat {

class Scene;
class SceneObject;
class Component;

struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 never names a live object
  bool operator==(const ObjectId& o) const { return index == o.index && generation == o.generation; }
};

class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(SceneObject* object);  // NOLINT: null or live object

  SceneObject* Get() const;  // nullptr once destroyed (or never set)
  SceneObject* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool IsSet() const { return scene_ != nullptr; }  // set, even if since destroyed
  bool operator==(const ObjectRef& o) const { return scene_ == o.scene_ && id_ == o.id_; }

 private:
  Scene* scene_ = nullptr;
  ObjectId id_;
};

// A component lives exactly as long as its object, so a component handle is
// the object's handle plus the component's address, trusted only while the
// object resolves.
class AnyCompRef {
 public:
  AnyCompRef() = default;
  AnyCompRef(Component* component);  // NOLINT

  Component* GetAny() const { return object_.Get() ? component_ : nullptr; }
  const ObjectRef& object() const { return object_; }
  bool IsSet() const { return object_.IsSet(); }

 protected:
  ObjectRef object_;
  Component* component_ = nullptr;
};

template <class T>
class CompRef : public AnyCompRef {
 public:
  CompRef() = default;
  CompRef(T* component) : AnyCompRef(component) {}  // NOLINT
  T* Get() const { return static_cast<T*>(GetAny()); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }
};

}  // namespace plat
