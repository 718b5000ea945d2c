#include "platform/assets/scene_loader.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <limits>
#include <utility>

#include "platform/scene/log.h"

namespace plat {

using nlohmann::ordered_json;

namespace {

// Deep template chains are nearly always a template that reaches itself
// through another; past this depth the file is refused.
constexpr size_t kMaxTemplateDepth = 16;

struct LoadError {
  std::string message;
};

const std::string kNoFile;

// Where a value was written: which file, which object, which field. The
// file's name is the loader's own string, which outlives every At: one is
// made for every value read, and only a failure reads it.
struct At {
  const std::string* file = &kNoFile;
  std::string path;
  std::string field;

  At() = default;
  At(const std::string& f, std::string p, std::string fld)
      : file(&f), path(std::move(p)), field(std::move(fld)) {}
  At(std::string&&, std::string, std::string) = delete;

  At Field(std::string f) const { return {*file, path, std::move(f)}; }
  At Sub(const std::string& part) const {
    return {*file, path, field.empty() ? part : field + "." + part};
  }
};

// Names, keys and types in the parts come from the file itself: escaped, so
// the error stays one line whatever they hold.
[[noreturn]] void Fail(const At& at, const std::string& message) {
  std::string line;
  for (const std::string* part : {at.file, &at.path, &at.field, &message}) {
    if (part->empty()) continue;
    if (!line.empty()) line += ": ";
    line += *part;
  }
  throw LoadError{OneLine(line)};
}

// A path for messages about depth, whose full path would run to hundreds of
// names: the root, then the last two.
std::string ShortPath(const SceneObject& o) {
  std::vector<const SceneObject*> chain;
  for (const SceneObject* p = &o; p; p = p->parent()) chain.push_back(p);
  if (chain.size() <= 4) return PathOf(o);
  return chain.back()->name() + "/.../" + chain[1]->name() + "/" + chain[0]->name();
}

size_t Depth(const SceneObject* o) {
  size_t d = 0;
  for (; o; o = o->parent()) ++d;
  return d;
}

std::string Quote(const std::string& s) {
  return ordered_json(s).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

void CheckKeys(const ordered_json& node, std::initializer_list<const char*> allowed, const At& at) {
  for (const auto& item : node.items()) {
    const bool known =
        std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return item.key() == k; });
    if (!known) Fail(at.Field(item.key()), "unknown key");
  }
}

// What a value of the kind looks like, for the kinds whose name alone does
// not say how to write one.
const char* Shape(FieldKind kind) {
  switch (kind) {
    case FieldKind::Vec2:
      return " [x, y]";
    case FieldKind::Vec3:
      return " [x, y, z]";
    case FieldKind::Quat:
      return " ([x, y, z] in degrees or {\"quat\": [x, y, z, w]})";
    case FieldKind::Material:
      return " {\"name\", \"color\", \"texture\"}";
    case FieldKind::ObjectRef:
    case FieldKind::ComponentRef:
      return " (a path or null)";
    case FieldKind::ObjectList:
    case FieldKind::ComponentList:
      return " (an array of paths)";
    case FieldKind::BoolMap:
    case FieldKind::IntMap:
      return " (an object)";
    default:
      return "";
  }
}

// What is wrong with a value, precise enough that "got array of 3" never
// answers "expected [x, y, z]".
std::string Got(FieldKind kind, const ordered_json& v) {
  size_t size = 0;
  if (kind == FieldKind::Vec2) size = 2;
  if (kind == FieldKind::Vec3 || kind == FieldKind::Quat) size = 3;
  if (size != 0 && v.is_array()) return DescribeNumbers(v, size);
  if (kind == FieldKind::Quat && v.is_object() && v.contains("quat"))
    return "{\"quat\": " + DescribeJson(v["quat"]) + "}";
  if (kind == FieldKind::Int && v.is_number_integer()) return "an integer out of range";
  if (kind == FieldKind::Float && v.is_number()) return "a number too large";
  return DescribeJson(v);
}

[[noreturn]] void FailKind(const At& at, FieldKind kind, const ordered_json& got) {
  Fail(at,
       std::string("expected ") + FieldKindName(kind) + Shape(kind) + ", got " + Got(kind, got));
}

bool ReadInt(const ordered_json& v, int32_t& out) {
  if (!v.is_number_integer()) return false;
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return false;
  } else {
    const int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
      return false;
  }
  out = static_cast<int32_t>(v.get<int64_t>());
  return true;
}

