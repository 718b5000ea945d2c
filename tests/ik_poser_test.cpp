// The four IK posers on a bare character: which goals each one pins or lets
// go for each flag, what a missing target does, and goals that follow a
// moving target.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/asset_files.h"
#include "characters/ik_posers.h"
#include "fixture.h"
#include "level_play.h"
#include "levels/game_types.h"
#include "platform/assets/scene_loader.h"
#include "platform/scene/runtime.h"

using plat::IkGoal;
using plat::SceneObject;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

constexpr float kUntouched = 0.5f;  // a weight no poser writes

// Sets a target field by its declared name: the targets are private and,
// in a level, set by the scene file.
void SetRef(plat::Component* c, const char* name, SceneObject* o) {
  plat::Fields f;
  c->DeclareFields(f);
  plat::FieldInfo* info = f.Find(name);
  ASSERT_NE(info, nullptr) << name;
  *static_cast<plat::ObjectRef*>(info->ptr) = plat::ObjectRef(o);
}

struct Rig {
  TestWorld w;
  SceneObject* man = w.Add("Man");
  plat::Animator* anim = man->AddComponent<plat::Animator>();
  SceneObject* targets[4];  // left hand, right hand, left foot, right foot

  Rig() {
    const char* names[4] = {"HandTargetL", "HandTargetR", "FootTargetL", "FootTargetR"};
    for (int g = 0; g < 4; ++g) {
      targets[g] = w.Add(names[g], nullptr, {float(g) + 1.0f, 2.0f * float(g), -1.0f});
      targets[g]->SetRotation(plat::Quat::Euler(0.0f, 30.0f * float(g + 1), 0.0f));
      auto& goal = anim->goal(static_cast<IkGoal>(g));
      goal.positionWeight = goal.rotationWeight = kUntouched;
    }
  }
  template <class P>
  P* Poser(int32_t flag) {
    P* p = man->AddComponent<P>();
    p->flag = flag;
    SetRef(p, "ArmIKTargetL", targets[0]);
    SetRef(p, "ArmIKTargetR", targets[1]);
    if constexpr (std::is_same_v<P, game::IKBanana>) {
      SetRef(p, "FootIKTargetL", targets[2]);
      SetRef(p, "FootIKTargetR", targets[3]);
    }
    return p;
  }
  // Per goal: 'P' pinned to its target, 'R' released, '-' untouched.
  std::string Goals() const {
    std::string s;
    for (int g = 0; g < 4; ++g) {
      const plat::IkGoalState& goal = anim->goal(static_cast<IkGoal>(g));
      if (goal.positionWeight == 1.0f && goal.rotationWeight == 1.0f &&
          goal.position == targets[g]->position() && goal.rotation == targets[g]->rotation())
        s += 'P';
      else if (goal.positionWeight == 0.0f && goal.rotationWeight == 0.0f)
        s += 'R';
      else if (goal.positionWeight == kUntouched && goal.rotationWeight == kUntouched)
        s += '-';
      else
        s += '?';
    }
    return s;
  }
};

template <class P>
std::string PoseOnce(int32_t flag, const char* missing = nullptr) {
  Rig r;
  P* p = r.Poser<P>(flag);
  if (missing) SetRef(p, missing, nullptr);
  r.w.Frame();
  EXPECT_EQ(p->rate, 0.0f);
  return r.Goals();
}

}  // namespace

