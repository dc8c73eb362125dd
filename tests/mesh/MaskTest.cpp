#include "MeshTestUtil.h"
#include <gtest/gtest.h>

namespace {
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
    struct Case
    {
        const char* name;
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
    QuadMesh m = WeightedLine({0.75f, 0.5f, 1.0f, 0.2f});
    m.MaskThreshold(0.5f);
    EXPECT_FLOAT_EQ(m.m_Points[0].mask, 0.5f);
    EXPECT_FLOAT_EQ(m.m_Points[1].mask, 0.0f);
    EXPECT_FLOAT_EQ(m.m_Points[2].mask, 1.0f);
    EXPECT_FLOAT_EQ(m.m_Points[3].mask, 0.0f);
    QuadMesh one = WeightedLine({0.3f, 0.9f});
    one.MaskThreshold(1.0f);
    EXPECT_FLOAT_EQ(one.m_Points[0].mask, 0.3f);
    EXPECT_FLOAT_EQ(one.m_Points[1].mask, 0.9f);
}

TEST(MaskReshape, SwitchingMaskModeOnStartsFromAnEmptyMask)
{
    QuadMesh inv = WeightedLine({0.3f, 0.9f});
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
    half.m_Points[0].mask = 0.5f;
    half.MaskExpand();
    EXPECT_EQ(half.m_Points[1].mask, 0.0f);
}
