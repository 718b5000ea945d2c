// The balloon rescue's driver, balloons, bunch and baby on a small rig built
// in code, with the trigger hooks called the way the frame loop calls them:
// the count that starts the rescue, the delivery and its arrival, the pin at
// the wall, the scorch sequence step by step, and the bunch's float. The
// level itself plays in rescue_level_test.cpp.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/ik_posers.h"
#include "fixture.h"
#include "levels/targets/baby_controller.h"
#include "levels/targets/balloon_rescue.h"
#include "levels/targets/darts.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::TestWorld;

namespace {

// Switching playOnStart off means an effect found playing was started by the code under test,
// which the arrival and scorch checks rely on.
SceneObject* Effect(TestWorld& w, const std::string& name, SceneObject* parent = nullptr) {
  SceneObject* o = w.Add(name, parent);
  o->AddComponent<plat::ParticleEffect>()->playOnStart = false;
  return o;
}

// The whole rescue set-up: driver, bunch and baby, parent with its poser,
// cameras, overlays, effects and the wall. Templates are bare objects whose
// names the spawn log keeps.
struct RescueRig : TestWorld {
  // Default member initialisers run in declaration order after the TestWorld base is built, so
  // bunch has to stand above baby, and baby above skin, bare and smokeb, which take it as their
  // parent. The name "wall" matters as well: a test below renames the object and the pinned baby
  // then has no depth to slide to.
  SceneObject* wall = Add("wall", nullptr, {0.0f, 0.0f, 7.0f});
  SceneObject* cam1 = AddCamera("cam1");
  SceneObject* cam2 = AddCamera("cam2");
  SceneObject* cam3 = AddCamera("cam3");
  SceneObject* canv = Add("Canvas");
  SceneObject* red = Add("Warning");
  SceneObject* ps = Effect(*this, "Hearts");
  SceneObject* ps2 = Effect(*this, "Sparks");
  SceneObject* target = Add("Target", nullptr, {2.0f, 1.0f, 3.0f});
  SceneObject* parent = Add("Parent");
  SceneObject* bunch = Add("Bunch", nullptr, {0.0f, 3.0f, 5.0f});
  SceneObject* baby = Add("Baby", bunch, {0.0f, -1.5f, 0.5f});
  SceneObject* skin = Add("Skin", baby);
  SceneObject* bare = Add("Bare", baby);
  SceneObject* smokeb = Effect(*this, "Smoke", baby);
  // Balloons find their driver through this object's name; renaming it before the first step
  // leaves their rc null.
  SceneObject* goal = Add("GoalController");
  game::RescueController* rc = nullptr;
  game::BalloonController* bc = nullptr;
  game::BabyController* bbc = nullptr;
  game::IKParent* ik = nullptr;
  const plat::Material scorched{"scorched", {0.1f, 0.1f, 0.1f}, ""};
  testing_world::SpawnLog spawns;

