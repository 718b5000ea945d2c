/*
 * Ties the sound bank, the mixer, the level listener and the outputs together, and stores the mute
 * setting. Load must come first, since it creates the mixer and the listener that the rest works
 * through; before it, most calls do nothing or report an error. The mix then goes to the device
 * or, after StartOffline, into memory for WriteOffline. The two preference functions stand apart
 * from the class and touch only prefs.json.
 */
#include "app/game_audio.h"

#include <SDL.h>

#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/asset_files.h"
#include "platform/scene/log.h"

namespace game {

bool GameAudio::Load(const std::string& assets, std::string& error) {
  auto bank = std::make_shared<plat::audio::SoundBank>();
  const bool ok = bank->Load(*OpenAssets(assets), error);
  // An empty bank still mixes (silence), so callers need not ask.
  mixer_ = std::make_unique<plat::audio::Mixer>(std::move(bank));
  // The listener is built on the mixer just made, so the mixer has to be created first.
  scene_ = std::make_unique<plat::audio::SceneAudio>(*mixer_);
  return ok;
}

bool GameAudio::OpenDevice(std::string& error) {
  if (!mixer_) {
    error = "no sounds loaded";
    return false;
  }
  // SDL's thread renders from this mixer while the device is open. device_ is declared after
  // mixer_, so it is destroyed, and closed, before the mixer goes.
  return device_.Open(*mixer_, error);
}

void GameAudio::StartOffline() {
  if (mixer_) offline_ = std::make_unique<plat::audio::OfflineMix>(*mixer_);
}

void GameAudio::AdvanceOffline(double seconds) {
  if (offline_) offline_->Advance(seconds);
}

bool GameAudio::WriteOffline(const std::string& path, std::string& error) const {
  if (!offline_) {
    error = "no sound was mixed";
    return false;
  }
  return plat::audio::WriteWav(path, offline_->samples(), 2, plat::audio::kOutputRate, error);
}

void GameAudio::Attach(LevelSession& session) {
  if (scene_) scene_->Attach(session.scene(), session.runtime());
}

void GameAudio::AfterFrame() {
  if (!scene_) return;
  scene_->AfterFrame();
  // A misspelt clip is silent: say so once, so the level's author hears of it.
  const auto& missing = scene_->missing();
  // warned_ is an index into a growing list: with 3 names missing and warned_ at 1, two lines are
  // printed and it ends at 3.
  for (; warned_ < missing.size(); ++warned_)
    std::cerr << "game: " << plat::OneLine(missing[warned_]) << "\n";
}

void GameAudio::SetPaused(bool paused) {
  if (scene_) scene_->SetPaused(paused);
}

void GameAudio::PlayUi(const std::string& clip) {
  if (scene_) scene_->PlayUi(clip, 0.7f);
}

void GameAudio::SetMuted(bool muted) {
  muted_ = muted;
  if (mixer_) mixer_->SetMaster(muted ? 0.0f : 1.0f);
}

void GameAudio::SetForeground(bool foreground) { device_.SetRunning(foreground); }

namespace {
// SDL's path ends in a separator, so the name is appended directly. The string belongs to the
// caller and is released with SDL_free.
std::string PrefsFile() {
  char* pref = SDL_GetPrefPath("physics_gags", "game");
  if (!pref) return "";
  std::string path = std::string(pref) + "prefs.json";
  SDL_free(pref);
  return path;
}
}  // namespace

bool LoadMutedPreference() {
  const std::string path = PrefsFile();
  if (path.empty()) return false;
  std::ifstream f(path);
  if (!f) return false;
  // With exceptions turned off, malformed text gives a discarded value, which is not an object, so
  // the answer is false.
  const nlohmann::json j = nlohmann::json::parse(f, nullptr, false);
  return j.is_object() && j.contains("muted") && j["muted"].is_boolean() && j["muted"].get<bool>();
}

void SaveMutedPreference(bool muted) {
  const std::string path = PrefsFile();
  if (path.empty()) return;
  nlohmann::json j = nlohmann::json::object();
  {
    // The inner scope closes the reader before the same file is truncated for writing below.
    std::ifstream f(path);
    if (f) {
      nlohmann::json old = nlohmann::json::parse(f, nullptr, false);
      if (old.is_object()) j = old;  // other settings kept as they were
    }
  }
  j["muted"] = muted;
  std::ofstream(path, std::ios::trunc) << j.dump(2) << "\n";
}

}  // namespace game
