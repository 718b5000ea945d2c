// A level file, loaded with the game's templates and animations, then played
// for 12 frames. Text after a line "#input" is the input script to play.

#include "fuzz/common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Text(data, size);
  const size_t split = text.find("\n#input\n");
  game::InputScript script;
  std::string error;
  if (split != std::string::npos) script.Parse(text.substr(split + 8), "input", error);
  game::LevelSession session;
  if (!fuzz::OpenStage(session, text.substr(0, split))) return 0;
  fuzz::Play(session, script, 12);
  return 0;
}
