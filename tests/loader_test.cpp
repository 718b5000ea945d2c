// Scene files in and state out: what the loader accepts, the one-line error
// for each kind of bad file, templates and their overrides, asset name
// safety, and the dump and trace formats.

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <limits>

#include "app/asset_files.h"
#include "app/session.h"
#include "platform/assets/assets.h"
#include "platform/scene/components.h"
#include "platform/scene/physics.h"
#include "platform/scene/registry.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/assets/scene_loader.h"
#include "platform/assets/state_dump.h"
#include "tests/target.h"

namespace fs = std::filesystem;
using plat::Quat;
using plat::SceneObject;
using plat::Vec3;

namespace {

// A field of every kind, so each kind's reading and dumping is exercised.
class Probe : public plat::Behaviour {
  PLAT_COMPONENT(Probe)
 public:
  // The defaults here are what a component keeps when its scene entry leaves the field out, so an
  // expected value in a test should differ from its default; otherwise the test could not tell a
  // field that was read from one that was skipped.
  int32_t count = 0;
  float speed = 1.0f;
  bool flag = false;
  std::string label;
  plat::Vec2 anchor;
  Vec3 offset;
  Quat turn;
  plat::Material look;
  plat::ObjectRef target;
  // An ObjectRef holds the object its path names, while a CompRef is written as the same kind of
  // path but resolves to the component on that object. A path to an object without a RigidBody
  // therefore fails the load with "has no RigidBody".
  plat::CompRef<plat::RigidBody> body;
  std::vector<plat::ObjectRef> items;
  std::vector<plat::CompRef<plat::RigidBody>> bodies;
  std::map<std::string, bool> switches;
  std::map<std::string, int32_t> counters;
  // Stands for state that belongs to the running game: a scene file that sets it is refused, yet
  // the dump still shows it.
  int32_t seen = 0;

  // The quoted names are shared with the test data. They are the keys a Probe takes in a scene
  // file, the part after the dot in errors such as "Ball: Probe.count", and the keys of the state
  // dump. Renaming one means changing the data files, the expected errors and the dump checks with
  // it.
  void DeclareFields(plat::Fields& f) override {
    f.Add("count", count);
    // A value under the minimum is raised to it rather than refused, which is why the garage level
    // loads with speed 0. There is no upper bound, and the test that loads the largest float into
    // this field depends on that.
    f.Add("speed", speed).Min(0.0f);
    f.Add("flag", flag);
    f.Add("label", label);
    f.Add("anchor", anchor);
    f.Add("offset", offset);
    f.Add("turn", turn);
    f.Add("look", look);
    f.Add("target", target);
    f.Add("body", body);
    f.Add("items", items);
    f.Add("bodies", bodies);
    f.Add("switches", switches);
    f.Add("counters", counters);
    f.Add("seen", seen).Runtime();
  }
};

// A behaviour that cannot work without its rider's body.
class Needy : public plat::Behaviour {
  PLAT_COMPONENT(Needy)
 public:
  plat::ObjectRef rider;
  void DeclareFields(plat::Fields& f) override {
    // The two conditions fail separately. Leaving rider out and writing null both give "required
    // reference is not set", while naming an object that lacks a RigidBody gives "which this
    // reference needs".
    f.Add("rider", rider).Required().Needs<plat::RigidBody>();
  }
};

// Both test behaviours have to be added here, since a type the registry does not know makes a
// level fail with "unknown component type". Each caller gets a registry of its own, so tests share
// no registrations.
plat::Registry MakeRegistry() {
  plat::Registry r;
  plat::RegisterPlatformComponents(r);
  r.Add<Probe>();
  r.Add<Needy>();
  return r;
}

// Each folder under the data directory, such as game, bad, fanout and listing, serves as a
// complete assets folder, so the result is usually handed to OpenAssets as the root. Level names
// are then resolved inside it.
std::string Data(const std::string& sub) { return std::string(TESTS_DATA_DIR) + "/" + sub; }

// An assets folder of its own for cases that need files made on the spot.
class TempAssets {
 public:
  // The process tag keeps test processes running at the same time apart, and the counter keeps
  // folders within one process apart, so two instances alive together do not write over each
  // other. Only levels and templates are created here; a test that needs another folder, such as
  // animations, makes it itself.
  TempAssets() {
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("loader_test_" + test_target::ProcessTag() + "_" + std::to_string(counter++));
    fs::create_directories(root_ / "levels");
    fs::create_directories(root_ / "templates");
  }
  // The overload taking an error code is used so that a failed removal does not throw out of a
  // destructor, which would end the whole test program.
  ~TempAssets() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  // Replaces the file if it exists, which lets a loop reuse one name for many cases. The stream is
  // a temporary, so it is flushed and closed by the end of the statement and a load on the next
  // line sees the full text. The folder in rel must already exist.
  void Write(const std::string& rel, const std::string& text) const {
    std::ofstream(root_ / rel) << text;
  }
  std::string root() const { return root_.string(); }

 private:
  fs::path root_;
};

// One load attempt with everything it needs, kept alive together so a test can go on using the
// scene and the loader afterwards. Members are initialised in declaration order, so registry must
// stay above loader, whose construction takes it.
struct Loaded {
  plat::Registry registry = MakeRegistry();
  plat::SceneLoader loader;
  plat::Scene scene{plat::SceneSettings{}};
  std::string error;
  bool ok = false;

  // Loading happens in the constructor and a failure is only recorded, not asserted, because many
  // tests expect one. Tests of good files should check ok first and print error, or later lookups
  // will work on a scene that did not load.
  Loaded(const std::string& assets, const std::string& level) : loader(registry, game::OpenAssets(assets)) {
    ok = loader.LoadLevel(level, scene, error);
  }
  SceneObject* At(const std::string& path) { return scene.FindByPath(path); }
  // Gives null when the path names no object, so a test can tell a missing object from a wrong
  // value only by checking the pointer. Callers that use the result directly rely on an earlier
  // check that the level loaded.
  template <class T>
  T* Get(const std::string& path) {
    SceneObject* o = At(path);
    return o ? o->Get<T>() : nullptr;
  }
};

// For positions worked out through parent transforms, where rotation and scale leave rounding
// behind. Values taken straight from a file are compared exactly instead.
void ExpectNear(const Vec3& got, const Vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-5f);
  EXPECT_NEAR(got.y, want.y, 1e-5f);
  EXPECT_NEAR(got.z, want.z, 1e-5f);
}

