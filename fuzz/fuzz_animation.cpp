// An animation controller file: parsed, every track sampled, then posing a
// character of the game for a few frames.

#include "fuzz/common.h"
#include "platform/assets/animation_reader.h"
#include "platform/scene/components.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parsed = std::make_shared<plat::AnimControllerData>();
  std::string error;
  if (!plat::ParseAnimController(fuzz::Text(data, size), "animations/fuzzed.json", *parsed,
                                 error))
    return 0;
  for (const auto& [name, clip] : parsed->clips)
    for (const plat::AnimTrack& track : clip.tracks)
      for (float t : {-1.0f, 0.0f, 0.5f, 1e30f}) {
        // The times lie before zero, at it, shortly after it and far beyond. The samples are
        // discarded, since only the sampling itself is being exercised.
        plat::SampleKeys(track.position, t);
        plat::SampleKeys(track.rotation, t);
      }

  game::LevelSession session;
  if (!fuzz::OpenStage(session, fuzz::kStage)) return 0;
  plat::Scene& scene = session.scene();
  // The source ignores the requested name, so any controller looked up from here on, including
  // during the spawn, resolves to the parsed file. The captured shared_ptr keeps that data alive.
  scene.animations().SetSource(
      [parsed](const std::string&, std::string&) -> std::shared_ptr<const plat::AnimControllerData> {
        return parsed;
      });
  plat::SceneObject* character = scene.Spawn("BananaMan", plat::Vec3{});
  if (!character) return 0;
  for (plat::Animator* a : character->GetInTree<plat::Animator>(false)) {
    a->controller = "fuzzed";
    // All four flags are raised together, so transitions that wait on any of them can compete.
    for (const char* p : {"isRun", "isWalk", "isJump", "isDeath"}) a->SetBool(p, true);
    a->SetInteger("Num", 2);
  }
  game::InputScript none;
  fuzz::Play(session, none, 20);
  return 0;
}
