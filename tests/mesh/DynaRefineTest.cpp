// Refinement, edge flips and divide of the adaptive mesh.
#include "DynaTestUtil.h"
#include "foundation/VecMath.h"
#include "exchange/CMisc.h"
#include <cmath>
#include <gtest/gtest.h>
#include "tools/Cursor3D.h"

namespace {
// The half-edge OnlyTheChosenEdge picks. It is a static because the callback receives just a mesh
// and a half-edge. Half-edge numbers belong to one mesh, so a test sets it after building its own.
int32_t s_Edge = -1;
// Accepts either half of the edge, so the answer doesn't depend on which of the two the mesh asks
// about. A non-zero result asks for the split.
float OnlyTheChosenEdge(DynaMesh* m, int32_t h)
{
    int32_t t = m->H(h).twin;
    return (h == s_Edge || t == s_Edge) ? 1.0f : 0.0f;
}
float Everything(DynaMesh*, int32_t) { return 1.0f; }
// RefineEdges takes the most negative value first, so the squared length is negated. The extra -1
// keeps even a very short edge clearly below 0, the value that means no split.
float LongestFirst(DynaMesh* m, int32_t h)
{
    return -1.0f - DistanceSquared(m->V(m->H(h).origin).pos, m->V(m->H(m->H(h).twin).origin).pos);
}
float Nothing(DynaMesh*, int32_t) { return 0.0f; }

// Finds the half-edge that runs from a to b, or -1; swapping the arguments gives the other half.
// It reads the twin unchecked, so each half-edge needs one, border edges included.
int32_t EdgeBetween(DynaMesh& m, int32_t a, int32_t b)
{
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h)
        if (m.H(h).origin == a && m.H(m.H(h).twin).origin == b)
            return h;
    return -1;
}

class RefineOptions : public ::testing::Test
{
protected:
    void SetUp() override { std::fill_n(m_Options, CMisc::kOptionCount, 0); }
    // The cursor outlives the fixture, so the size a test sets has to be undone here for the tests
    // that follow.
    void TearDown() override
    {
        GetWarpCursor()->size = 0.5f;
    }
    // Has to stay above m_Options, which is initialised from it.
    CMisc m_Misc;
    BYTE* m_Options = m_Misc.OptionBytes();
};
} // namespace

TEST(DynaRefine, SplittingTheSharedEdgeOfTwoTriangles)
{
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {0, 1, 2, 0, 2, 3}));
    s_Edge = EdgeBetween(m, 2, 0);
    EXPECT_EQ(m.SplitEdges(OnlyTheChosenEdge), 1);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(m.FaceCount(), 4);
    EXPECT_EQ(m.VertexCount(), 5);
    // The four sides stay and the diagonal becomes four spokes around the new vertex: 8 edges, 16
    // half-edges.
    EXPECT_EQ(m.HalfEdgeCount(), 16);
    EXPECT_EQ(m.V(4).pos, CVec3(0.5f, 0.5f, 0));
    // Both triangles use the same UV points at the ends of the diagonal, so one new point serves
    // both sides of the cut.
    EXPECT_EQ(m.m_UVPoints.count, 5);
    EXPECT_EQ(m.m_UVPoints[4].vertex, 4);
    EXPECT_NEAR(m.m_UVPoints[4].u, 0.5f, 1e-6f);
    EXPECT_EQ(BoundaryHalfEdges(m), 4);
}

TEST(DynaRefine, SplittingABorderEdgeKeepsItsLoopClosed)
{
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2}));
    s_Edge = EdgeBetween(m, 0, 1);
    // Taken before the split, to check afterwards that this same half-edge has been relinked.
    int32_t border = m.H(s_Edge).twin;
    EXPECT_EQ(m.SplitEdges(OnlyTheChosenEdge), 1);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(m.FaceCount(), 2);
    // The split side counts twice now: three border half-edges become four.
    EXPECT_EQ(BoundaryHalfEdges(m), 4);
    // The border half-edge's next is the new half-edge straight away.
    EXPECT_EQ(m.H(m.H(border).next).origin, 3);
}

