#pragma once
// Procedural meshes, built on the CPU at their object-space size, so a
// deformer's radius or a texture's tiling means metres on every shape.
//
// Every shape fills the box `size` centred on its object, except:
// - the cylinder's axis runs along the one side that differs from the other
//   two (the two equal sides are the round ones: a wheel [0.15, 0.7, 0.7]
//   turns about x, a post [0.3, 4, 0.3] stands along y); with no odd side
//   out it stands along y;
// - the capsule stands along y with round ends of radius min(x, z) / 2;
// - plane and grid lie flat in x-z at y = 0, facing up; the grid is finely
//   subdivided for deformers.
// Texture coordinates are in metres along each face.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace plat::render {

struct Vertex {
  Vec3 position;
  Vec3 normal;
  Vec2 uv;
};

// Triangles wind so that cross(b - a, c - a) points out of the surface.
struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;
  Vec3 boundsMin, boundsMax;  // object space
};

enum class MeshKind { kBox, kSphere, kCapsule, kCylinder, kPlane, kGrid, kUnknown };
MeshKind ParseMeshKind(const std::string& name);

// How finely a shape is cut. A round shape has `slices` around its axis
// (and rings in proportion); a deformer needs the full cut, and inner joints
// along a cylinder's straight side and across a grid, which a rigid shape
// does without: the same surface with fewer, longer triangles.
constexpr int kFullSlices = 32;
struct MeshDetail {
  int slices = kFullSlices;
  bool deformable = true;
};
MeshData BuildMesh(MeshKind kind, const Vec3& size, MeshDetail detail = {});

// The fewest slices (of 8, 12, 16, 24, 32) that keep the outline of a round
// shape `pixels` in radius on screen within half a pixel of the true curve.
int SlicesForRadius(float pixels);

// Smooth normals from the triangles, after a deformer moved the vertices.
void RecomputeNormals(MeshData& mesh);
void RecomputeBounds(MeshData& mesh);

}  // namespace plat::render
