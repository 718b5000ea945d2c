#pragma once
// What a level tells a new player, from its own file: one line saying what
// to do ("hint"), and how a round can end ("endings"), each ending a
// condition on the level's own state with a kind and a short text.
//
//   "hint": "Hold to ride, let go to throw",
//   "endings": [
//     {"kind": "win", "text": "Through the gate!", "after": 40,
//      "when": {"field": "MotorCycle:MotorCycle.tflag", "is": 2}}
//   ],
//   "cues": [{"text": "Tap now!", "when": {"inside": "Bike", "box": [...]}}]
//
// The loader only lets these keys through; this file reads them, and the
// runner (timeline, window, screenshots) watches the endings while a level
// plays. Nothing here feeds back into the simulation.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/input.h"
#include "platform/scene/scene.h"

namespace game {

// One condition of an ending. Events (log lines, timeline lines) count once
// seen; fields, places and steps are read as they are now.
//   {"field": "Truck:Truck2.dflag", "is": true}     also isNot, atLeast, atMost
//   {"log": "END"}  {"timeline": "ragdoll Rider", "times": 3}
//   {"inside": "Trash", "box": [[-1, 0, 9], [1, 2, 11]]}   the first object at
//       that path, whenever it exists (spawned ones too)
//   {"step": 300}   {"all": [...]}  {"any": [...]}  {"not": {...}}
struct EndCondition {
  enum Kind { kField, kLog, kTimeline, kStep, kAll, kAny, kNot, kInside };
  enum Compare { kIs, kIsNot, kAtLeast, kAtMost };
  Kind kind = kStep;
  std::string column;   // kField: a trace column ("PATH:Component.field", "PATH.active")
  Compare compare = kIs;
  nlohmann::json value;  // kField: what it is compared with
  std::string text;      // kLog / kTimeline: the whole line; kInside: the object's path
  int64_t times = 1;     // kLog / kTimeline: seen at least this often
  plat::Vec3 boxMin, boxMax;  // kInside: world box the object's position is in
  int64_t steps = 0;     // kStep: at least this many physics steps played
  std::vector<EndCondition> parts;  // kAll / kAny; kNot: the one it negates
};

struct Ending {
  std::string kind;  // "win", "lose" or "done"
  std::string text;  // what the banner says
  EndCondition when;
  // Physics steps between the condition holding and the banner, so the
  // level's own finale plays first.
  int64_t after = 0;
  // The banner low on the screen, or at the top (under the buttons) where
  // the finale happens low.
  bool top = false;
};

// A word at the moment a timed tap works ("Tap now!"), shown while its
// condition holds; or an arrow at the screen's edge toward the nearest of
// the objects still to reach, while none of them is on screen:
//   {"pointTo": "Rider", "until": "ragdoll", "from": "Truck"}
// points at top-level objects whose name starts with "Rider", each left out
// once the timeline has a line "ragdoll PATH" or "ragdoll PATH/...";
// "nearest" to the object at "from" (the camera without one).
struct Cue {
  std::string text;
  EndCondition when;
  std::string pointTo, until, from;  // pointTo set: an arrow, not a word
};

// Where the arrow looks: a unit direction on the screen (scene pixels, y up)
// from the screen's middle.
struct Pointer {
  bool shown = false;
  plat::Vec2 dir;
};

struct LevelGuide {
  std::string hint;
  std::vector<Ending> endings;
  std::vector<Cue> cues;
};

// Reads "hint" and "endings" of a level document (other keys are the
// loader's). `file` names the file in errors: "levels/door.json: endings[1].when: ...".
bool ParseLevelGuide(const nlohmann::ordered_json& doc, const std::string& file, LevelGuide& out,
                     std::string& error);

// The guide as it plays: whether the hint still shows, and which ending (if
// any) has come. The endings are checked after every physics step (the
// session hooks it into the frame loop), the hint after every frame, in the
// window and headless alike, so a screenshot shows what the window showed at
// that frame. The banner's coming is written to the timeline as
// "outcome: win: TEXT".
class GuideState {
 public:
  // Checks every field column against the scene now (a misspelt path is an
  // error, as in a trace); false with `error` set.
  bool Start(const LevelGuide& guide, plat::Scene& scene, std::string& error);

  // After a frame of `dt` real seconds played with `raw`.
  void AfterFrame(const plat::RawInput& raw, double dt);
  // After every physics step.
  void AfterStep();

  static constexpr double kHintSeconds = 5.0;
  bool hintVisible() const { return !hint_.empty() && !touched_ && shownFor_ < kHintSeconds; }
  const std::string& hint() const { return hint_; }

  // The ending whose banner is up: null until one is reached and its
  // `after` steps have passed.
  const Ending* outcome() const { return shown_ >= 0 ? &guide_.endings[static_cast<size_t>(shown_)] : nullptr; }
  // The banner was shown on this frame and step (for the timeline).
  int64_t outcomeFrame() const { return outcomeFrame_; }
  int64_t outcomeStep() const { return outcomeStep_; }
  // The player put the banner away (Esc, back); the level plays on.
  void Dismiss() { dismissed_ = true; }
  bool bannerVisible() const { return outcome() && !dismissed_; }
  // Timeline text of the outcome: "win: Through the gate!".
  std::string OutcomeLine() const;
  // The cue whose condition holds now (empty: none, or the outcome has come).
  const std::string& cue() const { return cue_; }
  // The arrow toward what is still to reach, off screen (not shown: none,
  // something of it on screen, or the outcome has come). Set after a frame,
  // from that frame's view.
  const Pointer& pointer() const { return pointer_; }

 private:
  struct Probe;
  bool Holds(const EndCondition& c, size_t& probe) const;
  bool Bind(const EndCondition& c, std::string& error);
  bool Reached(const Cue& c, const std::string& path) const;
  bool PointAt(const Cue& c);

  LevelGuide guide_;
  plat::Scene* scene_ = nullptr;
  std::string hint_;
  bool touched_ = false;
  double shownFor_ = 0.0;
  size_t seen_ = 0;  // journal entries read so far
  std::map<std::string, int64_t> events_;  // timeline lines so far, and how often each came (sorted: a pointer looks up by prefix)
  std::vector<std::shared_ptr<Probe>> probes_;  // a tracer per field condition, in condition order
  int reached_ = -1;
  int64_t reachedStep_ = 0;
  int shown_ = -1;
  int64_t outcomeFrame_ = 0, outcomeStep_ = 0;
  bool dismissed_ = false;
  size_t cueProbes_ = 0;  // where the cues' probes start
  std::string cue_;
  Pointer pointer_;
};

}  // namespace game
