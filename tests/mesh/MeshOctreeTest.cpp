#include "MeshTestUtil.h"
#include "mesh/DVisitor.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/TriangleDistance.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

namespace {
struct Collect : DVisitor
{
    std::vector<int32_t> seen;
    void Visit(int32_t f) override { seen.push_back(f); }
};

// Every face listed once, in the node its leaf field names.
void ExpectIndexConsistent(QuadMesh& m)
{
    ASSERT_NE(m.SpatialIndex(), nullptr);
    Collect all;
    m.SpatialIndex()->QuerySphere(&all, m.SpatialIndex()->m_Centre, 1e30f);
    std::vector<int32_t> sorted = all.seen;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(int32_t(sorted.size()), m.FaceCount());
    for (int32_t f = 0; f < m.FaceCount(); ++f) {
        ASSERT_EQ(sorted[f], f);
        MeshOctreeNode* leaf = m.m_Faces[f].leaf;
        ASSERT_NE(leaf, nullptr);
        bool found = false;
        for (int32_t i = 0; i < leaf->BucketCount(); ++i)
            found |= leaf->BucketAt(i) == f;
        EXPECT_TRUE(found) << f;
    }
}

} // namespace

TEST(MeshOctree, EmptyMeshRootIsTheWidenedUnitCube)
{
    QuadMesh m;
    m.RebuildSpatialIndex();
    MeshOctreeNode* root = m.SpatialIndex();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->m_Centre, CVec3(0, 0, 0));
    EXPECT_EQ(root->m_Half, 3.0f);
    EXPECT_EQ(root->m_LooseMax, CVec3(6, 6, 6));
}

TEST(MeshOctree, FlatInXWidensEveryAxis)
{
    QuadMesh m;
    m.AddPoint(CVec3(5, 0, 0));
    m.AddPoint(CVec3(5, 4, 0));
    m.AddPoint(CVec3(5, 0, 2));
    AddTriangle(m, 0, 1, 2);
    m.RebuildSpatialIndex();
    MeshOctreeNode* root = m.SpatialIndex();
    // Box x [-1, 5], y [-1, 4], z [-1, 2]: extent 6, centre (2, 1.5, 0.5).
    EXPECT_EQ(root->m_Centre, CVec3(2, 1.5f, 0.5f));
    EXPECT_EQ(root->m_Half, 9.0f);
    ExpectIndexConsistent(m);
}

TEST(MeshOctree, FacesSettleByCentreAndSizeAndTinyFacesStopAtDepthTen)
{
    QuadMesh m;
    MakeGrid(m, 1, 1, 4.0f); // extent 4: root half-size 6 centred at (2, 2, 0)
    int32_t a = m.AddPoint(CVec3(1, 1, 0));
    int32_t b = m.AddPoint(CVec3(1.000001f, 1, 0));
    int32_t c = m.AddPoint(CVec3(1, 1.000001f, 0));
    AddTriangle(m, a, b, c);
    m.RebuildSpatialIndex();
    MeshOctreeNode* root = m.SpatialIndex();
    EXPECT_EQ(root->m_Half, 6.0f);
    // The quad (size 2) fits a child of half-size 3 but not a grandchild of 1.5.
    EXPECT_EQ(m.m_Faces[0].leaf->m_Half, 3.0f);
    EXPECT_EQ(m.m_Faces[0].leaf, root->m_Child[0]);
    // Ten levels below the root, however small the face is.
    EXPECT_EQ(m.m_Faces[1].leaf->m_Half, 6.0f / 1024.0f);
    ExpectIndexConsistent(m);
}

// A 2 × 2 grid, indexed, with every face unchanged since.
class IndexedGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        MakeGrid(m, 2, 2);
        m.RebuildSpatialIndex();
        root = m.SpatialIndex();
        for (int32_t f = 0; f < m.FaceCount(); ++f)
            m.m_Faces[f].flags = 0;
    }
    QuadMesh m;
    MeshOctreeNode* root = nullptr;
};

