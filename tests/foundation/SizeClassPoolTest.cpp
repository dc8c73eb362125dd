/*
 * Tests an allocator that serves small requests from pools of fixed block sizes and larger ones
 * from the heap. A request goes to the smallest class that fits, from 16 to 2048 bytes. A pool
 * cuts its blocks out of chunks, adds a chunk when none is free, and hands out the most recently
 * freed block first. PoolFree is given the size of the request again, so callers have to keep it.
 */
#include "foundation/SizeClassPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct ClassCase {
  size_t request;
  size_t blockSize;  // 0: served by the heap
};

void PrintTo(const ClassCase& c, std::ostream* os) { *os << c.request << "_bytes"; }

class PoolClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(PoolClass, SmallestClassThatFits) {
  const ClassCase& c = GetParam();
  SizeClassPool* pool = PoolForSize(c.request);
  if (c.blockSize == 0) {
    EXPECT_EQ(pool, nullptr);
  } else {
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->BlockSize(), c.blockSize);
  }
  // Whatever serves it, the block holds the requested bytes.
  void* p = PoolAlloc(c.request);
  ASSERT_NE(p, nullptr);
  // Fills the block to its last requested byte; for a request of 0 this writes nothing, though the
  // pointer is still not null.
  std::memset(p, 0x5A, c.request);
  PoolFree(p, c.request);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PoolClass,
                         ::testing::Values(ClassCase{0, 16}, ClassCase{1, 16}, ClassCase{16, 16}, ClassCase{17, 32},
                                           ClassCase{33, 64}, ClassCase{100, 128}, ClassCase{129, 256},
                                           ClassCase{512, 512}, ClassCase{513, 1024}, ClassCase{2048, 2048},
                                           ClassCase{2049, 0}, ClassCase{100000, 0}));

TEST(PoolClass, BlocksPerChunkFollowTheTable) {
  const size_t sizes[] = {16, 32, 64, 128, 256, 512, 1024, 2048};
  // Up to 256 bytes a chunk comes to 1024 bytes, as 16 x 64 or 256 x 4. Larger classes stay at 4
  // blocks, so their chunks grow to 8192 bytes.
  const size_t blocks[] = {64, 32, 16, 8, 4, 4, 4, 4};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PoolForSize(sizes[i])->BlocksPerChunk(), blocks[i]) << sizes[i];
}

TEST(SizeClassPool, SixtyFiveBlocksTakeTwoChunksInAddressOrder) {
  SizeClassPool pool(16, 64);
  std::vector<char*> blocks;
  for (int i = 0; i < 65; ++i) blocks.push_back(static_cast<char*>(pool.Alloc()));
  EXPECT_EQ(pool.ChunkCount(), 2u);
  for (int i = 1; i < 64; ++i) EXPECT_EQ(blocks[i], blocks[0] + 16 * i) << i;
  // The 65th block is the first of a new chunk, outside the first one.
  EXPECT_TRUE(blocks[64] < blocks[0] || blocks[64] >= blocks[0] + 64 * 16);
}

TEST(SizeClassPool, LastFreedIsFirstReused) {
  SizeClassPool pool(64, 16);
  void* a = pool.Alloc();
  void* b = pool.Alloc();
  pool.Free(a);
  pool.Free(b);
  EXPECT_EQ(pool.Alloc(), b);
  EXPECT_EQ(pool.Alloc(), a);
  EXPECT_EQ(pool.ChunkCount(), 1u);
}

TEST(SizeClassPool, FreeOfNullChangesNothing) {
  SizeClassPool pool(64, 16);
  void* a = pool.Alloc();
  pool.Free(a);
  // If null were put on the free list, the next Alloc would return it instead of a.
  pool.Free(nullptr);
  EXPECT_EQ(pool.Alloc(), a);
  // Size 64 belongs to a pool and 5000 to the heap, so both ways of freeing see a null.
  PoolFree(nullptr, 64);
  PoolFree(nullptr, 5000);
}

TEST(SizeClassPool, BlocksKeepHeapAlignment) {
  SizeClassPool pool(16, 64);
  // 70 blocks reach into a second chunk, whose start has to be aligned too.
  for (int i = 0; i < 70; ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pool.Alloc()) % alignof(std::max_align_t), 0u);
  }
}

// Random allocation and freeing across classes; each live block carries its
// own pattern, so overlapping or doubly handed-out blocks show.
TEST(SizeClassPool, RandomPatternsNeverOverlap) {
  struct Live {
    unsigned char* p;
    size_t size;
    unsigned char tag;
  };
  // The fixed seed repeats the same sequence in each run.
  std::mt19937 gen(3);
  std::vector<Live> live;
  for (int step = 0; step < 20000; ++step) {
    // Two steps in three allocate, so the number of live blocks keeps growing. Sizes run from 0 to
    // 2199 and thus include some heap blocks.
    if (live.empty() || gen() % 3 != 0) {
      const size_t size = gen() % 2200;
      Live l{static_cast<unsigned char*>(PoolAlloc(size)), size, static_cast<unsigned char>(gen())};
      std::memset(l.p, l.tag, size);
      live.push_back(l);
    } else {
      const size_t at = gen() % live.size();
      const Live l = live[at];
      for (size_t i = 0; i < l.size; ++i) ASSERT_EQ(l.p[i], l.tag) << "block of " << l.size << " overwritten";
      PoolFree(l.p, l.size);
      // The last entry fills the gap, which avoids shifting the others; their order does not
      // matter.
      live[at] = live.back();
      live.pop_back();
    }
  }
  for (const Live& l : live) {
    for (size_t i = 0; i < l.size; ++i) ASSERT_EQ(l.p[i], l.tag);
    PoolFree(l.p, l.size);
  }
}

}  // namespace