// --- a good level

TEST(SceneLoader, LoadsObjectsTransformsAndEveryFieldKind) {
  Loaded l(Data("game"), "garage");
  ASSERT_TRUE(l.ok) << l.error;

  ASSERT_EQ(l.scene.roots().size(), 3u);
  EXPECT_EQ(l.scene.roots()[0]->name(), "Ground");
  EXPECT_EQ(l.scene.sky(), (plat::Material{"dusk", {0.5f, 0.7f, 1.0f}, "clouds"}));

  SceneObject* car = l.At("Car");
  ASSERT_NE(car, nullptr);
  EXPECT_EQ(car->tag(), "Vehicle");
  EXPECT_EQ(car->localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(car->localRotation(), Quat::Euler(0, 90, 0));
  EXPECT_EQ(car->localScale(), Vec3(2, 2, 2));
  EXPECT_FALSE(l.At("Hidden")->activeSelf());
  ASSERT_EQ(car->children().size(), 2u);  // duplicate sibling names are fine
  EXPECT_EQ(car->children()[1]->localRotation(), Quat::Euler(90, 0, 0));
  // World position, unlike the local values above. The car sits at (1, 2, 3), turned 90 degrees
  // about y and scaled by 2. The turn leaves the y axis alone, so the wheel's world offset of (0,
  // -2, 0) comes from a local offset of (0, -1, 0) doubled by the scale.
  ExpectNear(car->children()[0]->position(), Vec3(1, 0, 3));

  auto* rb = car->Get<plat::RigidBody>();
  // Exact equality is intended: the number in the file must become the same float as the literal,
  // with no second rounding on the way.
  EXPECT_EQ(rb->mass, 5.85f);
  EXPECT_TRUE(rb->isKinematic());

  auto* p = car->Get<Probe>();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->count, -3);
  EXPECT_EQ(p->speed, 0.0f);  // raised to its minimum
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->label, "vroom");
  EXPECT_EQ(p->anchor, plat::Vec2(0.25f, 0.75f));
  EXPECT_EQ(p->offset, Vec3(1, 2, 3));
  EXPECT_EQ(p->turn, Quat(0, 0, 0.6f, 0.8f));
  EXPECT_EQ(p->look, (plat::Material{"paint", {1, 0, 0}, ""}));
  SceneObject* firstWheel = car->children()[0];
  EXPECT_EQ(p->target.Get(), firstWheel);  // a path names the first of same-named siblings
  EXPECT_EQ(p->body.Get(), rb);
  ASSERT_EQ(p->items.size(), 3u);
  EXPECT_EQ(p->items[0].Get(), l.At("Ground"));
  // A null entry in a list is kept as an unset reference instead of being dropped, so the entries
  // after it hold their positions and the list still has three.
  EXPECT_FALSE(p->items[1].IsSet());
  EXPECT_EQ(p->items[2].Get(), firstWheel);
  ASSERT_EQ(p->bodies.size(), 2u);
  EXPECT_EQ(p->bodies[0].Get(), rb);
  EXPECT_EQ(p->bodies[1].Get(), firstWheel->Get<plat::RigidBody>());
  EXPECT_EQ(p->switches, (std::map<std::string, bool>{{"lights", true}}));
  EXPECT_EQ(p->counters, (std::map<std::string, int32_t>{{"laps", 3}}));
}

TEST(SceneLoader, TemplatesNestWithOverridesAndReferencesAcrossTheBoundary) {
  Loaded l(Data("game"), "stunt");
  ASSERT_TRUE(l.ok) << l.error;

  SceneObject* bike = l.At("Bike1");
  ASSERT_NE(bike, nullptr);
  EXPECT_EQ(bike->localPosition(), Vec3(0, 1, 0));
  // Instance overrides reach the template's own root as well as its descendants; this mass is also
  // the starting point for the hash test further down.
  EXPECT_EQ(bike->Get<plat::RigidBody>()->mass, 100.0f);
  ASSERT_NE(l.At("Bike1/Flag"), nullptr);  // a child added by the instance

  SceneObject* rider = l.At("Bike1/Rider");
  SceneObject* head = l.At("Bike1/Rider/Head");
  ASSERT_NE(rider, nullptr);
  ASSERT_NE(head, nullptr);
  // Rider says 5, Bike overrides to 3, the level to 2: the outermost wins.
  EXPECT_EQ(head->Get<plat::RigidBody>()->mass, 2.0f);
  // Paths inside a template are relative to its own root...
  EXPECT_EQ(rider->Get<Needy>()->rider.Get(), head);
  // ...paths in an override to the root of the file that wrote it...
  EXPECT_EQ(head->Get<Probe>()->target.Get(), bike);
  EXPECT_EQ(head->Get<Probe>()->body.Get(), bike->Get<plat::RigidBody>());
  // ...and the level reaches into instances by their level path.
  auto* judge = l.Get<Probe>("Judge");
  // Judge lies outside the instance, so its references can be bound only once the objects built
  // from the templates exist. The body path leads to the Rider object, whose RigidBody is a
  // different one from the Head's.
  EXPECT_EQ(judge->target.Get(), head);
  EXPECT_EQ(judge->body.Get(), rider->Get<plat::RigidBody>());
}

TEST(SceneLoader, SpawnBuildsAFreshInstanceEveryTime) {
  Loaded l(Data("game"), "stunt");
  ASSERT_TRUE(l.ok) << l.error;

  SceneObject* a = l.scene.Spawn("Bike", Vec3(5, 0, 0));
  ASSERT_NE(a, nullptr);
  // Goes down by child index, rider first and then head, because a path names only the first of
  // same-named siblings and could not tell one spawn from another.
  SceneObject* aHead = a->children()[0]->children()[0];
  aHead->Get<plat::RigidBody>()->mass = 42.0f;  // must not leak into the next spawn

  SceneObject* b = l.scene.Spawn("Bike", Vec3(-5, 0, 0), Quat::Euler(0, 180, 0));
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  EXPECT_EQ(b->position(), Vec3(-5, 0, 0));
  SceneObject* bRider = b->children()[0];
  SceneObject* bHead = bRider->children()[0];
  // The Bike1 instance in the level has mass 2 here because of the level's override. That override
  // belongs to the one instance, so a spawn from the template gets 3, and the 42 written into the
  // first spawn must not appear either.
  EXPECT_EQ(bHead->Get<plat::RigidBody>()->mass, 3.0f);  // the Bike template's own override
  // References bind inside each instance, not to the level's copy or the first spawn.
  EXPECT_EQ(bRider->Get<Needy>()->rider.Get(), bHead);
  EXPECT_EQ(bHead->Get<Probe>()->target.Get(), b);
  EXPECT_EQ(a->children()[0]->Get<Needy>()->rider.Get(), aHead);
}

