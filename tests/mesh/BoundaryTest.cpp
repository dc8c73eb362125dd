#include "MeshTestUtil.h"
#include <cmath>
#include <gtest/gtest.h>

TEST(BoundaryEdges, ClosedMeshHasNone)
{
    QuadMesh m;
    MakeCube(m);
    MeshVertexSet v;
    MeshEdgeSet e;
    CollectBoundaryEdgesByFaces(&m, &v, &e);
    EXPECT_TRUE(v.empty());
    EXPECT_TRUE(e.empty());
}

TEST(BoundaryEdges, OpenGridGivesItsOuterEdgesAsTheFacesRun)
{
    QuadMesh m;
    MakeGrid(m, 3, 3); // 16 points, row width 4
    MeshVertexSet v;
    MeshEdgeSet e;
    CollectBoundaryEdgesByFaces(&m, &v, &e);
    EXPECT_EQ(e.size(), 12u);
    EXPECT_EQ(v.size(), 12u);
    EXPECT_TRUE(e.count({0, 1}));   // bottom row runs +x
    EXPECT_TRUE(e.count({7, 11}));  // right column runs +y
    EXPECT_TRUE(e.count({15, 14})); // top row runs -x
    EXPECT_TRUE(e.count({4, 0}));   // left column runs -y
    EXPECT_FALSE(v.count(5));
}

TEST(BoundaryEdges, InconsistentOrientationLeavesTheEdgeOnce)
{
    QuadMesh m;
    MakeGrid(m, 2, 1); // faces (0,1,4,3), (1,2,5,4): inner edge 1-4 both ways
    m.m_Faces[1].v[0] = 4, m.m_Faces[1].v[1] = 5, m.m_Faces[1].v[2] = 2, m.m_Faces[1].v[3] = 1; // reversed
    MeshEdgeSet e;
    CollectBoundaryEdgesByFaces(&m, nullptr, &e);
    EXPECT_TRUE(e.count({1, 4}));
    EXPECT_TRUE(e.count({4, 1}) == 0);
}

TEST(BoundaryEdges, MaskedRegionBorderAndEmptyMask)
{
    QuadMesh m;
    MakeGrid(m, 2, 1);
    MeshEdgeSet e;
    MeshVertexSet v;
    CollectBoundaryEdges(&m, &v, &e); // every weight 0
    EXPECT_TRUE(e.empty());
    for (int i : {0, 1, 3, 4})
        m.m_Points[i].mask = 1.0f; // face 0 masked; mask flag not needed
    CollectBoundaryEdges(&m, &v, &e);
    EXPECT_EQ(e.size(), 4u);
    EXPECT_TRUE(e.count({1, 4}));
    CVec3 q;
    EXPECT_NEAR(NearestBoundaryPoint(CVec3(1.5f, 0.5f, 0), &m, e, &q), 0.5f, 1e-6f);
    EXPECT_EQ(q, CVec3(1, 0.5f, 0));
    EXPECT_EQ(NearestBoundaryPoint(CVec3(1.5f, 0.5f, 0), &m, MeshEdgeSet(), &q), 1e14f);
}

TEST(ExpandBounds, SpreadsVerticesNearTheBorderAlongTheSurface)
{
    QuadMesh m;
    MakeGrid(m, 4, 1, 0.015f); // points 0..4 bottom, 5..9 top
    for (int i = 0; i < m.VertexCount(); ++i)
        m.m_Points[i].normal = CVec3(0, 0, 1);
    for (int i : {0, 1, 5, 6})
        m.m_Points[i].mask = 1.0f; // the left face is the masked region
    const CVec3 before2 = m.m_Points[2].pos, before4 = m.m_Points[4].pos;
    m.ExpandBounds(0.015f);
    // Point 2 is 0.015 from the border edge 1-6: moves 0.75 × 0.015 in +x.
    EXPECT_NEAR(m.m_Points[2].pos.x - before2.x, 0.01125f, 1e-6f);
    EXPECT_NEAR(m.m_Points[2].pos.y, before2.y, 1e-7f);
    EXPECT_NEAR(m.m_Points[2].pos.z, 0.0f, 1e-7f);
    // Point 4 is beyond 2x: does not move. Border points stay.
    EXPECT_EQ(m.m_Points[4].pos, before4);
    EXPECT_EQ(m.m_Points[1].pos, CVec3(0.015f, 0, 0));
}

TEST(ExpandBounds, EmptyMaskMovesNothing)
{
    QuadMesh m;
    MakeGrid(m, 2, 2);
    m.ExpandBounds(0.5f);
    EXPECT_EQ(m.m_Points[4].pos, CVec3(1, 1, 0));
}
