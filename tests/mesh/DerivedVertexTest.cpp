#include "MeshTestUtil.h"
#include "mesh/PureMesh.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {
// An 8-bit map of 4-byte texels whose first byte is the given value.
struct Map
{
    Map(int w, int h, std::initializer_list<int> values) : texels(size_t(w * h * 4), 0)
    {
        view.width = w, view.height = h, view.pitch = w * 4;
        int i = 0;
        for (int v : values)
            texels[size_t(i++) * 4] = BYTE(v);
        view.bits = texels.data();
    }
    std::vector<BYTE> texels;
    TexelView view;
};

// One vertex at the origin with normal +z, sampling at (u, v).
struct OneVertex
{
    OneVertex(float u, float v)
    {
        mesh.AddPoint(CVec3(0, 0, 0));
        mesh.m_Points[0].normal = CVec3(0, 0, 1);
        mesh.m_Derived.GrowDiscard(1);
        mesh.m_Derived[0].u = u;
        mesh.m_Derived[0].v = v;
    }
    float Displace(const Map& map)
    {
        mesh.DisplaceFromMap(1.0f, 0.0f, &map.view);
        return mesh.m_Derived[0].pos.z * 255.0f;
    }
    QuadMesh mesh;
};
} // namespace

TEST(DisplaceFromMap, BilinearSamplesWithWrapping)
{
    // 4 × 3 map, rows top to bottom.
    Map map(4, 3, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120});
    struct Case
    {
        float u, v, value;
    } cases[] = {
        {0.0f, 0.0f, 10},        // texel (0, 0)
        {0.125f, 0.0f, 15},      // halfway to column 1
        {1.0f, 0.0f, 10},        // u = 1 wraps to column 0
        {-0.25f, 0.0f, 40},      // column 3
        {0.0f, 1.0f / 6, 30},    // row 0 blends with row 1 below it (10 and 50)
        {0.0f, 5.0f / 6, 50},    // the last row blends with row 0 (90 and 10)
        {0.875f, 0.0f, 25},      // halfway from column 3 to column 0
        {-0.125f, 0.0f, 25},     // negative: halfway between columns 3 and 0
    };
    for (const Case& c : cases) {
        OneVertex one(c.u, c.v);
        EXPECT_NEAR(one.Displace(map), c.value, 1e-3f) << c.u << "," << c.v;
    }
}

TEST(DisplaceFromMap, HugeCoordinatesWrapLikeSmallOnes)
{
    // Far beyond the 64-bit integer range every float is a whole number; the
    // column is still that number modulo the width.
    Map map(3, 1, {10, 20, 30});
    for (float u : {1e30f / 3, -1e30f / 3, 4e20f}) {
        float x = u * 3.0f;
        double col = std::fmod(double(x), 3.0);
        if (col < 0)
            col += 3;
        OneVertex one(u, 0.0f);
        EXPECT_NEAR(one.Displace(map), 10.0f * float(col + 1), 1e-3f) << u;
    }
}

TEST(DisplaceFromMap, MidGreyWithBiasLeavesPositionsAndNoTextureChangesNothing)
{
    QuadMesh m;
    MakeGrid(m, 2, 2);
    m.ComputeNormals(nullptr, true);
    m.m_Derived.GrowDiscard(m.VertexCount());
    for (int i = 0; i < m.VertexCount(); ++i) {
        m.m_Derived[i].u = 0.3f * i;
        m.m_Derived[i].v = 0.1f * i;
        m.m_Derived[i].pos = CVec3(9, 9, 9);
    }
    std::vector<BYTE> grey(16 * 4, 0);
    for (int i = 0; i < 16; ++i)
        grey[size_t(i) * 4] = 128;
    TexelView view;
    view.bits = grey.data();
    view.width = view.height = 4;
    view.pitch = 16;
    m.DisplaceFromMap(0.5f, -128.0f / 255.0f, &view);
    for (int i = 0; i < m.VertexCount(); ++i) {
        EXPECT_NEAR(m.m_Derived[i].pos.z, 0.0f, 1e-6f);
        EXPECT_NEAR(m.m_Derived[i].normal.z, 1.0f, 1e-6f);
    }
    m.m_Derived[0].pos = CVec3(9, 9, 9);
    m.DisplaceFromMap(1, 0, nullptr);
    EXPECT_EQ(m.m_Derived[0].pos, CVec3(9, 9, 9));
}