TEST_F(IndexedGrid, UpdateReinsertsChangedFacesWithoutRebuilding)
{

    // Unchanged face: same leaf, bucket untouched.
    MeshOctreeNode* leaf = m.m_Faces[1].leaf;
    int32_t before = leaf->BucketCount();
    EXPECT_FALSE(m.InsertFace(1, true));
    EXPECT_EQ(m.m_Faces[1].leaf, leaf);
    EXPECT_EQ(leaf->BucketCount(), before);

    // A face that grows but stays inside the root moves up without a rebuild.
    m.m_Points[8].pos = CVec3(4.5f, 2, 0);
    m.m_Faces[3].flags = 1;
    m.UpdateSpatialIndex();
    EXPECT_EQ(m.SpatialIndex(), root);
    EXPECT_GE(m.m_Faces[3].leaf->m_Half, 1.75f);
    ExpectIndexConsistent(m);
}

TEST_F(IndexedGrid, FaceLeavingTheRootRebuildsTheIndex)
{
    // A new root, told by its size: an allocator may hand the new node the
    // old one's address.
    const float half = root->m_Half;
    m.m_Points[0].pos = CVec3(-50, -50, 0);
    m.m_Faces[0].flags = 1;
    m.UpdateSpatialIndex();
    EXPECT_GT(m.SpatialIndex()->m_Half, half);
    EXPECT_TRUE(m.SpatialIndex()->Contains(CVec3(-50, -50, 0)));
    ExpectIndexConsistent(m);
}

TEST(MeshOctree, RemapElementsRenumbersEveryBucket)
{
    QuadMesh m;
    MakeGrid(m, 2, 1);
    m.RebuildSpatialIndex();
    const int32_t table[2] = {1, 0};
    m.SpatialIndex()->RemapElements(table);
    Collect all;
    m.SpatialIndex()->QuerySphere(&all, CVec3(0.5f, 0.5f, 0), 0.1f);
    std::set<int32_t> seen(all.seen.begin(), all.seen.end());
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1}));
    EXPECT_EQ(m.m_Faces[0].leaf->BucketAt(0), 1);
}

TEST(MeshOctree, RayHitsBoxCases)
{
    const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
    struct Case
    {
        float o[3], d[3];
        bool hit;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, {0, 0, 0}, true},    // origin inside
        {{-1, 0.5f, 0.5f}, {1, 0, 0}, true},      // straight in along x
        {{-1, 0.5f, 0.5f}, {-1, 0, 0}, false},    // pointing away
        {{-1, 2, 0.5f}, {1, 0, 0}, false},        // passes above
        {{-1, -1, 0.5f}, {1, 1, 0}, true},        // diagonal through the corner region
        {{0.5f, -1, 0.5f}, {0, 1, 0}, true},      // x inside its slab, hit through y
        {{2, -1, 0.5f}, {0, 1, 0}, false},        // zero x direction outside the x slab
        {{-1, -1, 0.5f}, {1, 0, 0}, false},       // parallel to the box, below it
    };
    for (const Case& c : cases)
        EXPECT_EQ(RayHitsBox(lo, hi, c.o, c.d), c.hit) << c.o[0] << "," << c.o[1] << " dir " << c.d[0] << "," << c.d[1];
}

TEST(MeshOctree, SphereQueryFindsEveryFaceBruteForceFinds)
{
    QuadMesh m;
    MakeRandomTriangles(m, 4000, 7);
    m.RebuildSpatialIndex();
    ExpectIndexConsistent(m);
    const CVec3 centres[] = {{0, 0, 0}, {5, -3, 2}, {-9, 9, -9}, {20, 0, 0}};
    for (const CVec3& c : centres) {
        for (float r : {0.5f, 2.0f, 6.0f}) {
            Collect got;
            m.SpatialIndex()->QuerySphere(&got, c, r);
            std::set<int32_t> candidates(got.seen.begin(), got.seen.end());
            EXPECT_EQ(candidates.size(), got.seen.size()); // no face twice
            for (int32_t f = 0; f < m.FaceCount(); ++f) {
                const QFace& q = m.m_Faces[f];
                float d2;
                if (PointTriangleWithin(c, r, m.m_Points[q.v[0]].pos, m.m_Points[q.v[1]].pos, m.m_Points[q.v[2]].pos, nullptr, &d2))
                    ASSERT_TRUE(candidates.count(f)) << "face " << f << " missed";
            }
        }
    }
}

