/*
 * Hands out small blocks from pools of fixed sizes, 16 to 2048 bytes in powers of two, and leaves
 * larger requests to malloc. A pool carves chunks into blocks and keeps the free ones in a list
 * threaded through the blocks themselves. Freed blocks return to that list, while chunks are
 * released only with the pool.
 */
#include "foundation/SizeClassPool.h"

#include <bit>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kLargestClass = 2048;

void*& NextOf(void* p) { return *static_cast<void**>(p); }

}  // namespace

// A free block must have room for the link to the next one.
SizeClassPool::SizeClassPool(size_t blockSize, size_t blocksPerChunk)
    : m_blockSize(blockSize < sizeof(void*) ? sizeof(void*) : blockSize),
      m_blocksPerChunk(blocksPerChunk ? blocksPerChunk : 1) {}

SizeClassPool::~SizeClassPool() {
  while (m_chunkHead) {
    void* previous = NextOf(m_chunkHead);
    std::free(m_chunkHead);
    m_chunkHead = previous;
  }
}

// The most recently freed block is reused first; a new chunk is made only when the list is empty.
void* SizeClassPool::Alloc() {
  if (void* block = m_freeHead) {
    m_freeHead = NextOf(block);
    return block;
  }
  char* chunk = static_cast<char*>(std::malloc(kChunkHeader + m_blockSize * m_blocksPerChunk));
  if (!chunk) throw std::bad_alloc();
  NextOf(chunk) = m_chunkHead;
  m_chunkHead = chunk;
  ++m_chunkCount;
  // Blocks 1 to n-1 become the free list in address order; block 0 is handed out.
  char* first = chunk + kChunkHeader;
  // With four blocks, 1 links to 2, 2 to 3, and 3 ends the list.
  for (size_t i = 1; i < m_blocksPerChunk; ++i) {
    NextOf(first + i * m_blockSize) = i + 1 < m_blocksPerChunk ? first + (i + 1) * m_blockSize : nullptr;
  }
  m_freeHead = m_blocksPerChunk > 1 ? first + m_blockSize : nullptr;
  return first;
}

void SizeClassPool::Free(void* block) {
  if (!block) return;
  NextOf(block) = m_freeHead;
  m_freeHead = block;
}

SizeClassPool* PoolForSize(size_t size) {
  if (size > kLargestClass) return nullptr;
  // Rounds up to a power of two: 100 gives bit_width(99) = 7, index 3, the 128-byte pool. Sizes up
  // to 16 are taken apart, as 0 - 1 would wrap.
  const int index = size <= 16 ? 0 : static_cast<int>(std::bit_width(size - 1)) - 4;
  switch (index) {
    case 0: { static SizeClassPool pool(16, 64); return &pool; }
    case 1: { static SizeClassPool pool(32, 32); return &pool; }
    case 2: { static SizeClassPool pool(64, 16); return &pool; }
    case 3: { static SizeClassPool pool(128, 8); return &pool; }
    case 4: { static SizeClassPool pool(256, 4); return &pool; }
    case 5: { static SizeClassPool pool(512, 4); return &pool; }
    case 6: { static SizeClassPool pool(1024, 4); return &pool; }
    default: { static SizeClassPool pool(2048, 4); return &pool; }
  }
}

void* PoolAlloc(size_t size) {
  if (SizeClassPool* pool = PoolForSize(size)) return pool->Alloc();
  void* p = std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

// The size must fall in the same class as at allocation, since it alone decides which pool, or
// free, takes the block.
void PoolFree(void* block, size_t size) {
  if (!block) return;
  if (SizeClassPool* pool = PoolForSize(size)) {
    pool->Free(block);
  } else {
    std::free(block);
  }
}
