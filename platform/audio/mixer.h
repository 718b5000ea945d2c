#pragma once
// The mixer: a few dozen voices, each a clip played at a volume, a pan and a
// rate, summed into 16-bit stereo. The game side sends commands through a
// queue (any thread, a short lock among senders); the side that renders
// (the device's audio thread, or the offline writer) takes them without
// ever waiting, so neither side can hold the other up. Rendering is pure
// arithmetic on the commands in order: the same commands give the same bytes.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/sound_bank.h"

namespace plat::audio {

constexpr int kOutputRate = 44100;
constexpr int kVoices = 32;

// Voices belong to the scene (slowed with its time scale, silenced with a
// pause) or to the interface (buttons, the menu: always at their own pace).
enum class Group : uint8_t { kScene, kUi };

struct Command {
  enum Kind : uint8_t { kPlay, kStop, kStopGroup, kSceneRate, kMaster };
  Kind kind = kPlay;
  Group group = Group::kScene;
  bool loop = false;
  int32_t clip = -1;
  uint32_t voice = 0;  // the sender's number for the voice, to stop it by
  float volume = 1.0f;
  float pan = 0.0f;    // -1 left .. 1 right
  float value = 1.0f;  // pitch for kPlay; the rate or the master gain otherwise
};

// Many senders, one receiver. Full, it drops the command (a sound missed,
// never a stall).
class CommandQueue {
 public:
  bool Push(const Command& c);
  bool Pop(Command& c);  // the receiver only; never blocks

 private:
  static constexpr uint32_t kSize = 1024;
  std::array<Command, kSize> ring_;
  std::atomic<uint32_t> head_{0};  // next to read
  std::atomic<uint32_t> tail_{0};  // next to write
  std::mutex senders_;
};

class Mixer {
 public:
  explicit Mixer(SoundBankPtr bank) : bank_(std::move(bank)) {}

  // Game side.
  uint32_t Play(int clip, Group group, float volume, float pan, float pitch, bool loop);
  void Stop(uint32_t voice);
  void StopGroup(Group group);
  // Rate of every scene voice, playing and to come (the scene's time scale;
  // 0 holds them still).
  void SetSceneRate(float rate);
  void SetMaster(float gain);  // 0 mutes; eased, so it never clicks
  const SoundBank& bank() const { return *bank_; }

  // Render side: takes the commands sent so far, then mixes `frames`
  // stereo frames into `out` (interleaved left, right).
  void Render(int16_t* out, int frames);
  int playing() const { return playing_; }  // voices sounding after the last render

 private:
  struct Voice {
    bool active = false;
    bool loop = false;
    Group group = Group::kScene;
    uint32_t id = 0;
    const Clip* clip = nullptr;
    double pos = 0.0;
    double step = 1.0;  // clip samples per output frame at rate 1
    float left = 0.0f, right = 0.0f;
  };
  void Apply(const Command& c);

  SoundBankPtr bank_;
  CommandQueue queue_;
  std::atomic<uint32_t> nextVoice_{1};
  // Render side only.
  std::array<Voice, kVoices> voices_{};
  std::vector<float> mix_;
  double sceneRate_ = 1.0;
  float master_ = 1.0f, masterTarget_ = 1.0f;
  float limit_ = 1.0f;  // the limiter's gain
  int playing_ = 0;
};

}  // namespace plat::audio
