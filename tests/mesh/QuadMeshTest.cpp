/*
 * Checks how a mesh is edited: adding, deleting, pruning, flipping, splitting, appending, copying
 * and clearing, along with the render vertices made from it. Points, uv points, colours and faces
 * refer to one another by index, so an edit that removes or adds points must renumber all of them
 * together. Point flags are the shared input and output: Compact and PruneFaces read them as marks
 * for deletion, while MarkBoundaryEdges writes them. Compact, assignment and Clear must also drop
 * the spatial index, which describes the old geometry.
 */
#include "MeshTestUtil.h"
#include "mesh/MeshOctreeNode.h"
#include <cmath>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {
// Returns all four slots; a triangle shows its third corner twice.
std::vector<int32_t> Corners(const QFace& f) { return {f.v[0], f.v[1], f.v[2], f.v[3]}; }
} // namespace

// The corners are rotated, not sorted, so the winding is kept. In 5, 3, 9, 3 the first 3 leads and
// gives 3, 9, 3, 5; starting at the second 3 would give 3, 5, 3, 9.
TEST(QuadMesh, AddQuadPutsTheFirstSmallestIndexFirst)
{
    struct Case
    {
        int32_t in[4];
        std::vector<int32_t> want;
    } cases[] = {
        {{5, 3, 9, 3}, {3, 9, 3, 5}},
        {{0, 1, 2, 3}, {0, 1, 2, 3}},
        {{4, 2, 1, 7}, {1, 7, 4, 2}},
        {{9, 8, 7, 6}, {6, 9, 8, 7}},
        {{2, 2, 2, 2}, {2, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        QuadMesh m;
        m.AddQuad(c.in[0], c.in[1], c.in[2], c.in[3]);
        EXPECT_EQ(Corners(m.m_Faces[0]), c.want);
        EXPECT_EQ(m.m_Faces[0].flags, 1);
    }
}

TEST(QuadMesh, AddPointStartsWithDownNormalAndNoFlags)
{
    QuadMesh m;
    EXPECT_EQ(m.AddPoint(CVec3(1, 2, 3)), 0);
    EXPECT_EQ(m.AddPoint(CVec3(4, 5, 6)), 1);
    EXPECT_EQ(m.m_Points[1].normal, CVec3(0, 0, -1));
    EXPECT_EQ(m.m_Points[1].flags, 0);
    EXPECT_EQ(m.m_Points[1].mask, 0.0f);
}

TEST(QuadMesh, OutOfRangeIndicesRaiseInvalidArgument)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    // A 1 × 1 grid has points 0 to 3 and the single face 0, so these are the nearest indices
    // outside the range.
    EXPECT_THROW(m.Vertex(4), std::invalid_argument);
    EXPECT_THROW(m.Vertex(-1), std::invalid_argument);
    EXPECT_THROW(m.Face(1), std::invalid_argument);
    int32_t a, b, c, d;
    EXPECT_THROW(m.FaceVertices(3, a, b, c, d), std::invalid_argument);
    // A face naming a missing point raises when its corners are read.
    m.AddQuad(0, 1, 2, 40);
    EXPECT_THROW(m.ComputeNormals(nullptr, true), std::invalid_argument);
    EXPECT_THROW(m.RebuildSpatialIndex(), std::invalid_argument);
    // The index can still be built once the bad face is gone.
    m.m_Faces.SetSize(1);
    // The failed rebuild above must not leave the mesh in a state that blocks this one.
    m.RebuildSpatialIndex();
    CVec3 hit;
    float dist;
    EXPECT_TRUE(m.IntersectRay(CVec3(0.5f, 0.5f, 1), CVec3(0, 0, -1), &hit, &dist));
}

TEST(QuadMesh, CompactWithoutFlagsKeepsEverythingButDropsTheIndex)
{
    QuadMesh m;
    MakeGrid(m, 2, 2);
    m.RebuildSpatialIndex();
    // Without an index here, the null check after Compact would prove nothing.
    ASSERT_NE(m.SpatialIndex(), nullptr);
    m.Compact();
    EXPECT_EQ(m.SpatialIndex(), nullptr);
    EXPECT_EQ(m.VertexCount(), 9);
    EXPECT_EQ(m.FaceCount(), 4);
    EXPECT_EQ(m.m_UVPoints.count, 9);
    // Face 3 is the upper right quad: a = 1 × 3 + 1 = 4, giving 4, 5, 8, 7.
    EXPECT_EQ(Corners(m.m_Faces[3]), (std::vector<int32_t>{4, 5, 8, 7}));
}

TEST(QuadMesh, CompactRenumbersPointsUVsColoursAndFaces)
{
    QuadMesh m;
    MakeGrid(m, 2, 1); // points 0..5, faces (0,1,4,3) (1,2,5,4)
    m.m_Colours.SetSize(6);
    // The low byte records the old point number, so the colours show which point ended up where.
    for (int i = 0; i < 6; ++i)
        m.m_Colours[i] = 0xFF000000u + DWORD(i);
    // A flagged point is deleted together with the faces that use it. Losing point 0 removes face
    // 0 and moves the other points down by one, so (1, 2, 5, 4) becomes (0, 1, 4, 3).
    m.m_Points[0].flags = 1;
    m.Compact();
    ASSERT_EQ(m.VertexCount(), 5);
    ASSERT_EQ(m.FaceCount(), 1);
    EXPECT_EQ(Corners(m.m_Faces[0]), (std::vector<int32_t>{0, 1, 4, 3}));
    EXPECT_EQ(m.m_Faces[0].uv[2], 4);
    ASSERT_EQ(m.m_Colours.count, 5);
    EXPECT_EQ(m.m_Colours[0], 0xFF000001u);
    EXPECT_EQ(m.m_Colours[4], 0xFF000005u);
    ASSERT_EQ(m.m_UVPoints.count, 5);
    EXPECT_EQ(m.m_UVPoints[0].vertex, 0);
    EXPECT_EQ(m.m_UVPoints[0].u, 1.0f);
    EXPECT_EQ(m.m_Points[0].pos, CVec3(1, 0, 0));
}

TEST(QuadMesh, CompactDropsFacesThatNameMissingPoints)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    // One index is too high and the next face has a negative one. Compact drops both faces
    // quietly, where ComputeNormals would raise an error.
    m.AddQuad(0, 1, 2, 99);
    AddTriangle(m, -5, 1, 2);
    m.Compact();
    EXPECT_EQ(m.FaceCount(), 1);
}

