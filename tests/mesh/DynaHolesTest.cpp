// Boundary loops, capping, joining and mirrored joining of holes.
#include "DynaTestUtil.h"
#include "foundation/VecMath.h"
#include "mesh/MeshOctreeNode.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {
// A square of 3 x 3 unit cells with the middle cell missing: one hole of
// four border half-edges inside the outer loop of twelve.
void MakeFrame(DynaMesh& m)
{
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    for (int j = 0; j <= 3; ++j)
        for (int i = 0; i <= 3; ++i)
            pos.push_back(CVec3(float(i), float(j), 0));
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1)
                continue;
            int32_t a = j * 4 + i, b = a + 1, c = a + 5, d = a + 4;
            tris.insert(tris.end(), {a, b, c, a, c, d});
        }
    ASSERT_TRUE(BuildDyna(m, pos, tris));
}

// An open tube along z: a ring of n vertices at each of two heights.
void MakeTube(DynaMesh& m, int n, float z0, float z1, float r = 1.0f)
{
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    for (int k = 0; k < n; ++k)
        pos.push_back(CVec3(r * std::cos(6.2831853f * k / n), r * std::sin(6.2831853f * k / n), z0));
    for (int k = 0; k < n; ++k)
        pos.push_back(CVec3(r * std::cos(6.2831853f * k / n), r * std::sin(6.2831853f * k / n), z1));
    for (int k = 0; k < n; ++k) {
        int32_t a = k, b = (k + 1) % n, c = n + (k + 1) % n, d = n + k;
        tris.insert(tris.end(), {a, b, c, a, c, d});
    }
    ASSERT_TRUE(BuildDyna(m, pos, tris));
}

// An open hemisphere (y >= 0) whose rim lies in the plane y = 0.
void MakeHemisphere(DynaMesh& m, int rings, int segments)
{
    std::vector<CVec3> pos = {{0, 1, 0}};
    std::vector<int32_t> tris;
    for (int r = 1; r <= rings; ++r) {
        float th = 1.5707964f * float(r) / float(rings);
        for (int s = 0; s < segments; ++s) {
            float ph = 6.2831853f * float(s) / float(segments);
            pos.push_back(CVec3(std::sin(th) * std::cos(ph), r == rings ? 0.0f : std::cos(th), std::sin(th) * std::sin(ph)));
        }
    }
    auto ring = [&](int r, int s) { return 1 + (r - 1) * segments + (s % segments); };
    for (int s = 0; s < segments; ++s)
        tris.insert(tris.end(), {0, ring(1, s + 1), ring(1, s)});
    for (int r = 1; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            int32_t a = ring(r, s), b = ring(r, s + 1), c = ring(r + 1, s + 1), d = ring(r + 1, s);
            tris.insert(tris.end(), {a, b, c, a, c, d});
        }
    ASSERT_TRUE(BuildDyna(m, pos, tris));
}
} // namespace

TEST(DynaHoles, FindBoundaryLoopsWalksEveryHole)
{
    DynaMesh m;
    MakeFrame(m);
    BoundaryLoopList loops;
    EXPECT_TRUE(m.FindBoundaryLoops(loops));
    ASSERT_EQ(loops.size(), 2u);
    EXPECT_EQ(loops[0]->halfEdges.size() + loops[1]->halfEdges.size(), 16u);
    BoundaryLoop* inner = loops[0]->halfEdges.size() == 4 ? loops[0] : loops[1];
    EXPECT_NEAR(inner->centre.x, 1.5f, 1e-6f);
    EXPECT_NEAR(inner->centre.y, 1.5f, 1e-6f);
    EXPECT_NEAR(m.LoopLength(inner->halfEdges), 4.0f, 1e-6f);
    for (size_t k = 0; k < inner->halfEdges.size(); ++k)
        EXPECT_EQ(m.H(inner->halfEdges[k]).next, inner->halfEdges[(k + 1) % inner->halfEdges.size()]);
    DynaMesh::ClearLoopList(loops);
    EXPECT_TRUE(loops.empty());
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h)
        EXPECT_EQ(m.H(h).scratch, -1);
}

TEST(DynaHoles, CappingASquareHole)
{
    DynaMesh m;
    MakeFrame(m);
    BoundaryLoopList loops;
    m.FindBoundaryLoops(loops);
    BoundaryLoop* inner = loops[0]->halfEdges.size() == 4 ? loops[0] : loops[1];
    int32_t v = m.VertexCount(), t = m.FaceCount(), h = m.HalfEdgeCount();
    m.CapLoop(*inner);
    DynaMesh::ClearLoopList(loops);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(m.VertexCount(), v + 1);
    EXPECT_EQ(m.FaceCount(), t + 4);
    EXPECT_EQ(m.HalfEdgeCount(), h + 8);
    EXPECT_EQ(m.V(v).pos, CVec3(1.5f, 1.5f, 0));
    EXPECT_EQ(m.V(v).mask, 1.0f);
    EXPECT_EQ(BoundaryHalfEdges(m), 12);
}

