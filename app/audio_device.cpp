/*
 * Feeds a mixer's output to SDL's default sound device. Open leaves the device unpaused, and SDL
 * then calls Pull on its own thread to render from mixer_. The mixer must therefore outlive the
 * open device.
 */
#include "app/audio_device.h"

#include <SDL.h>

namespace game {

bool AudioDevice::Open(plat::audio::Mixer& mixer, std::string& error) {
  Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error = SDL_GetError();
    return false;
  }
  // Set before the device opens, so that Close also undoes the subsystem start when opening fails.
  initialised_ = true;
  mixer_ = &mixer;
  SDL_AudioSpec want{}, have{};
  want.freq = plat::audio::kOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  // About 12 ms a buffer: a pop lands with its picture.
  want.samples = 512;
  want.callback = &AudioDevice::Pull;
  want.userdata = this;
  // The mixer renders exactly this format; SDL converts for the hardware.
  id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id_ == 0) {
    error = SDL_GetError();
    Close();
    return false;
  }
  description_ = std::string(SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?") + ", " +
                 std::to_string(have.freq) + " Hz, " + std::to_string(have.samples) + " frames a buffer";
  SDL_PauseAudioDevice(id_, 0);
  return true;
}

void AudioDevice::Close() {
  // Closing the device ends the callbacks, so mixer_ can be cleared afterwards.
  if (id_ != 0) SDL_CloseAudioDevice(id_);
  id_ = 0;
  if (initialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  initialised_ = false;
  mixer_ = nullptr;
}

void AudioDevice::SetRunning(bool running) {
  if (id_ != 0) SDL_PauseAudioDevice(id_, running ? 0 : 1);
}

bool AudioDevice::running() const { return id_ != 0 && SDL_GetAudioDeviceStatus(id_) == SDL_AUDIO_PLAYING; }

void AudioDevice::Pull(void* self, unsigned char* stream, int bytes) {
  auto* d = static_cast<AudioDevice*>(self);
  // A frame is two 16-bit samples, four bytes: 2048 bytes ask for 512 frames.
  d->mixer_->Render(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

}  // namespace game
