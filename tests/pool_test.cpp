/*
 * Checks that a pool family never gives two live blocks the same memory. Each block is filled with
 * a marker byte when allocated, and kept blocks are read back later, so an overlapping write shows
 * as a wrong byte. One test mixes sizes on a single thread and counts reused addresses; the other
 * has two threads churn one family.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "platform/core/pool.h"
#include "platform/core/worker.h"
#include "tests/target.h"

namespace {

struct Block {
  void* p;
  std::size_t size;
  unsigned char mark;
};

void Fill(const Block& b) { std::memset(b.p, b.mark, b.size); }

bool Intact(const Block& b) {
  const auto* c = static_cast<const unsigned char*>(b.p);
  for (std::size_t i = 0; i < b.size; ++i)
    if (c[i] != b.mark) return false;
  return true;
}

TEST(Pool, SlotsOfEverySizeStayApartAndFreedOnesAreReused) {
  plat::PoolFamily family("test");
  // Sizes that share a slot size, sizes that do not, and one beyond the
  // pools that goes to the heap; enough of each to fill several chunks.
  const std::vector<std::size_t> sizes = {24, 32, 40, 200, 9000};
  std::vector<Block> live;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t size = sizes[static_cast<std::size_t>(i) % sizes.size()];
    // The mark wraps at 256, but blocks allocated one after another still differ.
    Block b{family.Allocate(size), size, static_cast<unsigned char>(i)};
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % 16, 0u) << size;
    Fill(b);
    live.push_back(b);
  }
  std::set<void*> freed;
  std::vector<Block> kept;
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (i % 2 == 0) {
      family.Free(live[i].p, live[i].size);
      if (live[i].size <= 200) freed.insert(live[i].p);
    } else {
      kept.push_back(live[i]);
    }
  }
  int reused = 0;
  for (int i = 0; i < 1500; ++i) {
    const std::size_t size = sizes[static_cast<std::size_t>(i) % sizes.size()];
    Block b{family.Allocate(size), size, static_cast<unsigned char>(0xA5)};
    if (freed.count(b.p)) ++reused;
    Fill(b);
    kept.push_back(b);
  }
  // A fifth of the 1500 new blocks are 9000 bytes, so at most 1200 can land on the 1200 pooled
  // slots freed above.
  EXPECT_GT(reused, 1000);
  for (const Block& b : kept) EXPECT_TRUE(Intact(b)) << b.size;
  for (const Block& b : kept) family.Free(b.p, b.size);
}

TEST(Pool, TwoThreadsMakingAndFreeingAtOnceNeverShareASlot) {
  NEEDS_THREADS();
  // Objects are made on the game's thread and on the step's worker.
  plat::PoolFamily family("test");
  auto churn = [&family](unsigned char mark, int& broken) {
    std::vector<Block> live;
    for (int i = 0; i < 20000; ++i) {
      Block b{family.Allocate(48), 48, mark};
      Fill(b);
      live.push_back(b);
      if (live.size() > 64) {
        // At i = 64 the 65th block is itself picked; at i = 65 it is block 0. Overwriting the
        // freed entry with the last keeps the final loop from freeing it twice.
        const std::size_t k = static_cast<std::size_t>(i) % live.size();
        if (!Intact(live[k])) ++broken;
        family.Free(live[k].p, live[k].size);
        live[k] = live.back();
        live.pop_back();
      }
    }
    for (const Block& b : live) {
      if (!Intact(b)) ++broken;
      family.Free(b.p, b.size);
    }
  };
  int brokenA = 0, brokenB = 0;
  plat::Worker worker;
  worker.Start([&] { churn(1, brokenA); });
  churn(2, brokenB);
  // brokenA is a plain int written by the worker, so it may be read only after this wait.
  worker.Wait();
  EXPECT_EQ(brokenA, 0);
  EXPECT_EQ(brokenB, 0);
}

}  // namespace
