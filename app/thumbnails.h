#pragma once
// The menu's level thumbnails: each level's first catalogued frame (its
// first script played to its first listed frame, or frame 1), drawn
// offscreen once and kept as a UI texture. Drawn one a frame, so the menu
// opens at once and fills in.

#include <string>
#include <vector>

#include "app/catalogue.h"

namespace plat::render {
class SceneRenderer;
}

namespace game {

class Thumbnails {
 public:
  // 0 while row `i` is not drawn (or cannot be: its level does not load).
  unsigned Get(size_t i) const { return i < textures_.size() ? textures_[i] : 0u; }
  // Draws the next missing thumbnail; false when all are done. Needs the
  // GL context current, and leaves the default framebuffer bound.
  bool DrawNext(const std::string& assets, const std::vector<CatalogueEntry>& levels,
                plat::render::SceneRenderer& renderer);
  // Frees the textures (with the GL context still current).
  void Clear();

 private:
  std::vector<unsigned> textures_;
  std::vector<bool> tried_;
};

}  // namespace game
