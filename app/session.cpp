#include "app/session.h"

#include <nlohmann/json.hpp>

#include "app/asset_files.h"
#include "levels/game_types.h"
#include "platform/assets/animation_reader.h"
#include "platform/scene/components.h"

namespace game {

LevelSession::LevelSession() : registry_(MakeRegistry()) {}
LevelSession::~LevelSession() {
  // The scene's objects refer to the loader's templates and the runtime to
  // the scene: tear down in reverse.
  runtime_.reset();
  scene_.reset();
  loader_.reset();
}

bool LevelSession::Open(const SessionOptions& options, std::string& error) {
  runtime_.reset();
  scene_.reset();
  loader_ = std::make_unique<plat::SceneLoader>(registry_, OpenAssets(options.assets));
  plat::SceneSettings settings;
  if (!loader_->LoadSettings(settings, error)) return false;
  settings.screenSize = options.screenSize;
  scene_ = std::make_unique<plat::Scene>(settings, options.seed);
  const bool loaded = options.levelText.empty()
                          ? loader_->LoadLevel(options.level, *scene_, error)
                          : loader_->LoadLevelText(options.level, options.levelText, *scene_, error);
  if (!loaded) {
    scene_.reset();
    return false;
  }
  const plat::Assets assets = loader_->assets();
  scene_->animations().SetSource(
      [assets](const std::string& name,
               std::string& err) -> std::shared_ptr<const plat::AnimControllerData> {
        // The name through the same checks as levels and templates; the
        // reader refuses a symlink that leads out of the assets folder.
        std::string label;
        if (!plat::Assets::AnimationFile(name, label, err)) return nullptr;
        std::string text;
        if (!assets.Read(label, text, err)) return nullptr;
        auto data = std::make_shared<plat::AnimControllerData>();
        if (!plat::ParseAnimController(text, label, *data, err)) return nullptr;
        return data;
      });
  // A character whose clips cannot be read would stand frozen; say so now.
  for (plat::SceneObject* o : scene_->AllObjects()) {
    for (const auto& c : o->components()) {
      auto* anim = dynamic_cast<plat::Animator*>(c.get());
      if (!anim || anim->controller.empty()) continue;
      std::string why;
      if (!scene_->animations().Get(anim->controller, why)) {
        error = "levels/" + options.level + ".json: " + o->path() + ": Animator.controller: " + why;
        scene_.reset();
        return false;
      }
    }
  }
  // The hint and endings: the loader lets their keys through; they are read here.
  std::string label = "levels/" + options.level + ".json", text = options.levelText;
  nlohmann::ordered_json doc;
  const bool read = !options.levelText.empty() ||
                    (plat::Assets::LevelFile(options.level, label, error) && assets.Read(label, text, error));
  if (!read || !plat::ParseAssetJson(text, label, doc, error) ||
      !ParseLevelGuide(doc, label, levelGuide_, error)) {
    scene_.reset();
    return false;
  }
  if (!guide_.Start(levelGuide_, *scene_, error)) {
    error = label + ": " + error;
    scene_.reset();
    return false;
  }
  runtime_ = std::make_unique<plat::Runtime>(*scene_);
  runtime_->afterStep = [this] { guide_.AfterStep(); };
  return true;
}

std::string DefaultAssetsDir() { return FindAssets(); }

std::string DefaultLevel(const std::string& assets) {
  std::string text, error;
  if (plat::Assets(OpenAssets(assets)).ReadIfPresent("project.json", text, error)) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_object() && j.contains("defaultLevel") && j["defaultLevel"].is_string())
      return j["defaultLevel"].get<std::string>();
  }
  return "motorcycle";
}

}  // namespace game
