// Reading the values of a scene file: numbers, vectors, rotations,
// materials and maps into the fields components declare, and the object's
// own transform; and saying, in one line, what is wrong with a value.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/assets/scene_build.h"
#include "platform/scene/log.h"

namespace plat {

namespace {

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
  // A size of 0 means the kind is not written as an array of numbers. Quat counts as 3 because its
  // array form holds Euler angles; its four numbers sit in an object under "quat".
  size_t size = 0;
  if (kind == FieldKind::Vec2) size = 2;
  if (kind == FieldKind::Vec3 || kind == FieldKind::Quat) size = 3;
  if (size != 0 && v.is_array()) return DescribeNumbers(v, size);
  if (kind == FieldKind::Quat && v.is_object() && v.contains("quat"))
    return "{\"quat\": " + DescribeJson(v["quat"]) + "}";
  // ReadInt refuses an integer only for its range, so one that gets this far, such as 3000000000,
  // did not fit int32.
  if (kind == FieldKind::Int && v.is_number_integer()) return "an integer out of range";
  if (kind == FieldKind::Float && v.is_number()) return "a number too large";
  return DescribeJson(v);
}

// Takes integers that fit int32 and leaves out alone on false. A value written 2.0 is refused too,
// because the JSON library parses it as a float.
bool ReadInt(const ordered_json& v, int32_t& out) {
  if (!v.is_number_integer()) return false;
  // The library keeps a parsed non-negative integer as unsigned. It has to be compared as uint64:
  // 18446744073709551615 read as int64 would become -1 and pass both bounds.
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return false;
  } else {
    const int64_t i = v.get<int64_t>();
    if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
      return false;
  }
  // Both branches have proved the range by now, so neither the int64 read nor the narrowing
  // changes the value.
  out = static_cast<int32_t>(v.get<int64_t>());
  return true;
}

// Reads into a local first, so [1, "a"] fails without touching out. SetField depends on this, as
// it passes the component's own field.
bool ReadVec2(const ordered_json& v, Vec2& out) {
  Vec2 r;
  // The size test must stay ahead of the indexing: the const operator[] does not check bounds.
  if (!v.is_array() || v.size() != 2 || !JsonToFloat(v[0], r.x) || !JsonToFloat(v[1], r.y))
    return false;
  out = r;
  return true;
}

// Like ReadVec2, writes out only on success. ReadQuat also uses the false result as a test, to go
// on to the other way of writing a rotation.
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
  // Three numbers are Euler angles and are tried first. Any other value, an array of four numbers
  // included, has to match the {"quat": [...]} form below or fail.
  Vec3 euler;
  if (ReadVec3(v, euler)) {
    out = Quat::Euler(euler);
    return;
  }
  // The size of 1 refuses further keys beside "quat". The contains test guards the look-up on the
  // next line, since the const operator[] needs the key to exist.
  const bool shaped = v.is_object() && v.size() == 1 && v.contains("quat");
  const ordered_json* q = shaped ? &v["quat"] : nullptr;
  Quat r;
  // FailKind throws, so past this statement q is not null and all four parts of r are filled in.
  if (!q || !q->is_array() || q->size() != 4 || !JsonToFloat((*q)[0], r.x) ||
      !JsonToFloat((*q)[1], r.y) || !JsonToFloat((*q)[2], r.z) || !JsonToFloat((*q)[3], r.w))
    FailKind(at, FieldKind::Quat, v);
  // Summed in double because the square of a large float, say 1e30, would overflow to infinity in
  // float.
  const double len = std::sqrt(static_cast<double>(r.x) * r.x + static_cast<double>(r.y) * r.y +
                               static_cast<double>(r.z) * r.z + static_cast<double>(r.w) * r.w);
  // Negating the <= makes a NaN length fail as well. With a tolerance below 1 a zero length is
  // refused here too, which keeps the division below sound.
  if (!(std::fabs(len - 1.0) <= kQuatLengthTolerance))
    Fail(at, "quaternion " + OneLine(q->dump()) + " has length " +
                 FormatFloat(static_cast<float>(len)) + "; write a unit quaternion (length 1 within " +
                 FormatFloat(kQuatLengthTolerance) + ")");
  // If the tolerance lets (0, 0, 0, 0.999) through, k is about 1.001 and w comes out as 1.
  const float k = static_cast<float>(1.0 / len);
  out = Quat{r.x * k, r.y * k, r.z * k, r.w * k};
}

// Positions and scales of objects, and the Limit()ed fields of components.
void CheckRange(float x, float lo, float hi, const At& at, const char* what) {
  // Both bounds are inclusive. NaN fails each comparison and so ends in the error.
  if (x >= lo && x <= hi) return;
  Fail(at, FormatFloat(x) + " is outside " + FormatFloat(lo) + " to " + FormatFloat(hi) + ", " +
               what);
}

// Checks x, then y, then z, so the first one outside is reported: [1, 9, 12] against -5 to 5 names
// 9.
void CheckRange(const Vec3& v, float lo, float hi, const At& at, const char* what) {
  CheckRange(v.x, lo, hi, at, what);
  CheckRange(v.y, lo, hi, at, what);
  CheckRange(v.z, lo, hi, at, what);
}

constexpr const char* kPhysicsRange = "the range the physics simulates soundly";

// These are the kinds SetField queues in pending_ instead of writing to the field at once.
bool IsReference(FieldKind kind) {
  return kind == FieldKind::ObjectRef || kind == FieldKind::ComponentRef ||
         kind == FieldKind::ObjectList || kind == FieldKind::ComponentList;
}

}  // namespace

