// The frame loop, object lifecycle and handles: the order hooks run in, how
// the time scale spaces physics steps, deferred destruction and activation.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "fixture.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

// Points at the list of the one Recording in scope and is null otherwise; it is a single pointer,
// so two Recordings must not overlap.
std::vector<std::string>* gCalls = nullptr;

// Each hook appends "object:hook" to the shared list as it runs, so the joined text shows the
// order of calls across objects, not just how often each ran.
class Recorder : public plat::Behaviour {
  PLAT_COMPONENT(Recorder)
 public:
  void StartHook() override { Rec("start"); }
  void FrameTick() override { Rec("tick"); }
  void PhysicsStep() override { Rec("step"); }
  void TriggerEnter(SceneObject& o) override { Rec("enter " + o.name()); }
  void TriggerStay(SceneObject& o) override { Rec("stay " + o.name()); }
  void TriggerExit(SceneObject& o) override { Rec("exit " + o.name()); }
  void IkPass() override { Rec("ik"); }

 private:
  void Rec(const std::string& what) {
    if (gCalls) gCalls->push_back(object().name() + ":" + what);
  }
};

// Declared before the TestWorld in the tests that use it, and so destroyed after it: a hook that
// ran while the world is torn down would still find a live list.
struct Recording {
  std::vector<std::string> calls;
  Recording() { gCalls = &calls; }
  ~Recording() { gCalls = nullptr; }
  // Joins the calls with single spaces and empties the list, so each expectation covers only what
  // ran since the previous Take; no calls give an empty string.
  std::string Take() {
    std::string s;
    for (auto& c : calls) s += (s.empty() ? "" : " ") + c;
    calls.clear();
    return s;
  }
};

}  // namespace

TEST(FrameLoop, HookOrderWithinFramesAndSteps) {
  Recording rec;
  TestWorld w;
  SceneObject* a = w.Add("A");
  a->AddComponent<plat::Animator>();
  a->AddComponent<Recorder>();
  w.Register(a);
  // A step is 0.02 s. One frame banks 0.0167 s, too little; two bank 0.0333 s, which pays for one
  // step and leaves 0.0133 s; the third brings that to 0.03 s and pays for another.
  w.Frame();  // 1/60 s: no step due yet
  EXPECT_EQ(rec.Take(), "A:start A:tick A:ik");
  w.Frame();  // 2/60 s: one step, then the frame
  EXPECT_EQ(rec.Take(), "A:step A:tick A:ik");
  a->Get<plat::Animator>()->SetEnabled(false);  // no IK pass without posing
  w.Frame();
  EXPECT_EQ(rec.Take(), "A:step A:tick");
}

TEST(FrameLoop, TriggerEventsFollowTheStepTheyBelongTo) {
  Recording rec;
  TestWorld w;
  SceneObject* zone = w.Add("Zone");
  zone->AddComponent<plat::BoxCollider>()->SetTrigger(true);
  SceneObject* mover = w.Add("Mover", nullptr, {0, 0, -3});
  mover->AddComponent<plat::RigidBody>()->SetKinematic(true);
  mover->AddComponent<plat::SphereCollider>()->radius = 0.5f;
  mover->AddComponent<Recorder>();
  w.Register(zone);
  w.Register(mover);
  // StepOnce runs a step without a frame, so no tick appears in the expected text, yet the start
  // hook still comes before the first step.
  w.runtime.StepOnce();
  EXPECT_EQ(rec.Take(), "Mover:start Mover:step");
  mover->SetPosition({0, 0, 0});
  w.runtime.StepOnce();
  EXPECT_EQ(rec.Take(), "Mover:step Mover:enter Zone");
  w.runtime.StepOnce();
  EXPECT_EQ(rec.Take(), "Mover:step Mover:stay Zone");
  mover->SetPosition({0, 0, 5});
  w.runtime.StepOnce();
  EXPECT_EQ(rec.Take(), "Mover:step Mover:exit Zone");
}

