// The game's sound: the synthesised bank, the mixer (rate, limiter,
// determinism), sounds as data that leave the simulation alone, impacts
// limited in rate, and what real levels sound like mixed offline.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "app/asset_files.h"
#include "app/game_audio.h"
#include "fixture.h"
#include "level_play.h"
#include "platform/assets/state_dump.h"
#include "platform/audio/mixer.h"
#include "platform/audio/offline.h"
#include "platform/audio/scene_audio.h"
#include "platform/audio/sound_bank.h"
#include "platform/scene/sound.h"
#include "tests/target.h"

namespace {

namespace fs = std::filesystem;
using plat::audio::Group;

std::shared_ptr<plat::audio::SoundBank> GameBank() {
  auto bank = std::make_shared<plat::audio::SoundBank>();
  std::string error;
  EXPECT_TRUE(bank->Load(*game::OpenAssets(game::DefaultAssetsDir()), error)) << error;
  return bank;
}

// Zero crossings of the left channel over output frames [from, to).
int Crossings(const std::vector<int16_t>& pcm, size_t from, size_t to) {
  int n = 0;
  to = std::min(to, pcm.size() / 2);
  for (size_t i = from + 1; i < to; ++i)
    if ((pcm[2 * i] >= 0) != (pcm[2 * i - 2] >= 0)) ++n;
  return n;
}

int Peak(const std::vector<int16_t>& pcm, size_t from = 0, size_t to = SIZE_MAX) {
  int peak = 0;
  to = std::min(to, pcm.size());
  for (size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm[i])));
  return peak;
}

// Every clip a template or level asks for, from the files themselves.
void ClipsIn(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_object()) {
    if (j.contains("type") && (j["type"] == "Sound" || j["type"] == "ImpactSound")) out.insert(j.value("clip", ""));
    for (const auto& [k, v] : j.items()) ClipsIn(v, out);
  } else if (j.is_array()) {
    for (const auto& v : j) ClipsIn(v, out);
  }
}

TEST(SoundBank, EveryClipTheGameNamesIsSynthesisedSmallAndAlike) {
  auto bank = GameBank();
  std::set<std::string> named;
  for (const char* folder : {"templates", "levels"})
    for (const auto& e : fs::directory_iterator(fs::path(game::DefaultAssetsDir()) / folder))
      ClipsIn(nlohmann::json::parse(std::ifstream(e.path())), named);
  EXPECT_GE(named.size(), 15u);
  for (const std::string& n : named) EXPECT_GE(bank->Find(n), 0) << "no sound \"" << n << "\"";
  auto again = GameBank();
  ASSERT_EQ(bank->size(), again->size());
  for (size_t i = 0; i < bank->size(); ++i) {
    const auto& c = bank->clip(static_cast<int>(i));
    EXPECT_FALSE(c.samples.empty()) << c.name;
    // A few kilobytes each; the ambience loops a little more.
    EXPECT_LE(c.samples.size() * 2, c.loop ? 64u * 1024 : 48u * 1024) << c.name;
    EXPECT_EQ(c.samples, again->clip(static_cast<int>(i)).samples) << c.name;
  }
}

TEST(SoundBank, RefusesRecipesItCannotMake) {
  const struct {
    const char* json;
    const char* says;
  } cases[] = {
      {R"({"sounds": {"a": {"layers": [{"wave": "bell"}]}}})", "\"wave\""},
      {R"({"sounds": {"a": {"length": 0, "layers": []}}})", "\"length\""},
      {R"({"sounds": {"a": {"rate": 100, "layers": []}}})", "\"rate\""},
      {R"({"sounds": {"a": {"layers": [{"freq": -5}]}}})", "\"freq\""},
      {R"({"sounds": {"a": {}}})", "\"layers\""},
      {R"([1, 2])", "\"sounds\""},
  };
  for (const auto& c : cases) {
    plat::audio::SoundBank bank;
    std::string error;
    EXPECT_FALSE(bank.Parse(c.json, "sounds.json", error)) << c.json;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(bank.size(), 0u);
  }
}