  RescueRig() {
    spawns.Attach(*this);
    // The quarter turn gives the target a facing that differs from the baby's starting one, so the
    // delivery test can tell that the rotation is carried over and not just the position.
    target->SetRotation(plat::Quat::Euler(0.0f, 90.0f, 0.0f));
    parent->AddComponent<plat::Animator>();
    ik = parent->AddComponent<game::IKParent>();
    baby->AddComponent<plat::Animator>();
    bbc = baby->AddComponent<game::BabyController>();
    baby->AddComponent<plat::SphereCollider>()->SetTrigger(true);
    // Starts at half size so that the delivery's reset of the local scale to one shows up in a
    // check.
    baby->SetLocalScale({0.5f, 0.5f, 0.5f});
    skin->AddComponent<plat::MeshRenderer>();
    bc = bunch->AddComponent<game::BalloonController>();
    bc->flag = 2;  // held still, so the baby moves only as the driver moves it
    // The baby's trigger hook reaches both objects: a touch sets isFin on the bunch to halt it and
    // isFail on the driver to choose the ending. Both references must therefore be set before any
    // Hit on the baby.
    bbc->bc = bc;
    rc = goal->AddComponent<game::RescueController>();
    bbc->rc = rc;
    rc->baby = baby;
    rc->target = target;
    rc->parent = parent;
    rc->ps = ps->Get<plat::ParticleEffect>();
    rc->ps2 = ps2->Get<plat::ParticleEffect>();
    rc->cam1 = cam1;
    rc->cam2 = cam2;
    rc->cam3 = cam3;
    rc->canv = canv;
    rc->red = red;
    rc->body = baby;
    rc->m1 = scorched;
    // One entry with a renderer, one without and one empty reference, so the scorch has to get
    // past the last two while it changes the material on the first.
    rc->bbody = {skin, bare, plat::ObjectRef()};
    rc->smokeb = smokeb;
  }
  // A count of 0 is a fresh dart. Bursting a balloon raises it to 1, after which the dart bursts
  // no other balloon, though it can still pin the baby.
  SceneObject* Dart(int32_t count = 0) {
    SceneObject* d = scene.CreateObject("Dart");
    d->SetTag("darts");
    d->AddComponent<game::DartsCollision>()->count = count;
    return d;
  }
  // Type 0 also gets the tag that the driver counts at its start, so create balloons before the
  // first Steps call. With none present the count is 0 and the delivery begins on the first step.
  SceneObject* Balloon(const std::string& name, int32_t type, Vec3 local) {
    SceneObject* b = Add(name, bunch, local);
    if (type == 0) b->SetTag("balloon");
    b->AddComponent<game::BalloonRescue>()->type = type;
    return b;
  }
  // Calls the hooks directly, so no colliders need to overlap. What a hook sets, such as isFail or
  // Count, can be read at once, while the driver's answer to it waits for the next step. The
  // IsBehaviour test is what makes the downcast valid.
  void Hit(SceneObject* o, SceneObject* by) {
    for (const auto& c : o->components())
      if (c->IsBehaviour()) static_cast<plat::Behaviour*>(c.get())->TriggerEnter(*by);
  }
  bool Playing(SceneObject* fx) { return fx->Get<plat::ParticleEffect>()->IsPlaying(); }
  bool Bool(SceneObject* o, const char* name) { return o->Get<plat::Animator>()->GetBool(name); }
};

}  // namespace

// Two tagged balloons and one loose one give a count of 2, which also keeps the delivery from
// starting, so isFin is still 0 after the step.
TEST(RescueController, StartCountsTheBalloonsAndTurnsOffTheSecondViews) {
  RescueRig w;
  w.Balloon("B1", 0, {});
  w.Balloon("B2", 0, {});
  w.Balloon("Loose", 1, {});
  w.Steps(1);
  EXPECT_EQ(w.rc->Count, 2) << "only the tagged balloons count";
  EXPECT_EQ(w.rc->wall, Vec3(0.0f, 0.0f, 7.0f));
  EXPECT_EQ(w.rc->rspeed, 0.35f);
  EXPECT_TRUE(w.cam1->activeSelf());
  EXPECT_FALSE(w.cam2->activeSelf());
  EXPECT_FALSE(w.cam3->activeSelf());
  EXPECT_FALSE(w.smokeb->activeSelf());
  EXPECT_EQ(w.rc->isFin, 0);
}

