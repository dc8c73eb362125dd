// The curve-set items: strokes drawn through the bus rebuild their surface at
// once, every kind is registered and written as its documented chunks, and a
// model file saved, opened and saved again gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "../app/ChunkBytes.h"
#include "foundation/VecMath.h"
#include "CurveTestUtil.h"
#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "app/ItemFactory.h"
#include "app/SceneServices.h"
#include "curves/CEditBezier.h"
#include "curves/CEditBlob.h"
#include "curves/CEditCurve.h"
#include "curves/CEditLathe.h"
#include "curves/CEditLine.h"
#include "curves/CEditLoft.h"
#include "curves/CEditPrimitive.h"
#include "curves/CEditSketch.h"
#include "curves/CEditSlab.h"
#include "curves/SvgPathImport.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CMemFile.h"
#include "render/CBackdrop.h"
#include "render/CEditor.h"
#include "render/SCamera.h"
#include "tools/CToolSelect.h"

namespace {

std::string Num(float f) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", f);
  return text;
}

std::vector<CVec3> Profile() {
  // A bulging profile beside the y axis, drawn in the xy plane.
  std::vector<CVec3> p;
  for (int i = 0; i <= 12; ++i) {
    const float t = i / 12.0f;
    p.emplace_back(0.3f + 0.4f * std::sin(t * 3.14159265f), -1 + 2 * t, 0);
  }
  return p;
}

std::vector<CVec3> Ring(float r, const CVec3& c = CVec3(0, 0, 0), int n = 24) {
  std::vector<CVec3> p;
  for (int i = 0; i <= n; ++i) {
    const double a = 2 * 3.14159265358979 * i / n;
    p.emplace_back(c.x + r * static_cast<float>(std::cos(a)), c.y + r * static_cast<float>(std::sin(a)), c.z);
  }
  return p;
}

class CurveSetFixture : public CurveServicesFixture {
 protected:
  void SetUp() override {
    CurveServicesFixture::SetUp();
    CEditPath::RegisterItemClasses();
    CEditMultiLineBase::RegisterItemClasses();
    // The "Misc" object's scratch curve lives on: start each test afresh,
    // with every option off.
    CEditCurve().CopyTo(&scratch);
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
  }
  void TearDown() override {

    CurveServicesFixture::TearDown();
  }

  template <class T>
  T* Add(T* item) {
    item->group.id = scene.NextItemId();
    scene.AppendItem(item);
    scene.SelectOnly(item);
    return item;
  }

  // A stroke as the drawing tools send it, then "Curve" "New" to the item.
  void Stroke(const std::vector<CVec3>& points, const char* dir = "0,0,1") {
    router.Execute("!?ScratchCurve:Drawing:Prepare");
    router.Execute(std::string("!?ScratchCurve:SetFreeDir:") + dir);
    for (const CVec3& p : points) router.Execute("!?ScratchCurve:AddPoint:" + Num(p.x) + "," + Num(p.y) + "," + Num(p.z));
    router.Execute("!?ScratchCurve:Drawing:CleanUp");
    router.Execute("!?SelectedObject:Curve:New");
  }

  static std::vector<uint8_t> Save(CScene& s) {
    CMemFile file;
    s.WriteChunk(&file);
    return FileBytes(file);
  }

  // Opens the bytes into a fresh scene, saves that, and returns its bytes.
  static std::vector<uint8_t> Reopen(const std::vector<uint8_t>& bytes, CScene& into) {
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    EXPECT_TRUE(into.ReadModel(&file));
    return Save(into);
  }

  CSMessageRouter router;
  CScene scene;
  CUndoManager undo;
  CMisc misc;
  CEditCurve& scratch = *GetScratchCurve();
  BYTE* options = misc.OptionBytes();
};

// Every kind answers the item factory under its id, with its class constants.
struct KindCase {
  DWORD id;
  const char* tag;
  const char* type;
  int icon;
  int maxCurves;
};

class CurveSetKinds : public CurveSetFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(CurveSetKinds, FactoryMakesTheKind) {
  const KindCase& k = GetParam();
  std::unique_ptr<CEditItem> item(CreateSceneItem(k.id));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->ChunkId(), k.id);
  EXPECT_EQ(item->GetClassTag(), k.tag);
  EXPECT_EQ(item->GetTypeName(), k.type);
  EXPECT_EQ(item->GetIconIndex(), k.icon);
  EXPECT_EQ(item->GetMaxCurveCount(), k.maxCurves);
  EXPECT_EQ(item->GetName(), k.id == kItemPrimitive ? "MiscEditItem" : "MiscMultiLine");
}

INSTANTIATE_TEST_SUITE_P(All, CurveSetKinds,
                         ::testing::Values(KindCase{kItemLathe, "EDTLATHE", "Lathe", 33, -1},
                                           KindCase{kItemLine, "EDITLINE", "Line", 34, 1},
                                           KindCase{kItemLoft, "EDITLOFT", "Loft", 35, 4},
                                           KindCase{kItemBlob, "EDITBLOB", "Blob", 37, -1},
                                           KindCase{kItemSlab, "EDITSLAB", "Slab", 36, -1},
                                           KindCase{kItemSketch, "EDITSKETCH", "Sketch", 41, -1},
                                           // Kind -1 until its chunk is read.
                                           KindCase{kItemPrimitive, "EDITPRIM", "", 72, 0}));

TEST_F(CurveSetFixture, ShapeParameterNamesAndDefaults) {
  CEditLine line;
  EXPECT_STREQ(line.GetShapeParamName(13), "Radius A");
  EXPECT_STREQ(line.GetShapeParamName(14), "Radius B");
  EXPECT_EQ(line.GetShapeParamName(15), nullptr);
  EXPECT_FLOAT_EQ(line.properties.GetParam(13), 0.1f);
  EXPECT_FLOAT_EQ(line.properties.GetParam(14), 0.0f);
  CEditLoft loft;
  EXPECT_STREQ(loft.GetShapeParamName(15), "Depth");
  EXPECT_TRUE(loft.properties.flags & OPF_DOUBLE_SIDED);
  CEditLathe lathe;
  EXPECT_STREQ(lathe.GetShapeParamName(16), "Bevel");
  EXPECT_EQ(lathe.GetShapeParamName(13), nullptr);
  EXPECT_FALSE(lathe.properties.flags & OPF_ROUNDED_BEVEL);
  EXPECT_EQ(lathe.GetEditTitle(), "Edit Lathe");
  CEditBlob blob;
  EXPECT_FLOAT_EQ(blob.properties.GetParam(15), 0.01f);
  EXPECT_FLOAT_EQ(blob.properties.GetParam(16), 0.0f);
  CEditSlab slab;
  EXPECT_FLOAT_EQ(slab.properties.GetParam(15), 0.25f);
  CEditPrimitive cube(CEditPrimitive::kCube);
  EXPECT_STREQ(cube.GetShapeParamName(15), "Length");
  CEditPrimitive sphere(CEditPrimitive::kSphere);
  EXPECT_STREQ(sphere.GetShapeParamName(14), "Squash");
  EXPECT_EQ(sphere.GetShapeParamName(16), nullptr);
  EXPECT_EQ(sphere.GetEditTitle(), "Edit Sphere");
}

// --- the drawn road: stroke, "Curve" "New", rebuilt surface ---

TEST_F(CurveSetFixture, LatheStrokeRebuildsAtOnce) {
  auto* lathe = Add(new CEditLathe());
  Stroke(Profile());
  ASSERT_EQ(lathe->GetCurveCount(), 1);
  EXPECT_EQ(lathe->current, -1);
  // The first stroke is stored as drawn.
  EXPECT_EQ(lathe->curves[0]->points.GetCount(), 13);
  EXPECT_GT(lathe->surface.GetRows(), 0);
  EXPECT_GT(lathe->surface.GetQuadMesh()->m_Points.GetSize(), 0);
  EXPECT_GT(lathe->GetTriangleCount(), 0);
  EXPECT_EQ(undo.GetCount(), 1);
  // The surface of one profile turns about its chord: the bounds reach the
  // profile's distance from it on every side.
  EXPECT_LT(lathe->bounds[2], -0.2f);
  EXPECT_GT(lathe->bounds[5], 0.2f);
}

