/*
 * Moves RGBA8 pictures between memory and PNG through stb, reporting failure by a false return and
 * a message, and draws a checker pattern without any file.
 */
#include "platform/render/image.h"

#include <stb_image.h>
#include <stb_image_write.h>

namespace plat::render {

bool WritePng(const std::string& path, const Image& image, std::string& error) {
  // The writer reads height rows of width * 4 bytes straight from the vector, so a shorter buffer
  // would be read past its end.
  if (image.empty() || image.rgba.size() < static_cast<size_t>(image.width) * image.height * 4) {
    error = path + ": no picture to write";
    return false;
  }
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    error = path + ": cannot write PNG";
    return false;
  }
  return true;
}

bool DecodePng(const std::string& bytes, const std::string& label, Image& out, std::string& error) {
  int w = 0, h = 0, n = 0;
  unsigned char* data = nullptr;
  // stb takes the length as an int; a longer input leaves data null and ends in the error branch,
  // with out untouched.
  if (bytes.size() <= static_cast<size_t>(INT32_MAX))
    data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                 &w, &h, &n, 4);
  if (!data) {
    error = label + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
    return false;
  }
  out.width = w;
  out.height = h;
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

Image CheckerImage(int size, int cells) {
  Image img;
  img.width = img.height = size;
  img.rgba.resize(static_cast<size_t>(size) * size * 4);
  const int cell = size / (cells > 0 ? cells : 1);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // With size 64 and cells 8, cell is 8: pixel (8, 0) sums to 1 and is dark, (8, 8) sums to 2
      // and is light.
      const bool light = ((x / cell) + (y / cell)) % 2 == 0;
      uint8_t* p = &img.rgba[(static_cast<size_t>(y) * size + x) * 4];
      p[0] = p[1] = p[2] = light ? 255 : 204;
      p[3] = 255;
    }
  return img;
}

}  // namespace plat::render
