/*
 * Builds the bank's clips by computing them from JSON recipes when the bank is loaded. Parse
 * checks each sound and hands its recipe to Synthesize, which sums the layers through AddLayer
 * into one float buffer, closes the seam of a loop and scales the result to 16 bits. A clip's
 * number is its position in the bank, and the name index is filled only once every sound has
 * passed, so a failed parse leaves the bank empty.
 */
#include "platform/audio/sound_bank.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/core/fmath.h"

namespace plat::audio {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// Deterministic white noise in -1..1.
struct Noise {
  uint32_t s;
  // Zero is replaced because the shifts and xors in Next would map it to zero for ever.
  explicit Noise(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
  float Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    // The low 24 bits span 0 to 16777215, which this maps to -1 and 1.
    return static_cast<float>(s & 0xffffff) / 8388607.5f - 1.0f;
  }
};

// Phase counts cycles, so only its fraction matters; noise ignores it and draws the next number
// instead.
float Wave(SynthLayer::Wave w, double phase, Noise& noise) {
  const double f = phase - std::floor(phase);
  switch (w) {
    case SynthLayer::kSine: return fmath::Sin(static_cast<float>(kTwoPi * f));
    case SynthLayer::kTriangle: return static_cast<float>(f < 0.5 ? 4.0 * f - 1.0 : 3.0 - 4.0 * f);
    case SynthLayer::kSquare: return f < 0.5 ? 1.0f : -1.0f;
    case SynthLayer::kSaw: return static_cast<float>(2.0 * f - 1.0);
    case SynthLayer::kNoise: return noise.Next();
  }
  return 0.0f;
}

// A one-pole filter's coefficient for a cut-off at `hz`.
float Pole(float hz, int rate) {
  // The share of the gap to the input closed per sample: 1000 Hz at a rate of 44100 gives about
  // 0.13.
  return 1.0f - fmath::Exp(static_cast<float>(-kTwoPi * hz / rate));
}

void AddLayer(const SynthLayer& l, int rate, std::vector<float>& out) {
  const size_t n = out.size();
  const size_t start = static_cast<size_t>(std::max(0.0f, l.delay) * static_cast<float>(rate));
  size_t end = n;
  if (l.length > 0.0f) end = std::min(n, start + static_cast<size_t>(l.length * static_cast<float>(rate)));
  // A layer delayed past the clip's end adds nothing; leaving here also keeps the span above zero
  // for the division below.
  if (start >= end) return;
  const double span = static_cast<double>(end - start) / rate;
  const double f0 = std::max(0.0f, l.freq);
  const double f1 = l.freqEnd > 0.0f ? l.freqEnd : f0;
  // Exponential glide from f0 to f1 over the layer's span.
  const double glide = (f0 > 0.0 && f1 > 0.0) ? fmath::Log(static_cast<float>(f1 / f0)) / span : 0.0;
  // The defaults make both filters pass-throughs: at 1 the low-pass follows its input exactly, and
  // at 0 the high-pass has nothing to subtract.
  const float lp = l.lowpass > 0.0f ? Pole(l.lowpass, rate) : 1.0f;
  const float hp = l.highpass > 0.0f ? Pole(l.highpass, rate) : 0.0f;
  // Decay is the time to fall to 1/e, turned into a factor applied once per sample.
  const float fall = l.decay > 0.0f ? fmath::Exp(static_cast<float>(-1.0 / (l.decay * rate))) : 1.0f;
  const size_t attack = static_cast<size_t>(std::max(0.0f, l.attack) * static_cast<float>(rate));
  Noise noise(l.seed);
  double phase = 0.0;
  float low = 0.0f, slow = 0.0f, env = 1.0f;
  // A short fade at the layer's end, so a cut never clicks.
  const size_t fadeOut = std::min<size_t>(static_cast<size_t>(rate / 200), end - start);
  for (size_t i = start; i < end; ++i) {
    const size_t k = i - start;
    const double t = static_cast<double>(k) / rate;
    // Equal times give equal ratios: a glide from 400 to 100 Hz passes 200 Hz halfway.
    const double freq = glide != 0.0 ? f0 * fmath::Exp(static_cast<float>(glide * t)) : f0;
    // Phase is summed step by step, since multiplying a changing frequency by the time would give
    // the wrong pitch during a glide.
    phase += freq / rate;
    float x = Wave(l.wave, phase, noise);
    low += lp * (x - low);
    x = low;
    slow += hp * (x - slow);
    x -= slow;
    float a = 1.0f;
    // The decay waits for the attack to finish, so the layer reaches full level before it starts
    // to fall.
    if (k < attack) {
      a = static_cast<float>(k) / static_cast<float>(attack);
    } else {
      a = env;
      env *= fall;
    }
    if (l.tremolo > 0.0f)
      a *= 1.0f - l.tremoloDepth * 0.5f * (1.0f - fmath::Cos(static_cast<float>(kTwoPi * l.tremolo * t)));
    // At a rate of 44100 the fade is 220 samples long, running from 220/221 down to 1/221.
    if (end - i <= fadeOut) a *= static_cast<float>(end - i) / static_cast<float>(fadeOut + 1);
    out[i] += x * a * l.gain;
  }
}

// A missing key is no error: the caller's default stays in place.
bool Number(const nlohmann::json& j, const char* key, float& out, std::string& error) {
  if (!j.contains(key)) return true;
  if (!j[key].is_number()) {
    error = std::string("\"") + key + "\" must be a number";
    return false;
  }
  out = j[key].get<float>();
  if (!std::isfinite(out) || out < 0.0f || out > 1e6f) {
    error = std::string("\"") + key + "\" must be between 0 and 1e6";
    return false;
  }
  return true;
}

bool ParseLayer(const nlohmann::json& j, SynthLayer& l, std::string& error) {
  if (!j.is_object()) {
    error = "a layer must be an object";
    return false;
  }
  if (j.contains("wave")) {
    static const char* kNames[] = {"sine", "triangle", "square", "saw", "noise"};
    // A value that is not a string becomes an empty name, which matches none of the list and gets
    // the same error.
    const std::string w = j["wave"].is_string() ? j["wave"].get<std::string>() : "";
    auto it = std::find(std::begin(kNames), std::end(kNames), w);
    if (it == std::end(kNames)) {
      error = "\"wave\" must be one of sine, triangle, square, saw, noise";
      return false;
    }
    // The names must stay in the order of the enum's values, since the position found is cast
    // straight to one.
    l.wave = static_cast<SynthLayer::Wave>(it - std::begin(kNames));
  }
  float seed = static_cast<float>(l.seed);
  const bool ok = Number(j, "freq", l.freq, error) && Number(j, "freqEnd", l.freqEnd, error) &&
                  Number(j, "gain", l.gain, error) && Number(j, "delay", l.delay, error) &&
                  Number(j, "attack", l.attack, error) && Number(j, "decay", l.decay, error) &&
                  Number(j, "length", l.length, error) && Number(j, "lowpass", l.lowpass, error) &&
                  Number(j, "highpass", l.highpass, error) && Number(j, "tremolo", l.tremolo, error) &&
                  Number(j, "tremoloDepth", l.tremoloDepth, error) && Number(j, "seed", seed, error);
  l.seed = static_cast<uint32_t>(seed);
  // The tremolo's gain dips to 1 - depth, so a depth above 1 would turn it negative and flip the
  // wave.
  l.tremoloDepth = std::min(l.tremoloDepth, 1.0f);
  return ok;
}

}  // namespace

