// The wingsuit flyer: its rules on a small rig built in code (steering and
// its animation flags, the glide, rings, the core and the goal, a scene with
// no effect templates at all), the refusal of a scene that lacks what it
// needs, and the level played from its scene file to each of its endings.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/session.h"
#include "fixture.h"
#include "level_play.h"
#include "levels/action/wing_suit_move.h"
#include "platform/assets/state_dump.h"
#include "tests/target.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

// A flyer with everything the behaviour refers to, and no templates: every
// spawn fails, which must never stop the run.
struct Rig : TestWorld {
  SceneObject* flyer = nullptr;
  SceneObject* roots = nullptr;
  SceneObject* wings = nullptr;
  SceneObject* cams[5] = {};
  SceneObject* bombs[3] = {};
  game::WingSuitMove* w = nullptr;
  plat::Animator* anim = nullptr;

  Rig() {
    flyer = Add("Flyer");
    anim = flyer->AddComponent<plat::Animator>();
    flyer->AddComponent<game::DiverRagdoll>();
    w = flyer->AddComponent<game::WingSuitMove>();
    w->speed = 1.0f;
    w->max = 1.05f;
    roots = Add("Roots", flyer, {0.0f, 1.0f, 0.0f});
    AddBody("Torso", roots, {}, 10.0f, true);
    wings = Add("Wings", roots);
    for (int i = 0; i < 5; ++i) cams[i] = AddCamera("cam" + std::to_string(i + 1));
    for (int i = 0; i < 3; ++i) {
      bombs[i] = AddBody("Bomb" + std::to_string(i + 1), roots, {0.0f, 0.0f, -0.3f}, 1.0f, true);
      bombs[i]->SetActive(false);
    }
    w->cam1 = cams[0];
    w->cam2 = cams[1];
    w->cam3 = cams[2];
    w->cam4 = cams[3];
    w->cam5 = cams[4];
    w->Wings = wings;
    w->Roots = roots;
    w->Bomb1 = bombs[0];
    w->Bomb2 = bombs[1];
    w->Bomb3 = bombs[2];
    for (const char* n : {"s1", "s2", "t1", "t2", "t3", "t4"}) {
      SceneObject* o = Add(n, wings);
      if (n[0] == 's') (n[1] == '1' ? w->s1 : w->s2) = o;
      else if (n[1] == '1') w->t1 = o;
      else if (n[1] == '2') w->t2 = o;
      else if (n[1] == '3') w->t3 = o;
      else w->t4 = o;
    }
    Add("FJ")->AddComponent<plat::Joystick>();
    Register(flyer);
  }
  SceneObject* Tagged(const std::string& tag) {
    SceneObject* o = Add(tag + "Thing");
    o->SetTag(tag);
    return o;
  }
  void Touch(const std::string& tag) { w->TriggerEnter(*Tagged(tag)); }
  // Through the gate and on into the glide (count 21).
  void ToGlide() {
    Steps(1);
    Touch("Gate");
    Steps(21);
    ASSERT_EQ(w->count, 21);
  }
  int Log(const std::string& line) {
    int n = 0;
    for (const auto& l : scene.log().lines()) n += l == line;
    return n;
  }
};

}  // namespace

TEST(WingSuitMove, StickSetsTheBankFlagsWithTheirThresholdsAndTheDrift) {
  struct Case {
    float h, v;
    bool left, right;
    int32_t flagA;
  };
  const Case cases[] = {
      {0.31f, 0.0f, false, true, 1},
      {0.3f, 0.0f, false, false, 1},   // exactly 0.3 is not right
      {-0.3f, 0.0f, true, false, 1},   // exactly -0.3 is left (compared in double)
      {-0.29f, 1.0f, false, false, 1},
      {0.0f, 0.0f, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "h " << c.h << " v " << c.v);
    Rig r;
    r.raw.joystick = {c.h, c.v};
    r.Frame();
    EXPECT_EQ(r.anim->GetBool("isLeft"), c.left);
    EXPECT_EQ(r.anim->GetBool("isRight"), c.right);
    EXPECT_EQ(r.w->flagA, c.flagA);
    EXPECT_EQ(r.w->dir, Vec3(c.h, c.v, 0.0f));
    EXPECT_EQ(r.w->diso, c.flagA == 1 ? 1.0f : 0.0f);
  }
  // The keyboard steers while the stick rests.
  Rig r;
  r.raw.axes["Vertical"] = -1.0f;
  r.Frame();
  EXPECT_EQ(r.w->dir, Vec3(0.0f, -1.0f, 0.0f));
  EXPECT_EQ(r.w->flagA, 1);
}

