// Octree build, sphere query and ray pick on a million-triangle mesh, each
// beside a brute-force pass over the same triangles; polygon mesh
// triangulation and compaction beside a plain array pass.
#include "mesh/DVisitor.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/QuadMesh.h"
#include "mesh/RayVisitor.h"
#include "mesh/SpatialVisitor.h"
#include "mesh/TriangleDistance.h"
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace {
// Two meshes are built once and shared: a wavy triangulated terrain for the index build and the
// queries, and a flat grid of quads for triangulation and compaction. Query benchmarks rebuild the
// index before timing, then cycle through a fixed list of centres that the brute-force versions
// use too. Benchmarks that change the grid work on a copy made while the timer is paused, because
// the plain array versions read the same grid and expect it to be unchanged quads.
const int kSide = 708; // 708² quads ≈ 1M triangles after triangulation

// A wavy height field, triangulated.
QuadMesh& Terrain()
{
    // Built by the first benchmark that asks for it and kept until the program ends. Every caller
    // gets the same object, so a change to it would reach the benchmarks that run later.
    static QuadMesh* mesh = [] {
        QuadMesh* m = new QuadMesh;
        m->m_Points.Reserve((kSide + 1) * (kSide + 1));
        for (int j = 0; j <= kSide; ++j)
            for (int i = 0; i <= kSide; ++i) {
                // The grid spans 0 to 7.08 in x and y, with heights between -0.2 and 0.2.
                float x = i * 0.01f, y = j * 0.01f;
                m->AddPoint(CVec3(x, y, 0.2f * std::sin(x * 3) * std::cos(y * 2)));
            }
        m->m_Faces.Reserve(kSide * kSide);
        for (int j = 0; j < kSide; ++j)
            for (int i = 0; i < kSide; ++i) {
                // Points lie in rows of kSide + 1, so a + kSide + 1 is the point one row up. The
                // corners go round the quad: the first one is 0, 1, 710, 709. Another order could
                // cross the quad or turn it over.
                int32_t a = j * (kSide + 1) + i;
                m->AddQuad(a, a + 1, a + kSide + 2, a + kSide + 1);
            }
        m->FinishEdit();
        m->Triangulate();
        // Comes last because Triangulate replaces the quads, and the index has to describe the
        // faces the queries will meet.
        m->RebuildSpatialIndex();
        return m;
    }();
    return *mesh;
}

std::vector<CVec3> QueryCentres(int n)
{
    // A fixed seed gives every caller the same points, so an octree query and its brute-force
    // counterpart do the same work. The centres lie at z = 0, up to 0.2 from the surface, so a
    // query of radius 0.05 can find nothing.
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(0.0f, kSide * 0.01f);
    std::vector<CVec3> c;
    for (int i = 0; i < n; ++i)
        c.push_back(CVec3(u(rng), u(rng), 0));
    return c;
}

struct CountVisitor : DVisitor
{
    int64_t n = 0;
    void Visit(int32_t) override { ++n; }
};

void BM_OctreeBuild(benchmark::State& state)
{
    QuadMesh& m = Terrain();
    for (auto _ : state)
        m.RebuildSpatialIndex();
    // Counts triangles, so the report shows triangles indexed per second, comparable with the box
    // pass below.
    state.SetItemsProcessed(state.iterations() * m.FaceCount());
}

// Reference: one pass that only computes every triangle's box.
void BM_BruteBoxPass(benchmark::State& state)
{
    QuadMesh& m = Terrain();
    for (auto _ : state) {
        float acc = 0;
        for (int32_t f = 0; f < m.FaceCount(); ++f) {
            int32_t a, b, c, d;
            // FaceVertices fills four corners; d is not used because the terrain holds triangles.
            m.FaceVertices(f, a, b, c, d);
            const CVec3 &p = m.Vertex(a)->pos, &q = m.Vertex(b)->pos, &r = m.Vertex(c)->pos;
            // Summing the extents in x gives the loop a result that depends on every face, so the
            // compiler cannot drop it.
            acc += std::max(std::max(p.x, q.x), r.x) - std::min(std::min(p.x, q.x), r.x);
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * m.FaceCount());
}

void BM_SphereQueryOctree(benchmark::State& state)
{
    QuadMesh& m = Terrain();
    // Done before the loop, so the cost of building the tree is not part of the query time.
    m.RebuildSpatialIndex();
    std::vector<CVec3> centres = QueryCentres(64);
    size_t k = 0;
    for (auto _ : state) {
        // k runs on across iterations and wraps after 64, so the time is an average over many
        // places rather than one favourable spot. The query is set up here and carried out by Run.
        SpatialVisitorBase* v = m.SphereQuery(centres[k++ % centres.size()], 0.05f);
        v->Run();
    }
}

void BM_SphereQueryBrute(benchmark::State& state)
{
    QuadMesh& m = Terrain();
    std::vector<CVec3> centres = QueryCentres(64);
    size_t k = 0;
    for (auto _ : state) {
        const CVec3& c = centres[k++ % centres.size()];
        int hits = 0;
        // No culling: all of the million or so triangles are tested for each centre, so the time
        // does not depend on where the centre lies.
        for (int32_t f = 0; f < m.FaceCount(); ++f) {
            int32_t a, b, cc, d;
            m.FaceVertices(f, a, b, cc, d);
            float d2;
            hits += PointTriangleWithin(c, 0.05f, m.Vertex(a)->pos, m.Vertex(b)->pos, m.Vertex(cc)->pos, nullptr, &d2);
        }
        benchmark::DoNotOptimize(hits);
    }
}

void BM_CapsuleQueryOctree(benchmark::State& state)
{
    QuadMesh& m = Terrain();
    m.RebuildSpatialIndex();
    std::vector<CVec3> centres = QueryCentres(64);
    size_t k = 0;
    for (auto _ : state) {
        const CVec3& c = centres[k++ % centres.size()];
        // The capsule's axis runs from c to a point 0.1 along x and 0.05 along y, about 0.11 long,
        // with radius 0.05. The brute-force version must keep the same numbers.
        SpatialVisitorBase* v = m.PillQuery(c, c + CVec3(0.1f, 0.05f, 0), 0.05f);
        v->Run();
    }
}

void BM_CapsuleQueryBrute(benchmark::State& state)
{
    QuadMesh& m = Terrain();
    std::vector<CVec3> centres = QueryCentres(64);
    size_t k = 0;
    for (auto _ : state) {
        const CVec3& c = centres[k++ % centres.size()];
        CVec3 e = c + CVec3(0.1f, 0.05f, 0);
        int hits = 0;
        for (int32_t f = 0; f < m.FaceCount(); ++f) {
            int32_t a, b, cc, d;
            m.FaceVertices(f, a, b, cc, d);
            // The function returns a squared distance, so it is compared with 0.05 * 0.05 = 0.0025
            // and no root is needed. Each comparison adds 0 or 1 to hits.
            hits += SegmentTriangleEdgesDistanceSquared(c, e, m.Vertex(a)->pos, m.Vertex(b)->pos, m.Vertex(cc)->pos) <
                    0.0025f;
        }
        benchmark::DoNotOptimize(hits);
    }
}

void BM_RayPickOctree(benchmark::State& state)
{
    QuadMesh& m = Terrain();
    m.RebuildSpatialIndex();
    std::vector<CVec3> centres = QueryCentres(64);
    size_t k = 0;
    for (auto _ : state) {
        // The ray starts 5 above and to the side, and its direction leads back to the centre:
        // after five steps of (-0.06, -0.04, -1) the offset (0.3, 0.2, 5) is used up. It therefore
        // slants through the terrain's height range close to the chosen point.
        CVec3 o = centres[k++ % centres.size()] + CVec3(0.3f, 0.2f, 5);
        CVec3 hit;
        float dist;
        benchmark::DoNotOptimize(m.IntersectRay(o, CVec3(-0.06f, -0.04f, -1), &hit, &dist));
    }
}

void BM_RayPickBrute(benchmark::State& state)
{
    QuadMesh& m = Terrain();
    std::vector<CVec3> centres = QueryCentres(64);
    size_t k = 0;
    for (auto _ : state) {
        CVec3 o = centres[k++ % centres.size()] + CVec3(0.3f, 0.2f, 5);
        CVec3 dir(-0.06f, -0.04f, -1);
        // The visitor is driven directly here, without IntersectRay, so the direction is brought
        // to unit length first; it starts at about 1.0026.
        dir /= dir.Length();
        float ray[6] = {o.x, o.y, o.z, dir.x, dir.y, dir.z};
        CVec3 hit;
        float dist = 0;
        // Made anew for each ray, so that no hit is carried over from the previous one. It keeps
        // its state across the Visit calls, and Hit is read only after the last face.
        RayVisitor v(&m, ray, &hit, &dist);
        for (int32_t f = 0; f < m.FaceCount(); ++f)
            v.Visit(f);
        benchmark::DoNotOptimize(v.Hit());
    }
}

QuadMesh& QuadGrid()
{
    static QuadMesh* mesh = [] {
        QuadMesh* m = new QuadMesh;
        // Gives 1001 * 1001 = 1,002,001 points. The faces are left as quads and no spatial index
        // is built, as triangulation and compaction are what this mesh is for.
        const int side = 1000; // 1M quads
        m->m_Points.Reserve((side + 1) * (side + 1));
        for (int j = 0; j <= side; ++j)
            for (int i = 0; i <= side; ++i)
                m->AddPoint(CVec3(float(i), float(j), 0));
        m->m_Faces.Reserve(side * side);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                int32_t a = j * (side + 1) + i;
                m->AddQuad(a, a + 1, a + side + 2, a + side + 1);
            }
        m->FinishEdit();
        return m;
    }();
    return *mesh;
}

void BM_QuadTriangulate(benchmark::State& state)
{
    QuadMesh& src = QuadGrid();
    for (auto _ : state) {
        state.PauseTiming();
        // Triangulate works in place, so each iteration needs fresh quads; the copy is made with
        // the timer stopped. The copy's destruction at the end of the iteration is timed.
        QuadMesh m = src;
        state.ResumeTiming();
        m.Triangulate();
        benchmark::DoNotOptimize(m.FaceCount());
    }
    state.SetItemsProcessed(state.iterations() * src.FaceCount());
}

// Reference: splitting plain index quads into an index triangle list.
void BM_PlainTriangulate(benchmark::State& state)
{
    QuadMesh& src = QuadGrid();
    std::vector<int32_t> quads;
    // Flattens the faces to four indices each before timing. This relies on the shared grid still
    // holding quads.
    for (int32_t f = 0; f < src.FaceCount(); ++f)
        for (int k = 0; k < 4; ++k)
            quads.push_back(src.m_Faces[f].v[k]);
    for (auto _ : state) {
        std::vector<int32_t> tris;
        // Six indices for every four: 4,000,000 become 6,000,000, reserved at once so that the
        // vector never grows inside the split.
        tris.reserve(quads.size() / 4 * 6);
        for (size_t i = 0; i < quads.size(); i += 4) {
            const int32_t* q = &quads[i];
            // Cuts along the diagonal from q[0] to q[2] and keeps the direction of turn: 0, 1,
            // 1002, 1001 becomes 0, 1, 1002 and 1002, 1001, 0.
            tris.insert(tris.end(), {q[0], q[1], q[2], q[2], q[3], q[0]});
        }
        benchmark::DoNotOptimize(tris.data());
    }
    state.SetItemsProcessed(state.iterations() * src.FaceCount());
}

void BM_QuadCompact(benchmark::State& state)
{
    QuadMesh& src = QuadGrid();
    for (auto _ : state) {
        state.PauseTiming();
        QuadMesh m = src;
        // Marks points 0, 10, 20 and so on, 100,201 in all, while the timer is stopped. The plain
        // version has to drop the same ones.
        for (int32_t i = 0; i < m.VertexCount(); i += 10)
            m.m_Points[i].flags = 1;
        state.ResumeTiming();
        m.Compact();
        benchmark::DoNotOptimize(m.FaceCount());
    }
    state.SetItemsProcessed(state.iterations() * src.FaceCount());
}

// Reference: the same removal on plain position and index arrays.
void BM_PlainCompact(benchmark::State& state)
{
    QuadMesh& src = QuadGrid();
    std::vector<CVec3> pos;
    for (int32_t i = 0; i < src.VertexCount(); ++i)
        pos.push_back(src.m_Points[i].pos);
    std::vector<int32_t> quads;
    for (int32_t f = 0; f < src.FaceCount(); ++f)
        for (int k = 0; k < 4; ++k)
            quads.push_back(src.m_Faces[f].v[k]);
    for (auto _ : state) {
        std::vector<int32_t> map(pos.size());
        std::vector<CVec3> kept;
        kept.reserve(pos.size());
        for (size_t i = 0; i < pos.size(); ++i) {
            // The new index is the number of points kept so far, so it must be taken before the
            // push. Point 1 becomes 0, point 9 becomes 8, point 10 becomes -1 and point 11 becomes
            // 9.
            map[i] = (i % 10 == 0) ? -1 : int32_t(kept.size());
            if (map[i] >= 0)
                kept.push_back(pos[i]);
        }
        std::vector<int32_t> out;
        out.reserve(quads.size());
        for (size_t i = 0; i < quads.size(); i += 4) {
            int32_t q[4] = {map[quads[i]], map[quads[i + 1]], map[quads[i + 2]], map[quads[i + 3]]};
            // A quad survives only if all four corners do. Quad 0, 1, 1002, 1001 loses point 0 and
            // is dropped; 1, 2, 1003, 1002 is written as 0, 1, 902, 901.
            if (q[0] >= 0 && q[1] >= 0 && q[2] >= 0 && q[3] >= 0)
                out.insert(out.end(), q, q + 4);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the quads that went in, not those that survived, as the mesh version does.
    state.SetItemsProcessed(state.iterations() * src.FaceCount());
}
} // namespace

// Whole-mesh passes report in milliseconds. Queries use microseconds on both the octree and the
// brute-force side, so that the pairs read in the same unit.
BENCHMARK(BM_OctreeBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BruteBoxPass)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SphereQueryOctree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SphereQueryBrute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapsuleQueryOctree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapsuleQueryBrute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayPickOctree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RayPickBrute)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuadTriangulate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTriangulate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadCompact)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainCompact)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