TEST_F(CurveSetFixture, ShortStrokeAddsNothingButClearsTheCurrentCurve) {
  auto* lathe = Add(new CEditLathe());
  Stroke(Profile());
  lathe->current = 0;
  Stroke({CVec3(0, 0, 0)});
  EXPECT_EQ(lathe->GetCurveCount(), 1);
  EXPECT_EQ(lathe->current, -1);
}

TEST_F(CurveSetFixture, LaterLatheStrokeTakesTheSpineDepthAndDirection) {
  auto* lathe = Add(new CEditLathe());
  Stroke(Profile());
  // The second stroke drawn top to bottom at depth z = 5 lands at the depth
  // of the spine and runs the spine's way.
  std::vector<CVec3> second = Profile();
  for (CVec3& p : second) p = CVec3(-p.x, p.y, 5);
  std::reverse(second.begin(), second.end());
  Stroke(second);
  ASSERT_EQ(lathe->GetCurveCount(), 2);
  const CPolyLine& added = lathe->curves[1]->points;
  EXPECT_LT(added[0].y, added[added.GetCount() - 1].y);
  for (const CVec3& p : added.GetPoints()) EXPECT_NEAR(p.z, 0.0f, 1e-3f);
  EXPECT_GT(lathe->surface.GetRows(), 0);
}

TEST_F(CurveSetFixture, LineAndLoftRebuildFromStrokes) {
  auto* line = Add(new CEditLine());
  Stroke({CVec3(0, 0, 0), CVec3(1, 0.2f, 0), CVec3(2, 0, 0), CVec3(3, 0.3f, 0)});
  EXPECT_EQ(line->GetCurveCount(), 1);
  EXPECT_GT(line->surface.GetRows(), 0);
  EXPECT_GT(line->GetVertexCount(), 0);

  auto* loft = Add(new CEditLoft());
  Stroke({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(2, 0, 0)});
  EXPECT_EQ(loft->GetCurveCount(), 1);
  EXPECT_GT(loft->surface.GetRows(), 0);
  EXPECT_GT(loft->GetTriangleCount(), 0);
}

