// Masks, masked deletion and the signed distance to other selected meshes.
#include "DynaTestUtil.h"
#include "MeshTestUtil.h"
#include "foundation/VecMath.h"
#include "app/CScene.h"
#include "mesh/MeshSliceDistance.h"
#include "meshitems/CEditDyna.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {
// A scene whose selection has an active item (the one being masked or cut)
// and other selected items, whose meshes the kernels measure against.
class SelectedMeshes : public ::testing::Test
{
protected:
    // The active item goes into the scene and then into the selection, so each test starts with
    // exactly one selected item and no other mesh to measure against. AddOther supplies the
    // others.
    SelectedMeshes()
    {
        scene.AppendItem(m_Active);
        scene.selection.Add(m_Active);
    }
    // Runs before the scene member is destroyed, so the items are released while the scene still
    // exists.
    ~SelectedMeshes() override { scene.DeleteAllItems(); }
    // The mesh of a new selected item; the active item stays the active one.
    DynaMesh& AddOther()
    {
        // The item is handed to the scene and not deleted here; the returned reference is to its
        // mesh, so it must not be used after DeleteAllItems.
        auto* item = new CEditDyna();
        scene.AppendItem(item);
        scene.selection.Add(item);
        // Added again after the new item because the order of adding decides which item is active.
        // The distance kernels measure against the others, so the new mesh counts only if it isn't
        // the active one.
        scene.selection.Add(m_Active);
        return *item->GetDynaMesh();
    }
    CScene scene;

private:
    // The initialiser allocates this before the constructor body runs, which is why the body can
    // append it at once. The fixture holds a plain pointer and has no delete of its own.
    CEditDyna* m_Active = new CEditDyna();
};
} // namespace

// Masks the vertices above y = 0.6 on a sphere, deletes them and checks that the rest is a compact
// mesh with a single new hole.
TEST(DynaMask, DeleteMaskedOpensAHoleAlongTheCapBorder)
{
    DynaMesh m;
    MakeDynaIcosphere(m, 2);
    m.RebuildSpatialIndex();
    m.EnableMask();
    // Counts the masked vertices, so that the vertex count afterwards shows that exactly these
    // went and no unmasked neighbour was lost with them.
    int32_t capped = 0;
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        if (m.V(i).pos.y > 0.6f)
            m.V(i).mask = 1.0f, ++capped;
    int32_t before = m.VertexCount();
    m.DeleteMasked();
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_FALSE(m.m_MaskActive);
    EXPECT_EQ(m.VertexCount(), before - capped);
    for (int32_t i = 0; i < m.VertexCount(); ++i) {
        EXPECT_LE(m.V(i).pos.y, 0.6f);
        EXPECT_EQ(m.V(i).flags, 1);
    }
    for (int32_t t = 0; t < m.FaceCount(); ++t)
        EXPECT_EQ(m.T(t).flags, 1);
    BoundaryLoopList loops;
    m.FindBoundaryLoops(loops);
    ASSERT_EQ(loops.size(), 1u);
    // A rim vertex survived but shared a triangle with a deleted one, so it lies at most about one
    // edge below 0.6. Edges are roughly 0.3 long at this subdivision, hence the lower bound.
    for (int32_t h : loops[0]->halfEdges)
        EXPECT_GT(m.V(m.H(h).origin).pos.y, 0.3f);
    DynaMesh::ClearLoopList(loops);
    // Without the mask nothing happens.
    int32_t faces = m.FaceCount();
    // The first call switched the mask off, so this one has nothing to delete and the face count
    // must stay as it is.
    m.DeleteMasked();
    EXPECT_EQ(m.FaceCount(), faces);
}

// All 16 vertices are masked, so no triangle survives. The UV points must go as well, or they
// would refer to vertices that no longer exist.
TEST(DynaMask, DeletingEverythingLeavesAnEmptyMesh)
{
    DynaMesh m;
    MakeDynaGrid(m, 3, 3);
    m.EnableMask();
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).mask = 1;
    m.DeleteMasked();
    EXPECT_EQ(m.VertexCount(), 0);
    EXPECT_EQ(m.FaceCount(), 0);
    EXPECT_EQ(m.HalfEdgeCount(), 0);
    EXPECT_EQ(m.m_UVPoints.count, 0);
}

