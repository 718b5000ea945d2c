/*
 * Opens the window's sound and passes frame state and mute changes on to audio_; a failed load or
 * device is reported on stderr and the game plays on.
 */
#include "app/window_audio.h"

#include <iostream>

#include "platform/scene/log.h"

namespace game {

void WindowAudio::Open(const std::string& assets, bool quiet) {
  std::string error;
  if (!audio_.Load(assets, error)) {
    std::cerr << "game: no sounds (" << plat::OneLine(error) << "); playing on in silence\n";
    return;
  }
  // Set before the device is tried, so the saved choice holds even when no device opens.
  audio_.SetMuted(LoadMutedPreference());
  if (!audio_.OpenDevice(error)) {
    std::cerr << "game: no sound device (" << plat::OneLine(error) << "); playing on in silence\n";
    return;
  }
  if (!quiet) std::cout << "game: sound on " << audio_.deviceDescription() << "\n";
}

void WindowAudio::AfterFrame(bool stopped) {
  audio_.SetPaused(stopped);
  audio_.AfterFrame();
}

void WindowAudio::ToggleMute() {
  audio_.SetMuted(!audio_.muted());
  SaveMutedPreference(audio_.muted());
}

}  // namespace game
