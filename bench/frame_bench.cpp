// Frame cost of a level drawn offscreen at 540x960, on whatever GL the
// machine has (Mesa's llvmpipe on CI and on machines with no GPU).
//
//   build/frame_bench [--level NAME] [--assets DIR] [--script FILE] [--frames N]
//                     [--render-scale R] [--seconds S] [--sound]
//                     [--benchmark_filter=...] [--benchmark_repetitions=N]
//
// BM_Frame plays the level once from its start, N frames (default 300;
// bench/frame_levels.sh gives each script's last catalogued frame, so the
// play covers its ending), whatever S says, as the window plays a level:
// the step, then its picture. BM_Beside plays it the same with each frame's
// picture drawn while the next step runs on a worker thread, as the window
// does while steps are costly. BM_DrawTen draws ten frames,
// a fixed amount of work to count instructions of. BM_Mix mixes one device
// buffer of sound with every voice playing. The other benchmarks run
// for at least S seconds (default 3; the frame loop alone for two thirds of
// that). On a shared machine, several repetitions and their best say more
// than one long run.
//
// The motorcycle level with its launch script unless told otherwise; a level
// without a script plays with no input. Every pixel drawn unless
// --render-scale says otherwise (the window draws at 0.75 on llvmpipe).
// With --sound the level is heard as in the window: its sounds go to SDL's
// audio device (SDL_AUDIODRIVER=dummy pulls the mix at the device's pace
// with no loudspeaker), to compare with the same run without.
//
// "Time" is wall time per frame and "CPU" the whole process's CPU time per
// frame: llvmpipe draws on worker threads, so the main thread alone would
// understate it; main_cpu_ms is the main thread's own share (in BM_Beside,
// the drawing alone: the step runs on its own thread). FPS is frames
// per wall-clock second. BM_Draw/1 draws the shadow map afresh every frame,
// BM_Draw/2 as a still scene gets it (last frame's map, since nothing moved),
// BM_Draw/0 draws without shadows. `casters` and `shadow_texels` say what the
// last frame drew into the shadow map, `hidden` how many objects its lit
// pass left out as hidden behind boxes.

#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/asset_files.h"
#include "app/game_audio.h"
#include "platform/audio/mixer.h"
#include "app/input_script.h"
#include "app/session.h"
#include "platform/render/capture.h"
#include "platform/render/gl_context.h"
#include "platform/render/scene_view.h"
#include "platform/core/worker.h"

namespace {

int playFrames = 300;  // frames a level plays before it starts again (--frames)
constexpr int kWidth = 540;
constexpr int kHeight = 960;

struct Choice {
  std::string assets;
  std::string level = "motorcycle";
  std::string script;  // a file; empty with the default level means its launch script
  float renderScale = 1.0f;
  bool sound = false;
};
Choice& TheChoice() {
  static Choice choice;
  return choice;
}

struct Rig {
  plat::render::GlContext context;
  plat::render::SceneView view;
  plat::render::OffscreenTarget target;
  std::unique_ptr<game::LevelSession> session;
  game::InputScript script;
  plat::RawInput raw;
  bool ok = false;
  std::unique_ptr<game::GameAudio> audio;