TEST(DynaMask, SmoothBoundaryAndFacing)
{
    DynaMesh m;
    MakeDynaGrid(m, 4, 4);
    m.EnableMask();
    // The 4 x 4 grid has five vertices per row, so 12 is the centre (2, 2), 13 its neighbour (3,
    // 2) and 0 a corner. One smoothing call lowers the centre and raises its neighbour, but must
    // not reach the corner two edges away.
    m.V(12).mask = 1.0f;
    m.MaskSmooth();
    EXPECT_GT(m.V(12).mask, 0.0f);
    EXPECT_LT(m.V(12).mask, 1.0f);
    EXPECT_GT(m.V(13).mask, 0.0f);
    EXPECT_EQ(m.V(0).mask, 0.0f);

    DynaMesh b;
    MakeDynaGrid(b, 3, 3);
    // Called without EnableMask, so the method has to set up the mask itself. With four vertices
    // per row, i % 4 and i / 4 give the column and row; only 5, 6, 9 and 10 are interior and stay
    // 0.
    b.MaskBoundary();
    for (int32_t i = 0; i < b.VertexCount(); ++i) {
        int x = i % 4, y = i / 4;
        EXPECT_EQ(b.V(i).mask, (x == 0 || y == 0 || x == 3 || y == 3) ? 1.0f : 0.0f);
    }

    DynaMesh s;
    MakeDynaIcosphere(s, 1);
    s.ComputeNormals(nullptr, true);
    // The vector has length 2, so its dot product with a unit normal is twice normal.y and reaches
    // 1 at y = 0.5, which is 60 degrees. The test uses 0.51 to keep clear of that limit.
    const float d[3] = {0, 2, 0};
    s.MaskFacing(d);
    for (int32_t i = 0; i < s.VertexCount(); ++i) {
        float c = s.V(i).normal.y;
        if (c > 0.51f) // within 60 degrees of the direction
            EXPECT_EQ(s.V(i).mask, 1.0f);
        EXPECT_GE(s.V(i).mask, 0.0f);
    }
}

// On a flat grid the curvature array is still created, but an existing mask value of 0.4 must
// survive, since there is no curvature to map. The second grid has one raised vertex, which must
// end up mostly masked.
TEST(DynaMask, CurvatureMaskOfAFlatGridChangesNothing)
{
    DynaMesh m;
    MakeDynaGrid(m, 4, 4);
    m.EnableMask();
    m.V(3).mask = 0.4f;
    m.MaskCurvature();
    EXPECT_TRUE(m.m_Curvature);
    EXPECT_EQ(m.V(3).mask, 0.4f);
    DynaMesh bump;
    MakeDynaGrid(bump, 4, 4);
    bump.V(12).pos.z = 1;
    // Moving the vertex leaves the old normals in place, so they are recomputed before the
    // curvature is taken.
    bump.ComputeNormals(nullptr, true);
    bump.MaskCurvature();
    EXPECT_GT(bump.V(12).mask, 0.5f);
}

// Checks both directions: a single masked vertex among unmasked ones is cleared, and a single
// unmasked one among masked ones is filled.
TEST(DynaMask, CleanMaskSpecks)
{
    DynaMesh m;
    MakeDynaGrid(m, 4, 4);
    m.EnableMask();
    m.V(12).mask = 1.0f; // a lone masked vertex
    m.CleanMaskSpecks();
    EXPECT_EQ(m.V(12).mask, 0.0f);
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        m.V(i).mask = 1.0f;
    m.V(12).mask = 0.0f; // a lone hole
    m.CleanMaskSpecks();
    EXPECT_EQ(m.V(12).mask, 1.0f);
}

TEST(DynaMask, GeodesicFallsWithDistance)
{
    DynaMesh m;
    MakeDynaGrid(m, 4, 4);
    // Vertices 0, 6, 12, 18 and 24 lie on the grid's diagonal from (0, 0) to (4, 4). The mask must
    // run from 1 at the start down to 0 at the farthest vertex, falling at each step between.
    m.MaskGeodesic(0, false);
    EXPECT_EQ(CheckDyna(m, {true, true}), "");
    EXPECT_EQ(m.V(0).mask, 1.0f);
    EXPECT_EQ(m.V(24).mask, 0.0f); // the far corner
    EXPECT_GT(m.V(6).mask, m.V(12).mask);
    EXPECT_GT(m.V(12).mask, m.V(18).mask);
    // A part that is not connected to the start gets 0.
    std::vector<CVec3> pos = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 0, 0}, {6, 0, 0}, {5, 1, 0}};
    DynaMesh two;
    ASSERT_TRUE(BuildDyna(two, pos, {0, 1, 2, 3, 4, 5}));
    two.MaskGeodesic(0, false);
    EXPECT_EQ(two.V(0).mask, 1.0f);
    EXPECT_EQ(two.V(4).mask, 0.0f);
    EXPECT_EQ(two.V(5).mask, 0.0f);
}