TEST(WingSuitMove, GlideSpeedsUpToMaxAndSteersAlongWorldAxesWhateverTheHeading) {
  Rig r;
  r.flyer->SetRotation(plat::Quat::Euler(0.0f, 90.0f, 0.0f));  // heading +x
  r.ToGlide();
  EXPECT_FLOAT_EQ(r.w->speed, 1.01f);
  r.Steps(5);
  // 1.01^5 is past 1.05: growth stops, having overshot once.
  EXPECT_FLOAT_EQ(r.w->speed, 1.01f * 1.01f * 1.01f * 1.01f * 1.01f);
  const float top = r.w->speed;
  r.Steps(30);  // and on, past the end of the vertical curve
  EXPECT_EQ(r.w->speed, top);
  EXPECT_EQ(r.w->isStay, 1);
  EXPECT_TRUE(r.w->t1->activeSelf());

  // Stick up: world y moves, though the flyer faces x.
  r.raw.joystick = {0.0f, 1.0f};
  r.Frame();
  Vec3 before = r.flyer->position();
  r.Steps(1);
  EXPECT_NEAR(r.flyer->position().z - before.z, 0.0f, 1e-4f);
  EXPECT_NEAR(r.flyer->position().x - before.x, top * 0.2f, 1e-4f);
  const float up = r.flyer->position().y - before.y;

  // Let go: the drift carries on along the last direction and fades out.
  r.raw.joystick = {0.0f, 0.0f};
  r.Frame();
  EXPECT_EQ(r.w->pre, Vec3(0.0f, 1.0f, 0.0f));
  std::vector<float> drift;
  for (int i = 0; i < 40; ++i) {
    before = r.flyer->position();
    r.Steps(1);
    drift.push_back(r.flyer->position().y - before.y);
  }
  EXPECT_NEAR(drift[0] - up, 0.0f, 1e-4f);  // the first drift step is a full steering step
  EXPECT_LT(drift[5], drift[0]);
  EXPECT_EQ(r.w->diso, 0.0f);
  EXPECT_EQ(drift.back(), 0.0f);
}

TEST(WingSuitMove, RingsArmThreeBombsAndTheFourthOnlyGoes) {
  Rig r;
  for (int ring = 1; ring <= 4; ++ring) {
    SceneObject* o = r.Tagged("Circle");
    r.w->TriggerEnter(*o);
    EXPECT_TRUE(o->destroyPending()) << "ring " << ring;
    EXPECT_EQ(r.w->ccount, ring < 4 ? ring : 3);
    for (int b = 0; b < 3; ++b) EXPECT_EQ(r.bombs[b]->activeSelf(), b < ring) << "ring " << ring;
    EXPECT_TRUE(r.w->t3->activeSelf());
  }
  r.Steps(1);  // the missing effect templates only leave notes
  int failed = 0;
  for (const auto& e : r.scene.journal().entries()) failed += e.text.rfind("spawn failed", 0) == 0;
  EXPECT_EQ(failed, 4 + 3);  // "Ember" every ring, "Smokexxx" for the three bombs
}