TEST_F(CurveSetFixture, LoftCompletesItsProfilesToThree) {
  CEditLoft loft;
  CEditCurve c;
  c.points = MakeLine({CVec3(0, 0, 0), CVec3(4, 0, 0)});
  loft.AddCurve(&c);
  std::vector<CPolyLine> profiles;
  loft.GatherProfiles(profiles);
  ASSERT_EQ(profiles.size(), 3u);
  // d = F - L = (-4, 0, 0): n = (0, 0, 4) normalised, edge as long as the chord.
  EXPECT_VEC3_NEAR(profiles[1][1], CVec3(0, 0, 4), 1e-6f);
  EXPECT_VEC3_NEAR(profiles[2][0], CVec3(4, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(profiles[2][1], CVec3(4, 0, 4), 1e-6f);
}

TEST_F(CurveSetFixture, LatheMirrorProfiles) {
  CEditLathe lathe;
  CEditCurve a;
  a.points = MakeLine({CVec3(0.5f, -1, 0), CVec3(0.5f, 0, 0), CVec3(0.5f, 1, 0)});
  lathe.AddCurve(&a);
  std::vector<CPolyLine> profiles;
  CVec3 axis, centre;
  lathe.GatherProfiles(profiles, axis, centre);
  EXPECT_EQ(profiles.size(), 1u);
  lathe.SetFlag(kItemLocalMirror, true);
  lathe.GatherProfiles(profiles, axis, centre);
  ASSERT_EQ(profiles.size(), 2u);
  EXPECT_VEC3_NEAR(profiles[1][1], CVec3(-0.5f, 0, 0), 0);
  // Three curves: the third is mirrored in the plane of the first two.
  CEditCurve b, c;
  b.points = MakeLine({CVec3(0, -1, 0.5f), CVec3(0, 0, 0.5f), CVec3(0, 1, 0.5f)});
  c.points = MakeLine({CVec3(0.2f, -1, 0.2f), CVec3(0.2f, 0, 0.2f), CVec3(0.2f, 1, 0.2f)});
  lathe.AddCurve(&b);
  lathe.AddCurve(&c);
  lathe.GatherProfiles(profiles, axis, centre);
  ASSERT_EQ(profiles.size(), 4u);
  // s = (0.25, -1, 0.25), e = (0.25, 1, 0.25), a - b = (0.5, 0, -0.5):
  // normal (e - s) x (b - a) = (0, 2, 0) x (-0.5, 0, 0.5) = (1, 0, 1) / sqrt 2.
  const float r = 1 / std::sqrt(2.0f);
  EXPECT_VEC3_NEAR(axis, CVec3(r, 0, r), 1e-6f);
  EXPECT_VEC3_NEAR(centre, CVec3(0.25f, 0, 0.25f), 1e-6f);
  EXPECT_VEC3_NEAR(profiles[3][1], CVec3(0.3f, 0, 0.3f), 1e-6f);
}

// --- commands ---

TEST_F(CurveSetFixture, CurveCommands) {
  auto* sketch = Add(new CEditSketch());
  Stroke(Profile());
  ASSERT_EQ(sketch->GetCurveCount(), 1);
  sketch->current = 0;
  router.Execute("!?SelectedObject:Clone:Curve");
  EXPECT_EQ(sketch->GetCurveCount(), 2);
  EXPECT_EQ(sketch->current, 1);
  // Fewer than four curves: the mirrored clone negates x.
  router.Execute("!?SelectedObject:Clone:MirrorCurve");
  ASSERT_EQ(sketch->GetCurveCount(), 3);
  EXPECT_FLOAT_EQ(sketch->curves[2]->points[3].x, -sketch->curves[0]->points[3].x);
  router.Execute("!?SelectedObject:LocalMirror:1");
  EXPECT_TRUE(sketch->TestFlag(kItemLocalMirror));
  router.Execute("!?SelectedObject:LocalMirror:0");
  EXPECT_FALSE(sketch->TestFlag(kItemLocalMirror));
  // "Beautify" turns a Bezier curve into a plain one first.
  router.Execute("!?SelectedObject:Curve:TestBezier");
  ASSERT_EQ(sketch->current, 3);
  ASSERT_TRUE(sketch->curves[3]->AsBezier());
  router.Execute("!?SelectedObject:Beautify:Straight-Line");
  EXPECT_TRUE(sketch->curves[3]->AsCurve());
  // Deleting the current curve.
  EXPECT_FALSE(sketch->DeleteCurrentCurve());
  EXPECT_EQ(sketch->GetCurveCount(), 3);
  EXPECT_EQ(sketch->current, -1);
}

TEST_F(CurveSetFixture, SmoothResamplesFirst) {
  auto* sketch = Add(new CEditSketch());
  CEditCurve c;
  for (int i = 0; i < 200; ++i) c.points.GetPoints().push_back(CVec3(i * 0.01f, std::sin(i * 0.1f), 0));
  sketch->AddCurve(&c);
  sketch->current = 0;
  router.Execute("!?SelectedObject:Smooth:Curve");
  EXPECT_EQ(sketch->curves[0]->points.GetCount(), 150);
  // 86 points go to 64 first; the smoothing pass itself works on at least 128.
  sketch->curves[0]->points.SetCount(86);
  const CVec3 end = sketch->curves[0]->points[85];
  router.Execute("!?SelectedObject:Smooth:CurveMore");
  EXPECT_EQ(sketch->curves[0]->points.GetCount(), 128);
  EXPECT_VEC3_NEAR(sketch->curves[0]->points[127], end, 1e-5f);
}

TEST_F(CurveSetFixture, OptimiseIsBoundedAndZeroIsANoOp) {
  auto* sketch = Add(new CEditSketch());
  Stroke(Profile());
  sketch->current = 0;
  const CPolyLine before = sketch->curves[0]->points;
  router.Execute("!?SelectedObject:Optimise:0");
  EXPECT_EQ(sketch->curves[0]->points.GetPoints(), before.GetPoints());
  // A huge count is capped (uncapped it would ask for billions of points);
  // samples that repeat a point are dropped, so a count is an upper bound.
  router.Execute("!?SelectedObject:Optimise:4000000000");
  EXPECT_LE(sketch->curves[0]->points.GetCount(), static_cast<int>(CEditMultiLineBase::kMaxOptimisePoints));
  router.Execute("!?SelectedObject:Optimise:20");
  const CPolyLine& after = sketch->curves[0]->points;
  ASSERT_GT(after.GetCount(), 2);
  ASSERT_LE(after.GetCount(), 20);
  // The ends of the stroke stay where they were.
  EXPECT_VEC3_NEAR(after[0], before[0], 1e-4f);
  EXPECT_VEC3_NEAR(after[after.GetCount() - 1], before[before.GetCount() - 1], 1e-4f);
}

TEST_F(CurveSetFixture, AlignAxisTurnsTheChordAboutItsMiddle) {
  auto* sketch = Add(new CEditSketch());
  CEditCurve c;
  c.points = MakeLine({CVec3(0, 0, 0), CVec3(1, 0.5f, 0), CVec3(2, 0.2f, 0)});
  sketch->AddCurve(&c);
  sketch->current = 0;
  router.Execute("!?SelectedObject:AlignAxis:Curve");
  const CPolyLine& p = sketch->curves[0]->points;
  // The chord (2, 0.2, 0) at angle a to x is turned by |c x t| = sin a
  // radians, which leaves a - sin a.
  const double angle = std::asin(0.2 / std::sqrt(4.04));
  const double expected = std::sqrt(4.04) * std::sin(angle - std::sin(angle));
  EXPECT_NEAR(p[2].y - p[0].y, expected, 1e-5);
  EXPECT_VEC3_NEAR((p[0] + p[2]) / 2.0f, CVec3(1, 0.1f, 0), 1e-5f);
}

TEST_F(CurveSetFixture, PickDiscardAndCentre) {
  auto* sketch = Add(new CEditSketch());
  EXPECT_FALSE(sketch->IsDiscardable(sketch));  // selected
  scene.selection.Clear();
  EXPECT_TRUE(sketch->IsDiscardable(sketch));
  CEditCurve c;
  c.points = MakeLine({CVec3(0, 0, 0), CVec3(2, 0, 0)});
  sketch->AddCurve(&c);
  EXPECT_FALSE(sketch->IsDiscardable(sketch));
  EXPECT_VEC3_NEAR(sketch->GetCentre(), CVec3(1, 0, 0), 0);
  SRay ray;
  ray.origin = CVec3(1, 0.05f, -5);
  ray.dir = CVec3(0, 0, 1);
  sketch->PickElement(ray);
  EXPECT_EQ(sketch->current, 0);
  ray.origin = CVec3(1, 0.5f, -5);
  sketch->PickElement(ray);
  EXPECT_EQ(sketch->current, -1);
  EXPECT_EQ(sketch->GetEditTitle(), "Edit Sketch");
}

// --- chunks ---

// The curve chunk and its polyline, written by hand from the layout.
Bytes CurveChunk(const std::vector<CVec3>& points) {
  Bytes line;
  line.u32(static_cast<uint32_t>(points.size()));
  for (const CVec3& p : points) line.f32(p.x).f32(p.y).f32(p.z);
  const Bytes lineChunk = Bytes::Chunk(0x23010001, 1, line);
  Bytes body;
  body.u8(1).f32(1).f32(0).f32(0).u32(0);
  Bytes c;
  const uint32_t size = 16 + static_cast<uint32_t>(body.b.size() + lineChunk.b.size());
  c.u32(0xED170004).u32(1).u32(size).u32(16 + static_cast<uint32_t>(body.b.size()));
  c.b.insert(c.b.end(), body.b.begin(), body.b.end());
  c.b.insert(c.b.end(), lineChunk.b.begin(), lineChunk.b.end());
  return c;
}

// The item's children after its three standard ones.
std::vector<uint8_t> ExtraChildren(CEditItem& item) {
  const std::vector<BYTE> all = ChunkBytes(item);
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(all[at] | all[at + 1] << 8 | all[at + 2] << 16 | all[at + 3] << 24);
  };
  size_t at = u32(12);
  for (int i = 0; i < 3; ++i) at += u32(at + 8);
  return std::vector<uint8_t>(all.begin() + static_cast<long>(at), all.end());
}

TEST_F(CurveSetFixture, CurveSetChunksAreTheCurvesThenTheMarker) {
  const std::vector<CVec3> pts = {CVec3(0, 0, 0), CVec3(1, 2, 3)};
  CEditCurve c;
  c.points = MakeLine({pts[0], pts[1]});
  CEditLathe lathe;
  lathe.AddCurve(&c);
  EXPECT_EQ(ExtraChildren(lathe), CurveChunk(pts).b);

  CEditBlob blob;
  blob.AddCurve(&c);
  Bytes expected = CurveChunk(pts);
  const Bytes marker = Bytes::Chunk(0xED17000F, 1, Bytes().u32(1));
  expected.b.insert(expected.b.end(), marker.b.begin(), marker.b.end());
  EXPECT_EQ(ExtraChildren(blob), expected.b);

  CEditSketch sketch;
  expected = CurveChunk(pts);
  const Bytes own = Bytes::Chunk(0x3D010005, 1, Bytes().u32(1));
  expected.b.insert(expected.b.end(), own.b.begin(), own.b.end());
  sketch.AddCurve(&c);
  EXPECT_EQ(ExtraChildren(sketch), expected.b);
}

TEST_F(CurveSetFixture, PrimitiveFrameChunk) {
  CEditPrimitive cube(CEditPrimitive::kCylinder);
  cube.centre = CVec3(1, 2, 3);
  Bytes body;
  body.u32(1).u32(1).u32(3).f32(1).f32(2).f32(3).f32(0).f32(0).f32(1).f32(1).f32(0).f32(0);
  EXPECT_EQ(ExtraChildren(cube), Bytes::Chunk(0xED170011, 1, body).b);
}

// A lathe chunk written by hand: flags, no standard children, two curves and
// a chunk of another id that is skipped.
TEST_F(CurveSetFixture, HandWrittenLatheReadsItsCurvesInOrder) {
  const Bytes a = CurveChunk({CVec3(0.5f, -1, 0), CVec3(0.7f, 0, 0), CVec3(0.5f, 1, 0)});
  const Bytes other = Bytes::Chunk(0x12345678, 1, Bytes().u32(7));
  const Bytes b = CurveChunk({CVec3(-0.5f, -1, 0), CVec3(-0.7f, 0, 0), CVec3(-0.5f, 1, 0)});
  Bytes lathe;
  const uint32_t size = 20 + static_cast<uint32_t>(a.b.size() + other.b.size() + b.b.size());
  lathe.u32(0xED170001).u32(1).u32(size).u32(20).u32(0);
  for (const Bytes* c : {&a, &other, &b}) lathe.b.insert(lathe.b.end(), c->b.begin(), c->b.end());
  CMemFile file;
  FillMemFile(file, lathe);
  std::unique_ptr<CEditItem> item(CreateSceneItem(kItemLathe));
  item->ReadChunk(&file);
  auto* read = dynamic_cast<CEditLathe*>(item.get());
  ASSERT_TRUE(read);
  ASSERT_EQ(read->GetCurveCount(), 2);
  EXPECT_VEC3_NEAR(read->curves[1]->points[1], CVec3(-0.7f, 0, 0), 0);
  // Built after loading: two profiles, a multi-line lathe.
  EXPECT_GT(read->surface.GetRows(), 0);
}

TEST_F(CurveSetFixture, DamagedChunksAreRefusedBeforeAllocating) {
  // A polyline claiming a billion points in a small body.
  Bytes line;
  line.u32(1000000000).f32(0).f32(0).f32(0);
  const Bytes lineChunk = Bytes::Chunk(0x23010001, 1, line);
  Bytes curve;
  curve.u32(0xED170004).u32(1).u32(16 + 17 + static_cast<uint32_t>(lineChunk.b.size())).u32(33);
  curve.u8(1).f32(1).f32(0).f32(0).u32(0);
  curve.b.insert(curve.b.end(), lineChunk.b.begin(), lineChunk.b.end());
  Bytes lathe;
  lathe.u32(0xED170001).u32(1).u32(20 + static_cast<uint32_t>(curve.b.size())).u32(20).u32(0);
  lathe.b.insert(lathe.b.end(), curve.b.begin(), curve.b.end());
  CMemFile file;
  FillMemFile(file, lathe);
  std::unique_ptr<CEditItem> item(CreateSceneItem(kItemLathe));
  EXPECT_THROW(item->ReadChunk(&file), CArchiveException);

  // A primitive frame claiming more points than its body holds.
  Bytes frame;
  frame.u32(1).u32(0).u32(0x40000000).f32(0).f32(0).f32(0);
  CMemFile primitiveFile;
  FillMemFile(primitiveFile, Bytes::Chunk(0xED170011, 1, frame));
  CEditPrimitive primitive;
  CPrimitiveChunker chunker(&primitive);
  EXPECT_THROW(chunker.ReadChunk(&primitiveFile), CArchiveException);
  EXPECT_EQ(primitive.kind, CEditPrimitive::kUnset);
}

TEST_F(CurveSetFixture, PrimitiveReadsAtMostThreePoints) {
  // Five points: the frame takes the first three, the rest is skipped.
  Bytes frame;
  frame.u32(1).u32(2).u32(5);
  const float values[15] = {1, 2, 3, 0, 1, 0, 0, 0, 1, 9, 9, 9, 8, 8, 8};
  for (float v : values) frame.f32(v);
  Bytes chunks = Bytes::Chunk(0xED170011, 1, frame);
  const Bytes after = Bytes::Chunk(0x11111111, 1, Bytes().u32(5));
  chunks.b.insert(chunks.b.end(), after.b.begin(), after.b.end());
  CMemFile file;
  FillMemFile(file, chunks);
  CEditPrimitive primitive;
  CPrimitiveChunker chunker(&primitive);
  chunker.ReadChunk(&file);
  EXPECT_EQ(primitive.kind, CEditPrimitive::kSphere);
  EXPECT_VEC3_NEAR(primitive.centre, CVec3(1, 2, 3), 0);
  EXPECT_VEC3_NEAR(primitive.lengthAxis, CVec3(0, 1, 0), 0);
  EXPECT_VEC3_NEAR(primitive.widthAxis, CVec3(0, 0, 1), 0);
  // The next chunk starts right after this one.
  DWORD id, version;
  ULONGLONG end;
  PeekChunkHeader(&file, id, version, end);
  EXPECT_EQ(id, 0x11111111u);
}

TEST_F(CurveSetFixture, PrimitiveFitsTheOutline) {
  CEditCurve outline;
  outline.points = MakeLine({CVec3(-1, 0, 0), CVec3(3, 2, 0)});
  CEditPrimitive cube(CEditPrimitive::kCube, &outline);
  EXPECT_VEC3_NEAR(cube.centre, CVec3(1, 1, 0), 0);
  EXPECT_FLOAT_EQ(cube.properties.GetParam(13), 4);
  EXPECT_FLOAT_EQ(cube.properties.GetParam(16), 0.04f);
  CEditPrimitive sphere(CEditPrimitive::kSphere, &outline);
  EXPECT_FLOAT_EQ(sphere.properties.GetParam(13), 2);
  EXPECT_FLOAT_EQ(sphere.properties.GetParam(14), 1);
  CEditCurve empty;
  CEditPrimitive unit(CEditPrimitive::kCube, &empty);
  EXPECT_FLOAT_EQ(unit.properties.GetParam(13), 2);
  EXPECT_TRUE(unit.properties.flags & OPF_QUAD_CAP);
}

TEST_F(CurveSetFixture, PrimitiveTransformBakesIntoTheFrame) {
  CEditCurve outline;
  outline.points = MakeLine({CVec3(-1, -1, -1), CVec3(1, 1, 1)});
  CEditPrimitive sphere(CEditPrimitive::kSphere, &outline);
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, 2, 1, 2);
  sphere.TransformGeometry(m, nullptr);
  // Radius 1 along A becomes 2; B keeps 1, so the squash is 0.5.
  EXPECT_FLOAT_EQ(sphere.properties.GetParam(13), 2);
  EXPECT_FLOAT_EQ(sphere.properties.GetParam(14), 0.5f);
  EXPECT_VEC3_NEAR(sphere.widthAxis, CVec3(1, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(sphere.lengthAxis, CVec3(0, 0, 1), 1e-6f);
}

// --- the model file: drawn by bus lines, saved, opened, saved again ---

class ItemRoundTrip : public CurveSetFixture, public ::testing::WithParamInterface<DWORD> {};

TEST_P(ItemRoundTrip, SaveOpenSaveGivesTheSameBytes) {
  const DWORD id = GetParam();
  CEditItem* item = Add(CreateSceneItem(id));
  ASSERT_TRUE(item);
  if (id == kItemPrimitive) {
    // Made as the "Create" command makes it, from the scratch stroke.
    scene.items.pop_back();
    scene.selection.Clear();
    delete item;
    CEditCurve outline;
    outline.points = MakeLine({CVec3(0, 0, 0), CVec3(1, 1, 0.5f)});
    item = Add(new CEditPrimitive(CEditPrimitive::kCylinder, &outline));
  } else {
    Stroke(Ring(1.0f));
    if (item->GetMaxCurveCount() != 1) Stroke(Ring(0.4f, CVec3(0.2f, 0, 0)));
  }
  const std::vector<uint8_t> first = Save(scene);
  const std::vector<uint8_t> second = Save(scene);
  EXPECT_EQ(first, second);

  CScene reopened;
  const std::vector<uint8_t> again = Reopen(first, reopened);
  EXPECT_EQ(again, first);
  ASSERT_EQ(reopened.items.size(), 1u);
  CEditItem* copy = reopened.items[0];
  EXPECT_EQ(copy->ChunkId(), id);
  EXPECT_EQ(copy->GetCurveCount(), item->GetCurveCount());
  // The same surface is built again from what was stored.
  EXPECT_EQ(copy->GetVertexCount(), item->GetVertexCount());
  EXPECT_EQ(copy->GetTriangleCount(), item->GetTriangleCount());
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(copy->bounds[i], item->bounds[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ItemRoundTrip,
                         ::testing::Values(kItemLathe, kItemLine, kItemLoft, kItemBlob, kItemSlab, kItemSketch,
                                           kItemPrimitive));

TEST_F(CurveSetFixture, DrawingALatheTwiceGivesTheSameFile) {
  std::vector<uint8_t> files[2];
  for (auto& bytes : files) {
    scene.DeleteAllItems();
    Add(new CEditLathe());
    Stroke(Profile());
    std::vector<CVec3> second = Profile();
    for (CVec3& p : second) p.x = -p.x;
    Stroke(second);
    bytes = Save(scene);
  }
  EXPECT_EQ(files[0], files[1]);
}

TEST_F(CurveSetFixture, OutlineMeshOfARingHasAHole) {
  auto* blob = Add(new CEditBlob());
  Stroke(Ring(1.0f));
  Stroke(Ring(0.5f));
  // The flat outline the blob inflates.
  CVec3 n, a1, a2;
  ASSERT_TRUE(blob->BuildOutlineMesh(n, a1, a2));
  ASSERT_TRUE(blob->inner && blob->inner->AsQuad());
  const QuadMesh& mesh = *blob->inner->AsQuad()->GetQuadMesh();
  // 24 + 24 points after dropping each ring's repeated last point; one
  // polygon of 50 corners gives 48 triangles.
  EXPECT_EQ(mesh.m_Points.GetSize(), 48);
  EXPECT_EQ(mesh.m_Faces.GetSize(), 48);
  // No triangle covers the hole: every centroid lies between the rings.
  for (int f = 0; f < mesh.m_Faces.GetSize(); ++f) {
    const QFace& face = mesh.m_Faces[f];
    const CVec3 c = (mesh.m_Points[face.v[0]].pos + mesh.m_Points[face.v[1]].pos + mesh.m_Points[face.v[2]].pos) / 3.0f;
    EXPECT_GT(c.Length(), 0.45f);
  }
  // UVs are the world x and y.
  EXPECT_FLOAT_EQ(mesh.m_UVPoints[3].u, mesh.m_Points[3].pos.x);
}

TEST(OutlinePreparation, MirrorAndClose) {
  std::vector<CPolyLine> outlines = {MakeLine({CVec3(0, 1, 0), CVec3(1, 0, 0), CVec3(0, -1, 0)})};
  ASSERT_TRUE(CEditLines::PrepareOutlines(outlines, true));
  ASSERT_EQ(outlines[0].GetCount(), 5);
  EXPECT_VEC3_NEAR(outlines[0][3], CVec3(0, -1, 0), 0);
  EXPECT_VEC3_NEAR(outlines[0][4], CVec3(-1, 0, 0), 0);
  std::vector<CPolyLine> closed = {MakeLine({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 0, 0)})};
  ASSERT_TRUE(CEditLines::PrepareOutlines(closed, false));
  EXPECT_EQ(closed[0].GetCount(), 3);
  std::vector<CPolyLine> dot = {MakeLine({CVec3(0, 0, 0), CVec3(0, 0, 0)})};
  EXPECT_TRUE(CEditLines::PrepareOutlines(dot, false));
  std::vector<CPolyLine> single = {MakeLine({CVec3(0, 0, 0)})};
  EXPECT_FALSE(CEditLines::PrepareOutlines(single, false));
}

// A square ring in every combination of drawing directions: one polygon
// whose triangles cover the ring's area and nothing of the hole.
class OutlineHoles : public ::testing::TestWithParam<std::pair<bool, bool>> {};

TEST_P(OutlineHoles, RingCoversItsAreaOnly) {
  std::vector<CVec3> outer = {CVec3(0, 0, 0), CVec3(4, 0, 0), CVec3(4, 4, 0), CVec3(0, 4, 0)};
  std::vector<CVec3> hole = {CVec3(1, 1, 0), CVec3(2, 1, 0), CVec3(2, 2, 0), CVec3(1, 2, 0)};
  if (GetParam().first) std::reverse(outer.begin(), outer.end());
  if (GetParam().second) std::reverse(hole.begin(), hole.end());
  CEditSlab slab;
  CEditCurve a, b;
  a.points = MakeLine(hole);  // the smaller outline first: the larger becomes the border
  b.points = MakeLine(outer);
  slab.AddCurve(&a);
  slab.AddCurve(&b);
  CVec3 n, t, u;
  ASSERT_TRUE(slab.BuildOutlineMesh(n, t, u));
  EXPECT_NEAR(std::fabs(n.z), 1.0f, 1e-6f);
  const QuadMesh& mesh = *slab.inner->AsQuad()->GetQuadMesh();
  // 10 corners after the bridge: 8 triangles.
  ASSERT_EQ(mesh.m_Faces.GetSize(), 8);
  float area = 0;
  for (int f = 0; f < mesh.m_Faces.GetSize(); ++f) {
    const QFace& face = mesh.m_Faces[f];
    const CVec3 p0 = mesh.m_Points[face.v[0]].pos, p1 = mesh.m_Points[face.v[1]].pos, p2 = mesh.m_Points[face.v[2]].pos;
    area += 0.5f * Cross(p1 - p0, p2 - p0).Length();
    const CVec3 c = (p0 + p1 + p2) / 3.0f;
    EXPECT_FALSE(c.x > 1 && c.x < 2 && c.y > 1 && c.y < 2) << "triangle " << f << " covers the hole";
  }
  EXPECT_NEAR(area, 15.0f, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Directions, OutlineHoles,
                         ::testing::Values(std::make_pair(false, false), std::make_pair(false, true),
                                           std::make_pair(true, false), std::make_pair(true, true)));

TEST(OutlineHoles, NoCurvesOrAPointGiveNoMesh) {
  CEditBlob blob;
  CVec3 n, t, u;
  EXPECT_FALSE(blob.BuildOutlineMesh(n, t, u));
  CEditCurve dot;
  dot.points = MakeLine({CVec3(1, 1, 0)});
  blob.AddCurve(&dot);
  EXPECT_FALSE(blob.BuildOutlineMesh(n, t, u));
  EXPECT_EQ(blob.inner, nullptr);
}

// --- what the items ask of the mesh kernels and mesh items ---

// The slab's surface: the flat outline thickened by the built-in edge profile,
// or swept along the rails of its rail set.
TEST_F(CurveSetFixture, SlabBuildsFromProfileOrRails) {
  auto* slab = Add(new CEditSlab());
  slab->properties.resolution = 4;
  Stroke(Ring(1.0f));
  QuadMesh* mesh = slab->inner->AsQuad()->GetQuadMesh();
  auto extent = [&](int axis) {
    float lo = 1e30f, hi = -1e30f;
    for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
      const float v = (&mesh->Vertex(i)->pos.x)[axis];
      lo = std::min(lo, v), hi = std::max(hi, v);
    }
    return hi - lo;
  };
  // Without rails the flat ring gets a thickness across its plane.
  const int32_t profilePoints = mesh->VertexCount();
  EXPECT_GT(extent(2), 0.01f);
  EXPECT_NEAR(extent(0), 2.0f, 0.1f);

  // A lathe grouped under the slab is its rail set: one curve, one rail
  // along z, and the slab follows it.
  auto* rails = new CEditLathe();
  rails->group.id = scene.NextItemId();
  rails->group.parentId = slab->GetId();
  CEditCurve rail;
  rail.points = MakeLine({CVec3(0, 0, 0), CVec3(0, 0, 2)});
  rails->AddCurve(&rail);
  scene.AppendItem(rails);
  slab->Rebuild(slab, true);
  const int32_t oneRailPoints = mesh->VertexCount();
  EXPECT_GT(extent(2), 0.01f);
  EXPECT_NE(oneRailPoints, profilePoints);
  rails->AddCurve(&rail);
  slab->Rebuild(slab, true);
  EXPECT_GT(mesh->VertexCount(), 0);

  // A line (one curve at most) is no rail set: back to the profile.
  auto* line = new CEditLine();
  line->group.parentId = slab->GetId();
  line->AddCurve(&rail);
  scene.items.insert(scene.items.begin(), line);
  slab->Rebuild(slab, true);
  EXPECT_EQ(mesh->VertexCount(), profilePoints);
}

TEST_F(CurveSetFixture, ThickLoftIsClosedAlongTheGridBoundary) {
  auto* loft = Add(new CEditLoft());
  loft->properties.SetParam(15, 0.1f);
  loft->properties.SetParam(16, 0.5f);
  Stroke({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(2, 0, 0)});
  const int c = loft->surface.GetCols(), r = loft->surface.GetRows();
  ASSERT_GT(c, 0);
  // The sheet of (c + 1) x (r + 1) points is doubled and stitched along its
  // boundary of 2c + 2r grid points by one rim quad each.
  const QuadMesh& mesh = *loft->surface.GetQuadMesh();
  const int sheet = (c + 1) * (r + 1);
  ASSERT_EQ(mesh.m_Points.GetSize(), 2 * sheet);
  const int sheetFaces = (mesh.m_Faces.GetSize() - (2 * c + 2 * r)) / 2;
  EXPECT_EQ(mesh.m_Faces.GetSize(), 2 * sheetFaces + 2 * c + 2 * r);
  // The first rim quad joins grid points 0 and 1 of the front to their copies.
  const QFace& rim = mesh.m_Faces[2 * sheetFaces];
  EXPECT_EQ(rim.v[0], 0);
  EXPECT_EQ(rim.v[1], 1);
  EXPECT_EQ(rim.v[2], 1 + sheet);
  EXPECT_EQ(rim.v[3], sheet);
  // The two layers lie 0.1 apart, less the bevel inset 0.0499 on each
  // border side: the corner points are 0.1 - 2 x 0.0499 apart.
  const CVec3 d = mesh.m_Points[0].pos - mesh.m_Points[sheet].pos;
  EXPECT_NEAR(d.Length(), 0.1f - 2 * 0.0499f, 1e-5f);
}

// A closed stroke on a blob becomes a closed solid swelling to both sides of
// the drawing plane: every live half-edge lies in a triangle of three, and its
// twin runs back along it.
struct BlobShape {
  float lo, hi;  // extent across the drawing plane
  int triangles;
};

BlobShape CheckClosedSolid(CEditBlob& blob) {
  BlobShape shape{0, 0, 0};
  EXPECT_TRUE(blob.inner);
  CEditDyna* dyna = blob.inner ? blob.inner->AsDyna() : nullptr;
  EXPECT_TRUE(dyna);
  if (!dyna) return shape;
  const DynaMesh& m = *dyna->GetDynaMesh();
  EXPECT_FALSE(m.m_MaskActive);
  int live = 0, open = 0, broken = 0;
  for (int32_t h = 0; h < m.HalfEdgeCount(); ++h) {
    const DynaHalfEdge& e = m.H(h);
    if (e.twin < 0) continue;
    ++live;
    if (e.tri < 0) ++open;
    const bool consistent = m.ValidHE(e.twin) && m.H(e.twin).twin == h && m.ValidHE(e.next) &&
                            m.H(e.twin).origin == m.H(e.next).origin && m.H(m.H(e.next).next).next == h;
    if (!consistent) ++broken;
  }
  EXPECT_GT(live, 0);
  EXPECT_EQ(open, 0);
  EXPECT_EQ(broken, 0);
  for (int32_t v = 0; v < m.VertexCount(); ++v) {
    const CVec3& p = m.V(v).pos;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) ADD_FAILURE() << "vertex " << v;
  }
  shape.lo = blob.GetBounds()[2];
  shape.hi = blob.GetBounds()[5];
  shape.triangles = m.FaceCount();
  return shape;
}

TEST_F(CurveSetFixture, BlobInflatesAClosedStrokeIntoAClosedSolid) {
  auto* blob = Add(new CEditBlob());
  Stroke(Ring(1.0f));
  const BlobShape round = CheckClosedSolid(*blob);
  // Refined well beyond the 22 triangles of the flat 24-gon.
  EXPECT_GT(round.triangles, 200);
  // A full half-circle over the width of 2 lifts each side by up to 0.8.
  EXPECT_LT(round.lo, -0.4f);
  EXPECT_GT(round.hi, 0.4f);
  EXPECT_LT(round.hi - round.lo, 2.0f);
  EXPECT_NEAR(blob->GetBounds()[3] - blob->GetBounds()[0], 2.0f, 0.2f);

  // A bevel flattens the profile: no side rises above 0.8 x 2 x bevel.
  blob->properties.SetParam(16, 0.05f);
  blob->Rebuild(blob, true);
  const BlobShape flat = CheckClosedSolid(*blob);
  // Smoothing may push a little past the profile.
  EXPECT_LT(flat.hi - flat.lo, (2 * 0.8f * 2 * 0.05f + 0.01f) * 1.1f);
  EXPECT_GT(flat.hi - flat.lo, 0.05f);
  EXPECT_GT(round.hi - round.lo, 4 * (flat.hi - flat.lo));

  // A ring with a hole becomes a closed solid around the hole.
  auto* ring = Add(new CEditBlob());
  Stroke(Ring(1.0f, CVec3(5, 0, 0)));
  Stroke(Ring(0.4f, CVec3(5, 0, 0)));
  const BlobShape holed = CheckClosedSolid(*ring);
  EXPECT_LT(holed.lo, -0.1f);
  EXPECT_GT(holed.hi, 0.1f);
  scene.DeleteItemById(ring->GetId());
  scene.SelectOnly(blob);

  // Saved and opened again, the blob builds the same solid.
  CScene other;
  Reopen(Save(scene), other);
  ASSERT_EQ(other.items.size(), 1u);
  auto* again = dynamic_cast<CEditBlob*>(other.items[0]);
  ASSERT_TRUE(again);
  const BlobShape reread = CheckClosedSolid(*again);
  EXPECT_EQ(reread.triangles, flat.triangles);
  EXPECT_FLOAT_EQ(reread.hi, flat.hi);
}

TEST_F(CurveSetFixture, LinesItemConvertsToAnEmptyMeshWithoutOutline) {
  for (const bool dyna : {false, true}) {
    CEditBlob blob;
    std::unique_ptr<CEditItem> mesh(dyna ? blob.ConvertToDynaMesh() : blob.ConvertToQuadMesh());
    ASSERT_TRUE(mesh) << dyna;
    EXPECT_EQ(mesh->ChunkId(), dyna ? CEditDyna::kChunkId : 0xED17000Eu);
    EXPECT_EQ(mesh->GetTriangleCount(), 0);
  }
}

TEST_F(CurveSetFixture, LoadBezierImportsAnSvgFile) {
  const std::string path = ::testing::TempDir() + "/curveset_import.svg";
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    const char text[] = "<svg><path d=\"M 0 0 L 10 0 L 10 20 Z\"/><path d=\"M0 0 Q 5 5 10 0 X\"/></svg>";
    std::fwrite(text, 1, sizeof text - 1, f);
    std::fclose(f);
  }
  auto* sketch = Add(new CEditSketch());
  CFileDialog::QueueAnswer(path);
  router.Execute("!?SelectedObject:Curve:LoadBezier");
  CFileDialog::ClearQueuedAnswers();
  // Both paths come in (the second up to its bad command), the last is current.
  ASSERT_EQ(sketch->GetCurveCount(), 2);
  EXPECT_EQ(sketch->current, 1);
  EXPECT_EQ(sketch->curves[0]->points.GetCount(), 10);
  EXPECT_EQ(sketch->curves[1]->points.GetCount(), 17);
  std::remove(path.c_str());
  // A cancelled dialog adds nothing.
  router.Execute("!?SelectedObject:Curve:LoadBezier");
  EXPECT_EQ(sketch->GetCurveCount(), 2);
}

// A drawing of very many small paths fills a lathe with no more curves than
// an import may bring, and the lathe still builds.
TEST_F(CurveSetFixture, LoadBezierIntoALatheCapsTheCurves) {
  const std::string path = ::testing::TempDir() + "/curveset_many.svg";
  {
    std::string text = "<svg><path d=\"";
    for (int i = 0; i < 100000; ++i) text += "M" + std::to_string(i % 7) + " 0v1";
    text += "\"/></svg>";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  auto* lathe = Add(new CEditLathe());
  CFileDialog::QueueAnswer(path);
  router.Execute("!?SelectedObject:Curve:LoadBezier");
  CFileDialog::ClearQueuedAnswers();
  std::remove(path.c_str());
  EXPECT_EQ(static_cast<size_t>(lathe->GetCurveCount()), CSvgPathParser::kMaxCurves);
  EXPECT_GT(lathe->surface.GetRows(), 0);
}

TEST_F(CurveSetFixture, SketchDrawsInItsMaterialColour) {
  auto* sketch = Add(new CEditSketch());
  CEditCurve c;
  c.points = MakeLine({CVec3(0, 0, 0), CVec3(1, 0, 0)});
  sketch->AddCurve(&c);
  sketch->material.colours[0] = D3DXCOLOR(1.0f, 0.0f, 0.0f, 0.5f);
  // Unselected and SHOW_EDIT_CURVES off: nothing.
  scene.selection.Clear();
  sketch->DrawOverlay(sketch);
  EXPECT_TRUE(lines.empty());
  options[4] = true;
  sketch->DrawOverlay(sketch);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].colourA, 0x7FFF0000u);  // alpha 0.5 x 255 truncated
  // Selected with the curve current: the current-curve colour.
  lines.clear();
  scene.SelectOnly(sketch);
  sketch->current = 0;
  sketch->DrawOverlay(sketch);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].colourA, 0xFFFFAA00u);
}

