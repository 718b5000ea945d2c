#include "platform/core/pool.h"

#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace plat {

namespace {

constexpr std::size_t kGrain = 16;         // slot sizes and alignment
constexpr std::size_t kLargest = 4096;     // bigger objects use the heap
constexpr std::size_t kChunkBytes = 64 * 1024;
static_assert(kChunkBytes >= kLargest, "a chunk holds at least one slot of every size");

// Chunks are aligned to the grain explicitly: plain new gives only the
// fundamental alignment, which is 8 bytes on some targets (wasm32).
struct ChunkDelete {
  void operator()(char* p) const noexcept { ::operator delete[](p, std::align_val_t{kGrain}); }
};

struct FreeSlot {
  FreeSlot* next;
};

// Slots of one size: carved from chunks in order, freed ones kept for reuse.
struct Slots {
  std::size_t size = 0;
  char* next = nullptr;
  char* end = nullptr;
  FreeSlot* free = nullptr;
  std::vector<std::unique_ptr<char[], ChunkDelete>> chunks;

  void* Take() {
    if (free) {
      FreeSlot* s = free;
      free = s->next;
      return s;
    }
    if (next == end) {
      const std::size_t count = kChunkBytes / size;
      chunks.emplace_back(static_cast<char*>(::operator new[](count * size, std::align_val_t{kGrain})));
      next = chunks.back().get();
      end = next + count * size;
    }
    void* p = next;
    next += size;
    return p;
  }
  void Give(void* p) {
    auto* s = static_cast<FreeSlot*>(p);
    s->next = free;
    free = s;
  }
};

}  // namespace

struct PoolFamily::Impl {
  const char* name;  // for a debugger
  std::mutex lock;  // objects are made on the game's thread and, in a window, on the step's worker
  Slots slots[kLargest / kGrain];
};

PoolFamily::PoolFamily(const char* name) : impl_(new Impl) {
  impl_->name = name;
  for (std::size_t i = 0; i < kLargest / kGrain; ++i) impl_->slots[i].size = (i + 1) * kGrain;
}

// Frees every chunk: only for a family nothing lives in any more.
PoolFamily::~PoolFamily() { delete impl_; }

void* PoolFamily::Allocate(std::size_t size) {
  // Beyond the pools: the heap, still aligned to the grain like every slot.
  if (size == 0 || size > kLargest) return ::operator new(size, std::align_val_t{kGrain});
  std::lock_guard<std::mutex> hold(impl_->lock);
  return impl_->slots[(size - 1) / kGrain].Take();
}

void PoolFamily::Free(void* p, std::size_t size) noexcept {
  if (!p) return;
  if (size == 0 || size > kLargest) return ::operator delete(p, std::align_val_t{kGrain});
  std::lock_guard<std::mutex> hold(impl_->lock);
  impl_->slots[(size - 1) / kGrain].Give(p);
}

// Never destroyed: a static object's destructor may still free into them.
PoolFamily& SceneObjectPool() {
  static PoolFamily* family = new PoolFamily("scene objects");
  return *family;
}
PoolFamily& RigidBodyPool() {
  static PoolFamily* family = new PoolFamily("rigid bodies");
  return *family;
}
PoolFamily& ColliderPool() {
  static PoolFamily* family = new PoolFamily("colliders");
  return *family;
}
PoolFamily& PhysicsRecordPool() {
  static PoolFamily* family = new PoolFamily("physics records");
  return *family;
}

}  // namespace plat
