#include "platform/scene/log.h"

#include <algorithm>

#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace plat {

std::string OneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 0x20 && u != 0x7f) {
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch == '\r') {
      out += "\\r";
    } else {
      static const char* kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

bool Log::Contains(const std::string& line) const {
  return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
}

std::string Log::Describe(const SceneObject& object) { return object.name() + " (scene object)"; }

std::string Log::Describe(const Vec3& point) { return FormatVec3(point); }

}  // namespace plat