TEST(Tangents, GridFollowsUAndV)
{
    QuadMesh m;
    MakeGrid(m, 2, 1); // UV = xy
    std::vector<float> st;
    for (int k = 0; k < m.m_UVPoints.count; ++k) {
        st.push_back(m.m_UVPoints[k].u * 0.5f);
        st.push_back(m.m_UVPoints[k].v * 2.0f);
    }
    m.BuildTangents(st.data());
    ASSERT_EQ(m.m_Tangents.count, 6);
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(m.m_Tangents[k].tangent.x, 1.0f, 1e-6f);
        EXPECT_NEAR(m.m_Tangents[k].bitangent.y, 1.0f, 1e-6f);
    }
}

TEST(Tangents, DegenerateTextureTriangleIsSkipped)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    int32_t e = m.AddPoint(CVec3(5, 5, 5));
    AddTriangle(m, 1, e, 3);
    m.ResetUVPoints();
    std::vector<float> st(size_t(m.m_UVPoints.count) * 2);
    for (int k = 0; k < m.m_UVPoints.count; ++k) {
        st[2 * k] = m.m_UVPoints[k].u;
        st[2 * k + 1] = m.m_UVPoints[k].v;
    }
    st[2 * e] = st[2 * 1], st[2 * e + 1] = st[2 * 1 + 1]; // collapses to point 1's coordinate
    m.BuildTangents(st.data());
    for (int k = 0; k < m.m_Tangents.count; ++k) {
        ASSERT_TRUE(std::isfinite(m.m_Tangents[k].tangent.x)) << k;
        ASSERT_TRUE(std::isfinite(m.m_Tangents[k].bitangent.y)) << k;
    }
    EXPECT_EQ(m.m_Tangents[e].tangent, CVec3(0, 0, 0));
    EXPECT_NEAR(m.m_Tangents[1].tangent.x, 1.0f, 1e-6f);
}

TEST(TransformMasked, BlendsByWeightAndSkipsZeroWeights)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    m.RebuildSpatialIndex();
    m.m_MaskActive = 1;
    const float w[4] = {0.5f, 0.0f, 1.0f, 0.25f};
    for (int i = 0; i < 4; ++i)
        m.m_Points[i].mask = w[i];
    m.m_Tangents.GrowDiscard(4);
    for (int i = 0; i < 4; ++i)
        m.m_Tangents[i].tangent = CVec3(1, 0, 0);
    float t[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1}; // translate (1, 0, 0)
    m.TransformMasked(t, nullptr);
    EXPECT_EQ(m.SpatialIndex(), nullptr);
    EXPECT_FLOAT_EQ(m.m_Points[0].pos.x, 0.5f);
    EXPECT_FLOAT_EQ(m.m_Points[1].pos.x, 1.0f);
    EXPECT_FLOAT_EQ(m.m_Points[2].pos.x, 1.0f);
    EXPECT_FLOAT_EQ(m.m_Points[3].pos.x, 1.25f);
    EXPECT_EQ(m.m_Tangents[0].tangent, CVec3(1, 0, 0));
    // A normal matrix rotating x to y turns normals and tangents, blended.
    float r[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    m.TransformMasked(t, r);
    EXPECT_NEAR(m.m_Tangents[2].tangent.y, 1.0f, 1e-6f);
    EXPECT_NEAR(m.m_Tangents[0].tangent.x, 0.5f, 1e-6f);
    EXPECT_NEAR(m.m_Tangents[0].tangent.y, 0.5f, 1e-6f);
    EXPECT_EQ(m.m_Tangents[1].tangent, CVec3(1, 0, 0));
}

