// Reduction of the adaptive mesh by quadric edge collapse.
#include "DynaTestUtil.h"
#include "foundation/VecMath.h"
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {
int32_t EdgeBetween(DynaMesh& m, int32_t a, int32_t b)
{
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h)
        if (m.H(h).twin >= 0 && m.H(h).origin == a && m.H(m.H(h).twin).origin == b)
            return h;
    return -1;
}
} // namespace

TEST(DynaReduce, KeepingEverythingCollapsesNothingButStillCompacts)
{
    DynaMesh m, ref;
    MakeDynaIcosphere(m, 2);
    ref = m;
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).flags = 0;
    m.Reduce(100);
    EXPECT_EQ(m.FaceCount(), ref.FaceCount());
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    // Flags are cleared and marked again: nothing collapsed, so none set.
    EXPECT_EQ(m.V(0).flags, 0);
}

TEST(DynaReduce, ZeroAndBelowAreTheStrongestReduction)
{
    DynaMesh start;
    MakeDynaIcosphere(start, 3); // 1920 edges
    const int32_t edges = start.HalfEdgeCount() / 2;
    DynaMesh tenth(start), zero(start), below(start);
    tenth.Reduce(10);
    zero.Reduce(0);
    below.Reduce(-20);
    // Up to a third of the edges' worth of collapses, three edges each.
    const int32_t left = zero.HalfEdgeCount() / 2;
    EXPECT_LT(left, tenth.HalfEdgeCount() / 2);
    EXPECT_LE(left, edges / 10);
    // Compacted, closed, manifold, and still round: a coarse polyhedron about
    // the sphere.
    EXPECT_EQ(CheckDyna(zero, {true, true}), "");
    EXPECT_EQ(BoundaryHalfEdges(zero), 0);
    EXPECT_EQ(zero.VertexCount() - left + zero.FaceCount(), 2);
    for (int32_t i = 0; i < zero.VertexCount(); ++i) {
        EXPECT_GT(zero.V(i).pos.Length(), 0.5f) << i;
        EXPECT_LT(zero.V(i).pos.Length(), 1.1f) << i;
    }
    // The render update's marks: touched triangles and their vertices.
    int32_t touched = 0;
    for (int32_t t = 0; t < zero.FaceCount(); ++t) {
        if (!(zero.T(t).flags & 1))
            continue;
        ++touched;
        int32_t a, b, c, d;
        zero.FaceVertices(t, a, b, c, d);
        EXPECT_TRUE(zero.V(a).flags && zero.V(b).flags && zero.V(c).flags) << t;
        EXPECT_TRUE(zero.T(t).flags & 2) << t;
    }
    EXPECT_GT(touched, 0);
    // Below zero reduces as zero does.
    ASSERT_EQ(below.VertexCount(), zero.VertexCount());
    ASSERT_EQ(below.FaceCount(), zero.FaceCount());
    for (int32_t i = 0; i < zero.VertexCount(); ++i)
        ASSERT_EQ(below.V(i).pos, zero.V(i).pos) << i;
}

TEST(DynaReduce, HalvingASphereKeepsItClosedAndManifold)
{
    DynaMesh m;
    MakeDynaIcosphere(m, 3); // 1280 triangles, 1920 edges
    int32_t edges = m.HalfEdgeCount() / 2;
    m.Reduce(50);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(BoundaryHalfEdges(m), 0);
    int32_t left = m.HalfEdgeCount() / 2;
    EXPECT_LE(left, edges / 2 + 3);
    EXPECT_GE(left, edges / 2 - 3);
    // Euler: V - E + F = 2.
    EXPECT_EQ(m.VertexCount() - left + m.FaceCount(), 2);
    // The shape stays a sphere.
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        EXPECT_NEAR(m.V(i).pos.Length(), 1.0f, 0.05f);
}

TEST(DynaReduce, UnmaskedEdgesAreNeverCollapsed)
{
    DynaMesh m;
    MakeDynaGrid(m, 10, 10, 0.1f);
    m.EnableMask(); // every weight 0
    int32_t before = m.FaceCount();
    m.Reduce(20);
    EXPECT_EQ(m.FaceCount(), before);
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).mask = m.V(i).pos.x < 0.45f ? 1.0f : 0.0f;
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h) {
        int32_t a = m.H(h).origin, b = m.H(m.H(h).twin).origin;
        if (m.V(a).mask < 0.1f && m.V(b).mask < 0.1f)
            EXPECT_GE(m.LengthMaskCost(h), 1e14);
    }
    m.Reduce(20);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_LT(m.FaceCount(), before);
    // The far side of the grid is untouched.
    int32_t right = 0;
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        right += m.V(i).pos.x > 0.85f;
    EXPECT_EQ(right, 22);
}

