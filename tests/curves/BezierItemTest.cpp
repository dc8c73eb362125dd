/*
 * Checks that a Bezier curve item keeps three things in step: its path of cubic segments, the
 * polyline sampled from that path, and the signals telling the scene that something changed. Edits
 * arrive as router messages, direct calls or rays from the tools. They change the path, the
 * polyline is sampled again, and a rebuild request or a dirty mark on the selected item follows.
 * Reading the request also clears it, so the order of the checks matters. Cloning, transforming,
 * drawing and the stored chunk form are tested as well, down to a curve without points.
 */
#include <gtest/gtest.h>

#include <memory>

#include "CurveTestUtil.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "exchange/CMisc.h"
#include "foundation/Geometry.h"
#include "platform/mfc/CMemFile.h"
#include "render/CEditor.h"
#include "tests/app/PlainTestItem.h"

namespace {

// The selected item of the scene; the curve marks it dirty through "Misc".
class Owner : public PlainTestItem {
 public:
  CEditItem* Clone() override { return new Owner(); }
  // Does nothing, so a rebuild can't touch the needsRebuild mark that the tests read.
  void Rebuild(CEditItem*, bool) override {}
};

// Wires the test curve up as the router's current listener and an Owner as the scene's only
// selected item, which is the state an edit message needs to reach both. The router gets a plain
// pointer to the curve; curve is declared before router and is therefore destroyed after it.
class BezierItem : public CurveServicesFixture {
 protected:
  void SetUp() override {
    CurveServicesFixture::SetUp();
    // The hooks and the pending rebuild request live outside the fixture. Both are emptied here so
    // that nothing left by an earlier test can decide the result of this one.
    CEditPath::GetHooks().clear();
    TakeSelectedItemRebuildRequest();
    curve.reset(CEditBezier::CreateTestCurve());
    router.SetCurrentListener(curve.get());
    owner = new Owner();
    owner->needsRebuild = 0;
    scene.AppendItem(owner);
    scene.SelectOnly(owner);
  }
  bool MarkedDirty() const { return owner->needsRebuild != 0; }
  std::unique_ptr<CEditBezier> curve;
  // Whether the selected item was marked changed since the last look.
  bool TakeDirtyMark() {
    const bool marked = owner->needsRebuild != 0;
    owner->needsRebuild = 0;
    return marked;
  }
  CSMessageRouter router;
  CScene scene;
  CMisc misc;
  Owner* owner = nullptr;
};

// Each of the two cubics gives 33 samples and their joint is stored once, hence 2 * 32 + 1 = 65.
// Index 32 is therefore the shared node and index 64 the end of the path.
TEST_F(BezierItem, TheTestCurveIsSampledAtOnce) {
  ASSERT_EQ(curve->path.GetCount(), 2);
  EXPECT_EQ(curve->path.segments[1].nodeKind, kNodeSmooth);
  ASSERT_EQ(curve->points.GetCount(), 65);
  EXPECT_EQ(curve->points[0], CVec3(0, 1, 0));
  EXPECT_EQ(curve->points[32], CVec3(1, 0, 0));
  EXPECT_EQ(curve->points[64], CVec3(0, -1, 0));
  EXPECT_EQ(curve->AsBezier(), curve.get());
  EXPECT_EQ(curve->AsCurve(), nullptr);
  EXPECT_EQ(curve->GetName(), "MiscEditCurve");
}

// The message carries an offset, not a position: (1,0,0) plus (0,1,0) gives (1,1,0). Point 3 of
// segment 0 is the same node as point 0 of segment 1, so both stored copies have to move or the
// path would tear apart at the joint.
TEST_F(BezierItem, EditBezierMovesTheSelectedControlPoint) {
  curve->selSegment = 0;
  curve->selPoint = 3;
  router.StartBlock("EditBezier");
  router.SendVector3(0, 1, 0);
  router.EndBlock();
  EXPECT_EQ(curve->path.segments[0].p[3], CVec3(1, 1, 0));
  EXPECT_EQ(curve->path.segments[1].p[0], CVec3(1, 1, 0));
  EXPECT_EQ(curve->points[32], CVec3(1, 1, 0));  // the polyline follows the path
  EXPECT_TRUE(MarkedDirty());
  EXPECT_TRUE(TakeSelectedItemRebuildRequest());
}

// The offset (5,5,5) finds no control point to move, so the path stays as it was. Emptying the
// polyline first proves that the 65 points come from a new sampling.
TEST_F(BezierItem, EditBezierWithoutASelectionOnlyRebuilds) {
  curve->points.Clear();
  router.Execute("EditBezier:5,5,5");
  EXPECT_EQ(curve->path.segments[0].p[3], CVec3(1, 0, 0));
  EXPECT_EQ(curve->points.GetCount(), 65);
  EXPECT_TRUE(TakeSelectedItemRebuildRequest());
}

// The curve is the current listener, yet these messages must leave it alone: its points derive
// from the path, and an appended point would make the two disagree.
TEST_F(BezierItem, TheDrawingProtocolIsNotTaken) {
  router.Execute("Drawing:Prepare");
  router.Execute("AddPoint:7,7,7");
  EXPECT_EQ(curve->points.GetCount(), 65);
}

// Points 0 and 1 of a segment belong to the node at its start, points 2 and 3 to the node at its
// end. Three segments have nodes 0 to 3, so (2,2) gives 3. The virtual handles just outside the
// path count too: (-1,2) gives node 0, while (3,2) would be node 4 and gives -1.
TEST_F(BezierItem, SelectedNodeFromTheSelectedControlPoint) {
  CBezierPath three;
  three.segments = {curve->path.segments[0], curve->path.segments[1], curve->path.segments[1]};
  curve->path = three;
  struct Case {
    int segment, point, node;
  };
  for (const Case c : {Case{2, 3, 3}, Case{2, 1, 2}, Case{2, 2, 3}, Case{0, 0, 0}, Case{-1, -1, -1}, Case{3, 2, -1},
                       Case{-1, 2, 0}, Case{3, 0, 3}}) {
    curve->selSegment = c.segment;
    curve->selPoint = c.point;
    EXPECT_EQ(curve->SelectedNode(), c.node) << c.segment << "," << c.point;
  }
}

// The first call has no selected node and must change nothing. The kind of node 1 is stored in
// segment 1, the segment that starts there.
TEST_F(BezierItem, SetNodeKindNeedsASelectedNode) {
  curve->SetNodeKind(kNodeAutoSmooth);
  EXPECT_EQ(curve->path.segments[1].nodeKind, kNodeSmooth);
  curve->selSegment = 0;
  curve->selPoint = 2;  // node 1
  curve->SetNodeKind(kNodeAutoSmooth);
  EXPECT_EQ(curve->path.segments[1].nodeKind, kNodeAutoSmooth);
  // Handles along (0,1,0) -> (0,-1,0), each (sqrt(2) + sqrt(2)) / 6 long.
  EXPECT_NEAR(curve->path.segments[1].p[1].y, -0.4714045f, 1e-6f);
  // Index 33 is the first sample after the joint, at 1/32 = 0.03125 of segment 1, so this fails if
  // the polyline was not sampled again.
  EXPECT_EQ(curve->points[33], curve->path.segments[1].Evaluate(0.03125f));
}

// The curve lies in the plane z = 0 and each ray runs along +z, so the x and y of a ray's origin
// say where the tool points. Every step starts from the selection and path that the step before it
// left.
TEST_F(BezierItem, ToolOperationsSelectAndRebuild) {
  CEditBezier fresh;
  fresh.AddSegment(SRay(CVec3(2, 3, -5), CVec3(0, 0, 1)));
  EXPECT_EQ(fresh.selSegment, 0);
  EXPECT_EQ(fresh.selPoint, 3);
  EXPECT_EQ(fresh.points.GetCount(), 1);  // four equal points sample to one
  EXPECT_TRUE(TakeSelectedItemRebuildRequest()) << "the surface follows the added node";

  curve->PickControlPoint(SRay(CVec3(1, -0.5f, -5), CVec3(0, 0, 1)));
  EXPECT_EQ(curve->selSegment, 1);
  EXPECT_EQ(curve->selPoint, 1);

  EXPECT_FALSE(TakeSelectedItemRebuildRequest()) << "picking rebuilds nothing";
  const CVec3 middle = curve->path.segments[0].Evaluate(0.5f);
  // Splitting makes three segments, so 3 * 32 + 1 = 97 points, and selects the new node as point 0
  // of segment 1.
  curve->SplitSegment(SRay(middle - CVec3(0, 0, 5), CVec3(0, 0, 1)));
  EXPECT_EQ(curve->path.GetCount(), 3);
  EXPECT_EQ(curve->selSegment, 1);
  EXPECT_EQ(curve->selPoint, 0);
  EXPECT_EQ(curve->points.GetCount(), 97);
  EXPECT_TRUE(TakeSelectedItemRebuildRequest());

  // The ray meets the last node, so its segment goes and the count falls back to 65.
  curve->DeleteNode(SRay(CVec3(0, -1, -5), CVec3(0, 0, 1)));
  EXPECT_EQ(curve->path.GetCount(), 2);
  EXPECT_EQ(curve->points.GetCount(), 65);
  EXPECT_TRUE(TakeSelectedItemRebuildRequest());
}

TEST_F(BezierItem, CloneKeepsTheSelectionAndCopyToGivesOnlyThePoints) {
  curve->selSegment = 1;
  curve->selPoint = 2;
  curve->flags = kCurveHidden;
  // Clone hands over a new object through the base type. The test owns it, and AsBezier gets back
  // to the members of the real type.
  std::unique_ptr<CEditPath> clone(curve->Clone());
  CEditBezier* copy = clone->AsBezier();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->selSegment, 1);
  EXPECT_EQ(copy->selPoint, 2);
  EXPECT_EQ(copy->flags, kCurveHidden);
  EXPECT_EQ(copy->path.GetCount(), 2);
  EXPECT_EQ(copy->points.GetPoints(), curve->points.GetPoints());