// A bank of one pure tone, to hear pitch plainly.
std::shared_ptr<plat::audio::SoundBank> ToneBank() {
  auto bank = std::make_shared<plat::audio::SoundBank>();
  std::string error;
  EXPECT_TRUE(bank->Parse(R"({"sounds": {"tone": {"length": 1.0, "rate": 22050, "peak": 1.0,
      "layers": [{"wave": "sine", "freq": 441, "attack": 0, "decay": 0}]}}})", "tone", error)) << error;
  return bank;
}

TEST(Mixer, SceneRateSlowsAndLowersWhatPlaysAndWhatStarts) {
  // 0.2 s at rate 1, then the time scale halves: the same tone reads an
  // octave down and lasts twice as long; the interface's voice does not.
  for (Group group : {Group::kScene, Group::kUi}) {
    plat::audio::Mixer m(ToneBank());
    plat::audio::OfflineMix out(m);
    m.Play(0, group, 0.5f, 0.0f, 1.0f, false);
    out.Advance(0.2);
    m.SetSceneRate(0.5f);
    out.Advance(2.5);
    const size_t fifth = plat::audio::kOutputRate / 5;
    const int before = Crossings(out.samples(), 0, fifth);
    const int after = Crossings(out.samples(), fifth, 2 * fifth);
    EXPECT_NEAR(before, 2 * 441 / 5, 3);
    size_t last = 0;
    for (size_t i = 0; i < out.samples().size(); ++i)
      if (out.samples()[i] != 0) last = i / 2;
    if (group == Group::kScene) {
      EXPECT_NEAR(after * 2, before, 4);
      EXPECT_NEAR(static_cast<double>(last) / plat::audio::kOutputRate, 0.2 + 1.6, 0.02);
    } else {
      EXPECT_NEAR(after, before, 3);
      EXPECT_NEAR(static_cast<double>(last) / plat::audio::kOutputRate, 1.0, 0.02);
    }
  }
  // A voice started while slowed starts slowed.
  plat::audio::Mixer m(ToneBank());
  plat::audio::OfflineMix out(m);
  m.SetSceneRate(0.25f);
  m.Play(0, Group::kScene, 0.5f, 0.0f, 1.0f, false);
  out.Advance(0.4);
  EXPECT_NEAR(Crossings(out.samples(), 0, plat::audio::kOutputRate * 2 / 5), 2 * 441 * 2 / 5 / 4, 3);
}

TEST(Mixer, ManyLoudVoicesNeverClipAndTheSameCommandsGiveTheSameBytes) {
  auto bank = GameBank();
  auto render = [&] {
    plat::audio::Mixer m(bank);
    plat::audio::OfflineMix out(m);
    // More voices than the mixer has, all at once and loud: the oldest give
    // way, and the limiter holds the sum under full scale.
    for (int i = 0; i < 3 * plat::audio::kVoices; ++i)
      m.Play(bank->Find(i % 2 ? "explosion" : "impact"), Group::kScene, 4.0f, i % 3 - 1.0f, 1.0f, false);
    out.Advance(0.5);
    m.SetMaster(0.0f);  // muted: eased down, then silent
    out.Advance(0.5);
    return out.samples();
  };
  const std::vector<int16_t> a = render();
  EXPECT_LT(Peak(a), 32767 * 9 / 10);
  EXPECT_GT(Peak(a), 20000);
  EXPECT_EQ(Peak(a, a.size() * 3 / 4), 0) << "muted, yet sounding";
  EXPECT_EQ(a, render());
}

TEST(Mixer, AFullQueueDropsCommandsInsteadOfWaiting) {
  plat::audio::Mixer m(ToneBank());
  for (int i = 0; i < 5000; ++i) m.Play(0, Group::kScene, 0.01f, 0.0f, 1.0f, false);
  std::vector<int16_t> out(2 * 256);
  m.Render(out.data(), 256);
  EXPECT_EQ(m.playing(), plat::audio::kVoices);
}