TEST(SceneLoader, FailedSpawnLeavesNothingBehind) {
  plat::Registry registry = MakeRegistry();
  plat::SceneLoader loader(registry, game::OpenAssets(Data("bad")));
  plat::Scene scene{plat::SceneSettings{}};
  std::string error;
  // The template's text is well formed and its objects can be described; only binding the
  // reference fails. That makes it the case where a half-built instance could be left in the
  // scene. The error path starts at D, the template's root, as there is no level object around it.
  EXPECT_EQ(loader.Instantiate(scene, "Dangling", error), nullptr);
  EXPECT_EQ(error,
            "templates/Dangling.json: D/Head: Probe.target: reference to nothing: no object at "
            "\"Tail\" from the template root");
  plat::Runtime runtime(scene);
  // The roots are checked after a zero-length frame rather than straight after the call, so the
  // check also covers anything a frame would still bring in or clear away.
  runtime.Frame(0.0, plat::RawInput{});
  EXPECT_TRUE(scene.roots().empty());

  EXPECT_EQ(loader.Instantiate(scene, "Nope", error), nullptr);
  EXPECT_EQ(error, "unknown template \"Nope\" (templates/Nope.json: file not found)");
  // The target of this name lies outside the templates folder. The message has to be the one about
  // the name itself, showing that the refusal comes from the name check and not from a failed file
  // lookup.
  EXPECT_EQ(loader.Instantiate(scene, "../levels/garage", error), nullptr);
  EXPECT_NE(error.find("bad template name"), std::string::npos) << error;
}

// --- one line for each kind of bad file

// An input (a level name, a file's text, trace columns) and the error it must give.
struct BadCase {
  // Plain C strings, so an input ends at its first zero byte. Cases that need a zero byte, or text
  // put together at run time, use pairs of std::string instead.
  const char* input;
  const char* error;
};

TEST(SceneLoader, EachBadFileGivesOneLineNamingFileObjectAndField) {
  // Each input is a level in the bad folder, and the whole message is compared, so rewording an
  // error means editing this table. The prefix names the file that holds the mistake, which may be
  // a template the level places: template_loop reports templates/Loop.json. Objects appear by
  // index, as in objects[0], for mistakes in their own keys, and by name for mistakes in their
  // components.
  const BadCase cases[] = {
      {"nope", "levels/nope.json: file not found"},
      {"not_object", "levels/not_object.json: expected an object, got array of 2"},
      {"unknown_top_key", "levels/unknown_top_key.json: objetcs: unknown key"},
      {"missing_name", "levels/missing_name.json: objects[0]: name: missing"},
      {"unknown_object_key", "levels/unknown_object_key.json: objects[0]: positon: unknown key"},
      {"unknown_type", "levels/unknown_type.json: Ball: Rigidbdy: unknown component type"},
      {"unknown_field",
       "levels/unknown_field.json: Ball: Needy.ridr: unknown field (Needy has: rider)"},
      {"runtime_field",
       "levels/runtime_field.json: Ball: Probe.seen: set by the game while it runs; a scene file "
       "may not set it"},
      {"wrong_int", "levels/wrong_int.json: Ball: Probe.count: expected integer, got number"},
      {"wrong_int_range",
       "levels/wrong_int_range.json: Ball: Probe.count: expected integer, got an integer out of "
       "range"},
      {"wrong_float", "levels/wrong_float.json: Ball: Probe.speed: expected number, got string"},
      {"wrong_bool", "levels/wrong_bool.json: Ball: Probe.flag: expected boolean, got integer"},
      {"wrong_vec2",
       "levels/wrong_vec2.json: Ball: Probe.anchor: expected 2D vector [x, y], got array of 1"},
      {"wrong_vec3",
       "levels/wrong_vec3.json: Ball: position: expected vector [x, y, z], got array with string "
       "at [1]"},
      {"wrong_quat",
       "levels/wrong_quat.json: Ball: Probe.turn: expected rotation ([x, y, z] in degrees or "
       "{\"quat\": [x, y, z, w]}), got {\"quat\": array of 3}"},
      {"wrong_material", "levels/wrong_material.json: Ball: Probe.look.colour: unknown key"},
      {"wrong_ref",
       "levels/wrong_ref.json: Ball: Probe.target: expected object reference (a path or null), got "
       "integer"},
      {"wrong_list",
       "levels/wrong_list.json: Ball: Probe.items: expected list of object references (an array of "
       "paths), got string"},
      {"wrong_map",
       "levels/wrong_map.json: Ball: Probe.counters.laps: expected integer, got boolean"},
      {"dangling_ref",
       "levels/dangling_ref.json: Car/Ball: Probe.target: reference to nothing: no object at "
       "\"Car/Wheel\""},
      {"dangling_in_list",
       "levels/dangling_in_list.json: Ball: Probe.items: reference to nothing: no object at "
       "\"Bal\""},
      {"required_missing",
       "levels/required_missing.json: Ball: Needy.rider: required reference is not set"},
      {"required_null",
       "levels/required_null.json: Ball: Needy.rider: required reference is not set"},
      {"needs_missing",
       "levels/needs_missing.json: Ball: Needy.rider: \"Seat\" has no RigidBody, which this "
       "reference needs"},
      {"component_missing",
       "levels/component_missing.json: Ball: Probe.body: \"Seat\" has no RigidBody"},
      {"unknown_template",
       "levels/unknown_template.json: Thing: template: unknown template \"Nope\" "
       "(templates/Nope.json: file not "
       "found)"},
      {"bad_template_name",
       "levels/bad_template_name.json: Thing: template: bad template name "
       "\"../levels/unknown_type\": use "
       "letters, digits, '_', ' ', '.' and '-', not starting with '.' and without \"..\""},
      {"template_loop",
       "templates/Loop.json: Loop/Again: template: template \"Loop\" contains itself: Loop -> "
       "Loop"},
      {"template_dangling",
       "templates/Dangling.json: D1/Head: Probe.target: reference to nothing: no object at "
       "\"Tail\" from the "
       "template root"},
      {"instance_components",
       "levels/instance_components.json: objects[0]: components: a template instance cannot add "
       "components; "
       "add a child object or change the template"},
      {"override_no_object",
       "levels/override_no_object.json: P: overrides[\"Nose:RigidBody.mass\"]: no object \"Nose\" "
       "in the instance"},
      {"override_no_component",
       "levels/override_no_component.json: P: overrides[\"Camera.fieldOfView\"]: no Camera on "
       "\"P\""},
      {"override_bad_key",
       "levels/override_bad_key.json: P: overrides[\"mass\"]: expected \"path:Component.field\" or "
       "\"Component.field\""},
      {"override_wrong_type",
       "levels/override_wrong_type.json: P: overrides[\"RigidBody.mass\"]: expected number, got "
       "string"},
      {"override_no_template",
       "levels/override_no_template.json: objects[0]: overrides: only a template instance takes "
       "overrides"},
      {"number_overflow",
       "levels/number_overflow.json: malformed JSON: number overflow parsing '3.4e388'"},
      // The last value used to win without a word.
      {"duplicate_key",
       "levels/duplicate_key.json:4:6: duplicate key \"position\": a key may appear only once in "
       "an object"},
  };
  for (const BadCase& c : cases) {
    // A new loader and scene for each case, so nothing left by one bad file can affect the next.
    // The level name is printed on failure because the loop shares one line number.
    Loaded l(Data("bad"), c.input);
    EXPECT_FALSE(l.ok) << c.input;
    EXPECT_EQ(l.error, c.error) << c.input;
  }
}