TEST(QuadMesh, DeleteMaskedNeedsTheMaskAndDeletesAtOneHalf)
{
    QuadMesh m;
    MakeGrid(m, 2, 1);
    for (int i = 0; i < 6; ++i)
        m.m_Points[i].mask = 0;
    m.m_Points[2].mask = 0.5f;
    // The mask is not active yet, so this call must change nothing.
    m.DeleteMasked();
    EXPECT_EQ(m.VertexCount(), 6);
    EXPECT_EQ(m.FaceCount(), 2);
    m.m_MaskActive = 1;
    // Now 0.5 is enough to delete point 2, and the right face goes with it.
    m.DeleteMasked();
    EXPECT_EQ(m.VertexCount(), 5);
    EXPECT_EQ(m.FaceCount(), 1);
}

TEST(QuadMesh, PruneFacesKeepsFacesWithAnUnflaggedCorner)
{
    QuadMesh all;
    MakeGrid(all, 2, 2);
    for (int i = 0; i < 9; ++i)
        all.m_Points[i].flags = 1;
    // A face goes when all its corners are flagged; points that no remaining face uses follow.
    all.PruneFaces();
    EXPECT_EQ(all.VertexCount(), 0);
    EXPECT_EQ(all.FaceCount(), 0);

    QuadMesh none;
    MakeGrid(none, 1, 1);
    // This point is unflagged but still goes, because no face refers to it.
    none.AddPoint(CVec3(7, 7, 7)); // unreferenced
    none.ClearPointFlags();
    none.PruneFaces();
    EXPECT_EQ(none.VertexCount(), 4);
    EXPECT_EQ(none.FaceCount(), 1);
    EXPECT_EQ(none.m_UVPoints.count, 4);

    // Flag the left column: faces touching the middle column survive whole.
    QuadMesh part;
    MakeGrid(part, 2, 1);
    part.m_Points[0].flags = part.m_Points[3].flags = 1;
    // The left face (0, 1, 4, 3) is now fully flagged and goes with points 0 and 3. Points 1 and 4
    // are flagged too but stay, since the right face needs them.
    part.m_Points[1].flags = part.m_Points[4].flags = 1;
    part.PruneFaces();
    EXPECT_EQ(part.FaceCount(), 1);
    EXPECT_EQ(part.VertexCount(), 4);
}

