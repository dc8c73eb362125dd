// Filling the render buffers of a mesh item of a million triangles beside a
// plain copy of the same vertex and index bytes into buffers of the same
// sizes, on the same device in one run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "meshitems/CEditQuad.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"

namespace {

// These count grid points, not quads: 708 x 708 = 501,264 points span 707 x 707 = 499,849 quads,
// which split into 999,698 triangles.
constexpr int kGridX = 708, kGridY = 708;  // 707 x 707 quads: ~1M triangles

struct World {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* dev = nullptr;
  CEditQuad* item = nullptr;
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  std::vector<MeshDrawVertex> vertices;
  std::vector<uint32_t> indices;
  bool ok = false;
};

// Builds the world on the first call and hands the same one to both benchmarks. The pointer is
// stored before any step that can fail, so a failed setup is not tried again: callers get a world
// whose ok is still false and must test it before using any other field.
World* Setup() {
  static World* g = nullptr;
  if (g) return g;
  g = new World();
  // The last argument 0 keeps a video driver already chosen in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  g->d3d = Direct3DCreate9(D3D_SDK_VERSION);
  HWND wnd = D3D9CreateHiddenWindow(64, 64);
  if (!g->d3d || !wnd) return g;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = pp.BackBufferHeight = 64;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = wnd;
  if (FAILED(g->d3d->CreateDevice(0, D3DDEVTYPE_HAL, wnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &g->dev)))
    return g;
  g_pDevice = g->dev;

  g->item = new CEditQuad();
  QuadMesh& m = *g->item->GetQuadMesh();
  m.m_Points.SetSize(kGridX * kGridY);
  m.m_UVPoints.SetSize(kGridX * kGridY);
  for (int y = 0; y < kGridY; ++y)
    for (int x = 0; x < kGridX; ++x) {
      const int i = y * kGridX + x;
      QPoint& p = m.m_Points[i];
      std::memset(&p, 0, sizeof(p));
      // The remainder gives a small uneven relief: x = 3, y = 4 gives 12 % 7 = 5, a height of
      // 0.05.
      p.pos = CVec3(static_cast<float>(x), static_cast<float>(y), 0.01f * static_cast<float>((x * y) % 7));
      p.normal = CVec3(0, 0, 1);
      m.m_UVPoints[i] = QUVPoint{x / float(kGridX), y / float(kGridY), i, 0};
    }
  m.m_Faces.SetSize((kGridX - 1) * (kGridY - 1));
  int f = 0;
  for (int y = 0; y + 1 < kGridY; ++y)
    for (int x = 0; x + 1 < kGridX; ++x) {
      // The corners run round the quad, not row by row. For x = 2, y = 1, a is 710 and the corners
      // are 710, 711, 1419, 1418. The second four indices repeat the first because there is one UV
      // point per mesh point, in the same order.
      const int a = y * kGridX + x;
      m.m_Faces[f++].SetQuad(a, a + 1, a + kGridX + 1, a + kGridX, a, a + 1, a + kGridX + 1, a + kGridX);
    }
  m.UpdateTriangleCount();
  // This untimed fill makes the buffers whose sizes and contents the reference copy takes over
  // below.
  g->item->FillRenderBuffers(g->item);
  const CMeshChunk& b = g->item->Buffers();
  if (!b.valid) return g;

  // The reference: the same bytes, already made, copied into buffers of the
  // same sizes and formats.
  g->vertices.resize(static_cast<size_t>(b.drawVertexCount));
  g->indices.resize(static_cast<size_t>(b.drawTriangleCount) * 3);
  void* p = nullptr;
  // An offset and size of 0 lock the whole buffer.
  b.vertexBuffer->Lock(0, 0, &p, 0);
  std::memcpy(g->vertices.data(), p, g->vertices.size() * sizeof(MeshDrawVertex));
  b.vertexBuffer->Unlock();
  b.indexBuffer->Lock(0, 0, &p, 0);
  std::memcpy(g->indices.data(), p, g->indices.size() * 4);
  b.indexBuffer->Unlock();
  g->dev->CreateVertexBuffer(static_cast<UINT>(g->vertices.size() * sizeof(MeshDrawVertex)), 0, kMeshDrawFVF,
                             D3DPOOL_MANAGED, &g->vb, nullptr);
  g->dev->CreateIndexBuffer(static_cast<UINT>(g->indices.size() * 4), 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &g->ib,
                            nullptr);
  // Both pointers start null, so a buffer that could not be made leaves ok false and both
  // benchmarks skip.
  g->ok = g->vb && g->ib;
  return g;
}

void BM_FillRenderBuffers(benchmark::State& state) {
  World* g = Setup();
  if (!g->ok) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    g->item->FillRenderBuffers(g->item);
    benchmark::ClobberMemory();
  }
  state.counters["triangles"] = g->item->Buffers().drawTriangleCount;
}

void BM_CopySameBytes(benchmark::State& state) {
  World* g = Setup();
  if (!g->ok) {
    state.SkipWithError("no device");
    return;
  }
  for (auto _ : state) {
    void* p = nullptr;
    // The copy goes through the same lock and unlock steps as any buffer refill, so their cost is
    // part of the reference time.
    g->vb->Lock(0, 0, &p, 0);
    std::memcpy(p, g->vertices.data(), g->vertices.size() * sizeof(MeshDrawVertex));
    g->vb->Unlock();
    g->ib->Lock(0, 0, &p, 0);
    std::memcpy(p, g->indices.data(), g->indices.size() * 4);
    g->ib->Unlock();
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_FillRenderBuffers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
