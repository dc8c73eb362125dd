// The adaptive mesh item's commands and the slice fields they cut along.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "../mesh/MainViewCamera.h"
#include "SculptTestUtil.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "meshitems/CEditQuad.h"
#include "foundation/CImageRGB.h"
#include "meshitems/DynaSliceFields.h"
#include "render/CRecentPaths.h"

using namespace sculpt_test;

namespace {

class DynaCommand : public SculptFixture {
 protected:
  void SetUp() override {
    SculptFixture::SetUp();
  }

  MainViewCamera camera{CVec3(0, 0, -5), CVec3(0, 0, 0)};

  CEditDyna item;
  DynaMesh& m = *item.GetDynaMesh();
};

TEST_F(DynaCommand, DelaunayWithNoPassesStillRebuilds) {
  MakeGrid(item, 4);
  item.DrawOverlay(&item);
  item.needsRebuild = 0;
  const int32_t faces = m.FaceCount();
  item.OnMessage("Delaunay", "0");
  EXPECT_EQ(item.needsRebuild, 1);
  EXPECT_EQ(m.FaceCount(), faces);
}

TEST_F(DynaCommand, StartOfAMoveWithoutAMaskChangesNothing) {
  MakeGrid(item, 4);
  const int32_t vertices = m.VertexCount();
  item.OnMessage("START", "Move");
  EXPECT_EQ(m.VertexCount(), vertices);
}

TEST_F(DynaCommand, CurveSliceWithoutAParentDoesNothing) {
  MakeGrid(item, 4);
  const int32_t faces = m.FaceCount();
  item.OnMessage("CurveSlice", "");
  EXPECT_EQ(m.FaceCount(), faces);
}

TEST_F(DynaCommand, CurveFieldIsNegativeInsideTheOutlineAndOneInFrontInFrontMode) {
  SetSliceCurve({CVec3(-1, -1, 0), CVec3(1, -1, 0), CVec3(1, 1, 0), CVec3(-1, 1, 0)}, false);
  EXPECT_LT(CurveSliceField(CVec3(0, 0, 0)), 0.0f);
  EXPECT_GT(CurveSliceField(CVec3(3, 0, 0)), 0.0f);
  EXPECT_NEAR(CurveSliceField(CVec3(0, 0, 0)), -1.0f, 1e-5f);  // squared distance to the nearest side
  GetSliceCurveState().frontMode = true;
  // The view looks along +z: a point beyond the centroid lies in front.
  EXPECT_EQ(CurveSliceField(CVec3(0, 0, 0.5f)), 1.0f);
  EXPECT_LT(CurveSliceField(CVec3(0, 0, -0.5f)), 0.0f);
}

TEST_F(DynaCommand, SegmentDistancesClampToTheEnds) {
  const struct {
    CVec3 p;
    float want;
  } cases[] = {{CVec3(-1, 1, 0), 2}, {CVec3(0.5f, 2, 0), 4}, {CVec3(3, 0, 0), 4}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(SegmentDistance3D(CVec3(0, 0, 0), CVec3(1, 0, 0), c.p, nullptr), c.want);
  EXPECT_FLOAT_EQ(PolylineDistance3D({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0)}, CVec3(2, 0.5f, 0)), 1.0f);
  EXPECT_EQ(PolylineDistance3D({}, CVec3(0, 0, 0)), 1e14f);
}

TEST_F(DynaCommand, TextureSliceCutsAlongTheRememberedImage) {
  MakeGrid(item, 8);
  CImageRGB image;
  image.Resize(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      BYTE* p = image.PixelAt(x, y);
      p[0] = p[1] = p[2] = (x < 5) ? 255 : 0;
    }
  const std::string path = ::testing::TempDir() + "slice2d.bmp";
  ASSERT_TRUE(image.SaveBmp(path.c_str()));
  CRecentPaths::SetPath(8, path);
  const int32_t vertices = m.VertexCount();
  item.OnMessage("Slice", "Texture");
  EXPECT_GT(m.VertexCount(), vertices);
  CRecentPaths::SetPath(8, "");
  std::remove(path.c_str());
}

TEST_F(DynaCommand, TubeGrowsOnlyWhenTheCursorMovesFarEnough) {
  MakeGrid(item, 10);
  item.OnMessage("SetRayOrigin", "0,0,-5");
  item.OnMessage("TUBE", "0,0,0");
  const int32_t grown = m.VertexCount();
  // Still within 0.05 R of where the tube ends: no growth, but a rebuild.
  item.needsRebuild = 0;
  item.OnMessage("TUBE", "0.001,0,0");
  EXPECT_EQ(m.VertexCount(), grown);
  EXPECT_EQ(item.needsRebuild, 1);
  item.OnMessage("TUBE", "0.3,0,0");
  EXPECT_GT(m.VertexCount(), grown);
}

TEST_F(DynaCommand, DistanceMaskPickStartsAtTheNearestVertex) {
  MakeGrid(item, 6);
  item.OnMessage("SetRayOrigin", "0,0,-5");
  item.OnMessage("MASK_DIST", "0,0,0");
  EXPECT_TRUE(m.m_MaskActive);
  // Only the first point of a drag picks.
  std::vector<float> masks;
  for (int32_t i = 0; i < m.VertexCount(); ++i) masks.push_back(m.V(i).mask);
  item.OnMessage("MASK_DIST", "0.9,0.9,0");
  for (int32_t i = 0; i < m.VertexCount(); ++i) EXPECT_EQ(m.V(i).mask, masks[size_t(i)]);
}

// A closed box of outward-facing quads.
CEditQuad* NewBox(const CVec3& lo, const CVec3& hi) {
  auto* box = new CEditQuad();
  QuadMesh& q = *box->GetQuadMesh();
  // Bottom corners counter-clockwise seen from +z, then the top ones.
  for (float z : {lo.z, hi.z})
    for (const auto& [x, y] : {std::pair{lo.x, lo.y}, std::pair{hi.x, lo.y}, std::pair{hi.x, hi.y}, std::pair{lo.x, hi.y}})
      q.AddPoint(CVec3(x, y, z));
  q.ResetUVPoints();
  const int32_t faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  q.m_Faces.SetSize(6);
  for (int f = 0; f < 6; ++f) {
    const int32_t* c = faces[f];
    q.m_Faces[f].SetQuad(c[0], c[1], c[2], c[3], c[0], c[1], c[2], c[3]);
  }
  box->Rebuild(box, true);
  return box;
}

TEST_F(DynaCommand, CutToSurfaceDropsThePartInsideTheOtherSelectedMeshOntoIt) {
  CEditDyna::RegisterItemClass();
  CSMessageRouter router;
  CScene scene;
  auto* sheet = new CEditDyna();
  MakeGrid(*sheet, 4);
  scene.AppendItem(sheet);
  // The box holds the grid's columns x = 0.5 and x = 1, between z -0.5 and 0.5.
  CEditQuad* box = NewBox(CVec3(0.25f, -2, -0.5f), CVec3(2, 2, 0.5f));
  scene.AppendItem(box);
  // The box first, then the sheet: the sheet is the active item.
  scene.SelectOnly(box);
  scene.AddToSelection(sheet);
  DynaMesh& d = *sheet->GetDynaMesh();
  sheet->needsRebuild = 0;
  router.Execute("!?SelectedObject:Dyna:CutToSurface");
  EXPECT_EQ(sheet->needsRebuild, 1);
  EXPECT_TRUE(d.m_MaskActive);
  int inside = 0;
  for (int32_t i = 0; i < d.VertexCount(); ++i) {
    const DynaVertex& v = d.V(i);
    if (v.pos.x > 0.25f) {
      ++inside;
      EXPECT_FLOAT_EQ(v.mask, 1.0f) << i;
      // Dropped across the sheet's plane onto a face of the box.
      EXPECT_NEAR(std::fabs(v.pos.z), 0.5f, 1e-4f) << i;
    } else {
      EXPECT_FLOAT_EQ(v.mask, 0.0f) << i;
      EXPECT_FLOAT_EQ(v.pos.z, 0.0f) << i;
    }
  }
  EXPECT_EQ(inside, 10);
}

TEST_F(DynaCommand, MeshSliceCutsAlongABoxWhoseFacesSplitOnTheirDiagonals) {
  // The sheet's column x = 0 runs under the box's top diagonal (x = z): each
  // ray up from it leaves the box through the edge that the top face's two
  // triangles share.
  CEditDyna::RegisterItemClass();
  CSMessageRouter router;
  CScene scene;
  auto* sheet = new CEditDyna();
  MakeGrid(*sheet, 8);
  scene.AppendItem(sheet);
  CEditQuad* box = NewBox(CVec3(-0.6f, -0.6f, -0.6f), CVec3(0.6f, 0.6f, 0.6f));
  scene.AppendItem(box);
  scene.SelectOnly(box);
  scene.AddToSelection(sheet);
  DynaMesh& d = *sheet->GetDynaMesh();
  const int32_t before = d.VertexCount();
  router.Execute("!?SelectedObject:MeshSlice:");
  EXPECT_TRUE(d.m_MaskActive);
  int inside = 0;
  for (int32_t i = 0; i < before; ++i) {
    const CVec3& p = d.V(i).pos;
    const bool in = std::fabs(p.x) < 0.6f && std::fabs(p.y) < 0.6f;
    inside += in;
    EXPECT_FLOAT_EQ(d.V(i).mask, in ? 1.0f : 0.0f) << p.x << "," << p.y;
  }
  EXPECT_EQ(inside, 25);
  // Every cut lies on the box's sides, none inside it.
  ASSERT_GT(d.VertexCount(), before);
  for (int32_t i = before; i < d.VertexCount(); ++i) {
    const CVec3& p = d.V(i).pos;
    EXPECT_NEAR(std::max(std::fabs(p.x), std::fabs(p.y)), 0.6f, 2e-3f) << p.x << "," << p.y;
  }
}

TEST_F(DynaCommand, ASolidSliceThatMissesStillShowsTheMask) {
  // A sheet far outside the slicing sphere: nothing to cut, yet the item
  // becomes a masked mesh.
  MakeGrid(item, 4, [](float, float) { return 5.0f; });
  const int32_t faces = m.FaceCount();
  EXPECT_EQ(item.GetTypeName(), std::string("Mesh"));
  item.needsRebuild = 0;
  item.OnMessage("SolidSlice", "");
  EXPECT_EQ(m.FaceCount(), faces);
  EXPECT_TRUE(m.m_MaskActive);
  EXPECT_EQ(item.GetTypeName(), std::string("Masked Mesh"));
  EXPECT_EQ(item.needsRebuild, 1);
}

}  // namespace