  Rig() {
    std::string error;
    if (TheChoice().sound) {
      audio = std::make_unique<game::GameAudio>();
      std::string why;
      if (!audio->Load(TheChoice().assets, why) || !audio->OpenDevice(why))
        std::fprintf(stderr, "frame_bench: no sound: %s\n", why.c_str());
      else
        std::fprintf(stderr, "frame_bench: sound on %s\n", audio->deviceDescription().c_str());
    }
    plat::render::ContextOptions co;
    co.width = kWidth;
    co.height = kHeight;
    co.offscreen = true;
    co.vsync = false;
    ok = context.Create(co, error) && view.Init(game::OpenAssets(TheChoice().assets), nullptr, context.glContext(), error) &&
         target.Create(kWidth, kHeight, error) && Restart(error);
    view.renderer().renderScale = TheChoice().renderScale;
    if (!ok) std::fprintf(stderr, "frame_bench: %s\n", error.c_str());
    else std::fprintf(stderr, "frame_bench: %s\n", context.Description().c_str());
  }
  ~Rig() {
    session.reset();
    audio.reset();
    target.Destroy();
    view.Shutdown();
  }
  bool Restart(std::string& error) {
    session = std::make_unique<game::LevelSession>();
    raw = plat::RawInput{};
    script = game::InputScript{};
    const Choice& c = TheChoice();
    if (!c.script.empty()) {
      if (!script.LoadFile(c.script, error)) return false;
    } else if (c.level == "motorcycle") {
      script.Parse("1 press\n91 release\n", "launch", error);
    }
    game::SessionOptions so;
    so.assets = c.assets;
    so.level = c.level;
    if (!session->Open(so, error)) return false;
    if (audio) audio->Attach(*session);
    return true;
  }
  // One game frame at 60 Hz; the level restarts every playFrames frames so the
  // run covers the ride, the launch and the flight alike.
  void Play() {
    if (session->scene().frameCount() >= playFrames) {
      std::string error;
      Restart(error);
    }
    const int64_t f = session->scene().frameCount() + 1;
    session->runtime().Frame(script.Apply(f, raw, 1.0 / 60.0), raw);
    if (audio) audio->AfterFrame();
  }
  void Draw() {
    target.Bind();
    view.Draw(session->scene(), kWidth, kHeight, 1.0f / 60.0f, plat::render::ControlsView{});
    plat::render::FinishGl();  // what a swap would wait for
  }
  // A frame as the window plays it: the last step's picture is drawn while
  // the next step runs on the worker.
  void Frame() {
    target.Bind();
    view.Prepare(session->scene(), kWidth, kHeight, 1.0f / 60.0f, plat::render::ControlsView{});
    worker.Start([this] { Play(); });
    view.Submit();
    worker.Wait();
    plat::render::FinishGl();
  }
  plat::Worker worker;
};

Rig& TheRig() {
  static Rig rig;
  return rig;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void Fps(benchmark::State& state, double threadCpuStart) {
  const double n = static_cast<double>(state.iterations());
  state.counters["FPS"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["main_cpu_ms"] = n > 0 ? (ThreadCpuSeconds() - threadCpuStart) * 1000.0 / n : 0.0;
  const plat::render::RenderStats& stats = TheRig().view.renderer().stats();
  state.counters["casters"] = stats.shadowCasters;
  state.counters["shadow_texels"] = stats.shadowTexels;
  state.counters["triangles"] = stats.triangles;
  state.counters["hidden"] = stats.hidden;
}

// One whole play of playFrames frames from the level's start, so that its mean
// is that of every moment of the level, not of whichever stretch the timer
// happened to cover: as the window plays a level (the step, then drawing
// it), or drawing the last step while the game's frame loop runs the next,
// as the window does while steps are costly.
void WholePlay(benchmark::State& state, bool overlapped) {
  Rig& rig = TheRig();
  if (!rig.ok) return state.SkipWithError("no GL context");
  std::string error;
  rig.Restart(error);
  const double t0 = ThreadCpuSeconds();
  for (auto _ : state) {
    if (overlapped) {
      rig.Frame();
    } else {
      rig.Play();
      rig.Draw();
    }
  }
  Fps(state, t0);
}
void BM_Frame(benchmark::State& state) { WholePlay(state, false); }
void BM_Beside(benchmark::State& state) { WholePlay(state, true); }

// Drawing alone, of the scene in flight (frame 150): range(0) 1 draws the
// shadow map afresh, 2 keeps last frame's, 0 draws none. Timed, or (BM_DrawTen)
// a fixed ten frames after one to settle the caches, for counting
// instructions (see docs/performance.md) where timings are too noisy.
void DrawInFlight(benchmark::State& state, bool timed) {
  Rig& rig = TheRig();
  if (!rig.ok) return state.SkipWithError("no GL context");
  std::string error;
  rig.Restart(error);
  while (rig.session->scene().frameCount() < 150) rig.Play();
  plat::render::SceneRenderer& r = rig.view.renderer();
  r.shadows = state.range(0) != 0;
  r.reuseShadows = state.range(0) == 2;
  if (!timed) rig.Draw();
  const double t0 = ThreadCpuSeconds();
  for (auto _ : state) rig.Draw();
  if (timed) Fps(state, t0);
  r.shadows = r.reuseShadows = true;
}
void BM_Draw(benchmark::State& state) { DrawInFlight(state, true); }
void BM_DrawTen(benchmark::State& state) { DrawInFlight(state, false); }

// The game's frame loop alone, as a headless run spends it.
void BM_Simulate(benchmark::State& state) {
  Rig& rig = TheRig();
  if (!rig.ok) return state.SkipWithError("no GL context");
  const double t0 = ThreadCpuSeconds();
  for (auto _ : state) rig.Play();
  Fps(state, t0);
}

// The mixer's cost of one device buffer (512 frames, 11.6 ms of sound)
// with every voice sounding: the audio thread's whole share of a frame.
void BM_Mix(benchmark::State& state) {
  auto bank = std::make_shared<plat::audio::SoundBank>();
  std::string error;
  if (!bank->Load(*game::OpenAssets(TheChoice().assets), error)) return state.SkipWithError(error.c_str());
  plat::audio::Mixer mixer(bank);
  const int sea = bank->Find("sea");
  std::vector<int16_t> out(2 * 512);
  for (int i = 0; i < plat::audio::kVoices; ++i)
    mixer.Play(sea, plat::audio::Group::kScene, 0.1f, 0.0f, 0.5f + 0.05f * static_cast<float>(i), true);
  for (auto _ : state) {
    mixer.Render(out.data(), 512);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["voices"] = mixer.playing();
}

}  // namespace


int main(int argc, char** argv) {
  Choice& c = TheChoice();
  c.assets = game::DefaultAssetsDir();
  double seconds = 3.0;
  std::vector<char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (value && std::strcmp(argv[i], "--level") == 0) {
      c.level = argv[++i];
    } else if (value && std::strcmp(argv[i], "--assets") == 0) {
      c.assets = argv[++i];
    } else if (value && std::strcmp(argv[i], "--script") == 0) {
      c.script = argv[++i];
    } else if (value && std::strcmp(argv[i], "--frames") == 0) {
      playFrames = std::atoi(argv[++i]);
      if (playFrames < 1) {
        std::fprintf(stderr, "frame_bench: --frames wants a whole number above 0\n");
        return 1;
      }
    } else if (value && std::strcmp(argv[i], "--render-scale") == 0) {
      c.renderScale = static_cast<float>(std::atof(argv[++i]));
      if (!(c.renderScale >= 0.25f && c.renderScale <= 1.0f)) {
        std::fprintf(stderr, "frame_bench: --render-scale wants a share from 0.25 to 1\n");
        return 1;
      }
    } else if (std::strcmp(argv[i], "--sound") == 0) {
      c.sound = true;
    } else if (value && std::strcmp(argv[i], "--seconds") == 0) {
      seconds = std::atof(argv[++i]);
    } else {
      rest.push_back(argv[i]);
    }
  }
  if (!(seconds > 0.0)) {
    std::fprintf(stderr, "frame_bench: --seconds wants a positive number\n");
    return 1;
  }
  auto timed = [&](benchmark::internal::Benchmark* b, double s) {
    b->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->MinTime(s);
  };
  for (auto [name, fn] : {std::pair{"BM_Frame", &BM_Frame}, std::pair{"BM_Beside", &BM_Beside}}) {
    benchmark::RegisterBenchmark(name, fn)
        ->UseRealTime()
        ->MeasureProcessCPUTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(playFrames);
  }
  timed(benchmark::RegisterBenchmark("BM_Draw", BM_Draw)->Arg(1)->Arg(2)->Arg(0), seconds);
  timed(benchmark::RegisterBenchmark("BM_Simulate", BM_Simulate), seconds * 2.0 / 3.0);
  benchmark::RegisterBenchmark("BM_Mix", BM_Mix)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("BM_DrawTen", BM_DrawTen)
      ->Arg(1)
      ->Arg(2)
      ->Arg(0)
      ->UseRealTime()
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  std::fprintf(stderr, "frame_bench: level %s from %s\n", c.level.c_str(), c.assets.c_str());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
