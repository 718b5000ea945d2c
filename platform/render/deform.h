#pragma once
// The mesh deformers, applied on the CPU to an object's mesh in object space
// every frame they are present, in the order the object lists them.
//
// Directions come from the mesh's bounds: its long side is the longest
// extent (ties: y, then z, then x) and its thin side the shortest of the
// other two (ties: z, then y, then x). So a post bends along its height and
// a grid curls up out of its plane.
//   Magnet  vertices within `radius` of the object's origin move toward it
//           by `factor` (falling off to 0 at the radius); negative pushes.
//   Bend    the long side curls toward the thin side by `angle` degrees in
//           all, keeping its length.
//   Wave    along the normals, amplitude * sin(2 pi (s / waveLength -
//           speed * time)), s measured along the long side.
//   Bulge   along the normals, most at the centre and none at the far
//           corners, `factor` times half the smallest non-zero extent.
//   Sine    like Wave but still: amplitude * sin(2 pi frequency s).

#include "platform/render/mesh.h"
#include "platform/scene/scene_object.h"

namespace plat::render {

bool HasDeformers(const SceneObject& object);

// `time` is game time in seconds (the wave's clock). Returns true if any
// deformer changed the mesh; its normals and bounds are then recomputed.
bool ApplyDeformers(const SceneObject& object, float time, MeshData& mesh);

}  // namespace plat::render
