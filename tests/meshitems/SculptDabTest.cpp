// The dab of a sculpt stroke: its set-up from the brush, the distance with
// its mirror option, the working planes, the plane brushes, the projection
// of stroke points and the nearest normal.
#include <gtest/gtest.h>

#include <cmath>

#include "app/AppServices.h"
#include "curves/CurveServices.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/SculptDab.h"
#include "tools/CImagePaintBox.h"
#include "tools/Cursor3D.h"

namespace {

// A 5 x 5 grid of unit spacing in z = 0, centred on the origin, every vertex
// flagged as the stroke's query would flag it.
void FillFlatGrid(QuadMesh& m, float lift = 0) {
  m.Clear();
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) m.AddPoint(CVec3(x - 2.0f, y - 2.0f, 0));
  m.m_UVPoints.SetSize(25);
  for (int i = 0; i < 25; ++i) m.m_UVPoints[i] = QUVPoint{0, 0, i, 0};
  m.m_Faces.SetSize(16);
  int f = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const int a = y * 5 + x;
      m.m_Faces[f++].SetQuad(a, a + 1, a + 6, a + 5, a, a + 1, a + 6, a + 5);
    }
  m.ComputeNormals(nullptr, true);
  for (int i = 0; i < 25; ++i) {
    m.m_Points[i].flags = 1;
    m.m_Points[i].pos.z = lift;
  }
}

class SculptDab : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
    GetWarpCursor()->size = 1.5f;
    // Strength 1, hardness 0.5: the record of the current brush.
    for (BrushRecord& r : paint.brushes) r = BrushRecord{1.0f, 0.0f, 0.5f, 0.0f};
  }
  void TearDown() override {
  }
  CMisc misc;
  CImagePaintBox paint;
};

TEST_F(SculptDab, InitTakesTheWarpSizeForANegativeRadius) {
  BrushDab dab;
  dab.Init(CVec3(0, 0, 0), CVec3(0, 0, 1), -1);
  EXPECT_FLOAT_EQ(dab.radius, 1.5f);
  EXPECT_FLOAT_EQ(dab.radiusSquared, 2.25f);
  EXPECT_FLOAT_EQ(dab.inverseRadius, 1.0f / 1.5f);
  EXPECT_FLOAT_EQ(dab.strength, 1.0f);
  dab.Init(CVec3(0, 0, 0), CVec3(0, 0, 1), 2);
  EXPECT_FLOAT_EQ(dab.radius, 2.0f);
}

TEST_F(SculptDab, FalloffFollowsItsCurveAndMixesNeighbours) {
  SetBrushFalloff(1.0f, 0.5f);
  const float* table = GetBrushFalloffTables().falloffTable;
  // e = 1, g = 1, k = 0: f(x) = (cos(pi x) + 1) / 2.
  EXPECT_NEAR(table[0], 1.0f, 1e-6f);
  EXPECT_NEAR(table[32], 0.5f, 1e-6f);
  EXPECT_NEAR(table[64], 0.0f, 1e-6f);
  EXPECT_NEAR(Falloff(0.5f / 64.0f), (table[0] + table[1]) / 2, 1e-6f);
  EXPECT_FLOAT_EQ(Falloff(2.0f), table[64]);
}

TEST_F(SculptDab, MirrorOptionMeasuresToTheNearerOfCentreAndMirror) {
  const CVec3 centre(1, 2, 3);
  DabDistance plain = SetDabCentre(centre, nullptr);
  EXPECT_FLOAT_EQ(plain(CVec3(-1, 2, 3)), 4.0f);
  misc.OptionBytes()[OPT_MIRROR_SCULPT_BRUSHES] = 1;
  const CVec3 n(1, 0, 0);
  DabDistance mirrored = SetDabCentre(centre, &n);
  EXPECT_FLOAT_EQ(mirrored(CVec3(-1, 2, 3)), 0.0f);
  EXPECT_TRUE(DabCentre().mirrorNearer);
  EXPECT_EQ(DabCentre().mirrorNormal, CVec3(-1, 0, 0));
  EXPECT_FLOAT_EQ(mirrored(CVec3(1, 2, 4)), 1.0f);
  EXPECT_FALSE(DabCentre().mirrorNearer);
}

