#include "MeshTestUtil.h"
#include "exchange/CMisc.h"
#include "mesh/SpatialVisitor.h"
#include "mesh/SpatialVisitorPill.h"
#include "mesh/TriangleDistance.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {
void ExpectVec(const CVec3& a, const CVec3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A row of nx unit quads centred on x = 0, indexed.
void MakeCentredRow(QuadMesh& m, int nx)
{
    MakeGrid(m, nx, 1);
    for (int i = 0; i < m.VertexCount(); ++i)
        m.m_Points[i].pos.x -= nx * 0.5f;
    m.RebuildSpatialIndex();
}

// The visitors read the option flags of the "Misc" object.
class VisitorOptions : public ::testing::Test
{
protected:
    void Mirror(bool on) { m_Misc.SetOption(OPT_MIRROR_SCULPT_BRUSHES, on ? 1 : 0); }
    CMisc m_Misc;
};
} // namespace

TEST(TriangleDistance, ClosestPointOnTriangleRegions)
{
    const CVec3 a(0, 0, 0), b(2, 0, 0), c(0, 2, 0);
    struct Case
    {
        CVec3 p, want;
    } cases[] = {
        {{0.5f, 0.5f, 3}, {0.5f, 0.5f, 0}}, // above the inside: orthogonal projection
        {{-1, -1, 0}, {0, 0, 0}},           // beyond A
        {{4, -1, 1}, {2, 0, 0}},            // beyond B, away from the triangle
        {{-1, 5, 0}, {0, 2, 0}},            // beyond C
        {{1, -3, 0}, {1, 0, 0}},            // outside edge AB
        {{2, 2, 0}, {1, 1, 0}},             // outside edge BC
        {{-2, 1, -1}, {0, 1, 0}},           // outside edge CA
    };
    for (const Case& k : cases) {
        CVec3 q;
        ClosestPointOnTriangle(q, k.p, a, b, c);
        ExpectVec(q, k.want);
    }
    CVec3 q;
    ClosestPointOnTriangle(q, CVec3(1, 1, 1), a, a, a); // degenerate: no NaN
    ExpectVec(q, a);
    EXPECT_NEAR(PointTriangleDistance(CVec3(0.5f, 0.5f, 3), a, b, c), 3.0f, 1e-6f);
    EXPECT_NEAR(TriangleAreaSquaredTimesFour(a, b, c), 16.0f, 1e-6f);
}

TEST(TriangleDistance, SegmentSegmentDistances)
{
    struct Case
    {
        CVec3 p0, p1, q0, q1;
        float d2;
    } cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0.5f, -1, 1}, {0.5f, 1, 1}, 1.0f},  // crossing, 1 apart
        {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {1, 2, 0}, 4.0f},         // parallel, overlapping
        {{0, 0, 0}, {1, 0, 0}, {3, 1, 0}, {5, 1, 0}, 5.0f},         // parallel, apart
        {{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {-1, 3, 0}, 9.0f},        // antiparallel
        // Lines meet beyond both segments: end P1 lies nearest to the inside
        // of Q, at (4.4, 1.2), not to its end Q0.
        {{0, 0, 0}, {4, 0, 0}, {5, 1, 0}, {2, 2, 0}, 1.6f},
        {{5, 1, 0}, {2, 2, 0}, {0, 0, 0}, {4, 0, 0}, 1.6f},
        {{0, 0, 0}, {0, 0, 0}, {-1, 2, 0}, {1, 2, 0}, 4.0f},        // a point against a segment
        {{0, 0, 0}, {0, 0, 0}, {3, 4, 0}, {3, 4, 0}, 25.0f},        // two points
    };
    for (const Case& k : cases) {
        float d2 = SegmentSegmentDistanceSquared(k.p0, k.p1, k.q0, k.q1);
        EXPECT_NEAR(d2, k.d2, 1e-5f) << k.q0.x << "," << k.q0.y;
    }
}

TEST(TriangleDistance, SegmentAcrossTheMiddleMeasuresToTheNearestEdge)
{
    const CVec3 a(-10, -10, 0), b(10, -10, 0), c(0, 10, 0);
    // Nearest edge CA (2x - y + 10 = 0): 12 / sqrt(5) away, although the
    // segment pierces the triangle.
    float d2 = SegmentTriangleEdgesDistanceSquared(CVec3(0, -2, -1), CVec3(0, -2, 1), a, b, c);
    EXPECT_NEAR(d2, 144.0f / 5.0f, 1e-3f);
    float got;
    EXPECT_FALSE(SegmentTriangleWithin(CVec3(0, -2, -1), CVec3(0, -2, 1), 5.3f, a, b, c, &got));
    EXPECT_TRUE(SegmentTriangleWithin(CVec3(0, -2, -1), CVec3(0, -2, 1), 5.4f, a, b, c, &got));
}

