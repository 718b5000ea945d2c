// A project.json: parsed, and when it is good, a level played under it.

#include "app/asset_files.h"
#include "fuzz/common.h"
#include "platform/assets/assets.h"
#include "platform/scene/runtime.h"
#include "platform/assets/scene_loader.h"
#include "levels/game_types.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::SceneSettings settings;
  std::string error;
  if (!plat::ParseSettings(fuzz::Text(data, size), "project.json", settings, error)) return 0;
  const plat::Registry registry = game::MakeRegistry();
  plat::SceneLoader loader(registry, game::OpenAssets(GAME_ASSETS_DIR));
  plat::Scene scene(settings, 1);
  // The level comes from the game's own assets, so only the settings vary with the input.
  if (!loader.LoadLevel("magneto", scene, error)) return 0;
  plat::Runtime runtime(scene);
  plat::RawInput raw;
  // The stick is held off centre for the whole run. The same raw input feeds up to 20 frames,
  // fewer once the runtime reports a fault.
  raw.joystick = {1.0f, 0.5f};
  for (int f = 0; f < 20 && runtime.fault().empty(); ++f) runtime.Frame(1.0 / 60.0, raw);
  return 0;
}
