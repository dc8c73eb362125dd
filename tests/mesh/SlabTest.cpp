#include "MeshTestUtil.h"
#include "curves/CPolyLine.h"
#include "mesh/RailPair.h"
#include "mesh/SlabBuilders.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {
// The outline: one counter-clockwise triangle in z = 0.
void MakeTriangle(QuadMesh& m)
{
    m.Clear();
    m.AddPoint(CVec3(0, 0, 0));
    m.AddPoint(CVec3(1, 0, 0));
    m.AddPoint(CVec3(0, 1, 0));
    AddTriangle(m, 0, 1, 2);
    m.FinishEdit();
}

CPolyLine Line(const CVec3& a, const CVec3& b)
{
    CPolyLine line;
    line.GetPoints() = {a, b};
    return line;
}

std::vector<ProfileStep> Flat(int n) { return std::vector<ProfileStep>(size_t(n), ProfileStep{0, 0}); }
} // namespace

TEST(SlabFromProfile, TriangleWithEightSteps)
{
    QuadMesh m;
    MakeTriangle(m);
    auto profile = Flat(8);
    BuildSlabFromProfile(m, CVec3(0, 0, 1), 1, profile.data(), 8, false);
    ASSERT_EQ(m.VertexCount(), 3 + 3 + 3 * 6);
    ASSERT_EQ(m.FaceCount(), 1 + 1 + 3 * 7);
    EXPECT_EQ(m.m_TriangleCount, 2 + 2 * 21);
    // Front up by the thickness, back down, the back face wound the other way.
    ExpectNear(m.m_Points[1].pos, CVec3(1, 0, 1));
    ExpectNear(m.m_Points[4].pos, CVec3(1, 0, -1));
    EXPECT_EQ(m.m_Points[4].normal, CVec3(0, 0, -1));
    const QFace& back = m.m_Faces[1];
    EXPECT_EQ(back.v[0], 4);
    EXPECT_EQ(back.v[1], 3);
    EXPECT_EQ(back.v[2], 5);
    EXPECT_EQ(back.v[3], 5);
    // Rings of 0, 1, 2 in that order; without spreading, steps 1 to 3 stay
    // on the front and steps 4 to 6 sit on the back.
    for (int r = 0; r < 3; ++r)
        for (int i = 1; i <= 6; ++i)
            EXPECT_FLOAT_EQ(m.m_Points[6 + r * 6 + i - 1].pos.z, i < 4 ? 1.0f : -1.0f) << r << " " << i;
    // The wall of edge (0, 1): its last quad (17, 11, 3, 4) reaches the
    // twins 3 and 4, turned to start at its smallest index.
    const QFace& last = m.m_Faces[2 + 6];
    EXPECT_EQ(last.v[0], 3);
    EXPECT_EQ(last.v[1], 4);
    EXPECT_EQ(last.v[2], 17);
    EXPECT_EQ(last.v[3], 11);
}

TEST(SlabFromProfile, ProfileMovesAlongSideAndDirection)
{
    QuadMesh m;
    MakeTriangle(m);
    std::vector<ProfileStep> profile = {{0, 0}, {0.1f, 0}, {0, 0.25f}, {0, 0}};
    BuildSlabFromProfile(m, CVec3(0, 0, 1), 1, profile.data(), 4, true);
    // With spreading and four steps the two new points sit on front and back.
    // Vertex 0's side vector: the unit edge sum (1, -1, 0) crossed with -z.
    const float h = std::sqrt(0.5f);
    ExpectNear(m.m_Points[6].pos, CVec3(0.1f * h, 0.1f * h, 1));
    ExpectNear(m.m_Points[7].pos, CVec3(0, 0, -1.25f));
    ExpectNear(m.m_Points[0].pos, CVec3(0, 0, 1));
}

TEST(SlabFromProfile, ThreeStepsSpreadPutsTheOnePointHalfway)
{
    QuadMesh m;
    MakeTriangle(m);
    auto profile = Flat(3);
    BuildSlabFromProfile(m, CVec3(0, 0, 1), 1, profile.data(), 3, true);
    ASSERT_EQ(m.VertexCount(), 9);
    for (int32_t i = 6; i < 9; ++i)
        EXPECT_FLOAT_EQ(m.m_Points[i].pos.z, 0.0f) << i;
}

TEST(SlabFromProfile, ColoursFollowThePoints)
{
    QuadMesh m;
    MakeTriangle(m);
    m.m_Colours.SetSize(3);
    for (int i = 0; i < 3; ++i)
        m.m_Colours[i] = 0xFF000010u + DWORD(i);
    auto profile = Flat(6);
    BuildSlabFromProfile(m, CVec3(0, 0, 1), 0.5f, profile.data(), 6, false);
    ASSERT_EQ(m.m_Colours.count, m.VertexCount());
    EXPECT_EQ(m.m_Colours[4], 0xFF000011u);
    EXPECT_EQ(m.m_Colours[6], 0xFF000010u);
    EXPECT_EQ(m.m_Colours[m.VertexCount() - 1], 0xFF000012u);
}

