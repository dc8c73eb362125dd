// The pool allocator beside malloc/free for octree-node sized blocks.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "foundation/SizeClassPool.h"

namespace {

constexpr int kBlocks = 100000;

// Allocate a batch, free every other block, refill, free all: the churn of
// an index that splits and merges nodes.
template <class Alloc, class Free>
void Churn(benchmark::State& state, Alloc alloc, Free free) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(kBlocks);
  for (auto _ : state) {
    for (auto& b : blocks) b = alloc(size);
    for (int i = 0; i < kBlocks; i += 2) free(blocks[i], size);
    for (int i = 0; i < kBlocks; i += 2) blocks[i] = alloc(size);
    for (auto& b : blocks) free(b, size);
    benchmark::DoNotOptimize(blocks.data());
  }
  state.SetItemsProcessed(state.iterations() * kBlocks * 3);
}

void BM_PoolAlloc(benchmark::State& state) {
  Churn(state, [](size_t n) { return PoolAlloc(n); }, [](void* p, size_t n) { PoolFree(p, n); });
}

void BM_Malloc(benchmark::State& state) {
  Churn(state, [](size_t n) { return std::malloc(n); }, [](void* p, size_t) { std::free(p); });
}

}  // namespace

BENCHMARK(BM_PoolAlloc)->Arg(24)->Arg(48)->Arg(64)->Arg(200);
BENCHMARK(BM_Malloc)->Arg(24)->Arg(48)->Arg(64)->Arg(200);

BENCHMARK_MAIN();