// A sound component on a template leaves the run as it was: the same state
// hash, the same serials of the other components, nothing of it in the dump.
TEST(SoundComponents, LeaveTheSimulationTheDumpAndTheSerialsAlone) {
  testing_world::AssetsCopy bare;
  for (const char* folder : {"templates", "levels"})
  for (const auto& e : fs::directory_iterator(bare.root / folder)) {
    nlohmann::ordered_json t = nlohmann::ordered_json::parse(std::ifstream(e.path()));
    std::function<void(nlohmann::ordered_json&)> strip = [&](nlohmann::ordered_json& o) {
      if (o.contains("components")) {
        auto& cs = o["components"];
        for (size_t i = cs.size(); i-- > 0;)
          if (cs[i]["type"] == "Sound" || cs[i]["type"] == "ImpactSound") cs.erase(i);
      }
      if (o.contains("children"))
        for (auto& c : o["children"]) strip(c);
    };
    if (t.contains("root")) strip(t["root"]);
    if (t.contains("objects"))
      for (auto& o : t["objects"]) strip(o);
    std::ofstream(e.path()) << t.dump(1);
  }
  for (const auto& [levelName, scriptName, frameCount] :
       {std::tuple<const char*, const char*, int>{"balloon_disc", "balloon_disc_finale.txt", 300},
        {"door", "door_crash.txt", 240}, {"wingsuit", "wingsuit_crash.txt", 200},
        {"rescue", "rescue_rescued.txt", 300}, {"dodgeball", "dodgeball_throw.txt", 160},
        {"football", "football_goal.txt", 270}, {"motorcycle", "motorcycle_flip.txt", 480},
        {"bullet_time", "bullet_time_hit.txt", 500}, {"voxel", "voxel_watch.txt", 220}}) {
    // Copies: a lambda may not capture structured bindings before C++20
    // (clang, which the WebAssembly build compiles with, refuses it).
    const char* level = levelName;
    const char* script = scriptName;
    const int frames = frameCount;
    auto play = [&](const std::string& assets, std::vector<uint32_t>& serials) {
      game::LevelSession s;
      game::SessionOptions o;
      o.assets = assets;
      o.level = level;
      std::string error;
      EXPECT_TRUE(s.Open(o, error)) << error;
      game::InputScript in;
      EXPECT_TRUE(in.LoadFile(game::DefaultAssetsDir() + "/scripts/" + script, error)) << error;
      plat::RawInput raw;
      for (int f = 1; f <= frames; ++f) s.runtime().Frame(in.Apply(f, raw, 1.0 / 60.0), raw);
      for (plat::SceneObject* obj : s.scene().AllObjects())
        for (const auto& c : obj->components())
          if (!c->IsPresentation()) serials.push_back(c->serial());
      const std::string dump = plat::DumpState(s.scene()).dump();
      EXPECT_EQ(dump.find("\"Sound\""), std::string::npos);
      EXPECT_EQ(dump.find("ImpactSound"), std::string::npos);
      return plat::StateHash(s.scene());
    };
    std::vector<uint32_t> with, without;
    EXPECT_EQ(play(game::DefaultAssetsDir(), with), play(bare.root.string(), without)) << level;
    EXPECT_EQ(with, without) << level;
  }
}

// A box of ten bodies under one impact sound dropped on the ground: they
// land on one step, and are heard once; resting, they are not heard again.
TEST(ImpactSounds, ALandingIsHeardOnceAndRestingIsSilent) {
  testing_world::TestWorld w;
  plat::SceneObject* ground = w.Add("Ground");
  ground->AddComponent<plat::BoxCollider>()->size = {20.0f, 1.0f, 20.0f};
  w.Register(ground);
  plat::SceneObject* pile = w.Add("Pile");
  auto* impact = pile->AddComponent<plat::ImpactSound>();
  impact->clip = "thud";
  impact->interval = 0.3f;
  for (int i = 0; i < 10; ++i) w.AddBody("Part" + std::to_string(i), pile, {i * 0.5f - 2.5f, 1.5f, 0.0f}, 1.0f);
  w.Register(pile);
  w.AddCamera("Camera")->SetLocalPosition({0.0f, 2.0f, -10.0f});
  auto bank = GameBank();
  plat::audio::Mixer m(bank);
  plat::audio::SceneAudio listener(m);
  listener.Attach(w.scene, w.runtime);
  std::vector<int16_t> pcm(2 * 735);
  int most = 0, started = 0, last = 0;
  for (int f = 0; f < 180; ++f) {
    w.Frame();
    listener.AfterFrame();
    m.Render(pcm.data(), 735);
    if (m.playing() > last) ++started;
    last = m.playing();
    most = std::max(most, m.playing());
  }
  EXPECT_EQ(started, 1) << "ten bodies landing together thud once";
  EXPECT_EQ(most, 1);
  EXPECT_EQ(last, 0) << "resting bodies drone on";
  EXPECT_GT(impact->lastPlayed, 0.0);
}

