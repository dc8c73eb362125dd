/*
 * Runs damaged meshes through the mesh operations and checks that they end in a defined way. RunOn
 * pairs one mesh with one operation and decides which exceptions are acceptable; the remaining
 * tests look at the results themselves, after compacting and beside a NaN vertex. Every run builds
 * its mesh anew, because many operations change or delete parts of it.
 */
#include "MeshTestUtil.h"
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {
struct BadMesh
{
    std::string name;
    // A builder rather than a finished mesh, so that no operation sees what an earlier one left
    // behind.
    std::function<void(QuadMesh&)> build;
    // False lets an operation refuse the mesh with std::invalid_argument; true means it must not
    // throw at all.
    bool validIndices;
};

std::vector<BadMesh> BadMeshes()
{
    return {
        {"empty", [](QuadMesh&) {}, true},
        {"points only", [](QuadMesh& m) { m.AddPoint(CVec3(1, 2, 3)); }, true},
        {"single triangle",
         [](QuadMesh& m) {
             m.AddPoint(CVec3(0, 0, 0));
             m.AddPoint(CVec3(1, 0, 0));
             m.AddPoint(CVec3(0, 1, 0));
             AddTriangle(m, 0, 1, 2);
         },
         true},
        {"duplicate vertices",
         [](QuadMesh& m) {
             // Four separate points at one position: the quad's indices are fine but it has no
             // area. The triangle below goes further and repeats a single index.
             for (int i = 0; i < 4; ++i)
                 m.AddPoint(CVec3(1, 1, 1));
             m.AddQuad(0, 1, 2, 3);
             AddTriangle(m, 0, 0, 0);
         },
         true},
        {"collinear",
         [](QuadMesh& m) {
             // All four points lie on one diagonal, so the quad has no area and no direction for a
             // normal.
             for (int i = 0; i < 4; ++i)
                 m.AddPoint(CVec3(float(i), float(i), 0));
             m.AddQuad(0, 1, 2, 3);
         },
         true},
        {"NaN and infinite positions",
         [](QuadMesh& m) {
             MakeGrid(m, 2, 2);
             // A 2 by 2 grid has 3 * 3 = 9 points, so 0 and 8 are the first and the last.
             m.m_Points[0].pos = CVec3(NAN, NAN, NAN);
             m.m_Points[8].pos = CVec3(INFINITY, 0, -INFINITY);
         },
         true},
        {"indices out of range",
         [](QuadMesh& m) {
             MakeGrid(m, 2, 2);
             // Each kind of link is broken in turn: a face to a vertex, above and below the range,
             // then a UV point to a vertex, then a face corner to a UV point.
             m.AddQuad(0, 1, 2, 1000);
             AddTriangle(m, -3, 1, 2);
             QUVPoint uv{0, 0, 77, 0};
             m.m_UVPoints.Append(uv);
             m.m_Faces[0].uv[1] = 5000;
         },
         false},
    };
}

// Runs one operation; a mesh with bad indices may refuse with the collection's
// exception, nothing else may escape.
void RunOn(const BadMesh& bad, const char* what, const std::function<void(QuadMesh&)>& op)
{
    QuadMesh m;
    bad.build(m);
    // A constant source makes the fits repeatable from run to run.
    m.SetFitRandom([] { return 12345; });
    if (bad.validIndices) {
        EXPECT_NO_THROW(op(m)) << bad.name << ": " << what;
    } else {
        // Finishing normally is accepted too. Another type of exception is not caught here and
        // fails the test.
        try {
            op(m);
        } catch (const std::invalid_argument&) {
        }
    }
}
} // namespace

