#pragma once
// A small world built in code for behaviour tests: a scene, its frame loop,
// and helpers to add objects, bodies and input.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/scene/components.h"
#include "platform/scene/physics.h"
#include "platform/scene/runtime.h"
#include "platform/scene/scene.h"

namespace testing_world {

struct TestWorld {
  plat::Scene scene{plat::SceneSettings{}, 7};
  plat::Runtime runtime{scene};
  plat::RawInput raw;

  plat::SceneObject* Add(const std::string& name, plat::SceneObject* parent = nullptr,
                         plat::Vec3 local = {}) {
    plat::SceneObject* o = scene.CreateObject(name, parent);
    o->SetLocalPosition(local);
    return o;
  }
  // An object with a rigid body and a small sphere collider.
  plat::SceneObject* AddBody(const std::string& name, plat::SceneObject* parent, plat::Vec3 local,
                             float mass, bool kinematic = false) {
    plat::SceneObject* o = Add(name, parent, local);
    auto* rb = o->AddComponent<plat::RigidBody>();
    rb->mass = mass;
    rb->SetKinematic(kinematic);
    o->AddComponent<plat::SphereCollider>()->radius = 0.1f;
    return o;
  }
  plat::SceneObject* AddCamera(const std::string& name) {
    plat::SceneObject* o = Add(name);
    o->AddComponent<plat::Camera>();
    return o;
  }
  void Register(plat::SceneObject* root) { scene.AddTreeToWorld(*root); }
  void Frame(double dt = 1.0 / 60.0) {
    runtime.Frame(dt, raw);
    raw.pressEvent = raw.releaseEvent = false;
  }
  void Frames(int n, double dt = 1.0 / 60.0) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  void Press() { raw.pointerDown = true; }
  void Release() { raw.pointerDown = false; }
  // Runs frames until `steps` more physics steps have run.
  void Steps(int steps) {
    int64_t target = scene.stepCount() + steps;
    while (scene.stepCount() < target) runtime.StepOnce();
  }
};

// Makes every template a bare object (the one named `withBody` with a body
// and a small collider) and keeps the names spawned, so a rig sees what its
// behaviours spawn.
struct SpawnLog {
  std::vector<std::string> names;
  void Attach(TestWorld& w, const std::string& withBody = "") {
    w.scene.SetTemplateSource([this, withBody](plat::Scene& s, const std::string& name,
                                               std::string&) -> plat::SceneObject* {
      names.push_back(name);
      plat::SceneObject* o = s.CreateObject(name);
      if (name == withBody) {
        o->AddComponent<plat::RigidBody>();
        o->AddComponent<plat::SphereCollider>()->radius = 0.1f;
      }
      return o;
    });
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const auto& s : names) n += s == name;
    return n;
  }
};

inline void ExpectVec(const plat::Vec3& got, const plat::Vec3& want, float tol) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

inline bool Kinematic(plat::SceneObject* o) { return o->Get<plat::RigidBody>()->isKinematic(); }
inline plat::Vec3 Velocity(plat::SceneObject* o) { return o->Get<plat::RigidBody>()->velocity(); }

}  // namespace testing_world
