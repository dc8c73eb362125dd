/*
 * Drives an edit curve with text messages and checks its points, the redraw flags and the rebuild
 * requests that result. The router resolves a line's target to the scene's selected item, whose
 * current curve is the fixture's, or to the scratch curve, which receives strokes and is then
 * merged into the selected curve by a redraw command. The scratch curve, drawing mode, rule start,
 * transform mask and tool hooks outlive a single test, so the fixture or the test itself has to
 * reset them. Plain tests after the fixture's cover the chunk bytes, plane normal, copying,
 * factory and overlay.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "CurveTestUtil.h"
#include "tests/app/FrameProbe.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/ItemFactory.h"
#include "app/SceneServices.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "curves/StrokeReshape.h"
#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "render/CEditor.h"
#include "tools/CToolTransform.h"

namespace {

// A scene item whose current curve is the one under test.
class CurveOwner : public CEditItem {
 public:
  CurveOwner(CEditCurve* c, int* rebuilds) : curve(c), rebuilds(rebuilds) {}
  // The clone shares the curve and the counter with its source; neither is owned here, so nothing
  // is copied or freed.
  CEditItem* Clone() override { return new CurveOwner(curve, rebuilds); }
  // Counts the immediate rebuilds a curve command causes, which are separate from the needsRebuild
  // mark.
  void Rebuild(CEditItem*, bool) override { ++*rebuilds; }
  DWORD ChunkId() const override { return 0xFFFFFFFF; }
  std::string GetTypeName() override { return "CurveOwner"; }
  std::string GetEditTitle() override { return "CurveOwner"; }
  int GetIconIndex() override { return 72; }
  int GetCurveCount() override { return 1; }
  int GetMaxCurveCount() override { return -1; }
  void DrawOverlay(CEditItem*) override {}
  void RenderMesh(CEditItem*) override {}
  void RenderEdges() override {}
  CSMessageListener* GetCurrentCurveListener() override { return curve; }
  CEditCurve* curve;
  int* rebuilds;
};

// A router and a scene whose selected item owns `curve`, the "Misc" object
// with its scratch curve `scratch`, and services that count what the curves
// ask for.
class CurveProtocol : public CurveServicesFixture {
 protected:
  void SetUp() override {
    CurveServicesFixture::SetUp();
    // The 2D mode and the rule start are read through static functions and belong to no single
    // curve, so a new fixture alone would not reset them.
    CEditCurve::ResetDrawingState();
    CEditPath::GetHooks().clear();
    CEditCurve().CopyTo(&scratch);  // the scratch curve lives on: start each test afresh
    // The result is dropped on purpose: a request pending from an earlier test must not satisfy a
    // later check.
    TakeSelectedItemRebuildRequest();
    // The "Misc" object holds the rotation pivot and axis and the options
    // (all off here).
    router.Execute("!Misc:SetRotationAxis:0,0,1");
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
    owner = new CurveOwner(&curve, &rebuilds);
    // Cleared before the test so that a 1 found afterwards comes from the command under test.
    owner->needsRebuild = 0;
    scene.AppendItem(owner);
    // The selection is what makes "?SelectedCurve" reach the curve: the scene asks the selected
    // item for its current curve listener.
    scene.SelectOnly(owner);
  }
  void TearDown() override {
    // Hooks may capture a test's locals by reference, so they must be gone before another test
    // sends an unknown command.
    CEditPath::GetHooks().clear();
    CurveServicesFixture::TearDown();
  }

  // Whether the selected item was marked changed since the last look.
  bool TakeDirtyMark() {
    const bool marked = owner->needsRebuild != 0;
    owner->needsRebuild = 0;
    return marked;
  }
  // Sends one line to the selected item's curve as an instant message.
  void ToCurve(const std::string& line) { router.Execute("!?SelectedCurve:" + line); }
  // Sends lines to the scratch curve as the current listener.
  void ToScratch(std::initializer_list<const char*> lines) {
    // The scratch curve stays the current listener after this call, unlike an instant message,
    // which leaves the listener as it was.
    router.SetCurrentListener(&scratch);
    for (const char* line : lines) router.Execute(line);
  }

  CSMessageRouter router;
  CScene scene;
  CMisc misc;
  CurveOwner* owner = nullptr;  // the scene's; its rebuild flag shows the dirty marks
  CEditCurve curve;
  // A reference to an object that is not part of the fixture; this is why SetUp has to overwrite
  // its contents.
  CEditCurve& scratch = *GetScratchCurve();
  int rebuilds = 0;
  FrameProbe probe;
};

// Makes n points on the x axis at x = 0 to n - 1, so a point's x equals its index and shows which
// nodes survived a command.
std::vector<CVec3> Row(int n, float z = 0) {
  std::vector<CVec3> out;
  for (int i = 0; i < n; ++i) out.push_back({static_cast<float>(i), 0, z});
  return out;
}

TEST_F(CurveProtocol, AStrokeIsDrawnIntoTheScratchCurve) {
  // Four old points are put in first to show that a new stroke replaces them. Four points are then
  // sent, but the repeated (1,0,0) is stored once, which leaves three.
  scratch.points = MakeLine(Row(4));
  ToScratch({"Drawing:Prepare", "SetFreeDir:0,0,2", "START:AddPoint", "AddPoint:0,0,0", "AddPoint:1,0,0",
             "AddPoint:1,0,0", "AddPoint:2,1,0", "END:AddPoint"});
  EXPECT_EQ(scratch.points.GetPoints(), (std::vector<CVec3>{{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}));
  EXPECT_EQ(scratch.drawDir, CVec3(0, 0, 2));  // not normalised
  EXPECT_EQ(scratch.hasDrawDir, 1);
  EXPECT_FALSE(scratch.IsHidden());

  // Cleared here so that the flags read below come from the clean-up and not from the stroke.
  probe.Clear();
  ToScratch({"Drawing:CleanUp"});
  EXPECT_TRUE(scratch.IsHidden());
  EXPECT_EQ(scratch.points.GetCount(), 3);  // kept, only hidden
  EXPECT_EQ(probe.Redraw(), DWORD(kRedrawViews));
}

TEST_F(CurveProtocol, TheScenesScratchCurveTargetServesTheRedraw) {
  // The scene's "?ScratchCurve" target is the "Misc" scratch curve: its
  // lines and the redraw reach the same curve.
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::ScratchCurve), &scratch);
  curve.hasDrawDir = 0;
  router.Execute("!?ScratchCurve:Drawing:Prepare");
  router.Execute("!?ScratchCurve:SetFreeDir:0,0,1");
  for (const char* p : {"0,1,0", "1,2,0", "2,1,0"}) router.Execute(std::string("!?ScratchCurve:AddPoint:") + p);
  ToCurve("ReDraw:");
  ASSERT_EQ(curve.points.GetCount(), 3);
  EXPECT_VEC3_NEAR(curve.points[1], CVec3(1, 2, 0), 1e-5f);
}

TEST_F(CurveProtocol, PrepareModesSetWhereTheScratchCurveIsShown) {
  scratch.flags = kCurveHidden;
  ToScratch({"Drawing:Prepare2D"});
  EXPECT_TRUE(CEditCurve::IsDrawing2D());
  EXPECT_FALSE(scratch.IsHidden());
  ToScratch({"Drawing:CleanUp"});
  EXPECT_FALSE(CEditCurve::IsDrawing2D());
  // Switching straight from 2D to the plain mode, with no clean-up between, must also end the 2D
  // mode.
  ToScratch({"Drawing:Prepare2D", "Drawing:Prepare"});
  EXPECT_FALSE(CEditCurve::IsDrawing2D());
  // An unknown mode word does not empty the curve, and neither does a START and END pair with no
  // points between.
  scratch.points = MakeLine(Row(3));
  ToScratch({"Drawing:Something", "START:AddPoint", "END:AddPoint"});
  EXPECT_EQ(scratch.points.GetCount(), 3);
}

TEST_F(CurveProtocol, TrimThroughTheSelectedCurve) {
  struct Case {
    const char* arg;
    int count;
    float firstX;
  };
  // The longer side of the node is kept, with the node itself. Of five points, node 3 has three
  // before it and one after, so 0 to 3 stay; node 1 has one before it, so 1 to 4 stay. The last
  // node, 4, cuts nothing off, and a number outside the curve changes no points. Text that is no
  // number gives the same result as 1.
  for (const Case& c : {Case{"3", 4, 0}, Case{"1", 4, 1}, Case{"4", 5, 0}, Case{"5", 5, 0}, Case{"-1", 5, 0},
                        Case{"4294967295", 5, 0}, Case{"abc", 4, 1}}) {
    SCOPED_TRACE(c.arg);
    curve.points = MakeLine(Row(5));
    owner->needsRebuild = 0;
    probe.Clear();
    ToCurve(std::string("Trim:") + c.arg);
    ASSERT_EQ(curve.points.GetCount(), c.count);
    EXPECT_EQ(curve.points[0].x, c.firstX);
    // The mark is set even for the arguments that leave the points unchanged.
    EXPECT_EQ(owner->needsRebuild, 1);  // marked dirty
  }
  EXPECT_EQ(probe.Redraw(), DWORD(kRedrawAll));
  EXPECT_EQ(router.GetCurrentListener(), nullptr);  // the instant message restored it
}

TEST_F(CurveProtocol, RuleStartAndRuleEndReshapeTheStretchBetweenThem) {
  const std::vector<CVec3> zigzag = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}, {5, 1, 0}};
  curve.points = MakeLine(zigzag);
  // The start lies after the end here, and the pair still names the stretch 1 to 4. Nodes 2 and 3
  // are dropped, so a straight segment joins nodes 1 and 4.
  ToCurve("RuleStart:4");
  ToCurve("RuleEnd:1");
  EXPECT_EQ(curve.points.GetPoints(), (std::vector<CVec3>{zigzag[0], zigzag[1], zigzag[4], zigzag[5]}));

  // Nodes outside the curve or equal do nothing.
  for (auto [start, end] : {std::pair{"1", "6"}, std::pair{"4294967295", "2"}, std::pair{"2", "2"},
                            std::pair{"9", "1"}}) {
    curve.points = MakeLine(zigzag);
    ToCurve(std::string("RuleStart:") + start);
    ToCurve(std::string("RuleEnd:") + end);
    EXPECT_EQ(curve.points.GetPoints(), zigzag) << start << " to " << end;
  }
  // The start of the last pair is still stored although that pair changed nothing: a refused
  // RuleEnd does not clear it.
  EXPECT_EQ(CEditCurve::GetRuleStart(), 9);
}

TEST_F(CurveProtocol, RedrawAlongTheSameDirectionTakesTheStroke) {
  // The old curve lies at z = 3 and the stroke at z = 0. Since both were drawn along nearly the
  // same direction, the stroke replaces the points outright and the old depth is lost.
  curve.points = MakeLine(Row(5, 3));
  curve.drawDir = CVec3(0, 0, 1);
  scratch.points = MakeLine({{0, 0, 0}, {1, 2, 0}, {2, 0, 0}});
  scratch.drawDir = CVec3(0, 0.05f, 1);  // within 0.1 of parallel
  ToCurve("ReDraw:");
  EXPECT_EQ(curve.points.GetPoints(), scratch.points.GetPoints());
  // A redraw rebuilds the owner at once and also leaves it marked as changed.
  EXPECT_EQ(rebuilds, 1);
  EXPECT_EQ(owner->needsRebuild, 1);
}

TEST_F(CurveProtocol, RedrawKeepsTheOldDepthAlongTheStrokeDirection) {
  curve.points = MakeLine(Row(5, 3));
  // With no remembered drawing direction the old points count as a real 3D shape. The stroke
  // supplies x and y and the old curve supplies z, so node 1 becomes (1, 2, 3).
  curve.hasDrawDir = 0;
  scratch.points = MakeLine({{0, 1, 0}, {1, 2, 0}, {2, 1, 0}, {3, 2, 0}, {4, 1, 0}});
  scratch.drawDir = CVec3(0, 0, 1);
  ToCurve("ReDraw:");
  ASSERT_EQ(curve.points.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_VEC3_NEAR(curve.points[i], scratch.points[i] + CVec3(0, 0, 3), 1e-5f);
}

TEST_F(CurveProtocol, RedrawFromASecondViewCombinesBothShapes) {
  // Drawn from the front (along z) with a bulge in x ...
  curve.points = MakeLine({{0, 0, 0}, {0.5f, 1, 0}, {0, 2, 0}});
  curve.drawDir = CVec3(0, 0, 1);
  // ... redrawn from the side (along x) with a bulge in z.
  scratch.points = MakeLine({{0, 0, 0}, {0, 1, 1}, {0, 2, 0}});
  scratch.drawDir = CVec3(1, 0, 0);
  ToCurve("ReDraw:");
  ASSERT_EQ(curve.points.GetCount(), 3);
  // The front view gives x = 0.5 and the side view gives z = 1 at the shared height y = 1, hence
  // (0.5, 1, 1).
  EXPECT_VEC3_NEAR(curve.points[1], CVec3(0.5f, 1, 1), 1e-6f);
  EXPECT_VEC3_NEAR(curve.points[2], CVec3(0, 2, 0), 1e-6f);
  // The combined shape no longer belongs to one view, so the drawn-direction switch goes off and a
  // further redraw will not treat it as a flat stroke.
  EXPECT_EQ(curve.hasDrawDir, 0);
  EXPECT_EQ(curve.drawDir, CVec3(0, 0, 0));  // fewer than four points: no plane
}

TEST_F(CurveProtocol, DetailRedrawMergesTheStrokeIntoTheCoveredStretch) {
  CPolyLine old = MakeLine({{0, 0, 0}, {10, 0, 0}});
  // Resampling to 11 points spaces them one unit apart, at x = 0 to 10.
  old.Resample(11);
  curve.points = old;
  curve.hasDrawDir = 0;
  scratch.points = MakeLine({{3.5f, 0.1f, 0}, {4.5f, 0.4f, 0}, {5.5f, 0.4f, 0}, {6.5f, 0.1f, 0}});
  scratch.drawDir = CVec3(0, 0, 1);
  ToCurve("DetReDraw:");
  // The stroke covers x = 3.5 to 6.5, where the old nodes 4, 5 and 6 lie. Its four points take the
  // place of those three: 11 - 3 + 4 = 12.
  ASSERT_EQ(curve.points.GetCount(), 12);
  EXPECT_VEC3_NEAR(curve.points[0], CVec3(0, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(curve.points[11], CVec3(10, 0, 0), 1e-5f);
  float top = 0;
  for (int i = 0; i < 12; ++i) top = std::max(top, curve.points[i].y);
  // The stroke peaks at 0.4; the lower limit leaves room for blending at the joins.
  EXPECT_GT(top, 0.3f);
}

TEST_F(CurveProtocol, RedrawFromAShortStrokeDoesNothing) {
  curve.points = MakeLine(Row(5));
  // A single point has no direction or length, so the command leaves the curve alone and does not
  // rebuild the owner.
  scratch.points = MakeLine({{1, 1, 1}});
  ToCurve("ReDraw:");
  EXPECT_EQ(curve.points.GetPoints(), Row(5));
  EXPECT_EQ(rebuilds, 0);
}

TEST_F(CurveProtocol, RedrawOntoAnEmptyCurveTakesTheStroke) {
  curve.hasDrawDir = 0;
  scratch.points = MakeLine({{0, 1, 0}, {1, 2, 0}, {2, 1, 0}});
  scratch.drawDir = CVec3(0, 0, 1);
  ToCurve("ReDraw:");
  ASSERT_EQ(curve.points.GetCount(), 3);
  EXPECT_VEC3_NEAR(curve.points[1], CVec3(1, 2, 0), 1e-5f);
}

TEST_F(CurveProtocol, RedrawOntoANewCurveWithoutAShapeTakesTheStroke) {
  // A new curve still carries its drawing direction (1, 0, 0); the stroke is
  // drawn across it from the front.
  const std::vector<CVec3> stroke = {{0, 1, 0}, {1, 2, 0}, {2, 1, 0}};
  for (const char* line : {"ReDraw:", "DetReDraw:"}) {
    for (int oldCount : {0, 1}) {
      SCOPED_TRACE(std::string(line) + " onto " + std::to_string(oldCount) + " points");
      const CEditCurve fresh;
      // The previous round left three points in the curve, so it is emptied and given a new
      // curve's direction again.
      curve.points.Clear();
      curve.drawDir = fresh.drawDir;
      curve.hasDrawDir = fresh.hasDrawDir;
      // One point is still no shape, so its position (5, 5, 0) must leave no trace in the result.
      if (oldCount == 1) curve.points.AddPoint({5, 5, 0});
      scratch.points = MakeLine(stroke);
      scratch.drawDir = CVec3(0, 0, 1);
      ToCurve(line);
      ASSERT_EQ(curve.points.GetCount(), 3);
      for (int i = 0; i < 3; ++i) EXPECT_VEC3_NEAR(curve.points[i], stroke[i], 1e-5f);
    }
  }
}

TEST_F(CurveProtocol, NumbersThatAreNotFiniteDoNotBreakTheCommands) {
  ToScratch({"Drawing:Prepare", "SetFreeDir:nan,0,1", "AddPoint:nan,0,0", "AddPoint:1,inf,0", "AddPoint:2,0,0"});
  // Points that are not finite are left out of the stroke.
  ASSERT_EQ(scratch.points.GetCount(), 1);
  EXPECT_EQ(scratch.points[0], CVec3(2, 0, 0));
  // RuleStart and RuleEnd work as a pair across two rounds: the points are reset in between, but
  // the stored start is not.
  for (const char* line : {"ReDraw:", "DetReDraw:", "Trim:1", "RuleStart:0", "RuleEnd:2", "WidgitMove:nan,1,1",
                           "Rotate:nan", "WidgitRotate:inf"}) {
    SCOPED_TRACE(line);
    curve.points = MakeLine(Row(5));
    curve.hasDrawDir = 0;
    ToCurve(line);
    EXPECT_GT(curve.points.GetCount(), 0);
    // The exact result does not matter here. The limits catch a curve that was emptied or one that
    // grew without bound from its five points.
    EXPECT_LE(curve.points.GetCount(), 16);
  }
}

TEST_F(CurveProtocol, SmoothDrawingTidiesTheStrokeBeforeTheRedraw) {
  misc.OptionBytes()[OPT_DRAW_SMOOTH_LINES] = 1;
  curve.points = MakeLine(Row(5));
  curve.hasDrawDir = 0;
  scratch.points = MakeLine(ArcPoints({0, 0, 0}, 1, 0, 3, 40));
  // The smoothing is applied to the scratch curve itself and not to a copy, so the 40 drawn points
  // are replaced before the merge reads them.
  ToCurve("ReDraw:");
  EXPECT_EQ(scratch.points.GetCount(), 128);  // Tidy smooths to at least 128 points
  misc.OptionBytes()[OPT_DRAW_LAZY] = 1;  // lazy drawing turns smoothing off
  EXPECT_FALSE(IsSmoothDrawing());
}

TEST_F(CurveProtocol, WidgitMoveAccumulatesAtThePickedNode) {
  curve.points = MakeLine(Row(5));
  router.Execute("!Misc:SetWidgitParams:2,0");  // the picked node
  TransformMask() = 2;  // only Y moves
  // The mask lets y through, so the 5 in z is ignored. The two messages are separate steps that
  // add up: y = 1 + 1 = 2 at node 2, while its neighbour stays put.
  ToCurve("WidgitMove:0,1,5");
  EXPECT_TRUE(TakeSelectedItemRebuildRequest());
  ToCurve("WidgitMove:0,1,5");
  EXPECT_TRUE(TakeSelectedItemRebuildRequest());
  EXPECT_VEC3_NEAR(curve.points[2], CVec3(2, 2, 0), 1e-6f);
  EXPECT_VEC3_NEAR(curve.points[1], CVec3(1, 0, 0), 1e-6f);
  EXPECT_EQ(curve.hasDrawDir, 0);
  EXPECT_EQ(owner->needsRebuild, 1);
  // The mask is shared by reference, so all three axis bits are put back for the tests that
  // follow.
  TransformMask() = 7;
}

TEST_F(CurveProtocol, WidgitRotateTurnsTheDragStartShapeByTheWholeAngle) {
  curve.points = MakeLine(Row(5));
  // The scratch curve holds the shape at the start of the drag, and each rotation message is
  // applied to that shape.
  scratch.points = MakeLine(Row(5));
  router.Execute("!Misc:SetWidgitParams:2,0");  // the picked node
  ToCurve("WidgitRotate:0.5");
  // The angle replaces the earlier 0.5 and is not added to it. A quarter turn about z takes (2, 0,
  // 0) to (0, 2, 0); a sum of 2.07 radians would overshoot.
  ToCurve("WidgitRotate:1.5707964");
  EXPECT_VEC3_NEAR(curve.points[2], CVec3(0, 2, 0), 1e-6f);
  EXPECT_VEC3_NEAR(curve.points[3], CVec3(3, 0, 0), 1e-6f);
}

TEST_F(CurveProtocol, RotateTurnsTheWholeCurveAboutThePivot) {
  curve.points = MakeLine({{2, 0, 0}, {1, 0, 0}});
  router.Execute("!Misc:SetTransformCentre:1,0,0");
  // The point (2, 0, 0) lies at (1, 0, 0) from the pivot. The quarter turn makes that (0, 1, 0),
  // which gives (1, 1, 0), while the point on the pivot does not move.
  ToCurve("Rotate:1.5707964");
  EXPECT_VEC3_NEAR(curve.points[0], CVec3(1, 1, 0), 1e-6f);
  EXPECT_VEC3_NEAR(curve.points[1], CVec3(1, 0, 0), 1e-6f);
  EXPECT_EQ(curve.hasDrawDir, 0);
  EXPECT_TRUE(TakeSelectedItemRebuildRequest());
}

TEST_F(CurveProtocol, UnknownCommandsGoToTheToolHooksInOrder) {
  probe.Clear();
  ToCurve("Scale:2");  // no hooks: dropped after a panel redraw
  EXPECT_EQ(probe.Redraw(), DWORD(kRedrawScene));

  std::vector<std::string> seen;
  CEditPath::GetHooks().push_back([&](CEditPath*, const std::string& c, const std::string&) {
    seen.push_back("first:" + c);
    // Returning false passes the command on to the next hook; the second hook returns true, which
    // ends the search before the third.
    return false;
  });
  CEditPath::GetHooks().push_back([&](CEditPath* path, const std::string& c, const std::string& a) {
    seen.push_back("second:" + c + ":" + a);
    EXPECT_EQ(path, &curve);
    return true;
  });
  CEditPath::GetHooks().push_back([&](CEditPath*, const std::string& c, const std::string&) {
    seen.push_back("third:" + c);
    return true;
  });
  ToCurve("Scale:2");
  EXPECT_EQ(seen, (std::vector<std::string>{"first:Scale", "second:Scale:2"}));
}

TEST_F(CurveProtocol, AScriptReplaysAStrokeAndATrim) {
  const std::string path = testing::TempDir() + "curve_script.txt";
  {
    // The stream lives in its own block so that the file is flushed and closed before playback
    // opens it.
    std::ofstream script(path);
    // The selected curve is the listener, so the stroke goes straight into it. Between START and
    // END the bare number lines are taken as AddPoint arguments, and the comment line adds
    // nothing. The last trim names the final node, 3, and so keeps all four points.
    script << "SetListener:?SelectedCurve\n"
              "Drawing:Prepare\n"
              "SetFreeDir:0,0,1\n"
              "START:AddPoint\n"
              "0, 0, 0\n"
              "1,0,0\n"
              "/ a comment\n"
              "2,0,0\n"
              "3,0,0\n"
              "END:AddPoint\n"
              "Trim:3\n";
  }
  ASSERT_TRUE(router.StartPlayback(path));
  // The step limit ends the test even if playback never reports its end.
  int steps = 0;
  while (router.PlaybackStep() && steps < 100) ++steps;
  std::remove(path.c_str());
  EXPECT_EQ(curve.points.GetPoints(), Row(4));
}

// A curve with hasDrawDir 1, drawDir (0, 0, 1), reserved 7 and the one point
// (1, 2, 3), written by hand.
const std::vector<BYTE> kCurveChunk = {
    0x04, 0x00, 0x17, 0xED, 0x01, 0x00, 0x00, 0x00,  // id 0xED170004, version 1
    0x41, 0x00, 0x00, 0x00, 0x21, 0x00, 0x00, 0x00,  // 65 bytes, children at 33
    0x01,                                            // hasDrawDir
    0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F,  // drawDir
    0x07, 0x00, 0x00, 0x00,                          // reserved
    0x01, 0x00, 0x01, 0x23, 0x01, 0x00, 0x00, 0x00,  // the polyline chunk
    0x20, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40,
};

TEST(CurveItem, ChunkBytes) {
  CEditCurve c;
  c.drawDir = CVec3(0, 0, 1);
  c.reserved = 7;
  c.points = MakeLine({{1, 2, 3}});
  EXPECT_EQ(ChunkBytes(c), kCurveChunk);

  // A writable copy is needed because CMemFile works directly on the buffer it is given; the
  // vector must therefore outlive the file.
  std::vector<BYTE> bytes = kCurveChunk;
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CEditCurve back;
  // The switch and the points start out different from the stored ones, so reading has to
  // overwrite them, and the three old points must be replaced, not extended.
  back.hasDrawDir = 0;
  back.points = MakeLine(Row(3));
  back.ReadChunk(&file);
  EXPECT_EQ(back.hasDrawDir, 1);
  EXPECT_EQ(back.drawDir, CVec3(0, 0, 1));
  EXPECT_EQ(back.reserved, 7u);
  EXPECT_EQ(back.points.GetPoints(), (std::vector<CVec3>{{1, 2, 3}}));
}

TEST(CurveItem, ABodyShorterThanItsFieldsIsRejected) {
  // The body cut to 10 bytes; the polyline child follows it.
  std::vector<BYTE> bytes(kCurveChunk.begin(), kCurveChunk.begin() + 26);
  bytes.insert(bytes.end(), kCurveChunk.begin() + 33, kCurveChunk.end());
  // The total is now 26 + 32 = 58 bytes, which fits in the lowest byte of the size. With the child
  // offset set to 26 as well, the chunk is consistent and fails on its short body alone.
  bytes[8] = static_cast<BYTE>(bytes.size());
  bytes[12] = 26;
  CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
  CEditCurve c;
  EXPECT_THROW(c.ReadChunk(&file), CArchiveException);
}

// A stroke drawn in a plane takes that plane's normal, turned the way the
// stroke turns, whatever the plane; the drawn-direction switch is left alone.
TEST(CurveItem, APlanarStrokeGivesItsPlanesNormal) {
  struct Case {
    CVec3 u, w;  // the plane's axes; the stroke turns from u towards w
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}},
      {{1, 0, 0}, {0, 0.6f, 0.8f}},
      {{0.48f, 0.6f, 0.64f}, {0.8f, 0, -0.6f}},
  };
  for (const Case& c : cases) {
    // The two axes have unit length and are perpendicular, so their cross product already has unit
    // length. Swapping them, as the second case does, flips the normal to (0, 0, -1).
    const CVec3 n = Cross(c.u, c.w);
    SCOPED_TRACE(testing::Message() << "normal " << n.x << "," << n.y << "," << n.z);
    std::vector<CVec3> points;
    for (int i = 0; i < 40; ++i) {  // three quarters of a turn about (2, -1, 3)
      const double t = 1.5 * 3.14159265358979 * i / 39;
      points.push_back(CVec3(2, -1, 3) + c.u * static_cast<float>(std::cos(t)) + c.w * static_cast<float>(std::sin(t)));
    }
    // The starting direction (1, 0, 0) matches none of the expected normals, so a match below must
    // come from UpdatePlaneNormal.
    CEditCurve curve(MakeLine(points), CVec3(1, 0, 0));
    curve.hasDrawDir = 0;
    curve.UpdatePlaneNormal();
    EXPECT_NEAR(curve.drawDir.x, n.x, 1e-4f);
    EXPECT_NEAR(curve.drawDir.y, n.y, 1e-4f);
    EXPECT_NEAR(curve.drawDir.z, n.z, 1e-4f);
    EXPECT_EQ(curve.hasDrawDir, 0);
  }
}

TEST(CurveItem, ConstructionCloneAndCopy) {
  const CEditCurve empty;
  EXPECT_EQ(empty.drawDir, CVec3(1, 0, 0));
  EXPECT_EQ(empty.hasDrawDir, 1);
  EXPECT_EQ(empty.reserved, 0u);
  EXPECT_EQ(empty.flags, 0u);

  CEditCurve c(MakeLine(Row(3)), CVec3(0, 0, 2));
  // The constructor normalises the direction (0, 0, 2), whereas the SetFreeDir message stores it
  // as sent.
  EXPECT_EQ(c.drawDir, CVec3(0, 0, 1));
  c.hasDrawDir = 0;
  c.reserved = 9;
  c.flags = kCurveHidden;
  // The caller owns the clone. It carries the switch, the reserved value and the flags along with
  // the points.
  std::unique_ptr<CEditPath> clone(c.Clone());
  CEditCurve* copy = clone->AsCurve();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->points.GetPoints(), Row(3));
  EXPECT_EQ(copy->hasDrawDir, 0);
  EXPECT_EQ(copy->reserved, 9u);
  EXPECT_EQ(copy->flags, kCurveHidden);
  EXPECT_EQ(copy->GetName(), "MiscEditCurve");
  EXPECT_EQ(copy->GetDisplayName(), "Edit Curve");

  CEditCurve target;
  c.CopyTo(&target);
  EXPECT_EQ(target.reserved, 9u);
  EXPECT_EQ(target.points.GetCount(), 3);
  EXPECT_EQ(c.GetCentre(), CVec3(1, 0, 0));
  // With no points there is nothing to average, and the centre is the origin.
  EXPECT_EQ(CEditCurve().GetCentre(), CVec3(0, 0, 0));
}

TEST(CurveItem, TheFactoryMakesBothCurveKinds) {
  // Registration has to come before the factory calls, which look the classes up by chunk id.
  CEditPath::RegisterItemClasses();
  std::unique_ptr<CEditBase> curve(CreateEditItem(0xED170004));
  std::unique_ptr<CEditBase> bezier(CreateEditItem(0xED170015));
  ASSERT_NE(dynamic_cast<CEditCurve*>(curve.get()), nullptr);
  ASSERT_NE(dynamic_cast<CEditBezier*>(bezier.get()), nullptr);
  EXPECT_EQ(curve->ChunkId(), 0xED170004u);
  EXPECT_EQ(bezier->ChunkId(), 0xED170015u);
  // Curves are not scene items.
  EXPECT_EQ(CreateSceneItem(0xED170004), nullptr);
}

class CurveItemDrawing : public CurveServicesFixture {};

TEST_F(CurveItemDrawing, TheScratchCurveDrawsUnlessHiddenOrTooShort) {
  CEditCurve c;
  c.points = MakeLine(Row(3));
  c.DrawOverlay();
  // Three points make two segments, and each is recorded as one line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].colourA, 0xFFFF00FFu);
  // The recorder keeps adding lines, so it is emptied before checking that nothing more is drawn.
  lines.clear();
  c.flags = kCurveHidden;
  c.DrawOverlay();
  EXPECT_TRUE(lines.empty());
  c.flags = 0;
  c.points = MakeLine({{1, 1, 1}});
  c.DrawOverlay();
  EXPECT_TRUE(lines.empty());
}

}  // namespace