TEST(SceneLoader, MalformedJsonPointsAtLineAndColumn) {
  Loaded l(Data("bad"), "malformed");
  EXPECT_FALSE(l.ok);
  // The stray comma is on line 2, column 19.
  EXPECT_EQ(l.error.rfind("levels/malformed.json:2:19: malformed JSON: ", 0), 0u) << l.error;
  // The parser's own text makes up the rest of the message, so it is checked only for staying on
  // one line and its wording is not pinned.
  EXPECT_EQ(l.error.find('\n'), std::string::npos);

  Loaded t(Data("bad"), "template_malformed");
  EXPECT_FALSE(t.ok);
  EXPECT_EQ(t.error.rfind("templates/Broken.json:2:1: malformed JSON: ", 0), 0u) << t.error;
}

TEST(SceneLoader, TemplateFanOutIsRefusedBeforeAnythingIsBuilt) {
  // Thirteen templates of a few lines, each placing the next 4 times: 22
  // million objects, which once ran the loader out of memory. The count comes
  // from the files, so nothing is built before the refusal.
  const std::string chain = "F0 -> F1 -> F2 -> F3 -> F4 -> F5 -> F6 -> F7 -> F8 -> F9 -> F10 -> F11 -> F12";
  const std::string tooMany = "more than 100000 objects, the most one load or spawn may make; most would come from templates ";
  Loaded l(Data("fanout"), "fanout");
  EXPECT_FALSE(l.ok);
  EXPECT_EQ(l.error, "levels/fanout.json: " + tooMany + chain);
  // Checking the message alone would not show when the count was made; an empty scene shows that
  // the refusal came before any object was added.
  EXPECT_TRUE(l.scene.AllObjects().empty());

  // Spawned: the whole chain, or from a link far enough down that it is
  // still too many (4^9 objects and their parents), is refused the same way.
  std::string error;
  plat::Scene scene{plat::SceneSettings{}};
  for (const std::string& from : {std::string("F0"), std::string("F3")}) {
    EXPECT_EQ(l.loader.Instantiate(scene, from, error), nullptr) << from;
    EXPECT_EQ(error, "templates/" + from + ".json: " + tooMany + chain.substr(chain.find(from)));
    EXPECT_TRUE(scene.AllObjects().empty()) << from;
  }

  // Just past the limit, from many instances of one template the level
  // places itself; the limit counts the level's own objects too.
  TempAssets dir;
  std::string row = "{\"root\": {\"name\": \"Row\", \"children\": [";
  // 999 children and their root make 1,000 objects per Row. The comma goes before every child but
  // the first, since JSON allows none at the end.
  for (int i = 0; i < 999; ++i) row += std::string(i ? ", " : "") + "{\"name\": \"c\"}";
  dir.Write("templates/Row.json", row + "]}}");
  std::string level = "{\"objects\": [{\"name\": \"Camera\"}";
  // 100 instances of 1,000 objects come to exactly 100,000, which the limit allows. The Camera is
  // object 100,001, so this level is refused only if the level's own objects are counted too.
  for (int i = 0; i < 100; ++i) level += ", {\"template\": \"Row\"}";
  dir.Write("levels/rows.json", level + "]}");
  Loaded rows(dir.root(), "rows");
  EXPECT_FALSE(rows.ok);
  EXPECT_EQ(rows.error, "levels/rows.json: " + tooMany + "Row");
  EXPECT_TRUE(rows.scene.AllObjects().empty());
}

TEST(SceneLoader, TemplateNestingHasADepthLimit) {
  TempAssets dir;
  // T0 places T1, T1 places T2 and so on, and T20 ends the chain so that every file is valid and
  // depth is the only thing to refuse. T0 to T15 are 16 templates deep; T15 places the
  // seventeenth, so the error names T15.json.
  for (int i = 0; i < 20; ++i)
    dir.Write("templates/T" + std::to_string(i) + ".json",
              "{\"root\": {\"name\": \"N\", \"children\": [{\"template\": \"T" +
                  std::to_string(i + 1) + "\"}]}}");
  dir.Write("templates/T20.json", "{\"root\": {\"name\": \"N\"}}");
  dir.Write("levels/deep.json", "{\"objects\": [{\"template\": \"T0\"}]}");
  Loaded l(dir.root(), "deep");
  EXPECT_FALSE(l.ok);
  EXPECT_EQ(l.error.rfind("templates/T15.json: ", 0), 0u) << l.error;
  EXPECT_NE(l.error.find("templates nest deeper than 16"), std::string::npos) << l.error;
}

// A level whose objects nest `depth` deep, each the only child of the last.
std::string DeepLevel(int depth) {
  std::string text = "{\"objects\": [";
  for (int i = 0; i < depth; ++i) text += "{\"name\": \"N\", \"children\": [";
  for (int i = 0; i < depth; ++i) text += "]}";
  return text + "]}";
}

