#include "platform/animation/animation.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "platform/assets/assets.h"
#include "platform/scene/log.h"

#include "platform/scene/components.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace plat {

// ---- controller files

namespace {

using Json = nlohmann::ordered_json;

// Numbers are read as the level loader reads them: one that a float cannot
// hold is refused in the loader's words ("a number too large") instead of
// turning into infinity and poisoning every pose the clip reaches.
bool ReadVec3(const Json& j, Vec3& out) {
  Vec3 v;
  if (!j.is_array() || j.size() != 3 || !JsonToFloat(j[0], v.x) || !JsonToFloat(j[1], v.y) ||
      !JsonToFloat(j[2], v.z))
    return false;
  out = v;
  return true;
}

// "got ..." for a number that should fit a float.
std::string GotNumber(const Json& j) {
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
      why = at + "expected vector [x, y, z], got " + DescribeNumbers(k[1], 3);
      return false;
    }
    if (key.time < 0.0f) {
      why = at + "time " + FormatFloat(key.time) + " is below 0: a clip's time runs from 0";
      return false;
    }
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
  auto fail = [&](const std::string& where, const std::string& why) {
    error = OneLine(label + ": " + where + (where.empty() ? "" : ": ") + why);
    return false;
  };
  if (!doc.is_object()) return fail("", "a controller file is a JSON object");
  const Json& clips = doc.contains("clips") ? doc["clips"] : Json::object();
  if (!clips.is_object()) return fail("clips", "must be an object of clips by name");
  for (const auto& [name, c] : clips.items()) {
    AnimClip clip;
    std::string where = "clips/" + name;
    if (!c.is_object()) return fail(where, "a clip is an object");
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
    out.clips[name] = std::move(clip);
  }
  const Json& states = doc.contains("states") ? doc["states"] : Json::array();
  if (!states.is_array()) return fail("states", "must be an array");
  for (size_t i = 0; i < states.size(); ++i) {
    const Json& s = states[i];
    std::string where = "states/" + std::to_string(i);
    if (!s.is_object() || !s.contains("clip") || !s["clip"].is_string())
      return fail(where, "a state is an object with a \"clip\"");
    AnimState st;
    st.clip = s["clip"].get<std::string>();
    st.name = s.contains("name") && s["name"].is_string() ? s["name"].get<std::string>() : st.clip;
    if (!out.clips.count(st.clip)) return fail(where + "/clip", "no clip named \"" + st.clip + "\"");
    if (s.contains("when")) {
      if (!s["when"].is_object()) return fail(where + "/when", "must map parameters to values");
      for (const auto& [param, v] : s["when"].items()) {
        AnimCondition c;
        c.param = param;
        if (v.is_boolean()) {
          c.value = v.get<bool>() ? 1 : 0;
        } else if (v.is_number_integer()) {
          // The loader's integer range, not a silent wrap to another value.
          const bool fits = v.is_number_unsigned()
                                ? v.get<uint64_t>() <= uint64_t{INT32_MAX}
                                : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
          if (!fits) return fail(where + "/when/" + param, "expected integer, got an integer out of range");
          c.isInt = true;
          c.value = static_cast<int32_t>(v.get<int64_t>());
        } else {
          return fail(where + "/when/" + param, "must be true, false or an integer");
        }
        st.when.push_back(c);
      }
    }
    out.states.push_back(std::move(st));
  }
  if (doc.contains("ik")) {
    static const char* kGoals[4] = {"leftHand", "rightHand", "leftFoot", "rightFoot"};
    const Json& ik = doc["ik"];
    if (!ik.is_object()) return fail("ik", "must map goals to chains");
    for (int g = 0; g < 4; ++g) {
      if (!ik.contains(kGoals[g])) continue;
      const Json& c = ik[kGoals[g]];
      std::string where = std::string("ik/") + kGoals[g];
      if (!c.is_array() || c.size() < 2 || c.size() > 3)
        return fail(where, "a chain is [upper, lower, end] or [upper, end] bone names");
      for (const auto& b : c)
        if (!b.is_string()) return fail(where, "bone names are strings");
      out.ik[g].upper = c[0].get<std::string>();
      out.ik[g].lower = c.size() == 3 ? c[1].get<std::string>() : "";
      out.ik[g].end = c.back().get<std::string>();
    }
  }
  return true;
}

