// Clips chosen by parameters pose the bones while the controller is enabled;
// IK pulls hands onto their goals; bones the simulation owns are left alone.

#include <gtest/gtest.h>

#include <memory>

#include "fixture.h"
#include "platform/assets/animation_reader.h"

using plat::SceneObject;
using plat::Vec3;
using testing_world::TestWorld;

namespace {

// The tests pose a small rig from this controller text, and the parser is also fed broken texts
// that it must refuse with a message. States are tried from the top and the first whose "when"
// holds wins, so "idle", which has no condition, must stay last as the fallback. The clips are
// chosen for easy arithmetic: "wave" turns Arm 90 degrees about z in 1 s, "hop" lifts Body by 1 in
// 0.5 s and then stops. "rightHand" names two bones, which makes a chain of one segment.
const char* kController = R"({
  "clips": {
    "idle": {"length": 1, "tracks": {"Arm": {"rotation": [[0, [0, 0, 0]], [1, [0, 0, 0]]]}}},
    "wave": {"length": 1, "tracks": {"Arm": {"rotation": [[0, [0, 0, 0]], [1, [0, 0, 90]]]}}},
    "hop": {"length": 0.5, "loop": false, "tracks": {"Body": {"position": [[0, [0, 0, 0]], [0.5, [0, 1, 0]]]}}}
  },
  "states": [
    {"clip": "hop", "when": {"Num": 2}},
    {"clip": "wave", "when": {"isDance": true}},
    {"clip": "idle"}
  ],
  "ik": {"leftHand": ["Upper", "Lower", "Hand"], "rightHand": ["Arm", "Tip"]}
})";

// Each Rig owns its world, so a test can build several without shared state. Body starts at the
// origin of Char, which lets the height from "hop" be read directly from its local y.
struct Rig {
  TestWorld w;
  SceneObject* root;
  SceneObject* arm;
  SceneObject* body;
  plat::Animator* anim;
  Rig() {
    auto data = std::make_shared<plat::AnimControllerData>();
    std::string err;
    EXPECT_TRUE(plat::ParseAnimController(kController, "test.json", *data, err)) << err;
    // The source ignores the name it is asked for, so any controller name yields this data.
    // Capturing the shared_ptr by value keeps the data alive after the constructor returns.
    w.scene.animations().SetSource(
        [data](const std::string&, std::string&) -> std::shared_ptr<const plat::AnimControllerData> {
          return data;
        });
    root = w.Add("Char");
    anim = root->AddComponent<plat::Animator>();
    anim->controller = "test";
    // Arm hangs from y = 1 and Tip lies 1 below it, so Tip rests at the origin and can reach any
    // point at distance 1 from (0, 1, 0).
    arm = w.Add("Arm", root, {0, 1, 0});
    w.Add("Tip", arm, {0, -1, 0});
    body = w.Add("Body", root);
    w.Register(root);
  }
};

}  // namespace

TEST(Animation, ParametersChooseTheClipAndTimeAdvancesBySpeed) {
  Rig r;
  r.w.Frame(0.1);
  EXPECT_EQ(r.anim->state(), "idle");
  r.anim->SetBool("isDance", true);
  r.anim->speed = 2.0f;
  r.w.Frame(0.1);  // entering a state starts its clip at 0
  EXPECT_EQ(r.anim->state(), "wave");
  r.w.Frame(0.1);  // 0.1 s at speed 2: a fifth of the way to 90 degrees
  EXPECT_NEAR(r.arm->localRotation().ToEuler().z, 18.0f, 1e-3f);
  r.anim->SetInteger("Num", 2);  // earlier states win
  // The first frame enters "hop" at 0 and the other nine add 0.2 s each, 1.8 s in all. A looping
  // clip would have wrapped to 0.3 s and left Body at 0.6.
  r.w.Frames(10, 0.1);
  EXPECT_EQ(r.anim->state(), "hop");
  EXPECT_NEAR(r.body->localPosition().y, 1.0f, 1e-5f);  // not looping: holds the end
}

TEST(Animation, DisabledControllersAndPhysicalBonesAreLeftToPhysics) {
  Rig r;
  r.anim->SetBool("isDance", true);
  r.w.Frame(0.1);
  r.anim->SetEnabled(false);
  plat::Quat before = r.arm->localRotation();
  // Had the clip kept running, these three frames would have turned Arm by 27 degrees.
  r.w.Frames(3, 0.1);
  EXPECT_EQ(r.arm->localRotation(), before);

  Rig p;
  auto* rb = p.arm->AddComponent<plat::RigidBody>();
  // A body that is not kinematic belongs to the simulation. Without that rule "wave" would have
  // brought Arm to 18 degrees by the third frame.
  rb->SetKinematic(false);
  p.anim->SetBool("isDance", true);
  p.w.Frames(3, 0.1);
  EXPECT_NEAR(p.arm->localRotation().ToEuler().z, 0.0f, 1e-4f);
}

