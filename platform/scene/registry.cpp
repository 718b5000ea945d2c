/*
 * Builds scene components from their type names: each name maps to a factory that makes a fresh
 * component on every Create. A registry can make the engine's own types only after
 * RegisterPlatformComponents has run on it.
 */
#include "platform/scene/registry.h"

#include <algorithm>

#include "platform/scene/components.h"
#include "platform/scene/constant_force.h"
#include "platform/scene/physics.h"
#include "platform/scene/sound.h"
#include "platform/scene/wander.h"

namespace plat {

std::unique_ptr<Component> Registry::Create(const std::string& type) const {
  auto it = factories_.find(type);
  // An unregistered name gives null, which the caller must test for.
  if (it == factories_.end()) return nullptr;
  return it->second();
}

std::vector<std::string> Registry::Names() const {
  std::vector<std::string> out;
  for (const auto& [name, factory] : factories_) out.push_back(name);
  // The hash map's order is unspecified; sorting makes the list repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

// Add assigns by name, so of two types sharing one name the later wins.
void RegisterPlatformComponents(Registry& r) {
  r.Add<RigidBody>();
  r.Add<BoxCollider>();
  r.Add<SphereCollider>();
  r.Add<CapsuleCollider>();
  r.Add<Joint>();
  r.Add<Camera>();
  r.Add<CameraFollow>();
  r.Add<ParticleEffect>();
  r.Add<UIText>();
  r.Add<MeshRenderer>();
  r.Add<SpriteRenderer>();
  r.Add<ImpulseSource>();
  r.Add<Light>();
  r.Add<Joystick>();
  r.Add<Slider>();
  r.Add<UIButton>();
  r.Add<MagnetDeformer>();
  r.Add<BendDeformer>();
  r.Add<WaveDeformer>();
  r.Add<BulgeDeformer>();
  r.Add<SineDeformer>();
  r.Add<Animator>();
  r.Add<ConstantForce>();
  r.Add<Wander>();
  r.Add<Sound>();
  r.Add<ImpactSound>();
}

}  // namespace plat
