#pragma once
// Storage for the kinds of object the physics world's passes visit every
// step (scene objects, bodies, colliders and the world's records of them).
// Each kind gets slots of its own, handed out in the order objects are made,
// so a pass over thousands of them reads one dense run of memory rather than
// records strewn among everything else the program allocates; with 3,000
// bodies that is what decides how long the passes take.
//
// A freed slot is reused by the next object of that size in the same family.
// Under the address sanitizer every object gets its own allocation, so that
// a use after free is still caught.

#include <cstddef>
#include <new>

namespace plat {

// A family of pools, one per size of object, sharing one lock.
class PoolFamily {
 public:
  explicit PoolFamily(const char* name);
  ~PoolFamily();
  PoolFamily(const PoolFamily&) = delete;
  PoolFamily& operator=(const PoolFamily&) = delete;

  void* Allocate(std::size_t size);
  void Free(void* p, std::size_t size) noexcept;

 private:
  struct Impl;
  Impl* impl_;
};

// The families in use.
PoolFamily& SceneObjectPool();
PoolFamily& RigidBodyPool();
PoolFamily& ColliderPool();
PoolFamily& PhysicsRecordPool();

}  // namespace plat

// Gives a class (and the classes derived from it) slots from `family`.
#if defined(__SANITIZE_ADDRESS__)
#define PLAT_POOL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLAT_POOL_PLAIN 1
#endif
#endif
#if defined(PLAT_POOL_PLAIN)
#define PLAT_POOLED(family) public:
#else
// A kind aligned beyond the slots' 16 bytes is allocated on its own.
#define PLAT_POOLED(family)                                                                    \
 public:                                                                                       \
  static void* operator new(std::size_t size) { return (family).Allocate(size); }             \
  static void operator delete(void* p, std::size_t size) noexcept { (family).Free(p, size); } \
  static void* operator new(std::size_t size, std::align_val_t align) {                       \
    return ::operator new(size, align);                                                        \
  }                                                                                            \
  static void operator delete(void* p, std::align_val_t align) noexcept {                     \
    ::operator delete(p, align);                                                               \
  }
#endif
