// The renderer's shaders, and building them into programs.
#include <string>

#include "platform/render/renderer_impl.h"

namespace plat::render {

// Per-object values come as instance attributes, so a run of objects that
// share a mesh and a texture is one draw call.
const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 iModel;
layout(location = 7) in mat3 iNormalMat;
layout(location = 10) in vec3 iColor;
layout(location = 11) in vec2 iUvOffset;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
// The depth pre-pass computes the same position: both must give the very
// same depths for the lit pass to keep exactly the fragments it wrote.
invariant gl_Position;
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec3 vColor;
out vec4 vLight;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = normalize(iNormalMat * aNormal);
  vUv = aUv + iUvOffset;
  vColor = iColor;
  // Looked up a little off the surface, so it does not shadow itself.
  vLight = uLightViewProj * vec4(w.xyz + vNormal * 0.03, 1.0);
  gl_Position = uViewProj * w;
}
)";

// Built in variants (see LitSource): TEXTURED samples the object's texture,
// SHADOWS reads the shadow map. The software rasteriser runs every line of
// a shader for every pixel block whatever its branches say, so what a
// surface does not need is compiled out rather than skipped.
const char* kLitFs = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in vec3 vColor;
in vec4 vLight;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform float uShadowSize;
// The part of the map this frame drew; anything outside it is lit.
uniform vec4 uShadowRect;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSunShine;
uniform vec3 uSky;
uniform vec3 uHorizon;
uniform vec3 uEye;
out vec4 outColor;
float Lit() {
#ifdef SHADOWS
  vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
  if (p.x <= uShadowRect.x || p.x >= uShadowRect.z || p.y <= uShadowRect.y || p.y >= uShadowRect.w ||
      p.z >= 1.0)
    return 1.0;
  float s = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2(float(i % 2) - 0.5, float(i / 2) - 0.5) / uShadowSize;
    s += texture(uShadowMap, vec3(p.xy + o, p.z - 0.0015));
  }
  return s * 0.25;
#else
  return 1.0;
#endif
}
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
#ifdef TEXTURED
  vec3 base = vColor * texture(uTexture, vUv).rgb;
#else
  vec3 base = vColor;
#endif
  float sun = max(dot(n, uSunDir), 0.0) * Lit();
  vec3 ground = vec3(0.32, 0.3, 0.26);
  vec3 ambient = mix(ground, uSky, 0.5 + 0.5 * n.y) * 0.55;
  vec3 colour = base * (ambient + uSunColor * sun);
  // A small highlight keeps round shapes round from the front.
  vec3 v = normalize(uEye - vWorld);
  // The 32nd power by squaring: cheaper than pow's logarithm and exponent.
  float h = max(dot(n, normalize(v + uSunDir)), 0.0);
  h *= h;
  h *= h;
  h *= h;
  h *= h;
  h *= h;
  float shine = h * 0.18 * sun;
  colour += uSunShine * shine;
  // Haze toward the horizon colour: the end of the road fades into the sky.
  float fog = 1.0 - exp(-length(vWorld - uEye) * 0.006);
  outColor = vec4(mix(colour, uHorizon, fog), 1.0);
}
)";

// The lit fragment shader with its variant's switches.
std::string LitSource(bool textured, bool shadows) {
  // GLSL ES accepts #version only at the very start of a shader, so kLitFs leaves it out and the
  // switches go in between. LitSource(true, false) yields the version line, then the TEXTURED
  // define, then the shared body, whose Lit() then returns a constant 1.0.
  std::string src = "#version 300 es\n";
  if (textured) src += "#define TEXTURED 1\n";
  if (shadows) src += "#define SHADOWS 1\n";
  return src + kLitFs;
}

// Serves both the shadow map and the depth pre-pass; only the matrix put in uViewProj differs. Its
// attribute locations 0 and 3 must stay those of kLitVs, since the same meshes and instances feed
// both, and the position must be computed by the same expressions.
const char* kDepthVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 iModel;
uniform mat4 uViewProj;
invariant gl_Position;
void main() {
  vec4 w = iModel * vec4(aPos, 1.0);
  gl_Position = uViewProj * w;
}
)";

// Nothing to output: the depth is written by the fixed part of the pipeline.
const char* kDepthFs = R"(#version 300 es
precision mediump float;
void main() {}
)";

// The sky: one triangle over the whole screen, its colour from the height
// of the view ray through each pixel.
const char* kSkyVs = R"(#version 300 es
out vec2 vNdc;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ray is built in camera space with z forward, then turned into the world by uCamRot. At or
// below the horizon (ray.y <= 0) the colour is uHorizon; at ray.y 0.25 it is an even mix, and from
// 0.5, 30 degrees up, it is plain uSky.
const char* kSkyFs = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat3 uCamRot;
uniform vec2 uTanHalf;
uniform vec3 uSky;
uniform vec3 uHorizon;
out vec4 outColor;
void main() {
  vec3 ray = normalize(uCamRot * vec3(vNdc * uTanHalf, 1.0));
  float t = smoothstep(0.0, 0.5, ray.y);
  outColor = vec4(mix(uHorizon, uSky, t), 1.0);
}
)";

// Corners arrive already placed in the world, so there is no model matrix. The locations match the
// attribute pointers Init sets on billboardVao.
const char* kBillboardVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// With uRound at 1 the quad becomes a soft disc: d is 0 at the centre and 1 at the middle of an
// edge. Alpha is full up to d = 2/3, half at 5/6 and gone from 1 on, so the corners vanish.
// Sprites pass 0 and keep their whole rectangle.
const char* kBillboardFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform float uRound;
out vec4 outColor;
void main() {
  vec4 c = vColor * texture(uTexture, vUv);
  if (uRound > 0.5) {
    float d = length(vUv * 2.0 - 1.0);
    c.a *= clamp((1.0 - d) * 3.0, 0.0, 1.0);
  }
  if (c.a < 0.01) discard;
  outColor = c;
}
)";

// Returns a shader the caller must delete, or 0 with the driver's log in error. On success error
// is left as it was.
GLuint Compile(GLenum type, const char* src, std::string& error) {
  GLuint s = glCreateShader(type);
  // Null lengths mean src is read up to its terminating zero. GL copies the text, so the temporary
  // string Init passes from LitSource need not outlive the call.
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    // Zeroed so that it reads as an empty string if the driver writes nothing; a longer log is cut
    // to fit.
    char log[2048] = {0};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Returns a program the caller owns, or 0 with error set; no GL object is left behind on failure.
GLuint Link(const char* vs, const char* fs, std::string& error) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
  if (!v) return 0;
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    // No program holds the vertex shader yet, so it has to be freed here.
    glDeleteShader(v);
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // An attached shader is only marked for deletion and goes when its program does, so doing this
  // before the status check covers both outcomes.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {0};
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shader link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

}  // namespace plat::render