// A widget drag on the selected curve: "Widgit" "Prepare" copies the curve
// into the scratch curve and shows the falloff around the picked node until
// "Widgit" "CleanUp".
TEST_F(CurveSetFixture, WidgitDragShowsTheFalloffAroundThePickedNode) {
  auto* sketch = Add(new CEditSketch());
  CEditCurve c;
  c.points = MakeLine({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(2, 0, 0), CVec3(3, 0, 0)});
  sketch->AddCurve(&c);
  sketch->current = 0;
  auto currentColours = [&] {
    lines.clear();
    sketch->DrawOverlay(sketch);
    std::vector<DWORD> colours;
    for (size_t i = 0; i < lines.size(); ++i) colours.push_back(lines[i].colourA);
    return colours;
  };
  const std::vector<DWORD> plain = currentColours();
  ASSERT_FALSE(plain.empty());
  for (DWORD colour : plain) EXPECT_EQ(colour, 0xFFFFAA00u);

  router.Execute("!Misc:SetWidgitParams:2,0");
  router.Execute("!Misc:Widgit:Prepare");
  EXPECT_EQ(scratch.points.GetCount(), 4);
  EXPECT_VEC3_NEAR(scratch.points[3], CVec3(3, 0, 0), 0);
  const std::vector<DWORD> graded = currentColours();
  ASSERT_EQ(graded.size(), plain.size());
  EXPECT_NE(graded, plain);
  for (DWORD colour : graded) EXPECT_NE(colour, 0xFFFFAA00u);

  router.Execute("!Misc:Widgit:CleanUp");
  EXPECT_EQ(currentColours(), plain);
}