TEST(DynaHoles, CapHolesMasksRimsAndCentres)
{
    DynaMesh m;
    MakeTube(m, 6, 0, 2);
    m.RebuildSpatialIndex();
    m.CapHoles();
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(BoundaryHalfEdges(m), 0);
    EXPECT_EQ(m.FaceCount(), 12 + 12);
    EXPECT_TRUE(m.m_MaskActive);
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        EXPECT_EQ(m.V(i).mask, 1.0f);
    // A mesh without holes only clears the mask.
    DynaMesh closed;
    MakeDynaIcosphere(closed, 1);
    closed.EnableMask();
    closed.V(3).mask = 0.7f;
    closed.CapHoles();
    EXPECT_EQ(closed.FaceCount(), 80);
    EXPECT_EQ(closed.V(3).mask, 0.0f);
}

TEST(DynaHoles, AMaskedRimIsRequired)
{
    DynaMesh m;
    MakeFrame(m);
    m.EnableMask();
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).mask = 1.0f;
    m.V(5).mask = 0; // a corner of the inner hole
    BoundaryLoopList loops;
    m.FindBoundaryLoops(loops);
    EXPECT_EQ(loops.size(), 1u); // only the outer loop
    DynaMesh::ClearLoopList(loops);
    m.V(0).mask = 0;
    m.FindBoundaryLoops(loops);
    EXPECT_TRUE(loops.empty());
}

TEST(DynaHoles, JoinLoopsStitchesTwoRings)
{
    struct Case
    {
        int nA, nB;
    } cases[] = {{8, 8}, {8, 3}, {5, 12}};
    for (const Case& c : cases) {
        DynaMesh a, b;
        MakeTube(a, c.nA, 0, 1);
        MakeTube(b, c.nB, 2, 3, 1.2f);
        // Two tubes in one mesh: the upper rim of the first faces the lower
        // rim of the second.
        std::vector<CVec3> pos;
        std::vector<int32_t> tris;
        for (int32_t i = 0; i < a.VertexCount(); ++i)
            pos.push_back(a.V(i).pos);
        for (int32_t i = 0; i < b.VertexCount(); ++i)
            pos.push_back(b.V(i).pos);
        for (int32_t t = 0; t < a.FaceCount(); ++t) {
            int32_t x, y, z, w;
            a.FaceVertices(t, x, y, z, w);
            tris.insert(tris.end(), {x, y, z});
        }
        for (int32_t t = 0; t < b.FaceCount(); ++t) {
            int32_t x, y, z, w;
            b.FaceVertices(t, x, y, z, w);
            int32_t o = a.VertexCount();
            tris.insert(tris.end(), {x + o, y + o, z + o});
        }
        DynaMesh m;
        ASSERT_TRUE(BuildDyna(m, pos, tris));
        BoundaryLoopList loops;
        m.FindBoundaryLoops(loops);
        ASSERT_EQ(loops.size(), 4u);
        BoundaryLoop *top = nullptr, *bottom = nullptr;
        for (BoundaryLoop* l : loops) {
            if (std::fabs(l->centre.z - 1) < 1e-4f)
                top = l;
            if (std::fabs(l->centre.z - 2) < 1e-4f)
                bottom = l;
        }
        ASSERT_TRUE(top && bottom);
        int32_t t0 = m.FaceCount(), h0 = m.HalfEdgeCount();
        m.JoinLoops(*top, *bottom, true);
        DynaMesh::ClearLoopList(loops);
        EXPECT_EQ(CheckDyna(m, {true, true}), "") << c.nA << "/" << c.nB;
        EXPECT_EQ(m.FaceCount(), t0 + c.nA + c.nB);
        EXPECT_EQ(m.HalfEdgeCount(), h0 + 2 * (c.nA + c.nB));
        EXPECT_EQ(BoundaryHalfEdges(m), c.nA + c.nB);
    }
}

