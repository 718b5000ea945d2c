#pragma once
// The shortest decimal text that reads back as the same float, as
// std::to_chars(float) writes it: fixed or scientific, whichever is shorter
// (fixed on a tie), the exponent of two digits at least ("1e-05").
//
// Some C++ libraries (the one the WebAssembly build links) lack
// std::to_chars for floating point; there the text is found by printf and
// strtof instead, with the same result, so dumps and logs read alike on
// every target.

#include <cstddef>

namespace plat {

// Writes at most 32 characters (no terminating zero) to `out`; returns how
// many. A finite value only.
std::size_t ShortestFloatText(float v, char* out);

// The printf-and-strtof way, whatever the library: public so that a test can
// hold it against std::to_chars where that exists.
std::size_t ShortestFloatTextPortable(float v, char* out);

}  // namespace plat
