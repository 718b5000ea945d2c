/*
 * Draws into a colour and depth framebuffer of a chosen size, copies pixels back to memory and
 * uploads images as textures. Create leaves its target bound, so drawing can follow at once;
 * ReadPixels takes whichever framebuffer is bound at that moment, target or default. A target must
 * be destroyed while the GL context that made it is current.
 */
#include "platform/render/capture.h"

#include <GLES3/gl3.h>

#include <cstring>

namespace plat::render {

OffscreenTarget::~OffscreenTarget() { Destroy(); }

bool OffscreenTarget::Create(int width, int height, std::string& error) {
  // A second Create replaces the first target instead of leaking its GL objects.
  Destroy();
  GLuint fbo = 0, rb[2] = {0, 0};
  glGenFramebuffers(1, &fbo);
  glGenRenderbuffers(2, rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[0]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, rb[1]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb[0]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb[1]);
  // Stored before the completeness check, so that Destroy can delete the names when the check
  // fails.
  fbo_ = fbo;
  color_ = rb[0];
  depth_ = rb[1];
  width_ = width;
  height_ = height;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "cannot make a " + std::to_string(width) + "x" + std::to_string(height) + " framebuffer";
    Destroy();
    return false;
  }
  return true;
}

void OffscreenTarget::Destroy() {
  if (fbo_) {
    GLuint f = fbo_, rb[2] = {color_, depth_};
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &f);
    glDeleteRenderbuffers(2, rb);
  }
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

void OffscreenTarget::Bind() const { glBindFramebuffer(GL_FRAMEBUFFER, fbo_); }

Image ReadPixels(int width, int height) {
  Image img;
  img.width = width;
  img.height = height;
  img.rgba.resize(static_cast<size_t>(width) * height * 4);
  // Rows must be exactly width * 4 bytes: an alignment of 8 left set elsewhere would pad a 3-pixel
  // row from 12 bytes to 16 and write past the vector.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  // GL's first row is the bottom one.
  const size_t row = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps rows in pairs from the outside in: of 5 rows, 0 and 4 then 1 and 3 trade places, and row
  // 2 stays.
  for (int y = 0; y < height / 2; ++y) {
    uint8_t* a = &img.rgba[y * row];
    uint8_t* b = &img.rgba[(height - 1 - y) * row];
    std::memcpy(tmp.data(), a, row);
    std::memcpy(a, b, row);
    std::memcpy(b, tmp.data(), row);
  }
  // Blending may leave the framebuffer's alpha below 1; a screenshot is opaque.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

void BindDefaultFramebuffer() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }
void FinishGl() { glFinish(); }
void FlushGl() { glFlush(); }

unsigned MakeUiTexture(const Image& image) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  // GL's default minifying filter needs mipmaps; with only level 0 uploaded the texture would be
  // incomplete and sample as black.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  return t;
}

void FreeUiTexture(unsigned texture) {
  GLuint t = texture;
  if (t) glDeleteTextures(1, &t);
}

}  // namespace plat::render