TEST(WingSuitMove, CoreBeforeTheGoalWaitsForItThenCountsDownWithoutMoving) {
  Rig r;
  r.ToGlide();
  r.Touch("Circle");
  r.Touch("Core");
  r.Steps(1);
  for (SceneObject* c : r.cams) EXPECT_FALSE(c->activeSelf());
  EXPECT_EQ(r.w->ggcount, 1);  // no finale yet, so no countdown
  EXPECT_FALSE(r.w->Bomb1);

  // Later rings and a crash no longer touch the removed bombs.
  r.Touch("Circle");
  EXPECT_EQ(r.w->ccount, 2);

  r.Touch("Goal");
  EXPECT_EQ(r.scene.timeScale(), 0.5f);
  EXPECT_TRUE(r.cams[3]->activeSelf());
  const Vec3 at = r.flyer->position();
  for (int i = 2; i <= 19; ++i) {
    r.Steps(1);
    ASSERT_EQ(r.w->ggcount, i);
    ASSERT_EQ(r.flyer->position(), at);
  }
  r.Steps(1);  // 20: the explosion (its templates are missing here) and the flight resumes
  EXPECT_EQ(r.w->ggcount, 0);
  EXPECT_EQ(r.w->scount, 0);
  r.Steps(80);
  EXPECT_EQ(r.w->scount, 80);
  EXPECT_EQ(r.scene.timeScale(), 1.0f);
  EXPECT_GT(r.flyer->position().z, at.z);
}

TEST(WingSuitMove, EveryGoalContactAfterTheFirstCutsToTheFinalView) {
  Rig r;
  r.ToGlide();
  r.Touch("Goal");
  EXPECT_EQ(r.w->isGoal, 1);
  EXPECT_TRUE(r.anim->GetBool("isGoal"));
  EXPECT_TRUE(r.w->s1->activeSelf());
  EXPECT_FALSE(r.w->t1->activeSelf());
  for (int i = 0; i < 2; ++i) r.Touch("Goal");
  EXPECT_EQ(r.Log("OOOOOOO"), 3);
  EXPECT_EQ(r.Log("OOOOOOs"), 1);
  EXPECT_EQ(r.Log("OOOOOOss"), 2);
  EXPECT_TRUE(r.cams[4]->activeSelf());
  EXPECT_FALSE(r.cams[3]->activeSelf());
  EXPECT_EQ(r.scene.timeScale(), 0.5f);  // the second contact leaves the slow motion alone

  // The finale spins the wings about their own z.
  r.Steps(1);
  EXPECT_NEAR(r.wings->localRotation().ToEuler().z, 10.0f, 1e-3f);
}

TEST(WingSuitMove, SceneWithoutWhatTheFlyerNeedsIsRefused) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("wingsuit_test_" + test_target::ProcessTag());
  fs::create_directories(root / "levels");
  struct Case {
    std::string flyerComponents;
    std::string error;
  };
  const std::string refs =
      R"("cam1": "C", "cam2": "C", "cam4": "C", "cam5": "C", "Wings": "P", "Roots": "P",
         "s1": "P", "s2": "P", "t1": "P", "t2": "P", "t3": "P", "t4": "P",
         "Bomb1": "B", "Bomb2": "B", "Bomb3": "B")";
  const Case cases[] = {
      {R"({"type": "DiverRagdoll"}, {"type": "WingSuitMove", )" + refs + "}",
       "levels/w.json: Flyer: WingSuitMove.animCon: the object has no Animator, which this field "
       "is taken from"},
      {R"({"type": "Animator"}, {"type": "WingSuitMove", )" + refs + "}",
       "levels/w.json: Flyer: WingSuitMove.dr: the object has no DiverRagdoll, which this field is "
       "taken from"},
      {R"({"type": "Animator"}, {"type": "DiverRagdoll"}, {"type": "WingSuitMove", "cam1": "C"})",
       "levels/w.json: Flyer: WingSuitMove.cam2: required reference is not set"},
      {R"({"type": "Animator"}, {"type": "DiverRagdoll"}, {"type": "WingSuitMove", )" +
           std::string(refs).replace(refs.find("\"Bomb3\": \"B\""), 12, "\"Bomb3\": \"P\"") + "}",
       "levels/w.json: Flyer: WingSuitMove.Bomb3: \"P\" has no RigidBody, which this reference "
       "needs"},
  };
  for (const Case& c : cases) {
    std::ofstream(root / "levels/w.json")
        << R"({"objects": [{"name": "C", "components": [{"type": "Camera"}]}, {"name": "P"},
              {"name": "B", "components": [{"type": "RigidBody"}]},
              {"name": "Flyer", "components": [)"
        << c.flyerComponents << "]}]}";
    game::LevelSession session;
    game::SessionOptions o;
    o.assets = root.string();
    o.level = "w";
    std::string err;
    EXPECT_FALSE(session.Open(o, err));
    EXPECT_EQ(err, c.error);
  }
  fs::remove_all(root);
}