TEST(FrameLoop, TimeScaleSpacesStepsAndAFrameRunsABoundedNumber) {
  struct Case {
    float timeScale;
    double frameDt;
    int frames;
    int64_t steps;
  };
  // Steps are scaled time over 0.02 s, rounded down: 60 frames at scale 0.25 give 0.25 s, or 12.5,
  // hence 12. In the 1 s case each frame asks for 50 steps and gets 8, so three give 24 rather
  // than 150.
  for (Case c : {Case{1.0f, 1.0 / 60.0, 60, 50}, Case{0.25f, 1.0 / 60.0, 60, 12},
                 Case{0.5f, 1.0 / 60.0, 120, 50}, Case{1.0f, 0.02, 10, 10},
                 Case{1.0f, 1.0, 3, 24} /* at most 8 a frame, backlog dropped */,
                 Case{0.0f, 1.0 / 60.0, 60, 0}}) {
    TestWorld w;
    w.scene.SetTimeScale(c.timeScale);
    w.Frames(c.frames, c.frameDt);
    EXPECT_EQ(w.scene.stepCount(), c.steps) << "scale " << c.timeScale << " dt " << c.frameDt;
    EXPECT_EQ(w.scene.frameCount(), c.frames);
  }
}

TEST(Lifecycle, DestroyTakesEffectAtTheEndOfTheStepAndHandlesReadMissing) {
  TestWorld w;
  SceneObject* parent = w.Add("Parent");
  SceneObject* child = w.Add("Child", parent);
  plat::ObjectRef pref = parent->ref(), cref = child->ref();
  plat::CompRef<plat::Camera> cam(child->AddComponent<plat::Camera>());
  w.scene.Destroy(parent);
  EXPECT_TRUE(pref && cref && cam);  // still there until the step or frame ends
  EXPECT_EQ(w.scene.Find("Child"), nullptr);  // but no longer found
  w.runtime.StepOnce();
  EXPECT_FALSE(pref);
  EXPECT_FALSE(cref);
  EXPECT_EQ(cam.Get(), nullptr);
  // IsSet tells a reference that once had a target from one never assigned; it stays true here
  // although the target is gone.
  EXPECT_TRUE(pref.IsSet());
  // A new object may reuse the slot; the old handle must not see it.
  SceneObject* fresh = w.Add("Fresh");
  EXPECT_FALSE(pref);
  EXPECT_FALSE(cref);
  EXPECT_EQ(fresh->ref().Get(), fresh);
}

TEST(Lifecycle, InactiveParentHidesItsSubtreeAndActivationStartsItLater) {
  Recording rec;
  TestWorld w;
  SceneObject* off = w.Add("Off");
  SceneObject* inner = w.Add("Inner", off);
  inner->SetTag("thing");
  inner->AddComponent<Recorder>();
  off->SetActive(false);
  w.Frames(3);
  EXPECT_EQ(rec.Take(), "");
  EXPECT_EQ(w.scene.Find("Inner"), nullptr);
  EXPECT_TRUE(w.scene.FindAllWithTag("thing").empty());
  EXPECT_EQ(w.scene.FindByPath("Off/Inner"), inner);  // paths see everything
  off->SetActive(true);
  w.Frame();
  // Frame four brings the time to 0.0667 s, past the third step at 0.06 s. That one step is
  // expected, with no catching up on the two that ran while Inner was hidden.
  EXPECT_EQ(rec.Take(), "Inner:start Inner:step Inner:tick");
  EXPECT_EQ(w.scene.Find("Inner"), inner);
}

TEST(Lifecycle, SpawnedObjectsStartBeforeTheirFirstHookAndMissingTemplatesAreReported) {
  Recording rec;
  TestWorld w;
  w.scene.SetTemplateSource([](plat::Scene& s, const std::string& name, std::string& err) {
    if (name != "Thing") {
      err = "no template " + name;
      return static_cast<SceneObject*>(nullptr);
    }
    SceneObject* o = s.CreateObject("Thing");
    o->AddComponent<Recorder>();
    return o;
  });
  // Uses up the frame that has no step, so the next one runs a step and shows that start comes
  // before it.
  w.Frame();
  SceneObject* t = w.scene.Spawn("Thing", {1, 2, 3});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->position(), Vec3(1, 2, 3));
  EXPECT_EQ(w.scene.Spawn("Nope", {}), nullptr);
  w.Frame();
  EXPECT_EQ(rec.Take(), "Thing:start Thing:step Thing:tick");
  bool noted = false;
  for (auto& e : w.scene.journal().entries())
    noted = noted || e.text.find("no template Nope") != std::string::npos;
  EXPECT_TRUE(noted);
}

