#pragma once
// Components and behaviours. A component is state on a scene object; a
// behaviour is a component the engine calls through the hooks below.

#include <cstdint>
#include <string>

#include "platform/scene/fields.h"

namespace plat {

class Scene;
class SceneObject;

// Gives a component class the type name that scene files, dumps and
// look-ups use.
#define PLAT_COMPONENT(Type)                     \
 public:                                         \
  static constexpr const char* kTypeName = #Type; \
  const char* TypeName() const override { return kTypeName; }

class Component {
 public:
  virtual ~Component() = default;
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  virtual const char* TypeName() const = 0;
  // Declares every field by name, once, for the loader, dump and inspector.
  virtual void DeclareFields(Fields& fields) { (void)fields; }
  virtual bool IsBehaviour() const { return false; }
  // Only for the player's eyes and ears (sounds): left out of the state dump
  // and its hash, and given no serial, so adding one to a level or template
  // leaves every run, dump and particle pattern as it was.
  virtual bool IsPresentation() const { return false; }

  SceneObject& object() const { return *object_; }
  Scene& scene() const;
  uint32_t serial() const { return serial_; }  // 0 for presentation components

 private:
  friend class SceneObject;
  SceneObject* object_ = nullptr;
  uint32_t serial_ = 0;
};

class Behaviour : public Component {
 public:
  bool IsBehaviour() const override { return true; }

  // Once, before the first frame tick or physics step, also for objects
  // spawned or activated later.
  virtual void StartHook() {}
  virtual void FrameTick() {}
  virtual void PhysicsStep() {}
  // `other` is the scene object of the other collider of the pair.
  virtual void TriggerEnter(SceneObject& other) { (void)other; }
  virtual void TriggerStay(SceneObject& other) { (void)other; }
  virtual void TriggerExit(SceneObject& other) { (void)other; }
  // While the animation controller on the same object poses the character.
  virtual void IkPass() {}

  bool started() const { return started_; }

 private:
  friend class Runtime;
  friend class Scene;
  bool started_ = false;
};

}  // namespace plat