TEST_F(SculptDab, FlattenMovesOnlyVerticesAboveThePlane) {
  CEditQuad quad;
  FillFlatGrid(*quad.GetQuadMesh());
  QuadMesh& m = *quad.GetQuadMesh();
  m.m_Points[12].pos.z = 0.5f;   // the centre, above
  m.m_Points[13].pos.z = -0.5f;  // beside it, below
  BrushDab dab;
  dab.Init(CVec3(0, 0, 0.5f), CVec3(0, 0, 1), 1.5f);
  FlattenToPlane(&m, dab, CVec3(0, 0, 0), CVec3(0, 0, 1));
  // At the centre the weight is T(0) = 1: onto the plane.
  EXPECT_NEAR(m.m_Points[12].pos.z, 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(m.m_Points[13].pos.z, -0.5f);
}

TEST_F(SculptDab, FillPushesDownToTheFalloffDepth) {
  CEditQuad quad;
  FillFlatGrid(*quad.GetQuadMesh());
  QuadMesh& m = *quad.GetQuadMesh();
  // Without faces the relaxing pass that follows has nothing to move, so the
  // fill's own depths show.
  m.m_Faces.SetSize(0);
  m.m_Points[13].pos.z = -5.0f;  // already deeper than any target
  BrushDab dab;
  dab.Init(CVec3(0, 0, 0), CVec3(0, 0, 1), 1.5f);
  FillToPlane(&m, dab, CVec3(0, 0, 0), CVec3(0, 0, 1));
  EXPECT_NEAR(m.m_Points[12].pos.z, -1.5f, 1e-5f);  // -T(0) x r, weight 1
  EXPECT_FLOAT_EQ(m.m_Points[13].pos.z, -5.0f);
  EXPECT_FLOAT_EQ(m.m_Points[0].pos.z, 0.0f);  // outside the dab
}

TEST_F(SculptDab, FillRelaxesTheDabAfterwards) {
  CEditQuad quad;
  FillFlatGrid(*quad.GetQuadMesh());
  QuadMesh& m = *quad.GetQuadMesh();
  BrushDab dab;
  dab.Init(CVec3(0, 0, 0), CVec3(0, 0, 1), 1.5f);
  FillToPlane(&m, dab, CVec3(0, 0, 0), CVec3(0, 0, 1));
  // The fill alone leaves the centre's neighbour at -T(1 / 1.5)^2 x 1.5 =
  // -0.09375; relaxing draws it toward its faces, two of which hold the
  // centre at -1.5.
  EXPECT_LT(m.m_Points[13].pos.z, -0.12f);
  EXPECT_GT(m.m_Points[13].pos.z, -1.5f);
  EXPECT_FLOAT_EQ(m.m_Points[0].pos.z, 0.0f);  // outside the dab
}

TEST_F(SculptDab, MaskWeightsScaleAndExcludeVertices) {
  CEditQuad quad;
  FillFlatGrid(*quad.GetQuadMesh(), 1.0f);
  QuadMesh& m = *quad.GetQuadMesh();
  m.EnableMask();  // every weight 0: nothing takes part
  m.m_Points[12].mask = 0.5f;
  BrushDab dab;
  dab.Init(CVec3(0, 0, 1), CVec3(0, 0, 1), 1.5f);
  FlattenToPlane(&m, dab, CVec3(0, 0, 0), CVec3(0, 0, 1));
  EXPECT_NEAR(m.m_Points[12].pos.z, 0.5f, 1e-6f);
  EXPECT_FLOAT_EQ(m.m_Points[13].pos.z, 1.0f);
}

TEST_F(SculptDab, LocalPlanePassesThroughTheLowestNearbyVertex) {
  CEditQuad quad;
  FillFlatGrid(*quad.GetQuadMesh());
  QuadMesh& m = *quad.GetQuadMesh();
  m.m_Points[12].pos.z = -0.2f;
  BrushDab dab;
  dab.Init(CVec3(0, 0, 0), CVec3(0, 0, 1), 1.5f);
  CVec3 p, n;
  LocalDabPlane(&m, dab, p, n);
  EXPECT_NEAR(n.z, 1.0f, 1e-5f);
  EXPECT_NEAR(p.z, -0.2f, 1e-6f);
  DabPlane(&m, dab, p, n);
  EXPECT_EQ(p, CVec3(0, 0, 0));
}

TEST_F(SculptDab, StrokePointsLandOnTheMeshOrOnThePlaneThroughTheOrigin) {
  CEditQuad quad;
  FillFlatGrid(*quad.GetQuadMesh(), 0.0f);
  quad.Rebuild(&quad, true);
  quad.m_RayOrigin = CVec3(0.5f, 0.5f, 10);
  const CVec3 onMesh = ProjectStrokePoint(&quad, CVec3(0.5f, 0.5f, 5));
  EXPECT_NEAR(onMesh.z, 0.0f, 1e-5f);
  // A miss: the plane through the origin facing the eye (0, 0, 10) is z = 0.
  quad.m_RayOrigin = CVec3(0, 0, 10);
  const CVec3 off = ProjectStrokePoint(&quad, CVec3(10, 0, 5));
  EXPECT_NEAR(off.z, 0.0f, 1e-5f);
  EXPECT_NEAR(off.x, 20.0f, 1e-4f);
  // A stroke point whose line runs along that plane never meets it: the
  // point comes back as it is, never infinite.
  quad.m_RayOrigin = CVec3(0, 0, 10);
  const CVec3 along = ProjectStrokePoint(&quad, CVec3(50, 0, 10));
  EXPECT_TRUE(std::isfinite(along.x) && std::isfinite(along.z));
  EXPECT_EQ(along, CVec3(50, 0, 10));
}

TEST_F(SculptDab, NearestNormalSumsCloserAndCloserVertices) {
  CEditQuad quad;
  FillFlatGrid(*quad.GetQuadMesh());
  QuadMesh& m = *quad.GetQuadMesh();
  EXPECT_EQ(NearestNormal(CVec3(0, 0, 50), &m, 1.0f), CVec3(0, 0, 0));
  const CVec3 n = NearestNormal(CVec3(0.1f, 0, 0.2f), &m, 100.0f);
  EXPECT_NEAR(n.Length(), 1.0f, 1e-5f);
  EXPECT_NEAR(n.z, 1.0f, 1e-5f);
}

}  // namespace