bool ReadVec2(const ordered_json& v, Vec2& out) {
  Vec2 r;
  if (!v.is_array() || v.size() != 2 || !JsonToFloat(v[0], r.x) || !JsonToFloat(v[1], r.y))
    return false;
  out = r;
  return true;
}

bool ReadVec3(const ordered_json& v, Vec3& out) {
  Vec3 r;
  if (!v.is_array() || v.size() != 3 || !JsonToFloat(v[0], r.x) || !JsonToFloat(v[1], r.y) ||
      !JsonToFloat(v[2], r.z))
    return false;
  out = r;
  return true;
}

// Reads a rotation; a written quaternion must be close to unit length (it is
// then normalised), since the physics and every pose built on it assume one.
void ReadQuat(const ordered_json& v, Quat& out, const At& at) {
  Vec3 euler;
  if (ReadVec3(v, euler)) {
    out = Quat::Euler(euler);
    return;
  }
  const bool shaped = v.is_object() && v.size() == 1 && v.contains("quat");
  const ordered_json* q = shaped ? &v["quat"] : nullptr;
  Quat r;
  if (!q || !q->is_array() || q->size() != 4 || !JsonToFloat((*q)[0], r.x) ||
      !JsonToFloat((*q)[1], r.y) || !JsonToFloat((*q)[2], r.z) || !JsonToFloat((*q)[3], r.w))
    FailKind(at, FieldKind::Quat, v);
  const double len = std::sqrt(static_cast<double>(r.x) * r.x + static_cast<double>(r.y) * r.y +
                               static_cast<double>(r.z) * r.z + static_cast<double>(r.w) * r.w);
  if (!(std::fabs(len - 1.0) <= kQuatLengthTolerance))
    Fail(at, "quaternion " + OneLine(q->dump()) + " has length " +
                 FormatFloat(static_cast<float>(len)) + "; write a unit quaternion (length 1 within " +
                 FormatFloat(kQuatLengthTolerance) + ")");
  const float k = static_cast<float>(1.0 / len);
  out = Quat{r.x * k, r.y * k, r.z * k, r.w * k};
}

// Positions and scales of objects, and the Limit()ed fields of components.
void CheckRange(float x, float lo, float hi, const At& at, const char* what) {
  if (x >= lo && x <= hi) return;
  Fail(at, FormatFloat(x) + " is outside " + FormatFloat(lo) + " to " + FormatFloat(hi) + ", " +
               what);
}

void CheckRange(const Vec3& v, float lo, float hi, const At& at, const char* what) {
  CheckRange(v.x, lo, hi, at, what);
  CheckRange(v.y, lo, hi, at, what);
  CheckRange(v.z, lo, hi, at, what);
}

constexpr const char* kPhysicsRange = "the range the physics simulates soundly";

Material ReadMaterial(const ordered_json& v, const At& at) {
  if (!v.is_object()) FailKind(at, FieldKind::Material, v);
  Material m;
  for (const auto& item : v.items()) {
    const ordered_json& x = item.value();
    auto sub = [&] { return at.Sub(item.key()); };  // for a failure only
    if (item.key() == "name" || item.key() == "texture") {
      if (!x.is_string()) FailKind(sub(), FieldKind::String, x);
      (item.key() == "name" ? m.name : m.texture) = x.get<std::string>();
    } else if (item.key() == "color") {
      if (!ReadVec3(x, m.color)) FailKind(sub(), FieldKind::Vec3, x);
    } else {
      Fail(sub(), "unknown key");
    }
  }
  return m;
}

FieldInfo* FindField(Fields& fields, const std::string& name) {
  for (FieldInfo& f : fields.items())
    if (f.name == name) return &f;
  return nullptr;
}

std::string FieldNames(Fields& fields) {
  std::string out;
  for (const FieldInfo& f : fields.items()) {
    if (f.runtime()) continue;
    out += out.empty() ? "" : ", ";
    out += f.name;
  }
  return out.empty() ? "none" : out;
}

bool IsReference(FieldKind kind) {
  return kind == FieldKind::ObjectRef || kind == FieldKind::ComponentRef ||
         kind == FieldKind::ObjectList || kind == FieldKind::ComponentList;
}

}  // namespace

