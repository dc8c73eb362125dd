/*
 * Checks the operations that reshape, threshold, grow or create the mask weights stored in mesh
 * points. The mask-active flag decides whether stored weights count, so tests set it together with
 * the weights and some check that an operation switched it on. Reshaping treats each point by
 * itself, while growing and geodesic masks follow the faces, and the facing mask needs normals
 * computed beforehand.
 */
#include "MeshTestUtil.h"
#include <gtest/gtest.h>

namespace {
// Builds points without faces, all at the origin, because the operations tested on it look only at
// weights. Mask mode is switched on so that the weights given are used.
QuadMesh WeightedLine(std::initializer_list<float> weights)
{
    QuadMesh m;
    for (float w : weights) {
        int32_t i = m.AddPoint(CVec3(0, 0, 0));
        m.m_Points[i].mask = w;
    }
    m.m_MaskActive = 1;
    return m;
}
} // namespace

TEST(MaskReshape, EachOperationMapsWeights)
{
    // One weight in, one weight out. The expected values follow simple curves: Bell is 3x² - 2x³
    // (0.25 gives 0.1875 - 0.03125 = 0.15625), Dome is 1 - (1 - x)², Solarise rises to 1 at one
    // half and falls back to 0, and Spike is x². Inputs outside 0 to 1 check that results stay in
    // that range, such as Spike of -2 giving 1 and not 4.
    struct Case
    {
        const char* name;
        // A member pointer lets one loop run every operation.
        void (PureMesh::*op)();
        float in, out;
    } cases[] = {
        {"Bell", &PureMesh::MaskBell, 0.5f, 0.5f},
        {"Bell", &PureMesh::MaskBell, 0.25f, 0.15625f},
        {"Dome", &PureMesh::MaskDome, 0.5f, 0.75f},
        {"Dome", &PureMesh::MaskDome, 2.0f, 0.0f},
        {"Invert", &PureMesh::MaskInvert, 0.3f, 0.7f},
        {"Invert", &PureMesh::MaskInvert, -1.0f, 1.0f},
        {"Solarise", &PureMesh::MaskSolarise, 0.5f, 1.0f},
        {"Solarise", &PureMesh::MaskSolarise, 1.0f, 0.0f},
        {"Solarise", &PureMesh::MaskSolarise, 0.25f, 0.5f},
        {"Spike", &PureMesh::MaskSpike, 0.5f, 0.25f},
        {"Spike", &PureMesh::MaskSpike, -2.0f, 1.0f},
        {"Saturate", &PureMesh::MaskSaturate, 1e-6f, 1.0f},
        {"Saturate", &PureMesh::MaskSaturate, 0.0f, 0.0f},
        {"Saturate", &PureMesh::MaskSaturate, -0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        QuadMesh m = WeightedLine({c.in});
        (m.*c.op)();
        EXPECT_NEAR(m.m_Points[0].mask, c.out, 1e-6f) << c.name << " of " << c.in;
    }
}

TEST(MaskReshape, ThresholdHalf)
{
    // Weights above the threshold are stretched back over 0 to 1: 0.75 becomes (0.75 - 0.5) / (1 -
    // 0.5) = 0.5. Those at or below it become 0.
    QuadMesh m = WeightedLine({0.75f, 0.5f, 1.0f, 0.2f});
    m.MaskThreshold(0.5f);
    EXPECT_FLOAT_EQ(m.m_Points[0].mask, 0.5f);
    EXPECT_FLOAT_EQ(m.m_Points[1].mask, 0.0f);
    EXPECT_FLOAT_EQ(m.m_Points[2].mask, 1.0f);
    EXPECT_FLOAT_EQ(m.m_Points[3].mask, 0.0f);
    // At threshold 1 that divisor would be zero; the weights are left as they are.
    QuadMesh one = WeightedLine({0.3f, 0.9f});
    one.MaskThreshold(1.0f);
    EXPECT_FLOAT_EQ(one.m_Points[0].mask, 0.3f);
    EXPECT_FLOAT_EQ(one.m_Points[1].mask, 0.9f);
}

TEST(MaskReshape, SwitchingMaskModeOnStartsFromAnEmptyMask)
{
    QuadMesh inv = WeightedLine({0.3f, 0.9f});
    // With the mode off, the stored 0.3 and 0.9 are stale and count as 0, so inverting gives 1 for
    // both, not 0.7 and 0.1.
    inv.m_MaskActive = 0;
    inv.MaskInvert();
    EXPECT_EQ(inv.m_MaskActive, 1);
    EXPECT_EQ(inv.m_Points[0].mask, 1.0f);
    EXPECT_EQ(inv.m_Points[1].mask, 1.0f);
    QuadMesh dome = WeightedLine({0.3f, 0.9f});
    dome.m_MaskActive = 0;
    dome.MaskDome();
    EXPECT_EQ(dome.m_Points[1].mask, 0.0f);
}

TEST(MaskExpand, GrowsOneRingFromWeightsAboveOneHalf)
{
    QuadMesh m;
    MakeGrid(m, 3, 1); // points 0..3 bottom, 4..7 top
    m.m_MaskActive = 1;
    for (int i = 0; i < 8; ++i)
        m.m_Points[i].mask = 0.1f;
    // Only point 0 is above one half. The ring includes point 5, which shares a face with it but
    // no edge; points farther away keep their 0.1.
    m.m_Points[0].mask = 0.6f;
    m.MaskExpand();
    for (int i : {0, 1, 4, 5})
        EXPECT_EQ(m.m_Points[i].mask, 1.0f) << i;
    for (int i : {2, 3, 6, 7})
        EXPECT_EQ(m.m_Points[i].mask, 0.1f) << i;

    QuadMesh half;
    MakeGrid(half, 1, 1);
    half.m_MaskActive = 1;
    for (int i = 0; i < 4; ++i)
        half.m_Points[i].mask = 0;
    // Exactly one half is not enough to spread.
    half.m_Points[0].mask = 0.5f;
    half.MaskExpand();
    EXPECT_EQ(half.m_Points[1].mask, 0.0f);
}

// The polygon mesh walks its face edges as the adaptive mesh walks its
// half-edges: 1 at the start, 0 at the farthest point reached.
TEST(PolygonMeshMask, GeodesicFallsWithTheDistanceAlongTheEdges)
{
    QuadMesh m;
    MakeGrid(m, 4, 4); // 5 x 5 points, point (i, j) is j * 5 + i
    // The far corner is 4 + 4 = 8 edges away, and weights are 1 - steps / 8: points 6, 12 and 18
    // at 2, 4 and 6 steps get 0.75, 0.5 and 0.25.
    m.MaskGeodesic(0, false);
    EXPECT_TRUE(m.m_MaskActive);
    EXPECT_FLOAT_EQ(m.m_Points[0].mask, 1.0f);
    EXPECT_FLOAT_EQ(m.m_Points[24].mask, 0.0f) << "the far corner";
    EXPECT_FLOAT_EQ(m.m_Points[1].mask, m.m_Points[5].mask) << "equal paths, equal weights";
    // Two steps along the edges from the start: 1 - 2 / 8.
    EXPECT_NEAR(m.m_Points[6].mask, 0.75f, 1e-6f);
    EXPECT_GT(m.m_Points[6].mask, m.m_Points[12].mask);
    EXPECT_GT(m.m_Points[12].mask, m.m_Points[18].mask);
    // A quad apart from the grid is not reached.
    QuadMesh two;
    MakeGrid(two, 2, 1);
    const int32_t a = two.AddPoint(CVec3(9, 0, 0)), b = two.AddPoint(CVec3(10, 0, 0));
    const int32_t c = two.AddPoint(CVec3(10, 1, 0)), d = two.AddPoint(CVec3(9, 1, 0));
    two.AddQuad(a, b, c, d);
    two.FinishEdit();
    two.MaskGeodesic(0, false);
    for (int32_t i : {a, b, c, d}) EXPECT_EQ(two.m_Points[i].mask, 0.0f) << i;
    // A start that is no point changes nothing.
    QuadMesh none;
    MakeGrid(none, 1, 1);
    none.MaskGeodesic(7, false);
    EXPECT_FALSE(none.m_MaskActive);
}

TEST(PolygonMeshMask, WeightedGeodesicSpreadsLessIntoTheUnmaskedPart)
{
    QuadMesh plain;
    MakeGrid(plain, 8, 2); // 9 x 3 points
    plain.EnableMask();
    for (int32_t i = 0; i < plain.VertexCount(); ++i)
        plain.m_Points[i].mask = plain.m_Points[i].pos.x < 4 ? 1.0f : 0.0f;
    // Copy before either call: the weights are input to the weighted walk and are overwritten by
    // the result.
    QuadMesh weighted = plain;
    const int32_t start = 9 + 3, probe = 9 + 5; // (3, 1) masked, (5, 1) not
    plain.MaskGeodesic(start, false);
    weighted.MaskGeodesic(start, true);
    EXPECT_FLOAT_EQ(weighted.m_Points[start].mask, 1.0f);
    // Both points lie in the middle row, with the probe two columns to the right, past the mask's
    // edge at x = 4. Ground outside the mask makes the weighted path longer, so the probe ends up
    // lower.
    EXPECT_LT(weighted.m_Points[probe].mask, plain.m_Points[probe].mask);
}

TEST(PolygonMeshMask, FacingFollowsTheNormals)
{
    QuadMesh m;
    MakeGrid(m, 2, 2);
    m.ComputeNormals(nullptr, true);
    // Every expected weight below assumes that the centre point's normal is +z.
    ASSERT_NEAR(m.m_Points[4].normal.z, 1.0f, 1e-5f);
    // The weight is 0.5 + 0.5 * (normal · direction). The direction is not normalised first: (0,
    // 0, 0.5) gives 0.75, where a unit vector would give 1.
    const struct {
        CVec3 direction;
        float mask;
    } cases[] = {{CVec3(0, 0, 1), 1.0f}, {CVec3(0, 0, -1), 0.0f}, {CVec3(1, 0, 0), 0.5f}, {CVec3(0, 0, 0.5f), 0.75f}};
    for (const auto& c : cases) {
        m.MaskFacing(&c.direction.x);
        EXPECT_TRUE(m.m_MaskActive);
        EXPECT_NEAR(m.m_Points[4].mask, c.mask, 1e-5f) << c.direction.x << "," << c.direction.y << "," << c.direction.z;
    }
}