TEST(RescueController, TheLastCountedBurstStartsTheDeliveryOnTheNextStep) {
  RescueRig w;
  SceneObject* b1 = w.Balloon("B1", 0, {-0.5f, 0.0f, 0.0f});
  SceneObject* b2 = w.Balloon("B2", 0, {0.5f, 0.0f, 0.0f});
  SceneObject* loose = w.Balloon("Loose", 1, {0.0f, 0.5f, 0.0f});
  w.Steps(1);

  // A fresh dart bursts one balloon and is spent: it bursts nothing more.
  SceneObject* d1 = w.Dart();
  // Taken before the hit, as the place where both burst effects must appear.
  const Vec3 at = b1->position();
  w.Hit(b1, d1);
  w.Hit(b2, d1);
  EXPECT_EQ(w.rc->Count, 1);
  // A burst only marks the balloon for removal; the object can still be queried until a later step
  // clears it away.
  EXPECT_TRUE(b1->destroyPending());
  EXPECT_FALSE(b2->destroyPending());
  EXPECT_EQ(d1->Get<game::DartsCollision>()->count, 1);
  EXPECT_EQ(w.spawns.Count("HitB"), 1);
  EXPECT_EQ(w.spawns.Count("Pop"), 1);
  EXPECT_EQ(w.spawns.names, (std::vector<std::string>{"HitB", "Pop"}));
  ExpectVec(w.scene.FindByPath("HitB")->position(), at, 1e-6f);
  ExpectVec(w.scene.FindByPath("Pop")->position(), at, 1e-6f);

  // A loose balloon bursts without counting; a non-dart bursts nothing.
  w.Hit(loose, w.Dart());
  EXPECT_TRUE(loose->destroyPending());
  EXPECT_EQ(w.rc->Count, 1);
  SceneObject* stick = w.Add("Stick");
  w.Hit(b2, stick);
  EXPECT_FALSE(b2->destroyPending());

  w.Steps(1);
  w.Hit(b2, w.Dart());
  EXPECT_EQ(w.rc->Count, 0);
  EXPECT_EQ(w.rc->isFin, 0);
  // The count has reached 0 but the driver has not run yet. Its next step raises the speed before
  // moving, so the first move is 0.35 * 1.06 * 0.1 = 0.0371, not 0.035.
  const Vec3 before = w.baby->position();
  w.Steps(1);
  EXPECT_EQ(w.rc->isFin, 1);
  EXPECT_NEAR(plat::Distance(w.baby->position(), before), 0.35f * 1.06f * 0.1f, 1e-6f);
}

TEST(RescueController, WithNoBalloonsTheBabyGlidesFasterEachStepAndArrivesOnce) {
  RescueRig w;
  std::vector<float> moved;
  std::vector<int> arrivedAt;
  Vec3 last = w.baby->position();
  for (int k = 1; k <= 300; ++k) {
    w.Steps(1);
    moved.push_back(plat::Distance(w.baby->position(), last));
    last = w.baby->position();
    if (w.Playing(w.ps)) {
      arrivedAt.push_back(k);
      // Stopping the effect by hand lets a second start be noticed: if the driver played it again,
      // another step would be added to arrivedAt.
      w.ps->Get<plat::ParticleEffect>()->Stop();
    }
    if (k == 1) {
      EXPECT_EQ(w.rc->isFin, 1) << "the rescue starts on the first step";
      EXPECT_EQ(w.ik->flag, 1);
      EXPECT_TRUE(w.Bool(w.parent, "isIdle"));
      EXPECT_TRUE(w.Bool(w.baby, "isFin"));
      EXPECT_EQ(w.baby->localScale(), Vec3::One());
      EXPECT_TRUE(w.cam2->activeSelf());
      EXPECT_FALSE(w.cam1->activeSelf());
      EXPECT_FALSE(w.canv->activeSelf());
      EXPECT_FALSE(w.red->activeSelf());
    }
  }
  EXPECT_NEAR(moved[0], 0.0371f, 1e-6f);
  EXPECT_NEAR(moved[1] / moved[0], 1.06f, 1e-4f);
  EXPECT_NEAR(moved[10] / moved[9], 1.06f, 1e-4f);
  ASSERT_EQ(arrivedAt.size(), 1u) << "the arrival effect plays once";
  EXPECT_EQ(w.rc->fcheck, 1);
  EXPECT_EQ(w.baby->position(), w.target->position());
  ExpectVec(w.baby->rotation() * Vec3::Forward(), w.target->forward(), 1e-4f);
  // The step before arrival was still 0.1 or more away.
  const int k = arrivedAt[0];
  float travelled = 0.0f;
  // The glide is a straight line, so the moves can be subtracted from the starting distance. That
  // distance is about 3.240; 30 steps cover 2.933 and leave 0.307, and the 31st moves 0.213 and
  // leaves 0.094, the first value under 0.1.
  for (int i = 0; i < k - 1; ++i) travelled += moved[i];
  const float start = plat::Distance(Vec3(0.0f, 1.5f, 5.5f), Vec3(2.0f, 1.0f, 3.0f));
  EXPECT_GE(start - travelled, 0.1f - 1e-5f);
  EXPECT_LT(start - travelled - moved[k - 1], 0.1f);
}

