// The ball games and the trash throw: the dodgeball's flight and bounce, the
// football's hold windows, the thrower's pick-up and counted throw, the
// charged trash throw and its aim marker; on small rigs built in code, then
// the three levels played from their scene files.

#include <gtest/gtest.h>

#include <string>

#include "app/session.h"
#include "fixture.h"
#include "level_play.h"
#include "levels/action/ball_move.h"
#include "levels/action/doge_controller.h"
#include "levels/action/trash_throw.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::ExpectVec;
using testing_world::TestWorld;

namespace {

// A ball with its behaviour, a kinematic body and a small collider.
game::ballMove* AddBall(TestWorld& w, const std::string& name, Vec3 at) {
  // The last argument makes the body kinematic, so gravity does not disturb the positions the
  // tests compare.
  SceneObject* b = w.AddBody(name, nullptr, at, 1.0f, true);
  b->SetTag("ball");
  return b->AddComponent<game::ballMove>();
}

// A wall trigger whose own up axis is `rotation` applied to world up.
SceneObject* AddWall(TestWorld& w, Vec3 at, plat::Quat rotation) {
  SceneObject* o = w.Add("Wall", nullptr, at);
  o->SetTag("wall");
  o->SetRotation(rotation);
  auto* c = o->AddComponent<plat::BoxCollider>();
  // The box is thin along its own y, which makes its up axis the normal of the large face whatever
  // the rotation.
  c->size = {20.0f, 0.2f, 20.0f};
  c->SetTrigger(true);
  return o;
}

}  // namespace

TEST(BallMove, RestsUntilLaunchedThenFliesOnItsForwardAxis) {
  TestWorld w;
  game::ballMove* bm = AddBall(w, "Ball", {0, 1, 0});
  SceneObject* trail = w.Add("Trail", &bm->object());
  // Wired before Register, so the behaviour has its trail from its first step and can hide it.
  bm->r1 = trail->ref();
  w.Register(&bm->object());
  w.Steps(3);
  EXPECT_FALSE(trail->activeSelf()) << "the trail is hidden until the flight";
  ExpectVec(bm->object().position(), {0, 1, 0}, 0);

  bm->isHayya = 1;
  w.Steps(1);  // the launch step picks the direction and does not move
  ExpectVec(bm->moveDir, {0, 0, 0.75f}, 1e-6f);
  ExpectVec(bm->object().position(), {0, 1, 0}, 0);
  EXPECT_TRUE(trail->activeSelf());
  w.Steps(4);
  // The ball covers 0.75 of moveDir a step: 0.75 * 0.75 = 0.5625, or 2.25 after four steps.
  ExpectVec(bm->object().position(), {0, 1, 4 * 0.5625f}, 1e-5f);
}

TEST(BallMove, ASceneDirectionReplacesTheForwardAxisAndOnlyOneLaunches) {
  TestWorld w;
  game::ballMove* bm = AddBall(w, "Ball", {0, 0, 0});
  bm->moveDir = {1, 0, 0};
  w.Register(&bm->object());
  bm->isHayya = 2;  // only the value 1 moves it
  w.Steps(3);
  ExpectVec(bm->object().position(), {0, 0, 0}, 0);
  bm->isHayya = 1;
  // With a direction already set, no step is spent on picking one: both steps move the ball, 2 *
  // 0.75 = 1.5.
  w.Steps(2);
  ExpectVec(bm->object().position(), {1.5f, 0, 0}, 1e-6f);
}

