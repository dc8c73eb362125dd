// Data model, topology queries, edge heap and region queries of the adaptive mesh.
#include "DynaTestUtil.h"
#include "mesh/DynaSpatialVisitor.h"
#include "mesh/MeshOctreeNode.h"
#include "exchange/CMisc.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include "tools/Cursor3D.h"

namespace {
// Two triangles sharing the diagonal 0-2 of the unit square.
void MakeQuad(DynaMesh& m)
{
    // ASSERT_TRUE returns from the function it stands in, so this helper has to be void, and a
    // failed build ends the helper but not the test that called it.
    ASSERT_TRUE(BuildDyna(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}));
}

// Starts a test with all option bytes at 0, so an option counts as on just where the test body
// sets it. The option bytes belong to the fixture object, and gtest makes a new one for each test.
class DynaOptions : public ::testing::Test
{
protected:
    void SetUp() override { std::fill_n(m_Options, CMisc::kOptionCount, 0); }
    CMisc m_Misc;
    // Points into m_Misc, so it has to be declared after it: members are initialised in
    // declaration order.
    BYTE* m_Options = m_Misc.OptionBytes();
};
} // namespace

TEST(DynaMesh, BuiltMeshesKeepEveryInvariant)
{
    DynaMesh grid, sphere, ico;
    MakeDynaGrid(grid, 3, 2);
    EXPECT_EQ(CheckDyna(grid, {true, true}), "");
    // 3 x 2 squares give 4 x 3 = 12 vertices and 2 x 6 = 12 triangles; the rim is 2 x (3 + 2) = 10
    // edges long.
    EXPECT_EQ(grid.VertexCount(), 12);
    EXPECT_EQ(grid.FaceCount(), 12);
    EXPECT_EQ(BoundaryHalfEdges(grid), 10);
    MakeDynaSphere(sphere, 6, 8);
    EXPECT_EQ(CheckDyna(sphere, {true, true}), "");
    EXPECT_EQ(BoundaryHalfEdges(sphere), 0);
    MakeDynaIcosphere(ico, 2);
    EXPECT_EQ(CheckDyna(ico, {true, true}), "");
    // Each subdivision turns one triangle into four: 20 x 4 x 4 = 320.
    EXPECT_EQ(ico.FaceCount(), 320);
}

TEST(DynaMesh, ReserveKeepsRecordsWrittenPastTheCount)
{
    DynaMesh m;
    m.Reserve(4, 4, 4);
    // Refinement writes beyond the published counts before it publishes them.
    m.V(3).pos = CVec3(7, 8, 9);
    m.H(3).origin = 42;
    m.T(2).first = 17;
    // The counts are still 0 here, so growing by copying just the counted records would lose all
    // three values written above.
    m.Reserve(100, 100, 100);
    EXPECT_EQ(m.V(3).pos, CVec3(7, 8, 9));
    EXPECT_EQ(m.H(3).origin, 42);
    EXPECT_EQ(m.T(2).first, 17);
    // New records: vertex and triangle flags 1, null leaf, half-edge links -1.
    EXPECT_EQ(m.V(50).flags, 1);
    EXPECT_EQ(m.T(50).flags, 1);
    EXPECT_EQ(m.T(50).leaf, nullptr);
    EXPECT_EQ(m.H(50).twin, -1);
    EXPECT_EQ(m.H(50).heapSlot, -1);
    EXPECT_EQ(m.HalfEdgeCapacity(), 100);
    m.ReserveVertices(101);
    // Reserve gives exactly the capacity asked for, while ReserveVertices adds slack: (101 + 32) x
    // 1.5 = 199.5, cut to 199. The request has to exceed the present 100 for this growth to show.
    EXPECT_EQ(m.VertexCapacity(), int32_t((101 + 32) * 1.5));
}

TEST(DynaMesh, AssignCopiesRecordsAndCounts)
{
    DynaMesh a;
    MakeDynaGrid(a, 2, 2);
    a.RebuildSpatialIndex();
    DynaMesh b(a);
    EXPECT_EQ(b.VertexCount(), a.VertexCount());
    EXPECT_EQ(b.HalfEdgeCount(), a.HalfEdgeCount());
    // The source has an index and the copy has none, so the two meshes don't share octree nodes.
    EXPECT_EQ(b.SpatialIndex(), nullptr);
    EXPECT_EQ(CheckDyna(b, {true, true}), "");
    EXPECT_EQ(b.V(4).pos, a.V(4).pos);
}