// Bodies falling through a trigger zone: a sound on their entry plays once
// however many of its object's colliders enter in a step, only for the tag
// it names, and a clip with an interval plays once for all its sounds.
TEST(EnterSounds, PlayOnTheirEntryOnceAStepForTheirTagAndHeldByAnInterval) {
  testing_world::TestWorld w;
  plat::SceneObject* zone = w.Add("Zone");
  zone->SetTag("Goal");
  auto* box = zone->AddComponent<plat::BoxCollider>();
  box->size = {20.0f, 1.0f, 20.0f};
  box->SetTrigger(true);
  w.Register(zone);
  auto sound = [](plat::SceneObject* o, const char* clip, const char* with, float interval) {
    auto* s = o->AddComponent<plat::Sound>();
    s->clip = clip;
    s->when = "enter";
    s->with = with;
    s->interval = interval;
  };
  // Two bodies under one object, entering together.
  plat::SceneObject* pair = w.Add("Pair");
  for (int i = 0; i < 2; ++i) w.AddBody("Part" + std::to_string(i), pair, {i * 1.0f - 4.0f, 3.0f, 0.0f}, 1.0f);
  sound(pair, "pop", "Goal", 0.0f);
  sound(pair, "splash", "Wall", 0.0f);
  w.Register(pair);
  // Two balls of their own, each with a clip held by an interval and one not.
  for (int i = 0; i < 2; ++i) {
    plat::SceneObject* ball = w.AddBody("Ball" + std::to_string(i), nullptr, {i * 1.0f + 2.0f, 3.0f, 0.0f}, 1.0f);
    sound(ball, "cheer", "", 5.0f);
    sound(ball, "hit", "", 0.0f);
    w.Register(ball);
  }
  w.AddCamera("Camera")->SetLocalPosition({0.0f, 2.0f, -10.0f});
  auto bank = GameBank();
  plat::audio::Mixer m(bank);
  plat::audio::SceneAudio listener(m);
  listener.Attach(w.scene, w.runtime);
  for (int f = 0; f < 120; ++f) {
    w.Frame();
    listener.AfterFrame();
  }
  std::map<std::string, int> played;
  int64_t popStep = -1;
  for (const auto& p : listener.played()) {
    ++played[p.clip];
    if (p.clip == "pop") popStep = p.step;
  }
  EXPECT_EQ(played["pop"], 1) << "two parts entering together";
  EXPECT_EQ(played["splash"], 0) << "played for a tag it does not name";
  EXPECT_EQ(played["hit"], 2);
  EXPECT_EQ(played["cheer"], 1) << "the interval holds the clip across objects";
  // Heard on the step the bodies reached the zone: fallen 2.5 m less their radius.
  EXPECT_GT(popStep, 20);
  EXPECT_LT(popStep, 50);
  EXPECT_TRUE(listener.missing().empty());
}

// A level played with its sound mixed offline, frame by frame at 1/60 s.
struct HeardLevel {
  testing_world::LevelPlay play;
  game::GameAudio audio;
  std::vector<size_t> frameEnds;  // output frames mixed by the end of each frame