TEST(DynaReduce, CollapseChecks)
{
    // A tetrahedron: every collapse would leave a non-manifold pair.
    DynaMesh tet;
    ASSERT_TRUE(BuildDyna(tet, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3}));
    tet.UpdateManifoldWeights();
    for (int32_t h = 0; h < tet.HalfEdgeCount(); ++h)
        EXPECT_FALSE(tet.CollapseEdge(h, true)) << h;
    tet.Reduce(10);
    EXPECT_EQ(tet.FaceCount(), 4);
    EXPECT_EQ(CheckDyna(tet, {true, true}), "");

    // A triangle-shaped hole: its border edges stay.
    DynaMesh holed;
    MakeDynaGrid(holed, 4, 4);
    std::vector<CVec3> pos;
    for (int32_t i = 0; i < holed.VertexCount(); ++i)
        pos.push_back(holed.V(i).pos);
    std::vector<int32_t> tris;
    for (int32_t t = 0; t < holed.FaceCount(); ++t) {
        int32_t a, b, c, d;
        holed.FaceVertices(t, a, b, c, d);
        if (t != 2 * (1 * 4 + 1)) // drop one triangle in the middle
            tris.insert(tris.end(), {a, b, c});
    }
    ASSERT_TRUE(BuildDyna(holed, pos, tris));
    holed.UpdateManifoldWeights();
    for (int32_t h = 0; h < holed.HalfEdgeCount(); ++h) {
        const DynaHalfEdge& e = holed.H(h);
        bool smallHole = e.tri == -1 && holed.H(holed.H(holed.H(h).next).next).next == h;
        if (smallHole)
            EXPECT_FALSE(holed.CollapseEdge(h, true));
    }

    // Two vertices with a third common neighbour besides the two apexes.
    DynaMesh ico;
    MakeDynaIcosphere(ico, 0);
    ico.UpdateManifoldWeights();
    int32_t allowed = 0;
    for (int32_t h = 0; h < ico.HalfEdgeCount(); ++h)
        allowed += ico.CollapseEdge(h, true);
    EXPECT_EQ(allowed, ico.HalfEdgeCount()); // valence 5 everywhere: fine
    DynaMesh oct;
    ASSERT_TRUE(BuildDyna(oct, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}},
                          {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5}));
    oct.UpdateManifoldWeights();
    // 0-2 share 4 and 5 as apexes, and nothing else: allowed. 4-5 are not
    // joined; 0 and 1 share 2, 3, 4, 5 without an edge.
    EXPECT_TRUE(oct.CollapseEdge(EdgeBetween(oct, 0, 2), true));
    DynaMesh pyr;
    // A square pyramid closed by two base triangles: collapsing the base
    // diagonal's neighbours keeps a third common neighbour.
    ASSERT_TRUE(BuildDyna(pyr, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}},
                          {0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0, 4, 0, 2, 1, 0, 3, 2}));
    pyr.UpdateManifoldWeights();
    // Edge 0-1: apexes 4 and 2; 0 and 1 also share no other; edge 1-2 has
    // apexes 4 and 0 and shares nothing else; edge 0-4: apexes 1 and 3, but
    // 0 and 4 also share 2? No: 4's ring is 0,1,2,3 and 0's ring is 1,4,3,2.
    EXPECT_FALSE(pyr.CollapseEdge(EdgeBetween(pyr, 0, 4), true));
}

TEST(DynaReduce, CollapseKeepsTheHeapAndQuadricsInStep)
{
    DynaMesh m;
    MakeDynaSphere(m, 10, 16);
    m.UpdateManifoldWeights();
    m.PrepareReduction();
    EXPECT_EQ(m.Heap().Count(), m.HalfEdgeCount() / 2);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    for (int k = 0; k < 30; ++k) {
        m.ReduceStep();
        ASSERT_EQ(CheckDyna(m, {true, true}), "") << k;
        ASSERT_EQ(m.Heap().Count(), m.HalfEdgeCount() / 2) << k;
    }
}

