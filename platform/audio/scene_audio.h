#pragma once
// What the scene sounds like: watches a running scene and tells the mixer
// what to play. Sound components play as their objects appear, impact
// sounds as bodies strike, panned by where they are on screen; scene voices
// follow the time scale, so slow motion slows and lowers them. It only
// reads the scene (no random numbers, no fields written but its own), so a
// run plays the same with sound or without.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/scene/physics.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace plat {
class Sound;
class ImpactSound;
}  // namespace plat

namespace plat::audio {

class SceneAudio {
 public:
  explicit SceneAudio(Mixer& mixer) : mixer_(mixer) {}
  ~SceneAudio() { Detach(); }
  SceneAudio(const SceneAudio&) = delete;
  SceneAudio& operator=(const SceneAudio&) = delete;

  // Follows `scene`, stepped by `runtime`: hooks itself after each physics
  // step (keeping whatever hook was there). The scene's sounds of a level
  // left behind stop.
  void Attach(Scene& scene, Runtime& runtime);
  void Detach();
  // After each rendered frame: what the frame ticks spawned or enabled.
  void AfterFrame();
  // Holds the scene's voices still (the window's pause, its menu) or lets them go on.
  void SetPaused(bool paused);
  // A sound of the interface: not panned, never slowed.
  void PlayUi(const std::string& clip, float volume = 1.0f);

  // What the scene has started playing, in order (the first 10000).
  struct Played {
    int64_t frame, step;
    std::string clip;
  };
  const std::vector<Played>& played() const { return played_; }

  // What the scene's components ask for that cannot be played (a clip the
  // bank does not have, a `when` no one knows), each once, as a line to
  // show (the app warns of them).
  const std::vector<std::string>& missing() const { return missing_; }

 private:
  void Look();
  void Watch();
  void Impacts();
  void Entries();
  void Rate();
  // Plays a sound component, unless its clip's interval holds it back.
  void Play(const Sound& s, float pan, bool loop, uint32_t* voice);
  void Start(const std::string& clip, float volume, float pan, float pitch, bool loop, uint32_t* voice);
  float Pan(const Vec3& at) const;
  int Clip(const std::string& name);

  Mixer& mixer_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  Scene* scene_ = nullptr;
  Runtime* runtime_ = nullptr;
  uint64_t seenVersion_ = 0;
  struct Heard {
    const Sound* sound;
    uint32_t index, generation;  // the object's id: an address reused is another sound
    uint32_t voice;              // a loop's voice, to stop with its object
  };
  std::vector<Heard> heard_, now_;
  // Sounds that wait for a change on their object (a release, particles),
  // with what was last seen of it.
  struct Watched {
    const Sound* sound;
    uint32_t index, generation;
    bool kind;   // false: release, true: particles
    bool state;  // physical / playing, as last seen
  };
  std::vector<Watched> watched_, watchedNow_;
  std::vector<ImpactSound*> impactSounds_;
  // Sounds that play as a trigger pair of their object begins.
  std::vector<const Sound*> entering_;
  // Game time each clip last played at from a sound with an interval.
  std::unordered_map<std::string, double> clipPlayed_;
  std::vector<ContactImpact> impacts_;
  std::unordered_map<std::string, int> clips_;
  std::vector<std::string> missing_;
  std::vector<std::string> badWhen_;
  std::vector<Played> played_;
  float rate_ = 1.0f;
  bool paused_ = false;
};

}  // namespace plat::audio
