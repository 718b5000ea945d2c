// The Animator component: poses a character's bones from its controller's
// clips each frame, then bends its IK chains onto their goals.

#include <cmath>

#include "platform/animation/animation.h"
#include "platform/scene/components.h"
#include "platform/scene/physics.h"
#include "platform/scene/scene.h"

namespace plat {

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
