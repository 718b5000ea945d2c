#pragma once
// What a scene object sounds like, as data. Nothing here plays anything: the
// audio layer (platform/audio/) watches the scene and plays these. They are
// presentation only, so a level or template that carries them simulates,
// dumps and hashes exactly as it would without them.

#include <string>

#include "platform/scene/component.h"

namespace plat {

// Plays `clip` (a name in assets/sounds/sounds.json) once when `when`:
//   "appear"     its object appears active: spawned, loaded active or
//                enabled again. With `loop` it plays for as long as the
//                object stays active (a level's ambience).
//   "release"    the object's rigid body turns from kinematic to physical:
//                a dart or a ball leaving the hand.
//   "particles"  the object's particle effect starts playing.
//   "enter"      a collider of the object or of its descendants (or of the
//                body it moves with) and another begin to overlap, one of
//                them a trigger: a ball entering the goal, bouncing off a
//                wall that is a trigger, a bullet striking a part of a body.
//                With `with` set, only where the other side (its object or
//                its body's) carries that tag. Heard at most once a step,
//                however many of its pairs begin in it.
// With an `interval`, a clip is heard at most once in that many seconds of
// game time from all the sounds that play it with one: a blast reaching a
// pile of blocks is one explosion, not one a block.
class Sound : public Component {
  PLAT_COMPONENT(Sound)
 public:
  std::string clip;
  float volume = 1.0f;
  float pitch = 1.0f;   // playback rate; the scene's time scale multiplies it
  bool loop = false;
  std::string when = "appear";
  std::string with;  // "enter": the tag the other side must carry; empty: any
  float interval = 0.0f;
  // Screen-space pan follows the object, unless it is ambience heard everywhere.
  bool positional = true;
  void DeclareFields(Fields& f) override;
  bool IsPresentation() const override { return true; }
};

// Plays `clip` when a rigid body of this object or of its descendants (a
// ragdoll's parts) strikes something, louder the harder: silent below
// `minImpulse`, full `volume` from `fullImpulse` (newton seconds). Bodies of
// one such component are heard at most once every `interval` seconds of game
// time, so a ragdoll tumbling down steps thuds instead of droning.
class ImpactSound : public Component {
  PLAT_COMPONENT(ImpactSound)
 public:
  std::string clip;
  float volume = 1.0f;
  float pitch = 1.0f;
  float minImpulse = 0.5f;
  float fullImpulse = 10.0f;
  float interval = 0.15f;
  void DeclareFields(Fields& f) override;
  bool IsPresentation() const override { return true; }

  // Game time (seconds) this component last played at; the audio layer's.
  double lastPlayed = -1e9;
};

}  // namespace plat
