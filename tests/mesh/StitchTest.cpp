#include "MeshTestUtil.h"
#include "mesh/BevelledStitch.h"
#include <cmath>
#include <string>
#include <gtest/gtest.h>

namespace {
// Adds a unit square at height z (corners from index base), facing +z or -z.
void AddSquare(QuadMesh& m, float x, float z, bool up)
{
    int32_t b = m.VertexCount();
    m.AddPoint(CVec3(x, 0, z));
    m.AddPoint(CVec3(x + 1, 0, z));
    m.AddPoint(CVec3(x + 1, 1, z));
    m.AddPoint(CVec3(x, 1, z));
    if (up)
        m.AddQuad(b, b + 1, b + 2, b + 3);
    else
        m.AddQuad(b, b + 3, b + 2, b + 1);
}

void ExpectValidFaces(QuadMesh& m)
{
    for (int32_t f = 0; f < m.FaceCount(); ++f)
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(m.m_Faces[f].v[k], 0);
            EXPECT_LT(m.m_Faces[f].v[k], m.VertexCount());
        }
}
} // namespace

TEST(BevelledStitch, TwoFacingSquaresCloseIntoATube)
{
    QuadMesh m;
    AddSquare(m, 0, 0, true);
    AddSquare(m, 0, 1, false);
    m.ComputeNormals(nullptr, true);
    m.m_Colours.SetSize(8);
    BevelledStitch(m);
    // Four merged steps of four quads each; one rim point per loop vertex and
    // one middle point per chain.
    EXPECT_EQ(m.FaceCount(), 2 + 16);
    ASSERT_EQ(m.VertexCount(), 8 + 8 + 4);
    EXPECT_EQ(m.m_Colours.count, 0);
    EXPECT_EQ(m.m_MaskActive, 1);
    EXPECT_EQ(m.m_UVPoints.count, m.VertexCount());
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(m.m_Points[i].mask, 0.0f);
    for (int32_t i = 8; i < 20; ++i) {
        EXPECT_EQ(m.m_Points[i].mask, 1.0f);
        EXPECT_EQ(m.m_Points[i].normal, CVec3(0, 0, -1));
    }
    // The first chain runs from corner 0 to corner 4 above it, bevelled
    // outward by g = 0.05 at both rims.
    const float q = 0.25f * 0.05f * std::sqrt(0.5f);
    ExpectNear(m.m_Points[8].pos, CVec3(-q, -q, 0));
    ExpectNear(m.m_Points[9].pos, CVec3(-2 * q, -2 * q, 0.5f));
    ExpectNear(m.m_Points[10].pos, CVec3(-q, -q, 1));
    // The first emitted quad joins chain (1, 7) to chain (0, 4), as made.
    const QFace& f = m.m_Faces[2];
    EXPECT_EQ(f.v[0], 1);
    EXPECT_EQ(f.v[1], 0);
    EXPECT_EQ(f.v[2], 8);
    EXPECT_EQ(f.v[3], 11);
    // Closed: no boundary loop is left.
    std::vector<BoundaryLoop> loops;
    EXPECT_FALSE(FindBoundaryLoops(m, loops));
    ExpectValidFaces(m);
}

TEST(BevelledStitch, ThirdLoopStaysOpen)
{
    QuadMesh m;
    AddSquare(m, 0, 0, true);
    AddSquare(m, 0, 1, false);
    AddSquare(m, 10, 0, true);
    m.ComputeNormals(nullptr, true);
    std::vector<BoundaryLoop> before;
    ASSERT_TRUE(FindBoundaryLoops(m, before));
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(before[0].vertices, (std::vector<int32_t>{0, 1, 2, 3}));
    ExpectNear(before[2].centre, CVec3(10.5f, 0.5f, 0));
    BevelledStitch(m);
    std::vector<BoundaryLoop> after;
    ASSERT_TRUE(FindBoundaryLoops(m, after));
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].vertices, (std::vector<int32_t>{8, 9, 10, 11}));
}

TEST(BevelledStitch, CloseLoopsGetASmallerBevel)
{
    QuadMesh m;
    AddSquare(m, 0, 0, true);
    AddSquare(m, 0, 0.02f, false);
    m.ComputeNormals(nullptr, true);
    BevelledStitch(m);
    // g = 0.5 × 0.02: the first rim point sits 0.25 g out from corner 0.
    const float q = 0.25f * 0.01f * std::sqrt(0.5f);
    ExpectNear(m.m_Points[8].pos, CVec3(-q, -q, 0));
    ExpectNear(m.m_Points[9].pos, CVec3(-2 * q, -2 * q, 0.01f));
}

TEST(BevelledStitch, OneHoleOrNoneChangesNoTopology)
{
    QuadMesh cube;
    MakeCube(cube);
    cube.m_Points[3].mask = 0.7f;
    cube.m_Colours.SetSize(8);
    BevelledStitch(cube);
    EXPECT_EQ(cube.VertexCount(), 8);
    EXPECT_EQ(cube.FaceCount(), 6);
    EXPECT_EQ(cube.m_Colours.count, 0);
    EXPECT_EQ(cube.m_Points[3].mask, 0.0f);

    QuadMesh single;
    AddSquare(single, 0, 0, true);
    BevelledStitch(single);
    EXPECT_EQ(single.VertexCount(), 4);
    EXPECT_EQ(single.FaceCount(), 1);
}

