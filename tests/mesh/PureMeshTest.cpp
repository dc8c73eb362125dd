/*
 * Checks the calculations that run over a whole mesh: normals, bounds, area, centroid, mask
 * colours and dirty flags. The tests build a small grid, cube or point set, alter a few fields
 * directly, run one routine and compare with values worked out by hand. Flags on points and faces
 * decide what a partial normal update touches.
 */
#include "MeshTestUtil.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {
void ExpectVec(const CVec3& a, const CVec3& b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
} // namespace

TEST(PureMeshNormals, CubeCornersPointOutwardAlongTheDiagonal)
{
    QuadMesh m;
    MakeCube(m);
    m.ComputeNormals(nullptr, true);
    // Three perpendicular unit normals meet at a corner. Their sum (±1, ±1, ±1) has length √3,
    // which leaves ±1/√3 per axis.
    const float s = 1.0f / std::sqrt(3.0f);
    for (int k = 0; k < 8; ++k) {
        CVec3 want((k & 1) ? s : -s, (k & 2) ? s : -s, (k & 4) ? s : -s);
        ExpectVec(m.m_Points[k].normal, want);
    }
    EXPECT_EQ(m.m_TriangleCount, 12);
}

TEST(PureMeshNormals, CollinearFaceContributesNothing)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    int32_t a = m.AddPoint(CVec3(2, 0, 0));
    int32_t b = m.AddPoint(CVec3(3, 0, 0));
    // The zero cross product must leave point 1 with the grid's +z, and point a, which has no
    // other face, with a zero normal rather than NaN.
    AddTriangle(m, 1, a, b); // collinear with point 1
    m.ComputeNormals(nullptr, true);
    ExpectVec(m.m_Points[1].normal, CVec3(0, 0, 1));
    ExpectVec(m.m_Points[a].normal, CVec3(0, 0, 0));
}

TEST(PureMeshNormals, PartialUpdateUsesOnlyFlaggedFacesAndVertices)
{
    QuadMesh m;
    MakeGrid(m, 2, 1); // faces (0,1,4,3) and (1,2,5,4)
    // This full pass replaces the starting -z normals with +z, so the value kept at point 5 below
    // is known.
    m.ComputeNormals(nullptr, true);
    // Tilt the right face, then update from the left face only.
    m.m_Points[2].pos.z = 1;
    m.m_Points[5].pos.z = 1;
    for (int i = 0; i < 6; ++i)
        m.m_Points[i].flags = 0;
    m.m_Faces[0].flags = 1;
    m.m_Faces[1].flags = 0;
    m.m_Points[1].flags = 1;
    m.m_Points[2].flags = 1;
    m.ComputeNormals(nullptr, false);
    ExpectVec(m.m_Points[1].normal, CVec3(0, 0, 1)); // from the flat flagged face only
    ExpectVec(m.m_Points[2].normal, CVec3(0, 0, 0)); // flagged, but on no flagged face
    ExpectVec(m.m_Points[5].normal, CVec3(0, 0, 1)); // unflagged: kept
    // The count still covers both quads, although one face was flagged.
    EXPECT_EQ(m.m_TriangleCount, 4);
}

TEST(PureMesh, BoundsAreaAndCentroid)
{
    QuadMesh m;
    MakeGrid(m, 3, 2, 0.5f);
    // Three minima, then three maxima, started inverted so that the first point can replace both
    // ends.
    float box[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
    m.GetBounds(box);
    EXPECT_EQ(box[0], 0.0f);
    EXPECT_EQ(box[3], 1.5f);
    EXPECT_EQ(box[4], 1.0f);
    EXPECT_NEAR(m.SurfaceArea(), 1.5f, 1e-6f);
    ExpectVec(m.Centroid(), CVec3(0.75f, 0.5f, 0));

    // With no faces there is no area to divide by, and the centroid must still be zero.
    QuadMesh empty;
    EXPECT_EQ(empty.SurfaceArea(), 0.0f);
    CVec3 c = empty.Centroid();
    EXPECT_EQ(c, CVec3(0, 0, 0));
}

TEST(PureMesh, MaskToColoursClampsAndTruncates)
{
    struct Case
    {
        float mask;
        // The mask is scaled by 255 and truncated: 0.999 gives 254.7, hence 254, and 0.5 gives
        // 127.5, hence 127. NaN counts as 0.
        DWORD grey;
    } cases[] = {{1.2f, 255}, {-0.3f, 0}, {0.999f, 254}, {0.5f, 127}, {1.0f, 255}, {NAN, 0}};
    QuadMesh m;
    for (const Case& c : cases)
        m.AddPoint(CVec3(0, 0, 0));
    for (int i = 0; i < 6; ++i)
        m.m_Points[i].mask = cases[i].mask;
    m.MaskToColours();
    ASSERT_EQ(m.m_Colours.count, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m.m_Colours[i], 0xFF000000u | cases[i].grey * 0x010101u) << i;
}

TEST(PureMesh, MaskToColoursKeepsAlphaOnlyWhenTheStoreFits)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    // Four entries match the four points, so the stored alpha 0x40 survives.
    m.m_Colours.SetSize(4);
    for (int i = 0; i < 4; ++i)
        m.m_Colours[i] = 0x40000000u;
    m.MaskToColours();
    EXPECT_EQ(m.m_Colours[2] >> 24, 0x40u);
    m.m_Colours.SetSize(5); // capacity no longer the vertex count
    m.m_Colours[0] = 0x40000000u;
    m.MaskToColours();
    EXPECT_EQ(m.m_Colours[0] >> 24, 0xFFu);
    EXPECT_EQ(m.m_Colours.count, 4);
}

TEST(PureMesh, SetColourBitsChangesOnlyMaskedBits)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    // A new store starts white, and the mask lets through just the 0x34 byte: 0xFFFFFFFF becomes
    // 0xFF34FFFF.
    m.SetColourBits(0x00FF0000u, 0x12345678u);
    EXPECT_EQ(m.m_Colours[3], 0xFF34FFFFu);
}

TEST(PureMesh, MarkAllDirtySetsEveryFlag)
{
    QuadMesh m;
    MakeGrid(m, 2, 2);
    // Flags are zeroed first because AddQuad already sets a face's flag to 1, which would hide a
    // MarkAllDirty that did nothing.
    m.ClearPointFlags();
    m.m_Faces[2].flags = 0;
    m.MarkAllDirty();
    EXPECT_EQ(m.m_Points[4].flags, 1);
    EXPECT_EQ(m.m_Faces[2].flags, 1);
}