std::shared_ptr<const AnimControllerData> AnimationLibrary::Get(const std::string& name,
                                                                std::string& error) {
  auto it = cache_.find(name);
  if (it != cache_.end()) return it->second;
  std::shared_ptr<const AnimControllerData> data;
  if (source_) data = source_(name, error);
  else error = "no animation source for \"" + name + "\"";
  cache_[name] = data;  // a missing controller is reported once, not every frame
  return data;
}

// ---- sampling and IK

Vec3 SampleKeys(const std::vector<AnimKey>& keys, float t) {
  if (keys.empty()) return Vec3::Zero();
  if (t <= keys.front().time) return keys.front().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (t <= keys[i].time) {
      const AnimKey& a = keys[i - 1];
      const AnimKey& b = keys[i];
      float span = b.time - a.time;
      float k = span > 0.0f ? (t - a.time) / span : 1.0f;
      return a.value + (b.value - a.value) * k;
    }
  }
  return keys.back().value;
}

Quat FromToRotation(const Vec3& from, const Vec3& to) {
  Vec3 a = Normalize(from), b = Normalize(to);
  if (a == Vec3::Zero() || b == Vec3::Zero()) return Quat::Identity();
  float d = Clamp(Dot(a, b), -1.0f, 1.0f);
  if (d > 0.999999f) return Quat::Identity();
  if (d < -0.999999f) {
    Vec3 axis = Cross(Vec3::Right(), a);
    if (Length(axis) < 1e-4f) axis = Cross(Vec3::Up(), a);
    return Quat::AngleAxis(180.0f, axis);
  }
  Vec3 axis = Cross(a, b);
  return Quat::AngleAxis(std::acos(d) * 57.29577951308232f, axis);
}

void SolveTwoBoneIk(const Vec3& upperPos, const Vec3& lowerPos, const Vec3& endPos,
                    const Vec3& target, const Vec3& hint, Quat& upperRot, Quat& lowerRot) {
  const float l1 = Distance(upperPos, lowerPos);
  const float l2 = Distance(lowerPos, endPos);
  if (l1 <= 1e-6f || l2 <= 1e-6f) return;
  const float reach = Clamp(Distance(upperPos, target), std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);

  // Bend the elbow (or knee) to the angle that spans `reach`.
  Vec3 toUpper = upperPos - lowerPos;
  Vec3 toEnd = endPos - lowerPos;
  Vec3 axis = Cross(toEnd, toUpper);
  if (Length(axis) < 1e-6f) axis = hint;
  if (Length(axis) < 1e-6f) axis = Vec3::Right();
  axis = Normalize(axis);
  float current = std::acos(Clamp(Dot(Normalize(toUpper), Normalize(toEnd)), -1.0f, 1.0f));
  float wanted = std::acos(Clamp((l1 * l1 + l2 * l2 - reach * reach) / (2.0f * l1 * l2), -1.0f, 1.0f));
  Quat bend = Quat::AngleAxis((current - wanted) * 57.29577951308232f, axis);
  lowerRot = Normalize(bend * lowerRot);
  Vec3 newEnd = lowerPos + bend * toEnd;

  // Then swing the whole chain from the shoulder (or hip) onto the target.
  Quat swing = FromToRotation(newEnd - upperPos, target - upperPos);
  upperRot = Normalize(swing * upperRot);
  lowerRot = Normalize(swing * lowerRot);
}

// ---- the animation controller's posing

bool Animator::Resolve() {
  if (resolved_) return data_ != nullptr;
  resolved_ = true;
  if (controller.empty()) return false;
  std::string error;
  data_ = scene().animations().Get(controller, error);
  if (!data_) scene().Note("animation missing: " + object().path() + ": " + error);
  return data_ != nullptr;
}

namespace {
SceneObject* FindDescendant(SceneObject& root, const std::string& name) {
  for (SceneObject* c : root.children()) {
    if (c->name() == name) return c;
    if (SceneObject* d = FindDescendant(*c, name)) return d;
  }
  return nullptr;
}

// A bone the simulation moves is left to it.
bool Posable(SceneObject& bone) {
  RigidBody* rb = bone.Get<RigidBody>();
  return !rb || rb->isKinematic();
}
}  // namespace

Animator::Bone* Animator::FindBone(const std::string& name) {
  auto it = bones_.find(name);
  if (it != bones_.end()) return it->second.object ? &it->second : nullptr;
  Bone b;
  if (SceneObject* o = FindDescendant(object(), name)) {
    b.object = o->ref();
    b.restPosition = o->localPosition();
    b.restRotation = o->localRotation();
  }
  Bone& stored = bones_[name] = b;
  return stored.object ? &stored : nullptr;
}

