#include "platform/runtime.h"

#include <vector>

#include "platform/components.h"
#include "platform/finite_check.h"

namespace plat {

namespace {

// Hooks go to a snapshot, so behaviours may spawn, destroy or re-parent
// objects while the engine walks the scene.
std::vector<Behaviour*> ActiveBehaviours(Scene& scene) {
  std::vector<Behaviour*> out;
  for (SceneObject* o : scene.AllObjects()) {
    if (!o->activeInHierarchy() || o->destroyPending()) continue;
    for (const auto& c : o->components())
      if (c->IsBehaviour()) out.push_back(static_cast<Behaviour*>(c.get()));
  }
  return out;
}

// Still callable: its object exists, is active and is not being removed.
bool Live(Behaviour* b, const ObjectRef& ref) {
  SceneObject* o = ref.Get();
  return o && o->activeInHierarchy() && !o->destroyPending() && &b->object() == o;
}

}  // namespace

void Runtime::RunStartHooks() {
  // A start hook may spawn or activate objects whose own start hooks must
  // run before their first step or tick too, hence the loop.
  for (int round = 0; round < 64; ++round) {
    bool any = false;
    for (Behaviour* b : ActiveBehaviours(scene_)) {
      if (b->started_) continue;
      ObjectRef ref(&b->object());
      if (!Live(b, ref)) continue;
      b->started_ = true;
      any = true;
      b->StartHook();
    }
    if (!any) return;
  }
}

void Runtime::PhysicsStep() {
  ++scene_.step_;
  RunStartHooks();
  for (Behaviour* b : ActiveBehaviours(scene_)) {
    ObjectRef ref(&b->object());
    if (Live(b, ref)) b->PhysicsStep();
  }
  events_.clear();
  scene_.physics().Step(scene_.fixedStep(), events_);
  if (fault_.empty()) fault_ = CheckFinitePoses(scene_);
  DispatchTriggers();
  scene_.ProcessDestroyQueue();
  TrackView();
  if (afterStep) afterStep();
}

void Runtime::DispatchTriggers() {
  // Each side hears of the other: the behaviours on the collider's own object
  // and, if different, on the object of the rigid body it moves with.
  auto deliver = [](TriggerEvent::Kind kind, const ObjectRef& self, const ObjectRef& selfBody,
                    const ObjectRef& other) {
    SceneObject* otherObj = other.Get();
    if (!otherObj) return;
    std::vector<SceneObject*> receivers;
    if (SceneObject* s = self.Get()) receivers.push_back(s);
    if (SceneObject* sb = selfBody.Get())
      if (receivers.empty() || receivers[0] != sb) receivers.push_back(sb);
    for (SceneObject* r : receivers) {
      if (!r->activeInHierarchy() || r->destroyPending()) continue;
      std::vector<Behaviour*> bs;
      for (const auto& c : r->components())
        if (c->IsBehaviour()) bs.push_back(static_cast<Behaviour*>(c.get()));
      ObjectRef rref(r);
      for (Behaviour* b : bs) {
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
  };
  for (const TriggerEvent& e : events_) {
    deliver(e.kind, e.a, e.aBody, e.b);
    deliver(e.kind, e.b, e.bBody, e.a);
  }
}

void Runtime::TrackSun() {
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
  for (SceneObject* o : scene_.AllObjects()) {
    for (const auto& c : o->components()) {
      if (auto* j = dynamic_cast<Joystick*>(c.get())) {
        j->horizontal = input.joystick.x;
        j->vertical = input.joystick.y;
      } else if (auto* s = dynamic_cast<Slider*>(c.get())) {
        if (input.sliderSet) s->value = Clamp(input.slider, s->minValue, s->maxValue);
      }
    }
  }

  RunStartHooks();
  for (Behaviour* b : ActiveBehaviours(scene_)) {
    ObjectRef ref(&b->object());
    if (Live(b, ref)) b->FrameTick();
  }
  const float scaledDt = static_cast<float>(realDt) * scene_.timeScale();
  // Posing: clips first, then the IK pass hooks set their goals, then the
  // goals are applied, so a hand holds its target on top of the clip.
  std::vector<Animator*> posing;
  for (SceneObject* o : scene_.AllObjects()) {
    if (!o->activeInHierarchy() || o->destroyPending()) continue;
    for (const auto& c : o->components())
      if (auto* a = dynamic_cast<Animator*>(c.get()); a && a->enabled()) posing.push_back(a);
  }
  for (Animator* a : posing) a->Animate(scaledDt);
  for (Behaviour* b : ActiveBehaviours(scene_)) {
    ObjectRef ref(&b->object());
    if (!Live(b, ref)) continue;
    Animator* anim = b->object().Get<Animator>();
    if (anim && anim->enabled()) b->IkPass();
  }
  for (Animator* a : posing)
    if (a->enabled()) a->ApplyIk();

  scene_.tweens().Advance(scaledDt, scene_.effectsRandom());
  scene_.viewShake().Advance(scaledDt);
  for (SceneObject* o : scene_.AllObjects()) {
    for (const auto& c : o->components()) {
      // Followers see inactivity themselves, so they snap when cut to.
      if (auto* f = dynamic_cast<CameraFollow*>(c.get())) f->Advance(scaledDt);
      if (!o->activeInHierarchy() || o->destroyPending()) continue;
      if (auto* p = dynamic_cast<ParticleEffect*>(c.get())) p->Advance(scaledDt);
    }
  }
  scene_.ProcessDestroyQueue();
  TrackView();
}

}  // namespace plat