TEST(DynaMesh, CompactDropsDeletedElementsAndRemapsEveryReference)
{
    DynaMesh m;
    MakeDynaGrid(m, 2, 1); // 6 vertices, 4 triangles
    m.RebuildSpatialIndex();
    // Triangle 1 (0, 4, 3) is deleted by hand; only the renumbering is checked.
    QUVPoint extra{0.5f, 0.5f, 5, 0};
    m.m_UVPoints.Append(extra); // used by no triangle
    int32_t before = m.m_UVPoints.count;
    // A negative first marks the triangle as deleted. Its half-edges get tri -1 below, the value a
    // border half-edge carries, so they no longer refer to the triangle that goes.
    m.T(1).first = -304;
    int32_t h = 3; // triangle 1's half-edges are 3, 4, 5
    for (int k = 0; k < 3; ++k)
        m.H(h + k).tri = -1;
    // The bucket entry is taken out while leaf still leads to the octree node that holds it; after
    // the next line that path is gone.
    m.T(1).leaf->BucketRemove(1);
    m.T(1).leaf = nullptr;
    m.Compact();
    EXPECT_EQ(m.FaceCount(), 3);
    // The stray point goes, and so does vertex 3's, whose only triangle went.
    EXPECT_EQ(m.m_UVPoints.count, before - 2);
    // The survivors 0, 2 and 3 now fill slots 0 to 2, so a triangle's first and its half-edge's
    // tri must have been renumbered together.
    for (int32_t t = 0; t < m.FaceCount(); ++t) {
        ASSERT_GE(m.T(t).first, 0);
        EXPECT_EQ(m.H(m.T(t).first).tri, t);
    }
    // Every bucket entry names a live triangle whose leaf is that bucket.
    std::vector<int> seen(3, 0);
    // A std::function, because the lambda has to call itself by name; a plain auto lambda can't
    // refer to itself in its own initialiser.
    std::function<void(MeshOctreeNode*)> walk = [&](MeshOctreeNode* n) {
        for (int32_t i = 0; i < n->BucketCount(); ++i) {
            // Guards the index into seen below. The assertion leaves just this call of the lambda,
            // so the walk goes on in the other nodes.
            ASSERT_LT(n->BucketAt(i), 3);
            ++seen[size_t(n->BucketAt(i))];
            EXPECT_EQ(m.T(n->BucketAt(i)).leaf, n);
        }
        for (MeshOctreeNode* c : n->m_Child)
            if (c)
                walk(c);
    };
    walk(m.SpatialIndex());
    // Exactly one sighting for each triangle rules out both a lost bucket entry and a doubled one.
    EXPECT_EQ(seen, std::vector<int>({1, 1, 1}));
}

TEST(DynaMesh, CompactKeepsALiveVertexThatNoTriangleUses)
{
    DynaMesh m;
    MakeQuad(m);
    // Drop every triangle and its half-edges, keep the vertices.
    for (int32_t t = 0; t < 2; ++t)
        m.T(t).first = -6;
    // A negative twin marks a half-edge as deleted. No vertex's he is touched, so the four
    // vertices stay live although the half-edges they name are dropped.
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h)
        m.H(h).twin = -302;
    m.Compact();
    EXPECT_EQ(m.VertexCount(), 4);
    EXPECT_EQ(m.FaceCount(), 0);
    EXPECT_EQ(m.HalfEdgeCount(), 0);
    // UV points survive through triangles that use them, unlike vertices, so none are left here.
    EXPECT_EQ(m.m_UVPoints.count, 0);
}

TEST(DynaMesh, CompactKeepsColoursAndHeapEntriesAligned)
{
    DynaMesh m;
    MakeDynaGrid(m, 2, 1);
    m.m_Colours.SetSize(m.VertexCount());
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.m_Colours[i] = 0xff000000u + DWORD(i);
    // Vertex 2 is a corner (2, 0) used by triangles; instead append a stray
    // vertex and delete it.
    m.ReserveVertices(m.VertexCount() + 1);
    // The record is reserved before it is counted, and the colour array grows by the same step, so
    // that index 6 is valid in both.
    m.SetCounts(m.VertexCount() + 1, m.FaceCount(), m.HalfEdgeCount());
    m.m_Colours.SetSize(m.VertexCount());
    // A negative he marks the vertex as deleted, as a negative first does for a triangle.
    m.V(6).he = -301;
    m.m_Colours[6] = 0xffabcdefu;
    EdgeHeap& heap = m.Heap();
    heap.Prepare();
    // The last and the first half-edge are queued, so heap entries exist at both ends of the range
    // while Compact runs; CheckDyna then looks at the result.
    heap.Push(m.HalfEdgeCount() - 1, 2.0);
    heap.Push(0, 1.0);
    m.Compact();
    EXPECT_EQ(m.VertexCount(), 6);
    EXPECT_EQ(m.m_Colours.count, 6);
    // Vertices 0 to 5 keep their places, so their colours must too; the stray 0xffabcdef goes with
    // vertex 6.
    EXPECT_EQ(m.m_Colours[5], 0xff000005u);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    heap.SetCount(0);
}

