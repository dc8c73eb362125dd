// A sculpt stroke of 50 dabs on an adaptive mesh item of 1.3M triangles: each
// dab queries, refines, brushes and refills the render buffers of the item on
// an offscreen device. Beside it the same stroke with the dab's flag lists off
// (every loop over the whole mesh), and the octree sphere queries alone for
// the same dabs. The goal is a dab within one 60 Hz frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "DynaTestUtil.h"
#include "exchange/CMisc.h"
#include "tools/CImagePaintBox.h"
#include "meshitems/CEditDyna.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"
#include "tools/Cursor3D.h"

namespace {

constexpr int kDabs = 50;
constexpr float kRadius = 0.05f;

CMisc& Misc() {
  static CMisc* misc = [] {
    auto* m = new CMisc();
    std::fill_n(m->OptionBytes(), CMisc::kOptionCount, 0);
    m->OptionBytes()[OPT_AUTO_DIVIDE] = 1;
    return m;
  }();
  return *misc;
}

void InstallBrush() {
  GetWarpCursor()->size = kRadius;
  static CImagePaintBox paint;
  for (BrushRecord& r : paint.brushes) r = BrushRecord{0.6f, 1.0f, 0.5f, 0.0f};
}

// The offscreen device the item's buffers live on; null when none can be made.
IDirect3DDevice9* Device() {
  static IDirect3DDevice9* dev = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    HWND wnd = D3D9CreateHiddenWindow(64, 64);
    IDirect3DDevice9* out = nullptr;
    if (!d3d || !wnd) return out;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = pp.BackBufferHeight = 64;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.Windowed = TRUE;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = wnd;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, wnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &out))) out = nullptr;
    g_pDevice = out;
    return out;
  }();
  return dev;
}

// Lives until the process ends.
CEditDyna& Item() {
  static CEditDyna* item = [] {
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    IcosphereArrays(8, 1.0f, pos, tris);
    std::vector<MeshRenderVertex> v(pos.size());
    for (size_t i = 0; i < pos.size(); ++i) {
      v[i].pos = pos[i];
      v[i].colour = 0xFFFFFFFFu;
    }
    std::vector<uint32_t> idx(tris.begin(), tris.end());
    auto* d = new CEditDyna();
    d->SetMeshData(idx.data(), v.data(), int(v.size()), int(idx.size() / 3), false);
    d->GetPureMesh()->RebuildSpatialIndex();
    d->DrawOverlay(d);
    return d;
  }();
  return *item;
}

// Dab points of stroke k: across the front of the sphere, one spacing apart.
CVec3 DabPoint(int k, int i) {
  const float y = -0.6f + 0.04f * float(k % 30);
  return CVec3(-0.25f + 0.2f * kRadius * float(i), y, -1.0f);
}

void BM_StrokeOf50Dabs(benchmark::State& state) {
  Misc();
  InstallBrush();
  if (!Device()) state.SkipWithError("no offscreen device: the buffer refill would not be counted");
  CEditDyna& item = Item();
  DynaMesh::IncrementalPaths() = state.range(0) != 0;
  CEditPure::ForcedFrameThreshold() = 1 << 30;
  int k = 0;
  for (auto _ : state) {
    item.m_RayOrigin = CVec3(0, 0, -5);
    item.m_NewStroke = 1;
    for (int i = 0; i < kDabs; ++i) {
      item.BrushStroke(45, DabPoint(k, i), false);
      item.DrawOverlay(&item);
    }
    ++k;
  }
  DynaMesh::IncrementalPaths() = true;
  state.counters["triangles"] = double(item.GetDynaMesh()->FaceCount());
  // Seconds per dab: the stroke's time over its dabs.
  state.counters["per_dab"] =
      benchmark::Counter(double(state.iterations()) * kDabs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Argument 1: the flag lists on; 0: every loop over the whole mesh.
BENCHMARK(BM_StrokeOf50Dabs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_SphereQueriesOf50Dabs(benchmark::State& state) {
  Misc();
  CEditDyna& item = Item();
  PureMesh* mesh = item.GetPureMesh();
  int k = 0;
  for (auto _ : state) {
    for (int i = 0; i < kDabs; ++i) {
      CVec3 p = DabPoint(k, i);
      p.z = -std::sqrt(std::max(0.0f, 1 - p.x * p.x - p.y * p.y));
      mesh->MarkFacesByVisitor(mesh->SphereQuery(p, 1.2f * kRadius));
    }
    ++k;
  }
  state.counters["per_dab"] =
      benchmark::Counter(double(state.iterations()) * kDabs, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SphereQueriesOf50Dabs)->Unit(benchmark::kMillisecond)->Iterations(12);

}  // namespace

BENCHMARK_MAIN();
