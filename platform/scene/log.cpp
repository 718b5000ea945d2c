#include "platform/scene/log.h"

#include <algorithm>

#include "platform/scene/fields.h"
#include "platform/scene/scene_object.h"

namespace plat {

namespace {

// The length of the well-formed UTF-8 sequence at `i`, or 0 if there is
// none (a stray continuation byte, an overlong form, a surrogate, a cut-off
// sequence, or past U+10FFFF).
size_t Utf8Length(const std::string& s, size_t i) {
  const auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b = at(i);
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // the allowed range of the second byte
  if (b >= 0xc2 && b <= 0xdf) {
    n = 2;
  } else if (b >= 0xe0 && b <= 0xef) {
    n = 3;
    if (b == 0xe0) lo = 0xa0;
    if (b == 0xed) hi = 0x9f;
  } else if (b >= 0xf0 && b <= 0xf4) {
    n = 4;
    if (b == 0xf0) lo = 0x90;
    if (b == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (at(i + 1) < lo || at(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (at(i + k) < 0x80 || at(i + k) > 0xbf) return 0;
  return n;
}

}  // namespace

std::string OneLine(const std::string& text) {
  static const char* kHex = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    const auto u = static_cast<unsigned char>(ch);
    if (u >= 0x80) {
      // Text from a file is not always UTF-8 (a parser's message quotes the
      // bytes it stopped at): a byte that starts no character is escaped, so
      // the line is valid text whatever it quotes.
      if (const size_t n = Utf8Length(text, i); n != 0) {
        out.append(text, i, n);
        i += n - 1;
      } else {
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 15];
      }
    } else if (u >= 0x20 && u != 0x7f) {
      out += ch;
    } else if (ch == '\n') {
      out += "\\n";
    } else if (ch == '\t') {
      out += "\\t";
    } else if (ch == '\r') {
      out += "\\r";
    } else {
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
