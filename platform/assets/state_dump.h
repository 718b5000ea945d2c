#pragma once
// What a run looks like from outside: the whole state as JSON, a hash of it
// for comparing two runs at a glance, and the per-step trace of chosen
// values. All three read fields through their declarations, so a field a
// component declares is dumped and traceable without further work.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/scene/scene.h"

namespace plat {

// timeScale, frames, steps, every object in hierarchy order with its world
// pose and its components' fields, the log and the sky. Floats are written
// as their shortest round-trip text, so 5.85f reads 5.85 and equal dumps
// mean equal floats.
nlohmann::json DumpState(Scene& scene);

// FNV-1a 64 of the compact dump.
uint64_t StateHash(Scene& scene);

// One tab-separated line per physics step of chosen values. Columns:
//   PATH:Component.field   a declared field of the first such component
//   PATH.position          world position
//   PATH.rotation          world rotation as Euler degrees
//   PATH.scale             local scale
//   PATH.active            the object's own active flag
//   time.scale             the scene's time scale
// Each column's object is found once, when the columns are parsed, and then
// followed by handle: a re-parented object stays traced, a destroyed one
// prints "-".
class Tracer {
 public:
  // Comma-separated columns; false with `error` set on an unknown column
  // (the tracer is then left as it was).
  bool Parse(Scene& scene, const std::string& columns, std::string& error);
  std::string Header() const;  // "step", then the column names
  std::string Line() const;    // the step count, then the values
  size_t size() const { return columns_.size(); }

 private:
  struct Column {
    enum Kind { kField, kPosition, kRotation, kScale, kActive, kTimeScale };
    Kind kind = kField;
    std::string name;
    ObjectRef object;
    std::string component;
    std::string field;
  };
  std::string Value(const Column& c) const;

  Scene* scene_ = nullptr;
  std::vector<Column> columns_;
};

}  // namespace plat