TEST(DynaMask, WeightedGeodesicSpreadsLessIntoUnmaskedParts)
{
    DynaMesh plain, weighted;
    MakeDynaGrid(plain, 8, 2);
    plain.EnableMask();
    for (int32_t i = 0; i < plain.VertexCount(); ++i)
        plain.V(i).mask = plain.V(i).pos.x < 4 ? 1.0f : 0.0f;
    // The copy must be taken before either call, because MaskGeodesic overwrites the mask that the
    // weighted variant reads as its input.
    weighted = plain;
    int32_t start = 9 + 3; // (3, 1)
    plain.MaskGeodesic(start, false);
    weighted.MaskGeodesic(start, true);
    // The probe is two cells from the start, past the step at x = 4 where the mask drops to 0.
    // Both meshes have the same shape, so any difference there comes from the weighting.
    int32_t probe = 9 + 5; // (5, 1), in the unmasked half
    EXPECT_LT(weighted.V(probe).mask, plain.V(probe).mask);
    EXPECT_EQ(weighted.V(start).mask, 1.0f);
}

TEST(DynaMask, InteriorMaskFindsInnerSheets)
{
    // An outer sphere and an inner one facing outward: the inner sheet lies
    // inside the outer.
    std::vector<CVec3> pos;
    std::vector<int32_t> tris;
    IcosphereArrays(1, 2.0f, pos, tris);
    std::vector<CVec3> inner;
    std::vector<int32_t> innerTris;
    IcosphereArrays(1, 1.0f, inner, innerTris);
    // Turned so that no ray along a normal meets the outer sphere at a vertex.
    for (CVec3& p : inner)
        p = CVec3(p.x * 0.9553365f - p.y * 0.2955202f, p.x * 0.2955202f + p.y * 0.9553365f, p.z);
    // The number of outer vertices. It shifts the inner triangles' indices, and in the last loop
    // it tells the sheets apart: vertices from o on belong to the inner sphere.
    int32_t o = int32_t(pos.size());
    pos.insert(pos.end(), inner.begin(), inner.end());
    for (int32_t i : innerTris)
        tris.push_back(i + o);
    DynaMesh m;
    ASSERT_TRUE(BuildDyna(m, pos, tris));
    m.MaskInterior();
    for (int32_t i = 0; i < m.VertexCount(); ++i)
        EXPECT_EQ(m.V(i).mask, i >= o ? 1.0f : 0.0f) << i;
}

// Checks the sign and the fallback value: positive outside, negative inside, and 1 where there is
// nothing to measure.
TEST_F(SelectedMeshes, SliceDistanceToOtherMeshes)
{
    // Nothing else selected: every point gives 1.
    EXPECT_EQ(MeshSliceDistance(CVec3(0, 0, 0)), 1.0f);
    DynaMesh& cube = AddOther();
    {
        QuadMesh q;
        MakeCube(q);
        std::vector<CVec3> pos;
        std::vector<int32_t> tris;
        for (int32_t i = 0; i < q.VertexCount(); ++i)
            pos.push_back(q.m_Points[i].pos);
        for (int32_t f = 0; f < q.FaceCount(); ++f) {
            const QFace& face = q.m_Faces[f];
            // Each quad becomes two triangles that share the diagonal from corner 0 to corner 2,
            // keeping the quad's winding.
            tris.insert(tris.end(), {face.v[0], face.v[1], face.v[2], face.v[0], face.v[2], face.v[3]});
        }
        ASSERT_TRUE(BuildDyna(cube, pos, tris));
    }
    // The cube spans 0 to 1 on each axis: y = 1.25 is 0.25 above its top, and z = 0.25 in the next
    // line is 0.25 inside its nearest face. The far point gives the same 1 as an empty selection.
    EXPECT_NEAR(MeshSliceDistance(CVec3(0.5f, 1.25f, 0.5f)), 0.25f, 1e-5f);
    EXPECT_NEAR(MeshSliceDistance(CVec3(0.5f, 0.5f, 0.25f)), -0.25f, 1e-5f);
    EXPECT_EQ(MeshSliceDistance(CVec3(5, 5, 5)), 1.0f);
    // Inside one mesh and 0.5 outside another: the first's negative distance.
    DynaMesh& far = AddOther();
    MakeDynaIcosphere(far, 1, 0.5f);
    for (int32_t i = 0; i < far.VertexCount(); ++i)
        far.V(i).pos += CVec3(0.5f, 0.5f, -1.25f);
    float d = MeshSliceDistance(CVec3(0.5f, 0.5f, 0.25f));
    EXPECT_NEAR(d, -0.25f, 1e-5f);
    // A point on the surface counts only the hits beyond it.
    EXPECT_NEAR(MeshSliceDistance(CVec3(0.5f, 0, 0.5f)), 0.0f, 1e-6f);
}