TEST_F(VisitorOptions, SphereMarksFacesWithDistanceAndNeighbours)
{
    QuadMesh m;
    MakeGrid(m, 4, 1); // faces 0..3 along x
    m.RebuildSpatialIndex();
    m.MarkFacesByVisitor(m.SphereQuery(CVec3(0.5f, 0.5f, 0.3f), 0.4f));
    EXPECT_EQ(m.m_Faces[0].flags, 3);
    EXPECT_NEAR(m.m_Faces[0].queryDist, 0.3f, 1e-6f);
    EXPECT_EQ(m.m_Faces[1].flags, 2); // shares the touched vertices 1 and 6
    EXPECT_EQ(m.m_Faces[2].flags, 0);
    EXPECT_EQ(m.m_Points[0].flags, 1);
    EXPECT_EQ(m.m_Points[2].flags, 0);
}

TEST_F(VisitorOptions, MirroredSphereMarksBothSidesAndKeepsTheRealCentre)
{
    QuadMesh m;
    MakeCentredRow(m, 6); // x from -3 to 3
    Mirror(true);
    SpatialVisitorBase* v = m.SphereQuery(CVec3(2.5f, 0.5f, 0.1f), 0.2f);
    m.MarkFacesByVisitor(v);
    EXPECT_EQ(m.m_Faces[5].flags, 3);
    EXPECT_EQ(m.m_Faces[0].flags, 3);
    EXPECT_EQ(m.m_Faces[2].flags, 0);
    // Distances after the run measure from the real centre.
    EXPECT_NEAR(v->DistanceToTriangle(CVec3(2, 0, 0), CVec3(3, 0, 0), CVec3(3, 1, 0)), 0.1f, 1e-6f);
    EXPECT_EQ(static_cast<SpatialVisitor*>(v)->m_Centre.x, 2.5f);
    Mirror(false);
}

TEST_F(VisitorOptions, FaceReachedByBothPassesKeepsTheMirroredDistance)
{
    QuadMesh m;
    MakeCentredRow(m, 2); // x from -1 to 1
    Mirror(true);
    m.MarkFacesByVisitor(m.SphereQuery(CVec3(0.2f, 0.5f, 0.5f), 0.6f));
    // Real pass: 0.5 away (above face 1, 0.2 from the edge of face 0: sqrt(0.2² + 0.5²));
    // mirrored pass at x = -0.2 measures 0.5 to face 0.
    EXPECT_NEAR(m.m_Faces[0].queryDist, 0.5f, 1e-6f);
    EXPECT_NEAR(m.m_Faces[1].queryDist, std::sqrt(0.04f + 0.25f), 1e-6f);
}

TEST_F(VisitorOptions, PillMarksAlongTheSegmentAndDegeneratesToASphere)
{
    QuadMesh m;
    MakeGrid(m, 6, 1);
    m.RebuildSpatialIndex();
    SpatialVisitorBase* pill = m.PillQuery(CVec3(0.5f, -0.5f, 0), CVec3(3.5f, -0.5f, 0), 0.6f);
    EXPECT_NE(dynamic_cast<SpatialVisitorPill*>(pill), nullptr);
    m.MarkFacesByVisitor(pill);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(m.m_Faces[f].flags & 1, f <= 3 ? 1 : 0) << f;
    SpatialVisitorBase* sphere = m.PillQuery(CVec3(1, 1, 1), CVec3(1, 1, 1.00001f), 0.5f);
    EXPECT_NE(dynamic_cast<SpatialVisitor*>(sphere), nullptr);
    EXPECT_EQ(static_cast<SpatialVisitor*>(sphere)->m_Centre, CVec3(1, 1, 1));
}

TEST_F(VisitorOptions, RegionQueryWithoutAnIndexMarksNothing)
{
    QuadMesh m;
    MakeGrid(m, 2, 2);
    m.MarkFacesByVisitor(m.SphereQuery(CVec3(1, 1, 0), 5));
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ(m.m_Faces[f].flags, 0);
}