TEST(DynaRefine, ATriangleWithThreeSplitEdgesBecomesFour)
{
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2}));
    EXPECT_EQ(m.SplitEdges(Everything), 3);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    ASSERT_EQ(m.FaceCount(), 4);
    // The centre triangle (M1, M2, M0) is the last one.
    int32_t a, b, c, d;
    m.FaceVertices(3, a, b, c, d);
    CVec3 M0(1, 0, 0), M1(1, 1, 0), M2(0, 1, 0);
    EXPECT_EQ(m.V(a).pos, M1);
    EXPECT_EQ(m.V(b).pos, M2);
    EXPECT_EQ(m.V(c).pos, M0);
    float area = 0;
    // The areas must add up to the original 2 x 2 / 2 = 2. An area has no sign, so a flipped
    // triangle would pass unnoticed; the normal's direction is checked for that.
    for (int32_t t = 0; t < 4; ++t) {
        m.FaceVertices(t, a, b, c, d);
        area += TriangleArea(m.V(a).pos, m.V(b).pos, m.V(c).pos);
        CVec3 n = Cross(m.V(b).pos - m.V(a).pos, m.V(c).pos - m.V(a).pos);
        EXPECT_GT(n.z, 0) << "triangle " << t << " keeps its winding";
    }
    EXPECT_NEAR(area, 2.0f, 1e-5f);
}

TEST(DynaRefine, TwoSplitEdgesCutTheQuadAlongTheFirstUnsplitEdgesStart)
{
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2}));
    s_Edge = EdgeBetween(m, 1, 2);
    int32_t other = EdgeBetween(m, 2, 0);
    // Running totals that SplitEdge carries forward, so the second split puts its records behind
    // the first's: vertex 3 on edge 1-2, then vertex 4 on edge 2-0. uv keeps the UV count from
    // before the splits.
    int32_t vc = m.VertexCount(), hc = m.HalfEdgeCount(), uv = m.m_UVPoints.count, splits = 0;
    m.SplitEdge(s_Edge, 1, 2, splits, vc, hc);
    m.SplitEdge(other, 2, 0, splits, vc, hc);
    // SplitEdge cuts edges alone; the triangles are divided here, once all the split edges are
    // known.
    m.FinishSplits(vc, hc, uv, nullptr);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    ASSERT_EQ(m.FaceCount(), 3);
    // R = 0 -> 1 unsplit; the diagonal runs from vertex 0 to the midpoint of 1-2.
    EXPECT_TRUE(m.FindHalfEdge(0, 3));
    // Corner 2 is cut off, leaving the quad 0, 1, 3, 4, whose other possible diagonal would be
    // 1-4.
    EXPECT_FALSE(m.FindHalfEdge(1, 4));
}

TEST(DynaRefine, RefineBudgetsAndPasses)
{
    // A 31 x 31 grid has 3 × 31² + 2 × 31 = 2945 edges.
    struct Case
    {
        float amount;
        int32_t splits;
    } cases[] = {
        {10, 98},     // one pass of 2945 × 10 / 300
        {50, 4 * 122}, // 490 -> four passes of 122
        {200, 16 * 122}, // 1963 -> sixteen passes of 122
    };
    for (const Case& c : cases) {
        DynaMesh m;
        MakeDynaGrid(m, 31, 31, 0.1f);
        // LongestFirst is negative for each edge, so the budget alone limits the count. Fractions
        // are dropped twice: 2945 x 50 / 300 = 490.8 becomes 490, and 490 / 4 = 122.5 becomes 122,
        // so 488 edges are split and not 490.
        EXPECT_EQ(m.RefineEdges(LongestFirst, c.amount, nullptr), c.splits) << c.amount;
        EXPECT_EQ(CheckDyna(m, {true, true}), "") << c.amount;
    }
}

TEST(DynaRefine, RefineSplitsTheMostNegativeEdgesFirst)
{
    DynaMesh m;
    MakeDynaGrid(m, 4, 4);
    // Ten percent of 56 edges makes one split per pass: a diagonal, the longest.
    EXPECT_EQ(m.RefineEdges(LongestFirst, 6, nullptr), 1);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    // New vertices are appended, so the last one is the midpoint. On a diagonal both of its
    // coordinates end in .5, on a grid line just one would.
    const CVec3& p = m.V(m.VertexCount() - 1).pos;
    EXPECT_EQ(p.x - std::floor(p.x), 0.5f);
    EXPECT_EQ(p.y - std::floor(p.y), 0.5f);
    // A callback that gives 0 everywhere leaves even a large budget unused.
    EXPECT_EQ(m.RefineEdges(Nothing, 100, nullptr), 0);
}

TEST(DynaRefine, MaskedRefineLeavesUnmaskedEdges)
{
    DynaMesh m;
    MakeDynaGrid(m, 6, 6);
    m.EnableMask();
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).mask = m.V(i).pos.x <= 1.0f ? 1.0f : 0.0f;
    int32_t before = m.VertexCount();
    m.RefineEdges(LongestFirst, 300, nullptr);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    // An edge from x = 1 to x = 2 has one masked end and may split, which puts its midpoint at
    // 1.5. A new vertex farther right would mean that an edge with mask 0 at both ends was cut.
    for (int32_t i = before; i < m.VertexCount(); ++i)
        EXPECT_LE(m.V(i).pos.x, 1.5f) << i;
}

