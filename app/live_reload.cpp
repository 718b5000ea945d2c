/*
 * Polls modification times of a level's files. Watch rebuilds a list of paths with a parallel list
 * of stamps; Changed compares each stamp with the disk, then appends what the session has read
 * since. Both grow the lists through Add, which keeps index i meaning the same file in each.
 */
#include "app/live_reload.h"

#include <algorithm>

#include "app/asset_files.h"
#include "app/session.h"
#include "platform/assets/assets.h"
#include "platform/scene/components.h"

namespace game {

std::filesystem::file_time_type LevelWatch::Stamp(const std::string& path) {
  // A missing or unreadable file gets the minimum time instead of an exception, so vanishing and
  // coming back both differ from the stored stamp.
  std::error_code ec;
  const auto t = std::filesystem::last_write_time(path, ec);
  return ec ? std::filesystem::file_time_type::min() : t;
}

void LevelWatch::Add(const std::string& path) {
  if (std::find(files_.begin(), files_.end(), path) != files_.end()) return;
  files_.push_back(path);
  stamps_.push_back(Stamp(path));
}

void LevelWatch::AddSessionFiles(LevelSession& session) {
  std::string file, error;
  for (const std::string& name : session.loader().TemplatesRead())
    if (plat::Assets::TemplateFile(name, file, error)) Add(AssetPath(assets_, file));
  for (plat::SceneObject* o : session.scene().AllObjects())
    for (const auto& c : o->components())
      if (auto* anim = dynamic_cast<plat::Animator*>(c.get()))
        if (plat::IsSafeAssetName(anim->controller)) Add(AssetPath(assets_, "animations/" + anim->controller + ".json"));
}

void LevelWatch::Watch(const std::string& assets, const std::string& level, LevelSession& session) {
  assets_ = assets;
  files_.clear();
  stamps_.clear();
  std::string file, error;
  if (plat::Assets::LevelFile(level, file, error)) Add(AssetPath(assets_, file));
  AddSessionFiles(session);
}

bool LevelWatch::Changed(LevelSession& session) {
  bool changed = false;
  for (size_t i = 0; i < files_.size(); ++i) {
    const auto now = Stamp(files_[i]);
    // Unequal, not newer, so an older copy put back counts too.
    if (now != stamps_[i]) {
      stamps_[i] = now;
      changed = true;
    }
  }
  AddSessionFiles(session);
  return changed;
}

}  // namespace game
