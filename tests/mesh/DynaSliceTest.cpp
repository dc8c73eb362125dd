// Slicing the adaptive mesh along a field's zero set.
#include "DynaTestUtil.h"
#include "foundation/VecMath.h"
#include <cmath>
#include <memory>
#include <gtest/gtest.h>

namespace {
// Zero at y = 0.1 and negative below, which is the side that Slice masks.
float PlaneY(const CVec3& p) { return p.y - 0.1f; }
// At least 5 everywhere, so the field has no zero to cut along.
float Far(const CVec3& p) { return p.Length() + 5.0f; }

// Wraps a plain function as a DynaField by storing the function pointer itself in ctx. Nothing is
// allocated, and no object has to outlive the field. The lambda captures nothing, so it converts
// to the plain pointer that fn holds.
DynaField Field(float (*fn)(const CVec3&))
{
    DynaField f;
    f.ctx = reinterpret_cast<void*>(fn);
    f.fn = [](void* c, const CVec3& p) { return reinterpret_cast<float (*)(const CVec3&)>(c)(p); };
    return f;
}
} // namespace

TEST(DynaSlice, APlaneThroughASphereCutsAClosedRing)
{
    DynaMesh m;
    MakeDynaIcosphere(m, 2);
    int32_t before = m.VertexCount();
    int32_t splits = m.Slice(PlaneY);
    EXPECT_GT(splits, 0);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_TRUE(m.m_MaskActive);
    // Each split adds one vertex at the end of the array, so the indices from before onward are
    // exactly the new ones.
    EXPECT_EQ(m.VertexCount(), before + splits);
    for (int32_t i = before; i < m.VertexCount(); ++i) {
        EXPECT_NEAR(PlaneY(m.V(i).pos), 0.0f, 2e-3f) << i;
        EXPECT_EQ(m.V(i).mask, 1.0f);
    }
    // Old vertices are masked by the sign of the field alone: 1 below the plane, 0 above it.
    for (int32_t i = 0; i < before; ++i)
        EXPECT_EQ(m.V(i).mask, PlaneY(m.V(i).pos) < 0 ? 1.0f : 0.0f) << i;
    // The new vertices form one closed ring: each has exactly two new
    // neighbours.
    for (int32_t i = before; i < m.VertexCount(); ++i) {
        // A crossed triangle has two split edges whose new vertices get joined, and on a closed
        // mesh each split edge borders two triangles. That gives two new neighbours per new
        // vertex; another number would mean a gap or a branch in the ring.
        int32_t ringNew = 0;
        for (int32_t j = before; j < m.VertexCount(); ++j)
            ringNew += j != i && m.FindHalfEdge(i, j);
        EXPECT_EQ(ringNew, 2) << i;
    }
}

TEST(DynaSlice, ASliceThatMissesCutsNothingButTurnsTheMaskOn)
{
    DynaMesh m;
    MakeDynaIcosphere(m, 1);
    m.RebuildSpatialIndex();
    // One odd weight is planted so that a Slice that cleared or recomputed the weights would show
    // up.
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).mask = i == 3 ? 0.25f : 0.0f;
    EXPECT_EQ(m.Slice(Far), 0);
    EXPECT_TRUE(m.m_MaskActive);
    // Nothing new is masked and the weights there are kept.
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        EXPECT_EQ(m.V(i).mask, i == 3 ? 0.25f : 0.0f) << i;
    // Level 1 turns each of the 20 faces of the icosahedron into four, which gives 80.
    EXPECT_EQ(m.FaceCount(), 80);
    EXPECT_NE(m.SpatialIndex(), nullptr);
}