TEST(DynaRefine, SplitMaskEdgesSplitsWhereTheMaskSteps)
{
    DynaMesh m;
    MakeDynaGrid(m, 4, 1);
    m.EnableMask();
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).mask = m.V(i).pos.x < 2 ? 1.0f : 0.0f;
    // Edges from x = 1 to x = 2: one horizontal at each row and a diagonal.
    EXPECT_EQ(m.SplitMaskEdges(), 3);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    // The grid has 5 x 2 = 10 vertices, so new ones start at 10; each takes the mean of a 1 and a
    // 0.
    for (int32_t i = 10; i < m.VertexCount(); ++i)
        EXPECT_EQ(m.V(i).mask, 0.5f);
}

TEST(DynaFlip, ConvexQuadFlipsToTheShortDiagonalOnce)
{
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, {{-2, 0, 0}, {0, -0.5f, 0}, {2, 0, 0}, {0, 0.5f, 0}}, {0, 1, 2, 0, 2, 3}));
    // The shared diagonal 0-2 is 4 long and the other one, 1-3, is 1 long.
    m.DelaunayFlip();
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_TRUE(m.FindHalfEdge(1, 3));
    EXPECT_FALSE(m.FindHalfEdge(0, 2));
    DynaMesh again(m);
    // The second run must find nothing left to improve. Equal origins on all half-edges show that
    // no edge was turned, back or onward.
    again.DelaunayFlip();
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h)
        EXPECT_EQ(again.H(h).origin, m.H(h).origin);
}

TEST(DynaFlip, FlipIsRefusedWhenTheNewDiagonalExists)
{
    // A flat tetrahedron: the front pair shares the long diagonal 0-2, the
    // back pair the short one 1-3.
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, {{-2, 0, 0}, {0, -0.5f, 0.1f}, {2, 0, 0}, {0, 0.5f, 0.1f}}, {0, 1, 2, 0, 2, 3, 1, 0, 3, 2, 1, 3}));
    for (int32_t i = 0; i < 4; ++i)
        m.V(i).normal = CVec3(0, 0, 1);
    // Turning 0-2 into 1-3 would add a second edge between vertices that the back pair already
    // joins.
    m.DelaunayFlip();
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_TRUE(m.FindHalfEdge(0, 2));
}

TEST(DynaFlip, AngleMeasureOfADegenerateEdgeIsNever)
{
    CVec3 p(0, 0, 0);
    // An edge of zero length has no angles to measure, so a value far beyond a sum of angles comes
    // back.
    EXPECT_EQ(DynaMesh::AngleMeasure(p, p, CVec3(1, 0, 0), CVec3(0, 1, 0)), 1e14f);
    // Opposite corners of a square add up to 90 + 90 degrees, the tie at which neither diagonal is
    // better.
    EXPECT_NEAR(DynaMesh::AngleMeasure(p, CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0)), float(M_PI), 1e-5f);
}

TEST_F(RefineOptions, DivideSplitsOnlyLongEdgesInsideTheQuery)
{
    DynaMesh m;
    MakeDynaGrid(m, 8, 8);
    m.RebuildSpatialIndex();
    // The settings are shared between tests, which is why the linear falloff is put back at the
    // end.
    GetDivideSettings().falloff = DivideFalloffFlat;
    // The query marks the triangles before the divide, with the same centre and radius, and the
    // index must exist before the query.
    m.MarkFacesByVisitor(m.SphereQuery(CVec3(2, 2, 0), 1.2f));
    int32_t splits = m.DivideSphere(CVec3(2, 2, 0), 1.2f, 0.9f);
    EXPECT_GT(splits, 0);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    // The grid's own 9 x 9 = 81 vertices come first. A midpoint may lie somewhat outside the
    // sphere, because an edge that reaches into it can be up to 1.41 long; the extra 1.5 allows
    // for that.
    for (int32_t i = 81; i < m.VertexCount(); ++i)
        EXPECT_LT(Distance(m.V(i).pos, CVec3(2, 2, 0)), 1.2f + 1.5f) << i;
    // Edges of length 1 are below a longest-edge of 1.5: nothing to do.
    DynaMesh n;
    MakeDynaGrid(n, 4, 4);
    n.RebuildSpatialIndex();
    n.MarkFacesByVisitor(n.SphereQuery(CVec3(2, 2, 0), 1.0f));
    // The diagonals, at about 1.41, are below the limit as well.
    EXPECT_EQ(n.DivideSphere(CVec3(2, 2, 0), 1.0f, 1.5f), 0);
    GetDivideSettings().falloff = DivideFalloffLinear;
}

