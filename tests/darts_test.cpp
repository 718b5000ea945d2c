// The dart thrower, its darts and the spinning disc, the balloon disc
// level's driver, balloons and gliding enemy, and the clown's detector and
// sequence: on small rigs built in code, with the trigger hooks called the
// way the frame loop calls them. The levels themselves play in
// darts_level_test.cpp.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture.h"
#include "levels/targets/balloon_disc.h"
#include "levels/targets/clown.h"
#include "levels/targets/darts.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::TestWorld;

namespace {

// Stands in for the balloon rescue's driver, which darts read through
// RescueDriver.
class FakeRescue : public game::RescueDriver {
  PLAT_COMPONENT(FakeRescue)
};

// The body starts kinematic and without gravity, so a dart hangs where it is placed until a throw
// frees it. The tag and the DartsCollision count of 0 are what the balloon and detector tests
// treat as a fresh dart, so a change here reaches nearly every test below.
void MakeDart(SceneObject* o) {
  o->SetTag("darts");
  auto* rb = o->AddComponent<plat::RigidBody>();
  rb->useGravity = false;
  rb->SetKinematic(true);
  o->AddComponent<plat::BoxCollider>()->size = {0.08f, 0.08f, 0.5f};
  o->AddComponent<game::DartsCollision>();
}

// A scene whose templates are built in code: "Darts" is a dart, every other
// name an empty object, so spawns show in the timeline.
struct Rig : TestWorld {
  Rig() {
    // The source returns an object for whatever name is asked, so a spawn in these tests does not
    // fail for want of a template, and the error string stays untouched. The effect objects are
    // empty: tests can check that and where they appeared, not what they do.
    scene.SetTemplateSource([](plat::Scene& s, const std::string& name, std::string&) {
      SceneObject* o = s.CreateObject(name);
      if (name == "Darts") MakeDart(o);
      return o;
    });
  }
  // Counts journal entries that begin with the words "spawned", the name and a space. The trailing
  // space matters: without it a name would also match longer names that start the same way. Each
  // comparison adds 0 or 1 to the sum.
  int Spawned(const std::string& name) {
    int n = 0;
    for (const auto& e : scene.journal().entries()) n += e.text.rfind("spawned " + name + " ", 0) == 0;
    return n;
  }
  // Unlike Spawned, this needs the whole entry to be equal, so "light none" does not match a
  // longer line that merely starts with it.
  bool Noted(const std::string& text) {
    for (const auto& e : scene.journal().entries())
      if (e.text == text) return true;
    return false;
  }
  // A frame tick with the input as it is now, and no physics step.
  void Tick() { Frame(0.0); }
};

// The thrower on "TargetController" with its joystick, marker, first dart,
// overlay and hand.
struct ThrowerRig : Rig {
  SceneObject* marker = Add("Marker", nullptr, {0.0f, 3.0f, 8.0f});
  SceneObject* dart = Add("Dart", nullptr, {0.5f, 1.0f, 0.0f});
  SceneObject* canv = Add("Canvas");
  SceneObject* targe = Add("Hand");
  SceneObject* thrower = Add("TargetController");
  game::DartsController* dc = nullptr;

  // The joystick and the impulse source exist before the controller is added, and the scene
  // references are set by hand before any step runs. Registration comes last, when the components
  // are in place, and walks a copy of the root list so that the loop does not depend on the
  // scene's own list staying unchanged. Objects that a derived rig or a test adds later are not
  // covered by it and need their own Register call if physics must move them.
  ThrowerRig() {
    Add("FJ")->AddComponent<plat::Joystick>();
    MakeDart(dart);
    thrower->AddComponent<plat::ImpulseSource>();
    dc = thrower->AddComponent<game::DartsController>();
    dc->Player = dart;
    dc->target = marker;
    dc->canv = canv;
    dc->targe = targe;
    for (SceneObject* r : std::vector<SceneObject*>(scene.roots())) Register(r);
  }
  // Press and release each get their own tick and step, so the thrower sees a held pointer on one
  // step and throws on the next. From idle this leaves hassya at 2. When the thrower is in flight,
  // finished or has no dart, the same calls must not start a throw, which later tests rely on.
  void Throw() {
    Press();
    Tick();
    Steps(1);
    Release();
    Tick();
    Steps(1);
  }
};

}  // namespace

