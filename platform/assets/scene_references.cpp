// References between objects: paths, resolving them once every object of
// a load or spawn exists, and checking what a component requires.
#include <algorithm>

#include "platform/assets/scene_build.h"

namespace plat {

// Takes one name per round. With a null base only the first round searches `roots`; after that
// `cur` is set and its children are searched. For "a/b" from the level, "a" is looked up among the
// roots and then "b" among the children of "a". An empty name between or beside slashes matches
// nothing, so "/a", "a//b" and "a/" all give null.
SceneObject* FindPath(const std::vector<SceneObject*>& roots, SceneObject* base,
                      const std::string& path) {
  // With a null base this is null too, so "" written in a level file refers to nothing, while in a
  // template it refers to the template's root.
  if (path.empty()) return base;
  SceneObject* cur = base;
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string name =
        path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (name.empty()) return nullptr;
    const std::vector<SceneObject*>& candidates = cur ? cur->children() : roots;
    SceneObject* next = nullptr;
    for (SceneObject* o : candidates) {
      if (o->name() == name) {
        next = o;
        break;
      }
    }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string::npos) return cur;
    start = slash + 1;
  }
}

std::string PathOf(const SceneObject& object) {
  std::string path = object.name();
  for (const SceneObject* p = object.parent(); p; p = p->parent()) path = p->name() + "/" + path;
  return path;
}

// Expects a JSON string: get() throws on other types, so callers turn null into an unset reference
// before they come here. Paths start at the scope's base, or at levelRoots_ when the base is null,
// which is why both must be filled in before references are resolved.
SceneObject* SceneLoader::Build::Target(const Pending& p, const ordered_json& path) {
  const std::string text = path.get<std::string>();
  SceneObject* target = FindPath(levelRoots_, p.scope->base, text);
  if (!target) {
    const char* from = p.scope->base ? " from the template root" : "";
    Fail(p.at, "reference to nothing: no object at " + Quote(text) + from);
  }
  for (const std::string& need : p.field.needs)
    if (!target->GetByTypeName(need))
      Fail(p.at, Quote(text) + " has no " + need + ", which this reference needs");
  return target;
}

AnyCompRef SceneLoader::Build::TargetComponent(const Pending& p, const ordered_json& path) {
  SceneObject* target = Target(p, path);
  Component* c = target->GetByTypeName(p.field.componentType);
  if (!c) Fail(p.at, Quote(path.get<std::string>()) + " has no " + p.field.componentType);
  return AnyCompRef(c);
}

// Each pending entry carries the address of the field it fills, and `kind` decides the type that
// address is cast to, so the two must agree. Kinds other than the four reference kinds are passed
// over.
void SceneLoader::Build::ResolveReferences() {
  for (const Pending& p : pending_) {
    const FieldInfo& f = p.field;
    switch (f.kind) {
      case FieldKind::ObjectRef:
        *static_cast<ObjectRef*>(f.ptr) =
            p.value.is_null() ? ObjectRef() : ObjectRef(Target(p, p.value));
        break;
      case FieldKind::ComponentRef:
        *static_cast<AnyCompRef*>(f.ptr) =
            p.value.is_null() ? AnyCompRef() : TargetComponent(p, p.value);
        break;
      // A null entry keeps its place as an unset reference: ["a", null] gives two entries, the
      // second unset. CheckRequired refuses such a list if the field is required.
      case FieldKind::ObjectList: {
        std::vector<ObjectRef> list;
        for (const ordered_json& e : p.value)
          list.push_back(e.is_null() ? ObjectRef() : ObjectRef(Target(p, e)));
        *static_cast<std::vector<ObjectRef>*>(f.ptr) = std::move(list);
        break;
      }
      case FieldKind::ComponentList: {
        std::vector<AnyCompRef> list;
        for (const ordered_json& e : p.value)
          list.push_back(e.is_null() ? AnyCompRef() : TargetComponent(p, e));
        f.list.resize(0);
        f.list.resize(list.size());
        for (size_t i = 0; i < list.size(); ++i) f.list.at(i) = list[i];
        break;
      }
      default:
        break;
    }
  }
}

// Must run after ResolveReferences, or references still pending would look unset. Fields are
// declared again because fields_ holds one component's at a time, and what AddComponent declared
// has been overwritten since.
void SceneLoader::Build::CheckRequired() {
  for (const Made& m : made_) {
    if (!m.checked) continue;
    Fields& fields = fields_;
    fields.Clear();
    m.component->DeclareFields(fields);
    for (const FieldInfo& f : fields.items()) {
      // Tested before optional and runtime fields are skipped, so it applies to those as well.
      if (f.fromOwnObject() && !m.object->GetByTypeName(f.componentType))
        Fail({*m.file, PathOf(*m.object), std::string(m.component->TypeName()) + "." + f.name},
             "the object has no " + f.componentType + ", which this field is taken from");
      if (!f.requiredNow() || f.runtime()) continue;
      bool set = true;
      switch (f.kind) {
        case FieldKind::ObjectRef:
          set = static_cast<const ObjectRef*>(f.ptr)->IsSet();
          break;
        case FieldKind::ComponentRef:
          set = static_cast<const AnyCompRef*>(f.ptr)->IsSet();
          break;
        case FieldKind::ObjectList: {
          const auto& list = *static_cast<const std::vector<ObjectRef>*>(f.ptr);
          // One unset entry fails the whole list: both [] and [null] count as not set.
          set = !list.empty() &&
                std::all_of(list.begin(), list.end(), [](const ObjectRef& r) { return r.IsSet(); });
          break;
        }
        case FieldKind::ComponentList: {
          const size_t n = f.list.size();
          set = n > 0;
          for (size_t i = 0; i < n; ++i) set = set && f.list.at(i).IsSet();
          break;
        }
        default:
          break;  // only references can be left unset
      }
      if (set) continue;
      std::string because;
      // Finds the names of the fields that make this one required by comparing addresses. A single
      // one named "door" gives "(needed once door is set)"; two give "(needed once door and key
      // are set)".
      for (const ObjectRef* r : f.requiredWith)
        for (const FieldInfo& other : fields.items())
          if (other.ptr == r) because += (because.empty() ? "" : " and ") + other.name;
      if (!because.empty())
        because = " (needed once " + because + (f.requiredWith.size() == 1 ? " is" : " are") + " set)";
      Fail({*m.file, PathOf(*m.object), std::string(m.component->TypeName()) + "." + f.name},
           "required reference is not set" + because);
    }
  }
}

}  // namespace plat