TEST(SceneLoader, DeepScenesGiveOneLocatedLineAndNeverCrash) {
  TempAssets dir;
  // The expected messages below spell this limit out as 256, so changing the constant means
  // changing them as well. At 256 objects the text nests 514 brackets, well under the separate
  // limit of 1000 on the text.
  const int limit = static_cast<int>(plat::kMaxObjectDepth);
  dir.Write("levels/at_limit.json", DeepLevel(limit));
  Loaded ok(dir.root(), "at_limit");
  EXPECT_TRUE(ok.ok) << ok.error;

  // Past the object limit, and far past it, where only the nesting of the
  // text itself is looked at; the 2,000 deep file used to overflow the
  // sanitizer build's stack, the 10,000 deep one the release build's.
  const BadCase cases[] = {
      {"over", "levels/over.json: N/.../N/N: children: objects nest deeper than 256"},
      {"deep2000", "levels/deep2000.json:1:13487: arrays and objects nest deeper than 1000"},
      {"deep10000", "levels/deep10000.json:1:13487: arrays and objects nest deeper than 1000"},
  };
  dir.Write("levels/over.json", DeepLevel(limit + 1));
  // Column 13487 can be worked out from DeepLevel. The opening text takes 13 characters and each
  // object 27. After 499 objects the nesting is 2 + 998 = 1000, so the brace of the next one
  // breaks the limit, at 13 + 499 * 27 + 1. The deeper file has the same beginning and stops at
  // the same place.
  dir.Write("levels/deep2000.json", DeepLevel(2000));
  dir.Write("levels/deep10000.json", DeepLevel(10000));
  for (const BadCase& c : cases) {
    Loaded l(dir.root(), c.input);
    EXPECT_FALSE(l.ok) << c.input;
    EXPECT_EQ(l.error, c.error) << c.input;
  }

  // Depth counts through template instances: each file is shallow, together
  // they are not. Spawning the same template refuses it too.
  std::string chain = "{\"name\": \"L\"}";
  // 200 wrappers around L make the template 201 objects deep. Under the 60 P objects of the level
  // that becomes 261, over the limit of 256, although neither file is too deep by itself.
  for (int i = 0; i < 200; ++i) chain = "{\"name\": \"C\", \"children\": [" + chain + "]}";
  dir.Write("templates/Tall.json", "{\"root\": " + chain + "}");
  std::string level = "{\"template\": \"Tall\"}";
  for (int i = 0; i < 60; ++i) level = "{\"name\": \"P\", \"children\": [" + level + "]}";
  dir.Write("levels/tall.json", "{\"objects\": [" + level + "]}");
  Loaded tall(dir.root(), "tall");
  EXPECT_FALSE(tall.ok);
  EXPECT_EQ(tall.error, "templates/Tall.json: P/.../C/C: children: objects nest deeper than 256");
  // The scene loaded first still reads from the same folder, so it can spawn a template written
  // after its level was loaded. Placed at the root, the same template fits.
  EXPECT_TRUE(ok.scene.Spawn("Tall", Vec3()) != nullptr);  // 201 deep from the scene root
}

TEST(SceneLoader, PhysicalValuesOutsideWhatThePhysicsSimulatesAreRefused) {
  TempAssets dir;
  // Wraps the given keys in a level with a single object B, so each case shows only the part that
  // matters and all the errors start with "B: ".
  auto object = [](const std::string& keys) {
    return "{\"objects\": [{\"name\": \"B\", " + keys + "}]}";
  };
  const std::pair<std::string, std::string> cases[] = {
      {object("\"components\": [{\"type\": \"RigidBody\", \"mass\": 1e30}]"),
       "B: RigidBody.mass: 1e+30 is outside 0.001 to 10000, the range the physics simulates "
       "soundly"},
      {object("\"components\": [{\"type\": \"RigidBody\", \"mass\": 0}]"),
       "B: RigidBody.mass: 0 is outside 0.001 to 10000"},
      {object("\"components\": [{\"type\": \"BoxCollider\", \"size\": [1, 1e5, 1]}]"),
       "B: BoxCollider.size: 1e+05 is outside 0 to 10000"},
      {object("\"components\": [{\"type\": \"SphereCollider\", \"radius\": 2e4}]"),
       "B: SphereCollider.radius: 20000 is outside -10000 to 10000"},
      {object("\"position\": [0, -2e5, 0]"), "B: position: -2e+05 is outside -1e+05 to 1e+05"},
      {object("\"scale\": [1, 1, 1e5]"), "B: scale: 1e+05 is outside -10000 to 10000"},
      {object("\"rotation\": {\"quat\": [0, 0, 0, 0]}"),
       "B: rotation: quaternion [0,0,0,0] has length 0; write a unit quaternion (length 1 within "
       "0.01)"},
      {object("\"components\": [{\"type\": \"Probe\", \"turn\": {\"quat\": [0, 0, 0, 2]}}]"),
       "B: Probe.turn: quaternion [0,0,0,2] has length 2"},
  };
  for (const auto& [text, error] : cases) {
    dir.Write("levels/l.json", text);
    Loaded l(dir.root(), "l");
    EXPECT_FALSE(l.ok) << text;
    // The third argument of 0 lets rfind match only at the start, so this tests for a prefix. It
    // allows most cases above to leave out the explanation that the first range error spells out
    // in full.
    EXPECT_EQ(l.error.rfind("levels/l.json: " + error, 0), 0u) << l.error << "\nwanted: " << error;
  }
  // The extremes of a float are no physical value, but a number all the same.
  dir.Write("levels/l.json",
            object("\"components\": [{\"type\": \"Probe\", \"speed\": 3.4028235e38}]"));
  Loaded extreme(dir.root(), "l");
  ASSERT_TRUE(extreme.ok) << extreme.error;
  // Compared exactly: the text must give the largest finite float and neither overflow to infinity
  // nor round to a neighbour.
  EXPECT_EQ(extreme.Get<Probe>("B")->speed, std::numeric_limits<float>::max());

  // A hand-written quaternion a little off unit length is taken, normalised.
  dir.Write("levels/l.json", object("\"rotation\": {\"quat\": [0, 0, 0.707, 0.707]}"));
  Loaded l(dir.root(), "l");
  ASSERT_TRUE(l.ok) << l.error;
  const Quat q = l.At("B")->localRotation();
  // 0.707 squared twice is 0.999698, a length of about 0.99985 and so within the accepted 0.01.
  // Left as written it would miss 1 by 0.0003, far more than this tolerance, so the check passes
  // only if the loader normalises the value.
  EXPECT_NEAR(q.z * q.z + q.w * q.w, 1.0f, 1e-6f);
}