TEST(DynaHoles, JoinHolesPairsNearestAndLeavesTheOddOneOpen)
{
    // Three stacked tubes have six rims; the pairs (1, 2) and (3, 4) by
    // height are nearest. Build one tube and check a pair joins.
    DynaMesh m;
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    for (int tube = 0; tube < 3; ++tube) {
        DynaMesh t;
        MakeTube(t, 6, float(tube) * 2.0f, float(tube) * 2.0f + 1.0f);
        int32_t o = int32_t(pos.size());
        for (int32_t i = 0; i < t.VertexCount(); ++i)
            pos.push_back(t.V(i).pos);
        for (int32_t f = 0; f < t.FaceCount(); ++f) {
            int32_t x, y, z, w;
            t.FaceVertices(f, x, y, z, w);
            tris.insert(tris.end(), {x + o, y + o, z + o});
        }
    }
    ASSERT_TRUE(BuildDyna(m, pos, tris));
    m.JoinHoles();
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    // Six rims: three pairs made, each by nearest centres in list order.
    BoundaryLoopList loops;
    m.FindBoundaryLoops(loops);
    EXPECT_EQ(loops.size(), 0u);
    DynaMesh::ClearLoopList(loops);
    // Three holes: a tube's two rims and a far cap's rim. The first loop
    // takes its nearest; the third stays open.
    DynaMesh cap, odd;
    MakeHemisphere(cap, 2, 6);
    std::vector<CVec3> p2(pos.begin(), pos.begin() + 12);
    std::vector<int32_t> t2(tris.begin(), tris.begin() + 36);
    int32_t o = int32_t(p2.size());
    for (int32_t i = 0; i < cap.VertexCount(); ++i)
        p2.push_back(cap.V(i).pos + CVec3(0, 0, 50));
    for (int32_t f = 0; f < cap.FaceCount(); ++f) {
        int32_t x, y, z, w;
        cap.FaceVertices(f, x, y, z, w);
        t2.insert(t2.end(), {x + o, y + o, z + o});
    }
    ASSERT_TRUE(BuildDyna(odd, p2, t2));
    odd.JoinHoles();
    EXPECT_EQ(CheckDyna(odd, {true, true}), "");
    odd.m_MaskActive = 0;
    odd.FindBoundaryLoops(loops);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_EQ(loops[0]->halfEdges.size(), 6u);
    DynaMesh::ClearLoopList(loops);
}

TEST(DynaHoles, MirrorAndJoinClosesAHemisphere)
{
    DynaMesh m;
    MakeHemisphere(m, 4, 12);
    m.RebuildSpatialIndex();
    int32_t v = m.VertexCount(), t = m.FaceCount();
    BoundaryLoopList loops;
    m.FindBoundaryLoops(loops);
    ASSERT_EQ(loops.size(), 1u);
    std::vector<int32_t> rim;
    for (int32_t h : loops[0]->halfEdges)
        rim.push_back(m.H(h).origin);
    m.MirrorAndJoinLoops(loops, CVec3(0, 2, 0), 0.0f);
    DynaMesh::ClearLoopList(loops);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(BoundaryHalfEdges(m), 0);
    EXPECT_EQ(m.VertexCount(), 2 * v);
    EXPECT_EQ(m.FaceCount(), 2 * t + 24);
    for (int32_t i = 0; i < v; ++i) {
        bool onRim = std::find(rim.begin(), rim.end(), i) != rim.end();
        EXPECT_EQ(m.V(i).mask, onRim ? 0.0f : 1.0f) << i;
        EXPECT_EQ(m.V(i + v).mask, onRim ? 0.0f : 1.0f) << i;
        EXPECT_NEAR(m.V(i + v).pos.y, -m.V(i).pos.y, 1e-6f);
    }
    // The result is a closed sphere facing outward.
    m.ComputeNormals(nullptr, true);
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        EXPECT_GT(Dot(m.V(i).normal, m.V(i).pos), 0.5f) << i;
}

