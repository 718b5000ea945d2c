/*
 * Registers the settings of both sound components with a `Fields` object under fixed names and
 * gives the numbers lower limits, of which only those for pitch and `fullImpulse` are above zero.
 */
#include "platform/scene/sound.h"

namespace plat {

void Sound::DeclareFields(Fields& f) {
  f.Add("clip", clip);
  f.Add("volume", volume).Min(0.0f);
  f.Add("pitch", pitch).Min(0.01f);
  f.Add("loop", loop);
  f.Add("when", when);
  f.Add("with", with);
  f.Add("interval", interval).Min(0.0f);
  f.Add("positional", positional);
}

void ImpactSound::DeclareFields(Fields& f) {
  f.Add("clip", clip);
  f.Add("volume", volume).Min(0.0f);
  f.Add("pitch", pitch).Min(0.01f);
  f.Add("minImpulse", minImpulse).Min(0.0f);
  f.Add("fullImpulse", fullImpulse).Min(0.001f);
  f.Add("interval", interval).Min(0.0f);
}

}  // namespace plat
