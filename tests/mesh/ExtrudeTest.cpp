/*
 * Checks mesh extrusion through exact vertex and face counts, face indices and positions on a
 * small grid, then tests ring building directly. The fixture gives its tests a grid of 16 points
 * and a camera; a test sets mask weights, extrudes, and reads the mesh back. Extrusion runs along
 * the camera's view direction, which is not passed as an argument, so the camera object has to be
 * alive during the call. Point (i, j) has index j * 4 + i, which is what the literal indices rely
 * on.
 */
#include "MeshTestUtil.h"
#include "MainViewCamera.h"
#include "mesh/QuadRings.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {
// The main camera looks along +z.
std::unique_ptr<MainViewCamera> CameraAlongZ()
{
    // The eye at z = -10 looking at the origin gives the direction (0, 0, 1), so a positive
    // distance raises points in z by exactly that distance.
    return std::make_unique<MainViewCamera>(CVec3(0, 0, -10), CVec3(0, 0, 0));
}

// A 3 × 3 grid with normals +z; the mask selects the given points.
class ExtrudeGrid : public ::testing::Test
{
protected:
    QuadMesh m;
    void SetUp() override
    {
        camera = CameraAlongZ();
        MakeGrid(m, 3, 3);
        m.ComputeNormals(nullptr, true);
        // Start from an empty mask, so that only the points a test names are extruded.
        for (int32_t i = 0; i < m.VertexCount(); ++i)
            m.m_Points[i].mask = 0;
    }
    // Owned by the fixture so that it lasts for the whole test; resetting it gives the case
    // without a camera.
    std::unique_ptr<MainViewCamera> camera;
    void Mask(std::initializer_list<int32_t> points)
    {
        for (int32_t p : points)
            m.m_Points[p].mask = 1;
    }
};
} // namespace

TEST_F(ExtrudeGrid, SingleQuadGrowsAWallOfSevenRings)
{
    // Points 5, 6, 10 and 9 are the corners of face 4, the centre quad. Each is on the border of
    // the masked area and gains seven new vertices, so 16 + 28 = 44 vertices, and four walls of
    // seven quads give 9 + 28 = 37 faces.
    Mask({5, 6, 9, 10});
    m.Extrude(2, 0.1f, false);
    ASSERT_EQ(m.VertexCount(), 16 + 4 * 7);
    ASSERT_EQ(m.FaceCount(), 9 + 4 * 7);
    EXPECT_EQ(m.m_TriangleCount, 2 * (9 + 28));
    EXPECT_EQ(m.m_UVPoints.count, m.VertexCount());
    // Rings in the order the border edges (5,6) (6,10) (9,5) (10,9) meet
    // their vertices: 5, 6, 10, 9.
    const int32_t feet[4][2] = {{5, 22}, {6, 29}, {10, 36}, {9, 43}};
    // The eight faces around the quad now use the foot of the wall.
    for (int32_t f = 0; f < 9; ++f) {
        // Face 4 is the extruded quad itself: it becomes the cap and keeps the original points.
        if (f == 4)
            continue;
        for (int k = 0; k < 4; ++k)
            for (const auto& pair : feet)
                EXPECT_NE(m.m_Faces[f].v[k], pair[0]) << "face " << f;
    }
    // Face 0 had corners 0, 1, 5, 4, so its third corner changes from 5 to 22, the last vertex of
    // the ring of 5. In the same way the first corner of face 8 changes from 10 to 36.
    EXPECT_EQ(m.m_Faces[0].v[2], 22);
    EXPECT_EQ(m.m_Faces[8].v[0], 36);
    const QFace& cap = m.m_Faces[4];
    EXPECT_EQ(cap.v[0], 5);
    EXPECT_EQ(cap.v[1], 6);
    // The first wall quad joins step 0 and 1 of vertices 5 and 6, turned to
    // start at its smallest index.
    const QFace& wall = m.m_Faces[9];
    EXPECT_EQ(wall.v[0], 5);
    EXPECT_EQ(wall.v[1], 16);
    EXPECT_EQ(wall.v[2], 23);
    EXPECT_EQ(wall.v[3], 6);

    // The bevel profile at corner 5 = (1, 1, 0): its side points away from
    // the quad at 45 degrees.
    const float s = 0.1f / std::sqrt(2.0f);
    // Entry 0 is the original vertex, now on the cap, and entries 1 to 7 are its copies 16 to 22
    // on the way down. With s about 0.0707, the cap corner moves inwards to 1.0707, the wall runs
    // straight from z = 1.9 to 0.1, and the foot spreads outwards to 0.9293.
    const CVec3 expect[8] = {CVec3(1 + s, 1 + s, 2),         CVec3(1 + s / 2, 1 + s / 2, 2),
                             CVec3(1, 1, 1.95f),             CVec3(1, 1, 1.9f),
                             CVec3(1, 1, 0.1f),              CVec3(1, 1, 0.05f),
                             CVec3(1 - s / 2, 1 - s / 2, 0), CVec3(1 - s, 1 - s, 0)};
    for (int i = 0; i < 8; ++i)
        ExpectNear(m.m_Points[i == 0 ? 5 : 15 + i].pos, expect[i]);
    // Corner 10 = (2, 2, 0) mirrors it.
    ExpectNear(m.m_Points[10].pos, CVec3(2 - s, 2 - s, 2));
    ExpectNear(m.m_Points[36].pos, CVec3(2 + s, 2 + s, 0));
    // Points off the quad stay.
    ExpectNear(m.m_Points[0].pos, CVec3(0, 0, 0));
    ExpectNear(m.m_Points[15].pos, CVec3(3, 3, 0));
    // Every face index is a point.
    for (int32_t f = 0; f < m.FaceCount(); ++f)
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(m.m_Faces[f].v[k], 0);
            EXPECT_LT(m.m_Faces[f].v[k], m.VertexCount());
        }
}

