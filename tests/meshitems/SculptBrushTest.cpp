// The dab operations on their own: masks, falloff, planes and colours.
#include <gtest/gtest.h>

#include <cmath>

#include "SculptTestUtil.h"
#include "meshitems/SculptBrushes.h"

using namespace sculpt_test;
using namespace Sculpt;

namespace {

class SculptBrush : public SculptFixture {
 protected:
  CEditDyna item;
  // Refers to the mesh inside item, so item has to be declared first: members are initialised in
  // order of declaration.
  DynaMesh& m = *item.GetDynaMesh();
};

TEST_F(SculptBrush, MaskWeightsScaleTheDisplacement) {
  MakeGrid(item, 10);
  FlagAll(m);
  m.EnableMask();
  // All three lie 0.2 from the dab's centre, inside the installed radius of 0.3, so the falloff is
  // equal and only the mask can make their heights differ.
  const int32_t zero = VertexAt(m, 0.2f, 0), half = VertexAt(m, -0.2f, 0), full = VertexAt(m, 0, 0.2f);
  ASSERT_GE(zero, 0);
  ASSERT_GE(half, 0);
  ASSERT_GE(full, 0);
  for (int32_t i = 0; i < m.VertexCount(); ++i) m.V(i).mask = 1;
  m.V(zero).mask = 0;
  m.V(half).mask = 0.5f;
  DisplaceAlongNormal(&m, CVec3(0, 0, 0), nullptr, 1.0f);
  EXPECT_EQ(m.V(zero).pos.z, 0.0f);
  ASSERT_NE(m.V(full).pos.z, 0.0f);
  EXPECT_NEAR(m.V(half).pos.z / m.V(full).pos.z, 0.5f, 1e-5f);
}

TEST_F(SculptBrush, FirstMaskDabSwitchesTheMaskOnAndLeavesTheRestAtZero) {
  MakeGrid(item, 10);
  FlagAll(m);
  // Stale weights written while the mask is off. The first dab has to clear them, which the corner
  // shows: it lies about 1.41 from the centre, far outside the brush, and must read 0 and not 0.7.
  for (int32_t i = 0; i < m.VertexCount(); ++i) m.V(i).mask = 0.7f;
  PaintMask(&m, CVec3(0, 0, 0), CVec3(0, 0, -1), 1.0f, 1.0f);
  EXPECT_TRUE(m.m_MaskActive);
  EXPECT_EQ(m.V(VertexAt(m, 1, 1)).mask, 0.0f);
  EXPECT_GT(m.V(VertexAt(m, 0, 0)).mask, 0.5f);
}

TEST_F(SculptBrush, ClayWithoutFalloffStillRelaxes) {
  SetAllBrushRecords(0, 0, 0.5f, 0);  // strength 0: the falloff is zero everywhere
  // Relaxing would have nothing to show on a flat grid, so the heights vary.
  MakeGrid(item, 10, [](float x, float y) { return 0.05f * std::sin(9 * x) * std::cos(7 * y); });
  FlagAll(m);
  const CVec3 before = m.V(VertexAt(m, 0, 0)).pos;
  ClayDab(&m, CVec3(0, 0, 0), CVec3(0, 0, -1));
  EXPECT_NE(m.V(VertexAt(m, 0, 0)).pos, before);
  // Outside the radius nothing moves.
  EXPECT_EQ(m.V(VertexAt(m, 1, 1)).pos.z, 0.05f * std::sin(9.0f) * std::cos(7.0f));
}

TEST_F(SculptBrush, ColourPaintingCreatesTheStoreFromTheItemColourAndSmudgeNeedsOne) {
  MakeGrid(item, 4);
  FlagAll(m);
  // Without stored colours smudging has nothing to mix and must not create any.
  m.m_Colours.Free();
  SmudgeVertexColour(&item, CVec3(0, 0, 0), CVec3(0, 0, -1), 1.0f);
  EXPECT_EQ(m.m_Colours.count, 0);
  item.SetColourArgb(0xFF336699u);
  PaintVertexColour(&item, CVec3(0, 0, 0), CVec3(0, 0, -1), 1.0f);
  ASSERT_EQ(m.m_Colours.count, m.VertexCount());
  // The old item colour now sits in the vertices, as the untouched corner shows, and the item
  // itself turns white.
  EXPECT_EQ(item.GetColourArgb(), 0xFFFFFFFFu);
  EXPECT_EQ(m.m_Colours[VertexAt(m, 1, 1)], 0xFF336699u);
  EXPECT_NE(m.m_Colours[VertexAt(m, 0, 0)], 0xFF336699u);
}

TEST_F(SculptBrush, FirstStepDabOnlySetsItsPlanes) {
  MakeGrid(item, 10, [](float x, float) { return 0.1f * x; });
  FlagAll(m);
  std::vector<CVec3> before;
  for (int32_t i = 0; i < m.VertexCount(); ++i) before.push_back(m.V(i).pos);
  item.Rebuild(&item, true);
  StepDab(&m, CVec3(0, 0, 0), CVec3(0, 0, -1), true);
  for (int32_t i = 0; i < m.VertexCount(); ++i) EXPECT_EQ(m.V(i).pos, before[size_t(i)]);
  // The second point lies on the slope: 0.1 * 0.06 = 0.006.
  StepDab(&m, CVec3(0.06f, 0, 0.006f), CVec3(0, 0, -1), false);
  bool moved = false;
  for (int32_t i = 0; i < m.VertexCount(); ++i) moved = moved || m.V(i).pos != before[size_t(i)];
  EXPECT_TRUE(moved);
}

TEST_F(SculptBrush, MirroredDistanceMeasuresToTheNearerSide) {
  const CVec3 dir(0.6f, 0, 0.8f);
  DabDistance plain = SetDabCentre(CVec3(0.5f, 0.2f, 0.1f), &dir);
  // The two points are 1 apart in x; without the option the mirrored side does not count.
  EXPECT_GT(plain(CVec3(-0.5f, 0.2f, 0.1f)), 0.9f);
  misc.OptionBytes()[OPT_MIRROR_SCULPT_BRUSHES] = 1;
  DabDistance mirrored = SetDabCentre(CVec3(0.5f, 0.2f, 0.1f), &dir);
  EXPECT_EQ(mirrored(CVec3(-0.5f, 0.2f, 0.1f)), 0.0f);
  // Direction and centre belong to the side chosen by the last distance measured, so they are read
  // straight after each call. The mirror negates x.
  EXPECT_EQ(DabSideDirection(), CVec3(-0.6f, 0, 0.8f));
  EXPECT_EQ(DabSideCentre(), CVec3(-0.5f, 0.2f, 0.1f));
  EXPECT_EQ(mirrored(CVec3(0.5f, 0.2f, 0.1f)), 0.0f);
  EXPECT_EQ(DabSideDirection(), dir);
}

TEST_F(SculptBrush, FlattenLeavesWhatLiesBelowThePlane) {
  MakeGrid(item, 10, [](float x, float) { return x > 0 ? 0.1f : -0.1f; });
  FlagAll(m);
  BrushDab dab;
  // The dab's radius of 0.5 reaches both tested vertices, about 0.22 from its centre, so the lower
  // one stays because of the plane and not because of its distance.
  dab.Init(CVec3(0, 0, 0), CVec3(0, 0, 1), 0.5f);
  FlattenToPlane(&m, dab, CVec3(0, 0, 0), CVec3(0, 0, 1));
  EXPECT_EQ(m.V(VertexAt(m, -0.2f, 0)).pos.z, -0.1f);
  EXPECT_LT(m.V(VertexAt(m, 0.2f, 0)).pos.z, 0.1f);
  EXPECT_GE(m.V(VertexAt(m, 0.2f, 0)).pos.z, 0.0f);
}

TEST_F(SculptBrush, StrokePointMissingTheMeshLandsOnThePlaneThroughTheOrigin) {
  MakeGrid(item, 2);
  item.m_RayOrigin = CVec3(0, 0, -5);
  // The ray from (0, 0, -5) runs along (3, 0, 1), passes the grid and meets z = 0 after five
  // steps, at x = 15.
  const CVec3 p = ProjectStrokePoint(&item, CVec3(3, 0, -4));
  EXPECT_NEAR(p.z, 0.0f, 1e-5f);
  EXPECT_NEAR(p.x, 15.0f, 1e-4f);
  // A ray along that plane never meets it: the point stays as given.
  const CVec3 q = ProjectStrokePoint(&item, CVec3(7, 0, -5));
  EXPECT_TRUE(std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z));
}

TEST_F(SculptBrush, NearestNormalWithNothingCloseIsZero) {
  MakeGrid(item, 2);
  FlagAll(m);
  // A zero vector is the answer for no vertex in reach, so a caller must not take the result for a
  // unit normal.
  EXPECT_EQ(NearestNormal(CVec3(5, 5, 5), &m, 0.01f), CVec3(0, 0, 0));
}

}  // namespace
