// The ray-tracing octree on a million-triangle mesh (build, nearest and any
// hit) beside a brute-force loop over the same triangles; 2D Delaunay of
// random points beside Qhull's when it is installed.
#include "mesh/Delaunay2D.h"
#include "mesh/TraceObjects.h"
#include "mesh/TraceOctreeNode.h"
#include <benchmark/benchmark.h>
#include <cfloat>
#include <cmath>
#include <random>
#include <vector>

#ifdef VORLA_HAVE_QHULL
extern "C" {
#include <libqhull_r/libqhull_r.h>
}
#endif

namespace {
// Here the count is of quads, so each row has one vertex more: 709 x 709 = 502,681 vertices and 2
// x 708 x 708 = 1,002,528 triangles.
const int kSide = 708; // 708² quads, two triangles each: about 1M triangles

struct Terrain
{
    // Triangles are set up from pointers into this array, so it is filled completely before the
    // first triangle is made. Growing it later could move the elements.
    std::vector<TraceVertex> vertices;
    Mesh mesh;
};

// A wavy height field over [0, 7.08]², built without its tree.
Terrain& TerrainMesh()
{
    static Terrain* t = [] {
        Terrain* t = new Terrain;
        t->vertices.reserve((kSide + 1) * (kSide + 1));
        for (int j = 0; j <= kSide; ++j)
            for (int i = 0; i <= kSide; ++i) {
                float x = i * 0.01f, y = j * 0.01f;
                t->vertices.push_back({CVec3(x, y, 0.2f * std::sin(x * 3) * std::cos(y * 2)), CVec3(0, 0, 1), x, y});
            }
        t->mesh.m_Triangles.reserve(size_t(2) * kSide * kSide);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                const TraceVertex* a = &t->vertices[size_t(j * (kSide + 1) + i)];
                const TraceVertex* b = a + 1;
                // c lies diagonally across from a, one row on and one column along. For the first
                // quad a, b, c, d are vertices 0, 1, 710, 709, giving triangles (0, 1, 710) and
                // (0, 710, 709), which share the diagonal.
                const TraceVertex* c = a + kSide + 2;
                const TraceVertex* d = a + kSide + 1;
                TraceTriangle tri;
                tri.Set(a, b, c, true);
                t->mesh.AddTriangle(tri);
                tri.Set(a, c, d, true);
                t->mesh.AddTriangle(tri);
            }
        return t;
    }();
    return *t;
}

// Builds the tree in the shared terrain mesh once, on first use. The tracing benchmarks call it
// before their timed loops, so they have a tree even when a filter leaves the build benchmark out.
Mesh& BuiltMesh()
{
    static Mesh* m = [] {
        Mesh& mesh = TerrainMesh().mesh;
        mesh.Build();
        return &mesh;
    }();
    return *m;
}