  HeardLevel(const std::string& level, const std::string& script) : play(level, script, true) {
    std::string error;
    EXPECT_TRUE(audio.Load(game::DefaultAssetsDir(), error)) << error;
    audio.StartOffline();
    audio.Attach(play.session);
  }
  void Frames(int n, const std::function<void(int64_t)>& before = {}) {
    for (int i = 0; i < n; ++i) {
      const int64_t f = play.scene().frameCount() + 1;
      if (before) before(f);
      const double dt = play.script.Apply(f, play.raw, 1.0 / 60.0);
      play.session.runtime().Frame(dt, play.raw);
      audio.AfterFrame();
      audio.AdvanceOffline(dt);
      frameEnds.push_back(static_cast<size_t>(audio.offline()->frames()));
    }
  }
  const std::vector<int16_t>& pcm() const { return audio.offline()->samples(); }
  // The frame (from 1) whose sound holds output frame `i`.
  int64_t FrameOf(size_t i) const {
    return std::upper_bound(frameEnds.begin(), frameEnds.end(), i) - frameEnds.begin() + 1;
  }
  size_t FrameStart(int64_t frame) const { return frame <= 1 ? 0 : frameEnds[static_cast<size_t>(frame - 2)]; }
  // The first output frame at or after `from` louder than `level`.
  size_t Onset(int level, size_t from = 0) const {
    for (size_t i = from; i < pcm().size() / 2; ++i)
      if (std::abs(pcm()[2 * i]) > level || std::abs(pcm()[2 * i + 1]) > level) return i;
    return SIZE_MAX;
  }
  int64_t FrameNoted(const std::string& text) {
    for (const auto& e : play.scene().journal().entries())
      if (e.text.find(text) != std::string::npos) return e.frame;
    return -1;
  }
};

TEST(LevelSound, ABurstInBalloonDiscPopsWithinAFrameOfItsStep) {
  HeardLevel h("balloon_disc", "balloon_disc_finale.txt");
  h.Frames(120);
  const int64_t burst = h.FrameNoted("spawned Pop");
  ASSERT_GT(burst, 0);
  // The pop is the loudest thing in the level; the dart's whoosh before it is soft.
  const size_t onset = h.Onset(16000);
  ASSERT_NE(onset, SIZE_MAX);
  EXPECT_LE(std::abs(h.FrameOf(onset) - burst), 1) << "pop at frame " << h.FrameOf(onset) << ", burst at " << burst;
}

TEST(LevelSound, SlowMotionLowersThePitchOfWhatPlaysAndWhatStarts) {
  // Where the first balloon bursts at full speed.
  HeardLevel normal("balloon_disc", "balloon_disc_finale.txt");
  normal.Frames(100);
  const int64_t burst = normal.FrameNoted("spawned Pop");
  ASSERT_GT(burst, 0);
  const size_t ms20 = plat::audio::kOutputRate / 50;
  const size_t popAt = normal.Onset(16000);
  ASSERT_NE(popAt, SIZE_MAX);
  // Slowed the frame before the burst, the pop starts slowed; slowed three
  // frames after it, the pop already sounding drops.
  for (int64_t slowAt : {burst - 1, burst + 3}) {
    HeardLevel slow("balloon_disc", "balloon_disc_finale.txt");
    slow.Frames(static_cast<int>(burst + 30), [&](int64_t f) {
      if (f == slowAt) slow.play.scene().SetTimeScale(0.4f);
    });
    const size_t slowPopAt = slow.Onset(16000);
    ASSERT_NE(slowPopAt, SIZE_MAX);
    // The same moment of the pop in both: just after its start, or just
    // after the change of speed.
    const size_t into = slowAt > burst ? slow.FrameStart(slowAt) - slowPopAt + 50 : 50;
    const int fast = Crossings(normal.pcm(), popAt + into, popAt + into + ms20);
    const int slowed = Crossings(slow.pcm(), slowPopAt + into, slowPopAt + into + ms20);
    EXPECT_GT(fast, 20);
    EXPECT_LT(slowed, fast * 0.7) << "slowed at frame " << slowAt;
  }
}

