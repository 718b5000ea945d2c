#pragma once
// Which part of the shadow map a frame needs, and which objects must be drawn
// into it. The map keeps its fixed texel grid (the same square of the world
// around the point in front of the camera), so whatever is drawn lands on the
// very texels it always did; only what no visible surface can ever read is
// left out:
// - texels outside the light's view of what the camera sees (the scissor);
// - casters whose shadow falls outside those texels;
// - casters that cannot darken any visible surface by more than the depth
//   bias hides, such as a floor under everything else: the sun is above, so
//   its shadow falls below its top, where nothing is.
// Pure geometry, no GL: the renderer draws what this returns.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mat4.h"

namespace plat::render {

// How far from the sun, in metres, a surface must lie behind a caster before
// the lit shader reads it as shadowed, and how far its look-up point moves
// along its normal. They follow the lit shader's depth bias (in depth units
// of the light's 120 m deep box) and normal offset.
constexpr float kShadowDepthRange = 120.0f;
constexpr float kShadowBias = 0.0015f;
constexpr float kShadowNormalOffset = 0.03f;

struct Aabb {
  Vec3 lo, hi;
};
// Corner i of the box: bit 0 picks hi.x, bit 1 hi.y, bit 2 hi.z.
Vec3 Corner(const Aabb& b, int i);
// The world box around the object-space box [lo, hi] carried by `model`.
Aabb TransformBounds(const Mat4& model, const Vec3& lo, const Vec3& hi);

// The camera's view volume: six planes (inside where a.x*x + a.y*y + a.z*z +
// a.w >= 0) and its eight corners, near ones first.
struct Frustum {
  Vec4 planes[6];
  Vec3 corners[8];
};
Frustum MakeFrustum(const Vec3& eye, const Quat& rotation, float fieldOfView, float aspect, float nearClip,
                    float farClip);

// Appends points whose bounding box is that of the part of `box` inside
// `f`; nothing when they do not meet.
void ClipToFrustum(const Aabb& box, const Frustum& f, std::vector<Vec3>& out);

struct ShadowItem {
  Aabb bounds;        // world space
  bool selfShadowing;  // not convex (a deformed mesh): it may darken itself
};

// The light's box: `lightView` takes the world into light space (x, y across
// the map, z away from the sun), the map covers [left, left + size * texel] x
// [bottom, bottom + size * texel] there.
struct ShadowMapFrame {
  Mat4 lightView;
  float left = 0.0f, bottom = 0.0f, texel = 1.0f;
  int size = 1;
  Vec3 toSun;  // unit, from the scene toward the sun
};

struct ShadowPlan {
  // Texels to draw, [x0, x1) x [y0, y1); empty when nothing visible can be
  // shadowed.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The part of the map the lit pass may read, in texture coordinates (min
  // u, min v, max u, max v): inside the drawn texels by the filter's reach,
  // so it never reads a texel this frame did not draw. Outside it is lit.
  float lookup[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<uint32_t> casters;  // indices into the items, in their order
  bool empty() const { return x1 <= x0 || y1 <= y0; }
};

void PlanShadows(const std::vector<ShadowItem>& items, const Frustum& view, const ShadowMapFrame& map,
                 ShadowPlan& out);

}  // namespace plat::render
