#pragma once
// RGBA8 pictures on the CPU: screenshots, textures read from PNG files and
// the procedural ones.

#include <cstdint>
#include <string>
#include <vector>

namespace plat::render {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // rows from the top, 4 bytes a pixel

  bool empty() const { return width <= 0 || height <= 0; }
  const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

bool WritePng(const std::string& path, const Image& image, std::string& error);
// PNG bytes (a file's contents); `label` names them in the error.
bool DecodePng(const std::string& bytes, const std::string& label, Image& out, std::string& error);

// Square cells of full and 80% brightness, `cells` a side; tinted by a
// material colour it reads as tiles, road or a tyre's tread.
Image CheckerImage(int size, int cells);

}  // namespace plat::render