TEST(DynaMesh, NearestVertexAndNeighbours)
{
    DynaMesh empty;
    // An empty mesh has no nearest vertex and answers -1 instead of an index.
    EXPECT_EQ(empty.NearestVertex(CVec3(0, 0, 0)), -1);
    DynaMesh m;
    MakeQuad(m);
    // Both ends are 0.5 away, and the lower index wins the tie.
    EXPECT_EQ(m.NearestVertex(CVec3(0.5f, 0, 0)), 0); // tie between 0 and 1
    EXPECT_EQ(m.NearestVertex(CVec3(0.9f, 1.2f, 0)), 2);
    int32_t n[3];
    // The results follow the order of the triangle's half-edges, with -1 where the edge lies on
    // the border. Just 2-0, the diagonal, has triangle 1 on its other side.
    m.TriangleNeighbours(0, n); // half-edges 0-1, 1-2, 2-0
    EXPECT_EQ(n[0], -1);
    EXPECT_EQ(n[1], -1);
    EXPECT_EQ(n[2], 1);
}

TEST(DynaMesh, FaceUVPointsStartAtTheFirstHalfEdgesOrigin)
{
    DynaMesh m;
    MakeQuad(m);
    DynaTriangle& t = m.T(0); // corners 0, 1, 2
    // The UV points are stored one step out of turn with the corners. The first half-edge starts
    // at vertex 0, so the answer must begin with UV point 0, the second stored entry, and go round
    // from there: 0, 1, 2.
    t.uv[0] = 2, t.uv[1] = 0, t.uv[2] = 1;
    int32_t a, b, c, d;
    EXPECT_EQ(m.FaceUVPoints(0, a, b, c, d), 1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 2);
    // A triangle has no fourth corner, so d repeats c.
    EXPECT_EQ(d, 2);
}

TEST(DynaMesh, FillVerticesTintsStoredColours)
{
    DynaMesh m;
    MakeQuad(m);
    m.m_Colours.SetSize(4);
    for (int i = 0; i < 4; ++i)
        m.m_Colours[i] = 0x7f808080u;
    m.V(1).mask = 0.25f;
    // The output holds one render vertex for each UV point, not for each mesh vertex; in this quad
    // the two numberings agree.
    std::vector<MeshRenderVertex> out(size_t(m.m_UVPoints.count));
    m.FillVertices(nullptr, out.data(), 0xffffffffu);
    // A white tint leaves the stored colour unchanged, alpha 0x7f included. Without stored
    // colours, as further down, the tint itself becomes the colour.
    EXPECT_EQ(out[1].colour, 0x7f808080u);
    EXPECT_EQ(out[1].mask, 0.25f);
    EXPECT_EQ(out[2].pos, CVec3(1, 1, 0));
    m.m_Colours.Free();
    m.FillVertices(nullptr, out.data(), 0xff123456u);
    EXPECT_EQ(out[0].colour, 0xff123456u);
}

TEST(DynaMesh, ManifoldWeightsMarkAPinchedVertex)
{
    // Two closed cones (tetrahedra) that share vertex 0.
    std::vector<CVec3> pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3f, 0.3f, 1}, {-1, 0, 0}, {0, -1, 0}, {-0.3f, -0.3f, 1}};
    std::vector<int32_t> tris = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3, 0, 5, 4, 0, 4, 6, 4, 5, 6, 5, 0, 6};
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, pos, tris));
    m.UpdateManifoldWeights();
    // Six triangles use vertex 0, three in each cone, and no edge joins the two groups, so turning
    // around the vertex from one group can't reach the other. The weight -1 marks such a vertex;
    // the others have a single closed fan and get 1.
    EXPECT_EQ(m.V(0).weight, -1.0f);
    EXPECT_EQ(m.V(1).weight, 1.0f);
    EXPECT_EQ(m.V(6).weight, 1.0f);
}

