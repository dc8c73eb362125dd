// The adaptive mesh on a 1.3M-triangle surface: reduction beside
// meshoptimizer's simplifier, a brush-sized refinement pass beside the octree
// sphere query it starts from, and whole-mesh relaxation and fairing.
#include "DynaTestUtil.h"
#include "mesh/DynaSpatialVisitor.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/MeshSliceDistance.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <meshoptimizer.h>

namespace {
// A bumpy sphere: an icosphere of level 8 (1,310,720 triangles) with a
// displacement, so that reduction has detail to keep.
struct Surface
{
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
};

const Surface& BumpySurface()
{
    static Surface s = [] {
        Surface out;
        IcosphereArrays(8, 1.0f, out.pos, out.tris);
        for (CVec3& p : out.pos) {
            float r = 1.0f + 0.05f * std::sin(7 * p.x) * std::sin(7 * p.y) * std::sin(7 * p.z);
            p = p * r;
        }
        return out;
    }();
    return s;
}

// Meshes shared by the runs live until the process ends; they are not
// destroyed at exit, after the allocators their indexes use.
DynaMesh& Original()
{
    static DynaMesh* m = [] {
        auto* d = new DynaMesh;
        BuildDyna(*d, BumpySurface().pos, BumpySurface().tris);
        d->RebuildSpatialIndex();
        return d;
    }();
    return *m;
}

// Distance from a point to the original surface.
float DistanceToOriginal(const CVec3& p)
{
    DynaMesh& o = Original();
    for (float r = 0.01f; r < 4; r *= 4) {
        DistanceVisitor v(p, r, o);
        o.SpatialIndex()->QuerySphere(&v, p, r);
        if (v.m_Best <= r)
            return v.m_Best;
    }
    return 4;
}

// Mean and largest distance from the original surface, over the centroids of
// the result's triangles (a vertex-only measure would flatter a simplifier that
// keeps original vertices).
void Deviation(const std::vector<CVec3>& points, benchmark::State& state)
{
    double sum = 0, worst = 0;
    size_t step = std::max<size_t>(1, points.size() / 20000); // a sample keeps it quick
    size_t n = 0;
    for (size_t i = 0; i < points.size(); i += step, ++n) {
        double d = DistanceToOriginal(points[i]);
        sum += d;
        worst = std::max(worst, d);
    }
    state.counters["mean_dist"] = n ? sum / double(n) : 0;
    state.counters["max_dist"] = worst;
}

int64_t s_ReducedTriangles = 0;

void BM_DynaReduceTo10Percent(benchmark::State& state)
{
    DynaMesh& original = Original();
    DynaMesh m;
    for (auto _ : state) {
        state.PauseTiming();
        m = original;
        state.ResumeTiming();
        m.Reduce(10);
        benchmark::DoNotOptimize(m.FaceCount());
    }
    s_ReducedTriangles = m.FaceCount();
    state.counters["triangles"] = double(m.FaceCount());
    std::vector<CVec3> pts;
    for (int32_t t = 0; t < m.FaceCount(); ++t) {
        int32_t a, b, c, d;
        m.FaceVertices(t, a, b, c, d);
        pts.push_back((m.V(a).pos + m.V(b).pos + m.V(c).pos) * (1.0f / 3.0f));
    }
    Deviation(pts, state);
}

void BM_MeshoptSimplifyToTheSameCount(benchmark::State& state)
{
    const Surface& s = BumpySurface();
    if (!s_ReducedTriangles) {
        DynaMesh m(Original());
        m.Reduce(10);
        s_ReducedTriangles = m.FaceCount();
    }
    std::vector<unsigned int> in(s.tris.begin(), s.tris.end()), out(in.size());
    size_t count = 0;
    for (auto _ : state) {
        count = meshopt_simplify(out.data(), in.data(), in.size(), &s.pos[0].x, s.pos.size(), sizeof(CVec3),
                                 size_t(s_ReducedTriangles) * 3, 1.0f, 0, nullptr);
        benchmark::DoNotOptimize(count);
    }
    state.counters["triangles"] = double(count / 3);
    std::vector<CVec3> pts;
    for (size_t i = 0; i + 2 < count; i += 3)
        pts.push_back((s.pos[out[i]] + s.pos[out[i + 1]] + s.pos[out[i + 2]]) * (1.0f / 3.0f));
    Deviation(pts, state);
}

// A dab: about 1 percent of the surface (a disc of radius 0.2 on a sphere
// of area 4 pi), at a new place on each run.
CVec3 DabCentre(int64_t k)
{
    float a = float(k) * 2.39996f, z = 1.0f - 2.0f * float((k * 37) % 101) / 100.0f;
    float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return CVec3(r * std::cos(a), r * std::sin(a), z);
}

void BM_DynaBrushRefinePass(benchmark::State& state)
{
    static DynaMesh& m = *[] {
        auto* d = new DynaMesh(Original());
        d->RebuildSpatialIndex();
        // A first dab grows the arrays past the loaded size, as the first
        // dab of a sculpting session does.
        d->MarkFacesByVisitor(d->SphereQuery(DabCentre(1000), 0.2f));
        d->DivideSphere(DabCentre(1000), 0.2f, 0.002f);
        return d;
    }();
    int64_t k = 0, splits = 0;
    for (auto _ : state) {
        CVec3 c = DabCentre(k++);
        m.MarkFacesByVisitor(m.SphereQuery(c, 0.2f));
        splits += m.DivideSphere(c, 0.2f, 0.002f);
    }
    state.counters["splits_per_dab"] = double(splits) / double(std::max<int64_t>(1, k));
    state.counters["triangles"] = double(m.FaceCount());
}

void BM_OctreeSphereQuerySameSphere(benchmark::State& state)
{
    DynaMesh& m = Original();
    int64_t k = 0;
    for (auto _ : state) {
        SpatialVisitorBase* q = m.SphereQuery(DabCentre(k++), 0.2f);
        q->Run();
        benchmark::ClobberMemory();
    }
}

void BM_DynaRelaxPass(benchmark::State& state)
{
    static DynaMesh& m = *new DynaMesh(Original());
    m.MarkAllDirty();
    for (auto _ : state)
        m.Relax(0.5f);
    state.counters["triangles"] = double(m.FaceCount());
}

void BM_DynaFairPass(benchmark::State& state)
{
    static DynaMesh& m = *new DynaMesh(Original());
    for (auto _ : state)
        m.Fair();
    state.counters["triangles"] = double(m.FaceCount());
}
} // namespace

BENCHMARK(BM_DynaReduceTo10Percent)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeshoptSimplifyToTheSameCount)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DynaBrushRefinePass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OctreeSphereQuerySameSphere)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynaRelaxPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DynaFairPass)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