TEST(BadInput, EveryOperationGivesADefinedResult)
{
    const std::vector<std::pair<const char*, std::function<void(QuadMesh&)>>> ops = {
        {"normals", [](QuadMesh& m) { m.ComputeNormals(nullptr, true); }},
        {"area", [](QuadMesh& m) { m.SurfaceArea(); }},
        {"centroid", [](QuadMesh& m) { m.Centroid(); }},
        {"index and queries",
         [](QuadMesh& m) {
             m.RebuildSpatialIndex();
             m.MarkFacesByVisitor(m.SphereQuery(CVec3(1, 1, 0), 0.7f));
             m.MarkFacesByVisitor(m.PillQuery(CVec3(0, 0, 0), CVec3(2, 2, 0), 0.3f));
             // Marked dirty first, so that the update has something to work on.
             m.MarkAllDirty();
             m.UpdateSpatialIndex();
         }},
        {"ray picks",
         [](QuadMesh& m) {
             CVec3 hit;
             float d, uv[2], st;
             m.IntersectRay(CVec3(0.5f, 0.4f, 3), CVec3(0, 0, -1), &hit, &d);
             m.IntersectRay2D(CVec3(0.5f, 0.4f, 3), CVec3(0, 0, 0), &hit, &d, uv, &st);
         }},
        {"masks",
         [](QuadMesh& m) {
             m.MaskInvert();
             m.MaskExpand();
             m.MaskToColours();
             // Last in the group, since it may leave the mesh without faces for the other mask
             // steps.
             m.DeleteMasked();
         }},
        {"fits",
         [](QuadMesh& m) {
             m.FitPlane();
             m.FitPlaneOrtho();
             m.FitSphere();
             m.FitQuadric();
             m.FitVector();
         }},
        {"boundary",
         [](QuadMesh& m) {
             m.MaskInvert();
             m.ExpandBounds(0.1f);
             m.MarkBoundaryEdges();
             m.PruneFaces();
         }},
        {"tangents",
         [](QuadMesh& m) {
             // Two floats for each UV point. The extra pair keeps the buffer from being empty when
             // the mesh has no UV points, as data() of an empty vector may be null.
             std::vector<float> st(size_t(m.m_UVPoints.count) * 2 + 2, 0.5f);
             m.BuildTangents(st.data());
         }},
        {"editing",
         [](QuadMesh& m) {
             m.FlipFaces();
             m.Triangulate();
             m.UpdateTriangleCount();
             m.RemoveUnreferenced();
         }},
        {"fill",
         [](QuadMesh& m) {
             // One spare element, for the same reason as in the tangents case.
             std::vector<MeshRenderVertex> out(size_t(m.m_UVPoints.count) + 1);
             m.FillVertices(nullptr, out.data(), 0xFFFFFFFF);
         }},
    };
    for (const BadMesh& bad : BadMeshes())
        for (const auto& [what, op] : ops)
            RunOn(bad, what, op);
}

// Here the mesh with bad indices gets no exemption: Compact must accept it without throwing and
// leave faces and UV points that refer to existing entries.
TEST(BadInput, CompactLeavesOnlyValidIndices)
{
    for (const BadMesh& bad : BadMeshes()) {
        QuadMesh m;
        bad.build(m);
        m.Compact();
        for (int32_t f = 0; f < m.FaceCount(); ++f)
            for (int k = 0; k < 4; ++k) {
                EXPECT_GE(m.m_Faces[f].v[k], 0) << bad.name;
                EXPECT_LT(m.m_Faces[f].v[k], m.VertexCount()) << bad.name;
                // UV indices are checked against the upper bound alone, so a negative one passes
                // this test.
                EXPECT_LT(m.m_Faces[f].uv[k], m.m_UVPoints.count) << bad.name;
            }
        for (int32_t k = 0; k < m.m_UVPoints.count; ++k) {
            EXPECT_GE(m.m_UVPoints[k].vertex, 0) << bad.name;
            EXPECT_LT(m.m_UVPoints[k].vertex, m.VertexCount()) << bad.name;
        }
    }
}

TEST(BadInput, NaNVerticesKeepTheirNeighboursUsable)
{
    QuadMesh m;
    MakeGrid(m, 3, 1);
    m.m_Points[3].pos = CVec3(NAN, 0, 0);
    m.ComputeNormals(nullptr, true);
    // The grid is flat in z, so a vertex away from the bad one must still get a clean unit normal
    // along z instead of a NaN spread from it.
    EXPECT_NEAR(m.m_Points[0].normal.z, 1.0f, 1e-6f);
    m.RebuildSpatialIndex();
    // The sphere, 0.2 in radius, stays well within the grid's first unit cell, so it has to find
    // face 0 although a NaN position went into the same index.
    m.MarkFacesByVisitor(m.SphereQuery(CVec3(0.5f, 0.5f, 0), 0.2f));
    EXPECT_EQ(m.m_Faces[0].flags, 3);
}
