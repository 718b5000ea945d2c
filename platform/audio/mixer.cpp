#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace plat::audio {

namespace {
// The loudest the mix may come out, as a fraction of full scale: the
// limiter holds every sample under it, so the mix never clips.
constexpr float kCeiling = 0.89f;
// Per frame, how fast the limiter and the master gain recover.
constexpr float kRelease = 0.0002f;
constexpr float kMasterEase = 0.002f;
}  // namespace

bool CommandQueue::Push(const Command& c) {
  std::lock_guard<std::mutex> lock(senders_);
  const uint32_t tail = tail_.load(std::memory_order_relaxed);
  if (tail - head_.load(std::memory_order_acquire) >= kSize) return false;
  ring_[tail % kSize] = c;
  tail_.store(tail + 1, std::memory_order_release);
  return true;
}

bool CommandQueue::Pop(Command& c) {
  const uint32_t head = head_.load(std::memory_order_relaxed);
  if (head == tail_.load(std::memory_order_acquire)) return false;
  c = ring_[head % kSize];
  head_.store(head + 1, std::memory_order_release);
  return true;
}

uint32_t Mixer::Play(int clip, Group group, float volume, float pan, float pitch, bool loop) {
  if (clip < 0 || static_cast<size_t>(clip) >= bank_->size()) return 0;
  Command c;
  c.kind = Command::kPlay;
  c.clip = clip;
  c.group = group;
  c.volume = volume;
  c.pan = std::clamp(pan, -1.0f, 1.0f);
  c.value = pitch;
  c.loop = loop;
  c.voice = nextVoice_.fetch_add(1);
  queue_.Push(c);
  return c.voice;
}

void Mixer::Stop(uint32_t voice) {
  Command c;
  c.kind = Command::kStop;
  c.voice = voice;
  queue_.Push(c);
}

void Mixer::StopGroup(Group group) {
  Command c;
  c.kind = Command::kStopGroup;
  c.group = group;
  queue_.Push(c);
}

void Mixer::SetSceneRate(float rate) {
  Command c;
  c.kind = Command::kSceneRate;
  c.value = rate;
  queue_.Push(c);
}

void Mixer::SetMaster(float gain) {
  Command c;
  c.kind = Command::kMaster;
  c.value = gain;
  queue_.Push(c);
}

void Mixer::Apply(const Command& c) {
  switch (c.kind) {
    case Command::kPlay: {
      // A free voice, else the oldest one-shot gives way; loops hold theirs.
      Voice* v = nullptr;
      for (Voice& x : voices_)
        if (!x.active) {
          v = &x;
          break;
        }
      if (!v)
        for (Voice& x : voices_)
          if (!x.loop && (!v || x.id < v->id)) v = &x;
      if (!v) return;
      const Clip& clip = bank_->clip(c.clip);
      if (clip.samples.empty()) return;
      *v = Voice{};
      v->active = true;
      v->loop = c.loop;
      v->group = c.group;
      v->id = c.voice;
      v->clip = &clip;
      // A rate of nothing would hold a one-shot's voice for good; a number
      // that is not one would poison the whole mix.
      const float pitch = std::isfinite(c.value) ? std::clamp(c.value, 0.01f, 100.0f) : 1.0f;
      const float vol = std::isfinite(c.volume) ? std::clamp(c.volume, 0.0f, 100.0f) : 0.0f;
      const float pan = std::isfinite(c.pan) ? c.pan : 0.0f;
      v->step = static_cast<double>(clip.rate) / kOutputRate * pitch;
      // Equal power across the stereo field.
      v->left = vol * std::sqrt(0.5f * (1.0f - pan));
      v->right = vol * std::sqrt(0.5f * (1.0f + pan));
      break;
    }
    case Command::kStop:
      for (Voice& x : voices_)
        if (x.active && x.id == c.voice) x.active = false;
      break;
    case Command::kStopGroup:
      for (Voice& x : voices_)
        if (x.group == c.group) x.active = false;
      break;
    case Command::kSceneRate: sceneRate_ = std::isfinite(c.value) ? std::clamp(c.value, 0.0f, 100.0f) : 1.0f; break;
    case Command::kMaster: masterTarget_ = std::isfinite(c.value) ? std::clamp(c.value, 0.0f, 1.0f) : 1.0f; break;
  }
}

void Mixer::Render(int16_t* out, int frames) {
  Command c;
  while (queue_.Pop(c)) Apply(c);
  const size_t n = static_cast<size_t>(std::max(0, frames));
  mix_.assign(n * 2, 0.0f);
  playing_ = 0;
  for (Voice& v : voices_) {
    if (!v.active) continue;
    const double step = v.step * (v.group == Group::kScene ? sceneRate_ : 1.0);
    const std::vector<int16_t>& s = v.clip->samples;
    const size_t len = s.size();
    for (size_t i = 0; i < n; ++i) {
      size_t k = static_cast<size_t>(v.pos);
      if (k >= len) {
        if (!v.loop) {
          v.active = false;
          break;
        }
        v.pos -= static_cast<double>(len) * std::floor(v.pos / static_cast<double>(len));
        k = static_cast<size_t>(v.pos);
        if (k >= len) k = 0;
      }
      // Linear between neighbours; a loop's last sample leads into its first.
      const float frac = static_cast<float>(v.pos - static_cast<double>(k));
      const size_t k1 = k + 1 < len ? k + 1 : (v.loop ? 0 : k);
      const float x = (static_cast<float>(s[k]) + frac * static_cast<float>(s[k1] - s[k])) * (1.0f / 32768.0f);
      mix_[2 * i] += x * v.left;
      mix_[2 * i + 1] += x * v.right;
      v.pos += step;
    }
    if (v.active) ++playing_;
  }
  for (size_t i = 0; i < n; ++i) {
    master_ += (masterTarget_ - master_) * kMasterEase;
    if (std::fabs(master_ - masterTarget_) < 1e-5f) master_ = masterTarget_;
    float l = mix_[2 * i] * master_, r = mix_[2 * i + 1] * master_;
    // The limiter: down at once to what this frame needs, back up slowly.
    const float peak = std::max(std::fabs(l), std::fabs(r));
    if (peak * limit_ > kCeiling) limit_ = kCeiling / peak;
    l *= limit_;
    r *= limit_;
    limit_ = std::min(1.0f, limit_ + (1.0f - limit_) * kRelease + 1e-7f);
    out[2 * i] = static_cast<int16_t>(std::lround(l * 32767.0f));
    out[2 * i + 1] = static_cast<int16_t>(std::lround(r * 32767.0f));
  }
}

}  // namespace plat::audio