TEST(DynaHoles, MirrorAndJoinOneLoopWithAGap)
{
    // The dome rises along +y; the mirror goes the other way, down, and the
    // gap opens between the two rims: a closed capsule, each half the mirror
    // image of the other.
    DynaMesh m;
    MakeHemisphere(m, 3, 8);
    const int32_t v = m.VertexCount(), rimStart = v - 8;
    std::vector<CVec3> before;
    for (int32_t i = 0; i < v; ++i)
        before.push_back(m.V(i).pos);
    BoundaryLoopList loops;
    m.FindBoundaryLoops(loops);
    ASSERT_EQ(loops.size(), 1u);
    m.MirrorAndJoinLoop(*loops[0], CVec3(0, -1, 0), 0.5f);
    DynaMesh::ClearLoopList(loops);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(BoundaryHalfEdges(m), 0);
    ASSERT_EQ(m.VertexCount(), 2 * v);
    for (int32_t i = 0; i < v; ++i) {
        // The dome moves up by half the gap, its mirror lies below the plane.
        const CVec3 up = before[size_t(i)] + CVec3(0, 0.25f, 0);
        EXPECT_NEAR(Distance(m.V(i).pos, up), 0.0f, 1e-6f) << i;
        const CVec3 down(up.x, -up.y, up.z);
        EXPECT_NEAR(Distance(m.V(v + i).pos, down), 0.0f, 1e-6f) << i;
        // Only the seam of the original side stays unmasked.
        EXPECT_EQ(m.V(i).mask, i >= rimStart ? 0.0f : 1.0f) << i;
        EXPECT_EQ(m.V(v + i).mask, 1.0f) << i;
    }
    // Closed and facing outward: every normal leaves the capsule's axis,
    // the poles' along the axis itself.
    m.ComputeNormals(nullptr, true);
    for (int32_t i = 0; i < m.VertexCount(); ++i) {
        const CVec3 p = m.V(i).pos;
        const CVec3 out = std::fabs(p.y) > 1.2f ? CVec3(0, p.y, 0) : CVec3(p.x, 0, p.z);
        EXPECT_GT(Dot(m.V(i).normal, out), 0.3f * out.Length()) << i;
    }
    // The band between the rims spans the gap with the original's orientation:
    // its triangles face outward too.
    int32_t band = 0;
    for (int32_t t = 0; t < m.FaceCount(); ++t) {
        int32_t a, b, c, d;
        m.FaceVertices(t, a, b, c, d);
        const CVec3 &pa = m.V(a).pos, &pb = m.V(b).pos, &pc = m.V(c).pos;
        const CVec3 centre = (pa + pb + pc) * (1.0f / 3.0f);
        if (std::fabs(centre.y) >= 0.25f)
            continue;
        ++band;
        const CVec3 n = Cross(pb - pa, pc - pa);
        EXPECT_GT(Dot(n, CVec3(centre.x, 0, centre.z)), 0.0f) << t;
    }
    EXPECT_EQ(band, 16);
}

TEST(DynaHoles, CappingAMeshWithoutUVPoints)
{
    // A mesh built by the kernels alone may carry no UV points: the cap's
    // centre takes (0, 0) and the rim reads nothing that is not there.
    DynaMesh m;
    MakeHemisphere(m, 2, 6);
    const int32_t faces = m.FaceCount();
    m.m_UVPoints.Free();
    m.CapHoles();
    EXPECT_EQ(m.FaceCount(), faces + 6);
    EXPECT_EQ(BoundaryHalfEdges(m), 0);
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h) {
        ASSERT_EQ(m.H(m.H(h).twin).twin, h) << h;
        if (m.H(h).tri >= 0)
            ASSERT_EQ(m.H(m.H(m.H(h).next).next).next, h) << h;
    }
    ASSERT_EQ(m.m_UVPoints.count, 1);
    EXPECT_EQ(m.m_UVPoints[0].u, 0.0f);
    EXPECT_EQ(m.m_UVPoints[0].vertex, m.VertexCount() - 1);
}

TEST(DynaHoles, MirroringAMeshThatStillHoldsDeletedElements)
{
    // An edge collapse leaves its vertex, two triangles and six half-edges in
    // place, marked deleted, until the mesh is compacted: the mirror copies
    // them as deleted and the joined mesh compacts into a closed sphere.
    DynaMesh m;
    MakeHemisphere(m, 4, 12);
    m.UpdateManifoldWeights();
    int32_t edge = -1;
    for (int32_t h = 0; h < m.HalfEdgeCount() && edge < 0; ++h) {
        const CVec3 &a = m.V(m.H(h).origin).pos, &b = m.V(m.H(m.H(h).twin).origin).pos;
        if (a.y > 0.3f && a.y < 0.9f && b.y > 0.3f && b.y < 0.9f && m.CollapseEdge(h, true))
            edge = h;
    }
    ASSERT_GE(edge, 0);
    ASSERT_TRUE(m.CollapseEdge(edge, false));
    const int32_t liveTriangles = LiveTriangles(m);
    BoundaryLoopList loops;
    m.FindBoundaryLoops(loops);
    ASSERT_EQ(loops.size(), 1u);
    m.MirrorAndJoinLoops(loops, CVec3(0, -1, 0), 0.0f);
    DynaMesh::ClearLoopList(loops);
    EXPECT_EQ(CheckDyna(m, {false, true}), "");
    m.Compact();
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(BoundaryHalfEdges(m), 0);
    EXPECT_EQ(m.FaceCount(), 2 * liveTriangles + 24);
    EXPECT_EQ(m.VertexCount() - m.HalfEdgeCount() / 2 + m.FaceCount(), 2);
}
