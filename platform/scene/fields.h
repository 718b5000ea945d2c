#pragma once
// One declaration of a component's fields, by name. The scene loader, the
// state dump, the trace and the inspector all read the same list, so a field
// declared here is settable from a scene file and visible everywhere at once.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace plat {

struct Material {
  std::string name;
  Vec3 color{1.0f, 1.0f, 1.0f};
  std::string texture;
  bool operator==(const Material& o) const {
    return name == o.name && color == o.color && texture == o.texture;
  }
};

enum class FieldKind {
  Int,
  Float,
  Bool,
  String,
  Vec2,
  Vec3,
  Quat,
  Material,
  ObjectRef,
  ComponentRef,
  ObjectList,
  ComponentList,
  BoolMap,
  IntMap,
};

const char* FieldKindName(FieldKind kind);

// Type-erased access to a std::vector<CompRef<T>>.
struct CompListAccess {
  std::function<size_t()> size;
  std::function<void(size_t)> resize;
  std::function<AnyCompRef&(size_t)> at;
};

struct FieldInfo {
  enum Flags : uint32_t {
    kRequired = 1u << 0,  // the loader refuses a scene that leaves this reference unset
    kRuntime = 1u << 1,   // filled by the behaviour itself; scene files may not set it
    kOwnObject = 1u << 2, // ComponentRef taken from the component's own object at start
  };

  std::string name;
  FieldKind kind = FieldKind::Int;
  void* ptr = nullptr;
  uint32_t flags = 0;
  std::string componentType;               // ComponentRef / ComponentList: wanted type
  std::vector<std::string> needs;          // references: components the target must carry
  CompListAccess list;                     // ComponentList only
  bool hasMin = false;                     // Float: values below `min` are raised to it
  float min = 0.0f;
  // Float, and each coordinate of a Vec3: the loader refuses values outside
  // lo..hi, the range the physics simulates soundly (docs/scene-format.md).
  bool hasLimit = false;
  float lo = 0.0f, hi = 0.0f;
  std::vector<const ObjectRef*> requiredWith;  // RequiredWith: the references that make it required

  FieldInfo& Required() { flags |= kRequired; return *this; }
  // Required only once all of `refs` (other references of the same
  // component) are set: a behaviour that tests those first and does nothing
  // without them uses this one only when they are there.
  FieldInfo& RequiredWith(std::initializer_list<const ObjectRef*> refs) {
    requiredWith.assign(refs.begin(), refs.end());
    return *this;
  }
  FieldInfo& Runtime() { flags |= kRuntime; return *this; }
  // The behaviour finds this component on its own object when it starts, so
  // the loader refuses an object that does not carry one.
  FieldInfo& FromOwnObject() { flags |= kOwnObject | kRuntime; return *this; }
  FieldInfo& Min(float v) { hasMin = true; min = v; return *this; }
  FieldInfo& Limit(float low, float high) { hasLimit = true; lo = low; hi = high; return *this; }
  template <class T>
  FieldInfo& Needs() { needs.emplace_back(T::kTypeName); return *this; }

  bool required() const { return (flags & kRequired) != 0; }
  // Required as things stand: always, or because its RequiredWith are set.
  bool requiredNow() const {
    if (required()) return true;
    if (requiredWith.empty()) return false;
    for (const ObjectRef* r : requiredWith)
      if (!r->IsSet()) return false;
    return true;
  }
  bool runtime() const { return (flags & kRuntime) != 0; }
  bool fromOwnObject() const { return (flags & kOwnObject) != 0; }
};

class Fields {
 public:
  FieldInfo& Add(const char* name, int32_t& v) { return Push(name, FieldKind::Int, &v); }
  FieldInfo& Add(const char* name, float& v) { return Push(name, FieldKind::Float, &v); }
  FieldInfo& Add(const char* name, bool& v) { return Push(name, FieldKind::Bool, &v); }
  FieldInfo& Add(const char* name, std::string& v) { return Push(name, FieldKind::String, &v); }
  FieldInfo& Add(const char* name, Vec2& v) { return Push(name, FieldKind::Vec2, &v); }
  FieldInfo& Add(const char* name, Vec3& v) { return Push(name, FieldKind::Vec3, &v); }
  FieldInfo& Add(const char* name, Quat& v) { return Push(name, FieldKind::Quat, &v); }
  FieldInfo& Add(const char* name, Material& v) { return Push(name, FieldKind::Material, &v); }
  FieldInfo& Add(const char* name, ObjectRef& v) { return Push(name, FieldKind::ObjectRef, &v); }
  FieldInfo& Add(const char* name, std::vector<ObjectRef>& v) {
    return Push(name, FieldKind::ObjectList, &v);
  }
  FieldInfo& Add(const char* name, std::map<std::string, bool>& v) {
    return Push(name, FieldKind::BoolMap, &v);
  }
  FieldInfo& Add(const char* name, std::map<std::string, int32_t>& v) {
    return Push(name, FieldKind::IntMap, &v);
  }
  template <class T>
  FieldInfo& Add(const char* name, CompRef<T>& v) {
    FieldInfo& f = Push(name, FieldKind::ComponentRef, static_cast<AnyCompRef*>(&v));
    f.componentType = T::kTypeName;
    return f;
  }
  template <class T>
  FieldInfo& Add(const char* name, std::vector<CompRef<T>>& v) {
    FieldInfo& f = Push(name, FieldKind::ComponentList, &v);
    f.componentType = T::kTypeName;
    auto* vec = &v;
    f.list.size = [vec] { return vec->size(); };
    f.list.resize = [vec](size_t n) { vec->resize(n); };
    f.list.at = [vec](size_t i) -> AnyCompRef& { return (*vec)[i]; };
    return f;
  }

  std::vector<FieldInfo>& items() { return items_; }
  FieldInfo* Find(const std::string& name);
  // Empties the list but keeps its room, for a reader that declares one
  // component's fields after another's (the loader does, for every one).
  void Clear() { items_.clear(); }

 private:
  FieldInfo& Push(const char* name, FieldKind kind, void* ptr) {
    FieldInfo& f = items_.emplace_back();
    f.name = name;
    f.kind = kind;
    f.ptr = ptr;
    return f;
  }
  std::vector<FieldInfo> items_;
};

// Formats a field's current value the way the trace prints it.
std::string FormatFieldValue(const FieldInfo& field);
std::string FormatFloat(float v);  // shortest text that reads back as the same float
std::string FormatVec3(const Vec3& v);

}  // namespace plat
