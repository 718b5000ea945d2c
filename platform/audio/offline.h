#pragma once
// The mix of a run without a device: rendered as the frames go by, at the
// frames' own pace, and written as a 16-bit stereo WAV file.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"

namespace plat::audio {

class OfflineMix {
 public:
  explicit OfflineMix(Mixer& mixer) : mixer_(mixer) {}
  // Renders the sound of `seconds` more of the run (a frame's real time).
  void Advance(double seconds);
  const std::vector<int16_t>& samples() const { return samples_; }  // interleaved stereo
  int64_t frames() const { return static_cast<int64_t>(samples_.size() / 2); }

 private:
  Mixer& mixer_;
  std::vector<int16_t> samples_;
  double owed_ = 0.0;  // output frames not yet rendered, a fraction of one
};

// The file's bytes: RIFF header, then the samples (little-endian).
std::string WavBytes(const std::vector<int16_t>& interleaved, int channels, int rate);
bool WriteWav(const std::string& path, const std::vector<int16_t>& interleaved, int channels,
              int rate, std::string& error);

}  // namespace plat::audio