TEST_F(RefineOptions, MirroredDivideRefinesBothSidesAlike)
{
    // Symmetric about x = 0: each left square is the mirror image of a right
    // one, triangles and their first half-edges included.
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    const int n = 8;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pos.push_back(CVec3(float(i - n / 2), float(j), 0));
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
            if (i < n / 2)
                tris.insert(tris.end(), {b, d, a, b, c, d});
            else
                tris.insert(tris.end(), {a, b, c, a, c, d});
        }
    // Counts triangles by the sign of the corner sum, which is three times the centroid's x;
    // dividing by 3 wouldn't change the side. The line x = 0 is a grid line, so no triangle of the
    // starting mesh straddles it.
    auto sides = [](DynaMesh& m, int& left, int& right) {
        left = right = 0;
        for (int32_t t = 0; t < m.FaceCount(); ++t) {
            int32_t a, b, c, d;
            m.FaceVertices(t, a, b, c, d);
            float cx = m.V(a).pos.x + m.V(b).pos.x + m.V(c).pos.x;
            (cx < 0 ? left : right) += 1;
        }
    };
    m_Options[OPT_MIRROR_SCULPT_BRUSHES] = 1;
    // Spheres that reach over the plane of symmetry, with the distance
    // falloff deciding which edges split.
    const CVec3 centres[] = {{0.7f, 4.2f, 0}, {1.3f, 3.1f, 0}, {0.2f, 5.5f, 0}};
    for (const CVec3& centre : centres) {
        DynaMesh m;
        ASSERT_TRUE(BuildDyna(m, pos, tris));
        m.RebuildSpatialIndex();
        m.MarkFacesByVisitor(m.SphereQuery(centre, 2.0f));
        EXPECT_GT(m.DivideSphere(centre, 2.0f, 0.3f), 0);
        EXPECT_EQ(CheckDyna(m, {true, true}), "");
        int left, right;
        sides(m, left, right);
        // Without this, equal sides would also be found on a mesh that was not divided at all; 2 x
        // 8 x 8 = 128 is the starting count.
        EXPECT_GT(m.FaceCount(), 2 * n * n);
        EXPECT_EQ(left, right) << centre.x << ", " << centre.y;
    }
}

TEST_F(RefineOptions, AutoPolishMovesNewVerticesAlongTheirNormals)
{
    DynaMesh flat, curved;
    MakeDynaGrid(flat, 3, 3);
    m_Options[OPT_AUTO_POLISH] = 1;
    flat.SplitEdges(Everything);
    EXPECT_EQ(CheckDyna(flat, {true, true}), "");
    for (int32_t i = 0; i < flat.VertexCount(); ++i)
        EXPECT_NEAR(flat.V(i).pos.z, 0.0f, 1e-6f) << "a flat grid stays flat";
    MakeDynaSphere(curved, 8, 12);
    curved.SplitEdges(Everything);
    EXPECT_EQ(CheckDyna(curved, {true, true}), "");
    // Polished midpoints move out toward the sphere they were cut from.
    float inner = 0;
    // Keeps the greatest depth below the unit sphere. The midpoint of a chord lies inside the
    // sphere, so unpolished splits leave a clear gap.
    for (int32_t i = 0; i < curved.VertexCount(); ++i)
        inner = std::max(inner, 1.0f - curved.V(i).pos.Length());
    // Has to be off before the second sphere is split, since that one is the unpolished measure to
    // compare with.
    m_Options[OPT_AUTO_POLISH] = 0;
    DynaMesh plain;
    MakeDynaSphere(plain, 8, 12);
    plain.SplitEdges(Everything);
    float plainInner = 0;
    for (int32_t i = 0; i < plain.VertexCount(); ++i)
        plainInner = std::max(plainInner, 1.0f - plain.V(i).pos.Length());
    EXPECT_LT(inner, plainInner);
}

TEST_F(RefineOptions, DivideRelaxAtRefinesAroundThePoint)
{
    DynaMesh m;
    MakeDynaGrid(m, 6, 6);
    GetWarpCursor()->size = 1.0f;
    int32_t before = m.FaceCount();
    // Unlike the DivideSphere tests, this one neither builds an index nor marks a region first; it
    // passes just a point, with the cursor size set beforehand.
    m.DivideRelaxAt(CVec3(3, 3, 0));
    EXPECT_GT(m.FaceCount(), before);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    // Index 49 is the first new vertex after the grid's 7 x 7.
    for (int32_t i = 49; i < m.VertexCount(); ++i)
        EXPECT_LT(Distance(m.V(i).pos, CVec3(3, 3, 0)), 1.2f + 1.5f);
}
