// Drop targets and the vertex filters built for items: which items the
// lists hold, where rays land (also on moved items), and the arithmetic of
// the drop, guided-drop and rail filters on a mesh.
#include <gtest/gtest.h>

#include <memory>

#include "../mesh/MainViewCamera.h"
#include "../app/PlainTestItem.h"
#include "QuadTestUtil.h"
#include "curves/CEditCurve.h"
#include "curves/CEditSketch.h"
#include "mesh/DropFilter.h"
#include "mesh/GuidedDropFilter.h"
#include "mesh/RailFilter.h"
#include "mesh/RailsFilter.h"
#include "meshitems/DropTargets.h"

namespace {

// A polygon mesh item that counts the instances alive.
class CountedQuad : public CEditQuad {
 public:
  CountedQuad() { ++alive; }
  ~CountedQuad() override { --alive; }
  static int alive;
};
int CountedQuad::alive = 0;

// An item without a mesh of its own whose quad conversion is a sheet at z = 6.
class SheetSource : public PlainTestItem {
 public:
  CEditItem* Clone() override { return new SheetSource(); }
  void Rebuild(CEditItem*, bool) override {}
  CEditItem* ConvertToQuadMesh() override {
    auto* quad = new CountedQuad();
    FillQuad(*quad, {CVec3(-5, -5, 6), CVec3(5, -5, 6), CVec3(5, 5, 6), CVec3(-5, 5, 6)}, {{0, 1, 2, 3}});
    return quad;
  }
};

const float kUp[6] = {0, 0, 0, 0, 0, 1};

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

class DropTargetsTest : public QuadSceneFixture {};

TEST_F(DropTargetsTest, AnEmptyListAnswersTheRayOrigin) {
  DropTargets targets(false);
  EXPECT_EQ(targets.GetCount(), 0);
  const float ray[6] = {1, 2, 3, 0, 0, 1};
  CVec3 out;
  targets.ClosestPoint(&out, ray);
  EXPECT_EQ(out, CVec3(1, 2, 3));
  EXPECT_FALSE(targets.AnyHit(ray));
}

TEST_F(DropTargetsTest, CollectsTheVisibleItemsInSceneOrder) {
  CEditQuad* a = Add(NewSheet(5, 1));
  CEditQuad* hidden = Add(NewSheet(2, 1));
  CEditQuad* c = Add(NewSheet(9, 1));
  hidden->SetFlag(kItemHidden, true);
  DropTargets targets(true);
  ASSERT_EQ(targets.GetCount(), 2);
  EXPECT_EQ(targets.GetItem(0), a);
  EXPECT_EQ(targets.GetItem(1), c);
  // Mesh items are their own mesh item.
  EXPECT_EQ(targets.GetMeshItem(0), a);
  // The hidden sheet is nearer but not a target.
  CVec3 out;
  targets.ClosestPoint(&out, kUp);
  EXPECT_VEC3_NEAR(out, CVec3(0, 0, 5), 1e-5f);
}

TEST_F(DropTargetsTest, TheNearestHitWinsWhateverTheListOrder) {
  DropTargets targets(false);
  std::unique_ptr<CEditQuad> far(NewSheet(8, 1)), near(NewSheet(3, 1));
  targets.AddItems({far.get(), near.get()});
  CVec3 out;
  targets.ClosestPoint(&out, kUp);
  EXPECT_VEC3_NEAR(out, CVec3(0, 0, 3), 1e-5f);
  // A ray beside both sheets misses.
  const float beside[6] = {4, 0, 0, 0, 0, 1};
  EXPECT_EQ(targets.ClosestPoint(&out, beside), CVec3(4, 0, 0));
  EXPECT_FALSE(targets.AnyHit(beside));
  EXPECT_TRUE(targets.AnyHit(kUp));
}

// Targets are hit where the scene shows them: their transform carries the ray
// into their space and the hit back.
struct MovedCase {
  const char* name;
  D3DXMATRIX world;
  float rayX;
  CVec3 hit;
};

class MovedTargets : public QuadSceneFixture, public ::testing::WithParamInterface<MovedCase> {};

TEST_P(MovedTargets, HitsFollowTheItemTransform) {
  const MovedCase& c = GetParam();
  std::unique_ptr<CEditQuad> sheet(NewSheet(0, 1));
  sheet->worldMatrix = c.world;
  DropTargets targets(false);
  targets.AddItems({sheet.get()});
  const float ray[6] = {c.rayX, 0, -20, 0, 0, 1};
  CVec3 out;
  targets.ClosestPoint(&out, ray);
  EXPECT_VEC3_NEAR(out, c.hit, 1e-4f);
}

D3DXMATRIX ScaledAndLifted() {
  D3DXMATRIX s, t;
  D3DXMatrixScaling(&s, 3, 3, 3);
  D3DXMatrixTranslation(&t, 0, 0, 4);
  return s * t;
}

INSTANTIATE_TEST_SUITE_P(DropTargets, MovedTargets,
                         ::testing::Values(MovedCase{"Lifted", Translation(0, 0, 7), 0.5f, CVec3(0.5f, 0, 7)},
                                           MovedCase{"ScaledAndLifted", ScaledAndLifted(), 2.5f, CVec3(2.5f, 0, 4)},
                                           // Moved aside, the sheet no longer lies under the ray.
                                           MovedCase{"Aside", Translation(5, 0, 0), 0.0f, CVec3(0, 0, -20)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DropTargetsTest, AnItemWithoutAMeshTakesPartThroughAConversionThatClearDeletes) {
  SheetSource* source = Add(new SheetSource());
  {
    DropTargets targets(true);
    ASSERT_EQ(targets.GetCount(), 1);
    EXPECT_EQ(targets.GetItem(0), source);
    EXPECT_NE(targets.GetMeshItem(0), source);
    EXPECT_EQ(CountedQuad::alive, 1);
    CVec3 out;
    targets.ClosestPoint(&out, kUp);
    EXPECT_VEC3_NEAR(out, CVec3(0, 0, 6), 1e-5f);
    targets.Clear();
    EXPECT_EQ(CountedQuad::alive, 0);
    EXPECT_EQ(targets.GetCount(), 0);
    // Usable again after clearing; the destructor clears too.
    targets.AddItems({source});
    EXPECT_EQ(CountedQuad::alive, 1);
  }
  EXPECT_EQ(CountedQuad::alive, 0);
  EXPECT_EQ(scene.items.size(), 1u);  // the scene item itself is never deleted
}

TEST_F(DropTargetsTest, OcclusionSamplesSumOpenAndTotalWeights) {
  std::unique_ptr<CEditQuad> roof(NewSheet(2, 1));
  DropTargets targets(false);
  targets.AddItems({roof.get()});
  const float blocked[6] = {0, 0, 0, 0, 0, 1};
  const float open[6] = {0, 0, 0, 0, 0, -1};
  targets.AddOcclusionSample(3, blocked, 0.5f);
  targets.AddOcclusionSample(3, open, 0.25f);
  ASSERT_GE(targets.m_Occlusion.size(), 4u);
  EXPECT_FLOAT_EQ(targets.m_Occlusion[3].first, 0.25f);
  EXPECT_FLOAT_EQ(targets.m_Occlusion[3].second, 0.75f);
  EXPECT_FLOAT_EQ(targets.m_Occlusion[0].second, 0.0f);
}

// ---- filters in their item forms ----

class ItemFilters : public QuadSceneFixture {
 protected:
  void SetUp() override {
    QuadSceneFixture::SetUp();
  }
  // The main camera looks along +z.
  MainViewCamera camera{CVec3(0, 0, -10), CVec3(0, 0, 0)};
  // A strip of points with relief: z 0 and 1 inside the target, one point
  // outside its silhouette.
  CEditQuad* Relief() {
    return NewQuad({CVec3(0, 0, 0), CVec3(0.5f, 0, 1), CVec3(0.5f, 0.5f, 0), CVec3(5, 0, 0)}, {{0, 1, 2, 3}});
  }
};

TEST_F(ItemFilters, DropKeepsTheReliefAndLeavesMissesInPlace) {
  Add(NewSheet(5, 2));
  CEditQuad* item = Add(Relief());
  DropFilter filter(item);
  // Every other visible item; the plane through the item's centre (z 0.5).
  ASSERT_EQ(filter.m_Targets.GetCount(), 1);
  EXPECT_VEC3_NEAR(filter.m_PlaneNormal, CVec3(0, 0, 1), 1e-6f);
  PureFilter::Apply(&filter, item->GetQuadMesh());
  const QuadMesh& m = *item->GetQuadMesh();
  EXPECT_VEC3_NEAR(m.m_Points[0].pos, CVec3(0, 0, 4.5f), 1e-5f);
  EXPECT_VEC3_NEAR(m.m_Points[1].pos, CVec3(0.5f, 0, 5.5f), 1e-5f);
  EXPECT_VEC3_NEAR(m.m_Points[3].pos, CVec3(5, 0, 0), 1e-6f);
}

TEST_F(ItemFilters, DropBlendsByMaskWeight) {
  Add(NewSheet(5, 2));
  CEditQuad* item = Add(Relief());
  QuadMesh& m = *item->GetQuadMesh();
  m.m_MaskActive = 1;
  m.m_Points[0].mask = 0.25f;
  m.m_Points[1].mask = 0;
  DropFilter filter(item);
  PureFilter::Apply(&filter, &m);
  EXPECT_NEAR(m.m_Points[0].pos.z, 0.25f * 4.5f, 1e-5f);
  EXPECT_EQ(m.m_Points[1].pos.z, 1.0f);
}

TEST_F(ItemFilters, DropWorksInTheSceneSpaceOfAMovedItem) {
  Add(NewSheet(5, 2));
  CEditQuad* item = Add(NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)}, {{0, 1, 2}}));
  item->worldMatrix = Translation(0, 0, 1);
  DropFilter filter(item);
  PureFilter::Apply(&filter, item->GetQuadMesh());
  // Shown at z 1, the item lands on the sheet at z 5: locally at z 4.
  EXPECT_VEC3_NEAR(item->GetQuadMesh()->m_Points[0].pos, CVec3(0, 0, 4), 1e-5f);
}