TEST(QuadMesh, FlipFacesReversesQuadsAndTriangles)
{
    QuadMesh m;
    for (int i = 0; i < 5; ++i)
        m.AddPoint(CVec3(float(i), 0, 0));
    QFace q{};
    // The uv numbers differ from the point numbers, so a flip that moved one set without the other
    // would show.
    q.SetQuad(0, 1, 2, 3, 10, 11, 12, 13);
    m.m_Faces.Add(q);
    QFace t{};
    t.SetTriangle(1, 2, 4, 21, 22, 24);
    m.m_Faces.Add(t);
    // A quad swaps its first and third corners, a triangle its first two. That keeps the
    // triangle's repeated corner in the last two slots: 1, 2, 4, 4 becomes 2, 1, 4, 4.
    m.FlipFaces();
    EXPECT_EQ(Corners(m.m_Faces[0]), (std::vector<int32_t>{2, 1, 0, 3}));
    EXPECT_EQ(m.m_Faces[0].uv[0], 12);
    EXPECT_EQ(m.m_Faces[0].uv[2], 10);
    EXPECT_EQ(Corners(m.m_Faces[1]), (std::vector<int32_t>{2, 1, 4, 4}));
    EXPECT_EQ(m.m_Faces[1].uv[0], 22);
    EXPECT_EQ(m.m_Faces[1].uv[1], 21);
}

TEST(QuadMesh, MarkBoundaryEdgesFlagsOnlyBorderPoints)
{
    QuadMesh cube;
    MakeCube(cube);
    // In a closed cube each edge belongs to two faces, so there is no border.
    cube.MarkBoundaryEdges();
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cube.m_Points[i].flags & 1, 0) << i;

    QuadMesh grid;
    MakeGrid(grid, 2, 2);
    grid.MarkBoundaryEdges();
    // Point 4 is the centre of the 3 × 3 points.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(grid.m_Points[i].flags & 1, i == 4 ? 0 : 1) << i;

    QuadMesh tri;
    for (int i = 0; i < 3; ++i)
        tri.AddPoint(CVec3(float(i), float(i * i), 0));
    AddTriangle(tri, 0, 1, 2);
    tri.MarkBoundaryEdges();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tri.m_Points[i].flags & 1, 1);
}

TEST(QuadMesh, TriangulateSplitsQuadsInOrderAndKeepsTriangles)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    AddTriangle(m, 0, 1, 2);
    // The quad (0, 1, 3, 2) is cut along the diagonal 0-3, and its halves take slots 0 and 1. The
    // triangle behind it moves to slot 2.
    m.Triangulate();
    ASSERT_EQ(m.FaceCount(), 3);
    EXPECT_EQ(Corners(m.m_Faces[0]), (std::vector<int32_t>{0, 1, 3, 3}));
    EXPECT_EQ(Corners(m.m_Faces[1]), (std::vector<int32_t>{3, 2, 0, 0}));
    EXPECT_EQ(Corners(m.m_Faces[2]), (std::vector<int32_t>{0, 1, 2, 2}));
    EXPECT_EQ(m.m_Faces[1].uv[1], 2);
    m.UpdateTriangleCount();
    EXPECT_EQ(m.m_TriangleCount, 3);
    // The quad adds 1 and the triangle 0.5.
    EXPECT_NEAR(m.SurfaceArea(), 1.5f, 1e-6f);
}