TEST(DynaSlice, EdgeCasesOfTheSplitDecision)
{
    // Each row describes the edge a-b of a lone triangle, with the splits and the weights expected
    // at its ends. A value of 1e-6 counts as on the surface: no split, and the end is masked
    // although it is slightly positive. An edge 0.0005 long is left whole despite its change of
    // sign.
    struct Case
    {
        const char* what;
        CVec3 a, b;
        float (*field)(const CVec3&);
        int splits;
        float maskA, maskB;
        float apexValue; // chosen so that the apex's edges never split
    } cases[] = {
        {"one end on the surface", {0, -1, 0}, {0, 1e-6f, 0}, [](const CVec3& p) { return p.y; }, 0, 1, 1, -1},
        {"too short to split", {0, -0.00025f, 0}, {0, 0.00025f, 0}, [](const CVec3& p) { return p.y; }, 0, 1, 0, 0},
        {"both on the surface", {0, 0, 0}, {0.1f, 0, 0}, [](const CVec3& p) { return p.y; }, 1, 1, 1, 1},
        {"both positive", {0, 1, 0}, {0, 2, 0}, [](const CVec3& p) { return p.y; }, 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        DynaMesh m;
        // One triangle whose first edge is a-b.
        CVec3 apex = (c.a + c.b) * 0.5f + CVec3(0, 0, 1);
        ASSERT_TRUE(BuildDyna(m, {c.a, c.b, apex}, {0, 1, 2}));
        // The apex gets a fixed value in place of the field's, so that only a-b can decide the
        // number of splits. In the first row it is -1, the sign of a, and b already lies on the
        // surface.
        auto f = [&](const CVec3& p) { return Distance(p, apex) < 1e-6f ? c.apexValue : c.field(p); };
        DynaField field;
        // The field keeps a pointer to the local f, which therefore has to live until Slice
        // returns.
        field.ctx = &f;
        field.fn = [](void* ctx, const CVec3& p) { return (*static_cast<decltype(f)*>(ctx))(p); };
        EXPECT_EQ(m.Slice(field), c.splits) << c.what;
        EXPECT_EQ(CheckDyna(m, {true, true}), "") << c.what;
        EXPECT_EQ(m.V(0).mask, c.maskA) << c.what;
        EXPECT_EQ(m.V(1).mask, c.maskB) << c.what;
        // The corners are vertices 0 to 2, so the one split creates vertex 3. With zero at both
        // ends it lands at the midpoint, x = 0.05.
        if (c.splits && std::string(c.what) == "both on the surface") {
            EXPECT_EQ(m.V(3).pos, CVec3(0.05f, 0, 0));
            EXPECT_EQ(m.V(3).mask, 1.0f);
        }
    }
}

TEST(DynaSlice, LineSearchAndProjection)
{
    DynaField plane = Field([](const CVec3& p) { return p.x - 0.3f; });
    // The result is the fraction of the way from the first point to the second, 0.3 here because
    // the segment has length 1.
    float t = SliceLineSearch(CVec3(0, 0, 0), CVec3(1, 0, 0), plane);
    EXPECT_NEAR(t, 0.3f, 2e-3f);
    // This segment is too short to search, so the answer is the middle, even though the field has
    // no zero on it.
    EXPECT_EQ(SliceLineSearch(CVec3(0, 0, 0), CVec3(0.0005f, 0, 0), plane), 0.5f);
    DynaField sphere = Field([](const CVec3& p) { return p.Length() - 1.0f; });
    CVec3 out;
    ProjectToZeroSet(out, CVec3(0, 2, 0), sphere);
    EXPECT_NEAR(out.y, 1.0f, 1e-3f);
    // A constant field has no slope to follow, so the point has to come back unchanged.
    DynaField flat = Field([](const CVec3&) { return 3.0f; });
    ProjectToZeroSet(out, CVec3(1, 2, 3), flat);
    EXPECT_EQ(out, CVec3(1, 2, 3));
}

// The field is taken once per vertex of the mesh before the pass (and once
// per new midpoint in the line search); the mesh comes out as when every edge
// asks for both its ends.
TEST(DynaSlice, TheFieldOncePerVertexGivesTheSameMeshAsOncePerEdgeEnd)
{
    // Counts the evaluations of the field. The counter travels through ctx, so each run has its
    // own.
    struct Counted
    {
        int64_t calls = 0;
        static float Wave(void* ctx, const CVec3& p)
        {
            ++static_cast<Counted*>(ctx)->calls;
            return p.y - 0.2f * std::sin(4 * p.x) + 0.1f * p.z;
        }
    };
    auto run = [](bool once, Counted& c) {
        // IncrementalPaths() hands out a reference to a setting shared by all meshes. It is put
        // back to true after the slice so that later tests do not run with the other path.
        DynaMesh::IncrementalPaths() = once;
        auto m = std::make_unique<DynaMesh>();
        MakeDynaIcosphere(*m, 3);
        DynaField f;
        f.fn = Counted::Wave;
        f.ctx = &c;
        m->Slice(f);
        DynaMesh::IncrementalPaths() = true;
        return m;
    };
    Counted perEdge, perVertex;
    std::unique_ptr<DynaMesh> a = run(false, perEdge), b = run(true, perVertex);
    ASSERT_EQ(a->VertexCount(), b->VertexCount());
    ASSERT_EQ(a->FaceCount(), b->FaceCount());
    ASSERT_EQ(a->HalfEdgeCount(), b->HalfEdgeCount());
    EXPECT_GT(a->VertexCount(), 642) << "the wave cuts the sphere";
    // Positions and links are compared exactly and by index, so both runs must make the same
    // splits in the same order, not merely reach the same shape.
    for (int32_t i = 0; i < a->VertexCount(); ++i) {
        EXPECT_EQ(a->V(i).pos, b->V(i).pos) << i;
        EXPECT_EQ(a->V(i).mask, b->V(i).mask) << i;
        EXPECT_EQ(a->V(i).he, b->V(i).he) << i;
    }
    for (int32_t i = 0; i < a->HalfEdgeCount(); ++i) {
        EXPECT_EQ(a->H(i).origin, b->H(i).origin) << i;
        EXPECT_EQ(a->H(i).next, b->H(i).next) << i;
        EXPECT_EQ(a->H(i).twin, b->H(i).twin) << i;
        EXPECT_EQ(a->H(i).tri, b->H(i).tri) << i;
    }
    for (int32_t i = 0; i < a->FaceCount(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(a->T(i).uv[k], b->T(i).uv[k]) << i;
    // An icosphere of level 3 has 642 vertices and 1920 edges: per edge end
    // asks 3840 times before the line searches, per vertex 642.
    const int64_t searches = perVertex.calls - 642;
    EXPECT_EQ(perEdge.calls - searches, 3840);
}
