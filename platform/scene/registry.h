#pragma once
// Component types by name, for scene files. Each module registers its own
// types explicitly (no static initialisers, which static libraries drop).

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scene/component.h"

namespace plat {

class Registry {
 public:
  using Factory = std::function<std::unique_ptr<Component>()>;

  template <class T>
  void Add() {
    factories_[T::kTypeName] = [] { return std::make_unique<T>(); };
  }
  std::unique_ptr<Component> Create(const std::string& type) const;
  bool Has(const std::string& type) const { return factories_.count(type) != 0; }
  std::vector<std::string> Names() const;  // sorted

 private:
  // Looked up for every component a level loads.
  std::unordered_map<std::string, Factory> factories_;
};

// The engine's own component types (bodies, colliders, cameras, UI, ...).
void RegisterPlatformComponents(Registry& registry);

}  // namespace plat