// ---- the level from its scene file

namespace {

struct Row {
  int32_t count = 0, flag = 0, isDead = 0, isGoal = 0, ggcount = 0, scount = 0, ccount = 0;
  float timeScale = 1.0f;
  Vec3 pos;
  size_t logLines = 0;
  bool isRun = false;
};

struct Flight : testing_world::LevelPlay {
  game::WingSuitMove* w = nullptr;
  std::vector<Row> rows{1};

  explicit Flight(const std::string& script) : LevelPlay("wingsuit", script, true) {
    w = Find("Flyer")->Get<game::WingSuitMove>();
    SceneObject* flyer = Find("Flyer");
    plat::Animator* anim = flyer->Get<plat::Animator>();
    session.runtime().afterStep = [this, flyer, anim] {
      rows.push_back({w->count, w->flag, w->isDead, w->isGoal, w->ggcount, w->scount, w->ccount,
                      scene().timeScale(), flyer->position(), scene().log().lines().size(),
                      anim->GetBool("isRun")});
    };
  }
  // First step on which `pred` holds, 0 if none.
  template <class P>
  size_t First(P pred) const {
    for (size_t k = 1; k < rows.size(); ++k)
      if (pred(rows[k])) return k;
    return 0;
  }
  int Journal(const std::string& prefix) {
    int n = 0;
    for (const auto& e : scene().journal().entries()) n += e.text.rfind(prefix, 0) == 0;
    return n;
  }
  const std::vector<plat::JournalEntry>& scene_journal() const {
    return const_cast<Flight*>(this)->scene().journal().entries();
  }
  std::string View() {
    std::string view;
    for (const auto& e : scene().journal().entries())
      if (e.text.rfind("view ", 0) == 0) view = e.text.substr(5);
    return view;
  }
};

// The run-up, the gate on step 66 and the rings of the steered route, which
// every ending shares.
void ExpectRunUpAndRings(const Flight& f, int rings) {
  const Vec3 start{0.0f, 30.0f, 0.0f};  // where the level puts the flyer
  for (int k = 1; k < 30; ++k) ASSERT_EQ(f.rows[k].pos, start) << "step " << k;
  EXPECT_GT(f.rows[30].pos.z, f.rows[29].pos.z);
  EXPECT_EQ(f.First([](const Row& r) { return r.isRun; }), 30u);
  EXPECT_EQ(f.First([](const Row& r) { return r.flag == 1; }), 66u);
  const int64_t ringSteps[] = {166, 221, 268, 320};
  int seen = 0;
  for (const auto& e : f.scene_journal()) {
    if (e.text.rfind("removed Ring", 0) != 0) continue;
    ASSERT_LT(seen, rings) << e.text;
    EXPECT_EQ(e.text, "removed Ring" + std::to_string(seen + 1));
    EXPECT_EQ(e.step, ringSteps[seen]) << e.text;
    ++seen;
  }
  EXPECT_EQ(seen, rings);
  EXPECT_EQ(f.rows.back().ccount, std::min(rings, 3));
}

}  // namespace

TEST(WingSuitLevel, CrashOnTheRockThrowsTheFlyerAndDropsItsBombs) {
  Flight f("wingsuit_crash.txt");
  f.Frames(500);
  ExpectRunUpAndRings(f, 2);
  EXPECT_EQ(f.First([](const Row& r) { return r.isDead == 1; }), 246u);
  EXPECT_EQ(f.rows.back().pos, f.rows[246].pos);  // nothing moves it after the crash
  EXPECT_EQ(f.View(), "cam2");
  EXPECT_EQ(f.Journal("ragdoll Flyer"), 1);
  EXPECT_FALSE(f.Find("Roots/Torso")->Get<plat::RigidBody>()->isKinematic());
  EXPECT_EQ(f.Find("Roots")->parent(), nullptr);
  EXPECT_EQ(f.Find("Wings")->parent(), nullptr);
  // The two armed bombs fall; the third was never shown.
  for (const char* b : {"Bomb1", "Bomb2"}) {
    SceneObject* bomb = f.Find(b);
    EXPECT_TRUE(bomb->activeSelf()) << b;
    EXPECT_LT(bomb->position().y, f.rows[246].pos.y - 1.0f) << b;
  }
  EXPECT_FALSE(f.Find("Bomb3")->activeSelf());
  for (const char* t : {"Wings/t1", "Wings/t3", "Roots/s1"}) EXPECT_FALSE(f.Find(t)->activeSelf());
  EXPECT_TRUE(f.scene().log().lines().empty());
}

