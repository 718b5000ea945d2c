/*
 * Turns a running scene into text that two runs can be compared by: a JSON tree of the state, a
 * hash of that tree's text, and trace lines of chosen values. Field values are reached by letting
 * a component declare its fields into a list and then reading through each entry's pointer
 * according to its kind. A trace starts with Parse, which turns column names into object handles
 * and checks that component and field exist. Line then looks the component and field up again by
 * name for every row, so no field pointer is kept between steps.
 */
#include "platform/assets/state_dump.h"

#include <cmath>
#include <cstdlib>

#include "platform/assets/scene_loader.h"

namespace plat {

using nlohmann::json;

namespace {

// The float's own shortest text, read back as a double: the library then
// prints that double's shortest text, which is the same digits.
json Float(float v) {
  if (!std::isfinite(v)) return FormatFloat(v);  // JSON has no numbers for these
  // Converted directly, 0.1f would print as 0.10000000149011612. Going through its text "0.1"
  // gives the double that prints as 0.1.
  return std::strtod(FormatFloat(v).c_str(), nullptr);
}

json Vec(const Vec3& v) { return json::array({Float(v.x), Float(v.y), Float(v.z)}); }

// Gives the rotation in both forms. ReadQuat accepts "quat" only as the sole key, so this object
// cannot be pasted into a scene file as it stands.
json Rotation(const Quat& q) {
  return {{"quat", json::array({Float(q.x), Float(q.y), Float(q.z), Float(q.w)})},
          {"euler", Vec(q.ToEuler())}};
}

// Writes a path, never an address, since addresses would differ between runs. A handle that no
// longer leads to an object becomes null.
json Ref(const ObjectRef& r) {
  SceneObject* o = r.Get();
  return o ? json(PathOf(*o)) : json(nullptr);
}

// A component is written as the path of its object, so references to two components of one object
// look the same.
json Ref(const AnyCompRef& r) {
  Component* c = r.GetAny();
  return c ? json(PathOf(c->object())) : json(nullptr);
}

// The casts trust f.kind to name the type behind f.ptr, as SetField does when it writes.
json FieldValue(const FieldInfo& f) {
  switch (f.kind) {
    case FieldKind::Int:
      return *static_cast<const int32_t*>(f.ptr);
    case FieldKind::Float:
      return Float(*static_cast<const float*>(f.ptr));
    case FieldKind::Bool:
      return *static_cast<const bool*>(f.ptr);
    case FieldKind::String:
      return *static_cast<const std::string*>(f.ptr);
    case FieldKind::Vec2: {
      const Vec2& v = *static_cast<const Vec2*>(f.ptr);
      return json::array({Float(v.x), Float(v.y)});
    }
    case FieldKind::Vec3:
      return Vec(*static_cast<const Vec3*>(f.ptr));
    case FieldKind::Quat:
      return Rotation(*static_cast<const Quat*>(f.ptr));
    case FieldKind::Material: {
      const Material& m = *static_cast<const Material*>(f.ptr);
      return {{"name", m.name}, {"color", Vec(m.color)}, {"texture", m.texture}};
    }
    case FieldKind::ObjectRef:
      return Ref(*static_cast<const ObjectRef*>(f.ptr));
    case FieldKind::ComponentRef:
      return Ref(*static_cast<const AnyCompRef*>(f.ptr));
    case FieldKind::ObjectList: {
      // Starting from json::array() makes an empty list print as []; a default json would print
      // null. The maps below start from json::object() for the same reason.
      json out = json::array();
      for (const ObjectRef& r : *static_cast<const std::vector<ObjectRef>*>(f.ptr))
        out.push_back(Ref(r));
      return out;
    }
    case FieldKind::ComponentList: {
      json out = json::array();
      // Component lists are walked through f.list, not through a cast of f.ptr as object lists
      // are.
      const size_t n = f.list.size();
      for (size_t i = 0; i < n; ++i) out.push_back(Ref(f.list.at(i)));
      return out;
    }
    case FieldKind::BoolMap: {
      json out = json::object();
      for (const auto& [k, v] : *static_cast<const std::map<std::string, bool>*>(f.ptr)) out[k] = v;
      return out;
    }
    case FieldKind::IntMap: {
      json out = json::object();
      for (const auto& [k, v] : *static_cast<const std::map<std::string, int32_t>*>(f.ptr))
        out[k] = v;
      return out;
    }
  }
  return nullptr;
}

// The declared entries point into c, so their values are copied into JSON while c is at hand. The
// json type sorts its keys, so the order of declaration does not show in the output.
json DumpComponent(Component& c) {
  const std::string type = c.TypeName();
  json out = json::object();
  out["type"] = type;
  Fields fields;
  c.DeclareFields(fields);
  // "type" is the component's own key; a field may not take it over.
  for (const FieldInfo& f : fields.items())
    if (f.name != "type") out[f.name] = FieldValue(f);
  return out;
}

json DumpObject(SceneObject& o) {
  json components = json::array();
  // Presentation components are left out, so their fields affect neither the dump nor the hash.
  for (const auto& c : o.components())
    if (!c->IsPresentation()) components.push_back(DumpComponent(*c));
  return {{"path", PathOf(o)},
          {"name", o.name()},
          {"tag", o.tag()},
          {"active", o.activeSelf()},
          {"activeInHierarchy", o.activeInHierarchy()},
          {"position", Vec(o.position())},
          {"rotation", Rotation(o.rotation())},
          {"scale", Vec(o.localScale())},
          {"components", std::move(components)}};
}

// Strips spaces and tabs from both ends only. Text made of nothing else gives "", which Parse
// reports as an empty column.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

FieldInfo* FindField(Fields& fields, const std::string& name) {
  for (FieldInfo& f : fields.items())
    if (f.name == name) return &f;
  return nullptr;
}

// A value with a tab or line break in it would shift every later column.
std::string OneCell(std::string s) {
  for (char& ch : s)
    if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
  return s;
}

}  // namespace

json DumpState(Scene& scene) {
  json objects = json::array();
  for (SceneObject* o : scene.AllObjects()) objects.push_back(DumpObject(*o));
  const Material& sky = scene.sky();
  // The frame count and the log are part of the state, so runs that end in the same poses still
  // hash differently if either of these differs.
  return {{"timeScale", Float(scene.timeScale())},
          {"frames", scene.frameCount()},
          {"steps", scene.stepCount()},
          {"objects", std::move(objects)},
          {"log", scene.log().lines()},
          {"sky", {{"name", sky.name}, {"color", Vec(sky.color)}, {"texture", sky.texture}}}};
}

uint64_t StateHash(Scene& scene) {
  // Replacing bad UTF-8 (a behaviour may log anything) keeps the hash total.
  const std::string text = DumpState(scene).dump(-1, ' ', false, json::error_handler_t::replace);
  uint64_t h = 14695981039346656037ull;
  // Each byte is xored in before the multiplication, which wraps modulo 2^64 as unsigned
  // arithmetic does. The unsigned char keeps bytes above 127 from being sign-extended into the
  // upper bits.
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

bool Tracer::Parse(Scene& scene, const std::string& text, std::string& error) {
  // Columns gather in a local list and reach the tracer only after the last one has passed, so
  // every early return leaves the old trace working.
  std::vector<Column> columns;
  size_t start = 0;
  // Each pass takes the text up to the next comma. Empty text and a trailing comma both produce an
  // empty name and are refused.
  while (true) {
    const size_t comma = text.find(',', start);
    const std::string name =
        Trim(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    const std::string where = "trace column \"" + name + "\": ";
    if (name.empty()) {
      error = "trace: empty column in \"" + text + "\"";
      return false;
    }
    Column c;
    c.name = name;
    std::string path;
    // The last colon splits, so a path may itself contain colons. "Root/Box:Body.mass" gives the
    // path "Root/Box", the component "Body" and the field "mass".
    const size_t colon = name.rfind(':');
    // Has to be tested first, or the name would be taken as the scale of an object called "time".
    if (name == "time.scale") {
      c.kind = Column::kTimeScale;
    } else if (colon != std::string::npos) {
      path = name.substr(0, colon);
      const std::string rest = name.substr(colon + 1);
      const size_t dot = rest.find('.');
      // Refuses a missing dot, an empty component (".mass") and an empty field ("Body.").
      if (dot == std::string::npos || dot == 0 || dot + 1 == rest.size()) {
        error = where + "expected PATH:Component.field";
        return false;
      }
      c.kind = Column::kField;
      c.component = rest.substr(0, dot);
      c.field = rest.substr(dot + 1);
    } else {
      // The last dot splits, so "Box.001.position" finds the object "Box.001".
      const size_t dot = name.rfind('.');
      const std::string what = dot == std::string::npos ? "" : name.substr(dot + 1);
      if (what == "position")
        c.kind = Column::kPosition;
      else if (what == "rotation")
        c.kind = Column::kRotation;
      else if (what == "scale")
        c.kind = Column::kScale;
      else if (what == "active")
        c.kind = Column::kActive;
      else {
        error = where +
                "unknown column; use PATH:Component.field, PATH.position, PATH.rotation, "
                "PATH.scale, PATH.active or time.scale";
        return false;
      }
      path = name.substr(0, dot);
    }
    if (c.kind != Column::kTimeScale) {
      SceneObject* o = FindPath(scene.roots(), nullptr, path);
      if (!o) {
        error = where + "no object at \"" + path + "\"";
        return false;
      }
      c.object = ObjectRef(o);
      if (c.kind == Column::kField) {
        Component* comp = o->GetByTypeName(c.component);
        if (!comp) {
          error = where + "\"" + path + "\" has no " + c.component;
          return false;
        }
        // Only the existence of the field is checked. The column keeps names and not a pointer,
        // which would dangle once the component is destroyed.
        Fields fields;
        comp->DeclareFields(fields);
        if (!FindField(fields, c.field)) {
          error = where + c.component + " has no field \"" + c.field + "\"";
          return false;
        }
      }
    }
    columns.push_back(std::move(c));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // The scene is held by address and must outlive the use of the tracer.
  scene_ = &scene;
  columns_ = std::move(columns);
  return true;
}

std::string Tracer::Header() const {
  std::string out = "step";
  for (const Column& c : columns_) out += "\t" + c.name;
  return out;
}

std::string Tracer::Value(const Column& c) const {
  // Handled before the object look-up because this column has no object and would otherwise print
  // "-".
  if (c.kind == Column::kTimeScale) return FormatFloat(scene_->timeScale());
  SceneObject* o = c.object.Get();
  if (!o) return "-";
  switch (c.kind) {
    case Column::kPosition:
      return FormatVec3(o->position());
    case Column::kRotation:
      return FormatVec3(o->rotation().ToEuler());
    case Column::kScale:
      return FormatVec3(o->localScale());
    case Column::kActive: {
      // Printed as a Bool field would be, so every boolean column reads alike.
      bool active = o->activeSelf();
      FieldInfo f;
      f.kind = FieldKind::Bool;
      f.ptr = &active;
      return FormatFieldValue(f);
    }
    default:
      break;
  }
  // Only field columns get this far. The component may have been removed since Parse, so both
  // look-ups are checked again and a miss prints "-".
  Component* comp = o->GetByTypeName(c.component);
  if (!comp) return "-";
  Fields fields;
  comp->DeclareFields(fields);
  const FieldInfo* f = FindField(fields, c.field);
  return f ? OneCell(FormatFieldValue(*f)) : "-";
}

std::string Tracer::Line() const {
  // Until a Parse succeeds there is no scene and there are no columns, so the line is just "0".
  // Both are set together, so Value does not meet a null scene_.
  std::string out = scene_ ? std::to_string(scene_->stepCount()) : "0";
  for (const Column& c : columns_) out += "\t" + Value(c);
  return out;
}

}  // namespace plat
