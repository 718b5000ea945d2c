/*
 * Makes one small picture per catalogue entry, one entry per DrawNext call, by playing the level
 * in a LevelSession of its own and reading back an offscreen draw. textures_ and tried_ are
 * indexed like the level list, so a different list needs Clear first.
 */
#include "app/thumbnails.h"

#include "app/input_script.h"
#include "app/session.h"
#include "platform/render/capture.h"
#include "platform/render/renderer.h"

namespace game {

void Thumbnails::Clear() {
  for (unsigned t : textures_) plat::render::FreeUiTexture(t);
  textures_.clear();
  tried_.clear();
}

bool Thumbnails::DrawNext(const std::string& assets, const std::vector<CatalogueEntry>& levels,
                          plat::render::SceneRenderer& renderer) {
  textures_.resize(levels.size(), 0u);
  tried_.resize(levels.size(), false);
  size_t i = 0;
  while (i < levels.size() && tried_[i]) ++i;
  if (i == levels.size()) return false;
  // Marked before the work starts, so a level that fails to open counts as done and keeps texture
  // 0 instead of being loaded again on the next call.
  tried_[i] = true;
  const CatalogueEntry& e = levels[i];
  LevelSession session;
  SessionOptions so;
  so.assets = assets;
  so.level = e.name;
  std::string error;
  if (!session.Open(so, error)) return true;
  InputScript script;
  int64_t frame = 1;
  if (!e.scripts.empty()) {
    frame = e.scripts[0].second.front();
    if (!script.LoadAsset(assets, e.scripts[0].first, error)) frame = 1;
  }
  plat::RawInput raw;
  for (int64_t f = 1; f <= frame; ++f) session.runtime().Frame(script.Apply(f, raw, 1.0 / 60.0), raw);
  constexpr int kW = 180, kH = 320;
  plat::render::OffscreenTarget target;
  if (!target.Create(kW, kH, error)) return true;
  target.Bind();
  renderer.Draw(session.scene(), kW, kH);
  textures_[i] = plat::render::MakeUiTexture(plat::render::ReadPixels(kW, kH));
  plat::render::BindDefaultFramebuffer();
  return true;
}

}  // namespace game
