// Building objects from the nodes of a file, and expanding template
// instances into them: the nesting and loop checks, overrides, and the
// parsed template files the loader keeps.
#include <algorithm>
#include <memory>

#include "platform/assets/scene_build.h"

namespace plat {

namespace {

// Deep template chains are nearly always a template that reaches itself
// through another; past this depth the file is refused.
constexpr size_t kMaxTemplateDepth = 16;

// A path for messages about depth, whose full path would run to hundreds of
// names: the root, then the last two.
std::string ShortPath(const SceneObject& o) {
  // Filled from the object upwards, so chain[0] is the object itself and chain.back() its root. Up
  // to four names are written in full; five, such as r/a/b/c/d, become "r/.../c/d".
  std::vector<const SceneObject*> chain;
  for (const SceneObject* p = &o; p; p = p->parent()) chain.push_back(p);
  if (chain.size() <= 4) return PathOf(o);
  return chain.back()->name() + "/.../" + chain[1]->name() + "/" + chain[0]->name();
}

// Counts the object itself: null gives 0 and a root 1. Node passes the parent, so a parent at
// level 255 may still get a child, while one at level 256 is refused. A null parent has depth 0
// and so never reaches the error message, which dereferences it.
size_t Depth(const SceneObject* o) {
  size_t d = 0;
  for (; o; o = o->parent()) ++d;
  return d;
}

}  // namespace

std::string SceneLoader::Build::ReadName(const ordered_json& node, const At& at) {
  if (!node.contains("name")) Fail(at.Field("name"), "missing");
  const ordered_json& v = node["name"];
  if (!v.is_string()) FailKind(at.Field("name"), FieldKind::String, v);
  std::string name = v.get<std::string>();
  if (name.empty() || name.find('/') != std::string::npos)
    Fail(at.Field("name"), "must be non-empty and without '/', since paths are built from names");
  return name;
}

// Builds one node and everything below it, recursing through Children and, for an instance,
// through Template. `scopeRoot` marks the root node of a template file: the object made for it
// becomes the base its file's references start from. `fallbackPath` names the node in messages
// until it has an object whose path can be asked for.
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
    // The outermost name wins: an override handed down by an enclosing instance, then this node's
    // own name. If both are absent the name stays empty and null is passed on, so the template's
    // root node has to supply one.
    std::string name;
    if (nameOverride) {
      name = *nameOverride;
    } else if (node.contains("name")) {
      name = ReadName(node, where);
    }
    const ordered_json& t = node["template"];
    if (!t.is_string()) FailKind(where.Field("template"), FieldKind::String, t);
    // The object doesn't exist yet, so its path is put together by hand. An instance named "lamp"
    // under "room" is reported as "room/lamp"; without a name it is reported by position, as in
    // "room/children[0]".
    const At site{scope.file,
                  name.empty() ? fallbackPath : (parent ? PathOf(*parent) + "/" : "") + name,
                  "template"};
    // The template's content is built in a scope of its own. What follows was written in the
    // current file, so it uses this `scope` instead.
    SceneObject* root =
        Template(t.get<std::string>(), parent, site, name.empty() ? nullptr : &name);
    // When a template's root is itself an instance of another template, both scopes get the same
    // object as their base.
    if (scopeRoot) scope.base = root;
    const At at{scope.file, PathOf(*root), ""};
    // The template's root node has already had its own Transform by now; this second pass applies
    // what the instance wrote.
    Transform(*root, node, at);
    Children(*root, node, scope);
    // Comes after Children, so an override's path can also reach children that the instance itself
    // added.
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

// Children are built in file order and share their parent's scope. They get no name override,
// because only the root of a template can be renamed by its instance.
void SceneLoader::Build::Children(SceneObject& o, const ordered_json& node, Scope& scope) {
  if (!node.contains("children")) return;
  const ordered_json& children = node["children"];
  const std::string path = PathOf(o);
  if (!children.is_array())
    Fail({scope.file, path, "children"}, "expected an array, got " + DescribeJson(children));
  for (size_t i = 0; i < children.size(); ++i)
    Node(children[i], &o, scope, false, path + "/children[" + std::to_string(i) + "]", nullptr);
}

namespace {

// Stops at 100001, one past the limit, so a capped sum still compares as too many: 60000 + 70000
// gives 100001.
uint64_t Saturating(uint64_t a, uint64_t b) {
  return std::min(a + b, kMaxObjectsPerBuild + 1);  // both at most the limit + 1: no overflow
}

}  // namespace

// An instance adds its template's count and nothing for itself, since its object is the template's
// root. An instance of a 5-object template with two plain children of its own therefore counts as
// 5 + 2 = 7. Malformed nodes add nothing and raise no error here; the build reports them when it
// reaches them.
SceneLoader::Build::Count SceneLoader::Build::NodeObjects(const ordered_json& node,
                                                          size_t templateDepth) {
  // A walk of its own over the nodes rather than recursion: a file may nest
  // hundreds of objects deep, and templates chain such files.
  Count c;
  uint64_t heaviest = 0;
  // Holds pointers into the parsed document, which the caller must keep alive during the walk. The
  // last child is visited first, which makes no difference to a sum.
  std::vector<const ordered_json*> stack{&node};
  while (!stack.empty() && c.objects <= kMaxObjectsPerBuild) {
    const ordered_json& n = *stack.back();
    stack.pop_back();
    if (!n.is_object()) continue;
    const auto t = n.find("template");
    if (t == n.end()) {
      c.objects = Saturating(c.objects, 1);
    } else if (t->is_string()) {
      // The reference stays valid while further templates are counted: it points either at a
      // static or into a std::map, whose entries don't move on insertion.
      const Count& inner = TemplateObjects(t->get_ref<const std::string&>(), templateDepth);
      c.objects = Saturating(c.objects, inner.objects);
      if (inner.objects > heaviest) {
        heaviest = inner.objects;
        c.heaviest = t->get<std::string>();
      }
    }
    const auto children = n.find("children");
    if (children != n.end() && children->is_array())
      for (const ordered_json& child : *children) stack.push_back(&child);
  }
  return c;
}

// Calls NodeObjects, which calls back here for each instance it meets; the depth check ends that
// recursion after at most 16 templates. The depth is part of the key because it decides where
// counting is cut off: at depth 15 the templates nested inside count as nothing, while at depth 0
// they count in full.
const SceneLoader::Build::Count& SceneLoader::Build::TemplateObjects(const std::string& name,
                                                                     size_t templateDepth) {
  static const Count kNone;
  // Where the build refuses the instance itself, it makes nothing.
  if (templateDepth >= kMaxTemplateDepth ||
      std::find(counting_.begin(), counting_.end(), name) != counting_.end())
    return kNone;
  const auto key = std::make_pair(name, templateDepth);
  if (auto it = counts_.find(key); it != counts_.end()) return it->second;
  std::shared_ptr<const ordered_json> doc;
  std::string label, error;
  bool atSite = false;
  Count c;
  // A template that can't be read or parsed counts as 0, and `error` is dropped. Template asks for
  // the same document during the build and reports the failure there, with the place that named
  // it.
  if (loader_.TemplateDoc(name, doc, label, error, atSite) && doc->is_object()) {
    const auto root = doc->find("root");
    if (root != doc->end()) {
      // Names the templates being counted right now, so that one reaching itself is noticed, as
      // templateStack_ does for the build.
      counting_.push_back(name);
      c = NodeObjects(*root, templateDepth + 1);
      counting_.pop_back();
    }
  }
  return counts_[key] = std::move(c);
}

// Follows `heaviest` from count to count, adding one to the depth at each step to match the depths
// used while counting. The result reads like "a -> b -> c". It ends at a template that places no
// others, or at the depth limit, where TemplateObjects returns an empty count.
std::string SceneLoader::Build::HeaviestChain(const Count& top, size_t templateDepth) {
  std::string chain;
  const Count* c = &top;
  for (size_t d = templateDepth; !c->heaviest.empty(); ++d) {
    chain += (chain.empty() ? "" : " -> ") + c->heaviest;
    c = &TemplateObjects(c->heaviest, d);
  }
  return chain;
}

// Depth 0 means outside any template, the same as an empty templateStack_ during the build.
// Exactly 100000 objects still pass. The instance leading the chain is chosen by the size of its
// template alone, not by how often the level places it.
void SceneLoader::Build::CheckObjectCount(const ordered_json& nodes, const At& at) {
  Count total;
  uint64_t heaviest = 0;
  for (const ordered_json& node : nodes) {
    const Count c = NodeObjects(node, 0);
    total.objects = Saturating(total.objects, c.objects);
    // The level's own instance that makes the most leads the chain.
    if (!c.heaviest.empty() && TemplateObjects(c.heaviest, 0).objects > heaviest) {
      heaviest = TemplateObjects(c.heaviest, 0).objects;
      total.heaviest = c.heaviest;
    }
    if (total.objects > kMaxObjectsPerBuild) break;
  }
  if (total.objects <= kMaxObjectsPerBuild) return;
  const std::string chain = HeaviestChain(total, 0);
  Fail(at, "more than " + std::to_string(kMaxObjectsPerBuild) +
               " objects, the most one load or spawn may make" +
               (chain.empty() ? "" : "; most would come from templates " + chain));
}

// A template that can't be read counts as 0 and passes, leaving Template to report why.
void SceneLoader::Build::CheckObjectCount(const std::string& spawned, const At& at) {
  Count top;
  top.objects = TemplateObjects(spawned, 0).objects;
  top.heaviest = spawned;
  if (top.objects <= kMaxObjectsPerBuild) return;
  Fail(at, "more than " + std::to_string(kMaxObjectsPerBuild) +
               " objects, the most one load or spawn may make; most would come from templates " +
               HeaviestChain(top, 0));
}

// Expands one instance: checks the chain of enclosing templates, fetches the parsed file and
// builds its root node under `parent`. `site` is where the instance was written, and errors about
// the choice of template are reported there; errors about the template's content name the
// template's own file.
SceneObject* SceneLoader::Build::Template(const std::string& name, SceneObject* parent,
                                          const At& site, const std::string* nameOverride) {
  // If "a" places "b" and "b" places "a" again, the message ends in "a -> b -> a".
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
  // A bad name or an unreadable file is blamed on the place that named the template. A parse error
  // already starts with the template file's label and position, so it is thrown unchanged.
  if (!loader_.TemplateDoc(name, doc, label, error, atSite)) {
    if (atSite) Fail(site, error);
    throw LoadError{error};
  }
  const At top{label, "", ""};
  if (!doc->is_object()) Fail(top, "expected an object, got " + DescribeJson(*doc));
  CheckKeys(*doc, {"root"}, top);
  if (!doc->contains("root")) Fail(top.Field("root"), "missing");

  templateStack_.push_back(name);
  // A new scope for each instance, not for each template: two instances of one template must
  // resolve the same path each below its own root. The reference survives the scopes that nested
  // templates add, because a deque doesn't move its elements when it grows at the end.
  Scope& scope = *NewScope(label);
  SceneObject* root = Node((*doc)["root"], parent, scope, true, "root", nameOverride);
  templateStack_.pop_back();
  return root;
}

// Creates the component from its "type", then treats every other key of the node as a field that
// the component must have declared. An undeclared key fails the load, with the declared names
// listed in the message.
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
  // The object takes ownership; the plain pointer is kept for declaring fields here and for
  // CheckRequired later.
  Component* c = o.AddComponent(std::move(created));