TEST(RescueController, ADartInTheBabyPinsItAtTheWallsDepthEvenMidDelivery) {
  RescueRig w;
  w.Steps(3);  // delivering
  ASSERT_EQ(w.ik->flag, 1);
  // The delivery has already switched to cam2. Swapping the cameras back by hand shows whether the
  // pin changes the view, since a driver that still chose the delivery view would undo this.
  w.cam1->SetActive(true);
  w.cam2->SetActive(false);
  w.Hit(w.baby, w.Dart(1));  // a spent dart pins too
  EXPECT_EQ(w.scene.log().lines(), std::vector<std::string>{"eeee"});
  EXPECT_EQ(w.rc->isFail, 2);
  EXPECT_EQ(w.bc->isFin, 1);
  const Vec3 from = w.baby->position();
  std::vector<float> z;
  // Three steps of delivery have brought the baby from z 5.5 to about 5.41. The pin then gives
  // about 5.91, 6.41 and 6.91, and the fourth step is cut short at 7 instead of passing the wall.
  for (int k = 0; k < 6; ++k) {
    w.Steps(1);
    z.push_back(w.baby->position().z);
    EXPECT_EQ(w.baby->position().x, from.x);
    EXPECT_EQ(w.baby->position().y, from.y);
  }
  EXPECT_EQ(w.baby->parent(), nullptr);
  EXPECT_NEAR(z[0], from.z + 0.5f, 1e-5f);
  EXPECT_NEAR(z[1], from.z + 1.0f, 1e-5f);
  EXPECT_EQ(z[5], 7.0f);
  EXPECT_EQ(z[4], 7.0f);
  // The parent keeps its hold; the view is left as it was.
  EXPECT_EQ(w.ik->flag, 1);
  EXPECT_TRUE(w.Bool(w.parent, "isIdle"));
  EXPECT_TRUE(w.cam1->activeSelf());
  EXPECT_FALSE(w.cam2->activeSelf());
  EXPECT_FALSE(w.canv->activeSelf());
  EXPECT_FALSE(w.red->activeSelf());
}

TEST(RescueController, WithoutAWallThePinnedBabyStaysAtItsOwnDepth) {
  RescueRig w;
  // Must come before the first step, because the driver looks the wall up when it starts.
  w.wall->SetName("bricks");
  // One balloon left unburst keeps the count above 0, so the delivery does not move the baby
  // before the dart strikes.
  w.Balloon("B1", 0, {});
  w.Steps(1);
  w.Hit(w.baby, w.Dart());
  const Vec3 from = w.baby->position();
  w.Steps(3);
  EXPECT_EQ(w.baby->position(), from);
  EXPECT_EQ(w.baby->parent(), nullptr);
}