SceneObject* FindPath(const std::vector<SceneObject*>& roots, SceneObject* base,
                      const std::string& path) {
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

// One load or one spawn: the objects it made and the references still to
// resolve once every object exists.
class SceneLoader::Build {
 public:
  Build(SceneLoader& loader, Scene& scene) : loader_(loader), scene_(scene) {}

  // A file's namespace for references: paths from the level's roots, or
  // from a template's root object.
  struct Scope {
    std::string file;
    SceneObject* base = nullptr;  // template root; null for the level
  };

  Scope* NewScope(std::string file) {
    scopes_.push_back(Scope{std::move(file), nullptr});
    return &scopes_.back();
  }

  std::vector<SceneObject*>& levelRoots() { return levelRoots_; }
  const std::vector<SceneObject*>& madeRoots() const { return madeRoots_; }

  SceneObject* Node(const ordered_json& node, SceneObject* parent, Scope& scope, bool scopeRoot,
                    const std::string& fallbackPath, const std::string* nameOverride);
  SceneObject* Template(const std::string& name, SceneObject* parent, const At& site,
                        const std::string* nameOverride);
  void ResolveReferences();
  void CheckRequired();

 private:
  struct Pending {
    At at;
    const Scope* scope;
    FieldInfo field;
    ordered_json value;
  };
  struct Made {
    Component* component;
    SceneObject* object;
    const std::string* file;  // the scope's
    bool checked;  // declares a required or own-object field: CheckRequired looks
  };

  SceneObject* Create(const std::string& name, SceneObject* parent) {
    SceneObject* o = scene_.CreateObject(name, parent);
    if (!parent) madeRoots_.push_back(o);
    return o;
  }
  std::string ReadName(const ordered_json& node, const At& at);
  void Transform(SceneObject& o, const ordered_json& node, const At& at);
  // `at` names the object (its path in messages).
  void AddComponent(SceneObject& o, const ordered_json& node, Scope& scope, const At& at,
                    size_t index);
  void Children(SceneObject& o, const ordered_json& node, Scope& scope);
  void Overrides(SceneObject& root, const ordered_json& overrides, Scope& scope);
  void SetField(FieldInfo& f, const ordered_json& v, const Scope& scope, const At& at);
  SceneObject* Target(const Pending& p, const ordered_json& path);
  AnyCompRef TargetComponent(const Pending& p, const ordered_json& path);

  SceneLoader& loader_;
  Scene& scene_;
  std::deque<Scope> scopes_;  // deque: pending references keep pointers to scopes
  std::vector<SceneObject*> levelRoots_;
  std::vector<SceneObject*> madeRoots_;
  std::vector<Pending> pending_;
  // A later value for the same field (an override) replaces the earlier one.
  std::map<std::pair<const void*, std::string>, size_t> pendingIndex_;
  std::vector<Made> made_;
  std::vector<std::string> templateStack_;
  Fields fields_;  // one component's at a time, reused for the room it keeps
};

std::string SceneLoader::Build::ReadName(const ordered_json& node, const At& at) {
  if (!node.contains("name")) Fail(at.Field("name"), "missing");
  const ordered_json& v = node["name"];
  if (!v.is_string()) FailKind(at.Field("name"), FieldKind::String, v);
  std::string name = v.get<std::string>();
  if (name.empty() || name.find('/') != std::string::npos)
    Fail(at.Field("name"), "must be non-empty and without '/', since paths are built from names");
  return name;
}

void SceneLoader::Build::Transform(SceneObject& o, const ordered_json& node, const At& at) {
  // One pass over the keys (a look-up is a walk over them too); the values
  // are then read in the same order as always, so the same error comes first.
  const ordered_json *tag = nullptr, *active = nullptr, *position = nullptr, *rotation = nullptr,
                     *scale = nullptr;
  for (const auto& item : node.items()) {
    const std::string& k = item.key();
    if (k == "tag") tag = &item.value();
    else if (k == "active") active = &item.value();
    else if (k == "position") position = &item.value();
    else if (k == "rotation") rotation = &item.value();
    else if (k == "scale") scale = &item.value();
  }
  if (tag) {
    if (!tag->is_string()) FailKind(at.Field("tag"), FieldKind::String, *tag);
    o.SetTag(tag->get<std::string>());
  }
  if (active) {
    if (!active->is_boolean()) FailKind(at.Field("active"), FieldKind::Bool, *active);
    o.SetActive(active->get<bool>());
  }
  if (position) {
    Vec3 p;
    if (!ReadVec3(*position, p)) FailKind(at.Field("position"), FieldKind::Vec3, *position);
    CheckRange(p, -kMaxCoordinate, kMaxCoordinate, at.Field("position"), kPhysicsRange);
    o.SetLocalPosition(p);
  }
  if (rotation) {
    Quat q;
    ReadQuat(*rotation, q, at.Field("rotation"));
    o.SetLocalRotation(q);
  }
  if (scale) {
    Vec3 s;
    if (!ReadVec3(*scale, s)) FailKind(at.Field("scale"), FieldKind::Vec3, *scale);
    CheckRange(s, -kMaxScale, kMaxScale, at.Field("scale"), kPhysicsRange);
    o.SetLocalScale(s);
  }
}

SceneObject* SceneLoader::Build::Node(const ordered_json& node, SceneObject* parent, Scope& scope,
                                      bool scopeRoot, const std::string& fallbackPath,
                                      const std::string* nameOverride) {
  const At where{scope.file, fallbackPath, ""};
  if (!node.is_object()) Fail(where, "expected an object, got " + DescribeJson(node));
  // Counted through template instances, since every walk over the scene
  // (building it, the frame loop, the dump) goes as deep as the objects do.
  if (Depth(parent) >= kMaxObjectDepth)
    Fail({scope.file, ShortPath(*parent), "children"},
         "objects nest deeper than " + std::to_string(kMaxObjectDepth));

  if (node.contains("template")) {
    // Checked before the key list so the message says what to do instead.
    if (node.contains("components"))
      Fail(where.Field("components"),
           "a template instance cannot add components; add a child object or change the template");
    CheckKeys(node,
              {"template", "name", "tag", "active", "position", "rotation", "scale", "children",
               "overrides"},
              where);
    std::string name;
    if (nameOverride) {
      name = *nameOverride;
    } else if (node.contains("name")) {
      name = ReadName(node, where);
    }
    const ordered_json& t = node["template"];
    if (!t.is_string()) FailKind(where.Field("template"), FieldKind::String, t);
    const At site{scope.file,
                  name.empty() ? fallbackPath : (parent ? PathOf(*parent) + "/" : "") + name,
                  "template"};
    SceneObject* root =
        Template(t.get<std::string>(), parent, site, name.empty() ? nullptr : &name);
    if (scopeRoot) scope.base = root;
    const At at{scope.file, PathOf(*root), ""};
    Transform(*root, node, at);
    Children(*root, node, scope);
    if (node.contains("overrides")) Overrides(*root, node["overrides"], scope);
    return root;
  }

  if (node.contains("overrides"))
    Fail(where.Field("overrides"), "only a template instance takes overrides");
  CheckKeys(node,
            {"name", "tag", "active", "position", "rotation", "scale", "components", "children"},
            where);
  const std::string name = nameOverride ? *nameOverride : ReadName(node, where);
  SceneObject* o = Create(name, parent);
  if (scopeRoot) scope.base = o;
  const At at{scope.file, PathOf(*o), ""};
  Transform(*o, node, at);
  if (node.contains("components")) {
    const ordered_json& comps = node["components"];
    if (!comps.is_array())
      Fail(at.Field("components"), "expected an array, got " + DescribeJson(comps));
    for (size_t i = 0; i < comps.size(); ++i) AddComponent(*o, comps[i], scope, at, i);
  }
  Children(*o, node, scope);
  return o;
}

void SceneLoader::Build::Children(SceneObject& o, const ordered_json& node, Scope& scope) {
  if (!node.contains("children")) return;
  const ordered_json& children = node["children"];
  const std::string path = PathOf(o);
  if (!children.is_array())
    Fail({scope.file, path, "children"}, "expected an array, got " + DescribeJson(children));
  for (size_t i = 0; i < children.size(); ++i)
    Node(children[i], &o, scope, false, path + "/children[" + std::to_string(i) + "]", nullptr);
}

SceneObject* SceneLoader::Build::Template(const std::string& name, SceneObject* parent,
                                          const At& site, const std::string* nameOverride) {
  if (std::find(templateStack_.begin(), templateStack_.end(), name) != templateStack_.end()) {
    std::string chain;
    for (const std::string& t : templateStack_) chain += t + " -> ";
    Fail(site, "template " + Quote(name) + " contains itself: " + chain + name);
  }
  if (templateStack_.size() >= kMaxTemplateDepth)
    Fail(site, "templates nest deeper than " + std::to_string(kMaxTemplateDepth));

  std::shared_ptr<const ordered_json> doc;
  std::string label, error;
  bool atSite = false;
  if (!loader_.TemplateDoc(name, doc, label, error, atSite)) {
    if (atSite) Fail(site, error);
    throw LoadError{error};
  }
  const At top{label, "", ""};
  if (!doc->is_object()) Fail(top, "expected an object, got " + DescribeJson(*doc));
  CheckKeys(*doc, {"root"}, top);
  if (!doc->contains("root")) Fail(top.Field("root"), "missing");

  templateStack_.push_back(name);
  Scope& scope = *NewScope(label);
  SceneObject* root = Node((*doc)["root"], parent, scope, true, "root", nameOverride);
  templateStack_.pop_back();
  return root;
}

void SceneLoader::Build::AddComponent(SceneObject& o, const ordered_json& node, Scope& scope,
                                      const At& objectAt, size_t index) {
  const At at = objectAt.Field("components[" + std::to_string(index) + "]");
  if (!node.is_object()) Fail(at, "expected an object, got " + DescribeJson(node));
  if (!node.contains("type")) Fail(at.Sub("type"), "missing");
  const ordered_json& t = node["type"];
  if (!t.is_string()) FailKind(at.Sub("type"), FieldKind::String, t);
  const std::string type = t.get<std::string>();
  std::unique_ptr<Component> created = loader_.registry_.Create(type);
  if (!created) Fail(at.Field(type), "unknown component type");
  Component* c = o.AddComponent(std::move(created));

  Fields& fields = fields_;
  fields.Clear();
  c->DeclareFields(fields);
  // A type declares the same fields whatever its values, so only the
  // components with something to check are declared again at the end.
  const bool checked = std::any_of(fields.items().begin(), fields.items().end(),
                                   [](const FieldInfo& f) { return f.required() || f.fromOwnObject(); });
  made_.push_back({c, &o, &scope.file, checked});
  At fat = at;  // its field names each value in turn, in the same string
  for (const auto& item : node.items()) {
    if (item.key() == "type") continue;
    const std::string& name = item.key();
    fat.field.assign(type).append(".").append(name);
    FieldInfo* f = FindField(fields, name);
    if (!f) Fail(fat, "unknown field (" + type + " has: " + FieldNames(fields) + ")");
    SetField(*f, item.value(), scope, fat);
  }
}

void SceneLoader::Build::Overrides(SceneObject& root, const ordered_json& overrides, Scope& scope) {
  const std::string rootPath = PathOf(root);
  if (!overrides.is_object())
    Fail({scope.file, rootPath, "overrides"}, "expected an object, got " + DescribeJson(overrides));
  for (const auto& item : overrides.items()) {
    const std::string& key = item.key();
    const At at{scope.file, rootPath, "overrides[" + Quote(key) + "]"};
    const size_t colon = key.rfind(':');
    const std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
    const std::string rest = colon == std::string::npos ? key : key.substr(colon + 1);
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size())
      Fail(at, "expected \"path:Component.field\" or \"Component.field\"");
    const std::string type = rest.substr(0, dot);
    const std::string fieldName = rest.substr(dot + 1);
    SceneObject* target = FindPath({}, &root, path);
    if (!target) Fail(at, "no object " + Quote(path) + " in the instance");
    Component* c = target->GetByTypeName(type);
    if (!c) Fail(at, "no " + type + " on " + Quote(PathOf(*target)));
    Fields fields;
    c->DeclareFields(fields);
    FieldInfo* f = FindField(fields, fieldName);
    if (!f) Fail(at, "unknown field (" + type + " has: " + FieldNames(fields) + ")");
    SetField(*f, item.value(), scope, at);
  }
}