TEST(MeshOctree, NaNPositionsDoNotBreakTheIndex)
{
    QuadMesh m;
    MakeGrid(m, 3, 1);
    m.m_Points[3].pos = CVec3(NAN, 0, 0); // a corner of the last face only
    m.RebuildSpatialIndex();
    ExpectIndexConsistent(m);
    CVec3 hit;
    float dist;
    EXPECT_TRUE(m.IntersectRay(CVec3(0.1f, 0.2f, 1), CVec3(0, 0, -1), &hit, &dist));
    m.MarkAllDirty();
    m.UpdateSpatialIndex();
    ExpectIndexConsistent(m);
}

TEST(MeshOctree, SphereOverlapsBoxAndClamp)
{
    const CVec3 lo(0, 0, 0), hi(1, 1, 1);
    EXPECT_TRUE(SphereOverlapsBox(lo, hi, CVec3(2, 0.5f, 0.5f), 1.0f));
    EXPECT_FALSE(SphereOverlapsBox(lo, hi, CVec3(2, 0.5f, 0.5f), 0.99f));
    EXPECT_TRUE(SphereOverlapsBox(lo, hi, CVec3(0.5f, 0.5f, 0.5f), 0.0f));
    EXPECT_EQ(ClampToBox(CVec3(-1, 0.5f, 3), lo, hi), CVec3(0, 0.5f, 1));
}

// Random vertex moves, small ones that keep most faces in their leaves and
// large ones that send faces up the tree or out of the root, each followed by
// the incremental update: the index must still hold every face once, in the
// leaf it names, and a sphere query must reach every face whose box the
// sphere touches, as a walk over all faces finds them.
TEST(MeshOctree, UpdateAfterRandomMovesAnswersAsBruteForce)
{
    QuadMesh m;
    MakeGrid(m, 12, 12, 0.5f);
    m.RebuildSpatialIndex();
    std::mt19937 gen(2024);
    std::uniform_int_distribution<int32_t> pick(0, int32_t(m.m_Points.GetSize()) - 1);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    int rebuilds = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        for (int32_t f = 0; f < m.FaceCount(); ++f)
            m.m_Faces[f].flags = 0;
        std::set<int32_t> moved;
        const float reach = round % 10 == 9 ? 12.0f : (round % 3 == 0 ? 1.5f : 0.1f);
        for (int k = 0; k < 8; ++k) {
            const int32_t p = pick(gen);
            m.m_Points[p].pos += CVec3(unit(gen), unit(gen), unit(gen)) * reach;
            moved.insert(p);
        }
        for (int32_t f = 0; f < m.FaceCount(); ++f) {
            const QFace& face = m.m_Faces[f];
            for (int i = 0; i < face.CornerCount(); ++i)
                if (moved.count(face.v[i]))
                    m.m_Faces[f].flags = 1;
        }
        // A rebuilt root grows to hold the far points (its address may be
        // the old one's).
        const float halfBefore = m.SpatialIndex()->m_Half;
        m.UpdateSpatialIndex();
        rebuilds += m.SpatialIndex()->m_Half != halfBefore;
        ExpectIndexConsistent(m);
        for (int q = 0; q < 6; ++q) {
            const CVec3 c(3 + 4 * unit(gen), 3 + 4 * unit(gen), 2 * unit(gen));
            const float r = 0.2f + 1.5f * std::fabs(unit(gen));
            Collect got;
            m.SpatialIndex()->QuerySphere(&got, c, r);
            const std::set<int32_t> candidates(got.seen.begin(), got.seen.end());
            ASSERT_EQ(candidates.size(), got.seen.size()); // no face twice
            for (int32_t f = 0; f < m.FaceCount(); ++f) {
                const QFace& face = m.m_Faces[f];
                CVec3 lo = m.m_Points[face.v[0]].pos, hi = lo;
                for (int i = 1; i < face.CornerCount(); ++i) {
                    const CVec3& p = m.m_Points[face.v[i]].pos;
                    lo = CVec3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
                    hi = CVec3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
                }
                const float dx = std::max({lo.x - c.x, 0.0f, c.x - hi.x});
                const float dy = std::max({lo.y - c.y, 0.0f, c.y - hi.y});
                const float dz = std::max({lo.z - c.z, 0.0f, c.z - hi.z});
                if (dx * dx + dy * dy + dz * dz <= r * r)
                    ASSERT_TRUE(candidates.count(f)) << "face " << f << " missed";
            }
        }
    }
    EXPECT_GT(rebuilds, 0); // the far moves did leave the root
}