  Fields& fields = fields_;
  fields.Clear();
  c->DeclareFields(fields);
  // A type declares the same fields whatever its values, so only the
  // components with something to check are declared again at the end.
  const bool checked = std::any_of(fields.items().begin(), fields.items().end(),
                                   [](const FieldInfo& f) {
                                     return f.required() || !f.requiredWith.empty() || f.fromOwnObject();
                                   });
  // Keeps the address of the scope's file name instead of a copy, which is valid because scopes_
  // keeps its elements in place for as long as the Build lives.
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

// Sets fields on components that the instance already has; it adds neither objects nor components.
// The key "lamp/bulb:Light.color" splits into the path "lamp/bulb", the type "Light" and the field
// "color". Without a colon, as in "Light.color", the path is empty and means the instance's root.
void SceneLoader::Build::Overrides(SceneObject& root, const ordered_json& overrides, Scope& scope) {
  const std::string rootPath = PathOf(root);
  if (!overrides.is_object())
    Fail({scope.file, rootPath, "overrides"}, "expected an object, got " + DescribeJson(overrides));
  for (const auto& item : overrides.items()) {
    const std::string& key = item.key();
    const At at{scope.file, rootPath, "overrides[" + Quote(key) + "]"};
    // The last colon ends the path, so object names may contain colons: "a:b:Light.on" has the
    // path "a:b". The first dot after it ends the type, so any further dots belong to the field
    // name.
    const size_t colon = key.rfind(':');
    const std::string path = colon == std::string::npos ? "" : key.substr(0, colon);
    const std::string rest = colon == std::string::npos ? key : key.substr(colon + 1);
    const size_t dot = rest.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size())
      Fail(at, "expected \"path:Component.field\" or \"Component.field\"");
    const std::string type = rest.substr(0, dot);
    const std::string fieldName = rest.substr(dot + 1);
    // The list of roots can be empty because the base is never null here.
    SceneObject* target = FindPath({}, &root, path);
    if (!target) Fail(at, "no object " + Quote(path) + " in the instance");
    Component* c = target->GetByTypeName(type);
    if (!c) Fail(at, "no " + type + " on " + Quote(PathOf(*target)));
    Fields fields;
    c->DeclareFields(fields);
    FieldInfo* f = FindField(fields, fieldName);
    if (!f) Fail(at, "unknown field (" + type + " has: " + FieldNames(fields) + ")");
    // Passes the scope of the file that holds the override, not that of the template whose
    // component is changed.
    SetField(*f, item.value(), scope, at);
  }
}