TEST_F(SelectedMeshes, MaskFromChildrenAndSlicingByAnotherMesh)
{
    MakeDynaIcosphere(AddOther(), 3, 1.0f);
    DynaMesh grid;
    MakeDynaGrid(grid, 12, 12, 0.25f);
    // The grid is 3 units wide, so this centres it on the origin and lifts it to z = 0.137, where
    // it cuts through the unit sphere.
    for (int32_t i = 0; i < grid.VertexCount(); ++i)
        grid.V(i).pos -= CVec3(1.5f, 1.5f, -0.137f); // off the sphere's symmetry planes
    grid.MaskFromChildren();
    int32_t inside = 0;
    for (int32_t i = 0; i < grid.VertexCount(); ++i) {
        // The other mesh is a faceted sphere whose faces lie slightly inside radius 1. Vertices
        // between 0.97 and 1.03 could fall on either side, so they are not checked.
        bool in = grid.V(i).pos.Length() < 0.97f;
        bool out = grid.V(i).pos.Length() > 1.03f;
        if (in)
            EXPECT_EQ(grid.V(i).mask, 1.0f) << i;
        if (out)
            EXPECT_EQ(grid.V(i).mask, 0.0f) << i;
        inside += in;
    }
    // Without this the loop could pass with no vertex inside the sphere.
    EXPECT_GT(inside, 0);
    DynaMesh cut;
    MakeDynaGrid(cut, 12, 12, 0.25f);
    for (int32_t i = 0; i < cut.VertexCount(); ++i)
        cut.V(i).pos -= CVec3(1.5f, 1.5f, -0.137f);
    int32_t before = cut.VertexCount();
    // The distance function is passed as the cutting field, and the cut runs where it is zero. New
    // vertices are appended, so those from the old count on are the cut's, and they must lie near
    // the sphere; 0.02 allows for its flat facets.
    EXPECT_GT(cut.Slice(MeshSliceDistance), 0);
    EXPECT_EQ(CheckDyna(cut, {true, true}), "");
    for (int32_t i = before; i < cut.VertexCount(); ++i)
        EXPECT_NEAR(cut.V(i).pos.Length(), 1.0f, 0.02f);
}