TEST(BallMove, WallBounceMirrorsAgainstTheWallAndPushesOnAlongIt) {
  struct Case {
    const char* what;
    Vec3 d;     // moveDir before the bounce
    Vec3 want;  // x and z after (y is redrawn)
  };
  // The wall's up axis is world -z: a ball moving +z meets its face.
  const Case cases[] = {
      {"head-on: reflected", {0, 0, 0.75f}, {0, 0, -0.75f}},
      {"glancing: z reflected, x kept", {0.3f, 0, 0.6f}, {0.3f, 0, -0.6f}},
      {"moving along the wall's up: pushed further", {0, 0, -0.5f}, {0, 0, -1.5f}},
  };
  // The three rows agree with d + 2|d.n|n, where n is the wall's up axis. Head-on, z goes from
  // 0.75 to 0.75 - 1.5 = -0.75; moving away at -0.5 it becomes -0.5 - 1 = -1.5, because the
  // absolute value pushes along n from either side.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestWorld w;
    game::ballMove* bm = AddBall(w, "Ball", {0, 1, 0});
    SceneObject* wall = AddWall(w, {0, 1, 0}, plat::Quat::Euler(-90, 0, 0));
    ExpectVec(wall->up(), {0, 0, -1}, 1e-6f);
    w.Register(&bm->object());
    w.Register(wall);
    bm->moveDir = c.d;
    // Called directly with no step run, so the change in moveDir comes from the bounce alone.
    bm->TriggerEnter(*wall);
    EXPECT_NEAR(bm->moveDir.x, c.want.x, 1e-6f);
    EXPECT_NEAR(bm->moveDir.z, c.want.z, 1e-6f);
    EXPECT_GE(bm->moveDir.y, -0.2f);
    EXPECT_LE(bm->moveDir.y, 0.2f);
  }
}

TEST(BallMove, AboveFortyTheNextBounceDivesAndOtherTagsAreIgnored) {
  TestWorld w;
  game::ballMove* bm = AddBall(w, "Ball", {0, 41, 0});
  SceneObject* wall = AddWall(w, {0, 41, 0}, plat::Quat::Euler(-90, 0, 0));
  SceneObject* post = w.Add("Post");
  post->SetTag("ground");
  bm->moveDir = {0, 0.1f, 0.75f};
  bm->TriggerEnter(*post);
  ExpectVec(bm->moveDir, {0, 0.1f, 0.75f}, 0);
  bm->TriggerEnter(*wall);
  // An exact value here, not the small random range of a bounce lower down, so the ball heads back
  // towards the court.
  EXPECT_EQ(bm->moveDir.y, -2.0f);
}

TEST(FootballController, GoalHoldsNineStepsFallEightAndAGoalMidHoldRestarts) {
  TestWorld w;
  SceneObject* ball = w.AddBody("Football", nullptr, {0, 0.5f, 0}, 1.0f);
  auto* fc = ball->AddComponent<game::FootballController>();
  SceneObject* goal = w.Add("GoalZone");
  goal->SetTag("Goal");
  // The floor's top face is at -0.6 + 0.5 = -0.1, above the -1 fall limit, so a ball lying on it
  // does not count as fallen.
  SceneObject* floor = w.Add("Floor", nullptr, {0, -0.6f, 0});
  floor->AddComponent<plat::BoxCollider>()->size = {10, 1, 10};
  w.Register(ball);
  w.Register(floor);
  w.Steps(1);
  // Compared with no tolerance: the start spot is recorded before physics has moved the ball.
  ExpectVec(fc->iniPos, {0, 0.5f, 0}, 0);

  ball->SetPosition({3, 0.3f, 9});
  // The reset happens inside the trigger call: the ball is back, kinematic and flagged before
  // another step runs.
  fc->TriggerEnter(*goal);
  EXPECT_TRUE(testing_world::Kinematic(ball));
  ExpectVec(ball->position(), {0, 0.5f, 0}, 0);
  EXPECT_EQ(fc->flag, 1);
  // The flag gains one a step, from 1 to 9 in eight steps, and the ball is still held at 9. The
  // step after that clears the flag and frees the body.
  w.Steps(8);
  EXPECT_EQ(fc->flag, 9);
  EXPECT_TRUE(testing_world::Kinematic(ball));
  fc->TriggerEnter(*goal);  // a second goal while held starts the hold again
  EXPECT_EQ(fc->flag, 1);
  // Sixteen steps after the first goal the ball is still held, which shows that the second goal
  // restarted the count.
  w.Steps(8);
  EXPECT_TRUE(testing_world::Kinematic(ball));
  w.Steps(1);
  EXPECT_EQ(fc->flag, 0);
  EXPECT_FALSE(testing_world::Kinematic(ball)) << "handed back to physics on the ninth step";

  // A fall below -1: put back with flag 2, so the hold is one step shorter.
  ball->Get<plat::RigidBody>()->SetKinematic(true);
  ball->SetPosition({20, -1.5f, 0});
  w.Steps(1);
  EXPECT_EQ(fc->flag, 2);
  ExpectVec(ball->position(), {0, 0.5f, 0}, 0);
  // From 2, seven steps reach 9 and the eighth releases: one fewer than after a goal.
  w.Steps(7);
  EXPECT_EQ(fc->flag, 9);
  w.Steps(1);
  EXPECT_EQ(fc->flag, 0);
  EXPECT_FALSE(testing_world::Kinematic(ball));
}