TEST_F(ExtrudeGrid, NothingMaskedOnlyRebuildsUVPoints)
{
    // Clear the count first, so that 18 (two for each of nine quads) can only come from a recount
    // inside Extrude.
    m.m_TriangleCount = 0;
    m.Extrude(2, 0.1f, false);
    EXPECT_EQ(m.VertexCount(), 16);
    EXPECT_EQ(m.FaceCount(), 9);
    EXPECT_EQ(m.m_TriangleCount, 18);
    for (int32_t i = 0; i < 16; ++i)
        EXPECT_EQ(m.m_Points[i].pos.z, 0.0f);
}

TEST_F(ExtrudeGrid, ClosedMeshFullyMaskedMovesWhole)
{
    // The fixture's grid is not used here, only its camera. A closed mesh that is fully masked has
    // no border edge, so no vertices or faces are added.
    QuadMesh cube;
    MakeCube(cube);
    for (int32_t i = 0; i < 8; ++i)
        cube.m_Points[i].mask = 1;
    cube.Extrude(0.5f, 0.1f, false);
    EXPECT_EQ(cube.VertexCount(), 8);
    EXPECT_EQ(cube.FaceCount(), 6);
    // Bit 2 of the index tells the cube's lower points from its upper ones: 0 to 3 go from z = 0
    // to 0.5, and 4 to 7 from 1 to 1.5.
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(cube.m_Points[i].pos.z, float((i >> 2) & 1) + 0.5f);
}

TEST_F(ExtrudeGrid, OpenMeshFullyMaskedWallsItsOuterBorder)
{
    for (int32_t i = 0; i < 16; ++i)
        m.m_Points[i].mask = 1;
    m.Extrude(0.5f, 0.1f, false);
    // Twelve outer border vertices, seven steps each.
    EXPECT_EQ(m.VertexCount(), 16 + 12 * 7);
    EXPECT_EQ(m.FaceCount(), 9 + 12 * 7);
    // The inner points ride on the cap; the feet stay on the ground.
    EXPECT_FLOAT_EQ(m.m_Points[5].pos.z, 0.5f);
    // New vertices come in runs of seven per border vertex, so a remainder of 6 picks the last of
    // each run, the foot: 22, 29, 36 and so on.
    for (int32_t i = 16; i < m.VertexCount(); ++i)
        if ((i - 16) % 7 == 6) {
            EXPECT_FLOAT_EQ(m.m_Points[i].pos.z, 0.0f) << i;
        }
}

TEST_F(ExtrudeGrid, InvertAndNegativeDistanceAgree)
{
    QuadMesh other;
    Mask({5, 6, 9, 10});
    // Copy before extruding, so that both meshes start from the same points and mask.
    other = m;
    m.Extrude(0.2f, 0.05f, true);
    other.Extrude(-0.2f, 0.05f, false);
    ASSERT_EQ(m.VertexCount(), other.VertexCount());
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        EXPECT_EQ(m.m_Points[i].pos, other.m_Points[i].pos) << i;
    EXPECT_FLOAT_EQ(m.m_Points[5].pos.z, -0.2f);
}