TEST(Animation, IkReachesTheGoalByItsWeight) {
  // A straight two-bone arm along -y from the origin, each bone 1 long.
  Vec3 upper{0, 0, 0}, lower{0, -1, 0}, end{0, -2, 0};
  plat::Quat ur, lr;
  // The target is 1.5 from the shoulder, less than the full reach of 2, so the arm has to bend to
  // meet it.
  const Vec3 target{1.0f, -1.0f, 0.5f};
  plat::SolveTwoBoneIk(upper, lower, end, target, Vec3::Right(), ur, lr);
  Vec3 newLower = upper + ur * (lower - upper);
  // lr turns the original lower bone without ur, so it must hold that bone's whole rotation, not
  // one added on top of the upper bone's.
  Vec3 newEnd = newLower + lr * (end - lower);
  EXPECT_NEAR(plat::Distance(newEnd, target), 0.0f, 1e-3f);
  EXPECT_NEAR(plat::Distance(newLower, upper), 1.0f, 1e-4f);  // bones keep their length

  // One-bone chain through the controller, at half weight.
  Rig r;
  r.w.Frame(0.1);
  r.anim->SetIKPosition(plat::IkGoal::kRightHand, {1, 1, 0});
  r.anim->SetIKPositionWeight(plat::IkGoal::kRightHand, 1.0f);
  r.w.Frame(0.1);
  Vec3 tip = r.arm->TransformPoint({0, -1, 0});
  EXPECT_NEAR(plat::Distance(tip, {1, 1, 0}), 0.0f, 1e-4f);
  // "idle" resets Arm every frame, so the pull starts again from hanging straight down. Weight 0
  // would leave x at 0 and weight 1 would give 1; half of the 90 degree swing gives about 0.71,
  // inside the bounds below.
  r.anim->SetIKPositionWeight(plat::IkGoal::kRightHand, 0.5f);
  r.w.Frame(0.1);
  tip = r.arm->TransformPoint({0, -1, 0});
  EXPECT_GT(tip.x, 0.3f);
  EXPECT_LT(tip.x, 0.95f);
}

TEST(Animation, BadControllerFilesSayWhere) {
  struct Case {
    const char* text;
    const char* where;
  };
  for (Case c : {Case{"[", "malformed JSON"},
                 Case{R"({"clips": {"a": {"length": 0}}})", "clips/a/length"},
                 Case{R"({"clips": {"a": {"tracks": {"B": {"rotation": [[1, [0,0,0]], [0, [0,0,0]]]}}}}})",
                      "key times must not decrease"},
                 Case{R"({"states": [{"clip": "none"}]})", "states/0/clip"},
                 Case{R"({"clips": {"a": {}}, "states": [{"clip": "a", "when": {"x": 1.5}}]})",
                      "states/0/when/x"},
                 Case{R"({"ik": {"leftHand": ["only"]}})", "ik/leftHand"},
                 // Text from the file is escaped: one error, one line.
                 Case{R"({"clips": {"a\nb": 5}})", "clips/a\\nb: a clip is an object"},
                 Case{R"({"clips": {"a": {"length": 1e999}}})", "number overflow"},
                 // The level loader's checks and words: a number a float
                 // cannot hold used to turn into infinity here.
                 Case{R"({"clips": {"a": {"length": 1e39}}})",
                      "clips/a/length: expected number, got a number too large"},
                 Case{R"({"clips": {"a": {"tracks": {"B": {"position": [[0, [0, 1e39, 0]]]}}}}})",
                      "clips/a/tracks/B/position: key [0]: expected vector [x, y, z], got array "
                      "with a number too large at [1]"},
                 Case{R"({"clips": {"a": {"tracks": {"B": {"rotation": [[1e39, [0, 0, 0]]]}}}}})",
                      "clips/a/tracks/B/rotation: key [0]: time: expected number, got a number too "
                      "large"},
                 Case{R"({"clips": {"a": {"tracks": {"B": {"rotation": [[-5, [0, 0, 0]]]}}}}})",
                      "clips/a/tracks/B/rotation: key [0]: time -5 is below 0: a clip's time runs "
                      "from 0"},
                 Case{R"({"clips": {"a": {}}, "states": [{"clip": "a", "when": {"n": 4294967296}}]})",
                      "states/0/when/n: expected integer, got an integer out of range"},
                 Case{R"({"clips": {"a": {}, "a": {}}})", "x.json:1:21: duplicate key \"a\""}}) {
    // Fresh data and a fresh message for each case, so no error text can carry over from the one
    // before.
    plat::AnimControllerData d;
    std::string err;
    EXPECT_FALSE(plat::ParseAnimController(c.text, "x.json", d, err)) << c.text;
    EXPECT_NE(err.find(c.where), std::string::npos) << err;
    // rfind with position 0 can match only at the start, so this checks that the message opens
    // with the file name.
    EXPECT_EQ(err.rfind("x.json:", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
  }
}