// Rays from above the terrain in random downward directions: most hit.
std::vector<TraceRay> Rays(int n, uint32_t seed)
{
    std::mt19937 rng(seed);
    // Starts cover the terrain's full extent. A ray moves sideways by at most 0.5 per axis for
    // each unit it descends, so from height 2 down to the lowest possible ground at -0.2 it drifts
    // up to 1.1 per axis. Only rays starting near an edge can therefore leave the field without a
    // hit.
    std::uniform_real_distribution<float> pos(0, 7.08f), dir(-0.5f, 0.5f);
    std::vector<TraceRay> rays(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rays[size_t(i)] = TraceRay{CVec3(pos(rng), pos(rng), 2), CVec3(dir(rng), dir(rng), -1), 1, 0};
    return rays;
}

// Nearest hit over every triangle in order.
float BruteNearest(const Mesh& mesh, const TraceRay& ray)
{
    // FLT_MAX doubles as the result for a ray that hits nothing.
    float best = FLT_MAX, u, v, t;
    bool back;
    for (const TraceTriangle& tri : mesh.m_Triangles)
        if (IntersectRayTriangleCounted(ray, tri, &u, &v, &t, &back) && t > 0 && t < best)
            best = t;
    return best;
}

// Shared by both tracing benchmarks and never reset, so a ray gets a new id each time it is
// traced, even when the same ray comes round again in a later iteration.
int g_NextRayId = 1;

void BM_TraceOctreeBuild(benchmark::State& state)
{
    Mesh& mesh = TerrainMesh().mesh;
    for (auto _ : state) {
        mesh.Build();
        benchmark::DoNotOptimize(mesh.m_Root);
    }
    state.counters["triangles"] = double(mesh.m_Triangles.size());
}
BENCHMARK(BM_TraceOctreeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);

// Reference for the build: one pass over every triangle, as each
// brute-force ray makes.
void BM_BruteForceOnePass(benchmark::State& state)
{
    // The terrain is taken without asking for a tree, since the brute-force loop reads only the
    // triangle list.
    Mesh& mesh = TerrainMesh().mesh;
    TraceRay ray = Rays(1, 3)[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(BruteNearest(mesh, ray));
}
BENCHMARK(BM_BruteForceOnePass)->Unit(benchmark::kMillisecond);

void BM_TraceNearest(benchmark::State& state)
{
    Mesh& mesh = BuiltMesh();
    std::vector<TraceRay> rays = Rays(10000, 7);
    int hits = 0;
    for (auto _ : state)
        for (TraceRay& ray : rays) {
            ray.id = g_NextRayId++;
            // A fresh record for each ray keeps one ray's result from reaching the next.
            TraceHit hit;
            hits += mesh.Intersect(ray, &hit);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
    // Hits add up over all iterations, so the divisor does too: 15,000 hits in 2 passes of 10,000
    // rays give 0.75.
    state.counters["hit fraction"] = double(hits) / (double(state.iterations()) * double(rays.size()));
}
BENCHMARK(BM_TraceNearest)->Unit(benchmark::kMillisecond);

void BM_TraceAnyHit(benchmark::State& state)
{
    Mesh& mesh = BuiltMesh();
    // The same count and seed as in the nearest-hit benchmark give the same rays, so the two times
    // compare directly.
    std::vector<TraceRay> rays = Rays(10000, 7);
    int hits = 0;
    for (auto _ : state)
        for (TraceRay& ray : rays) {
            ray.id = g_NextRayId++;
            hits += mesh.Intersect(ray, nullptr);
        }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
}
BENCHMARK(BM_TraceAnyHit)->Unit(benchmark::kMillisecond);

// The same rays against every triangle.
void BM_BruteForceNearest(benchmark::State& state)
{
    Mesh& mesh = TerrainMesh().mesh;
    // With the same seed, these are the first 20 of the 10,000 rays the tree benchmarks trace.
    // Compare by items per second, since the ray counts differ.
    std::vector<TraceRay> rays = Rays(20, 7);
    for (auto _ : state)
        for (const TraceRay& ray : rays)
            benchmark::DoNotOptimize(BruteNearest(mesh, ray));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rays.size()));
}
BENCHMARK(BM_BruteForceNearest)->Unit(benchmark::kMillisecond);

// Returns x and y interleaved. Each value is rounded to float before it is stored as double, so
// the cast back to float in BM_Delaunay2D loses nothing and both triangulators work on identical
// points. The fixed seed repeats the set on every call.
std::vector<double> RandomPlanePoints(int n)
{
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> pos(-10, 10);
    std::vector<double> xy(size_t(2 * n));
    for (double& c : xy)
        c = float(pos(rng));
    return xy;
}

void BM_Delaunay2D(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<double> xy = RandomPlanePoints(n);
    int32_t triangles = 0;
    for (auto _ : state) {
        Delaunay2D d;
        // Room for the n points plus three outer corners. Starting from one triangle, each point
        // inserted inside adds two, so n = 10,000 ends at 20,001 triangles, within the 20,008
        // allocated.
        d.Allocate(n + 3, 2 * n + 8);
        // The corners go in first, so they take indices 0, 1 and 2 for the starting triangle. It
        // encloses the whole square from -10 to 10 from which the points are drawn.
        d.AddPoint(-1000, -1000);
        d.AddPoint(1000, -1000);
        d.AddPoint(0, 1000);
        d.AddTriangle(0, 1, 2);
        for (int i = 0; i < n; ++i)
            d.InsertPoint(float(xy[size_t(2 * i)]), float(xy[size_t(2 * i + 1)]));
        triangles = d.m_TriangleCount;
    }
    state.counters["triangles"] = triangles;
    state.counters["2n+1"] = 2 * n + 1;
}
BENCHMARK(BM_Delaunay2D)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

#ifdef VORLA_HAVE_QHULL
void BM_QhullDelaunay(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::vector<double> xy = RandomPlanePoints(n);
    int triangles = 0;
    for (auto _ : state) {
        // The call takes a pointer to writable coordinates, so each run works on its own copy.
        std::vector<double> pts = xy;
        qhT qhData;
        qhT* qh = &qhData;
        qh_zero(qh, stderr);
        // Qt splits facets with more than three corners, so that counting facets counts triangles.
        char flags[] = "qhull d Qbb Qt Qz";
        int exitcode = qh_new_qhull(qh, 2, n, pts.data(), False, flags, nullptr, stderr);
        triangles = 0;
        if (!exitcode) {
            // FORALLfacets expands to code that uses the names facet and qh, so both variables
            // must keep these names. Upper Delaunay facets are not part of the triangulation and
            // are left out. The total is below that of BM_Delaunay2D, which also counts triangles
            // touching its outer corners.
            facetT* facet;
            FORALLfacets
            {
                if (!facet->upperdelaunay)
                    ++triangles;
            }
        }
        // Frees the long memory blocks first, then the short ones. Both calls also run after a
        // failed triangulation, so no iteration leaves memory behind for the next.
        qh_freeqhull(qh, !qh_ALL);
        int curlong, totlong;
        qh_memfreeshort(qh, &curlong, &totlong);
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_QhullDelaunay)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
} // namespace

BENCHMARK_MAIN();