TEST(RescueController, TheScorchBurstsWhatIsLeftThenSmokesThenDeliversWithoutTheEffect) {
  RescueRig w;
  SceneObject* b1 = w.Balloon("B1", 0, {-0.5f, 0.0f, 0.0f});
  SceneObject* b2 = w.Balloon("B2", 0, {0.5f, 0.0f, 0.0f});
  SceneObject* b3 = w.Balloon("B3", 0, {0.0f, 0.6f, 0.0f});
  // The list mixes a balloon that will already be gone, an empty entry, two live balloons and a
  // repeat. The scorch must skip the first two and burst the repeated one once, which makes two
  // bursts.
  w.rc->baloons = {b1, plat::ObjectRef(), b2, b3, b3};
  w.Steps(1);
  w.Hit(b1, w.Dart());
  w.Steps(1);  // b1 is gone
  SceneObject* live = w.Add("Live", nullptr, {0.0f, 4.0f, 5.5f});
  live->SetTag("red");
  live->AddComponent<plat::BoxCollider>()->size = {4.0f, 0.2f, 0.4f};
  const Vec3 babyAt = w.baby->position();
  w.Hit(w.baby, live);
  EXPECT_EQ(w.rc->isFail, 1);
  EXPECT_EQ(w.bc->isFin, 1);
  // The wire's box is centred at y 4 and is 0.2 high, and the baby is below it at y 1.5, so the
  // contact point lies on the underside at 4 - 0.1 = 3.9.
  ExpectVec(w.rc->hitPos, {0.0f, 3.9f, 5.5f}, 1e-6f);
  EXPECT_TRUE(w.scene.log().lines().empty());

  const int hitsBefore = w.spawns.Count("HitB");
  // References turn null once their object is destroyed, so they can be checked after the step
  // that removes the balloons, when the raw pointers must no longer be followed.
  const plat::ObjectRef b2Ref(b2), b3Ref(b3);
  struct Row {
    int32_t bcheck;
    bool sparks, smoke;
    int smokeSpawns;
    Vec3 baby;
  };
  // rows[k]: the k-th step from the touch; the driver sees it on rows[1].
  std::vector<Row> rows(1);
  for (int k = 1; k <= 45; ++k) {
    w.Steps(1);
    if (k == 1) {
      EXPECT_EQ(w.rc->wcheck, 1);
      EXPECT_EQ(b2Ref.Get(), nullptr);
      EXPECT_EQ(b3Ref.Get(), nullptr);
      EXPECT_EQ(w.spawns.Count("HitB") - hitsBefore, 2) << "one per balloon left, the listed twice once";
      // One from the dart that burst b1 and two from the scorch.
      EXPECT_EQ(w.spawns.Count("Pop"), 3);
      EXPECT_FALSE(w.canv->activeSelf());
      EXPECT_TRUE(w.red->activeSelf());
    }
    rows.push_back({w.rc->bcheck, w.Playing(w.ps2), w.smokeb->activeSelf() && w.Playing(w.smokeb),
                    w.spawns.Count("BlackSmoke"), w.baby->position()});
    if (w.Playing(w.ps)) ADD_FAILURE() << "the arrival effect plays at step " << k;
  }
  // The counter already stands at 2 after the first step and gains one a step, so rows[k] holds k
  // + 1. The later checks follow from this: 10 on row 9, 25 on row 24 and 40 on row 39.
  EXPECT_EQ(rows[1].bcheck, 2);
  EXPECT_TRUE(rows[1].sparks);
  // 8 steps later: black smoke, the scorched look, the smoke on the baby.
  EXPECT_EQ(rows[8].smokeSpawns, 0);
  EXPECT_FALSE(rows[8].smoke);
  EXPECT_EQ(rows[9].bcheck, 10);
  EXPECT_EQ(rows[9].smokeSpawns, 1);
  EXPECT_TRUE(rows[9].smoke);
  ExpectVec(w.scene.FindByPath("BlackSmoke")->position(), babyAt + Vec3(0.0f, 0.0f, 0.2f), 1e-6f);
  EXPECT_EQ(w.skin->Get<plat::MeshRenderer>()->material, w.scorched);
  // 23 steps later the hazard effect stops.
  EXPECT_TRUE(rows[23].sparks);
  EXPECT_FALSE(rows[24].sparks);
  EXPECT_EQ(rows[24].bcheck, 25);
  // From 38 steps later, the delivery every step.
  EXPECT_EQ(rows[38].baby, babyAt);
  EXPECT_EQ(rows[39].bcheck, 40);
  EXPECT_NE(rows[39].baby, babyAt);
  EXPECT_TRUE(w.cam2->activeSelf());
  EXPECT_EQ(rows[45].bcheck, 46);
  // Still 1 after 45 steps, and a single BlackSmoke: the opening burst and the smoke each happen
  // once, though the driver passes through the sequence on every step.
  EXPECT_EQ(w.rc->wcheck, 1);
  EXPECT_EQ(w.spawns.Count("BlackSmoke"), 1);
}

TEST(RescueController, ALaterTouchDecidesTheEnding) {
  RescueRig w;
  w.Balloon("B1", 0, {});
  w.Steps(1);
  SceneObject* live = w.Add("Live");
  live->SetTag("red");
  live->AddComponent<plat::BoxCollider>();
  w.Hit(w.baby, w.Dart());
  w.Steps(2);
  // Two steps of 0.5 from z 5.5 reach 6.5, short of the wall at 7, so the second touch arrives
  // while the pin is still under way. It replaces isFail 2 with 1, and the scorch starts from its
  // beginning.
  ASSERT_EQ(w.baby->position().z, 6.5f);
  w.Hit(w.baby, live);
  EXPECT_EQ(w.rc->isFail, 1);
  w.Steps(1);
  EXPECT_EQ(w.rc->wcheck, 1);
  EXPECT_EQ(w.rc->bcheck, 2);
}