TEST_F(ExtrudeGrid, LoneMaskedVertexMovesWithoutARing)
{
    // One masked corner leaves no face fully masked, so there is no border to build a wall on. The
    // point just moves up and stretches the faces around it.
    Mask({5});
    m.Extrude(1, 0.1f, false);
    EXPECT_EQ(m.VertexCount(), 16);
    EXPECT_EQ(m.FaceCount(), 9);
    ExpectNear(m.m_Points[5].pos, CVec3(1, 1, 1));
    ExpectNear(m.m_Points[6].pos, CVec3(2, 1, 0));
}

TEST_F(ExtrudeGrid, ZeroBevelStacksTheRings)
{
    // Without a bevel nothing shifts sideways: copies 16 to 18 coincide with the cap corner and 19
    // to 22 with the old position, yet all seven are still created.
    Mask({5, 6, 9, 10});
    m.Extrude(1, 0, false);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(m.m_Points[15 + i].pos, m.m_Points[5].pos);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(m.m_Points[15 + i].pos, CVec3(1, 1, 0));
}

TEST_F(ExtrudeGrid, ColoursKeepOnePerPoint)
{
    m.m_Colours.SetSize(m.VertexCount());
    // Each colour carries its point index in the low bits, so a copied colour shows which vertex
    // it came from.
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.m_Colours[i] = 0xFF000000u | DWORD(i);
    Mask({5, 6, 9, 10});
    m.Extrude(1, 0.1f, false);
    ASSERT_EQ(m.m_Colours.count, m.VertexCount());
    EXPECT_EQ(m.m_Colours[3], 0xFF000003u);
    // Ring copies take their border vertex's colour.
    for (int i = 16; i < 23; ++i)
        EXPECT_EQ(m.m_Colours[i], 0xFF000005u);
    EXPECT_EQ(m.m_Colours[43], 0xFF000009u);
}

TEST_F(ExtrudeGrid, WithoutACameraNothingMoves)
{
    // The view direction is then zero. The walls are still built, giving 44 vertices, but with no
    // height.
    camera.reset();
    EXPECT_EQ(ViewDirection(), CVec3(0, 0, 0));
    Mask({5, 6, 9, 10});
    m.Extrude(1, 0, false);
    EXPECT_EQ(m.VertexCount(), 44);
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        EXPECT_EQ(m.m_Points[i].pos.z, 0.0f);
}

TEST(RingMachinery, RightAngleCornerGetsTheBisector)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    m.ComputeNormals(nullptr, true);
    MeshEdgeSet edges;
    CollectAllEdges(m, &edges);
    RingMap rings;
    // With four steps a ring is the original vertex plus three new ones: vertex 0 owns 4, 5 and 6,
    // so step 2 is vertex 5. The edges at corner 0 run along (0, -1, 0) and (1, 0, 0), which
    // average to (h, -h, 0); its cross product with the +z normal is the side, pointing away from
    // the quad.
    BuildRings(m, edges, rings, 4, true, nullptr);
    ASSERT_EQ(rings.size(), 4u);
    const RingRecord& r = rings.at(0);
    EXPECT_EQ(r.edgeCount, 2);
    const float h = std::sqrt(0.5f);
    ExpectNear(r.edgeDir, CVec3(h, -h, 0));
    ExpectNear(r.side, CVec3(-h, -h, 0));
    EXPECT_EQ(r.firstNew, 4);
    EXPECT_EQ(r.last, 6);
    EXPECT_EQ(RingVertex(r, 0, 4), 0);
    EXPECT_EQ(RingVertex(r, 2, 4), 5);
    // Only the last vertex of the ring is unmasked; the one before it still counts as selected.
    EXPECT_EQ(m.m_Points[6].mask, 0.0f);
    EXPECT_EQ(m.m_Points[5].mask, 1.0f);
}

TEST(RingMachinery, EmptyAndDegenerateMeshesAreLeftAlone)
{
    const auto camera = CameraAlongZ();
    QuadMesh empty;
    empty.Extrude(1, 0.1f, false);
    EXPECT_EQ(empty.VertexCount(), 0);
    // A face whose corners coincide, masked with NaN positions around it.
    QuadMesh odd;
    odd.AddPoint(CVec3(0, 0, 0));
    odd.AddPoint(CVec3(std::nanf(""), 0, 0));
    odd.AddPoint(CVec3(0, 0, 0));
    AddTriangle(odd, 0, 1, 2);
    AddTriangle(odd, 0, 0, 0);
    for (int32_t i = 0; i < 3; ++i)
        odd.m_Points[i].mask = 1;
    odd.Extrude(1, 0.1f, false);
    // Only the indices are checked, because NaN may spread into any position computed from these
    // points.
    for (int32_t f = 0; f < odd.FaceCount(); ++f)
        for (int k = 0; k < 4; ++k)
            EXPECT_LT(odd.m_Faces[f].v[k], odd.VertexCount());
}
