/*
 * Checks the mesh octree's debug drawing, the reset of a node and the face count found by walking
 * the index. Debug lines land in an overlay batch shared by the whole process; ReadOverlayLines
 * copies them into `g_Lines`, and the fixture empties the batch around each test.
 */
#include "MeshTestUtil.h"
#include "mesh/MeshOctreeNode.h"
#include "render/COverlayBatch.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {
struct Line
{
    CVec3 from, to;
    DWORD c0, c1;
};
std::vector<Line> g_Lines;

// The lines the overlay batch received, as (from, to, colours) records.
void ReadOverlayLines()
{
    g_Lines.clear();
    const OverlayVertex* v = COverlayBatch::LineVertices();
    // Two vertices make a line; an odd one at the end is skipped.
    for (int i = 0; i + 1 < COverlayBatch::LineVertexCount(); i += 2)
        g_Lines.push_back({CVec3(v[i].x, v[i].y, v[i].z), CVec3(v[i + 1].x, v[i + 1].y, v[i + 1].z), v[i].colour,
                           v[i + 1].colour});
}

class HookedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Lines.clear();
        COverlayBatch::Clear();
    }
    void TearDown() override
    {
        COverlayBatch::Clear();
    }
};
} // namespace

TEST_F(HookedTest, DrawDebugDrawsFourInsetLinesPerNode)
{
    MeshOctreeNode root(CVec3(0, 0, 0), 3.0f); // half-size 1.5
    root.DrawDebug();
    ReadOverlayLines();
    ASSERT_EQ(g_Lines.size(), 4u);
    // The lines are drawn at 0.9 of the half-size: 1.5 * 0.9 = 1.35, so a side is 2.7 long.
    EXPECT_EQ(g_Lines[0].from, CVec3(-1.35f, -1.35f, -1.35f));
    EXPECT_NEAR(g_Lines[0].to.x - g_Lines[0].from.x, 2.7f, 1e-6f);
    EXPECT_EQ(g_Lines[0].c0, 0xFF000088u); // empty bucket
    EXPECT_EQ(g_Lines[0].c1, 0x7F000044u);

    // Without this the first four lines would be counted again, giving 12.
    COverlayBatch::Clear();
    root.BucketAppend(3);
    MeshOctreeNode::FindOrCreateLeaf(&root, CVec3(1, 1, 1), 0.1f, 10); // one child
    root.DrawDebug();
    ReadOverlayLines();
    ASSERT_EQ(g_Lines.size(), 8u);
    EXPECT_EQ(g_Lines[0].c0, 0xFFAA8800u);
    // Each colour byte is half that of the start, rounded down: FF to 7F, AA to 55.
    EXPECT_EQ(g_Lines[0].c1, 0x7F554400u);
    EXPECT_EQ(g_Lines[4].c0, 0xFF000088u);
}

TEST(Auxiliary, ResetEmptiesTheBucketAndInvertsTheBox)
{
    MeshOctreeNode node(CVec3(1, 1, 1), 2.0f);
    node.BucketAppend(5);
    node.BucketAppend(6);
    node.Reset();
    EXPECT_EQ(node.BucketCount(), 0);
    // A minimum above the maximum marks a box that holds nothing yet.
    EXPECT_GT(node.m_LooseMin.x, node.m_LooseMax.x);
    node.BucketAppend(7);
    EXPECT_EQ(node.BucketAt(0), 7);
}

TEST(Auxiliary, WalkSpatialIndexAnswersTheFaceCount)
{
    QuadMesh m;
    MakeGrid(m, 3, 2);
    m.RebuildSpatialIndex();
    EXPECT_EQ(m.WalkSpatialIndex(), 6);
}