namespace scene_read {

// Joins the parts that are not empty with ": ", giving for instance "a.json: Root/Box: position:
// message", and throws it as a LoadError. Callers rely on it not returning and use their values
// unchecked afterwards. at.file is a pointer and must not be null.
[[noreturn]] void Fail(const At& at, const std::string& message) {
  std::string line;
  for (const std::string* part : {at.file, &at.path, &at.field, &message}) {
    if (part->empty()) continue;
    if (!line.empty()) line += ": ";
    line += *part;
  }
  throw LoadError{OneLine(line)};
}

// The library adds the quotes and escapes. Its default handler throws on invalid UTF-8, which
// would put another exception in place of the message being built, hence replace.
std::string Quote(const std::string& s) {
  return ordered_json(s).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
}

// Stops at the first key that is not allowed, in the order the file has them. The node should be
// an object, since items() on an array yields the indexes "0", "1" and so on as keys.
void CheckKeys(const ordered_json& node, std::initializer_list<const char*> allowed, const At& at) {
  for (const auto& item : node.items()) {
    const bool known =
        std::any_of(allowed.begin(), allowed.end(), [&](const char* k) { return item.key() == k; });
    if (!known) Fail(at.Field(item.key()), "unknown key");
  }
}

// The kind passed in shapes both halves of the message, so callers pass the kind of the part that
// failed: a bad entry of an IntMap is reported as Int, not as IntMap.
[[noreturn]] void FailKind(const At& at, FieldKind kind, const ordered_json& got) {
  Fail(at,
       std::string("expected ") + FieldKindName(kind) + Shape(kind) + ", got " + Got(kind, got));
}

// Starts from a fresh Material, and SetField assigns the result whole. A value with only "color"
// therefore resets name and texture to their defaults and does not keep what the field held.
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

// Returns the first match or null. The pointer leads into fields, so it must not be used once that
// list is gone.
FieldInfo* FindField(Fields& fields, const std::string& name) {
  for (FieldInfo& f : fields.items())
    if (f.name == name) return &f;
  return nullptr;
}

std::string FieldNames(Fields& fields) {
  std::string out;
  for (const FieldInfo& f : fields.items()) {
    // SetField refuses runtime fields, so they are not offered as names to write.
    if (f.runtime()) continue;
    out += out.empty() ? "" : ", ";
    out += f.name;
  }
  return out.empty() ? "none" : out;
}

}  // namespace scene_read

// A key that is absent leaves that setting of the object as it was, and other keys are passed over
// here. Each value is applied as soon as it has been read, so an error in "scale" comes after tag,
// active, position and rotation have been set.
void SceneLoader::Build::Transform(SceneObject& o, const ordered_json& node, const At& at) {
  // One pass over the keys (a look-up is a walk over them too); the values
  // are then read in the same order as always, so the same error comes first.
  const ordered_json *tag = nullptr, *active = nullptr, *position = nullptr, *rotation = nullptr,
                     *scale = nullptr;
  for (const auto& item : node.items()) {
    const std::string& k = item.key();
    // item.value() refers to the value inside node, so these addresses stay good after the loop
    // ends.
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
    // Only the magnitude is limited, so zero and negative scales are accepted.
    CheckRange(s, -kMaxScale, kMaxScale, at.Field("scale"), kPhysicsRange);
    o.SetLocalScale(s);
  }
}

// Plain values are checked and written through f.ptr at once; references are only checked for
// shape and queued. The casts from f.ptr are unchecked, so f.kind must name the type the pointer
// really leads to.
void SceneLoader::Build::SetField(FieldInfo& f, const ordered_json& v, const Scope& scope,
                                  const At& at) {
  if (f.runtime()) Fail(at, "set by the game while it runs; a scene file may not set it");
  if (IsReference(f.kind)) {
    const bool single = f.kind == FieldKind::ObjectRef || f.kind == FieldKind::ComponentRef;
    // A single reference is a string or null. A list is an array of those, and an empty array
    // passes.
    bool ok = single ? (v.is_string() || v.is_null()) : v.is_array();
    if (ok && !single)
      for (const ordered_json& e : v) ok = ok && (e.is_string() || e.is_null());
    if (!ok) FailKind(at, f.kind, v);
    const auto key = std::make_pair(static_cast<const void*>(f.ptr), f.name);
    // The entry is given the address of scope, so that scope has to stay alive until the entry has
    // been dealt with.
    Pending p{at, &scope, f, v};
    auto it = pendingIndex_.find(key);
    if (it != pendingIndex_.end()) {
      // A second value for the same field takes over the first one's slot. Nothing moves in
      // pending_, so the positions held in pendingIndex_ stay right.
      pending_[it->second] = std::move(p);
    } else {
      // The size before push_back is the index the new entry will get, so this line has to come
      // first.
      pendingIndex_[key] = pending_.size();
      pending_.push_back(std::move(p));
    }
    return;
  }
  switch (f.kind) {
    case FieldKind::Int: {
      int32_t i = 0;
      if (!ReadInt(v, i)) FailKind(at, f.kind, v);
      // A value under the minimum is raised, not refused: with a minimum of 1, -3 is stored as 1.
      if (f.hasMin && static_cast<float>(i) < f.min) i = static_cast<int32_t>(f.min);
      *static_cast<int32_t*>(f.ptr) = i;
      break;
    }
    case FieldKind::Float: {
      float x = 0.0f;
      if (!JsonToFloat(v, x)) FailKind(at, f.kind, v);
      // The limit is tested on the value as written, before the minimum is applied. With limits 0
      // to 10 and a minimum of 2, -1 is an error while 1 becomes 2.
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
      // Read into a local because the range check comes after the read, and a value outside the
      // range must not reach the field.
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
      // Built aside and moved in whole, so the written map replaces the old entries and does not
      // merge with them, and a bad entry leaves the field unchanged.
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

}  // namespace plat