TEST(FootballController, AStartSpotBelowMinusOneIsResetEveryStepAndNeverReleased) {
  TestWorld w;
  SceneObject* ball = w.AddBody("Football", nullptr, {0, -2, 0}, 1.0f);
  auto* fc = ball->AddComponent<game::FootballController>();
  w.Register(ball);
  // Putting the ball back leaves it at -2, still below the limit, so the next step sets the flag
  // to 2 again and it can't climb to 9. Twenty steps are well over the eight a normal hold after a
  // fall takes.
  for (int i = 0; i < 20; ++i) {
    w.Steps(1);
    ASSERT_EQ(fc->flag, 2);
    ASSERT_TRUE(testing_world::Kinematic(ball));
  }
}

namespace {

// A player with a hand, one ball in front of him and an enemy off to one side, so that turning to
// the enemy is a visible change from facing +z. The constructor runs one step, so tests begin with
// the behaviours already started.
struct DogeRig {
  TestWorld w;
  SceneObject* player;
  game::DogeController* dc;
  SceneObject* hand;
  SceneObject* enemy;
  game::ballMove* ball;

  DogeRig() {
    w.Add("FJ")->AddComponent<plat::Joystick>();
    enemy = w.Add("Enemy", nullptr, {4, 0, 10});
    player = w.AddBody("Player", nullptr, {0, 0, 0}, 1.0f, true);
    player->AddComponent<plat::Animator>();
    dc = player->AddComponent<game::DogeController>();
    hand = w.Add("Hand", player, {0.3f, 1, 0.2f});
    // The hand has to be assigned by the rig, while the enemy is not: the first test checks that
    // the controller has found it.
    dc->firePoint = hand->ref();
    ball = AddBall(w, "Ball", {0, 0.3f, 2});
    w.Register(player);
    w.Register(&ball->object());
    w.Steps(1);
  }
  plat::Animator& anim() { return *player->Get<plat::Animator>(); }
  // Changing the raw stick has no effect by itself; the frame run here lets the behaviours read it
  // before the next physics steps.
  void Stick(float h, float v) {
    w.raw.joystick = {h, v};
    w.Frame();
  }
};

}  // namespace

