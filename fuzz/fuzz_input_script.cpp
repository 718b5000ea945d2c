// An input script: parsed, then played on the hammer level (a tap level
// with a ray cast) for 30 frames.

#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  game::InputScript script;
  std::string error;
  if (!script.Parse(fuzz::Text(data, size), "input", error)) return 0;
  game::LevelSession session;
  game::SessionOptions o;
  o.assets = GAME_ASSETS_DIR;
  o.level = "hammer";
  if (!session.Open(o, error)) return 0;
  fuzz::Play(session, script, 30);
  return 0;
}
