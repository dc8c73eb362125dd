// Small-block pool allocator for the many equally sized blocks of spatial
// indexes: eight pools, one per power-of-two class from 16 to 2048 bytes,
// hand out blocks from chunks through an intrusive free list. Freed blocks are
// reused last-freed-first; chunks go back to the heap only at process exit.
// Not locked: user-interface thread only.
#pragma once
#include <cstddef>

class SizeClassPool {
 public:
  SizeClassPool(size_t blockSize, size_t blocksPerChunk);
  // Frees every chunk, whether or not its blocks are still in use.
  ~SizeClassPool();
  SizeClassPool(const SizeClassPool&) = delete;
  SizeClassPool& operator=(const SizeClassPool&) = delete;

  void* Alloc();
  // The block must come from this pool. Null is ignored.
  void Free(void* block);

  size_t BlockSize() const { return m_blockSize; }
  size_t BlocksPerChunk() const { return m_blocksPerChunk; }
  size_t ChunkCount() const { return m_chunkCount; }

  // Bytes before the first block of a chunk: the link to the previous chunk,
  // padded so that blocks keep the heap's alignment.
  static constexpr size_t kChunkHeader = alignof(std::max_align_t);

 private:
  size_t m_blockSize;
  size_t m_blocksPerChunk;
  void* m_freeHead = nullptr;
  void* m_chunkHead = nullptr;
  size_t m_chunkCount = 0;
};

// The pool that serves `size` bytes (the smallest class at least that big;
// size 0 takes the 16-byte class), or null above 2048 bytes.
SizeClassPool* PoolForSize(size_t size);

// A block of the pool for `size`, or a plain heap block above 2048 bytes.
void* PoolAlloc(size_t size);
// `size` must be the one given to PoolAlloc for this block. Null is ignored.
void PoolFree(void* block, size_t size);