TEST(DogeController, PickUpThenThreeStillStepsToTurnAndEightMoreToRelease) {
  DogeRig r;
  EXPECT_EQ(r.dc->enemy.Get(), r.enemy);
  EXPECT_EQ(r.dc->speed, 1.0f);
  EXPECT_EQ(r.dc->gravity, 10.0f);

  // The pick-up is complete when this call returns: state, hold mark, parent and position change
  // without a step.
  r.dc->TriggerEnter(r.ball->object());
  EXPECT_EQ(r.dc->isBall, 1);
  EXPECT_EQ(r.ball->isHold, 1);
  EXPECT_EQ(r.dc->temp.Get(), &r.ball->object());
  EXPECT_EQ(r.ball->object().parent(), r.hand);
  ExpectVec(r.ball->object().position(), r.hand->position(), 1e-6f);

  r.w.Steps(2);
  EXPECT_EQ(r.dc->bcount, 2);
  EXPECT_FALSE(r.anim().GetBool("isThrow"));
  // Running pauses the count where it is.
  r.Stick(0, 1);
  // Four running steps leave the count at 2 and do not clear it, so one standstill step is enough
  // to reach three.
  r.w.Steps(4);
  EXPECT_EQ(r.dc->bcount, 2);
  EXPECT_TRUE(r.anim().GetBool("isRun"));
  r.Stick(0, 0);
  r.w.Steps(1);  // the third standstill step: turn to the enemy, wind up
  EXPECT_FALSE(r.anim().GetBool("isRun"));
  // From here isBall itself is the timer: 2 on the turning step, then one more a step up to 9, and
  // the step after that throws and sets it to 0. bcount is cleared for the next ball.
  EXPECT_EQ(r.dc->isBall, 2);
  EXPECT_EQ(r.dc->bcount, 0);
  EXPECT_TRUE(r.anim().GetBool("isThrow"));
  ExpectVec(r.player->forward(),
            plat::Normalize(r.enemy->position() - r.player->position()), 1e-5f);

  r.w.Steps(7);
  EXPECT_EQ(r.dc->isBall, 9);
  EXPECT_EQ(r.ball->isHayya, 0);
  // Facing the enemy at the player's own height on the throwing steps.
  EXPECT_NEAR(r.player->forward().y, 0.0f, 1e-6f);
  r.w.Steps(1);  // the eleventh standstill step since the pick-up
  EXPECT_EQ(r.dc->isBall, 0);
  // The controller's part ends with setting isHayya to 1 and letting go of the ball; the ball's
  // own behaviour does the flying.
  EXPECT_EQ(r.ball->isHayya, 1);
  EXPECT_FALSE(r.dc->temp.Get());
  EXPECT_EQ(r.ball->object().parent(), nullptr);
  // The ball leaves from hand height, about 1, while the enemy stands at 0, so aiming at the
  // enemy's own position would tilt it downwards.
  EXPECT_NEAR(r.ball->object().forward().y, 0.0f, 1e-6f) << "aimed at the enemy at its own height";
  EXPECT_TRUE(r.anim().GetBool("isThrow")) << "stays on until the next standstill step";
  r.w.Steps(1);
  EXPECT_FALSE(r.anim().GetBool("isThrow"));
}

TEST(DogeController, ABallHeldOrThrownOnceCannotBePickedUp) {
  DogeRig r;
  game::ballMove* second = AddBall(r.w, "Second", {1, 0.3f, 1});
  r.w.Register(&second->object());
  r.dc->TriggerEnter(r.ball->object());
  r.dc->TriggerEnter(second->object());  // hands full
  EXPECT_EQ(second->isHold, 0);
  EXPECT_EQ(r.dc->temp.Get(), &r.ball->object());
  // Three standstill steps to turn and eight to release.
  r.w.Steps(11);
  ASSERT_EQ(r.dc->isBall, 0);
  r.dc->TriggerEnter(r.ball->object());  // thrown once: stays isHold 1
  EXPECT_EQ(r.dc->isBall, 0);
  SceneObject* stranger = r.w.Add("Stranger");
  r.dc->TriggerEnter(*stranger);
  EXPECT_EQ(r.dc->isBall, 0);
}

TEST(DogeController, AThrowWhoseBallOrEnemyIsGoneFinishesWithoutCrashing) {
  DogeRig r;
  r.dc->TriggerEnter(r.ball->object());
  // The enemy goes before the turn and the ball during the wind-up, so both references are empty
  // when the throw needs them. The counters still run on, and the player ends with free hands.
  r.w.scene.Destroy(r.enemy);
  r.w.Steps(3);
  EXPECT_EQ(r.dc->isBall, 2);
  r.w.scene.Destroy(&r.ball->object());
  r.w.Steps(10);
  EXPECT_EQ(r.dc->isBall, 0);
  EXPECT_FALSE(r.dc->temp.Get());
}

namespace {

// The trash controller with its player and aim marker. Pieces are built in code by a template
// source, so no template file is read, and spawned tells how many were made.
struct TrashRig {
  TestWorld w;
  SceneObject* player;
  SceneObject* aim;
  game::TrashControll* tc;
  game::TrashThrow* tt;
  int spawned = 0;

