// Rebuild of curve-built surfaces: a lathe at the highest resolution and a
// loft given 20 curves, each beside a plain fill of a quad surface of the
// same grid (points, UV points, faces and normals written directly) in the
// same run, so that the result reads as a ratio.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "curves/CVorlaLathe.h"
#include "curves/CVorlaLoft.h"
#include "mesh/QuadMesh.h"

namespace {

constexpr double kPi = 3.14159265358979;
constexpr int kHighestResolution = 256;

// A wavy profile of n points rising along y at radius about r, placed at angle a.
CPolyLine Profile(double a, float r, int n) {
  CPolyLine line;
  for (int i = 0; i < n; ++i) {
    const float y = 4.0f * i / (n - 1);
    const float rr = r * (1.0f + 0.2f * std::sin(3.0f * y));
    line.AddPoint(CVec3(rr * float(std::cos(a)), y, rr * float(std::sin(a))));
  }
  return line;
}

std::vector<CPolyLine> LatheProfiles() { return {Profile(0, 1, 200), Profile(kPi, 1, 200)}; }

// Rail, two cross-sections, a second rail, then 16 more curves the loft passes over.
std::vector<CPolyLine> LoftCurves() {
  std::vector<CPolyLine> curves;
  CPolyLine rail, s1, s2, rail2;
  for (int i = 0; i < 200; ++i) {
    const float t = i / 199.0f;
    rail.AddPoint(CVec3(0.3f * std::sin(6 * t), 0, 6 * t));
    s1.AddPoint(CVec3(4 * t, 0.5f * std::sin(8 * t), 0));
    s2.AddPoint(CVec3(4 * t, 1 + 0.3f * std::cos(5 * t), 6));
    rail2.AddPoint(CVec3(0.5f * std::sin(4 * t), 0, 6 * t));
  }
  curves = {rail, s1, s2, rail2};
  for (int k = 0; k < 16; ++k) curves.push_back(Profile(k, 1, 200));
  return curves;
}

// The reference: a quad surface of the same grid filled directly.
void PlainFill(QuadMesh& m, int cols, int rows) {
  const int n = (cols + 1) * (rows + 1);
  m.Clear();
  m.m_Points.SetSize(n);
  m.m_UVPoints.SetSize(n);
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      const int i = r * (cols + 1) + c;
      const float a = float(2 * kPi * c / cols);
      QPoint& p = m.m_Points[i];
      p.pos = CVec3(std::cos(a), 4.0f * r / rows, std::sin(a));
      p.normal = CVec3(std::cos(a), 0, std::sin(a));
      m.m_UVPoints[i] = QUVPoint{float(c) / cols, float(r) / rows, i, 0};
    }
  m.m_Faces.SetSize(cols * rows);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      QFace& f = m.m_Faces[r * cols + c];
      const int a = r * (cols + 1) + c;
      f.v[0] = f.uv[0] = a;
      f.v[1] = f.uv[1] = a + cols + 1;
      f.v[2] = f.uv[2] = a + cols + 2;
      f.v[3] = f.uv[3] = a + 1;
    }
  m.UpdateTriangleCount();
}

// Times one surface build (and its buffer fill) per iteration.
template <class Build>
void TimeRebuild(benchmark::State& state, CVorlaPrimBase& surface, Build build) {
  for (auto _ : state) {
    build();
    surface.Rebuild(&surface, false);
    benchmark::DoNotOptimize(surface.GetQuadMesh()->m_Points.GetData());
  }
  state.counters["cols"] = surface.GetCols();
  state.counters["rows"] = surface.GetRows();
  state.SetItemsProcessed(state.iterations() * (surface.GetCols() + 1) * (surface.GetRows() + 1));
}

// Times the plain fill of the grid the surface was built with.
void TimePlainFill(benchmark::State& state, const CVorlaPrimBase& surface) {
  const int cols = surface.GetCols(), rows = surface.GetRows();
  QuadMesh mesh;
  for (auto _ : state) {
    PlainFill(mesh, cols, rows);
    benchmark::DoNotOptimize(mesh.m_Points.GetData());
  }
  state.counters["cols"] = cols;
  state.counters["rows"] = rows;
  state.SetItemsProcessed(state.iterations() * (cols + 1) * (rows + 1));
}

int BuildLathe(CVorlaLathe& lathe, const std::vector<CPolyLine>& profiles) {
  return lathe.BuildFromProfiles(profiles, 0, false, kHighestResolution, false, false, CVec3(0, 1, 0), CVec3(0, 2, 0));
}

void BM_LatheRebuild(benchmark::State& state) {
  const std::vector<CPolyLine> profiles = LatheProfiles();
  CVorlaLathe lathe;
  TimeRebuild(state, lathe, [&] { BuildLathe(lathe, profiles); });
}

void BM_LatheGridPlainFill(benchmark::State& state) {
  CVorlaLathe lathe;
  BuildLathe(lathe, LatheProfiles());
  TimePlainFill(state, lathe);
}

void BM_LoftRebuild(benchmark::State& state) {
  const std::vector<CPolyLine> curves = LoftCurves();
  const int res = static_cast<int>(state.range(0));
  CVorlaLoft loft;
  TimeRebuild(state, loft, [&] { loft.BuildFromCurves(curves, res, false, false, false, 0); });
}

void BM_LoftGridPlainFill(benchmark::State& state) {
  CVorlaLoft loft;
  loft.BuildFromCurves(LoftCurves(), static_cast<int>(state.range(0)), false, false, false, 0);
  TimePlainFill(state, loft);
}

}  // namespace

BENCHMARK(BM_LatheRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LatheGridPlainFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoftRebuild)->Arg(32)->Arg(kHighestResolution)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoftGridPlainFill)->Arg(32)->Arg(kHighestResolution)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