TEST(DynaMesh, RingWalksEndOnADamagedMesh)
{
    DynaMesh m;
    MakeDynaGrid(m, 3, 3);
    int32_t v = 5; // an inner vertex
    int32_t h = m.V(v).he;
    // Each case breaks one link near vertex 5 in a different way. The lambdas change the copy they
    // are given, so m stays whole for the next case and for the two checks after the loop.
    struct Damage
    {
        const char* what;
        std::function<void(DynaMesh&)> apply;
    } cases[] = {
        {"twin out of range", [&](DynaMesh& d) { d.H(h).twin = d.HalfEdgeCount() + 100; }},
        {"next out of range", [&](DynaMesh& d) { d.H(d.H(h).twin).next = 1 << 30; }},
        {"fan that never returns", [&](DynaMesh& d) {
             // A step around the vertex goes from a half-edge to its twin and on to that one's
             // next. Here the step from h1 leads back to h1, so a walk that waits to meet h again
             // would turn forever.
             int32_t h1 = d.H(d.H(h).twin).next;
             d.H(d.H(h1).twin).next = h1;
         }},
        {"negative link", [&](DynaMesh& d) { d.H(d.H(h).twin).next = -5; }},
    };
    for (const Damage& c : cases) {
        DynaMesh d(m);
        c.apply(d);
        int32_t n = 0;
        // A broken ring must be reported as not closed, and the calls below have to return at all;
        // several have no result worth checking.
        EXPECT_FALSE(d.VertexRing(v, &n)) << c.what;
        EXPECT_TRUE(d.FindHalfEdge(v, 999)) << c.what; // an open fan counts as found
        (void)d.PrevHalfEdge(h);
        (void)d.VertexUV(v);
        EXPECT_EQ(d.VertexCurvature(v, d.V(v).pos), 0.0f) << c.what;
        (void)d.MeanRingEdgeLength(v);
        d.UpdateManifoldWeights();
        // A vertex whose ring can't be walked gets the same weight as a pinched one.
        EXPECT_EQ(d.V(v).weight, -1.0f) << c.what;
    }
    // On the undamaged mesh the ring closes, so a missing neighbour gives a plain no: 15 is the
    // far corner, while 6 is the next vertex in the row.
    EXPECT_FALSE(m.FindHalfEdge(v, 15));
    EXPECT_TRUE(m.FindHalfEdge(v, 6));
}

TEST(EdgeHeap, PopsInKeyOrderAndRemovesKeepOrder)
{
    DynaMesh m;
    MakeDynaGrid(m, 6, 6);
    EdgeHeap& heap = m.Heap();
    heap.Prepare();
    // The fixed seed makes the generator give the same sequence on each run.
    std::mt19937 rng(7);
    std::vector<double> keys;
    for (int32_t h = 0; h < 60; ++h) {
        double k = std::uniform_real_distribution<double>(0, 100)(rng);
        keys.push_back(k);
        heap.Push(h, k);
    }
    EXPECT_EQ(CheckDyna(m), "");
    // Remove the last entry, then one from the middle.
    int32_t last = heap.At(heap.Count()).he;
    heap.Remove(last);
    EXPECT_EQ(heap.Count(), 59);
    EXPECT_EQ(CheckDyna(m), "");
    // Half-edge 30 may be the one already removed; 31 then stands in, so that the entry is still
    // in the heap.
    heap.Remove(30 == last ? 31 : 30);
    EXPECT_EQ(CheckDyna(m), "");
    double prev = -1;
    int popped = 0;
    while (!heap.Empty()) {
        double k = heap.Top().key;
        int32_t he = heap.Pop();
        EXPECT_GE(k, prev);
        EXPECT_NE(he, last);
        prev = k;
        ++popped;
    }
    // 60 entries were pushed and two removed by hand, which leaves 58.
    EXPECT_EQ(popped, 58);
    // Slot 0 lies outside the live entries and still holds the lowest finite double after all the
    // pops.
    EXPECT_EQ(heap.At(0).key, -1.7976931348623157e308);
    EdgeHeap::Entry a{0, 1.0}, b{1, 2.0};
    EXPECT_EQ(EdgeHeapEntryCompare(a, b), -1);
    EXPECT_EQ(EdgeHeapEntryCompare(b, a), 1);
    EXPECT_EQ(EdgeHeapEntryCompare(a, a), 0);
}

