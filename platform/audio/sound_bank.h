#pragma once
// The game's sounds: every one synthesised from the parameters listed in
// assets/sounds/sounds.json, by the small synthesiser below. No recording
// goes in; the same parameters give the same samples on every run.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/asset_reader.h"

namespace plat::audio {

struct Clip {
  std::string name;
  std::vector<int16_t> samples;  // mono
  int rate = 22050;              // samples per second
  bool loop = false;             // made to repeat seamlessly (ambience)
};

// One voice of a sound's recipe: a waveform through an envelope and filters.
struct SynthLayer {
  enum Wave { kSine, kTriangle, kSquare, kSaw, kNoise };
  Wave wave = kSine;
  float freq = 440.0f;     // Hz at the start
  float freqEnd = 0.0f;    // Hz at the end of the layer (exponential glide); 0: no glide
  float gain = 1.0f;
  float delay = 0.0f;      // seconds before the layer starts
  float attack = 0.002f;   // seconds of linear rise
  float decay = 0.1f;      // seconds for the level to fall by e after the attack; 0: hold
  float length = 0.0f;     // seconds the layer lasts; 0: to the end of the sound
  float lowpass = 0.0f;    // one-pole cut-offs in Hz; 0: none
  float highpass = 0.0f;
  float tremolo = 0.0f;    // Hz of a slow swell in level (waves on a shore)
  float tremoloDepth = 0.0f;
  uint32_t seed = 1;       // noise
};

struct SynthRecipe {
  float length = 0.2f;  // seconds
  int rate = 22050;
  float peak = 0.8f;    // the loudest sample, as a fraction of full scale
  bool loop = false;    // its end cross-faded into its start
  std::vector<SynthLayer> layers;
};

// Samples of a recipe: the game's own maths (core/fmath.h), so the same
// recipe gives the same samples on every target.
std::vector<int16_t> Synthesize(const SynthRecipe& recipe);

class SoundBank {
 public:
  // Reads and synthesises sounds/sounds.json; false with `error` set (the
  // bank is then empty, and the game plays on in silence).
  bool Load(const AssetReader& assets, std::string& error);
  // From the file's text, for tests and tools.
  bool Parse(const std::string& text, const std::string& label, std::string& error);

  int Find(const std::string& name) const;  // -1 when there is no such sound
  const Clip& clip(int index) const { return clips_[static_cast<size_t>(index)]; }
  size_t size() const { return clips_.size(); }

 private:
  std::vector<Clip> clips_;
  std::unordered_map<std::string, int> index_;
};

using SoundBankPtr = std::shared_ptr<const SoundBank>;

}  // namespace plat::audio