void SceneLoader::Build::SetField(FieldInfo& f, const ordered_json& v, const Scope& scope,
                                  const At& at) {
  if (f.runtime()) Fail(at, "set by the game while it runs; a scene file may not set it");
  if (IsReference(f.kind)) {
    const bool single = f.kind == FieldKind::ObjectRef || f.kind == FieldKind::ComponentRef;
    bool ok = single ? (v.is_string() || v.is_null()) : v.is_array();
    if (ok && !single)
      for (const ordered_json& e : v) ok = ok && (e.is_string() || e.is_null());
    if (!ok) FailKind(at, f.kind, v);
    const auto key = std::make_pair(static_cast<const void*>(f.ptr), f.name);
    Pending p{at, &scope, f, v};
    auto it = pendingIndex_.find(key);
    if (it != pendingIndex_.end()) {
      pending_[it->second] = std::move(p);
    } else {
      pendingIndex_[key] = pending_.size();
      pending_.push_back(std::move(p));
    }
    return;
  }
  switch (f.kind) {
    case FieldKind::Int: {
      int32_t i = 0;
      if (!ReadInt(v, i)) FailKind(at, f.kind, v);
      if (f.hasMin && static_cast<float>(i) < f.min) i = static_cast<int32_t>(f.min);
      *static_cast<int32_t*>(f.ptr) = i;
      break;
    }
    case FieldKind::Float: {
      float x = 0.0f;
      if (!JsonToFloat(v, x)) FailKind(at, f.kind, v);
      if (f.hasLimit) CheckRange(x, f.lo, f.hi, at, kPhysicsRange);
      if (f.hasMin && x < f.min) x = f.min;
      *static_cast<float*>(f.ptr) = x;
      break;
    }
    case FieldKind::Bool:
      if (!v.is_boolean()) FailKind(at, f.kind, v);
      *static_cast<bool*>(f.ptr) = v.get<bool>();
      break;
    case FieldKind::String:
      if (!v.is_string()) FailKind(at, f.kind, v);
      *static_cast<std::string*>(f.ptr) = v.get<std::string>();
      break;
    case FieldKind::Vec2:
      if (!ReadVec2(v, *static_cast<Vec2*>(f.ptr))) FailKind(at, f.kind, v);
      break;
    case FieldKind::Vec3: {
      Vec3 x;
      if (!ReadVec3(v, x)) FailKind(at, f.kind, v);
      if (f.hasLimit) CheckRange(x, f.lo, f.hi, at, kPhysicsRange);
      *static_cast<Vec3*>(f.ptr) = x;
      break;
    }
    case FieldKind::Quat:
      ReadQuat(v, *static_cast<Quat*>(f.ptr), at);
      break;
    case FieldKind::Material:
      *static_cast<Material*>(f.ptr) = ReadMaterial(v, at);
      break;
    case FieldKind::BoolMap: {
      if (!v.is_object()) FailKind(at, f.kind, v);
      std::map<std::string, bool> m;
      for (const auto& item : v.items()) {
        if (!item.value().is_boolean()) FailKind(at.Sub(item.key()), FieldKind::Bool, item.value());
        m[item.key()] = item.value().get<bool>();
      }
      *static_cast<std::map<std::string, bool>*>(f.ptr) = std::move(m);
      break;
    }
    case FieldKind::IntMap: {
      if (!v.is_object()) FailKind(at, f.kind, v);
      std::map<std::string, int32_t> m;
      for (const auto& item : v.items()) {
        int32_t i = 0;
        if (!ReadInt(item.value(), i)) FailKind(at.Sub(item.key()), FieldKind::Int, item.value());
        m[item.key()] = i;
      }
      *static_cast<std::map<std::string, int32_t>*>(f.ptr) = std::move(m);
      break;
    }
    default:
      break;
  }
}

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

