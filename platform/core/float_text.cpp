#include "platform/core/float_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {

namespace {

// Digits of `v` (positive, finite) in scientific form: "d[ddd]" and the
// power of ten of the first one.
struct Decimal {
  char digits[12];
  int count;
  int exponent;
};

bool ReadsBack(const Decimal& d, float v) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.*se%d", d.count, d.digits, d.exponent - d.count + 1);
  return std::strtof(buf, nullptr) == v;
}

Decimal Rounded(float v, int count) {
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%.*e", count - 1, static_cast<double>(v));
  Decimal d{};
  const char* c = buf;
  for (; *c && *c != 'e'; ++c)
    if (*c != '.') d.digits[d.count++] = *c;
  d.exponent = std::atoi(c + 1);
  return d;
}

// The next decimal of as many digits above `d`.
Decimal Above(Decimal d) {
  int i = d.count - 1;
  while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
  if (i >= 0) {
    ++d.digits[i];
  } else {  // 99.. became 100..: one more power of ten, same count
    d.digits[0] = '1';
    ++d.exponent;
  }
  return d;
}

Decimal Shortest(float v) {
  for (int count = 1; count < 9; ++count) {
    Decimal d = Rounded(v, count);
    if (ReadsBack(d, v)) return d;
    // Just above a power of two the float's neighbour below is half as far
    // as the one above, so the nearest decimal can miss below while the
    // next one up still reads back.
    Decimal up = Above(d);
    if (up.digits[0] != '0' && ReadsBack(up, v)) return up;
  }
  return Rounded(v, 9);  // nine digits always read back
}

}  // namespace

std::size_t ShortestFloatTextPortable(float v, char* out) {
  char* o = out;
  if (std::signbit(v)) {
    *o++ = '-';
    v = -v;
  }
  if (v == 0.0f) {
    *o++ = '0';
    return static_cast<std::size_t>(o - out);
  }
  Decimal d = Shortest(v);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;

  char sci[24];
  int n = 0;
  sci[n++] = d.digits[0];
  if (d.count > 1) {
    sci[n++] = '.';
    for (int i = 1; i < d.count; ++i) sci[n++] = d.digits[i];
  }
  n += std::snprintf(sci + n, sizeof(sci) - n, "e%c%02d", d.exponent < 0 ? '-' : '+', std::abs(d.exponent));

  // Fixed: the digits, the point where the exponent puts it, zeros to fill.
  char fixed[64];
  int m = 0;
  if (d.exponent < 0) {
    fixed[m++] = '0';
    fixed[m++] = '.';
    for (int i = 0; i < -d.exponent - 1; ++i) fixed[m++] = '0';
    for (int i = 0; i < d.count; ++i) fixed[m++] = d.digits[i];
  } else {
    for (int i = 0; i <= d.exponent || i < d.count; ++i) {
      if (i == d.exponent + 1) fixed[m++] = '.';
      fixed[m++] = i < d.count ? d.digits[i] : '0';
    }
  }
  // A whole number in fixed form reads as its exact value, not as the
  // shortest digits padded with zeros: same length, and what std::to_chars
  // writes.
  if (m <= n && d.exponent >= d.count - 1) m = std::snprintf(fixed, sizeof(fixed), "%.0f", static_cast<double>(v));
  const char* pick = m <= n ? fixed : sci;
  const int len = m <= n ? m : n;
  std::memcpy(o, pick, static_cast<std::size_t>(len));
  return static_cast<std::size_t>(o - out + len);
}

// libc++ declares std::to_chars for floating point deleted where it has
// not got it; libstdc++ has it from version 11.
#if defined(_LIBCPP_VERSION)
std::size_t ShortestFloatText(float v, char* out) { return ShortestFloatTextPortable(v, out); }
#else
std::size_t ShortestFloatText(float v, char* out) {
  auto res = std::to_chars(out, out + 32, v);
  return static_cast<std::size_t>(res.ptr - out);
}
#endif

}  // namespace plat