std::vector<int16_t> Synthesize(const SynthRecipe& r) {
  const size_t n = static_cast<size_t>(r.length * static_cast<float>(r.rate));
  std::vector<float> mix(n, 0.0f);
  for (const SynthLayer& l : r.layers) AddLayer(l, r.rate, mix);
  if (r.loop && n > 8) {
    // The last quarter fades into the first, so the loop has no seam.
    const size_t x = n / 4;
    // With 1000 samples the loop keeps 750. Its first is old sample 750, the one that followed the
    // new last sample, 749, so the wrap continues the original sound; by sample 249 the mix is
    // almost wholly the clip's own start.
    std::vector<float> looped(mix.begin(), mix.end() - static_cast<long>(x));
    for (size_t i = 0; i < x; ++i) {
      const float w = static_cast<float>(i) / static_cast<float>(x);
      looped[i] = looped[i] * w + mix[n - x + i] * (1.0f - w);
    }
    mix.swap(looped);
  }
  float peak = 0.0f;
  for (float v : mix) peak = std::max(peak, std::fabs(v));
  // The loudest sample lands on the recipe's peak, so layer gains matter only relative to each
  // other. A silent mix gets 0 rather than a division by zero.
  const float scale = peak > 0.0f ? std::clamp(r.peak, 0.0f, 1.0f) * 32767.0f / peak : 0.0f;
  std::vector<int16_t> out(mix.size());
  for (size_t i = 0; i < mix.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i] * scale, -32767.0f, 32767.0f)));
  return out;
}