TEST(QuadMesh, AppendOffsetsPointsUVsAndFaces)
{
    QuadMesh a, b;
    MakeGrid(a, 1, 1);
    MakeGrid(b, 1, 1, 2.0f);
    // The four points already in a shift b's indices by 4: (0, 1, 3, 2) becomes (4, 5, 7, 6).
    a.Append(b);
    EXPECT_EQ(a.VertexCount(), 8);
    EXPECT_EQ(a.m_UVPoints.count, 8);
    EXPECT_EQ(a.m_UVPoints[5].vertex, 5);
    EXPECT_EQ(Corners(a.m_Faces[1]), (std::vector<int32_t>{4, 5, 7, 6}));
    EXPECT_EQ(a.m_Faces[1].uv[3], 6);
}

TEST(QuadMesh, AssignmentCopiesGeometryAndStoresButNotTheIndex)
{
    QuadMesh a;
    MakeGrid(a, 2, 2);
    a.m_MaskActive = 1;
    a.SetColourBits(0xFFFFFFFF, 0xFF102030);
    QuadMesh b;
    // Gives b an index, though it is empty, so that the assignment has one to drop.
    b.RebuildSpatialIndex();
    b = a;
    EXPECT_EQ(b.SpatialIndex(), nullptr);
    EXPECT_EQ(b.VertexCount(), 9);
    EXPECT_EQ(b.m_Colours.count, 9);
    EXPECT_EQ(b.m_Colours[8], 0xFF102030u);
    EXPECT_EQ(b.m_MaskActive, 1);
    EXPECT_EQ(b.m_UVPoints.count, 9);
}

TEST(QuadMesh, FillVerticesModulatesStoredColoursByTheTint)
{
    QuadMesh m;
    // One point for each byte value, so the colour arithmetic is tried over its full range.
    MakeGrid(m, 15, 15); // 256 points
    std::vector<MeshRenderVertex> out(256);
    // With no stored colours, the tint is written as it is.
    m.FillVertices(nullptr, out.data(), 0x80FF0000u);
    EXPECT_EQ(out[17].colour, 0x80FF0000u);
    EXPECT_EQ(out[17].pos, m.m_Points[17].pos);
    m.m_Colours.SetSize(256);
    for (int i = 0; i < 256; ++i)
        m.m_Colours[i] = (DWORD(i) << 24) | (DWORD(i) << 16) | (DWORD(255 - i) << 8) | DWORD(i);
    // A white tint must return each byte unchanged. Dividing by 256 instead of 255 would turn 255
    // into 254.
    m.FillVertices(nullptr, out.data(), 0xFFFFFFFFu);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(out[i].colour, m.m_Colours[i]) << i;
    m.FillVertices(nullptr, out.data(), 0xFF808080u);
    // 200 × 128 / 255 = 100.39: truncated to 100; alpha stays the stored one.
    EXPECT_EQ(out[200].colour, (200u << 24) | (100u << 16) | (27u << 8) | 100u);
}

TEST(QuadMesh, ClearEmptiesPointsFacesAndStores)
{
    QuadMesh m;
    MakeGrid(m, 2, 2);
    m.SetColourBits(0xFF, 0x01);
    m.RebuildSpatialIndex();
    m.Clear();
    EXPECT_EQ(m.SpatialIndex(), nullptr);
    EXPECT_EQ(m.VertexCount(), 0);
    EXPECT_EQ(m.FaceCount(), 0);
    // Checking capacity rather than count shows that the stores give up their slots too.
    EXPECT_EQ(m.m_UVPoints.capacity, 0);
    EXPECT_EQ(m.m_Colours.capacity, 0);
}
