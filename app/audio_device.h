#pragma once
// The mixer on the machine's sound output (SDL's audio device, on the
// desktop, a phone and the web alike). The engine's audio layer knows no
// SDL; no SDL type leaves this file pair. Without a device the game plays
// on in silence.

#include <string>

#include "platform/audio/mixer.h"

namespace game {

class AudioDevice {
 public:
  AudioDevice() = default;
  ~AudioDevice() { Close(); }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the default output and starts pulling from `mixer` on SDL's audio
  // thread; false with `error` set when there is none.
  bool Open(plat::audio::Mixer& mixer, std::string& error);
  void Close();
  // The phone's lifecycle: the device stops in the background, goes on on return.
  void SetRunning(bool running);
  bool open() const { return id_ != 0; }
  bool running() const;  // open and pulling sound
  std::string description() const { return description_; }

 private:
  static void Pull(void* self, unsigned char* stream, int bytes);
  unsigned id_ = 0;
  plat::audio::Mixer* mixer_ = nullptr;
  bool initialised_ = false;
  std::string description_;
};

}  // namespace game