  // The target is a plain curve with its own drawDir and flags. The hidden flag set on the source
  // above must not reach it.
  CEditCurve stroke;
  stroke.drawDir = CVec3(0, 0, 1);
  curve->CopyTo(&stroke);
  EXPECT_EQ(stroke.points.GetPoints(), curve->points.GetPoints());
  EXPECT_EQ(stroke.drawDir, CVec3(0, 0, 1));
  EXPECT_EQ(stroke.flags, 0u);
}

// Path and polyline are stored separately and both have to move; if only the points did, the next
// sampling would put them back at z = 0.
TEST_F(BezierItem, TransformMovesPointsAndPath) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 0, 0, 2);
  curve->Transform(m, nullptr);
  EXPECT_EQ(curve->points[10].z, 2.0f);
  EXPECT_EQ(curve->path.segments[1].p[2], CVec3(0.5f, -1, 2));
  EXPECT_TRUE(MarkedDirty());
}

// 65 points make 64 polyline segments, followed by two handle lines for each of the two cubics.
// The seven points are three nodes and four handles. The end node is drawn last, so the highlight
// colour of the selected node is found at the back.
TEST_F(BezierItem, DrawsThePolylineThenTheHandles) {
  curve->selSegment = 1;
  curve->selPoint = 3;  // node 2, the end
  curve->DrawOverlay(0xFF00FF00);
  ASSERT_EQ(lines.size(), 64u + 4u);
  EXPECT_EQ(lines[0].colourA, 0xFF00FF00u);
  EXPECT_EQ(lines[64].colourA, 0xFFDDDDDDu);
  ASSERT_EQ(points.size(), 7u);
  EXPECT_EQ(points.back().colour, 0xFFFF0000u);
}

