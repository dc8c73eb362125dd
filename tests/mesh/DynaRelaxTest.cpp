// Relaxation, UV relaxation, curvature and fairing of the adaptive mesh.
#include "DynaTestUtil.h"
#include "foundation/VecMath.h"
#include <cmath>
#include <gtest/gtest.h>

TEST(DynaRelax, AFlatRegularGridDoesNotMove)
{
    DynaMesh m;
    // Each square cut along alternating diagonals gives every inner vertex a
    // symmetric fan.
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    for (int j = 0; j <= 6; ++j)
        for (int i = 0; i <= 6; ++i)
            pos.push_back(CVec3(float(i), float(j), 0));
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 6; ++i) {
            int32_t a = j * 7 + i, b = a + 1, c = a + 8, d = a + 7;
            if ((i + j) % 2)
                tris.insert(tris.end(), {a, b, c, a, c, d});
            else
                tris.insert(tris.end(), {a, b, d, b, c, d});
        }
    ASSERT_TRUE(BuildDyna(m, pos, tris));
    m.MarkAllDirty();
    m.Relax(1.0f);
    for (int32_t i = 0; i < m.VertexCount(); ++i) {
        const CVec3& p = m.V(i).pos;
        int x = i % 7, y = i / 7;
        // Vertices whose fan is symmetric stay; every border vertex stays.
        bool border = x == 0 || y == 0 || x == 6 || y == 6;
        if (border || (x + y) % 2 == 0)
            EXPECT_EQ(p, pos[size_t(i)]) << i;
    }
}

TEST(DynaRelax, TheMaskScalesTheStep)
{
    DynaMesh base;
    MakeDynaGrid(base, 4, 4);
    base.V(12).pos += CVec3(0.3f, 0.2f, 0); // the middle vertex, pulled off centre
    struct Case
    {
        float mask;
        float fraction;
    } cases[] = {{1.0f, 1.0f}, {0.5f, 0.5f}, {0.0f, 0.0f}};
    DynaMesh full(base);
    full.MarkAllDirty();
    full.Relax(1.0f);
    CVec3 step = full.V(12).pos - base.V(12).pos;
    ASSERT_GT(step.Length(), 0.01f);
    for (const Case& c : cases) {
        DynaMesh m(base);
        m.MarkAllDirty();
        m.EnableMask();
        m.V(12).mask = c.mask;
        m.Relax(1.0f);
        CVec3 moved = m.V(12).pos - base.V(12).pos;
        EXPECT_NEAR(moved.x, step.x * c.fraction, 1e-5f) << c.mask;
        EXPECT_NEAR(moved.y, step.y * c.fraction, 1e-5f) << c.mask;
        EXPECT_NEAR(moved.z, 0.0f, 1e-6f);
    }
    // Unflagged vertices stay.
    DynaMesh still(base);
    still.MarkAllDirty();
    still.V(12).flags = 0;
    still.Relax(1.0f);
    EXPECT_EQ(still.V(12).pos, base.V(12).pos);
}

TEST(DynaRelax, UmbrellaMovesOffTheSurfaceButKeepsTheBorder)
{
    DynaMesh m;
    MakeDynaGrid(m, 4, 4);
    m.V(12).pos.z = 1.0f;
    m.ComputeNormals(nullptr, true);
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).flags = 0; // the umbrella ignores flags
    m.RelaxUmbrella(1.0f);
    EXPECT_LT(m.V(12).pos.z, 1.0f);
    EXPECT_EQ(m.V(0).pos, CVec3(0, 0, 0));
}

TEST(DynaRelax, UVRelaxationLeavesSeamsAndNormalises)
{
    DynaMesh m;
    MakeDynaGrid(m, 3, 3);
    m.m_UVPoints[5].u += 0.3f; // an inner vertex, (1, 1)
    // Vertex 6 (2, 1) gets a second UV point: a seam.
    QUVPoint seam = m.m_UVPoints[6];
    seam.flags = 0; // same place, second point
    int32_t s = m.m_UVPoints.Append(seam);
    for (int32_t t = 0; t < m.FaceCount(); ++t)
        for (int k = 0; k < 3; ++k)
            if (m.T(t).uv[k] == 6 && t % 2)
                m.T(t).uv[k] = s;
    float u6 = m.m_UVPoints[6].u;
    m.RelaxUVs(1.0f);
    EXPECT_LT(m.m_UVPoints[5].u, 1.3f);
    EXPECT_EQ(m.m_UVPoints[6].u, u6);
    EXPECT_EQ(m.m_UVPoints[0].u, 0.0f); // border
    m.NormaliseUVs();
    float lo = 1e9f, hi = -1e9f;
    for (int32_t i = 0; i < m.m_UVPoints.count; ++i)
        lo = std::min(lo, m.m_UVPoints[i].u), hi = std::max(hi, m.m_UVPoints[i].u);
    EXPECT_EQ(lo, 0.0f);
    EXPECT_EQ(hi, 1.0f);
    // All u alike: nothing changes.
    for (int32_t i = 0; i < m.m_UVPoints.count; ++i)
        m.m_UVPoints[i].u = 0.25f;
    float v3 = m.m_UVPoints[3].v;
    m.NormaliseUVs();
    EXPECT_EQ(m.m_UVPoints[3].u, 0.25f);
    EXPECT_EQ(m.m_UVPoints[3].v, v3);
}

TEST(DynaCurvature, ConeApexAndFlatGrid)
{
    DynaMesh flat;
    MakeDynaGrid(flat, 4, 4);
    EXPECT_EQ(flat.VertexCurvature(12, flat.V(12).pos), 0.0f);
    EXPECT_NEAR(flat.MeanRingEdgeLength(12), (4 * 1.0f + 2 * std::sqrt(2.0f)) / 6, 1e-5f);
    EXPECT_NEAR(flat.MaxRingEdgeLength(12), std::sqrt(2.0f), 1e-6f);
    // A cone: apex up, normal up, ring below.
    std::vector<CVec3> pos = {{0, 0, 1}};
    std::vector<int32_t> tris;
    for (int k = 0; k < 8; ++k)
        pos.push_back(CVec3(std::cos(k * 0.7853982f), std::sin(k * 0.7853982f), 0));
    for (int k = 0; k < 8; ++k)
        tris.insert(tris.end(), {0, 1 + k, 1 + (k + 1) % 8});
    DynaMesh cone;
    ASSERT_TRUE(BuildDyna(cone, pos, tris));
    cone.V(0).normal = CVec3(0, 0, 1);
    float k = cone.VertexCurvature(0, cone.V(0).pos);
    EXPECT_NEAR(k, 1.0f / std::sqrt(2.0f), 1e-5f);
    // Moving the apex down along its normal lowers the curvature: fairing it
    // toward a flat ring gives a negative offset.
    EXPECT_LT(cone.CurvatureOffset(0, 0.0f), 0.0f);
}

TEST(DynaFair, FairingSmoothsABumpAndRespectsTheMask)
{
    DynaMesh m;
    MakeDynaGrid(m, 6, 6);
    m.V(24).pos.z = 0.5f; // the middle
    m.ComputeNormals(nullptr, true);
    DynaMesh masked(m);
    m.Fair();
    EXPECT_LT(m.V(24).pos.z, 0.5f);
    masked.EnableMask();
    masked.V(24).mask = 0.99f; // truncates to 0
    masked.Fair();
    EXPECT_EQ(masked.V(24).pos.z, 0.5f);
}