TEST(SceneLoader, TextFromTheFileIsEscapedSoEveryErrorIsOneLine) {
  TempAssets dir;
  // There are two layers of escaping. "x\\ny" in this source is x\ny in the file, which JSON
  // decodes to a key with a real line break, and the error must turn that back into a backslash
  // and an n. The columns count from 1: the bad byte follows 13 characters, so it is at 14, and
  // the duplicate key is reported where its second copy begins, at 36.
  const BadCase cases[] = {
      {"{\"objects\": [{\"name\": \"A\", \"x\\ny\": 1}]}",
       "levels/l.json: objects[0]: x\\ny: unknown key"},
      {"{\"objects\": [{\"name\": \"A\\r\\u0001\", \"components\": [{\"type\": \"No\\tpe\"}]}]}",
       "levels/l.json: A\\r\\u0001: No\\tpe: unknown component type"},
      {"{\"objects\": [{\"name\": \"A\", \"components\": [{\"type\": \"Probe\", "
       "\"sp\\need\": 1}]}]}",
       "levels/l.json: A: Probe.sp\\need: unknown field"},
      // The parser quotes the bytes it stopped at; those that are not UTF-8
      // are escaped so the line is text. Well-formed UTF-8 stays as it is.
      {"{\"objects\": [\xff\xfe]}",
       "levels/l.json:1:14: malformed JSON: syntax error while parsing value - invalid literal; "
       "last read: '\"objects\": [\\xff'"},
      {"{\"objects\": [{\"name\": \"A\", \"\xc3\xa9\": 1}]}",
       "levels/l.json: objects[0]: \xc3\xa9: unknown key"},
      {"{\"objects\": [{\"name\": \"A\", \"x\": 1, \"x\": 2}]}",
       "levels/l.json:1:36: duplicate key \"x\""},
  };
  for (const BadCase& c : cases) {
    dir.Write("levels/l.json", c.input);
    Loaded l(dir.root(), "l");
    EXPECT_FALSE(l.ok) << c.input;
    EXPECT_EQ(l.error.rfind(c.error, 0), 0u) << l.error;
    EXPECT_EQ(l.error.find('\n'), std::string::npos) << l.error;
  }
}

// --- names never leave the assets folder

TEST(Assets, NamesAreCheckedBeforeTheyBecomePaths) {
  // std::string rather than C strings, because one name contains a zero byte and needs its length
  // of 3 given; as a C string it would shrink to "a" and be accepted. The accented letter is
  // refused because only ASCII letters count.
  const std::pair<std::string, bool> names[] = {
      {"motorcycle", true}, {"Level 2", true}, {"a-b_c.d", true},
      {"", false},          {"..", false},     {"a..b", false},
      {".hidden", false},   {"a/b", false},    {"/etc/passwd", false},
      {"a\\b", false},      {"x:y", false},    {std::string("a\0b", 3), false},
      {"é", false},
  };
  for (const auto& [name, safe] : names) EXPECT_EQ(plat::IsSafeAssetName(name), safe) << name;

  Loaded traversal(Data("game"), "../game/levels/garage");
  EXPECT_FALSE(traversal.ok);
  // Asking for "bad level name" and not just any failure matters, since a name that became a path
  // and led nowhere would fail as well, with "file not found".
  EXPECT_EQ(traversal.error.rfind("bad level name", 0), 0u) << traversal.error;
  for (const char* name : {"..", "/etc/passwd", "a/b"}) {
    Loaded l(Data("game"), name);
    EXPECT_FALSE(l.ok) << name;
    EXPECT_EQ(l.error.rfind("bad level name", 0), 0u) << l.error;
  }
}

TEST(Assets, SymlinkOutOfTheFolderIsRefused) {
  TempAssets dir;
  fs::create_symlink(fs::path(Data("game")) / "levels" / "garage.json",
                     fs::path(dir.root()) / "levels" / "out.json");
  // A folder whose name ends like a level file. Neither it nor the link may show up in the level
  // list, and reading it must give an error of its own.
  fs::create_directories(fs::path(dir.root()) / "levels" / "folder.json");
  plat::Assets assets(game::OpenAssets(dir.root()));
  std::string text, error;
  EXPECT_FALSE(assets.Read("levels/out.json", text, error));
  EXPECT_EQ(error, "levels/out.json: leads outside the assets folder");
  EXPECT_TRUE(assets.ListLevels().empty());
  EXPECT_FALSE(assets.Read("levels/folder.json", text, error));
  EXPECT_EQ(error, "levels/folder.json: not a regular file");
  // Not there is not unsafe, and says so.
  EXPECT_FALSE(assets.ReadIfPresent("levels/missing.json", text, error));
  // The string still held the message of the read before, so this also shows that the call clears
  // it. A caller can tell absence, false with no error, from a refusal, false with one.
  EXPECT_EQ(error, "");

  // Animation files used to be read through such links.
  fs::create_directories(fs::path(dir.root()) / "animations");
  // The target is made absolute because a relative link would be resolved from the folder the link
  // is in, not from the working directory.
  fs::create_symlink(fs::absolute(game::DefaultAssetsDir()) / "animations" / "mouse.json",
                     fs::path(dir.root()) / "animations" / "out.json");
  dir.Write("levels/walker.json",
            "{\"objects\": [{\"name\": \"W\", \"components\": [{\"type\": \"Animator\", "
            "\"controller\": \"out\"}]}]}");
  game::LevelSession session;
  game::SessionOptions o;
  o.assets = dir.root();
  o.level = "walker";
  // Goes through a whole session, so the refusal of the animation file has to travel up and gain
  // the level, object and field that asked for it.
  EXPECT_FALSE(session.Open(o, error));
  EXPECT_EQ(error,
            "levels/walker.json: W: Animator.controller: animations/out.json: leads outside the "
            "assets folder");
}

TEST(Assets, ListsSafeLevelFilesSorted) {
  plat::Assets assets(game::OpenAssets(Data("listing")));
  EXPECT_EQ(assets.ListLevels(), (std::vector<std::string>{"a", "b", "with space"}));
  // A missing folder counts as having no levels and is not an error.
  EXPECT_TRUE(plat::Assets(game::OpenAssets(Data("no-such-folder"))).ListLevels().empty());
}

