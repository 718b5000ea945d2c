#pragma once
// One level being played: the component registry, the loader (which must
// outlive the scene, since spawns read templates through it), the scene and
// its frame loop. The window, the headless runner and the tests all play
// levels through this.

#include <memory>
#include <string>

#include "app/level_guide.h"
#include "platform/scene/registry.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"
#include "platform/assets/scene_loader.h"

namespace game {

struct SessionOptions {
  std::string assets;  // assets folder
  std::string level;
  uint64_t seed = 1;
  plat::Vec2 screenSize{540.0f, 960.0f};
  // When set, the level is built from this text instead of its file (its
  // templates and animations still come from the assets folder).
  std::string levelText;
};

class LevelSession {
 public:
  LevelSession();
  ~LevelSession();

  // Builds the level afresh (also for a restart); false with a one-line error.
  bool Open(const SessionOptions& options, std::string& error);
  plat::Scene& scene() { return *scene_; }
  plat::Runtime& runtime() { return *runtime_; }
  const plat::Registry& registry() const { return registry_; }
  plat::SceneLoader& loader() { return *loader_; }
  // The level's hint and endings, and how far they have come; the runner
  // calls guide().AfterFrame after each frame it plays.
  const LevelGuide& levelGuide() const { return levelGuide_; }
  GuideState& guide() { return guide_; }
  // One frame as a headless player sees it: the level's frame, then the
  // guide's look at it.
  void PlayFrame(double dt, const plat::RawInput& raw) {
    runtime_->Frame(dt, raw);
    guide_.AfterFrame(raw, dt);
  }

 private:
  plat::Registry registry_;
  std::unique_ptr<plat::SceneLoader> loader_;
  std::unique_ptr<plat::Scene> scene_;
  std::unique_ptr<plat::Runtime> runtime_;
  LevelGuide levelGuide_;
  GuideState guide_;
};

// Where the assets are when no --assets is given (see FindAssets).
std::string DefaultAssetsDir();
// The level `game` opens with no arguments ("defaultLevel" in project.json).
std::string DefaultLevel(const std::string& assets);

}  // namespace game