namespace {
// The cube [-1, 1]^3 with two triangles per face, so that rays along the axes
// from the centre leave through the faces' diagonals.
void MakeTriangleCube(DynaMesh& m)
{
    std::vector<CVec3> pos;
    // The bits of k choose the signs of x, y and z, so vertex 5 (binary 101) is (1, -1, 1).
    for (int k = 0; k < 8; ++k)
        pos.push_back(CVec3(k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f));
    // The corners run so that each face's normal points outward. The split goes from the first to
    // the third corner: the top face {2, 6, 7, 3} is cut from (-1, 1, -1) to (1, 1, 1), along x =
    // z, and the bottom face along the same line.
    const int32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    std::vector<int32_t> tris;
    for (const auto& q : quads)
        tris.insert(tris.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    ASSERT_TRUE(BuildDyna(m, pos, tris));
}
} // namespace

// A point is inside when its ray crosses the surface an odd number of times. The ray up from the
// centre meets two triangles on their common diagonal; counting both would give 2 and call the
// point outside. The ray from (2, 0, 0) only touches the edge at (1, 1, 0), so its count must stay
// even.
TEST(DynaMask, ParityCountsARayThroughASharedEdgeOrCornerOnce)
{
    DynaMesh cube;
    MakeTriangleCube(cube);
    struct Case
    {
        const char* what;
        CVec3 origin, dir;
        bool inside;
    } cases[] = {
        {"centre, up through the top face's diagonal", {0, 0, 0}, {0, 1, 0}, true},
        {"on a diagonal's line, up", {0.3f, 0, 0.3f}, {0, 1, 0}, true},
        {"centre, down through the bottom diagonal", {0, 0, 0}, {0, -1, 0}, true},
        {"centre, out through a cube edge", {0, 0, 0}, {1, 1, 0}, true},
        {"centre, out through a corner", {0, 0, 0}, {1, 1, 1}, true},
        {"off centre, through a corner", {0.5f, 0.5f, 0.5f}, {1, 1, 1}, true},
        {"inside, through a corner where two diagonals meet", {0.2f, 0.1f, 0.3f}, {-1.2f, -1.1f, -1.3f}, true},
        {"below, through both diagonals", {0, -3, 0}, {0, 1, 0}, false},
        {"beside, grazing a cube edge from outside", {2, 0, 0}, {-1, 1, 0}, false},
        {"through two opposite corners", {-3, -3, -3}, {1, 1, 1}, false},
        {"above, away from the cube", {0, 3, 0}, {0, 1, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PointInsideMesh(cube, c.origin, c.dir), c.inside) << c.what;
    // A quad face splits along its own diagonal: the same rule holds there.
    QuadMesh q;
    MakeCube(q);
    EXPECT_TRUE(PointInsideMesh(q, CVec3(0.5f, 0.5f, 0.5f), CVec3(0, 1, 0)));
    EXPECT_TRUE(PointInsideMesh(q, CVec3(0.25f, 0.5f, 0.25f), CVec3(0, 1, 0)));
}

TEST(DynaMask, ParityAgreesWithTheSolidOverAGridOfRays)
{
    // Every grid point of a lattice that lines up with the cube's corners,
    // edges and diagonals, cast along the axes and the diagonals.
    DynaMesh cube;
    MakeTriangleCube(cube);
    const CVec3 dirs[] = {{0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, {1, 1, 0}, {1, 1, 1}, {-1, 0, 1}};
    int wrong = 0, checked = 0;
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j)
            for (int k = -3; k <= 3; ++k) {
                CVec3 p(i * 0.5f, j * 0.5f, k * 0.5f);
                // Surface points are neither inside nor outside, so they are skipped. The exact
                // comparison works because multiples of 0.5 have no rounding error.
                bool onSurface = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}) == 1.0f;
                if (onSurface)
                    continue;
                bool inside = std::fabs(p.x) < 1 && std::fabs(p.y) < 1 && std::fabs(p.z) < 1;
                for (const CVec3& d : dirs) {
                    // Of the 343 lattice points 98 lie on the surface; the other 245 with 7
                    // directions each give 1715 checks. Failures are counted and reported once
                    // rather than ray by ray.
                    ++checked;
                    if (PointInsideMesh(cube, p, d) != inside)
                        ++wrong;
                }
            }
    EXPECT_EQ(wrong, 0) << "of " << checked;
}

TEST(DynaMask, CrossingTestFindsTheDistanceAlongTheRay)
{
    float t = 0;
    // The result is in multiples of the direction vector, not in units of length: from z = -2 with
    // a step of 2 the plane z = 0 is reached at t = 1.
    ASSERT_TRUE(CrossRayTriangle(CVec3(0.2f, 0.2f, -2), CVec3(0, 0, 2), CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), &t));
    EXPECT_NEAR(t, 1.0f, 1e-6f);
    // Either winding; behind the origin too (callers test the sign).
    ASSERT_TRUE(CrossRayTriangle(CVec3(0.2f, 0.2f, 1), CVec3(0, 0, 1), CVec3(0, 0, 0), CVec3(0, 1, 0), CVec3(1, 0, 0), &t));
    EXPECT_NEAR(t, -1.0f, 1e-6f);
    // Outside, edge-on, zero direction.
    EXPECT_FALSE(CrossRayTriangle(CVec3(0.8f, 0.8f, -1), CVec3(0, 0, 1), CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), &t));
    EXPECT_FALSE(CrossRayTriangle(CVec3(0.2f, -1, 0), CVec3(0, 1, 0), CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), &t));
    EXPECT_FALSE(CrossRayTriangle(CVec3(0.2f, 0.2f, -1), CVec3(0, 0, 0), CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0), &t));
}