TEST(DartsController, ReleaseThrowsAtTheMarkerAndANewDartIsReady28StepsLater) {
  ThrowerRig w;
  w.Throw();  // stick centred: the marker stays at its rest position
  const Vec3 rest{0.0f, 3.0f, 8.0f};
  EXPECT_EQ(w.dc->hassya, 2);
  EXPECT_EQ(w.dc->inipos, rest);
  EXPECT_EQ(w.dc->tiniPos, Vec3(0.5f, 1.0f, 0.0f));
  EXPECT_FALSE(w.marker->activeSelf());
  EXPECT_FALSE(testing_world::Kinematic(w.dart));
  // From the dart at (0.5, 1, 0) to the marker at (0, 3, 8) the difference is (-0.5, 2, 8), about
  // 8.26 long. Normalizing it means the launch speed is 30 for mass 1 whatever the distance.
  const Vec3 aim = plat::Normalize(rest - Vec3{0.5f, 1.0f, 0.0f});
  ExpectVec(w.dart->forward(), aim, 1e-5f);
  ExpectVec(testing_world::Velocity(w.dart), aim * 30.0f, 1e-3f);  // mass 1

  // In flight, taps are ignored.
  w.Press();
  w.Tick();
  w.Steps(1);
  w.Release();
  w.Tick();
  EXPECT_EQ(w.dc->hassya, 3);
  // The count stood at 2 on the throw step and 3 after the ignored tap, so 26 more steps bring it
  // to 29 with no new dart yet. The next step is 1 + 26 + 1 = 28 after the throw, and there the
  // count returns to 0.
  w.Steps(26);
  EXPECT_EQ(w.dc->hassya, 29);
  EXPECT_EQ(w.Spawned("Darts"), 0);
  w.Steps(1);  // the 28th step after the throw step
  EXPECT_EQ(w.dc->hassya, 0);
  ASSERT_EQ(w.Spawned("Darts"), 1);
  SceneObject* next = w.dc->Player.Get();
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, w.dart);
  EXPECT_EQ(next->position(), w.dc->tiniPos);
  // The controller keeps a reference to the dart and another to its body. Both must move to the
  // new dart together, or the next throw would push the one already flying.
  EXPECT_EQ(w.dc->rb.Get(), next->Get<plat::RigidBody>());
  EXPECT_TRUE(w.marker->activeSelf());
  ExpectVec(next->forward(), aim, 1e-5f);
  EXPECT_TRUE(testing_world::Kinematic(next));
  EXPECT_NE(w.dart->position(), w.dc->tiniPos) << "the thrown dart flies on";
}

