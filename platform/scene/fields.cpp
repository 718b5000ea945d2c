/*
 * Looks up declared fields and turns their values into text. FormatFieldValue reads through the
 * untyped pointer in a FieldInfo, so the kind that Fields::Add recorded decides the cast, and
 * compound values are put together from FormatFloat, FormatVec3 and RefText. Nothing is cached:
 * the text shows the component's value at the moment of the call.
 */
#include "platform/scene/fields.h"

#include <cmath>
#include <sstream>

#include "platform/core/float_text.h"
#include "platform/scene/component.h"
#include "platform/scene/scene_object.h"

namespace plat {

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::Int: return "integer";
    case FieldKind::Float: return "number";
    case FieldKind::Bool: return "boolean";
    case FieldKind::String: return "string";
    case FieldKind::Vec2: return "2D vector";
    case FieldKind::Vec3: return "vector";
    case FieldKind::Quat: return "rotation";
    case FieldKind::Material: return "material";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::ObjectList: return "list of object references";
    case FieldKind::ComponentList: return "list of component references";
    case FieldKind::BoolMap: return "map of booleans";
    case FieldKind::IntMap: return "map of integers";
  }
  return "?";
}

// A linear search in which the first of several equal names wins. The result points into items_,
// so a later Add or Clear can leave it dangling.
FieldInfo* Fields::Find(const std::string& name) {
  for (FieldInfo& f : items_)
    if (f.name == name) return &f;
  return nullptr;
}

std::string FormatFloat(float v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  if (v == 0.0f) return "0";  // also folds -0
  char buf[40];
  return std::string(buf, ShortestFloatText(v, buf));
}

std::string FormatVec3(const Vec3& v) {
  return "(" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + ", " + FormatFloat(v.z) + ")";
}

namespace {
// A null object has two meanings, which isSet tells apart: a reference that was set but whose
// target is gone, and one that was never set.
std::string RefText(SceneObject* o, bool isSet) {
  if (o) return o->path();
  return isSet ? "(destroyed)" : "null";
}
}  // namespace

std::string FormatFieldValue(const FieldInfo& f) {
  switch (f.kind) {
    case FieldKind::Int: return std::to_string(*static_cast<int32_t*>(f.ptr));
    case FieldKind::Float: return FormatFloat(*static_cast<float*>(f.ptr));
    case FieldKind::Bool: return *static_cast<bool*>(f.ptr) ? "true" : "false";
    case FieldKind::String: return *static_cast<std::string*>(f.ptr);
    case FieldKind::Vec2: {
      auto& v = *static_cast<Vec2*>(f.ptr);
      return "(" + FormatFloat(v.x) + ", " + FormatFloat(v.y) + ")";
    }
    case FieldKind::Vec3: return FormatVec3(*static_cast<Vec3*>(f.ptr));
    case FieldKind::Quat: return FormatVec3(static_cast<Quat*>(f.ptr)->ToEuler());
    case FieldKind::Material: return static_cast<Material*>(f.ptr)->name;
    case FieldKind::ObjectRef: {
      auto& r = *static_cast<ObjectRef*>(f.ptr);
      return RefText(r.Get(), r.IsSet());
    }
    case FieldKind::ComponentRef: {
      // Fields::Add converted the address to AnyCompRef* before storing it, so this cast must name
      // that same type.
      auto& r = *static_cast<AnyCompRef*>(f.ptr);
      return RefText(r.GetAny() ? &r.GetAny()->object() : nullptr, r.IsSet());
    }
    case FieldKind::ObjectList: {
      auto& l = *static_cast<std::vector<ObjectRef>*>(f.ptr);
      std::string s = "[";
      for (size_t i = 0; i < l.size(); ++i)
        s += (i ? ", " : "") + RefText(l[i].Get(), l[i].IsSet());
      return s + "]";
    }
    case FieldKind::ComponentList: {
      std::string s = "[";
      // The element type is erased here, so the vector is reached through the accessors in f.list
      // and not through ptr.
      size_t n = f.list.size();
      for (size_t i = 0; i < n; ++i) {
        AnyCompRef& r = f.list.at(i);
        s += (i ? ", " : "") + RefText(r.GetAny() ? &r.GetAny()->object() : nullptr, r.IsSet());
      }
      return s + "]";
    }
    case FieldKind::BoolMap: {
      std::string s = "{";
      bool first = true;
      // A std::map iterates in key order, so equal contents give equal text whatever the insertion
      // order, such as {a: true, b: false}.
      for (auto& [k, v] : *static_cast<std::map<std::string, bool>*>(f.ptr)) {
        s += (first ? "" : ", ") + k + ": " + (v ? "true" : "false");
        first = false;
      }
      return s + "}";
    }
    case FieldKind::IntMap: {
      std::string s = "{";
      bool first = true;
      for (auto& [k, v] : *static_cast<std::map<std::string, int32_t>*>(f.ptr)) {
        s += (first ? "" : ", ") + k + ": " + std::to_string(v);
        first = false;
      }
      return s + "}";
    }
  }
  return "?";
}

}  // namespace plat
