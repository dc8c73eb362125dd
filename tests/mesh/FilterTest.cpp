/*
 * Checks how a point filter is applied to a mesh, with and without a mask, and the projection of a
 * point onto a plane. The stub filter's call count shows which points were skipped, not just which
 * stayed put.
 */
#include "MeshTestUtil.h"
#include "mesh/PureFilter.h"
#include <gtest/gtest.h>

namespace {
// Lifts every point to z = 4 and counts the calls.
struct LiftFilter : PureFilter
{
    int calls = 0;
    CVec3* Filter(CVec3* out, const CVec3& p) override
    {
        ++calls;
        *out = CVec3(p.x, p.y, 4);
        return out;
    }
};
} // namespace

TEST(PureFilter, ApplyMovesEveryVertexWithoutAMask)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    LiftFilter lift;
    PureFilter::Apply(&lift, &m);
    EXPECT_EQ(lift.calls, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(m.m_Points[i].pos.z, 4.0f);
}

TEST(PureFilter, ApplyBlendsByMaskWeightAndSkipsUnweighted)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    m.m_MaskActive = 1;
    // The result is old + weight * (filtered - old): 0.25 lifts z from 0 to 1. Zero and negative
    // weights never reach the filter, hence two calls.
    const float w[4] = {0.25f, 0.0f, 1.0f, -0.5f};
    for (int i = 0; i < 4; ++i)
        m.m_Points[i].mask = w[i];
    LiftFilter lift;
    PureFilter::Apply(&lift, &m);
    EXPECT_EQ(lift.calls, 2);
    EXPECT_FLOAT_EQ(m.m_Points[0].pos.z, 1.0f);
    EXPECT_EQ(m.m_Points[1].pos.z, 0.0f);
    EXPECT_EQ(m.m_Points[2].pos.z, 4.0f);
    EXPECT_EQ(m.m_Points[3].pos.z, 0.0f);
}

TEST(PureFilter, ProjectOntoPlaneDropsTheNormalComponent)
{
    CVec3 q = ProjectOntoPlane(CVec3(0, 0, 2), CVec3(0, 0, 1), CVec3(3, -1, 7));
    EXPECT_EQ(q, CVec3(3, -1, 2));
    CVec3 r = ProjectOntoPlane(CVec3(1, 1, 1), CVec3(1, 0, 0), CVec3(-4, 2, 5));
    EXPECT_EQ(r, CVec3(1, 2, 5));
}
