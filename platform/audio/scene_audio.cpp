#include "platform/audio/scene_audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/fmath.h"
#include "platform/scene/components.h"
#include "platform/scene/sound.h"

namespace plat::audio {

namespace {
// At most this many impacts start in one step: a pile collapsing is a
// crash, not a hundred overlapping thuds.
constexpr int kImpactsPerStep = 3;

// 0..1 from the step and an object's slot: a little variety in pitch that
// touches none of the scene's random numbers.
float Wobble(int64_t step, uint32_t index) {
  uint32_t h = static_cast<uint32_t>(step) * 2654435761u ^ (index + 0x9e3779b9u) * 40503u;
  h ^= h >> 15;
  h *= 2246822519u;
  h ^= h >> 13;
  return static_cast<float>(h & 0xffff) / 65535.0f;
}
// What a watched sound waits for: its body physical, or its particles playing.
bool State(const SceneObject& o, bool particles) {
  if (particles) {
    const ParticleEffect* p = o.Get<ParticleEffect>();
    return p && p->IsPlaying();
  }
  const RigidBody* b = o.Get<RigidBody>();
  return b && !b->isKinematic();
}
// `x` is `o` or one of its descendants.
bool Under(const SceneObject* x, const SceneObject* o) {
  for (; x; x = x->parent())
    if (x == o) return true;
  return false;
}
}  // namespace

void SceneAudio::Attach(Scene& scene, Runtime& runtime) {
  Detach();
  scene_ = &scene;
  runtime_ = &runtime;
  seenVersion_ = 0;
  std::function<void()> before = runtime.afterStep;
  // The hook outlives neither this object nor its scene: a runtime left
  // behind (or one stepping after this is gone) calls nothing here.
  std::weak_ptr<int> alive = alive_;
  runtime.afterStep = [this, before, alive, &scene] {
    if (before) before();
    if (alive.expired() || scene_ != &scene) return;
    Rate();
    Look();
    Watch();
    Impacts();
    Entries();
  };
  // The first look waits for the first step or frame: by then the start
  // hooks have hidden what a level keeps for later (a ball's trail).
  Rate();
}

void SceneAudio::Detach() {
  if (!scene_) return;
  mixer_.StopGroup(Group::kScene);
  heard_.clear();
  played_.clear();
  watched_.clear();
  impactSounds_.clear();
  entering_.clear();
  clipPlayed_.clear();
  scene_ = nullptr;
  runtime_ = nullptr;
}

void SceneAudio::AfterFrame() {
  if (!scene_) return;
  Rate();
  Look();
  Watch();
}

void SceneAudio::SetPaused(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  mixer_.SetSceneRate(paused_ ? 0.0f : rate_);
}

void SceneAudio::PlayUi(const std::string& clip, float volume) {
  mixer_.Play(Clip(clip), Group::kUi, volume, 0.0f, 1.0f, false);
}

int SceneAudio::Clip(const std::string& name) {
  if (auto it = clips_.find(name); it != clips_.end()) return it->second;
  const int index = mixer_.bank().Find(name);
  clips_[name] = index;
  if (index < 0 && !name.empty()) missing_.push_back("no sound \"" + name + "\" in sounds/sounds.json");
  return index;
}

void SceneAudio::Start(const std::string& clip, float volume, float pan, float pitch, bool loop,
                       uint32_t* voice) {
  const uint32_t v = mixer_.Play(Clip(clip), Group::kScene, volume, pan, pitch, loop);
  if (voice) *voice = v;
  if (played_.size() < 10000) played_.push_back({scene_->frameCount(), scene_->stepCount(), clip});
}

void SceneAudio::Play(const Sound& s, float pan, bool loop, uint32_t* voice) {
  if (s.interval > 0.0f) {
    const double now = static_cast<double>(scene_->stepCount()) * scene_->fixedStep();
    auto [it, first] = clipPlayed_.try_emplace(s.clip, now);
    if (!first && now - it->second < s.interval) return;
    it->second = now;
  }
  Start(s.clip, s.volume, pan, s.pitch, loop, voice);
}

void SceneAudio::Rate() {
  const float scale = std::max(0.0f, scene_->timeScale());
  if (scale == rate_) return;
  rate_ = scale;
  if (!paused_) mixer_.SetSceneRate(rate_);
}

float SceneAudio::Pan(const Vec3& at) const {
  const Camera* cam = scene_->ViewCamera();
  if (!cam) return 0.0f;
  const SceneObject& o = cam->object();
  const Vec3 local = o.rotation().Inverse() * (at - o.position());
  if (local.z <= 0.05f) return 0.0f;  // behind the camera: heard in the middle
  const Vec2 size = scene_->settings().screenSize;
  const float aspect = size.y > 0.0f ? size.x / size.y : 1.0f;
  const float half = fmath::Tan(cam->fieldOfView * 0.5f * 0.017453292519943295f) * aspect;
  const float x = half > 0.0f ? local.x / (local.z * half) : 0.0f;
  // The screen's edges are not the ears: pan only part of the way.
  return std::clamp(x, -1.0f, 1.0f) * 0.7f;
}

void SceneAudio::Look() {
  if (scene_->structureVersion() == seenVersion_) return;
  seenVersion_ = scene_->structureVersion();
  now_.clear();
  watchedNow_.clear();
  impactSounds_.clear();
  entering_.clear();
  scene_->ForEachObject([&](SceneObject* o) {
    if (!o->activeInHierarchy() || o->destroyPending()) return true;
    for (const auto& c : o->components()) {
      if (!c->IsPresentation()) continue;
      if (auto* s = dynamic_cast<const Sound*>(c.get())) {
        if (s->when != "appear" && s->when != "release" && s->when != "particles" &&
            s->when != "enter" && std::find(badWhen_.begin(), badWhen_.end(), s->when) == badWhen_.end()) {
          badWhen_.push_back(s->when);
          missing_.push_back(o->path() + ": Sound.when \"" + s->when +
                             "\" is none of appear, release, particles, enter; it plays as it appears");
        }
        if (s->when == "enter") {
          entering_.push_back(s);
        } else if (s->when == "release" || s->when == "particles") {
          const bool particles = s->when == "particles";
          Watched w{s, o->id().index, o->id().generation, particles, false};
          auto same = [&](const Watched& x) {
            return x.sound == s && x.index == w.index && x.generation == w.generation;
          };
          auto it = std::find_if(watched_.begin(), watched_.end(), same);
          // First seen, the state is only noted: a dart made in the hand is not thrown.
          w.state = it != watched_.end() ? it->state : State(*o, particles);
          watchedNow_.push_back(w);
        } else {
          now_.push_back({s, o->id().index, o->id().generation, 0});
        }
      } else if (auto* i = dynamic_cast<ImpactSound*>(c.get())) {
        impactSounds_.push_back(i);
      }
    }
    return true;
  });
  // Loops whose objects left stop; sounds that are new start, in hierarchy order.
  for (const Heard& h : heard_) {
    auto same = [&](const Heard& n) {
      return n.sound == h.sound && n.index == h.index && n.generation == h.generation;
    };
    if (h.voice && std::find_if(now_.begin(), now_.end(), same) == now_.end()) mixer_.Stop(h.voice);
  }
  for (Heard& n : now_) {
    auto same = [&](const Heard& h) {
      return n.sound == h.sound && n.index == h.index && n.generation == h.generation;
    };
    auto it = std::find_if(heard_.begin(), heard_.end(), same);
    if (it != heard_.end()) {
      n.voice = it->voice;
      continue;
    }
    const Sound& s = *n.sound;
    const float pan = s.positional ? Pan(s.object().position()) : 0.0f;
    uint32_t voice = 0;
    Play(s, pan, s.loop, &voice);
    n.voice = s.loop ? voice : 0;
  }
  heard_.swap(now_);
  watched_.swap(watchedNow_);
}

void SceneAudio::Watch() {
  for (Watched& w : watched_) {
    const SceneObject& o = w.sound->object();
    const bool now = State(o, w.kind);
    if (now && !w.state) {
      const Sound& s = *w.sound;
      Play(s, s.positional ? Pan(o.position()) : 0.0f, false, nullptr);
    }
    w.state = now;
  }
}

void SceneAudio::Impacts() {
  if (impactSounds_.empty()) return;
  float least = 1e30f;
  for (const ImpactSound* i : impactSounds_) least = std::min(least, i->minImpulse);
  scene_->physics().CollectImpacts(least, impacts_);
  const double now = static_cast<double>(scene_->stepCount()) * scene_->fixedStep();
  // The component on the body's object or its nearest ancestor.
  auto owner = [](const ObjectRef& r) -> ImpactSound* {
    for (SceneObject* o = r.Get(); o; o = o->parent())
      if (auto* i = o->Get<ImpactSound>()) return o->activeInHierarchy() ? i : nullptr;
    return nullptr;
  };
  int started = 0;
  for (const ContactImpact& c : impacts_) {
    if (started >= kImpactsPerStep) break;
    ImpactSound* i = owner(c.aBody ? c.aBody : c.a);
    if (!i || c.impulse < i->minImpulse || now - i->lastPlayed < i->interval)
      i = owner(c.bBody ? c.bBody : c.b);
    if (!i || c.impulse < i->minImpulse || now - i->lastPlayed < i->interval) continue;
    i->lastPlayed = now;
    ++started;
    const float span = std::max(1e-3f, i->fullImpulse - i->minImpulse);
    const float loud = std::clamp((c.impulse - i->minImpulse) / span, 0.0f, 1.0f);
    // Soft knocks are heard, if quietly: loudness rises as the square root.
    const float volume = i->volume * (0.15f + 0.85f * std::sqrt(loud));
    const float pitch = i->pitch * (0.92f + 0.16f * Wobble(scene_->stepCount(), i->object().id().index));
    Start(i->clip, volume, Pan(c.point), pitch, false, nullptr);
  }
}

void SceneAudio::Entries() {
  if (entering_.empty() || !runtime_) return;
  auto tagged = [](const ObjectRef& o, const ObjectRef& body, const std::string& tag) {
    if (tag.empty()) return true;
    const SceneObject* a = o.Get();
    const SceneObject* b = body.Get();
    return (a && a->CompareTag(tag)) || (b && b->CompareTag(tag));
  };
  const std::vector<TriggerEvent>& events = runtime_->stepTriggers();
  for (const Sound* s : entering_) {
    const SceneObject* o = &s->object();
    for (const TriggerEvent& e : events) {
      if (e.kind != TriggerEvent::kEnter) continue;
      const bool isA = Under(e.a.Get(), o) || Under(e.aBody.Get(), o);
      const bool isB = Under(e.b.Get(), o) || Under(e.bBody.Get(), o);
      // A pair within the object itself (a trigger of its own and a body) is no entry.
      if (isA == isB) continue;
      if (isA ? !tagged(e.b, e.bBody, s->with) : !tagged(e.a, e.aBody, s->with)) continue;
      Play(*s, s->positional ? Pan(o->position()) : 0.0f, false, nullptr);
      break;
    }
  }
}

}  // namespace plat::audio