TEST(DynaMesh, MoveFlaggedVerticesPushesTowardTheCursorSphere)
{
    DynaMesh m;
    MakeQuad(m);
    // The cursor is shared by the whole program, so its size is put back to 0.5 right after the
    // call, before a check can fail.
    GetWarpCursor()->size = 2.0f;
    for (int32_t i = 0; i < 4; ++i)
        m.V(i).flags = i == 1 ? 1 : 0;
    m.MoveFlaggedVertices(CVec3(0, 0, 0));
    GetWarpCursor()->size = 0.5f;
    // (1, 0, 0) at distance 1 from the centre: halfway to (2, 0, 0).
    EXPECT_NEAR(m.V(1).pos.x, 1.5f, 1e-6f);
    EXPECT_EQ(m.V(2).pos, CVec3(1, 1, 0));
}

// ---- region queries ----

TEST_F(DynaOptions, SphereOnAVertexMarksItsFanAtDistanceZero)
{
    DynaMesh m;
    MakeDynaGrid(m, 4, 4);
    m.RebuildSpatialIndex();
    int32_t v = 12; // (2, 2)
    // The radius 0.1 is far below the edge length 1, so the sphere meets just the six triangles
    // that have this vertex as a corner.
    m.MarkFacesByVisitor(m.SphereQuery(m.V(v).pos, 0.1f));
    int32_t fan = 0;
    for (int32_t t = 0; t < m.FaceCount(); ++t) {
        int32_t a, b, c, d;
        m.FaceVertices(t, a, b, c, d);
        bool has = a == v || b == v || c == v;
        if (has) {
            ++fan;
            EXPECT_EQ(m.T(t).flags, 3);
            EXPECT_EQ(m.T(t).queryDist, 0.0f);
        } else {
            // Only bit 1, the sign of a hit, must be clear. A triangle outside the fan may carry
            // bit 2, because it can share a corner with a marked one.
            EXPECT_EQ(m.T(t).flags & 1, 0);
        }
    }
    EXPECT_EQ(fan, 6);
    EXPECT_EQ(m.V(v).flags, 1);
}

TEST_F(DynaOptions, ZeroLengthCapsuleIsASphereQuery)
{
    DynaMesh m;
    MakeDynaGrid(m, 2, 2);
    // The ends are 0.00001 apart, which counts as zero length, so a sphere visitor comes back in
    // place of a capsule one.
    SpatialVisitorBase* q = m.PillQuery(CVec3(1, 1, 0), CVec3(1, 1, 0.00001f), 0.5f);
    EXPECT_NE(dynamic_cast<DynaSpatialVisitor*>(q), nullptr);
    SpatialVisitorBase* p = m.PillQuery(CVec3(0, 0, 0), CVec3(1, 1, 0), 0.5f);
    auto* pill = dynamic_cast<DynaSpatialVisitorPill*>(p);
    ASSERT_NE(pill, nullptr);
    EXPECT_EQ(pill->m_RadiusSq, 0.25f);
}

TEST_F(DynaOptions, CapsuleThroughTheMiddleOfALargeTriangleMissesIt)
{
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, {{-10, -10, 0}, {10, -10, 0}, {0, 10, 0}}, {0, 1, 2}));
    m.RebuildSpatialIndex();
    // The axis pierces the face at the origin, which is 10 from the bottom edge and about 4.47
    // from the slanted ones, all beyond the radius 0.5. The second capsule crosses the bottom edge
    // itself and hits.
    m.MarkFacesByVisitor(m.PillQuery(CVec3(0, 0, -1), CVec3(0, 0, 1), 0.5f));
    EXPECT_EQ(m.T(0).flags, 0);
    m.MarkFacesByVisitor(m.PillQuery(CVec3(-1, -10, -1), CVec3(1, -10, 1), 0.5f));
    EXPECT_EQ(m.T(0).flags, 3);
}