TEST(BalloonRescue, ACountedBalloonWithoutADriverBurstsWithoutCounting) {
  RescueRig w;
  // Renamed before the first step, so the balloon's search finds no driver and the burst has to
  // manage with a null rc.
  w.goal->SetName("Elsewhere");
  SceneObject* b = w.Balloon("B1", 0, {});
  w.Steps(1);
  EXPECT_EQ(b->Get<game::BalloonRescue>()->rc.Get(), nullptr);
  w.Hit(b, w.Dart());
  EXPECT_TRUE(b->destroyPending());
  EXPECT_EQ(w.spawns.Count("Pop"), 1);
}

TEST(BalloonController, TheBunchRisesEverSlowerThenCreepsUntilStopped) {
  TestWorld w;
  SceneObject* bunch = w.Add("Bunch", nullptr, {0.0f, 2.0f, 0.0f});
  auto* bc = bunch->AddComponent<game::BalloonController>();
  // Seeded with the starting values so that index k is the state after step k.
  std::vector<float> y{2.0f}, speed{1.0f};
  for (int k = 1; k <= 130; ++k) {
    w.Steps(1);
    y.push_back(bunch->position().y);
    speed.push_back(bc->speed);
  }
  EXPECT_EQ(bc->iniPos, Vec3(0.0f, 2.0f, 0.0f));
  // The speed is cut by 2.5% before the move, so even the first step uses 0.975 and not 1.
  EXPECT_NEAR(y[1] - y[0], 0.975f * 0.05f, 1e-6f);
  EXPECT_NEAR((y[2] - y[1]) / (y[1] - y[0]), 0.975f, 1e-4f);
  EXPECT_GT(speed[111], 0.06f);
  EXPECT_LE(speed[112], 0.06f) << "the speed first falls to 0.06 on step 112";
  EXPECT_NEAR(speed[112], 0.0587f, 1e-4f);
  // Since 0.975 to the power 111 is about 0.0602 and to the power 112 about 0.0587, the slowing
  // ends on step 112. From there the speed is held, and the bunch creeps up by about 0.0029 a
  // step.
  EXPECT_EQ(speed[130], speed[112]);
  EXPECT_NEAR(y[130] - y[129], speed[112] * 0.05f, 1e-6f);
  bc->isFin = 1;
  w.Steps(5);
  EXPECT_EQ(bunch->position().y, y[130]);
}

TEST(BalloonController, ASinkingBunchDropsBelowItsStartThenRisesAgain) {
  TestWorld w;
  SceneObject* bunch = w.Add("Bunch", nullptr, {0.0f, 2.0f, 0.0f});
  auto* bc = bunch->AddComponent<game::BalloonController>();
  // Flag 1 makes the bunch sink, with its speed falling by 0.5% a step instead of 2.5%.
  bc->flag = 1;
  std::vector<int32_t> flag{1};
  std::vector<float> y{2.0f};
  for (int k = 1; k <= 12; ++k) {
    w.Steps(1);
    flag.push_back(bc->flag);
    y.push_back(bunch->position().y);
  }
  EXPECT_NEAR(y[0] - y[1], 0.995f * 0.05f, 1e-6f);
  EXPECT_EQ(flag[8], 1);
  // The drop after k steps is 9.95 * (1 - 0.995^k): about 0.391 after eight, which leaves y near
  // 1.609, and 0.439 after nine, near 1.561. The flag therefore changes on the ninth.
  EXPECT_GE(y[8], 1.6f);
  EXPECT_EQ(flag[9], 0) << "the step that takes it below 0.4 under its start";
  EXPECT_LT(y[9], 1.6f);
  // The turn also resets the speed to 0.25, so the first rising step is 0.25 * 0.975 * 0.05, about
  // 0.0122.
  EXPECT_NEAR(y[10] - y[9], 0.25f * 0.975f * 0.05f, 1e-6f);

  // Any other flag holds the bunch still.
  TestWorld still;
  SceneObject* b2 = still.Add("Bunch", nullptr, {0.0f, 2.0f, 0.0f});
  b2->AddComponent<game::BalloonController>()->flag = 2;
  still.Steps(10);
  EXPECT_EQ(b2->position().y, 2.0f);
}