  TrashRig() {
    // The source captures this to count, so the rig must stay where it was constructed; a copied
    // or moved rig would still count into the old one.
    w.scene.SetTemplateSource([this](plat::Scene& s, const std::string& name,
                                     std::string& error) -> SceneObject* {
      // Failure is reported by a null result together with a text in error.
      if (name != "Trash") {
        error = "no template " + name;
        return nullptr;
      }
      ++spawned;
      SceneObject* t = s.CreateObject("Trash");
      t->AddComponent<plat::RigidBody>()->mass = 1.0f;
      t->AddComponent<plat::SphereCollider>()->radius = 0.2f;
      return t;
    });
    w.Add("FJ")->AddComponent<plat::Joystick>();
    player = w.Add("Player", nullptr, {0, 1, 0});
    aim = w.Add("Aim", nullptr, {0, 1, 6});
    SceneObject* c = w.Add("TrashController");
    tc = c->AddComponent<game::TrashControll>();
    tc->Player = player->ref();
    tc->target = aim->ref();
    tt = c->AddComponent<game::TrashThrow>();
    tt->iniPos = {0, 2, 1};
    w.Frame();
  }
  SceneObject* Trash() { return tt->temp.Get(); }
};

}  // namespace

TEST(TrashThrow, HoldingChargesAQuarterAStepToTwentyAndTheReleaseThrowsIt) {
  TrashRig r;
  // The held state and the one-frame press event are separate inputs, and charging a throw needs
  // both to be set as a real press would.
  r.w.Press();
  r.w.raw.pressEvent = true;
  r.w.Frame();
  ASSERT_NE(r.Trash(), nullptr);
  EXPECT_EQ(r.tt->flag, 1);
  ExpectVec(r.Trash()->position(), {0, 2, 1}, 0);
  EXPECT_TRUE(testing_world::Kinematic(r.Trash())) << "it hangs in place while charging";
  // Measured in physics steps, since the charge grows by 0.25 a step whatever the number of
  // frames: 80 * 0.25 = 20.
  const int64_t start = r.w.scene.stepCount();
  while (r.tt->power < 20.0f) r.w.Frame();
  EXPECT_EQ(r.w.scene.stepCount() - start, 80) << "full after 80 physics steps";
  // Ten more frames of holding check that the charge stops at 20.
  r.w.Frames(10);
  EXPECT_EQ(r.tt->power, 20.0f);
  r.w.Release();
  r.w.raw.releaseEvent = true;
  r.w.Frame();
  EXPECT_EQ(r.tt->flag, 0);
  EXPECT_FALSE(testing_world::Kinematic(r.Trash()));
  r.w.Steps(1);
  // Impulse (0, 20, 20) on a 1 kg piece, then one step of gravity.
  const Vec3 v = testing_world::Velocity(r.Trash());
  EXPECT_NEAR(v.z, 20.0f, 1e-3f);
  EXPECT_NEAR(v.y, 20.0f - 9.81f * 0.02f, 1e-2f);
}

TEST(TrashThrow, ATapInOneFrameDropsAPieceAndAReleaseWithoutPressThrowsNothing) {
  TrashRig r;
  r.w.raw.releaseEvent = true;  // a release the thrower never saw pressed
  r.w.Frame();
  EXPECT_EQ(r.spawned, 0);
  EXPECT_EQ(r.tt->flag, 0);

  // Press and release arrive in the same frame, leaving no step between them to charge: the piece
  // appears and is let go with power 0.
  r.w.raw.pressEvent = r.w.raw.releaseEvent = true;
  r.w.Frame();
  ASSERT_NE(r.Trash(), nullptr);
  EXPECT_EQ(r.tt->power, 0.0f);
  EXPECT_FALSE(testing_world::Kinematic(r.Trash()));
  r.w.Steps(10);
  EXPECT_LT(testing_world::Velocity(r.Trash()).y, 0.0f) << "power 0: it simply falls";
  EXPECT_EQ(r.tt->power, 0.0f);
}

TEST(TrashThrow, AMissingTemplateThrowsNothingAndKeepsPlaying) {
  TrashRig r;
  // Replaces the rig's source, so the press asks for a piece and gets none. The frames of holding
  // and the release then run with an empty reference, and the flag must still return to 0.
  r.w.scene.SetTemplateSource([](plat::Scene&, const std::string& name, std::string& error) {
    error = "no template " + name;
    return static_cast<SceneObject*>(nullptr);
  });
  r.w.raw.pressEvent = true;
  r.w.Press();
  r.w.Frames(5);
  r.w.Release();
  r.w.raw.releaseEvent = true;
  r.w.Frame();
  EXPECT_EQ(r.Trash(), nullptr);
  EXPECT_EQ(r.tt->flag, 0);
}

