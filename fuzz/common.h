#pragma once
// What the fuzz targets share: the game's own assets folder (templates and
// animations a fuzzed file may name), and playing a session for a few frames
// with the input an input script gives.

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/input_script.h"
#include "app/session.h"

namespace fuzz {

inline std::string Text(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Plays `frames` frames at 1/60 s; stops early once the frame loop has found
// a non-finite pose, as the runner does.
inline void Play(game::LevelSession& session, game::InputScript& script, int frames) {
  plat::RawInput raw;
  for (int f = 1; f <= frames && session.runtime().fault().empty(); ++f) {
    const double dt = script.Apply(f, raw, 1.0 / 60.0);
    session.runtime().Frame(dt, raw);
  }
}

// A level with a camera and a floor: the stage for fuzzed templates and
// animations.
inline const char* kStage =
    "{\"objects\": [{\"name\": \"cam\", \"position\": [0, 3, -8], \"components\": "
    "[{\"type\": \"Camera\"}]}, {\"name\": \"Floor\", \"position\": [0, -0.5, 0], "
    "\"components\": [{\"type\": \"BoxCollider\", \"size\": [20, 1, 20]}]}]}";

inline bool OpenStage(game::LevelSession& session, const std::string& levelText) {
  game::SessionOptions o;
  o.assets = GAME_ASSETS_DIR;
  o.level = "fuzzed";
  o.levelText = levelText;
  std::string error;
  return session.Open(o, error);
}

}  // namespace fuzz