TEST_F(DynaOptions, MirroredQueryMarksBothSidesAndMeasuresToTheNearerShape)
{
    DynaMesh m;
    MakeDynaGrid(m, 6, 1);
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).pos.x -= 3;
    // The index is built after the shift to x = -3..3, since it has to sort the triangles by their
    // final positions.
    m.RebuildSpatialIndex();
    m_Options[OPT_MIRROR_SCULPT_BRUSHES] = 1;
    auto* q = static_cast<DynaSpatialVisitor*>(m.SphereQuery(CVec3(2, 0.5f, 0), 0.3f));
    m.MarkFacesByVisitor(q);
    // Looks for a marked triangle whose centroid lies within 0.5 of x. For x = 2 these have
    // centroids at about 1.67 and 2.33.
    auto marked = [&](float x) {
        for (int32_t t = 0; t < m.FaceCount(); ++t) {
            int32_t a, b, c, d;
            m.FaceVertices(t, a, b, c, d);
            float cx = (m.V(a).pos.x + m.V(b).pos.x + m.V(c).pos.x) / 3;
            if (std::fabs(cx - x) < 0.5f && (m.T(t).flags & 1))
                return true;
        }
        return false;
    };
    EXPECT_TRUE(marked(2));
    EXPECT_TRUE(marked(-2));
    EXPECT_FALSE(marked(0));
    // The centre reads 2 again although the run covered the side at x = -2 too.
    EXPECT_EQ(q->m_Centre.x, 2.0f);
    // A triangle near the mirrored centre measures to it after the run.
    EXPECT_NEAR(q->DistanceToTriangle(CVec3(-2, 0.5f, 0), CVec3(-1, 0, 0), CVec3(-1, 1, 0)), 0.0f, 1e-6f);
    m_Options[OPT_MIRROR_SCULPT_BRUSHES] = 0;
    // The option is read when measuring, not when the query is made. With it off, the distance
    // runs from (2, 0.5, 0) to the edge at x = -1, which is 3.
    EXPECT_NEAR(q->DistanceToTriangle(CVec3(-2, 0.5f, 0), CVec3(-1, 0, 0), CVec3(-1, 1, 0)), 3.0f, 1e-5f);
}

TEST_F(DynaOptions, BaseVisitorsMeasureToTheNearerShapeToo)
{
    DynaMesh m;
    MakeDynaGrid(m, 2, 2);
    m_Options[OPT_MIRROR_SCULPT_BRUSHES] = 1;
    // The qualified call picks the base class's version instead of the one DynaMesh offers.
    // Mirrored, the centre lies on the corner (-3, 0, 0); unmirrored, the distance would be 6.
    SpatialVisitorBase* q = m.PureMesh::SphereQuery(CVec3(3, 0, 0), 0.5f);
    EXPECT_NEAR(q->DistanceToTriangle(CVec3(-3, 0, 0), CVec3(-3, 1, 0), CVec3(-4, 0, 0)), 0.0f, 1e-6f);
    SpatialVisitorBase* p = m.PureMesh::PillQuery(CVec3(3, 0, 0), CVec3(3, 2, 0), 0.5f);
    // The mirrored axis passes through (-3, 1, 0), a point on the triangle's first edge.
    EXPECT_NEAR(p->DistanceToTriangle(CVec3(-3, 1, -1), CVec3(-3, 1, 1), CVec3(-4, 1, 0)), 0.0f, 1e-5f);
}

TEST_F(DynaOptions, MarkingReachesEveryTriangleAtAPinchedVertex)
{
    // Two tetrahedra sharing vertex 0; the sphere touches only the first one,
    // yet the second one's triangles at vertex 0 have a touched corner too.
    std::vector<CVec3> pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3f, 0.3f, 1}, {-1, 0, 0}, {0, -1, 0}, {-0.3f, -0.3f, 1}};
    std::vector<int32_t> tris = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3, 0, 5, 4, 0, 4, 6, 4, 5, 6, 5, 0, 6};
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, pos, tris));
    m.RebuildSpatialIndex();
    // The sphere is 0.05 below the first triangle's plane but 0.15 from vertex 0, so that vertex
    // is flagged as a corner of a hit triangle and not because it lies inside the sphere.
    m.MarkFacesByVisitor(m.SphereQuery(CVec3(0.1f, 0.1f, -0.05f), 0.1f));
    EXPECT_EQ(m.V(0).flags, 1);
    EXPECT_EQ(m.V(4).flags, 0);
    EXPECT_EQ(m.V(5).flags, 0);
    for (int32_t t = 4; t < 8; ++t) {
        int32_t a, b, c, d;
        m.FaceVertices(t, a, b, c, d);
        bool atApex = a == 0 || b == 0 || c == 0;
        // Value 2 without bit 1 means a touched corner but no hit. Triangle 6 (4, 5, 6) lacks
        // vertex 0 and stays 0, so the marking goes no further than the shared vertex.
        EXPECT_EQ(m.T(t).flags, atApex ? 2 : 0) << t;
    }
}