TEST(DynaReduce, QuadricCostsOfAPlaneAndABorder)
{
    double a[3] = {0, 0, 0}, b[3] = {1, 0, 0}, c[3] = {0, 1, 0}, p[4];
    PlaneFromPoints(a, b, c, p);
    EXPECT_DOUBLE_EQ(p[2], 1.0);
    EXPECT_DOUBLE_EQ(p[3], 0.0);
    PlaneFromPoints(a, a, a, p);
    EXPECT_TRUE(std::isnan(p[3]));
    DynaMesh m;
    MakeDynaGrid(m, 3, 3);
    m.BuildQuadrics();
    // An inner edge of a flat grid with an inner end costs nothing.
    auto inner = [&](int32_t v) { float x = m.V(v).pos.x, y = m.V(v).pos.y; return x > 0 && x < 3 && y > 0 && y < 3; };
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h) {
        CVec3 x;
        if (inner(m.H(h).origin) || inner(m.H(m.H(h).twin).origin))
            EXPECT_NEAR(m.QuadricCost(h, &x), 0.0, 1e-9);
    }
    // Cutting the corner (2, 0)-(3, 1): each end holds its border plane twice
    // (one per border edge); the midpoint lies 0.5 off both: 4 x 0.25.
    {
        CVec3 x;
        EXPECT_NEAR(m.QuadricCost(EdgeBetween(m, 2, 7), &x), 1.0, 1e-9);
        EXPECT_EQ(x, CVec3(2.5f, 0.5f, 0));
    }
    int32_t h = EdgeBetween(m, 0, 5); // a corner to an inner vertex
    ASSERT_GE(h, 0);
    CVec3 x;
    double cost = m.QuadricCost(h, &x);
    EXPECT_NEAR(cost, 0.0, 1e-9);
    EXPECT_EQ(x, m.V(0).pos); // the corner stays put
    EXPECT_GT(m.LengthMaskCost(h), 0.0);
}

TEST(DynaReduce, NonManifoldInputIsLeftAlone)
{
    // Two cones that share their apex: the pinched vertex never moves.
    std::vector<CVec3> pos = {{0, 0, 0}};
    std::vector<int32_t> tris;
    for (int cone = 0; cone < 2; ++cone) {
        float s = cone ? -1.0f : 1.0f;
        int32_t base = int32_t(pos.size());
        for (int k = 0; k < 8; ++k)
            pos.push_back(CVec3(std::cos(k * 0.785f), std::sin(k * 0.785f), s));
        pos.push_back(CVec3(0, 0, 2 * s));
        int32_t tip = base + 8;
        for (int k = 0; k < 8; ++k) {
            int32_t p = base + k, q = base + (k + 1) % 8;
            if (cone)
                tris.insert(tris.end(), {0, p, q, tip, q, p});
            else
                tris.insert(tris.end(), {0, q, p, tip, p, q});
        }
    }
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, pos, tris));
    m.Reduce(30);
    EXPECT_EQ(CheckDyna(m, {true, false}), "");
    EXPECT_EQ(m.V(0).pos, CVec3(0, 0, 0));
}

TEST(DynaReduce, AWorkerThreadReductionBesideInterfaceThreadRefinement)
{
    // Each mesh keeps its own working stores: each operation gives what it
    // gives alone.
    DynaMesh a, b;
    MakeDynaIcosphere(a, 4);
    MakeDynaGrid(b, 40, 40, 0.05f);
    DynaMesh aAlone(a), bAlone(b);
    auto longest = [](DynaMesh* m, int32_t h) {
        return -1.0f - DistanceSquared(m->V(m->H(h).origin).pos, m->V(m->H(m->H(h).twin).origin).pos);
    };
    aAlone.Reduce(30);
    bAlone.RefineEdges(longest, 60, nullptr);
    std::thread worker([&] { a.Reduce(30); });
    for (int k = 0; k < 3; ++k) {
        DynaMesh c(b);
        c.RefineEdges(longest, 60, nullptr);
        EXPECT_EQ(c.FaceCount(), bAlone.FaceCount());
        EXPECT_EQ(CheckDyna(c, {true, true}), "");
    }
    worker.join();
    EXPECT_EQ(a.FaceCount(), aAlone.FaceCount());
    EXPECT_EQ(CheckDyna(a, {true, true}), "");
    for (int32_t i = 0; i < a.VertexCount(); ++i)
        ASSERT_EQ(a.V(i).pos, aAlone.V(i).pos) << i;
}
