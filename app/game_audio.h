#pragma once
// The game's sound as the app uses it: the bank synthesised from the assets,
// the mixer, the listener on the level being played, and where the mix goes
// (the device in a window, a WAV file for --audio-out). Any of it missing,
// the game plays on in silence.

#include <memory>
#include <string>

#include "app/audio_device.h"
#include "app/session.h"
#include "platform/audio/mixer.h"
#include "platform/audio/offline.h"
#include "platform/audio/scene_audio.h"

namespace game {

class GameAudio {
 public:
  // Synthesises the sounds of `assets`; false with `error` set when the
  // bank cannot be had (the object then stays silent but usable).
  bool Load(const std::string& assets, std::string& error);
  // Sends the mix to the machine's output; false with `error` set when no
  // device opens.
  bool OpenDevice(std::string& error);
  // Keeps the mix in memory, frame by frame, for WriteOffline.
  void StartOffline();
  // After each frame of an offline run: renders the frame's `seconds`.
  void AdvanceOffline(double seconds);
  bool WriteOffline(const std::string& path, std::string& error) const;
  const plat::audio::OfflineMix* offline() const { return offline_.get(); }

  // The level being played (again on every restart or change of level).
  void Attach(LevelSession& session);
  void AfterFrame();
  void SetPaused(bool paused);
  void PlayUi(const std::string& clip);
  // Mute, remembered in the player's preferences by the window.
  void SetMuted(bool muted);
  bool muted() const { return muted_; }
  // The device's lifecycle: stopped while the app is in the background.
  void SetForeground(bool foreground);
  std::string deviceDescription() const { return device_.description(); }
  bool deviceRunning() const { return device_.running(); }
  bool loaded() const { return mixer_ != nullptr; }
  // What the level has played so far (null before Load).
  const plat::audio::SceneAudio* listener() const { return scene_.get(); }

 private:
  std::unique_ptr<plat::audio::Mixer> mixer_;
  std::unique_ptr<plat::audio::SceneAudio> scene_;
  std::unique_ptr<plat::audio::OfflineMix> offline_;
  AudioDevice device_;
  bool muted_ = false;
  size_t warned_ = 0;  // of the listener's missing clips
};

// The player's remembered mute, in SDL's per-user folder for the game;
// false when nothing was saved.
bool LoadMutedPreference();
void SaveMutedPreference(bool muted);

}  // namespace game
