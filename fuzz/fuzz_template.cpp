// A template file, spawned twice into a small stage that then plays.

#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  game::LevelSession session;
  if (!fuzz::OpenStage(session, fuzz::kStage)) return 0;
  std::string error;
  // Stores the text under the name that both Spawn calls use, so it must come before them; refused
  // text ends the run.
  if (!session.loader().PutTemplateText("Fuzzed", fuzz::Text(data, size), error)) return 0;
  session.scene().Spawn("Fuzzed", plat::Vec3{0.0f, 1.0f, 0.0f});
  game::InputScript script;
  script.Parse("2 press\n5 release\n6 joystick 1 -1\n", "input", error);
  fuzz::Play(session, script, 10);
  // The second copy joins a scene that has already been played, unlike the first.
  session.scene().Spawn("Fuzzed", plat::Vec3{1.0f, 2.0f, 0.0f});
  fuzz::Play(session, script, 10);
  return 0;
}