TEST(TrashControll, TheMarkerFollowsTheStickOnlyWhileHeldAndThePlayerAlwaysFacesIt) {
  TrashRig r;
  r.w.raw.joystick = {1, 1};
  r.w.Frame();
  r.w.Steps(1);
  ExpectVec(r.aim->position(), {0, 1, 6}, 0);  // not held: the marker stays at rest
  ExpectVec(r.player->forward(), {0, 0, 1}, 1e-6f);

  r.w.Press();
  r.w.Frame();
  r.w.Steps(1);
  // The marker moves 3 units per unit of stick in x and y from its rest place: (0, 1, 6) becomes
  // (3, 4, 6). Seen from the player at (0, 1, 0), that is the direction (3, 3, 6).
  ExpectVec(r.aim->position(), {3, 4, 6}, 1e-6f);
  ExpectVec(r.player->forward(), plat::Normalize(Vec3{3, 3, 6}), 1e-5f);

  r.w.raw.joystick = {0, 0};
  // If the keyboard axis counted, the marker would go to x 3.
  r.w.raw.axes["Horizontal"] = 1;  // the aim reads the stick alone
  r.w.Frame();
  r.w.Steps(1);
  // Still held, but with the stick centred the marker is back at rest: its place is worked out
  // from the rest position and does not build up over steps.
  ExpectVec(r.aim->position(), {0, 1, 6}, 1e-6f);
}

// --- the levels, played from their scene files

namespace {

struct Level : testing_world::LevelPlay {
  explicit Level(const std::string& level, const std::string& script)
      : LevelPlay(level, script + ".txt", true) {}
  // Plays frame by frame until `done` holds after a frame; the step count then.
  template <class F>
  int64_t StepWhen(F done, int maxFrames = 1200) {
    // The condition is tested after a frame, so one that already holds still costs a frame. Calls
    // carry on from where the last one stopped and must follow the order of events. A timeout
    // gives -1, which matches no expected step, so the comparison fails instead of hanging.
    for (int i = 0; i < maxFrames; ++i) {
      Frames(1);
      if (done()) return scene().stepCount();
    }
    return -1;
  }
};

}  // namespace

TEST(DodgeballLevel, RunOntoABallThenStandStillToThrowItAtTheEnemyAndOffTheFarWall) {
  Level l("dodgeball", "dodgeball_throw");
  SceneObject* player = l.Find("Player");
  SceneObject* ball = l.Find("Ball1");
  ASSERT_TRUE(player && ball);
  auto* dc = player->Get<game::DogeController>();
  auto* bm = ball->Get<game::ballMove>();
  SceneObject* trail = l.Find("Ball1/Trail");
  ASSERT_TRUE(dc && bm && trail);

  EXPECT_EQ(l.StepWhen([&] { return dc->isBall == 1; }), 35) << "picked up on touching it";
  EXPECT_EQ(ball->parent(), l.Find("Player/ArmR/HandR"));
  EXPECT_FALSE(trail->activeSelf());
  // The stick rests from step 39: the third standstill step turns him.
  EXPECT_EQ(l.StepWhen([&] { return dc->isBall == 2; }), 41);
  EXPECT_TRUE(player->Get<plat::Animator>()->GetBool("isThrow"));
  EXPECT_EQ(l.StepWhen([&] { return bm->isHayya == 1; }), 49) << "eight steps later it leaves";
  EXPECT_EQ(ball->parent(), nullptr);
  // One step after isHayya is set: the launch step picks the direction and shows the trail.
  EXPECT_EQ(l.StepWhen([&] { return trail->activeSelf(); }), 50);
  // Sampled before the far wall is reached, for comparison with the bounce below. Full flight
  // speed is 0.75, so more than 0.7 along z means an almost straight throw.
  const float flightZ = bm->moveDir.z;
  EXPECT_GT(flightZ, 0.7f);
  EXPECT_EQ(l.StepWhen([&] { return bm->moveDir.z < 0.0f; }), 75) << "off the far wall";
  EXPECT_NEAR(bm->moveDir.z, -flightZ, 1e-5f);
  // Long enough for further bounces, each of which redraws the height part of the direction; the
  // limits below therefore cover x and z.
  l.Frames(600);
  EXPECT_EQ(bm->isHold, 1);
  // The court's walls keep turning it back, whatever its drift.
  EXPECT_LT(std::fabs(ball->position().x), 6.0f);
  EXPECT_LT(std::fabs(ball->position().z), 11.0f);
}