TEST(SlabSweep, StepDistances)
{
    const float a = 1, s = 10;
    const std::vector<std::pair<int, std::vector<float>>> cases = {
        {5, {0, 0, 1, 10, 10}},
        {6, {0, 0, 1, 9, 10, 10}},
        {8, {0, 0, 1, 3, 5, 9, 10, 10}},
    };
    for (const auto& [n, want] : cases)
        for (int i = 0; i < n; ++i)
            EXPECT_FLOAT_EQ(SweepStepDistance(i, n, a, s), want[size_t(i)]) << n << " " << i;
}

TEST(SlabSweep, AlongOneRail)
{
    QuadMesh m;
    MakeTriangle(m);
    CPolyLine line = Line(CVec3(0, 0, 0), CVec3(10, 0, 0));
    RailCurve rail(&line);
    BuildSlabAlongRail(m, 1, 20, rail, 6);
    ASSERT_EQ(m.VertexCount(), 3 + 3 + 3 * 4);
    ASSERT_EQ(m.FaceCount(), 2 + 3 * 5);
    // The rail's frame: side (0, -1, 0), up (0, 0, -1). Step 2 of vertex 1
    // sits one bevel along the rail.
    ExpectNear(m.m_Points[10 + 1].pos, CVec3(1, -1, 0));
    // Ends are offset by the bevel along the ring's side vector. Vertex 1's
    // edges run along (1, 0) and (-h, h): side = (h, h - 1) / L.
    const float h = std::sqrt(0.5f), len = std::sqrt(2 - std::sqrt(2.0f));
    const float e = 1 + h / len, g = (h - 1) / len;
    ExpectNear(m.m_Points[1].pos, CVec3(0, -e, -g));
    // The length is clamped to the rail: the twin lands at its end.
    ExpectNear(m.m_Points[4].pos, CVec3(10, -e, -g));
}

TEST(SlabSweep, BetweenTwoRails)
{
    QuadMesh m;
    MakeTriangle(m);
    CPolyLine a = Line(CVec3(0, 0, 0), CVec3(10, 0, 0));
    CPolyLine b = Line(CVec3(0, 2, 0), CVec3(10, 2, 0));
    RailPair rails(&a, &b);
    BuildSlabAlongRails(m, 1, 2, rails, 6);
    ASSERT_EQ(m.VertexCount(), 18);
    // A fraction above 1 clamps to the whole rail: the twins sit in the
    // frame at the end, x along the ribbon's normal and y across it.
    ExpectNear(m.m_Points[4].pos, CVec3(10, 0, 1));
    ExpectNear(m.m_Points[5].pos, CVec3(10, -1, 0));
    ExpectNear(m.m_Points[0].pos, CVec3(0, 0, 0));
    // Step 2 of vertex 1 is one bevel along.
    ExpectNear(m.m_Points[6 + 4 + 1].pos, CVec3(1, 0, 1));
}

TEST(SlabSweep, AlongPolylinePoints)
{
    QuadMesh m;
    MakeTriangle(m);
    int32_t c = m.VertexCount();
    MeshEdgeSet edges;
    CollectAllEdges(m, &edges);
    ThickenMesh(m, CVec3(0, 0, 1), 0);
    const CVec3 z(0, 0, 1);
    CPolyLine line;
    line.GetPoints() = {CVec3(0, 0, 0), CVec3(5, 0, 0), CVec3(5, 5, 0)};
    RailCurve rail(&line);
    const int n = line.GetCount() + 2;
    RingMap rings;
    BuildRings(m, edges, rings, n, false, &z);
    LinkRingTwins(rings, c, n);
    SweepAlongPolylinePoints(m, rings, 0, rail);
    // Step i uses polyline point clamp(i - 1): the twin of vertex 1 is at
    // the last point with the frame of the last segment (side (1, 0, 0)).
    ExpectNear(m.m_Points[4].pos, CVec3(6, 5, 0));
    // Step 2 of vertex 1 at point 1, frame of segment 1 -> 2.
    ExpectNear(m.m_Points[6 + 3 + 1].pos, CVec3(6, 0, 0));
    RailCurve none(nullptr);
    SweepAlongPolylinePoints(m, rings, 0, none);
}

TEST(SlabBuilders, EmptyOutlinesAndShortRailsAreHarmless)
{
    QuadMesh m;
    auto profile = Flat(8);
    BuildSlabFromProfile(m, CVec3(0, 0, 1), 1, profile.data(), 8, true);
    EXPECT_EQ(m.VertexCount(), 0);
    CPolyLine dot;
    dot.GetPoints() = {CVec3(1, 1, 1)};
    RailCurve rail(&dot);
    MakeTriangle(m);
    BuildSlabAlongRail(m, 0.1f, 5, rail, 6);
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        EXPECT_TRUE(std::isfinite(m.m_Points[i].pos.x) && std::isfinite(m.m_Points[i].pos.y) &&
                    std::isfinite(m.m_Points[i].pos.z));
}
