#pragma once

// Single-precision maths that gives the same bits on every target.
//
// The C libraries round these functions differently (glibc on amd64 and on
// arm64 disagree in atan2f, tanf, asinf, acosf and atanf; musl, which a
// WebAssembly build links, in sinf and cosf too), and a physics run that
// differs in one last bit ends elsewhere. These are the game's own: each
// works in double precision with only + - * / and sqrt, which IEEE 754
// rounds exactly alike everywhere, and rounds once to float at the end; the
// result is the correctly rounded value in all but a few inputs out of many
// millions, and within one unit in the last place in those
// (docs/determinism.md). Everything that moves the simulation calls these,
// Bullet included (its btSin, btAtan2, ... are patched to the plat_*f
// names below); drawing code may keep the C library's.

namespace plat {
namespace fmath {

float Sin(float x);
float Cos(float x);
float Tan(float x);
float Asin(float x);
float Acos(float x);
float Atan(float x);
float Atan2(float y, float x);
float Exp(float x);
float Log(float x);
float Pow(float x, float y);

}  // namespace fmath
}  // namespace plat

// The same functions under C names, for Bullet's btScalar.h.
extern "C" {
float plat_sinf(float x);
float plat_cosf(float x);
float plat_tanf(float x);
float plat_asinf(float x);
float plat_acosf(float x);
float plat_atanf(float x);
float plat_atan2f(float y, float x);
float plat_expf(float x);
float plat_logf(float x);
float plat_powf(float x, float y);
}