// Only successful parses are kept, so a name that failed is tried again on the next request.
// `label` is set on every path, but a cached document leaves `atSite` as it was, so callers start
// it at false.
bool SceneLoader::TemplateDoc(const std::string& name, std::shared_ptr<const ordered_json>& doc,
                              std::string& label, std::string& error, bool& atSite) {
  label = "templates/" + name + ".json";
  auto it = templates_.find(name);
  if (it != templates_.end()) {
    doc = it->second;
    return true;
  }
  std::string file;
  // True while the name is checked and the file read, false once there is text to parse, so that
  // on failure the caller knows whether to report its own position.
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

// Replaces a document already kept under this name, and instances built afterwards use the new
// one. If the text doesn't parse, the earlier document stays. A holder of the old shared pointer
// keeps the old document alive.
bool SceneLoader::PutTemplateText(const std::string& name, const std::string& text,
                                  std::string& error) {
  auto parsed = std::make_shared<ordered_json>();
  if (!ParseAssetJson(text, "templates/" + name + ".json", *parsed, error)) return false;
  templates_[name] = parsed;
  return true;
}

// Sorted by name, as the map is. Names given to PutTemplateText are included too.
std::vector<std::string> SceneLoader::TemplatesRead() const {
  std::vector<std::string> out;
  for (const auto& kv : templates_) out.push_back(kv.first);
  return out;
}

}  // namespace plat
