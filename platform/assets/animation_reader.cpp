/*
 * Turns the text of a controller file into clips, states and IK chains, checking each value on the
 * way. ParseAnimController reads the clips first, because a state is accepted only if its clip is
 * already stored, then the states, then the chains. ReadKeys reports just the reason for a
 * refusal, and the parser's `fail` puts the label and the place in front of it. The first problem
 * ends the read, and `out` keeps whatever was stored by then, so its contents count only when the
 * result is true.
 */
#include "platform/assets/animation_reader.h"

#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/assets/assets.h"
#include "platform/scene/log.h"

namespace plat {

namespace {

using Json = nlohmann::ordered_json;

// Numbers are read as the level loader reads them: one that a float cannot
// hold is refused in the loader's words ("a number too large") instead of
// turning into infinity and poisoning every pose the clip reaches.
bool ReadVec3(const Json& j, Vec3& out) {
  // Read into a local first, so `out` is untouched unless all three numbers are good.
  Vec3 v;
  if (!j.is_array() || j.size() != 3 || !JsonToFloat(j[0], v.x) || !JsonToFloat(j[1], v.y) ||
      !JsonToFloat(j[2], v.z))
    return false;
  out = v;
  return true;
}

// "got ..." for a number that should fit a float.
std::string GotNumber(const Json& j) {
  // Called only after JsonToFloat has refused the value, so a number that arrives here can only be
  // one too large.
  return j.is_number() ? "a number too large" : DescribeJson(j);
}

// Keys are written [[time, [x, y, z]], ...], from time 0 on, in increasing
// time.
bool ReadKeys(const Json& j, std::vector<AnimKey>& out, std::string& why) {
  if (!j.is_array()) {
    why = "keys must be an array of [time, [x, y, z]]";
    return false;
  }
  float last = 0.0f;
  for (size_t i = 0; i < j.size(); ++i) {
    const Json& k = j[i];
    const std::string at = "key [" + std::to_string(i) + "]: ";
    AnimKey key;
    if (!k.is_array() || k.size() != 2) {
      why = "a key must be [time, [x, y, z]]";
      return false;
    }
    if (!JsonToFloat(k[0], key.time)) {
      why = at + "time: expected number, got " + GotNumber(k[0]);
      return false;
    }
    if (!ReadVec3(k[1], key.value)) {
      // DescribeNumbers points at the bad element: [1, "a", 3] is reported as "array with string
      // at [1]", and a list of two as "array of 2".
      why = at + "expected vector [x, y, z], got " + DescribeNumbers(k[1], 3);
      return false;
    }
    // The order check below would also catch a negative first key, since `last` starts at 0, but
    // with a message that misses the point.
    if (key.time < 0.0f) {
      why = at + "time " + FormatFloat(key.time) + " is below 0: a clip's time runs from 0";
      return false;
    }
    // Equal times pass, which is how a track jumps: 0, 1, 1 is accepted, while 0, 2, 1 stops at
    // the third key. SampleKeys depends on this order.
    if (key.time < last) {
      why = "key times must not decrease";
      return false;
    }
    last = key.time;
    out.push_back(key);
  }
  return true;
}

}  // namespace

bool ParseAnimController(const std::string& text, const std::string& label, AnimControllerData& out,
                         std::string& error) {
  Json doc;
  if (!ParseAssetJson(text, label, doc, error)) return false;
  // Returns false so that each check can set the error and leave in one statement. An empty
  // `where` means the whole file and drops the extra separator.
  auto fail = [&](const std::string& where, const std::string& why) {
    error = OneLine(label + ": " + where + (where.empty() ? "" : ": ") + why);
    return false;
  };
  if (!doc.is_object()) return fail("", "a controller file is a JSON object");
  // A missing section reads as an empty one, so `{}` is a valid controller with nothing in it. The
  // conditional makes a temporary, which the reference keeps alive to the end of the function.
  const Json& clips = doc.contains("clips") ? doc["clips"] : Json::object();
  if (!clips.is_object()) return fail("clips", "must be an object of clips by name");
  for (const auto& [name, c] : clips.items()) {
    AnimClip clip;
    std::string where = "clips/" + name;
    if (!c.is_object()) return fail(where, "a clip is an object");
    // Without "length" or "loop" the clip keeps AnimClip's defaults, one second and looping.
    if (c.contains("length")) {
      float length = 0.0f;
      if (!JsonToFloat(c["length"], length))
        return fail(where + "/length", "expected number, got " + GotNumber(c["length"]));
      if (!(length > 0.0f)) return fail(where + "/length", "must be a number above 0");
      clip.length = length;
    }
    if (c.contains("loop")) {
      if (!c["loop"].is_boolean()) return fail(where + "/loop", "must be true or false");
      clip.loop = c["loop"].get<bool>();
    }
    const Json& tracks = c.contains("tracks") ? c["tracks"] : Json::object();
    if (!tracks.is_object()) return fail(where + "/tracks", "must be an object of bones");
    for (const auto& [bone, t] : tracks.items()) {
      AnimTrack track;
      track.bone = bone;
      std::string why;
      if (!t.is_object()) return fail(where + "/tracks/" + bone, "a track is an object");
      if (t.contains("rotation") && !ReadKeys(t["rotation"], track.rotation, why))
        return fail(where + "/tracks/" + bone + "/rotation", why);
      if (t.contains("position") && !ReadKeys(t["position"], track.position, why))
        return fail(where + "/tracks/" + bone + "/position", why);
      clip.tracks.push_back(std::move(track));
    }
    // Stored only once all its tracks have been read, so a clip that fails never gets into the
    // map. ParseAssetJson has already refused a name written twice.
    out.clips[name] = std::move(clip);
  }
  const Json& states = doc.contains("states") ? doc["states"] : Json::array();
  if (!states.is_array()) return fail("states", "must be an array");
  // The order of the file is kept, because the first state whose conditions hold wins.
  for (size_t i = 0; i < states.size(); ++i) {
    const Json& s = states[i];
    std::string where = "states/" + std::to_string(i);
    if (!s.is_object() || !s.contains("clip") || !s["clip"].is_string())
      return fail(where, "a state is an object with a \"clip\"");
    AnimState st;
    st.clip = s["clip"].get<std::string>();
    // A "name" that is absent or not a string falls back to the clip's name without an error.
    st.name = s.contains("name") && s["name"].is_string() ? s["name"].get<std::string>() : st.clip;
    if (!out.clips.count(st.clip)) return fail(where + "/clip", "no clip named \"" + st.clip + "\"");
    // Without "when" the state has no conditions to fail, which suits a fallback in last place.
    if (s.contains("when")) {
      if (!s["when"].is_object()) return fail(where + "/when", "must map parameters to values");
      for (const auto& [param, v] : s["when"].items()) {
        AnimCondition c;
        c.param = param;
        // `true` and 1 both store value 1 but differ in `isInt`, so they are different conditions.
        if (v.is_boolean()) {
          c.value = v.get<bool>() ? 1 : 0;
        } else if (v.is_number_integer()) {
          // The loader's integer range, not a silent wrap to another value.
          const bool fits = v.is_number_unsigned()
                                ? v.get<uint64_t>() <= uint64_t{INT32_MAX}
                                : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
          // 3000000000 is held as unsigned and fails against 2147483647. Testing each kind in its
          // own type keeps a huge unsigned value from passing as a negative one.
          if (!fits) return fail(where + "/when/" + param, "expected integer, got an integer out of range");
          c.isInt = true;
          c.value = static_cast<int32_t>(v.get<int64_t>());
        } else {
          // 1.0 ends up here too, since the parser holds it as a floating-point number.
          return fail(where + "/when/" + param, "must be true, false or an integer");
        }
        st.when.push_back(c);
      }
    }
    out.states.push_back(std::move(st));
  }
  if (doc.contains("ik")) {
    // The order must match the slots of AnimControllerData::ik, as `g` indexes both.
    static const char* kGoals[4] = {"leftHand", "rightHand", "leftFoot", "rightFoot"};
    const Json& ik = doc["ik"];
    if (!ik.is_object()) return fail("ik", "must map goals to chains");
    for (int g = 0; g < 4; ++g) {
      // A goal left out keeps its empty chain, for which valid() is false.
      if (!ik.contains(kGoals[g])) continue;
      const Json& c = ik[kGoals[g]];
      std::string where = std::string("ik/") + kGoals[g];
      if (!c.is_array() || c.size() < 2 || c.size() > 3)
        return fail(where, "a chain is [upper, lower, end] or [upper, end] bone names");
      for (const auto& b : c)
        if (!b.is_string()) return fail(where, "bone names are strings");
      out.ik[g].upper = c[0].get<std::string>();
      // ["hip", "foot"] gives upper "hip", no lower and end "foot": the one-bone chain. With three
      // names the middle one is the lower bone, and the last is the end either way.
      out.ik[g].lower = c.size() == 3 ? c[1].get<std::string>() : "";
      out.ik[g].end = c.back().get<std::string>();
    }
  }
  return true;
}

}  // namespace plat