TEST(Assets, ProjectSettings) {
  plat::SceneSettings s;
  std::string error;
  ASSERT_TRUE(plat::Assets(game::OpenAssets(Data("game"))).LoadSettings(s, error)) << error;
  EXPECT_EQ(s.fixedStep, 0.01f);
  EXPECT_EQ(s.maxStepsPerFrame, 4);
  EXPECT_EQ(s.physics.gravity, Vec3(0, -20, 0));

  TempAssets dir;
  plat::SceneSettings defaults;
  ASSERT_TRUE(plat::Assets(game::OpenAssets(dir.root())).LoadSettings(defaults, error)) << error;  // no project.json
  EXPECT_EQ(defaults.fixedStep, 0.02f);
  EXPECT_EQ(defaults.maxStepsPerFrame, 8);
  EXPECT_EQ(defaults.physics.gravity, Vec3(0, -9.81f, 0));

  // Matched by prefix, so the parser's wording may be left off. The cases cover the edges of each
  // range: a fixedStep of 0 is already too small, and 1e39 is more than a float can hold, so it is
  // reported as too large at its index before the strength of the gravity is considered.
  const BadCase bad[] = {
      {"{\"fixedStep\": \"fast\"}",
       "project.json: fixedStep: expected a number above 0 and at most 0.1, got string"},
      {"{\"fixedStep\": 0}",
       "project.json: fixedStep: expected a number above 0 and at most 0.1, got 0"},
      {"{\"fixedStep\": 5}",
       "project.json: fixedStep: expected a number above 0 and at most 0.1, got 5"},
      {"{\"gravity\": [0, 1e39, 0]}",
       "project.json: gravity: expected [x, y, z], got array with a number too large at [1]"},
      {"{\"gravity\": [0, -1e5, 0]}",
       "project.json: gravity: (0, -1e+05, 0) is stronger than 1000, more than the physics "
       "simulates soundly"},
      {"{\"a\\nb\": 1}", "project.json: a\\nb: unknown setting"},
      {"{\"maxStepsPerFrame\": 2.5}",
       "project.json: maxStepsPerFrame: expected an integer from 1 to 1000, got number"},
      {"{\"gravity\": [0, -9.81]}", "project.json: gravity: expected [x, y, z], got array of 2"},
      {"{\"gravty\": [0, -9.81, 0]}", "project.json: gravty: unknown setting"},
      {"[]", "project.json: expected an object, got array of 0"},
      {"{\"fixedStep\": 0.01,\n}", "project.json:2:1: malformed JSON: "},
      {"{\"fixedStep\": 0.01,\n \"fixedStep\": 0.02}",
       "project.json:2:2: duplicate key \"fixedStep\": a key may appear only once in an object"},
  };
  // Found by the project fuzz target: the parser's out-of-range error
  // escaped as an exception.
  std::ifstream overflow(Data("bad/project/number_overflow.json"), std::ios::binary);
  // The extra parentheses around the first iterator keep this a variable; without them the line
  // could be read as declaring a function. The file is opened as binary so the parser gets its
  // exact bytes.
  const std::string overflowText((std::istreambuf_iterator<char>(overflow)),
                                 std::istreambuf_iterator<char>());
  plat::SceneSettings unchanged;
  // Calls the parser on text directly, with the name used only for messages, so no folder or file
  // access takes part.
  EXPECT_FALSE(plat::ParseSettings(overflowText, "project.json", unchanged, error));
  EXPECT_EQ(error, "project.json: malformed JSON: number overflow parsing '3.4e388'");

  for (const BadCase& c : bad) {
    dir.Write("project.json", c.input);
    plat::SceneSettings out;
    EXPECT_FALSE(plat::Assets(game::OpenAssets(dir.root())).LoadSettings(out, error)) << c.input;
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error << "\nwanted: " << c.error;
    // In the trailing comma case a valid fixedStep of 0.01 stands before the mistake. The default
    // of 0.02 must survive, so settings may be stored only once the whole file has been accepted.
    EXPECT_EQ(out.fixedStep, 0.02f) << "a bad file must leave the settings alone";
  }
}

// --- the state dump

TEST(StateDump, FloatsAreShortestAndReferencesArePaths) {
  Loaded l(Data("game"), "garage");
  ASSERT_TRUE(l.ok) << l.error;
  l.Get<plat::RigidBody>("Car/Wheel")->mass = 0.1f;
  // Chosen to stress number output: a fraction with no exact binary form, a very small value, and
  // one close to the largest float.
  l.Get<Probe>("Car")->offset = Vec3(1.0f / 3.0f, 1e-7f, 3.4e38f);
  l.scene.WriteLog("hello");

  const nlohmann::json dump = plat::DumpState(l.scene);
  const std::string text = dump.dump();
  // Widened to double, 5.85f prints as 5.849999 and more digits, and 0.1f as 0.10000000149.
  // Finding either in the dump would mean that floats were written as doubles.
  EXPECT_EQ(text.find("5.849999"), std::string::npos);
  EXPECT_EQ(text.find("0.10000000149"), std::string::npos);

  const nlohmann::json& objects = dump["objects"];
  ASSERT_EQ(objects.size(), 5u);  // Ground, Car, Wheel, Wheel, Hidden: hierarchy order
  const nlohmann::json& car = objects[1];
  EXPECT_EQ(car["path"], "Car");
  EXPECT_EQ(objects[2]["path"], "Car/Wheel");
  EXPECT_EQ(objects[3]["active"], false);
  EXPECT_EQ(objects[3]["activeInHierarchy"], false);
  EXPECT_EQ(car["tag"], "Vehicle");
  EXPECT_EQ(car["scale"].dump(), "[2.0,2.0,2.0]");
  EXPECT_EQ(car["rotation"]["euler"][1].get<double>(), 90.0);
  EXPECT_EQ(objects[2]["components"][0]["mass"].dump(), "0.1");

  const nlohmann::json& rb = car["components"][0];
  EXPECT_EQ(rb["type"], "RigidBody");
  EXPECT_EQ(rb["mass"].dump(), "5.85");
  EXPECT_EQ(rb["isKinematic"], true);

  const nlohmann::json& probe = car["components"][1];
  EXPECT_EQ(probe["type"], "Probe");
  EXPECT_EQ(probe["offset"].dump(), "[0.33333334,1e-07,3.4e+38]");
  // Each written number reads back as the very same float.
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<float>(nlohmann::json::parse(probe["offset"][i].dump()).get<double>()),
              (std::array<float, 3>{1.0f / 3.0f, 1e-7f, 3.4e38f})[i]);
  EXPECT_EQ(probe["target"], "Car/Wheel");
  EXPECT_EQ(probe["body"], "Car");
  EXPECT_EQ(probe["items"], nlohmann::json::parse(R"(["Ground", null, "Car/Wheel"])"));
  EXPECT_EQ(probe["bodies"], nlohmann::json::parse(R"(["Car", "Car/Wheel"])"));
  EXPECT_EQ(probe["turn"]["quat"], nlohmann::json::parse("[0, 0, 0.6, 0.8]"));
  EXPECT_EQ(probe["look"],
            nlohmann::json::parse(R"({"name": "paint", "color": [1, 0, 0], "texture": ""})"));
  EXPECT_EQ(probe["counters"], nlohmann::json::parse(R"({"laps": 3})"));
  EXPECT_EQ(probe["seen"], 0);  // run-time fields are state too

  EXPECT_EQ(dump["log"], nlohmann::json::parse(R"(["hello"])"));
  EXPECT_EQ(dump["sky"]["name"], "dusk");
  EXPECT_EQ(dump["steps"], 0);
  EXPECT_EQ(dump["timeScale"].dump(), "1.0");

  // Once the wheel is gone its references read null.
  plat::Runtime runtime(l.scene);
  // The path names the first of the two wheels, the one the references point to. The second then
  // answers to the same path, so the null checks below also show that references follow the object
  // and do not look the path up again.
  l.scene.Destroy(l.At("Car/Wheel"));
  runtime.Frame(0.0, plat::RawInput{});
  const nlohmann::json after = plat::DumpState(l.scene)["objects"][1]["components"][1];
  EXPECT_EQ(after["target"], nullptr);
  EXPECT_EQ(after["items"][2], nullptr);
}