void SceneLoader::Build::CheckRequired() {
  for (const Made& m : made_) {
    if (!m.checked) continue;
    Fields& fields = fields_;
    fields.Clear();
    m.component->DeclareFields(fields);
    for (const FieldInfo& f : fields.items()) {
      if (f.fromOwnObject() && !m.object->GetByTypeName(f.componentType))
        Fail({*m.file, PathOf(*m.object), std::string(m.component->TypeName()) + "." + f.name},
             "the object has no " + f.componentType + ", which this field is taken from");
      if (!f.required() || f.runtime()) continue;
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
      if (!set)
        Fail({*m.file, PathOf(*m.object), std::string(m.component->TypeName()) + "." + f.name},
             "required reference is not set");
    }
  }
}

SceneLoader::SceneLoader(const Registry& registry, AssetReaderPtr assets)
    : registry_(registry), assets_(std::move(assets)) {}

bool SceneLoader::LoadSettings(SceneSettings& out, std::string& error) const {
  try {
    return assets_.LoadSettings(out, error);
  } catch (const std::exception& e) {
    error = std::string("project.json: ") + e.what();
    return false;
  }
}

std::vector<std::string> SceneLoader::ListLevels() const {
  try {
    return assets_.ListLevels();
  } catch (const std::exception&) {
    return {};
  }
}

