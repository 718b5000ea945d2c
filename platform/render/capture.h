#pragma once
// A framebuffer of its own to draw into and read back: screenshots come out
// the same size whatever the window (or the offscreen driver's surface) is.

#include <string>

#include "platform/render/image.h"

namespace plat::render {

class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  bool Create(int width, int height, std::string& error);
  void Destroy();
  void Bind() const;  // draws go here until another framebuffer is bound
  int width() const { return width_; }
  int height() const { return height_; }

 private:
  unsigned fbo_ = 0, color_ = 0, depth_ = 0;
  int width_ = 0, height_ = 0;
};

// The bound framebuffer's pixels, rows from the top (the order PNG files
// and people use).
Image ReadPixels(int width, int height);
void BindDefaultFramebuffer();
// Waits until the GL has finished drawing (for timing).
void FinishGl();
// Starts drawing what was issued, without waiting for it.
void FlushGl();

// A picture as a texture the UI layer can draw (an ImGui texture id is the
// GL name); its first row shows at the top.
unsigned MakeUiTexture(const Image& image);
void FreeUiTexture(unsigned texture);

}  // namespace plat::render
