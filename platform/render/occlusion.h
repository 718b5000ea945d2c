#pragma once
// Which objects are hidden from the camera behind solid boxes, so the lit
// pass need not draw them: a pile of a thousand boxes shows a few hundred,
// and the software rasteriser spends most of its time on the rest, finding
// pixel by pixel that they are behind. Pure geometry, no GL.
//
// Conservative: an object is hidden only where the boxes in front cover
// every cell of the screen its bounds could touch, each cell wholly inside
// one box's outline (a pixel short of its edge) at a depth nearer than the
// object's nearest point. Whatever is reported hidden would have lost the
// depth test at every pixel, so the picture does not change.

#include <vector>

#include "platform/render/mat4.h"
#include "platform/render/shadow.h"

namespace plat::render {

class OcclusionGrid {
 public:
  // Where something lands on the screen: its rectangle in window pixels
  // (from the bottom left) and its nearest view depth. Not `valid` when part
  // of it is nearer than the near plane.
  struct Footprint {
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f, nearest = 0.0f;
    bool valid = false;
  };

  // A `width` x `height` pixel view, in cells of `cell` x `cell` pixels.
  void Reset(const Mat4& viewProj, float nearClip, int width, int height, int cell = 4);
  // Adds a solid box, the object-space box [lo, hi] carried by `model`;
  // returns its own footprint.
  Footprint AddBox(const Mat4& model, const Vec3& lo, const Vec3& hi);
  // The footprint of a world-space box.
  Footprint Of(const Aabb& bounds) const;
  // Everything inside the footprint is behind the boxes added.
  bool Hidden(const Footprint& f) const;

 private:
  Mat4 viewProj_;
  float near_ = 0.0f;
  int width_ = 0, height_ = 0, cell_ = 4, cols_ = 0, rows_ = 0;
  std::vector<float> depth_;  // per cell: the nearest box covering it whole
};

}  // namespace plat::render