TEST(LevelSound, ALevelWithoutAmbienceIsSilentUntilItsFirstEventAndAmbienceIsNot) {
  {
    HeardLevel h("hammer", "hammer_hit.txt");
    h.Frames(420);
    const int64_t first = h.FrameNoted("spawned");
    ASSERT_GT(first, 1);
    const size_t onset = h.Onset(0);
    ASSERT_NE(onset, SIZE_MAX) << "the hammer's hit is silent";
    EXPECT_GE(h.FrameOf(onset), first - 1);
    EXPECT_EQ(Peak(h.pcm(), 0, 2 * h.FrameStart(first - 1)), 0);
  }
  for (const char* level : {"pirates", "ship", "door", "truck_kick"}) {
    HeardLevel h(level, std::string(level) + (level[0] == 'd' || level[0] == 't' ? "_miss.txt" : "_watch.txt"));
    h.Frames(30);
    EXPECT_GT(Peak(h.pcm()), 500) << level << " has no ambience";
  }
}

TEST(LevelSound, TheMixNeverClipsInTheBusiestLevels) {
  const struct {
    const char* level;
    const char* script;
    int frames;
  } cases[] = {{"truck_kick", "truck_kick_finale.txt", 400}, {"voxel", "voxel_watch.txt", 300},
               {"door", "door_crash.txt", 300}, {"wingsuit", "wingsuit_crash.txt", 400}};
  for (const auto& c : cases) {
    if (!fs::exists(fs::path(game::DefaultAssetsDir()) / "scripts" / c.script)) {
      ADD_FAILURE() << "no script " << c.script;
      continue;
    }
    HeardLevel h(c.level, c.script);
    h.Frames(c.frames);
    const int peak = Peak(h.pcm());
    EXPECT_LT(peak, 32767) << c.level;
    EXPECT_GT(peak, 1000) << c.level << " is silent";
  }
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(AudioOut, TheSameRunGivesTheSameBytesAndABadPathFailsLoudly) {
  NEEDS_PROCESSES();
  const fs::path dir = fs::temp_directory_path() / ("audio_out_" + test_target::ProcessTag());
  fs::create_directories(dir);
  const std::string run = std::string(GAME_BINARY) + " --level rescue --headless --frames 240 --quiet --input " +
                          game::DefaultAssetsDir() + "/scripts/rescue_rescued.txt --audio-out ";
  ASSERT_EQ(std::system((run + (dir / "a.wav").string()).c_str()), 0);
  ASSERT_EQ(std::system((run + (dir / "b.wav").string()).c_str()), 0);
  const std::string a = Slurp((dir / "a.wav").string()), b = Slurp((dir / "b.wav").string());
  ASSERT_GT(a.size(), 44u);
  EXPECT_EQ(a.substr(0, 4), "RIFF");
  EXPECT_EQ(a.substr(8, 8), "WAVEfmt ");
  // 240 frames at 1/60 s: four seconds of 16-bit stereo.
  EXPECT_NEAR(static_cast<double>(a.size() - 44), 4.0 * plat::audio::kOutputRate * 4, 8.0);
  EXPECT_TRUE(a == b) << "two runs mixed differently";
  const int code = std::system((run + (dir / "no" / "such" / "x.wav").string() + " 2>/dev/null").c_str());
  EXPECT_EQ(WEXITSTATUS(code), 4);
  fs::remove_all(dir);
}

TEST(MutePreference, IsRememberedBetweenRuns) {
  const fs::path dir = fs::temp_directory_path() / ("prefs_" + test_target::ProcessTag());
  const char* old = std::getenv("XDG_DATA_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", dir.c_str(), 1);
  EXPECT_FALSE(game::LoadMutedPreference());
  game::SaveMutedPreference(true);
  EXPECT_TRUE(game::LoadMutedPreference());
  game::SaveMutedPreference(false);
  EXPECT_FALSE(game::LoadMutedPreference());
  if (old) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Every catalogued level and script, heard: the sounds each plays.
std::map<std::string, std::set<std::string>> HeardInTheCatalogue() {
  std::map<std::string, std::set<std::string>> heard;
  const nlohmann::json menu = nlohmann::json::parse(std::ifstream(game::DefaultAssetsDir() + "/menu.json"));
  for (const auto& entry : menu["levels"]) {
    const std::string level = entry["name"];
    heard[level];
    const nlohmann::json scripts = entry.value("scripts", nlohmann::json::object());
    for (const auto& [script, frames] : scripts.items()) {
      HeardLevel h(level, script + ".txt");
      h.Frames(frames.back().get<int>());
      for (const auto& p : h.audio.listener()->played()) heard[level].insert(p.clip);
      EXPECT_TRUE(h.audio.listener()->missing().empty()) << level << ": " << h.audio.listener()->missing()[0];
    }
  }
  return heard;
}

// The water under the pitch is a trigger only the sound listens to: the
// ball dropping off the edge splashes once, and a goal, where the ball
// never leaves the pitch, stays dry.
TEST(LevelSound, FootballSplashesOnlyWhenTheBallDropsIntoTheWater) {
  const struct {
    const char* script;
    int frames;
    size_t splashes;
  } cases[] = {{"football_fall.txt", 200, 1}, {"football_goal.txt", 270, 0}};
  for (const auto& c : cases) {
    HeardLevel h("football", c.script);
    h.Frames(c.frames);
    size_t n = 0;
    int64_t step = -1;
    for (const auto& p : h.audio.listener()->played()) {
      if (p.clip == "splash") ++n, step = p.step;
    }
    EXPECT_EQ(n, c.splashes) << c.script;
    // Not the water meeting the pitch as the level loads: the ball's drop.
    if (n) {
      EXPECT_GT(step, 60) << c.script;
    }
  }
}

// What each level's events must sound like: its crash, hit, burst, throw,
// splash, explosion or finale.
TEST(LevelSound, EveryLevelMakesTheSoundsOfItsEvents) {
  const std::map<std::string, std::set<std::string>> wanted = {
      {"motorcycle", {"thud", "clank", "cheer"}},
      {"hammer", {"impact", "hit", "squelch", "stars"}},
      {"hammer2", {"impact", "hit", "squelch", "stars"}},
      {"dodgeball", {"whoosh", "hit"}},
      {"football", {"thud", "cheer", "splash"}},
      {"trash", {"whoosh", "thud"}},
      {"pirates", {"sea", "thud", "impact"}},
      {"ship", {"sea", "cannon", "splash"}},
      {"runners", {"thud"}},
      {"voxel", {"explosion", "stone"}},
      {"balloon_disc", {"whoosh", "pop", "stone", "squelch", "magic", "sparkle"}},
      {"clown", {"whoosh", "pop", "stone", "cheer"}},
      {"rescue", {"whoosh", "pop", "stone", "thud", "puff", "cheer"}},
      {"truck_kick", {"street", "clank", "thud"}},
      {"truck_steer", {"street", "clank", "puff", "thud"}},
      {"wingsuit", {"puff", "thud", "explosion", "cheer"}},
      {"bullet_time", {"shot", "hit", "thud"}},
      {"punch", {"punch"}},
      {"fallcatch", {"thud"}},
      {"door", {"street", "hit", "puff", "thud"}},
      {"banana_jump", {"thud", "cheer"}},
  };
  // And the levels where nothing strikes, bursts or ends in a finale stay
  // silent: no ambience where there is none, no stray sound.
  const std::set<std::string> silent = {"magneto", "banana_run", "bend", "mag", "wave", "slider", "bulge"};
  const auto heard = HeardInTheCatalogue();
  for (const auto& [level, clips] : heard) {
    std::string all;
    for (const auto& c : clips) all += " " + c;
    std::printf("%-14s%s\n", level.c_str(), all.c_str());
  }
  for (const auto& [level, clips] : wanted) {
    ASSERT_TRUE(heard.count(level)) << level;
    for (const auto& c : clips) EXPECT_TRUE(heard.at(level).count(c)) << level << " makes no " << c;
  }
  for (const auto& level : silent) {
    ASSERT_TRUE(heard.count(level)) << level;
    EXPECT_TRUE(heard.at(level).empty()) << level << " is not silent";
  }
  for (const auto& [level, clips] : heard)
    EXPECT_TRUE(wanted.count(level) || silent.count(level)) << level << " is in neither table";
}

}  // namespace