bool SceneLoader::TemplateDoc(const std::string& name, std::shared_ptr<const ordered_json>& doc,
                              std::string& label, std::string& error, bool& atSite) {
  label = "templates/" + name + ".json";
  auto it = templates_.find(name);
  if (it != templates_.end()) {
    doc = it->second;
    return true;
  }
  std::string file;
  atSite = true;
  if (!Assets::TemplateFile(name, file, error)) return false;
  std::string text;
  if (!assets_.Read(file, text, error)) {
    error = "unknown template " + Quote(name) + " (" + error + ")";
    return false;
  }
  atSite = false;
  auto parsed = std::make_shared<ordered_json>();
  if (!ParseAssetJson(text, label, *parsed, error)) return false;
  templates_[name] = parsed;
  doc = parsed;
  return true;
}

bool SceneLoader::PutTemplateText(const std::string& name, const std::string& text,
                                  std::string& error) {
  auto parsed = std::make_shared<ordered_json>();
  if (!ParseAssetJson(text, "templates/" + name + ".json", *parsed, error)) return false;
  templates_[name] = parsed;
  return true;
}

std::vector<std::string> SceneLoader::TemplatesRead() const {
  std::vector<std::string> out;
  for (const auto& kv : templates_) out.push_back(kv.first);
  return out;
}