void Animator::RestPose() {
  for (auto& kv : bones_) {
    SceneObject* o = kv.second.object.Get();
    if (!o || !Posable(*o)) continue;
    o->SetLocalPosition(kv.second.restPosition);
    o->SetLocalRotation(kv.second.restRotation);
  }
}

void Animator::Animate(float dt) {
  if (!enabled_ || !Resolve()) return;
  if (bones_.empty()) {
    // Every bone any clip moves, met now while the character stands at rest,
    // so each keeps its true rest pose even if it first moves after a ragdoll.
    for (const auto& kv : data_->clips)
      for (const AnimTrack& track : kv.second.tracks) FindBone(track.bone);
  }
  if (retake_) {
    retake_ = false;
    RestPose();
  }
  const AnimState* chosen = nullptr;
  for (const AnimState& s : data_->states) {
    bool ok = true;
    for (const AnimCondition& c : s.when) {
      int32_t v = c.isInt ? GetInteger(c.param) : (GetBool(c.param) ? 1 : 0);
      if (v != c.value) ok = false;
    }
    if (ok) {
      chosen = &s;
      break;
    }
  }
  if (!chosen) return;
  if (chosen->name != state_) {
    // A new clip starts from the rest pose: what the last one moved and
    // this one does not (a runner's legs under a catch) stands at rest.
    if (!state_.empty()) RestPose();
    state_ = chosen->name;
    time_ = 0.0f;
  } else {
    time_ += dt * speed;
  }
  // IK bends its chains on top of the clip every frame; a chain bone the
  // clip leaves alone (a forearm, a hand) goes back to rest first, so a
  // released goal lets the limb fall back instead of staying bent.
  for (const IkChain& chain : data_->ik) {
    if (!chain.valid()) continue;
    for (const std::string* name : {&chain.upper, &chain.lower, &chain.end}) {
      if (name->empty()) continue;
      Bone* bone = FindBone(*name);
      SceneObject* o = bone ? bone->object.Get() : nullptr;
      if (o && Posable(*o)) o->SetLocalRotation(bone->restRotation);
    }
  }
  const AnimClip& clip = data_->clips.at(chosen->clip);
  float t = time_;
  if (clip.loop) {
    t = std::fmod(t, clip.length);
    if (t < 0.0f) t += clip.length;
  } else {
    t = Clamp(t, 0.0f, clip.length);
  }
  for (const AnimTrack& track : clip.tracks) {
    Bone* bone = FindBone(track.bone);
    if (!bone) continue;
    SceneObject* o = bone->object.Get();
    if (!o || !Posable(*o)) continue;
    if (!track.rotation.empty())
      o->SetLocalRotation(Normalize(bone->restRotation * Quat::Euler(SampleKeys(track.rotation, t))));
    if (!track.position.empty()) o->SetLocalPosition(bone->restPosition + SampleKeys(track.position, t));
  }
}

void Animator::ApplyIk() {
  if (!enabled_ || !Resolve()) return;
  for (int g = 0; g < 4; ++g) {
    const IkGoalState& goal = goals_[g];
    const IkChain& chain = data_->ik[g];
    if (!chain.valid() || (goal.positionWeight <= 0.0f && goal.rotationWeight <= 0.0f)) continue;
    Bone* upper = FindBone(chain.upper);
    Bone* end = FindBone(chain.end);
    Bone* lower = chain.lower.empty() ? nullptr : FindBone(chain.lower);
    SceneObject* u = upper ? upper->object.Get() : nullptr;
    SceneObject* e = end ? end->object.Get() : nullptr;
    SceneObject* l = lower ? lower->object.Get() : nullptr;
    if (!u || !e || !Posable(*u)) continue;
    if (goal.positionWeight > 0.0f) {
      float w = Clamp01(goal.positionWeight);
      if (l && Posable(*l)) {
        Quat ur = u->rotation(), lr = l->rotation();
        Quat us = ur, ls = lr;
        SolveTwoBoneIk(u->position(), l->position(), e->position(), goal.position, u->right(), us, ls);
        u->SetRotation(Nlerp(ur, us, w));
        l->SetRotation(Nlerp(lr, ls, w));
      } else {
        Quat ur = u->rotation();
        Quat swing = FromToRotation(e->position() - u->position(), goal.position - u->position());
        u->SetRotation(Nlerp(ur, Normalize(swing * ur), w));
      }
    }
    if (goal.rotationWeight > 0.0f)
      e->SetRotation(Nlerp(e->rotation(), goal.rotation, Clamp01(goal.rotationWeight)));
  }
}

}  // namespace plat