TEST_F(CurveSetFixture, PasteReplaceNodeAndDropCommands) {
  auto* source = Add(new CEditSketch());
  CEditCurve c;
  c.points = MakeLine({CVec3(5, 5, 5), CVec3(6, 5, 5)});
  source->AddCurve(&c);
  source->current = 0;
  router.Execute("!Misc:Edit:Copy");
  // The clipboard keeps its own copy; the source leaves the scene.
  scene.items.erase(std::find(scene.items.begin(), scene.items.end(), source));
  scene.SelectOnly(nullptr);
  auto* sketch = Add(new CEditSketch());
  // Nothing current: "CurveReplace" changes nothing.
  router.Execute("!?SelectedObject:Clone:CurveReplace");
  EXPECT_EQ(sketch->GetCurveCount(), 0);
  router.Execute("!?SelectedObject:Clone:CurvePaste");
  ASSERT_EQ(sketch->GetCurveCount(), 1);
  EXPECT_EQ(sketch->current, 0);
  EXPECT_NE(sketch->curves[0], source->curves[0]);
  router.Execute("!?SelectedObject:Curve:TestBezier");
  router.Execute("!?SelectedObject:Clone:CurveReplace");
  ASSERT_EQ(sketch->GetCurveCount(), 2);
  EXPECT_TRUE(sketch->curves[1]->AsCurve());
  EXPECT_VEC3_NEAR(sketch->curves[1]->points[0], CVec3(5, 5, 5), 0);
  // "Node" acts on Bezier curves only.
  router.Execute("!?SelectedObject:Curve:TestBezier");
  CEditBezier* bezier = sketch->curves[2]->AsBezier();
  bezier->selSegment = 1, bezier->selPoint = 0;  // the middle node
  router.Execute("!?SelectedObject:Node:Symmetric");
  EXPECT_EQ(bezier->path.segments[1].nodeKind, 2);
  router.Execute("!?SelectedObject:Node:Other");
  EXPECT_EQ(bezier->path.segments[1].nodeKind, 0);
  // "Drop" casts every point along the main camera's view direction onto the
  // other visible items: a square sheet at z = 100 under x, y in [-100, 100].
  CEditor editor;
  SCamera& camera = *const_cast<SCamera*>(MainViewCamera());
  camera.eye = CVec3(3, 4, -20);
  camera.lookAt = CVec3(3, 4, -15);
  auto* floor = new CEditQuad();
  QuadMesh& sheet = *floor->GetQuadMesh();
  for (const CVec3& p : {CVec3(-100, -100, 100), CVec3(100, -100, 100), CVec3(100, 100, 100), CVec3(-100, 100, 100)})
    sheet.AddPoint(p);
  sheet.ResetUVPoints();
  sheet.m_Faces.SetSize(1);
  sheet.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
  floor->Rebuild(floor, true);
  floor->group.id = scene.NextItemId();
  scene.AppendItem(floor);
  scene.SelectOnly(sketch);
  sketch->current = 0;
  const CPolyLine before = sketch->curves[0]->points;
  ASSERT_GT(before.GetCount(), 0);
  router.Execute("!?SelectedObject:Drop:Curve");
  for (int i = 0; i < before.GetCount(); ++i) {
    ASSERT_LT(before[i].z, 100);
    EXPECT_VEC3_NEAR(sketch->curves[0]->points[i], CVec3(before[i].x, before[i].y, 100), 1e-4f);
  }
  // A sheet behind the points is not reached: a second drop leaves them on it.
  router.Execute("!?SelectedObject:Drop:Curve");
  EXPECT_VEC3_NEAR(sketch->curves[0]->points[0], CVec3(before[0].x, before[0].y, 100), 1e-4f);
  delete source;
}

