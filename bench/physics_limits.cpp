// Where the physics stops simulating soundly: sweeps one value at a time over
// powers of ten in a small scene (a ball dropped on a second ball that rests
// on a static floor, 300 frames at 1/60 s) and prints, per value, whether
// every pose stayed finite and whether the top ball still came to rest above
// the floor. The loader's limits (docs/scene-format.md) sit well inside what
// this reports as sound.
//
//   build/physics_limits

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/scene/components.h"
#include "platform/scene/physics.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace {

struct Setup {
  float mass = 1.0f;       // the dropped ball
  float gravity = 9.81f;   // magnitude, downwards
  float offset = 0.0f;     // x and z of the whole scene
  float radius = 0.5f;     // both balls
  float scale = 1.0f;      // uniform scale of the dropped ball's object
  float fixedStep = 0.02f;
};

// "ok", "lost" (finite, but the dropped ball did not come to rest on the
// other ball or beside it: it went through, or it was left hanging, which
// is what the physics does with a body whose bounds overflow) or the
// non-finite pose.
std::string Run(const Setup& s) {
  plat::SceneSettings settings;
  settings.fixedStep = s.fixedStep;
  settings.physics.gravity = {0.0f, -s.gravity, 0.0f};
  plat::Scene scene(settings, 1);
  plat::Runtime runtime(scene);
  const plat::Vec3 at{s.offset, 0.0f, s.offset};

  plat::SceneObject* floor = scene.CreateObject("Floor");
  floor->SetLocalPosition(at + plat::Vec3{0.0f, -0.5f, 0.0f});
  floor->AddComponent<plat::BoxCollider>()->size = {20.0f, 1.0f, 20.0f};
  plat::SceneObject* low = scene.CreateObject("Low");
  low->SetLocalPosition(at + plat::Vec3{0.0f, s.radius, 0.0f});
  low->AddComponent<plat::RigidBody>()->mass = 1.0f;
  low->AddComponent<plat::SphereCollider>()->radius = s.radius;
  plat::SceneObject* top = scene.CreateObject("Top");
  top->SetLocalPosition(at + plat::Vec3{0.1f * s.radius, 4.0f * s.radius + 1.0f, 0.0f});
  top->SetLocalScale(plat::Vec3::One() * s.scale);
  top->AddComponent<plat::RigidBody>()->mass = s.mass;
  top->AddComponent<plat::SphereCollider>()->radius = s.radius / s.scale;
  for (plat::SceneObject* o : {floor, low, top}) scene.AddTreeToWorld(*o);

  plat::RawInput raw;
  for (int f = 0; f < 300 && runtime.fault().empty(); ++f) runtime.Frame(1.0 / 60.0, raw);
  if (!runtime.fault().empty()) return runtime.fault();
  const float y = top->position().y / s.radius;
  if (!(y > 0.5f && y < 3.2f)) return "lost (y " + std::to_string(y) + " radii)";
  return "ok";
}

void Sweep(const char* name, int fromExp, int toExp, const std::function<void(Setup&, float)>& set) {
  std::printf("%s\n", name);
  for (int e = fromExp; e <= toExp; ++e) {
    Setup s;
    const float v = std::pow(10.0f, static_cast<float>(e));
    set(s, v);
    std::printf("  1e%-4d %s\n", e, Run(s).c_str());
  }
}

}  // namespace

int main() {
  Sweep("mass of the dropped ball (kg)", -12, 30, [](Setup& s, float v) { s.mass = v; });
  Sweep("gravity (m/s^2)", -2, 12, [](Setup& s, float v) { s.gravity = v; });
  Sweep("position offset (m)", 0, 20, [](Setup& s, float v) { s.offset = v; });
  Sweep("ball radius (m)", -8, 12, [](Setup& s, float v) { s.radius = v; });
  Sweep("object scale", -8, 12, [](Setup& s, float v) { s.scale = v; });
  Sweep("fixed step (s)", -6, 4, [](Setup& s, float v) { s.fixedStep = v; });
  return 0;
}