TEST(FootballLevel, AGoalAndAFallEachPutTheBallBackOnTheSpotForTheirHold) {
  struct Case {
    const char* script;
    int32_t firstFlag;
    int64_t resetStep;
    int64_t freeStep;
  };
  const Case cases[] = {
      {"football_goal", 1, 202, 211},
      {"football_fall", 2, 144, 152},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Level l("football", c.script);
    SceneObject* ball = l.Find("Football");
    ASSERT_NE(ball, nullptr);
    auto* fc = ball->Get<game::FootballController>();
    // Read before any frame is played, so it is the place from the scene file.
    const Vec3 spot = ball->position();
    EXPECT_EQ(l.StepWhen([&] { return fc->flag != 0; }), c.resetStep);
    EXPECT_EQ(fc->flag, c.firstFlag);
    ExpectVec(ball->position(), spot, 0);
    EXPECT_TRUE(testing_world::Kinematic(ball));
    // The differences match the hold lengths: 211 - 202 = 9 steps after a goal, 152 - 144 = 8
    // after a fall.
    EXPECT_EQ(l.StepWhen([&] { return fc->flag == 0; }), c.freeStep);
    EXPECT_FALSE(testing_world::Kinematic(ball));
    // The ball belongs to physics again and settles, so the last comparison allows a small
    // tolerance where the one during the hold allows none.
    l.Frames(120);
    ExpectVec(ball->position(), spot, 1e-3f);  // back at rest on the spot
  }
}

TEST(TrashLevel, AWeakThrowLandsShortAndAFullOneInTheBin) {
  struct Case {
    const char* script;
    float power;
    float minZ, maxZ;
  };
  const Case cases[] = {
      {"trash_weak", 5.0f, 0.0f, 12.0f},
      {"trash_full", 20.0f, 19.3f, 21.2f},  // between the bin's walls
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Level l("trash", c.script);
    auto* tt = l.Find("TrashController")->Get<game::TrashThrow>();
    SceneObject* aim = l.Find("Aim");
    const Vec3 rest = aim->position();
    // At this point the script is still holding the press: the piece exists and the flag is 1.
    l.Frames(40);
    ASSERT_NE(tt->temp.Get(), nullptr);
    EXPECT_EQ(tt->flag, 1);
    EXPECT_GT(plat::Distance(aim->position(), rest), 2.0f) << "the stick moves the marker";
    l.Frames(400);
    // The power keeps its value after the throw, so it can be read this late. At a quarter a step,
    // 5 stands for 20 steps of holding, and 20 is the cap.
    EXPECT_EQ(tt->power, c.power);
    EXPECT_EQ(tt->flag, 0);
    ExpectVec(aim->position(), rest, 0);
    SceneObject* trash = tt->temp.Get();
    ASSERT_NE(trash, nullptr);
    EXPECT_GT(trash->position().z, c.minZ);
    EXPECT_LT(trash->position().z, c.maxZ);
    EXPECT_LT(trash->position().y, 1.0f) << "come to rest on the ground";
  }
}

TEST(BallGameLevels, AThrowerWithoutItsHandOrAMarkerWithoutItsTargetIsRefused) {
  // The whole message is compared: file, object, component with field, then the reason. The second
  // scene does set Player, so target is the field reported.
  EXPECT_EQ(testing_world::LoadError(
                "nohand", R"({"objects": [{"name": "Player", "components": [{"type": "DogeController"}]}]})"),
            "levels/nohand.json: Player: DogeController.firePoint: required reference is not set");
  EXPECT_EQ(testing_world::LoadError("noaim", R"({"objects": [{"name": "P"}, {"name": "C", "components": [
                {"type": "TrashControll", "Player": "P"}]}]})"),
            "levels/noaim.json: C: TrashControll.target: required reference is not set");
}