bool SceneLoader::LoadLevel(const std::string& name, Scene& scene, std::string& error) {
  std::string file;
  if (!Assets::LevelFile(name, file, error)) return false;
  std::string text;
  if (!assets_.Read(file, text, error)) return false;
  return LoadLevelText(name, text, scene, error);
}

bool SceneLoader::LoadLevelText(const std::string& name, const std::string& text, Scene& scene,
                                std::string& error) {
  const std::string label = "levels/" + name + ".json";
  try {
    ordered_json doc;
    if (!ParseAssetJson(text, label, doc, error)) return false;
    const At top{label, "", ""};
    if (!doc.is_object()) Fail(top, "expected an object, got " + DescribeJson(doc));
    // hint, endings and cues are for the player, read by the runner.
    CheckKeys(doc, {"sky", "objects", "hint", "endings", "cues"}, top);

    Build build(*this, scene);
    Build::Scope& scope = *build.NewScope(label);
    if (doc.contains("sky")) scene.sky() = ReadMaterial(doc["sky"], top.Field("sky"));
    if (doc.contains("objects")) {
      const ordered_json& objects = doc["objects"];
      if (!objects.is_array())
        Fail(top.Field("objects"), "expected an array, got " + DescribeJson(objects));
      for (size_t i = 0; i < objects.size(); ++i)
        build.levelRoots().push_back(build.Node(objects[i], nullptr, scope, false,
                                                "objects[" + std::to_string(i) + "]", nullptr));
    }
    build.ResolveReferences();
    build.CheckRequired();
    scene.SetTemplateSource(
        [this](Scene& s, const std::string& t, std::string& e) { return Instantiate(s, t, e); });
    scene.AddTreesToWorld(build.levelRoots());
    return true;
  } catch (const LoadError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = label + ": " + e.what();
  }
  return false;
}

SceneObject* SceneLoader::Instantiate(Scene& scene, const std::string& templateName,
                                      std::string& error) {
  Build build(*this, scene);
  try {
    SceneObject* root = build.Template(templateName, nullptr, At{}, nullptr);
    build.ResolveReferences();
    build.CheckRequired();
    return root;
  } catch (const LoadError& e) {
    error = e.message;
  } catch (const std::exception& e) {
    error = "templates/" + templateName + ".json: " + e.what();
  }
  for (SceneObject* o : build.madeRoots()) scene.Destroy(o);
  return nullptr;
}

}  // namespace plat
