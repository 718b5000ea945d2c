#include "platform/scene/runtime.h"

#include <vector>

#include "platform/scene/components.h"
#include "platform/scene/finite_check.h"

namespace plat {

namespace {

enum ListKind { kJoystick, kSlider, kFollow, kParticles };

// Still callable: its object exists, is active and is not being removed.
bool Live(Behaviour* b, const ObjectRef& ref) {
  SceneObject* o = ref.Get();
  return o && o->activeInHierarchy() && !o->destroyPending() && &b->object() == o;
}

}  // namespace

void Runtime::RefreshLists() {
  if (listsVersion_ == scene_.structureVersion()) return;
  Lists& l = lists_;
  l.behaviours.clear();
  l.ik.clear();
  l.animators.clear();
  l.controls.clear();
  l.effects.clear();
  scene_.ForEachObject([&](SceneObject* o) {
    const bool active = o->activeInHierarchy() && !o->destroyPending();
    Animator* own = active ? o->Get<Animator>() : nullptr;
    for (const auto& c : o->components()) {
      Component* comp = c.get();
      if (comp->IsBehaviour()) {
        if (!active) continue;
        auto* b = static_cast<Behaviour*>(comp);
        l.behaviours.push_back(b);
        if (own) l.ik.emplace_back(b, own);
      } else if (dynamic_cast<Joystick*>(comp)) {
        l.controls.emplace_back(comp, kJoystick);
      } else if (dynamic_cast<Slider*>(comp)) {
        l.controls.emplace_back(comp, kSlider);
      } else if (dynamic_cast<CameraFollow*>(comp)) {
        l.effects.emplace_back(comp, kFollow);
      } else if (dynamic_cast<ParticleEffect*>(comp)) {
        l.effects.emplace_back(comp, kParticles);
      } else if (auto* a = dynamic_cast<Animator*>(comp); a && active) {
        l.animators.push_back(a);
      }
    }
    return true;
  });
  listsVersion_ = scene_.structureVersion();
}

const std::vector<Behaviour*>& Runtime::Snapshot() {
  RefreshLists();
  snapshot_.assign(lists_.behaviours.begin(), lists_.behaviours.end());
  return snapshot_;
}

void Runtime::RunStartHooks() {
  // A start hook may spawn or activate objects whose own start hooks must
  // run before their first step or tick too, hence the loop.
  // Behaviours only appear with a change of structure, so with none since
  // every behaviour started there is nothing to look at.
  if (startedVersion_ == scene_.structureVersion()) return;
  for (int round = 0; round < 64; ++round) {
    bool any = false;
    for (Behaviour* b : Snapshot()) {
      if (b->started_) continue;
      ObjectRef ref(&b->object());
      if (!Live(b, ref)) continue;
      b->started_ = true;
      any = true;
      b->StartHook();
    }
    if (!any) {
      startedVersion_ = scene_.structureVersion();
      return;
    }
  }
}

void Runtime::PhysicsStep() {
  if (beforeStep) beforeStep();
  ++scene_.step_;
  RunStartHooks();
  for (Behaviour* b : Snapshot()) {
    ObjectRef ref(&b->object());
    if (Live(b, ref)) b->PhysicsStep();
  }
  events_.clear();
  scene_.physics().Step(scene_.fixedStep(), events_);
  // Poses change only through their setters: with none set since every
  // pose was last found finite, every one still is.
  if (fault_.empty() && scene_.poseVersion() != finitePoses_) {
    fault_ = CheckFinitePoses(scene_);
    finitePoses_ = scene_.poseVersion();
  }
  DispatchTriggers(events_);
  RemoveDestroyed();
  TrackView();
  if (afterStep) afterStep();
}

// Each side hears of the other: the behaviours on the collider's own object
// and, if different, on the object of the rigid body it moves with.
void Runtime::Deliver(TriggerEvent::Kind kind, const ObjectRef& self, const ObjectRef& selfBody,
                      const ObjectRef& other) {
  if (!other.Get()) return;
  SceneObject* receivers[2] = {self.Get(), selfBody.Get()};
  if (receivers[0] && receivers[1] == receivers[0]) receivers[1] = nullptr;
  if (!receivers[0]) std::swap(receivers[0], receivers[1]);
  for (SceneObject* r : receivers) {
    if (!r || !r->activeInHierarchy() || r->destroyPending()) continue;
    // A hook may add components to the receiver: call the ones there now.
    receivers_.clear();
    for (const auto& c : r->components())
      if (c->IsBehaviour()) receivers_.push_back(static_cast<Behaviour*>(c.get()));
    ObjectRef rref(r);
    for (Behaviour* b : receivers_) {
      if (!Live(b, rref) || !b->started_) continue;
      SceneObject* o = other.Get();
      if (!o) return;
      switch (kind) {
        case TriggerEvent::kEnter: b->TriggerEnter(*o); break;
        case TriggerEvent::kStay: b->TriggerStay(*o); break;
        case TriggerEvent::kExit: b->TriggerExit(*o); break;
      }
    }
  }
}

void Runtime::DispatchTriggers(const std::vector<TriggerEvent>& events) {
  for (const TriggerEvent& e : events) {
    Deliver(e.kind, e.a, e.aBody, e.b);
    Deliver(e.kind, e.b, e.bBody, e.a);
  }
}

void Runtime::TrackSun() {
  // Which light is on follows from the structure alone (lights, activity,
  // removals).
  if (sunVersion_ == scene_.structureVersion()) return;
  sunVersion_ = scene_.structureVersion();
  // Only scenes that place lights of their own say which one is on.
  bool anyLight = false;
  Light* sun = FindSun(scene_, anyLight);
  if (sunTracked_ ? sun == lastSun_ : !anyLight) return;
  sunTracked_ = true;
  lastSun_ = sun;
  scene_.Note(sun ? "light " + sun->object().path() : "light none");
}

void Runtime::TrackView() {
  TrackSun();
  Camera* view = scene_.ViewCamera();
  if (viewTracked_ && view == lastView_) return;
  viewTracked_ = true;
  lastView_ = view;
  scene_.Note(view ? "view " + view->object().path() : "view none");
}

void Runtime::StepOnce() {
  if (scene_.frame_ == 0) TrackView();
  PhysicsStep();
}

void Runtime::Frame(double realDt, const RawInput& input) {
  ++scene_.frame_;
  if (!viewTracked_) TrackView();
  const double step = scene_.fixedStep();
  accumulator_ += realDt * static_cast<double>(scene_.timeScale());
  // A sliver of tolerance, so 1/60 s frames add up to a 0.02 s step on the
  // frame where they should instead of one frame late.
  const double tolerance = 1e-9;
  int steps = 0;
  while (accumulator_ + tolerance >= step && steps < scene_.settings().maxStepsPerFrame &&
         fault_.empty()) {
    accumulator_ -= step;
    ++steps;
    PhysicsStep();
  }
  if (accumulator_ + tolerance >= step) accumulator_ = 0.0;  // too slow: drop the backlog
  if (accumulator_ < 0.0) accumulator_ = 0.0;

  scene_.input_.Sample(input);
  // The on-screen controls show what the finger (or script) does this frame.
  RefreshLists();
  for (const auto& [c, kind] : lists_.controls) {
    if (kind == kJoystick) {
      auto* j = static_cast<Joystick*>(c);
      j->horizontal = input.joystick.x;
      j->vertical = input.joystick.y;
    } else if (input.sliderSet) {
      auto* s = static_cast<Slider*>(c);
      s->value = Clamp(input.slider, s->minValue, s->maxValue);
    }
  }

  RunStartHooks();
  for (Behaviour* b : Snapshot()) {
    ObjectRef ref(&b->object());
    if (Live(b, ref)) b->FrameTick();
  }
  const float scaledDt = static_cast<float>(realDt) * scene_.timeScale();
  // Posing: clips first, then the IK pass hooks set their goals, then the
  // goals are applied, so a hand holds its target on top of the clip.
  RefreshLists();
  posing_.clear();
  for (Animator* a : lists_.animators)
    if (a->enabled()) posing_.push_back(a);
  for (Animator* a : posing_) a->Animate(scaledDt);
  RefreshLists();
  ikSnapshot_.assign(lists_.ik.begin(), lists_.ik.end());
  for (const auto& [b, anim] : ikSnapshot_) {
    ObjectRef ref(&b->object());
    if (!Live(b, ref)) continue;
    if (anim->enabled()) b->IkPass();
  }
  for (Animator* a : posing_)
    if (a->enabled()) a->ApplyIk();

  scene_.tweens().Advance(scaledDt, scene_.effectsRandom());
  scene_.viewShake().Advance(scaledDt);
  RefreshLists();
  for (const auto& [c, kind] : lists_.effects) {
    // Followers see inactivity themselves, so they snap when cut to.
    if (kind == kFollow) {
      static_cast<CameraFollow*>(c)->Advance(scaledDt);
    } else if (c->object().activeInHierarchy() && !c->object().destroyPending()) {
      static_cast<ParticleEffect*>(c)->Advance(scaledDt);
    }
  }
  RemoveDestroyed();
  TrackView();
}

void Runtime::RemoveDestroyed() {
  // An exit hook may destroy more; those leave their pairs the same way.
  while (scene_.HasPendingDestroys()) {
    exits_.clear();
    scene_.physics().EndPairsOfDestroyed(exits_);
    DispatchTriggers(exits_);
    scene_.ProcessDestroyQueue();
  }
}

}  // namespace plat
