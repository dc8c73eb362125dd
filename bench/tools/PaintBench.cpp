// One paint dab of the default brush (and of a large one) on a 2048 x 2048
// texture, beside a plain fill of the same square of texels, in one run.
#include <benchmark/benchmark.h>

#include <cstring>

#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "app/CUndoManager.h"
#include "tests/tools/PaintTestSupport.h"
#include "tools/CImagePaintBox.h"

namespace {

// The constructor leaves one stroke open for the whole run, so starting a stroke is not part of
// what the dabs measure.
struct World {
  World() {
    texture = new MemoryTexture(2048, 2048, 1, 0xFF808080u);
    const int slot = RegisterTexture("bench.bmp", texture);
    item = MakePaintedItem(slot);
    scene.AppendItem(item);
    scene.SelectOnly(item);
    paint.BeginStroke(true);
  }
  CSMessageRouter router;
  CUndoManager undo;
  CScene scene;
  CImagePaintBox paint;
  MemoryTexture* texture = nullptr;
  PaintedItem* item = nullptr;
};

// Built on first use and never deleted, so no destructor of its members runs at exit.
World& W() {
  static World* w = new World;
  return *w;
}

void Dab(benchmark::State& state, float size) {
  World& w = W();
  w.paint.brushes[kBrushPaint].size = size;
  // Kept outside the timed loop, so that its cost is not counted with the dabs.
  w.paint.LockTexture();
  float u = 0.25f;
  for (auto _ : state) {
    w.paint.PaintDab(u, 0.5f, kBrushPaint, false);
    // Each dab moves by 0.001 of the width, about 2 of the 2048 texels, and starts again at 0.25
    // once past 0.75.
    u = u > 0.75f ? 0.25f : u + 0.001f;
    benchmark::DoNotOptimize(w.texture->bytes.data());
  }
  w.paint.UnlockTexture();
}

// The floor: writing the dab's square of texels with one colour.
void Fill(benchmark::State& state, int size) {
  World& w = W();
  // Half the side, with a margin of 2: size 8 gives h = 6 and a 12 x 12 square, size 512 gives h =
  // 258.
  const int h = size / 2 + 2;
  const DWORD colour = 0xFFFF0000u;
  int x0 = 512;
  for (auto _ : state) {
    for (int y = 1024 - h; y < 1024 + h; ++y) {
      DWORD* row = reinterpret_cast<DWORD*>(w.texture->Texel(x0 - h, y));
      for (int x = 0; x < 2 * h; ++x) row[x] = colour;
    }
    // The centre stays within 512 to 1502, so the widest square spans texels 254 to 1759 and fits
    // the row.
    x0 = x0 > 1500 ? 512 : x0 + 2;
    benchmark::DoNotOptimize(w.texture->bytes.data());
  }
}

void BM_PaintDab_DefaultBrush(benchmark::State& state) { Dab(state, 8); }
void BM_PlainFill_DefaultBrushSquare(benchmark::State& state) { Fill(state, 8); }
void BM_PaintDab_Brush512(benchmark::State& state) { Dab(state, 512); }
void BM_PlainFill_Brush512Square(benchmark::State& state) { Fill(state, 512); }

BENCHMARK(BM_PaintDab_DefaultBrush)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFill_DefaultBrushSquare)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintDab_Brush512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainFill_Brush512Square)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
