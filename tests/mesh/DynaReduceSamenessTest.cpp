// Reduction of fixed meshes, hashed over every field of the result, against
// the hashes the reduction gave before its heap and valence bookkeeping were
// reworked for speed: the collapse order, ties included, must not change.
#include "DynaTestUtil.h"
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>

namespace {
struct Hasher
{
    uint64_t h = 1469598103934665603ull;
    template <class T>
    void Add(const T& v)
    {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        for (size_t i = 0; i < sizeof(T); ++i)
            h = (h ^ b[i]) * 1099511628211ull;
    }
};

uint64_t HashMesh(const DynaMesh& m)
{
    Hasher x;
    x.Add(m.VertexCount()), x.Add(m.FaceCount()), x.Add(m.HalfEdgeCount());
    for (int32_t i = 0; i < m.VertexCount(); ++i) {
        const DynaVertex& v = m.V(i);
        x.Add(v.pos), x.Add(v.normal), x.Add(v.mask), x.Add(v.flags), x.Add(v.he);
    }
    for (int32_t t = 0; t < m.FaceCount(); ++t) {
        const DynaTriangle& r = m.T(t);
        x.Add(r.flags), x.Add(r.first), x.Add(r.uv);
    }
    for (int32_t h = 0; h < m.HalfEdgeCount(); ++h) {
        const DynaHalfEdge& e = m.H(h);
        x.Add(e.origin), x.Add(e.tri), x.Add(e.next), x.Add(e.twin);
    }
    x.Add(m.m_UVPoints.count);
    for (int32_t i = 0; i < m.m_UVPoints.count; ++i)
        x.Add(m.m_UVPoints[i].u), x.Add(m.m_UVPoints[i].v), x.Add(m.m_UVPoints[i].vertex);
    return x.h;
}

// A bumpy icosphere: curvature that varies, so the quadric costs differ.
void BumpySphere(DynaMesh& m)
{
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    IcosphereArrays(5, 1.0f, pos, tris);
    for (CVec3& p : pos)
        p = p * (1.0f + 0.05f * std::sin(7 * p.x) * std::sin(7 * p.y) * std::sin(7 * p.z));
    ASSERT_TRUE(BuildDyna(m, pos, tris));
}

// A flat grid with borders, where many costs tie exactly.
void WavyGrid(DynaMesh& m, bool masked)
{
    MakeDynaGrid(m, 70, 50, 0.05f);
    for (int32_t i = 0; i < m.VertexCount(); ++i) {
        CVec3& p = m.V(i).pos;
        if (i % 3 == 0)
            p.z = 0.02f * std::sin(9 * p.x) * std::cos(5 * p.y);
    }
    if (masked) {
        m.EnableMask();
        for (int32_t i = 0; i < m.VertexCount(); ++i)
            m.V(i).mask = std::fmod(m.V(i).pos.x * 3.0f, 1.0f);
    }
}

struct Case
{
    const char* name;
    int shape; // 0 sphere, 1 grid, 2 masked grid
    int percent;
    uint64_t hash;
};

class DynaReduceSameness : public ::testing::TestWithParam<Case>
{
};

TEST_P(DynaReduceSameness, TheReducedMeshIsTheSameAsBefore)
{
    const Case& c = GetParam();
    DynaMesh m;
    if (c.shape == 0)
        BumpySphere(m);
    else
        WavyGrid(m, c.shape == 2);
    const int32_t before = m.FaceCount();
    m.Reduce(c.percent);
    EXPECT_LT(m.FaceCount(), before);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(HashMesh(m), c.hash) << HashMesh(m);
}

INSTANTIATE_TEST_SUITE_P(Meshes, DynaReduceSameness,
                         ::testing::Values(Case{"SphereTo10", 0, 10, 12514586215490061977ull}, Case{"SphereTo50", 0, 50, 14397345029722011881ull},
                                           Case{"GridTo10", 1, 10, 9088101589897158724ull}, Case{"MaskedGridTo30", 2, 30, 9348128242774463199ull}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
} // namespace