TEST(DartsController, TheMarkerFollowsTheStickOnlyWhileThePointerIsHeld) {
  struct Case {
    const char* what;
    bool held;
    plat::Vec2 stick, keys;
    Vec3 marker;
    int32_t flagA;
  };
  // A held stick shifts the marker by three units per unit of deflection from its rest position:
  // (0.5, -1) gives x = 0 + 1.5 and y = 3 - 3 = 0. The second row shows that flagA follows the
  // stick and not the pointer: it is 1 even while the marker stays at rest.
  const Case cases[] = {
      {"held, stick pushed", true, {0.5f, -1.0f}, {0.0f, 0.0f}, {1.5f, 0.0f, 8.0f}, 1},
      {"released, stick pushed: back at rest", false, {1.0f, 1.0f}, {0.0f, 0.0f},
       {0.0f, 3.0f, 8.0f}, 1},
      {"held, only the keyboard: ignored", true, {0.0f, 0.0f}, {1.0f, 1.0f},
       {0.0f, 3.0f, 8.0f}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThrowerRig w;
    w.raw.joystick = c.stick;
    w.raw.axes["Horizontal"] = c.keys.x;
    w.raw.axes["Vertical"] = c.keys.y;
    w.raw.pointerDown = c.held;
    w.Tick();
    w.Steps(1);
    EXPECT_EQ(w.marker->position(), c.marker);
    EXPECT_EQ(w.dc->flagA, c.flagA);
    EXPECT_EQ(w.dc->hassya, 0);
    ExpectVec(w.dart->forward(), plat::Normalize(c.marker - w.dart->position()), 1e-5f);
  }
}

TEST(DartsController, AReleaseAndANewPressBetweenTwoStepsStillThrowAtTheLastAim) {
  ThrowerRig w;
  w.raw.joystick = {1.0f, 0.0f};
  w.Press();
  w.Tick();
  w.Steps(1);
  const Vec3 aimed = w.marker->position();
  EXPECT_EQ(aimed, Vec3(3.0f, 3.0f, 8.0f));
  // No step runs between this release and the new press, so at the next step the pointer is held
  // again and the stick is centred. The throw must therefore come from a remembered release, and
  // the aim from the last step's marker at (3, 3, 8); reading the stick afresh would send the dart
  // toward the rest position.
  w.raw.joystick = {0.0f, 0.0f};  // the finger lifts: the stick resets with it
  w.Release();
  w.Tick();
  w.Press();
  w.Tick();
  w.Steps(1);
  EXPECT_EQ(w.dc->hassya, 2);
  EXPECT_EQ(w.marker->position(), aimed);
  ExpectVec(w.dart->forward(), plat::Normalize(aimed - Vec3{0.5f, 1.0f, 0.0f}), 1e-5f);
}

TEST(DartsController, EachFinishRequestHidesTheOverlayAndShakesTheViewOnce) {
  ThrowerRig w;
  w.Throw();
  w.Steps(5);
  // The value 1 is a request and 2 marks it as done. Because the thrower reacts to the value 1
  // itself, writing 1 again later brings a second shake.
  w.dc->isFin = 1;
  w.Steps(1);
  EXPECT_EQ(w.dc->isFin, 2);
  EXPECT_FALSE(w.canv->activeSelf());
  EXPECT_FALSE(w.targe->activeSelf());
  EXPECT_EQ(w.scene.viewShake().fired(), 1);
  // Finished: the dart in flight flies on, no new dart comes, taps do nothing.
  w.Throw();
  w.Steps(40);
  // Throw leaves 2 and five steps make it 7. The step that handles the finish adds nothing, nor do
  // the steps after it, so the count never reaches the point where a new dart would spawn.
  EXPECT_EQ(w.dc->hassya, 7);
  EXPECT_EQ(w.Spawned("Darts"), 0);
  EXPECT_EQ(w.scene.viewShake().fired(), 1);
  // A second level driver asks again.
  w.dc->isFin = 1;
  w.Steps(1);
  EXPECT_EQ(w.scene.viewShake().fired(), 2);
  EXPECT_EQ(w.dc->isFin, 2);
}

TEST(DartsCollision, UnderAScorchedRescueEveryDartGoesAndTheThrowerStandsIdle) {
  ThrowerRig w;
  SceneObject* loose = w.Add("Loose");
  MakeDart(loose);
  w.Register(loose);
  auto* rescue = w.Add("GoalController")->AddComponent<FakeRescue>();
  // Gives the darts time to find the rescue driver, which is checked through rc before isFail is
  // changed. The value 2 must leave them alone and 1 must remove them, so the check is for that
  // exact value and not for anything above zero.
  w.Steps(3);
  EXPECT_EQ(w.dart->Get<game::DartsCollision>()->rc.Get(), rescue);
  rescue->isFail = 2;  // pinned: darts stay
  w.Steps(1);
  ASSERT_TRUE(w.dc->Player.Get());
  rescue->isFail = 1;
  w.Steps(1);
  EXPECT_FALSE(w.dc->Player.Get());
  EXPECT_TRUE(w.Noted("removed Loose"));
  w.Throw();
  // 40 steps is well past the 28 after which a new dart would normally come. The count holding at
  // 1 instead of going on to 2 shows that the throw itself is what starts the countdown.
  w.Steps(40);
  EXPECT_EQ(w.dc->hassya, 1) << "the release is latched, but no dart is left to throw";
  EXPECT_EQ(w.Spawned("Darts"), 0);
}

TEST(DartsCollision, ADartStrikesOneEnemyPartAndAStruckHeadDropsAsASolidBody) {
  struct Case {
    const char* what;
    bool bodyFirst;
    bool headFalls;
  };
  // The dart's count is the shared guard: the first enemy part struck sets it to 1, and later
  // contacts do nothing. So both cases end with one Bloodb, but after a body hit the head stays a
  // kinematic trigger at height 2.
  for (Case c : {Case{"fresh dart into the head", false, true},
                 Case{"the body first spends the dart", true, false}}) {
    SCOPED_TRACE(c.what);
    Rig w;
    SceneObject* dart = w.Add("Dart");
    MakeDart(dart);
    SceneObject* body = w.Add("Body");
    body->SetTag("Enemy2");
    SceneObject* head = w.AddBody("Head", nullptr, {0.0f, 2.0f, 0.0f}, 1.0f, true);
    head->SetTag("EnemyHead");
    head->Get<plat::SphereCollider>()->SetTrigger(true);
    for (SceneObject* o : {dart, body, head}) w.Register(o);
    w.Steps(1);
    auto* dc = dart->Get<game::DartsCollision>();
    if (c.bodyFirst) dc->TriggerEnter(*body);
    dc->TriggerEnter(*head);
    dc->TriggerEnter(*head);  // a second contact of the same dart
    EXPECT_EQ(dc->count, 1);
    EXPECT_EQ(w.Spawned("Bloodb"), 1);
    EXPECT_EQ(testing_world::Kinematic(head), !c.headFalls);
    EXPECT_EQ(head->Get<plat::SphereCollider>()->isTrigger(), !c.headFalls);
    // With the 0.02 step used in this file, 20 steps of free fall cover about 0.8, taking the head
    // from 2 to roughly 1.2, under the 1.5 limit. A head that was not struck remains at 2.
    w.Steps(20);
    EXPECT_EQ(head->position().y < 1.5f, c.headFalls);
  }
}

TEST(DiscController, TurnsAboutItsOwnUpAxisUntilStopped) {
  Rig w;
  SceneObject* disc = w.Add("Dai");
  // The tilt lays the disc's own up axis flat, so it differs from the world's. A turn about the
  // world's up axis would swing that axis and fail the first check. Three steps at speed 2 make
  // the expected 6 degrees.
  disc->SetLocalRotation(plat::Quat::Euler(-90.0f, 0.0f, 0.0f));  // facing the thrower
  auto* dc = disc->AddComponent<game::DiscController>();
  dc->speed = 2.0f;
  const Vec3 axis = disc->up();
  w.Steps(3);
  ExpectVec(disc->up(), axis, 1e-6f);
  EXPECT_NEAR(plat::Angle(disc->rotation(), plat::Quat::Euler(-90.0f, 0.0f, 0.0f)), 6.0f, 1e-3f);
  dc->flag = 1;
  const plat::Quat stopped = disc->rotation();
  w.Steps(3);
  EXPECT_EQ(disc->rotation(), stopped);
}

namespace {

// The balloon disc level's driver with the thrower, the disc, `dai` and the
// present; balloons are added per test.
struct DiscLevelRig : ThrowerRig {
  SceneObject* dai = Add("Dai");
  SceneObject* present = Add("Present");
  SceneObject* enemy = Add("Enemy", nullptr, {-10.0f, 0.0f, 0.0f});
  SceneObject* spot = Add("Spot");
  game::DiscController* disc = dai->AddComponent<game::DiscController>();
  game::GoalControlller* gc = nullptr;
  game::EnemyDai* ed = enemy->AddComponent<game::EnemyDai>();

  // The present's scale has to be set before the first step, because on that step the driver
  // stores it in iniSca and then sets the present to zero. The spot is turned by 90 degrees so
  // that the enemy has a rotation to blend toward as well as a distance to cover.
  explicit DiscLevelRig(float presentScale = 4.0f) {
    present->SetLocalScale(Vec3::One() * presentScale);
    ed->target = spot;
    spot->SetLocalRotation(plat::Quat::Euler(0.0f, 90.0f, 0.0f));
    SceneObject* g = scene.CreateObject("GoalController");
    gc = g->AddComponent<game::GoalControlller>();
    gc->dai = dai;
    gc->present = present;
  }
  // Call this before the first step: the driver takes its Count then, and with no balloon present
  // it starts the finale at once. Type 0 makes a counted balloon and type 1 a loose one; withEnemy
  // = false leaves the enemy reference unset.
  game::BallonnController* Balloon(const std::string& name, int32_t type, bool withEnemy = true) {
    SceneObject* b = Add(name, dai, {1.0f, 0.0f, 0.0f});
    b->SetTag("balloon");
    auto* bc = b->AddComponent<game::BallonnController>();
    bc->type = type;
    if (withEnemy) bc->ed = ed;
    return bc;
  }
};

}  // namespace

TEST(GoalControlller, WithNoBalloonsTheFinaleRunsItsFullCourse) {
  DiscLevelRig w;
  w.Steps(1);
  EXPECT_EQ(w.gc->Count, 0);
  EXPECT_EQ(w.gc->iniSca, 4.0f);
  EXPECT_EQ(w.present->localScale(), Vec3::Zero());
  EXPECT_EQ(w.gc->isFin, 1);
  // The driver finishes the thrower and the disc in the same step in which it finds Count at 0.
  // The thrower answers its request one step later, which is why the shake and the value 2 are
  // checked after the next step.
  EXPECT_EQ(w.dc->isFin, 1);
  EXPECT_EQ(w.disc->flag, 1);
  EXPECT_EQ(w.dai->localScale(), Vec3::One());
  w.Steps(1);
  EXPECT_EQ(w.dc->isFin, 2);
  EXPECT_EQ(w.scene.viewShake().fired(), 1);
  EXPECT_EQ(w.dai->localScale().x, 0.9f);
  // Shrinking from scale 1 takes 29 steps: steps 2 to 30.
  w.Steps(27);
  EXPECT_TRUE(w.dai->activeSelf());
  EXPECT_EQ(w.gc->check, 0);
  w.Steps(1);
  EXPECT_FALSE(w.dai->activeSelf());
  EXPECT_EQ(w.gc->check, 2);
  EXPECT_EQ(w.Spawned("MagicSmoke"), 1);
  EXPECT_EQ(w.Spawned("LightEffect"), 1);
  EXPECT_EQ(w.present->localScale(), Vec3::Zero());
  w.Steps(1);
  EXPECT_EQ(w.present->localScale(), Vec3::One() * 2.0f);
  w.Steps(1);
  EXPECT_EQ(w.present->localScale(), Vec3::One() * 4.0f);
  w.Steps(5);
  EXPECT_EQ(w.present->localScale(), Vec3::One() * 4.0f);
  // The value was 2 on the step of the smoke, and 1 + 1 + 5 = 7 steps have passed, giving 9. It
  // goes on counting after the present has reached its size, and the smoke is not spawned again.
  EXPECT_EQ(w.gc->check, 9);
  EXPECT_EQ(w.Spawned("MagicSmoke"), 1);
}

TEST(GoalControlller, ThePresentDoublesFromOneWhileBelowItsSceneSize) {
  struct Case {
    float iniSca;
    std::vector<float> scales;  // on the steps after the smoke
  };
  // The present starts at 1 and doubles while it is smaller than iniSca. For 3 it goes 1, 2, 4 and
  // stops above the scene size; for 0.5 it is already large enough at 1. The end size is thus the
  // smallest of 1, 2, 4 and so on that is not below iniSca.
  const Case cases[] = {{4.0f, {2, 4, 4}}, {3.0f, {2, 4, 4}}, {1.0f, {1, 1}}, {0.5f, {1, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iniSca);
    DiscLevelRig w(c.iniSca);
    w.Steps(30);
    ASSERT_EQ(w.gc->check, 2);
    for (float s : c.scales) {
      w.Steps(1);
      EXPECT_EQ(w.present->localScale().x, s);
    }
  }
}

TEST(BallonnController, OnlyAFreshDartBurstsABalloonAndOnlyCountedOnesCount) {
  struct Case {
    const char* what;
    int32_t type;
    bool withEnemy;
    const char* tag;
    int32_t dartCount;
    bool bursts;
    int32_t count, enemyCount;  // after the contact
  };
  const Case cases[] = {
      {"counted balloon, fresh dart", 0, true, "darts", 0, true, 1, -1},
      {"counted balloon, spent dart", 0, true, "darts", 1, false, 2, 0},
      {"counted balloon, not a dart", 0, true, "Enemy2", 0, false, 2, 0},
      {"loose balloon, fresh dart", 1, true, "darts", 0, true, 2, 0},
      {"counted balloon without its enemy", 0, false, "darts", 0, true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DiscLevelRig w;
    auto* hit = w.Balloon("Hit", c.type, c.withEnemy);
    w.Balloon("Other", 0);
    w.Steps(1);
    // The starting count is 2 in all cases, the loose balloon included. The type matters at the
    // burst: a loose balloon holds no driver reference, so bursting it leaves the count at 2 and
    // the enemy untouched.
    ASSERT_EQ(w.gc->Count, 2);
    EXPECT_EQ(hit->gc.Get() != nullptr, c.type == 0);
    SceneObject* dart = w.Add("Thrown");
    MakeDart(dart);
    dart->SetTag(c.tag);
    dart->Get<game::DartsCollision>()->count = c.dartCount;
    // Taken before the contact, since the burst marks the balloon for destruction and its place is
    // needed a step later to check where HitB appeared.
    const Vec3 at = hit->object().position();
    hit->TriggerEnter(*dart);
    EXPECT_EQ(w.gc->Count, c.count);
    EXPECT_EQ(w.ed->count, c.enemyCount);
    EXPECT_EQ(hit->object().destroyPending(), c.bursts);
    EXPECT_EQ(w.Spawned("HitB"), c.bursts ? 1 : 0);
    EXPECT_EQ(w.Spawned("Pop"), c.bursts ? 1 : 0);
    EXPECT_EQ(dart->Get<game::DartsCollision>()->count, c.bursts ? 1 : c.dartCount);
    if (c.bursts) {
      const auto& e = w.scene.journal().entries();
      EXPECT_EQ(e[e.size() - 2].text, "spawned HitB from HitB");
      EXPECT_EQ(e.back().text, "spawned Pop from Pop");
      w.Steps(1);
      EXPECT_EQ(w.scene.FindByPath("HitB")->position(), at);
    }
  }
}

TEST(EnemyDai, GlidesToItsPoseUntilTheFirstCountedBurstThenStandsStill) {
  DiscLevelRig w;
  auto* balloon = w.Balloon("Balloon", 0);
  // The spare keeps Count at 1 after the burst. Without it the finale would start, and the test
  // could not show that the burst alone stops the enemy.
  w.Balloon("Spare", 0);
  w.Steps(1);
  EXPECT_EQ(w.enemy->position(), Vec3(-9.5f, 0.0f, 0.0f));
  const plat::Quat once = plat::Nlerp(plat::Quat::Identity(), w.spot->rotation(), 0.2f);
  EXPECT_EQ(w.enemy->rotation(), once);
  // The enemy moves 0.5 a step, so four steps in all take it from -10 to -8. The burst then lowers
  // its count from 0 to -1, and it stays there although the spot is still 8 units away.
  w.Steps(3);
  SceneObject* dart = w.Add("Thrown");
  MakeDart(dart);
  balloon->TriggerEnter(*dart);
  const Vec3 stopped = w.enemy->position();
  w.Steps(30);
  EXPECT_EQ(w.enemy->position(), stopped);
  EXPECT_EQ(stopped, Vec3(-8.0f, 0.0f, 0.0f));
  EXPECT_EQ(w.gc->isFin, 0) << "one balloon is left";
}

namespace {

// The clown level: the clown with its cuffs, the spot, the daylight, the
// disc and the thrower, and the detector on the clown.
struct ClownRig : ThrowerRig {
  // Initializers run in the order of declaration, so the clown must stand above the detector,
  // which is its child, and above the components added to it. The controller is handed its cuffs,
  // lights and sky but not the spot or the daylight, so the names of those two objects are part of
  // the set-up.
  SceneObject* clown = Add("Clown", nullptr, {0.0f, 0.5f, 0.0f});
  SceneObject* cuff1 = AddBody("Cuff1", nullptr, {-0.4f, 1.0f, -2.0f}, 0.2f, true);
  SceneObject* cuff2 = AddBody("Cuff2", nullptr, {0.4f, 1.0f, -2.0f}, 0.2f, true);
  SceneObject* l1 = Add("L1");
  SceneObject* l2 = Add("L2");
  SceneObject* spot = Add("target", nullptr, {0.0f, 3.0f, 5.1f});
  SceneObject* sun = Add("Directional Light");
  SceneObject* dai = Add("Dai");
  SceneObject* detector = Add("Detector", clown, {0.0f, 1.0f, 0.0f});
  game::ClownController* cc = clown->AddComponent<game::ClownController>();
  game::DetectController* det = detector->AddComponent<game::DetectController>();
  game::DiscController* disc = dai->AddComponent<game::DiscController>();
  plat::Animator* anim = clown->AddComponent<plat::Animator>();

  ClownRig() {
    sun->AddComponent<plat::Light>();
    cc->tejo1 = cuff1;
    cc->tejo2 = cuff2;
    cc->l1 = l1;
    cc->l2 = l2;
    cc->sky.name = "night";
    cc->sky.color = {0.1f, 0.1f, 0.3f};
    det->cc = cc;
    for (SceneObject* o : {cuff1, cuff2}) Register(o);
  }
  SceneObject* Dart(const std::string& name, int32_t count = 0) {
    SceneObject* d = Add(name);
    MakeDart(d);
    d->Get<game::DartsCollision>()->count = count;
    return d;
  }
  int64_t Logged() { return static_cast<int64_t>(scene.log().lines().size()); }
};

}  // namespace

TEST(DetectController, OnlyTheFirstFreshDartFreesTheClown) {
  ClownRig w;
  w.Steps(1);
  EXPECT_FALSE(w.l1->activeSelf());
  EXPECT_FALSE(w.l2->activeSelf());
  SceneObject* spent = w.Dart("Spent", 1);
  SceneObject* prop = w.Add("Prop");
  // Each contact logs the name of what entered; the extra line "darts" comes just for a fresh
  // dart. The spent dart and the prop therefore leave one line each and the flag at 0.
  w.det->TriggerEnter(*spent);
  w.det->TriggerEnter(*prop);
  EXPECT_EQ(w.scene.log().lines(),
            (std::vector<std::string>{"Spent (scene object)", "Prop (scene object)"}));
  EXPECT_EQ(w.cc->flag, 0);

  // Two fresh darts within one step: the first frees, the second is spent.
  SceneObject* first = w.Dart("First");
  SceneObject* second = w.Dart("Second");
  w.det->TriggerEnter(*first);
  // Had the flag been left at 1, a second dart writing 1 again would go unnoticed. With 2 in
  // place, such a write would show as the clown being sent back to its break.
  w.cc->flag = 2;  // the clown moved on before the second dart arrived
  w.det->TriggerEnter(*second);
  EXPECT_EQ(w.scene.log().lines(),
            (std::vector<std::string>{"Spent (scene object)", "Prop (scene object)",
                                      "First (scene object)", "darts", "Second (scene object)",
                                      "darts"}));
  EXPECT_EQ(w.cc->flag, 2) << "the second dart started nothing";
  EXPECT_EQ(w.disc->flag, 1);
  EXPECT_EQ(w.dc->isFin, 1);
  EXPECT_EQ(first->Get<game::DartsCollision>()->count, 1);
  EXPECT_EQ(second->Get<game::DartsCollision>()->count, 1);
}

TEST(ClownController, TheBreakRunAndDanceRunOnTheirSteps) {
  ClownRig w;
  w.Steps(1);
  w.det->TriggerEnter(*w.Dart("D"));
  w.Steps(1);  // the break
  EXPECT_EQ(w.cc->flag, 2);
  EXPECT_EQ(w.cc->count, 2);
  // The spot lies at height 3 and the clown at 0.5. Replacing the height keeps the run level;
  // aiming at the spot itself would lift the clown as it ran.
  EXPECT_EQ(w.cc->targetPos, Vec3(0.0f, 0.5f, 5.1f)) << "the clown keeps its own height";
  EXPECT_TRUE(w.anim->GetBool("isRun"));
  EXPECT_EQ(w.Spawned("StoneHit"), 2);
  EXPECT_FALSE(w.sun->activeSelf());
  EXPECT_EQ(w.scene.sky().name, "night");
  EXPECT_TRUE(w.Noted("sky night"));
  EXPECT_TRUE(w.Noted("light none"));
  EXPECT_EQ(w.dc->isFin, 2);
  EXPECT_EQ(w.scene.viewShake().fired(), 1);
  // The push is given before the physics part of the same step, so the speed read here already
  // holds one step of gravity: -0.5 - 9.81 * 0.02, about -0.7 downward, beside 2.5 forward.
  for (SceneObject* cuff : {w.cuff1, w.cuff2}) {
    EXPECT_FALSE(testing_world::Kinematic(cuff));
    // Along the clown's facing (+z), slightly down; mass 0.2.
    ExpectVec(testing_world::Velocity(cuff), {0.0f, -0.5f - 9.81f * 0.02f, 2.5f}, 1e-3f);
  }

  // It runs 0.2 a step toward the spot; within 0.6 it stops and dances.
  for (int k = 1; k <= 22; ++k) {
    w.Steps(1);
    ASSERT_EQ(w.cc->flag, 2) << "run step " << k;
    ExpectVec(w.clown->position(), {0.0f, 0.5f, 0.2f * static_cast<float>(k)}, 1e-5f);
  }
  // After 22 steps the clown is at z = 4.4, 0.7 short of 5.1. This step moves it to 4.6, which
  // leaves 0.5 and is within reach, so the flag becomes 3. The dance and the lights wait for the
  // step after.
  w.Steps(1);
  EXPECT_EQ(w.cc->flag, 3);
  EXPECT_FALSE(w.l1->activeSelf());
  EXPECT_FALSE(w.anim->GetBool("isDance"));
  w.Steps(1);
  EXPECT_TRUE(w.anim->GetBool("isDance"));
  EXPECT_FALSE(w.anim->GetBool("isRun"));
  EXPECT_TRUE(w.l1->activeSelf());
  EXPECT_TRUE(w.l2->activeSelf());

  // The cuffs vanish 28 steps after the break, whatever they did meanwhile.
  w.Steps(3);  // 27 steps after the break
  EXPECT_TRUE(w.cuff1->activeSelf());
  w.Steps(1);
  EXPECT_FALSE(w.cuff1->activeSelf());
  EXPECT_FALSE(w.cuff2->activeSelf());
  // The break sets the count to 2 and each step adds 1, so 28 steps later it is 30 and the cuffs
  // go. The count runs through the change from running to dancing, which keeps the cuffs' timing
  // independent of the distance to the spot.
  EXPECT_EQ(w.cc->count, 30);
  w.Steps(1);
  EXPECT_EQ(w.cc->count, 31);
}

TEST(ClownController, ASpotWithinReachMakesItDanceOnTheStepAfterTheBreak) {
  ClownRig w;
  w.spot->SetLocalPosition({0.3f, 0.0f, 0.0f});
  w.Steps(1);
  w.det->TriggerEnter(*w.Dart("D"));
  w.Steps(1);
  EXPECT_EQ(w.cc->flag, 2);
  w.Steps(1);
  EXPECT_EQ(w.cc->flag, 3);
  // The spot was only 0.3 away at the break, yet the clown still takes one 0.2 step, because the
  // distance is checked after the move and not before it.
  ExpectVec(w.clown->position(), {0.2f, 0.5f, 0.0f}, 1e-6f);
}