TEST_F(CurveSetFixture, AnEmptyUnselectedCurveSetIsPurged) {
  auto* empty = Add(new CEditLathe());
  auto* drawn = Add(new CEditLathe());
  Stroke(Profile());
  scene.PurgeDeadItems();
  // The empty lathe lost the selection to the drawn one.
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0], drawn);
  (void)empty;
  // Deleting its last curve says so.
  drawn->current = 0;
  EXPECT_TRUE(drawn->DeleteCurrentCurve());
}

TEST_F(CurveSetFixture, GridWalkSamplesTheSurfaceRowByRow) {
  auto* lathe = Add(new CEditLathe());
  Stroke(Profile());
  lathe->BeginGridWalk(4, 2);
  CVec3 p, n;
  CVec2 uv;
  std::vector<CVec2> uvs;
  while (lathe->NextGridPoint(p, n, uv)) uvs.push_back(uv);
  ASSERT_EQ(uvs.size(), 8u);
  EXPECT_EQ(uvs[1], CVec2(0.25f, 0));
  EXPECT_EQ(uvs[4], CVec2(0, 0.5f));
  // The same point the surface gives for (u, v).
  lathe->BeginGridWalk(4, 2);
  for (int i = 0; i < 6; ++i) lathe->NextGridPoint(p, n, uv);
  CVec3 q, m;
  lathe->surface.EvaluateSurface(0.25f, 0.5f, q, m);
  EXPECT_VEC3_NEAR(p, q, 0);
}