TEST(WingSuitLevel, GoalStartsTheSlowMotionFinaleAndTheFinishCutsToTheFinalView) {
  Flight f("wingsuit_goal.txt");
  f.Frames(800);
  ExpectRunUpAndRings(f, 4);
  EXPECT_EQ(f.Journal("spawned Ember"), 4);
  EXPECT_EQ(f.Journal("spawned Smokexxx"), 3);
  EXPECT_EQ(f.First([](const Row& r) { return r.isGoal == 1; }), 375u);
  EXPECT_EQ(f.rows[374].timeScale, 1.0f);
  EXPECT_EQ(f.rows[375].timeScale, 0.5f);
  EXPECT_EQ(f.rows[375].logLines, 2u);
  EXPECT_EQ(f.scene().log().lines()[0], "OOOOOOO");
  EXPECT_EQ(f.scene().log().lines()[1], "OOOOOOs");
  // The 80th finale flight step restores the time scale.
  EXPECT_EQ(f.First([](const Row& r) { return r.scount == 80; }), 455u);
  EXPECT_EQ(f.rows[454].timeScale, 0.5f);
  EXPECT_EQ(f.rows[455].timeScale, 1.0f);
  // The finish line is the second goal contact.
  EXPECT_EQ(f.First([](const Row& r) { return r.logLines == 4; }), 463u);
  ASSERT_EQ(f.scene().log().lines().size(), 4u);
  EXPECT_EQ(f.scene().log().lines()[3], "OOOOOOss");
  EXPECT_EQ(f.View(), "cam5");
  EXPECT_EQ(f.Journal("spawned Corex"), 0);
  EXPECT_TRUE(f.Find("Flyer/Roots/Bomb3")->activeSelf());
}

TEST(WingSuitLevel, GoalWithTheCoreRemovesTheBombsAndSetsOffTheHugeExplosion) {
  Flight f("wingsuit_core.txt");
  f.Until(450);
  ExpectRunUpAndRings(f, 4);
  ASSERT_EQ(f.First([](const Row& r) { return r.isGoal == 1; }), 375u);
  f.Frames(350);
  const size_t core = f.First([](const Row& r) { return r.ggcount == 1; });
  EXPECT_EQ(core, 386u);
  EXPECT_EQ(f.Journal("removed Flyer/Roots/Bomb"), 3);
  EXPECT_FALSE(f.w->Bomb1);
  for (size_t k = core; k < core + 19; ++k) ASSERT_EQ(f.rows[k].pos, f.rows[core].pos) << k;
  EXPECT_EQ(f.rows[core + 19].ggcount, 0);  // 20 reached on step 405: the explosion
  EXPECT_EQ(f.Journal("spawned Corex"), 1);
  EXPECT_EQ(f.Journal("spawned Explosionx"), 1);
  for (const auto& e : f.scene().journal().entries())
    if (e.text == "spawned Corex from Corex") {
      EXPECT_EQ(e.step, 405);
    }
  // Countdown steps do not count toward the 80 flight steps.
  EXPECT_EQ(f.First([](const Row& r) { return r.scount == 80; }), 455u + 19u);
  EXPECT_EQ(f.rows[474].timeScale, 1.0f);
  EXPECT_GT(f.rows.back().pos.z, f.rows[core].pos.z);
  EXPECT_EQ(f.scene().log().lines().back(), "OOOOOOss");
  EXPECT_EQ(f.View(), "cam5");
}

TEST(WingSuitLevel, CoreExplosionIsScaled180Times) {
  Flight f("wingsuit_core.txt");
  SceneObject* corex = nullptr;
  while (!corex && f.scene().frameCount() < 700) {
    f.Frames(1);
    for (SceneObject* o : f.scene().roots())
      if (o->name() == "Corex") corex = o;
  }
  ASSERT_NE(corex, nullptr);
  EXPECT_EQ(corex->localScale(), Vec3(180.0f, 180.0f, 180.0f));
  EXPECT_EQ(corex->position(), f.Find("Flyer")->position());
}