// A Bezier curve chunk written by hand: empty body, a stale one-point
// polyline and a path of one straight segment from (0,0,0) to (1,0,0).
const std::vector<BYTE> kBezierChunk = {
    0x15, 0x00, 0x17, 0xED, 0x01, 0x00, 0x00, 0x00,  // id 0xED170015, version 1
    0x7A, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00,  // 122 bytes, children at 16
    0x01, 0x00, 0x01, 0x23, 0x01, 0x00, 0x00, 0x00,  // polyline chunk, 32 bytes
    0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x10, 0x41, 0x00, 0x00, 0x10, 0x41, 0x00, 0x00, 0x10, 0x41,  // (9, 9, 9)
    0x02, 0x00, 0x01, 0x23, 0x01, 0x00, 0x00, 0x00,  // path chunk, 74 bytes
    0x4A, 0x00, 0x00, 0x00, 0x4A, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x34, 0x00, 0x00, 0x00,
    0x00, 0x00,                                      // corner node, straight segment
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // P0
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // P1
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,              // P2
    0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0,        // P3
};

// The stale point (9,9,9) is written as it stands, but loading replaces it with samples of the
// path: a straight segment gives just its two ends. The total of 122 bytes is the 16-byte header
// plus the nested chunks of 32 and 74.
TEST(BezierItemChunk, WritesPointsThenPathAndRebuildsThePointsOnLoad) {
  CEditBezier item;
  BezierSegment line;
  line.p[3] = CVec3(1, 0, 0);
  item.path.segments = {line};
  item.points = MakeLine({{9, 9, 9}});
  EXPECT_EQ(ChunkBytes(item), kBezierChunk);

  std::vector<BYTE> bytes = kBezierChunk;
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CEditBezier back;
  back.ReadChunk(&file);
  ASSERT_EQ(back.path.GetCount(), 1);
  EXPECT_EQ(back.points.GetPoints(), (std::vector<CVec3>{{0, 0, 0}, {1, 0, 0}}));
}

}  // namespace

// A curve with no points (a Bezier chunk whose path has no segments loads as
// one) answers its ends without reading past the empty point list.
TEST(EmptyCurve, EndsAreTheOrigin) {
  CEditCurve curve;
  ASSERT_EQ(curve.points.GetCount(), 0);
  const CVec3 start = curve.GetStartPoint();
  const CVec3 end = curve.GetEndPoint();
  EXPECT_EQ(start.x, 0.0f);
  EXPECT_EQ(start.y, 0.0f);
  EXPECT_EQ(end.z, 0.0f);
}