TEST_F(CurveSetFixture, OverlayColoursFollowTheSelection) {
  options[4] = true;  // SHOW_EDIT_CURVES
  auto* sketch = Add(new CEditLathe());
  CEditCurve c;
  c.points = MakeLine({CVec3(0, 0, 0), CVec3(1, 0, 0)});
  sketch->AddCurve(&c);
  sketch->AddCurve(&c);
  auto colours = [&] {
    std::vector<DWORD> out;
    for (size_t i = 0; i < lines.size(); ++i) out.push_back(lines[i].colourA);
    lines.clear();
    return out;
  };
  sketch->CEditMultiLineBase::DrawOverlay(sketch);
  EXPECT_EQ(colours(), (std::vector<DWORD>{0xFFFF4400, 0xFFFF4400}));
  sketch->current = 1;
  sketch->CEditMultiLineBase::DrawOverlay(sketch);
  EXPECT_EQ(colours(), (std::vector<DWORD>{0xFF802200, 0xFFFFAA00}));
  // A lasso drag shows every curve of an unlocked item, selected or not.
  scene.selection.Clear();
  GetSelectTool()->selectMode = 1;
  SelectDragMoveCount() = 3;
  sketch->CEditMultiLineBase::DrawOverlay(sketch);
  EXPECT_EQ(colours(), (std::vector<DWORD>{0xFF0080FF, 0xFF0080FF}));
  sketch->SetFlag(kItemLocked, true);
  sketch->CEditMultiLineBase::DrawOverlay(sketch);
  EXPECT_TRUE(colours().empty());
  GetSelectTool()->selectMode = 0;
}