bool SoundBank::Load(const AssetReader& assets, std::string& error) {
  std::string text;
  if (assets.Read("sounds/sounds.json", text, error) != AssetReader::Status::kRead) {
    error = "sounds/sounds.json: " + error;
    return false;
  }
  return Parse(text, "sounds/sounds.json", error);
}

bool SoundBank::Parse(const std::string& text, const std::string& label, std::string& error) {
  clips_.clear();
  index_.clear();
  // With exceptions off, malformed text yields a discarded value, which is not an object and so
  // fails the next check.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object() || !j.contains("sounds") || !j["sounds"].is_object()) {
    error = label + ": expected an object with \"sounds\"";
    return false;
  }
  std::vector<Clip> clips;
  // nlohmann's objects iterate in key order: the bank's order is the names'.
  for (const auto& [name, s] : j["sounds"].items()) {
    const std::string where = label + ": " + name + ": ";
    if (!s.is_object() || !s.contains("layers") || !s["layers"].is_array()) {
      error = where + "expected an object with \"layers\"";
      return false;
    }
    SynthRecipe r;
    float rate = static_cast<float>(r.rate);
    if (!Number(s, "length", r.length, error) || !Number(s, "rate", rate, error) ||
        !Number(s, "peak", r.peak, error)) {
      error = where + error;
      return false;
    }
    // The fraction is cut before the range test, so 3999.9 counts as 3999 and is refused. The
    // limits hold a clip to 480000 samples.
    r.rate = static_cast<int>(rate);
    if (r.rate < 4000 || r.rate > 48000 || r.length <= 0.0f || r.length > 10.0f) {
      error = where + "\"rate\" must be 4000 to 48000 and \"length\" above 0 and at most 10 s";
      return false;
    }
    r.loop = s.value("loop", false);
    for (const auto& lj : s["layers"]) {
      SynthLayer l;
      if (!ParseLayer(lj, l, error)) {
        error = where + error;
        return false;
      }
      r.layers.push_back(l);
    }
    Clip c;
    c.name = name;
    c.rate = r.rate;
    c.loop = r.loop;
    c.samples = Synthesize(r);
    clips.push_back(std::move(c));
  }
  clips_ = std::move(clips);
  for (size_t i = 0; i < clips_.size(); ++i) index_[clips_[i].name] = static_cast<int>(i);
  return true;
}

// Mixer::Play refuses the -1 given for an unknown name, so such a sound is simply not played.
int SoundBank::Find(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? -1 : it->second;
}

}  // namespace plat::audio
