/*
 * Collects a device-less run's sound and turns it into a WAV file. Each Advance appends newly
 * rendered frames to one growing buffer, which WavBytes lays out behind a 44-byte header and
 * WriteWav puts on disk.
 */
#include "platform/audio/offline.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

namespace plat::audio {

void OfflineMix::Advance(double seconds) {
  // Written as a negation so that NaN is turned away along with zero and negative times.
  if (!(seconds > 0.0)) return;
  owed_ += seconds * kOutputRate;
  const double whole = std::floor(owed_);
  // The fraction carries over, so rounding never drifts: calls of 0.125 s owe 5512.5 frames each
  // and render 5512 and 5513 in turn.
  owed_ -= whole;
  const size_t n = static_cast<size_t>(whole);
  const size_t at = samples_.size();
  samples_.resize(at + 2 * n);
  mixer_.Render(samples_.data() + at, static_cast<int>(n));
}

namespace {
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xff));
  s.push_back(static_cast<char>(v >> 8));
}
}  // namespace

std::string WavBytes(const std::vector<int16_t>& pcm, int channels, int rate) {
  const uint32_t data = static_cast<uint32_t>(pcm.size() * 2);
  std::string s;
  s.reserve(44 + data);
  s += "RIFF";
  // This size leaves out the eight bytes up to its own end: 44 - 8 = 36.
  Put32(s, 36 + data);
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);  // integer PCM
  Put16(s, static_cast<uint16_t>(channels));
  Put32(s, static_cast<uint32_t>(rate));
  Put32(s, static_cast<uint32_t>(rate * channels * 2));
  Put16(s, static_cast<uint16_t>(channels * 2));
  Put16(s, 16);
  s += "data";
  Put32(s, data);
  for (int16_t v : pcm) Put16(s, static_cast<uint16_t>(v));
  return s;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm, int channels, int rate,
              std::string& error) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::string bytes = WavBytes(pcm, channels, rate);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the check below also catches a write that fails
  // late.
  f.close();
  if (!f) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace plat::audio