TEST_F(ItemFilters, GuidedDropMovesAlongTheLineToTheGuideCentre) {
  CEditQuad* guide = Add(NewSheet(0, 10));
  Add(NewSheet(2, 10));
  CEditQuad* item = Add(NewQuad({CVec3(0, 0, 5), CVec3(0, 0, 0), CVec3(1, 0, 5)}, {{0, 1, 2}}));
  GuidedDropFilter filter(item, guide);
  EXPECT_EQ(filter.m_Guide.GetCount(), 1);
  EXPECT_EQ(filter.m_Others.GetCount(), 1);
  EXPECT_VEC3_NEAR(filter.m_GuideCentre, CVec3(0, 0, 0), 1e-6f);
  CVec3 out;
  // Along -z from 20: the guide is met at z 0, the other sheet at z 2.
  filter.Filter(&out, CVec3(0, 0, 5));
  EXPECT_VEC3_NEAR(out, CVec3(0, 0, 7), 1e-5f);
  // A point at the guide's centre stays.
  filter.Filter(&out, CVec3(0, 0, 0));
  EXPECT_EQ(out, CVec3(0, 0, 0));
}

CEditSketch* RailSketch(std::initializer_list<std::pair<CVec3, CVec3>> rails) {
  auto* sketch = new CEditSketch();
  for (const auto& [a, b] : rails) {
    CEditCurve curve;
    curve.GetPolyLine()->GetPoints() = {a, b};
    sketch->AddCurve(&curve);
  }
  return sketch;
}