TEST(RayPick, NearestHitAndMisses)
{
    QuadMesh m;
    MakeGrid(m, 2, 2);
    int32_t a = m.AddPoint(CVec3(0, 0, 1));
    int32_t b = m.AddPoint(CVec3(2, 0, 1));
    int32_t c = m.AddPoint(CVec3(0, 2, 1));
    AddTriangle(m, a, b, c); // a second layer above the grid
    CVec3 hit(9, 9, 9);
    float dist = -1;
    EXPECT_TRUE(m.IntersectRay(CVec3(0.5f, 0.5f, 5), CVec3(0, 0, -3), &hit, &dist));
    EXPECT_NEAR(dist, 4.0f, 1e-5f);
    ExpectVec(hit, CVec3(0.5f, 0.5f, 1));
    // From below, the grid is nearer.
    EXPECT_TRUE(m.IntersectRay(CVec3(0.5f, 0.5f, -2), CVec3(0, 0, 1), &hit, &dist));
    EXPECT_NEAR(dist, 2.0f, 1e-5f);
    // A ray starting on a face does not hit it.
    EXPECT_TRUE(m.IntersectRay(CVec3(0.5f, 0.5f, 0), CVec3(0, 0, 1), &hit, &dist));
    EXPECT_NEAR(dist, 1.0f, 1e-5f);
    EXPECT_FALSE(m.IntersectRay(CVec3(1.5f, 1.5f, 1), CVec3(0, 0, 1), &hit, &dist));
    // A miss leaves the outputs alone.
    hit = CVec3(7, 7, 7);
    EXPECT_FALSE(m.IntersectRay(CVec3(5, 5, 5), CVec3(0, 0, -1), &hit, &dist));
    EXPECT_EQ(hit, CVec3(7, 7, 7));
}

TEST(RayPick, HitsBeyondTheSearchStartAreNotReported)
{
    QuadMesh m;
    MakeGrid(m, 1, 1, 1e7f);
    CVec3 hit;
    float dist;
    EXPECT_FALSE(m.IntersectRay(CVec3(5e6f, 5e6f, 2e14f), CVec3(0, 0, -1), &hit, &dist));
    EXPECT_TRUE(m.IntersectRay(CVec3(5e6f, 5e6f, 5e13f), CVec3(0, 0, -1), &hit, &dist));
    EXPECT_NEAR(dist, 5e13f, 1e8f);
}

TEST(RayPick, TextureCoordinateComesFromTheHitTriangle)
{
    QuadMesh m;
    MakeGrid(m, 1, 1); // UV = xy of each point
    for (int i = 0; i < 4; ++i)
        m.m_UVPoints[i].u *= 0.5f; // u = x / 2
    CVec3 hit;
    float dist, uv[2] = {-1, -1}, stretch = -1;
    // (0.2, 0.8) lies in the second triangle (0, 2, 3).
    EXPECT_TRUE(m.IntersectRay2D(CVec3(0.2f, 0.8f, 1), CVec3(0, 0, -1), &hit, &dist, uv, &stretch));
    EXPECT_NEAR(uv[0], 0.1f, 1e-5f);
    EXPECT_NEAR(uv[1], 0.8f, 1e-5f);
    float uvPerimeter = std::sqrt(0.25f + 1) + 0.5f + 1;
    EXPECT_NEAR(stretch, uvPerimeter / (2 + std::sqrt(2.0f)), 1e-5f);
    // A miss still writes the coordinate (0, 0).
    EXPECT_FALSE(m.IntersectRay2D(CVec3(5, 5, 1), CVec3(0, 0, -1), &hit, &dist, uv, nullptr));
    EXPECT_EQ(uv[0], 0.0f);
    EXPECT_EQ(uv[1], 0.0f);
}

TEST_F(VisitorOptions, RegionMarksMatchABruteForcePass)
{
    QuadMesh m;
    MakeRandomTriangles(m, 3000, 11, 0.4f);
    m.RebuildSpatialIndex();
    struct Query
    {
        CVec3 p0, p1;
        float r;
    } queries[] = {
        {{0, 0, 0}, {0, 0, 0}, 2.0f},
        {{-5, 2, 1}, {5, -2, 1}, 1.0f},
        {{8, 8, 8}, {9, 9, 9}, 3.0f},
        {{-10, -10, -10}, {10, 10, 10}, 0.5f},
    };
    for (const Query& q : queries) {
        bool pill = !(q.p0 == q.p1);
        m.MarkFacesByVisitor(pill ? m.PillQuery(q.p0, q.p1, q.r) : m.SphereQuery(q.p0, q.r));
        int marked = 0;
        for (int32_t f = 0; f < m.FaceCount(); ++f) {
            const QFace& face = m.m_Faces[f];
            const CVec3 &a = m.m_Points[face.v[0]].pos, &b = m.m_Points[face.v[1]].pos, &c = m.m_Points[face.v[2]].pos;
            float d2;
            bool want = pill ? SegmentTriangleEdgesDistanceSquared(q.p0, q.p1, a, b, c) < q.r * q.r
                             : PointTriangleWithin(q.p0, q.r, a, b, c, nullptr, &d2);
            ASSERT_EQ((face.flags & 1) != 0, want) << "face " << f;
            marked += want;
        }
        EXPECT_GT(marked, 0);
    }
}