TEST(StateDump, HashFollowsTheState) {
  Loaded a(Data("game"), "stunt");
  Loaded b(Data("game"), "stunt");
  ASSERT_TRUE(a.ok && b.ok) << a.error << b.error;
  // The scenes were loaded separately and share no objects, so equal hashes mean the hash depends
  // on the state and not on addresses or load order.
  EXPECT_EQ(plat::StateHash(a.scene), plat::StateHash(b.scene));
  // Floats near 100 are about 0.0000076 apart, so this literal becomes the very next float after
  // 100. The hash must notice even the smallest possible change.
  b.Get<plat::RigidBody>("Bike1")->mass = 100.00001f;
  EXPECT_NE(plat::StateHash(a.scene), plat::StateHash(b.scene));
}

// --- the trace

TEST(Tracer, HeaderAndLinesFollowTheirObjects) {
  Loaded l(Data("game"), "garage");
  ASSERT_TRUE(l.ok) << l.error;
  plat::Tracer tracer;
  std::string error;
  ASSERT_TRUE(tracer.Parse(l.scene,
                           "Car:RigidBody.isKinematic, Car/Wheel.position,Car.rotation,Car.scale,"
                           "Hidden.active,Car/Wheel:RigidBody.mass,time.scale",
                           error))
      << error;
  // The header keeps the columns in the order asked for and spells them as they were given, except
  // that the space after the first comma is gone.
  EXPECT_EQ(tracer.Header(),
            "step\tCar:RigidBody.isKinematic\tCar/"
            "Wheel.position\tCar.rotation\tCar.scale\tHidden.active\t"
            "Car/Wheel:RigidBody.mass\ttime.scale");
  EXPECT_EQ(tracer.Line(), "0\ttrue\t(1, 0, 3)\t(0, 90, 0)\t(2, 2, 2)\tfalse\t0.5\t1");

  // Re-parented, the wheel keeps its column although its path changed.
  SceneObject* wheel = l.At("Car/Wheel");
  // The world position stays (1, 0, 3) when the parent goes away, so the expected line can repeat
  // it. It also takes the wheel out from under the car, which lets it outlive the car further
  // down.
  wheel->SetParent(nullptr);
  wheel->Get<plat::RigidBody>()->SetKinematic(true);  // hold it still through the step
  l.scene.SetTimeScale(0.25f);
  plat::Runtime runtime(l.scene);
  runtime.StepOnce();
  EXPECT_EQ(tracer.Line(), "1\ttrue\t(1, 0, 3)\t(0, 90, 0)\t(2, 2, 2)\tfalse\t0.5\t0.25");

  l.scene.Destroy(l.At("Car"));
  runtime.Frame(0.0, plat::RawInput{});
  // Columns whose object is gone show a dash instead of disappearing, so each line still matches
  // the header. The step number stays 1, because a zero-length frame runs no physics step.
  EXPECT_EQ(tracer.Line(), "1\t-\t(1, 0, 3)\t-\t-\tfalse\t0.5\t0.25");
}

TEST(Tracer, UnknownColumnsAreRefused) {
  Loaded l(Data("game"), "garage");
  ASSERT_TRUE(l.ok) << l.error;
  // The cases move through the parts of a column: its form, the object, the component, the field.
  // An empty column between commas is an error and is not skipped.
  const BadCase cases[] = {
      {"Car.velocity",
       "trace column \"Car.velocity\": unknown column; use PATH:Component.field, "
       "PATH.position, PATH.rotation, PATH.scale, PATH.active or time.scale"},
      {"Nobody.position", "trace column \"Nobody.position\": no object at \"Nobody\""},
      {"Car:Camera.fieldOfView", "trace column \"Car:Camera.fieldOfView\": \"Car\" has no Camera"},
      {"Car:RigidBody.weight",
       "trace column \"Car:RigidBody.weight\": RigidBody has no field \"weight\""},
      {"Car:RigidBody", "trace column \"Car:RigidBody\": expected PATH:Component.field"},
      {"Car.position,,Car.scale", "trace: empty column in \"Car.position,,Car.scale\""},
  };
  for (const BadCase& c : cases) {
    plat::Tracer tracer;
    std::string error;
    EXPECT_FALSE(tracer.Parse(l.scene, c.input, error)) << c.input;
    EXPECT_EQ(error, c.error);
    // A failed parse must leave no columns behind. The last case shows it best, since Car.position
    // is valid and comes before the empty column, yet the header is still just the step.
    EXPECT_EQ(tracer.Header(), "step");
  }
}

}  // namespace