TEST_F(ItemFilters, RailFiltersFromTheCurvesOfAnItem) {
  EXPECT_EQ(MakeRailFilter(static_cast<CEditItem*>(nullptr)), nullptr);
  std::unique_ptr<CEditSketch> one(RailSketch({{CVec3(0, 0, 0), CVec3(10, 0, 0)}}));
  EXPECT_EQ(MakeRailFilter(one.get()), nullptr);
  // Three curves: from curve 0 to curve 1, the third ignored.
  std::unique_ptr<CEditSketch> three(RailSketch({{CVec3(0, 0, 0), CVec3(10, 0, 0)},
                                                  {CVec3(0, 5, 0), CVec3(10, 5, 0)},
                                                  {CVec3(0, 0, 9), CVec3(1, 0, 9)}}));
  std::unique_ptr<PureFilter> f(MakeRailFilter(three.get()));
  ASSERT_TRUE(dynamic_cast<RailFilter*>(f.get()));
  CVec3 out;
  f->Filter(&out, CVec3(5, -2, 3));
  EXPECT_VEC3_NEAR(out, CVec3(5, 3, 3), 1e-4f);
  // Four curves: pair 0, 1 to pair 2, 3; the destination is twice as wide and
  // lifted by 1.
  std::unique_ptr<CEditSketch> four(RailSketch({{CVec3(0, 0, 0), CVec3(10, 0, 0)},
                                                 {CVec3(0, 2, 0), CVec3(10, 2, 0)},
                                                 {CVec3(0, 0, 1), CVec3(10, 0, 1)},
                                                 {CVec3(0, 4, 1), CVec3(10, 4, 1)}}));
  std::unique_ptr<PureFilter> g(MakeRailFilter(four.get()));
  ASSERT_TRUE(dynamic_cast<RailsFilter*>(g.get()));
  g->Filter(&out, CVec3(3, 0.5f, 0.7f));
  EXPECT_VEC3_NEAR(out, CVec3(3, 1, 1.7f), 1e-4f);
}

}  // namespace