// The timeline as the runner's --trace prints it.
TEST(WingSuitLevel, TraceShowsRunUpLeapHangGlideAndTheVerticalCurve) {
  NEEDS_PROCESSES();
  const std::string out = testing_world::Shell(
      std::string(GAME_BINARY) +
      " --level wingsuit --headless --frames 200 --quiet --input " + game::DefaultAssetsDir() +
      "/scripts/wingsuit_goal.txt --trace Flyer:WingSuitMove.count,Flyer:WingSuitMove.flag,"
      "Flyer:WingSuitMove.gspeed,Flyer:WingSuitMove.isStay,Flyer:WingSuitMove.speed,Flyer.position "
      "2>/dev/null");
  std::istringstream in(out);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line,
            "step\tFlyer:WingSuitMove.count\tFlyer:WingSuitMove.flag\tFlyer:WingSuitMove.gspeed\t"
            "Flyer:WingSuitMove.isStay\tFlyer:WingSuitMove.speed\tFlyer.position");
  struct T {
    int count = 0, flag = 0, isStay = 0;
    float y = 0.0f, z = 0.0f;
  };
  std::vector<T> t(1);
  while (std::getline(in, line)) {
    std::vector<std::string> c;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) c.push_back(cell);
    ASSERT_EQ(c.size(), 7u) << line;
    T row;
    row.count = std::stoi(c[1]);
    row.flag = std::stoi(c[2]);
    row.isStay = std::stoi(c[4]);
    std::sscanf(c[6].c_str(), "(%*f, %f, %f)", &row.y, &row.z);
    t.push_back(row);
  }
  ASSERT_EQ(t.size(), 167u);  // 200 frames run 166 steps
  for (int k = 1; k < 30; ++k) ASSERT_EQ(t[k].z, 0.0f) << k;
  EXPECT_GT(t[30].z, 0.0f);  // running from the 30th step
  const int gate = 66;
  EXPECT_EQ(t[gate].flag, 1);
  EXPECT_EQ(t[gate].count, 0);
  for (int n = 1; n <= 60; ++n) {
    const T& now = t[gate + n];
    const T& before = t[gate + n - 1];
    SCOPED_TRACE(testing::Message() << "step " << n << " after the gate");
    ASSERT_EQ(now.count, n);
    const bool forward = n <= 9 || n >= 21;
    EXPECT_EQ(now.z > before.z, forward);
    if (n <= 19) EXPECT_GT(now.y, before.y);
    else if (n <= 53) EXPECT_LT(now.y, before.y);
    else EXPECT_EQ(now.y, before.y);
    EXPECT_EQ(now.isStay, n >= 53 ? 1 : 0);
  }
}

// The arrow keys fly the course as the stick does: the goal script with each
// stick push turned into keyboard axes ends in the very same state.
TEST(WingSuitLevel, ArrowKeysFlyTheCourseLikeTheStick) {
  std::ifstream file(game::DefaultAssetsDir() + "/scripts/wingsuit_goal.txt");
  std::string keys, line;
  while (std::getline(file, line)) {
    int frame = 0;
    float h = 0.0f, v = 0.0f;
    if (std::sscanf(line.c_str(), "%d joystick %f %f", &frame, &h, &v) == 3) {
      keys += std::to_string(frame) + " axis Horizontal " + std::to_string(h) + "\n";
      keys += std::to_string(frame) + " axis Vertical " + std::to_string(v) + "\n";
    } else {
      keys += line + "\n";
    }
  }
  ASSERT_NE(keys.find("axis Horizontal"), std::string::npos);
  Flight stick("wingsuit_goal.txt");
  testing_world::LevelPlay arrows("wingsuit", keys);
  stick.Frames(700);
  arrows.Frames(700);
  EXPECT_EQ(arrows.Find("Flyer")->position(), stick.Find("Flyer")->position());
  EXPECT_EQ(plat::StateHash(arrows.scene()), plat::StateHash(stick.scene()));
  EXPECT_EQ(arrows.scene().log().lines().size(), 4u);
}