TEST(IKPosers, EachPinsItsGoalsOrLetsGoAsItsFlagSays) {
  struct Case {
    const char* what;
    std::string (*pose)(int32_t, const char*);
    int32_t flag;
    const char* goals;  // left hand, right hand, left foot, right foot
  };
  const Case cases[] = {
      {"IKBanana posing", PoseOnce<game::IKBanana>, 0, "PPPP"},
      {"IKBanana released: the feet are left alone", PoseOnce<game::IKBanana>, 3, "RR--"},
      {"IKController posing", PoseOnce<game::IKController>, 0, "PP--"},
      {"IKController released", PoseOnce<game::IKController>, 1, "RR--"},
      {"IKControllerx posing", PoseOnce<game::IKControllerx>, 0, "P---"},
      {"IKControllerx released", PoseOnce<game::IKControllerx>, 1, "R---"},
      {"IKParent takes hold only at 1", PoseOnce<game::IKParent>, 1, "PP--"},
      {"IKParent at 0", PoseOnce<game::IKParent>, 0, "RR--"},
      {"IKParent at 2", PoseOnce<game::IKParent>, 2, "RR--"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pose(c.flag, nullptr), c.goals) << c.what;
}

TEST(IKPosers, AMissingTestedTargetSetsNothingWhileReleasingStillWorks) {
  struct Case {
    const char* what;
    std::string (*pose)(int32_t, const char*);
    int32_t flag;
    const char* missing;
    const char* goals;
  };
  const Case cases[] = {
      {"IKBanana without its right hand", PoseOnce<game::IKBanana>, 0, "ArmIKTargetR", "----"},
      {"IKBanana without its left hand", PoseOnce<game::IKBanana>, 0, "ArmIKTargetL", "----"},
      {"IKController without its right hand", PoseOnce<game::IKController>, 0, "ArmIKTargetR", "----"},
      {"IKController without its left hand", PoseOnce<game::IKController>, 0, "ArmIKTargetL", "----"},
      {"IKControllerx never needs its right target", PoseOnce<game::IKControllerx>, 0, "ArmIKTargetR",
       "P---"},
      {"IKControllerx without its left hand", PoseOnce<game::IKControllerx>, 0, "ArmIKTargetL", "----"},
      {"IKParent without its left hand", PoseOnce<game::IKParent>, 1, "ArmIKTargetL", "----"},
      // The right target is not tested first; gone, its hand is released
      // instead of being pulled to a stale point.
      {"IKParent without its right hand", PoseOnce<game::IKParent>, 1, "ArmIKTargetR", "PR--"},
      {"released IKBanana needs no target", PoseOnce<game::IKBanana>, 1, "ArmIKTargetR", "RR--"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pose(c.flag, c.missing), c.goals) << c.what;
}

TEST(IKPosers, GoalsFollowAMovingTargetAndOnlyTheIkPassSetsThem) {
  Rig r;
  auto* p = r.Poser<game::IKControllerx>(0);
  r.w.Steps(3);  // physics steps alone never pose
  EXPECT_EQ(r.Goals(), "----");
  r.w.Frame();
  EXPECT_EQ(r.Goals(), "P---");
  r.targets[0]->SetPosition({5.0f, 6.0f, 7.0f});
  r.w.Frame();
  EXPECT_EQ(r.anim->goal(IkGoal::kLeftHand).position, Vec3(5.0f, 6.0f, 7.0f));
  // The target destroyed mid-level: the hand keeps its last goal, no crash.
  r.w.scene.Destroy(r.targets[0]);
  r.w.Frame();
  r.w.Frame();
  EXPECT_EQ(r.anim->goal(IkGoal::kLeftHand).position, Vec3(5.0f, 6.0f, 7.0f));
  p->flag = 1;
  r.w.Frame();
  EXPECT_EQ(r.Goals().substr(0, 1), "R");
}

// The game's people (templates/Person.json) under the humanoid clip set:
// with IKParent taking hold, both hands land on their targets; let go, the
// clip has them again.
TEST(IKPosers, APersonsHandsReachTheirTargetsAndComeBackWhenReleased) {
  testing_world::LevelPlay p("door", "");
  plat::Scene& s = p.scene();
  SceneObject* person = s.Spawn("Person", {10, 0, 10});
  ASSERT_NE(person, nullptr);
  auto* anim = person->AddComponent<plat::Animator>();
  anim->controller = "humanoid";
  auto* parent = person->AddComponent<game::IKParent>();
  SceneObject* left = s.CreateObject("HoldL");
  SceneObject* right = s.CreateObject("HoldR");
  left->SetPosition({9.6f, 1.3f, 10.4f});  // in front of each shoulder, within reach
  right->SetPosition({10.4f, 1.2f, 10.35f});
  SetRef(parent, "ArmIKTargetL", left);
  SetRef(parent, "ArmIKTargetR", right);
  SceneObject* handL = s.FindByPath("Person/ArmL/ForeArmL/HandL");
  SceneObject* handR = s.FindByPath("Person/ArmR/ForeArmR/HandR");
  ASSERT_NE(handL, nullptr);
  ASSERT_NE(handR, nullptr);
  p.Frames(2);
  const float restL = plat::Distance(handL->position(), left->position());
  EXPECT_GT(restL, 0.2f);  // released (flag 0): the hands hang by the sides
  parent->flag = 1;
  p.Frames(1);
  EXPECT_LT(plat::Distance(handL->position(), left->position()), 0.01f);
  EXPECT_LT(plat::Distance(handR->position(), right->position()), 0.01f);
  parent->flag = 0;
  p.Frames(1);
  EXPECT_GT(plat::Distance(handL->position(), left->position()), 0.2f);
  // The forearm the clip never turns is back at rest, not left bent.
  EXPECT_LT(plat::Angle(handL->parent()->localRotation(), plat::Quat::Euler(-15, 0, 0)), 1e-3f);
}

TEST(IKPosers, AScenePoserMayLeaveOutTheTargetsItTests) {
  // From a scene file: the targets a poser tests for missing may be left
  // out (it then sets nothing, and a released poser needs none); one it uses
  // untested is required once the ones tested before it are given.
  struct Case {
    const char* poser;
    int flag;
    const char* targets;  // the poser's fields, as the file writes them
    const char* goals;    // as Rig::Goals writes them, or the load's error
  };
  const Case cases[] = {
      {"IKBanana", 0, "", "----"},
      {"IKBanana", 0, R"(, "ArmIKTargetR": "R")", "----"},
      {"IKBanana", 1, "", "RR--"},
      {"IKBanana", 0, R"(, "ArmIKTargetR": "R", "ArmIKTargetL": "L", "FootIKTargetR": "FR", "FootIKTargetL": "FL")",
       "PPPP"},
      {"IKBanana", 1, R"(, "ArmIKTargetR": "R", "ArmIKTargetL": "L")",
       "levels/ik.json: Man: IKBanana.FootIKTargetR: required reference is not set (needed once "
       "ArmIKTargetR and ArmIKTargetL are set)"},
      {"IKController", 0, R"(, "ArmIKTargetL": "L")", "----"},
      {"IKController", 1, "", "RR--"},
      {"IKControllerx", 0, "", "----"},
      {"IKParent", 1, "", "----"},
      {"IKParent", 1, R"(, "ArmIKTargetR": "R")", "----"},
      {"IKParent", 0, "", "RR--"},
      {"IKParent", 0, R"(, "ArmIKTargetL": "L")",
       "levels/ik.json: Man: IKParent.ArmIKTargetR: required reference is not set (needed once "
       "ArmIKTargetL is set)"},
  };
  const plat::Registry registry = game::MakeRegistry();
  plat::SceneLoader loader(registry, game::OpenAssets(game::DefaultAssetsDir()));
  for (const Case& c : cases) {
    const std::string what = std::string(c.poser) + " flag " + std::to_string(c.flag) + c.targets;
    const std::string level =
        R"({"objects": [{"name": "Camera", "components": [{"type": "Camera"}]},
            {"name": "L", "position": [1, 0, -1]}, {"name": "R", "position": [2, 2, -1]},
            {"name": "FL", "position": [3, 4, -1]}, {"name": "FR", "position": [4, 6, -1]},
            {"name": "Man", "components": [{"type": "Animator"},
              {"type": ")" + std::string(c.poser) + R"(", "flag": )" + std::to_string(c.flag) +
        c.targets + "}]}]}";
    plat::Scene scene{plat::SceneSettings{}};
    std::string error;
    if (!loader.LoadLevelText("ik", level, scene, error)) {
      EXPECT_EQ(error, c.goals) << what;
      continue;
    }
    auto* anim = scene.FindByPath("Man")->Get<plat::Animator>();
    const char* names[4] = {"L", "R", "FL", "FR"};
    for (int g = 0; g < 4; ++g) {
      auto& goal = anim->goal(static_cast<IkGoal>(g));
      goal.positionWeight = goal.rotationWeight = kUntouched;
    }
    plat::Runtime runtime(scene);
    plat::RawInput raw;
    runtime.Frame(1.0 / 60.0, raw);
    std::string goals;
    for (int g = 0; g < 4; ++g) {
      const plat::IkGoalState& goal = anim->goal(static_cast<IkGoal>(g));
      const SceneObject* t = scene.FindByPath(names[g]);
      if (goal.positionWeight == 1.0f && goal.rotationWeight == 1.0f && goal.position == t->position())
        goals += 'P';
      else if (goal.positionWeight == 0.0f && goal.rotationWeight == 0.0f)
        goals += 'R';
      else if (goal.positionWeight == kUntouched && goal.rotationWeight == kUntouched)
        goals += '-';
      else
        goals += '?';
    }
    EXPECT_EQ(goals, c.goals) << what;
  }
}