TEST(BevelledStitch, ShortAndBrokenBoundariesAreNotLoops)
{
    QuadMesh m;
    for (int i = 0; i < 6; ++i)
        m.AddPoint(CVec3(float(i), float(i % 2), 0));
    // A face with two distinct corners, one whose corners coincide, and a NaN point.
    AddTriangle(m, 0, 1, 1);
    AddTriangle(m, 2, 2, 2);
    m.m_Points[5].pos.x = std::nanf("");
    AddTriangle(m, 3, 4, 5);
    AddTriangle(m, 4, 3, 0);
    std::vector<BoundaryLoop> loops;
    FindBoundaryLoops(m, loops);
    for (const BoundaryLoop& loop : loops)
        EXPECT_GE(loop.vertices.size(), 3u);
    BevelledStitch(m);
    ExpectValidFaces(m);
    QuadMesh empty;
    BevelledStitch(empty);
    EXPECT_EQ(empty.FaceCount(), 0);
    BoundaryLoop none, other;
    BridgeLoops(empty, none, other);
    EXPECT_EQ(empty.VertexCount(), 0);
}

TEST(BevelledStitch, LongLoopAgainstASmallOneStillCloses)
{
    // Loop A of 16 corners around a long thin strip; loop B a small square
    // below its start. The diagonal test keeps preferring A and its runs are
    // cut; the zip still walks both loops once round.
    QuadMesh m;
    for (int i = 0; i < 8; ++i)
        m.AddPoint(CVec3(float(i) * 0.1f, 0, 0));
    for (int i = 0; i < 8; ++i)
        m.AddPoint(CVec3(float(7 - i) * 0.1f, 0.1f, 0));
    for (int i = 0; i < 7; ++i)
        m.AddQuad(i, i + 1, 14 - i, 15 - i);
    AddSquare(m, 0, -1, false);
    m.ComputeNormals(nullptr, true);
    int32_t before = m.FaceCount();
    BevelledStitch(m);
    ExpectValidFaces(m);
    EXPECT_GT(m.FaceCount(), before);
    std::vector<BoundaryLoop> loops;
    EXPECT_FALSE(FindBoundaryLoops(m, loops));
}

namespace {
// The loop each of the first n zip steps walks along.
std::string StepLoops(QuadMesh& m, int n)
{
    std::vector<BoundaryLoop> loops;
    EXPECT_TRUE(FindBoundaryLoops(m, loops));
    EXPECT_EQ(loops.size(), 2u);
    LoopStitcher stitcher(m, loops[0], loops[1]);
    std::string out;
    int32_t step[4];
    while (int(out.size()) < n && stitcher.NextStitchStep(step))
        out += step[2] == step[3] ? 'A' : 'B';
    return out;
}

// A strip loop of 16 corners from the origin along +x (loop A).
void AddStrip(QuadMesh& m)
{
    for (int i = 0; i < 8; ++i)
        m.AddPoint(CVec3(float(i) * 0.1f, 0, 0));
    for (int i = 0; i < 8; ++i)
        m.AddPoint(CVec3(float(7 - i) * 0.1f, 0.1f, 0));
    for (int i = 0; i < 7; ++i)
        m.AddQuad(i, i + 1, 14 - i, 15 - i);
}
} // namespace

TEST(BevelledStitch, RunLimitCutsLongRuns)
{
    // Loop B a large square below the strip's start: the diagonal test
    // keeps choosing A, and the fifth step is forced to B.
    QuadMesh big;
    AddStrip(big);
    int32_t b = big.VertexCount();
    big.AddPoint(CVec3(-0.5f, -0.5f, -1));
    big.AddPoint(CVec3(4.5f, -0.5f, -1));
    big.AddPoint(CVec3(4.5f, 4.5f, -1));
    big.AddPoint(CVec3(-0.5f, 4.5f, -1));
    big.AddQuad(b, b + 1, b + 2, b + 3);
    EXPECT_EQ(StepLoops(big, 6), "AAAABA");

    // Loop B a tiny square far to the left: the test keeps choosing B, and
    // since the fresh state counts as a choice of B, the fourth is forced.
    QuadMesh tiny;
    AddStrip(tiny);
    b = tiny.VertexCount();
    tiny.AddPoint(CVec3(-20, 0, 0));
    tiny.AddPoint(CVec3(-20, 0.01f, 0));
    tiny.AddPoint(CVec3(-20.01f, 0.01f, 0));
    tiny.AddPoint(CVec3(-20.01f, 0, 0));
    tiny.AddQuad(b, b + 1, b + 2, b + 3);
    EXPECT_EQ(StepLoops(tiny, 5), "BBBAB");
}