TEST_F(CurveSetFixture, CloneAndTransformKeepSurfaceAndCurvesTogether) {
  auto* lathe = Add(new CEditLathe());
  Stroke(Profile());
  std::unique_ptr<CEditItem> copy(lathe->Clone());
  auto* clone = dynamic_cast<CEditLathe*>(copy.get());
  ASSERT_TRUE(clone);
  // The clone carries the surface without a rebuild, and its own curves.
  EXPECT_EQ(clone->surface.GetQuadMesh()->m_Points.GetSize(), lathe->surface.GetQuadMesh()->m_Points.GetSize());
  EXPECT_EQ(clone->surface.GetSpine().GetPoints(), lathe->surface.GetSpine().GetPoints());
  ASSERT_EQ(clone->GetCurveCount(), 1);
  EXPECT_NE(clone->curves[0], lathe->curves[0]);
  EXPECT_EQ(clone->properties.name, lathe->properties.name);

  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 0, 0, 3);
  const CVec3 spineStart = lathe->surface.GetSpine()[0];
  lathe->TransformGeometry(m, nullptr);
  EXPECT_VEC3_NEAR(lathe->surface.GetSpine()[0], spineStart + CVec3(0, 0, 3), 1e-6f);
  EXPECT_FLOAT_EQ(lathe->curves[0]->points[0].z, 3);
  // The box is the moved surface's, as a rebuild gives it, not the curves'
  // (the profile lies in one plane, the surface goes round it).
  for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(lathe->bounds[k], lathe->surface.GetBounds()[k]) << k;
  EXPECT_LT(lathe->bounds[2], 3.0f);
  EXPECT_GT(lathe->bounds[5], 3.0f);
  // A later stroke is fitted to the moved spine.
  Stroke(Profile());
  for (const CVec3& p : lathe->curves[1]->points.GetPoints()) EXPECT_NEAR(p.z, 3.0f, 1e-3f);
}

TEST_F(CurveSetFixture, NewCurveInBezierModeClonesTheScratchBezierAndRebuilds) {
  options[1] = true;  // DRAW_BEZIER_PATH
  auto* lathe = Add(new CEditLathe());
  lathe->needsRebuild = 0;
  // The stroke as the drawing tool leaves it: smooth cubic segments from its
  // start to its end.
  router.Execute("!?ScratchCurve:Drawing:Prepare");
  for (const char* p : {"1,0,0", "1.5,1,0", "2,3,0"}) router.Execute(std::string("!?ScratchCurve:AddPoint:") + p);
  router.Execute("!?ScratchCurve:Drawing:CleanUp");
  router.Execute("!?SelectedObject:Curve:New");
  ASSERT_EQ(lathe->GetCurveCount(), 1);
  CEditBezier* bezier = lathe->curves[0]->AsBezier();
  ASSERT_TRUE(bezier);
  EXPECT_NE(bezier, GetScratchBezierObject());
  ASSERT_GE(bezier->path.segments.size(), 1u);
  for (const BezierSegment& s : bezier->path.segments) {
    EXPECT_EQ(s.nodeKind, kNodeSmooth);
    EXPECT_EQ(s.segmentKind, kSegCubic);
  }
  EXPECT_VEC3_NEAR(bezier->path.segments.front().p[0], CVec3(1, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(bezier->path.segments.back().p[3], CVec3(2, 3, 0), 1e-6f);
  ASSERT_GT(bezier->points.GetCount(), 1);
  EXPECT_VEC3_NEAR(bezier->points[bezier->points.GetCount() - 1], CVec3(2, 3, 0), 1e-5f);
  EXPECT_GT(lathe->surface.GetRows(), 0);  // built over the new curve
  EXPECT_EQ(undo.GetCount(), 1);
  // Without a stroke nothing is added.
  router.Execute("!?ScratchCurve:Drawing:Prepare");
  router.Execute("!?SelectedObject:Curve:New");
  EXPECT_EQ(lathe->GetCurveCount(), 1);
}

// The road of a drawn lathe as a replayed script: the strokes' lines, the
// new curves and the save. Two runs give the same model file.
TEST_F(CurveSetFixture, ReplayedLatheScriptSavesTheSameFileEveryTime) {
  const std::string dir = ::testing::TempDir();
  const std::string script = dir + "/curveset_lathe_script.txt";
  {
    std::string text;
    for (int stroke = 0; stroke < 2; ++stroke) {
      text += "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\nSTART:AddPoint\n";
      for (const CVec3& p : Profile()) text += Num(stroke ? -p.x : p.x) + ", " + Num(p.y) + ", 0\n";
      text += "END:AddPoint\nDrawing:CleanUp\nSetListener:?SelectedObject\nCurve:New\n";
    }
    text += "SetListener:Scene\nFile:Save\n";
    FILE* f = std::fopen(script.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  scene.Register();
  std::vector<uint8_t> files[2];
  for (int run = 0; run < 2; ++run) {
    scene.DeleteAllItems();
    Add(new CEditLathe());
    const std::string model = dir + "/curveset_lathe_" + std::to_string(run) + ".vrl";
    CFileDialog::QueueAnswer(model);
    ASSERT_TRUE(router.StartPlayback(script));
    int steps = 0;
    while (router.PlaybackStep() && ++steps < 1000) {
    }
    CFileDialog::ClearQueuedAnswers();
    ASSERT_EQ(scene.items.size(), 1u);
    ASSERT_EQ(scene.items[0]->GetCurveCount(), 2);
    EXPECT_GT(scene.items[0]->GetTriangleCount(), 0);
    FILE* f = std::fopen(model.c_str(), "rb");
    ASSERT_TRUE(f) << model;
    int c;
    while ((c = std::fgetc(f)) != EOF) files[run].push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    std::remove(model.c_str());
  }
  EXPECT_FALSE(files[0].empty());
  EXPECT_EQ(files[0], files[1]);
  std::remove(script.c_str());
}

}  // namespace