TEST(Transforms, DetachAndAttachKeepTheWorldPose) {
  TestWorld w;
  SceneObject* a = w.Add("A", nullptr, {1, 2, 3});
  a->SetLocalRotation(plat::Quat::Euler(0, 90, 0));
  a->SetLocalScale({2, 2, 2});
  SceneObject* b = w.Add("B", a, {0, 0, 1});
  SceneObject* c = w.Add("C", nullptr, {-4, 0, 0});
  c->SetLocalRotation(plat::Quat::Euler(30, 0, 0));
  // b sits at a's (1, 2, 3) plus (0, 0, 1) doubled and turned onto +x, which is (3, 2, 3).
  Vec3 wp = b->position();
  EXPECT_NEAR(wp.x, 3.0f, 1e-5f);  // a's forward is +x, scaled by 2
  plat::Quat wr = b->rotation();
  b->SetParent(c);
  EXPECT_NEAR(plat::Distance(b->position(), wp), 0.0f, 1e-5f);
  EXPECT_NEAR(plat::Angle(b->rotation(), wr), 0.0f, 1e-2f);
  b->SetParent(nullptr);
  EXPECT_NEAR(plat::Distance(b->position(), wp), 0.0f, 1e-5f);
  EXPECT_NEAR(b->localScale().x, 2.0f, 1e-6f);
  EXPECT_EQ(b->path(), "B");
  a->SetParent(b);
  b->SetParent(a);  // would make a cycle: refused
  EXPECT_EQ(b->parent(), nullptr);
}

TEST(Journal, NotesCutsTimeScaleAndLogLines) {
  TestWorld w;
  SceneObject* c1 = w.AddCamera("c1");
  w.AddCamera("c2");
  w.Frame();
  c1->SetActive(false);
  w.scene.SetTimeScale(0.25f);
  w.scene.WriteLog("END");
  w.Frame();
  std::vector<std::string> texts;
  for (auto& e : w.scene.journal().entries()) texts.push_back(e.text);
  // The time scale and the log line are noted when called, but a change of view only when the next
  // frame picks a camera, so "view c2" comes last although c1 was switched off first.
  EXPECT_EQ(texts, (std::vector<std::string>{"view c1", "time scale 0.25", "log: END", "view c2"}));
  EXPECT_TRUE(w.scene.log().Contains("END"));
}

TEST(FrameLoop, ANonFinitePoseStopsThePhysicsOnTheStepItAppears) {
  // Two bodies far heavier than the physics holds: the simulation itself
  // turns them into NaN, and the loop names the first and stops stepping.
  TestWorld w;
  SceneObject* floor = w.Add("Floor", nullptr, {0, -0.5f, 0});
  floor->AddComponent<plat::BoxCollider>()->size = {10, 1, 10};
  SceneObject* low = w.AddBody("Low", nullptr, {0, 0.1f, 0}, 1.0f);
  SceneObject* top = w.AddBody("Top", nullptr, {0.01f, 0.5f, 0}, 1e30f);
  for (SceneObject* o : {floor, low, top}) w.Register(o);
  int64_t faultStep = 0;
  // The 300 frame limit ends the loop if no fault ever comes; the expectations below then fail
  // instead of the test hanging.
  for (int f = 0; f < 300 && w.runtime.fault().empty(); ++f) {
    w.Frame();
    faultStep = w.scene.stepCount();
  }
  const std::string fault = w.runtime.fault();
  EXPECT_EQ(fault.rfind("step " + std::to_string(faultStep) + ": ", 0), 0u) << fault;
  EXPECT_NE(fault.find(": Low: position is (nan"), std::string::npos) << fault;
  w.Frames(10);
  EXPECT_EQ(w.scene.stepCount(), faultStep);
  EXPECT_EQ(w.runtime.fault(), fault);

  // A behaviour's own division by zero is caught the same way, on the step.
  TestWorld b;
  SceneObject* parent = b.Add("Cart");
  SceneObject* wheel = b.Add("Wheel", parent);
  b.Frames(3);
  // Three frames have run two steps (0.05 s), so the bad scale is met on step 3. The second frame
  // below would bring step 4, and the text shows that the first fault is kept.
  wheel->SetLocalScale({1, std::numeric_limits<float>::infinity(), 1});
  b.Frames(2);
  EXPECT_EQ(b.runtime.fault(), "step 3: Cart/Wheel: scale is (1, inf, 1), not finite");

  // Of two at once, the first in hierarchy order is named, not the first
  // the scene happens to store.
  TestWorld c;
  // Inner is created last but comes before Second in the hierarchy, as a child of First, which
  // tells the two orders apart.
  SceneObject* first = c.Add("First");
  SceneObject* second = c.Add("Second");
  SceneObject* inner = c.Add("Inner", first);
  c.Frames(3);
  for (SceneObject* o : {second, inner}) o->SetLocalScale({1, std::numeric_limits<float>::infinity(), 1});
  c.Frames(2);
  EXPECT_EQ(c.runtime.fault(), "step 3: First/Inner: scale is (1, inf, 1), not finite");
}
