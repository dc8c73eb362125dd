// Drags in the views, driven through the GUI input router, become bus lines:
// the recorded script is checked line by line, and replaying it gives the
// same result as the live drag.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "ToolTestSupport.h"
#include "D3DTestUtil.h"
#include "PaintTestSupport.h"
#include "app/AppServices.h"
#include "app/CModalMgr.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "app/CUndoManager.h"
#include "app/SceneServices.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "mesh/PureMesh.h"
#include "meshitems/CEditPure.h"
#include "panels/AppCommands.h"
#include "panels/AppControl.h"
#include "panels/CSBaseButtonControl.h"
#include "render/CRecentPaths.h"
#include "exchange/CMisc.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CViewLayout.h"
#include "meshitems/CEditDyna.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/CRand.h"
#include "platform/win32/Keys.h"
#include "render/CaptureView.h"
#include "render/LocateTargets.h"
#include "render/SCamera.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/Cursor3D.h"
#include "tools/ToolAccess.h"
#include "tools/ToolTable.h"

namespace {

// Rows of the tool table as the drags read them.
struct Row {
  unsigned flags;
  SToolRow row;
};

// A case usually picks a tool with Use, shows a view, then calls Record, Drag and Recorded in that
// order. Recorded ends the recording, so a later drag acts on the view without adding to the
// script. Replay reads the same script, so it must come after Recorded.
class ViewDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(d3dtest::Device(), nullptr);


    // With the options zeroed a case sets just the one it is about, as the lazy rope case does.
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
    rects.Register();
    paint.Register();
    undo.Register();
    scene.Register();
    frontEnd.CreateWorkspace();
    tooltest::LeaveTheViewsAlone(64);
    // The tool table is shared by the whole process, so its rows are copied before any is changed
    // and TearDown puts them back.
    std::copy(GetToolTable(), GetToolTable() + kToolCount, savedRows);
    // Blanking the whole table first means a tool that a case does not set up has no flags, no
    // names and no continuation.
    for (int i = 0; i < kToolCount; ++i) SetRow(i, 0, "", "", -1);
    SetRow(kToolPaint, kTfImageTool | kTfNeedTex, "PAINT", "Paint", -1, 3);
    SetRow(kToolOrbit, 0, "ORBIT", "Orbit", -1);
    SetRow(kToolZoom, 0, "ZOOM", "Zoom", -1);
    SetRow(kToolPan, 0, "PAN", "Pan", -1);
    // The continuation of 1 is what the lathe cases look for: once a stroke has ended, the
    // selected tool goes from 3 to 1.
    SetRow(3, kTfDrawCurve | kTfContTool, "CREATE_LATHE", "Lathe", 1);
  }
  // A row that resolves to itself whatever buttons and keys are held.
  static void SetRow(int id, unsigned flags, const char* toolId, const char* tip, int continuation, int activity = 0) {
    CToolDesc& row = GetToolTable()[id];
    // The button and modifier columns could each send a drag to another tool. Pointing them all at
    // the row's own id keeps the tool chosen with Use in charge.
    row.LeftID = row.MidID = row.RightID = row.VCtrl = row.VShift = row.VCtrlShift = id;
    row.Flags = flags;
    row.ToolID = toolId;
    row.ToolTip = tip;
    row.ContinuationTool = continuation;
    row.Activity = activity;
    // These two would otherwise keep what the real table held, and a drag could then run an action
    // the case does not expect.
    row.PostDragAction.clear();
    row.ToolObject = nullptr;
  }
  void Use(int id) { tools.SelectTool(id); }
  void TearDown() override {
    std::copy(savedRows, savedRows + kToolCount, GetToolTable());
    // The recording ends before its file is removed, also when a case leaves early with it still
    // running.
    router.StopRecording();
    if (!script.empty()) std::filesystem::remove(script);


    // The view area and the texture library are reached through global functions and outlive the
    // fixture, so both are reset for the next case.
    SetViewArea(nullptr);
    GetTextureLibrary().Reset();
  }
  static constexpr unsigned kTfNeedTex = 0x40;
  CToolDesc savedRows[kToolCount];

  CViewLayout& Layout() { return GetGuiManager()->viewLayout; }
  // Shows one view over the whole area.
  CSView* Show(int kind) {
    Layout().SetLayout(0);
    CSView* view = Layout().GetView(kind);
    Layout().SwitchViews(0, kind);
    // The fractions run from 0 to 1 across the area, so these four cover it from the left and top
    // edges to the right and bottom ones.
    view->SetFractions(0, 0, 1, 1);
    return view;
  }
  // The first point is the press, each later one a move, and the release comes at the last point
  // again. {{32, 32}, {42, 37}} is a press at 32,32, one move to 42,37 and a release there. The
  // list must hold at least one point, since the first is read unchecked.
  void Drag(std::initializer_list<POINT> points, int button = 0) {
    auto it = points.begin();
    gui.OnMouseDown(button, *it);
    for (++it; it != points.end(); ++it) gui.OnMouseMove(button == 0 ? MK_LBUTTON : MK_RBUTTON, *it);
    gui.OnMouseUp(button, *(points.end() - 1));
  }
  void Record() {
    // Cases run side by side in their own processes: one script each.
    script = (std::filesystem::temp_directory_path() /
              ("vorla_view_script_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt"))
                 .string();
    // Starting a recording asks for a file name through the file dialog, so the answer has to be
    // queued before StartRecording.
    CFileDialog::QueueAnswer(script);
    router.StartRecording();
  }
  std::vector<std::string> Recorded() {
    // Stopping comes first, so the file is complete when it is read back.
    router.StopRecording();
    std::ifstream in(script);
    std::vector<std::string> lines;
    // Empty lines are left out, so the indices the cases check count lines with text only.
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) lines.push_back(line);
    // A recording opens with the options that steer its lines, as instant
    // lines to "Misc"; what follows is what the view sent.
    while (lines.size() >= 4 && lines[0] == "startInstant" && lines[1] == "SetListener:Misc" &&
           lines[2].rfind("SetOption:", 0) == 0 && lines[3] == "endInstant")
      lines.erase(lines.begin(), lines.begin() + 4);
    // Only option blocks at the very front are dropped. The same four lines further down stay, and
    // would shift the indices a case checks.
    return lines;
  }
  // The caller must first put the curve, mesh or pixels back as they were before the recording. A
  // failed start ends this helper alone; the case goes on to its own checks.
  void Replay() {
    ASSERT_TRUE(router.StartPlayback(script));
    // Playback goes on until a step returns false. The bound keeps a script that never finishes
    // from hanging the run.
    for (int i = 0; i < 10000 && router.PlaybackStep(); ++i) {
    }
  }

  CSMessageRouter router;
  CToolManager tools;
  CGUIRectManager rects;
  CModalMgr modal;
  CUndoManager undo;
  CScene scene;
  CMisc misc;
  CImagePaintBox paint;
  CGuiFrontEnd frontEnd;
  CSWindowsGUI gui;
  // Empty until Record names a file, which is how TearDown knows whether there is one to remove.
  std::string script;
};

TEST_F(ViewDispatch, AnOrbitInAnAxisViewSpringsBackAndInThePerspectiveViewStays) {
  Use(kToolOrbit);
  CS3DView* front = Show(4)->Get3DView();
  const float pitch = front->camera.pitch, yaw = front->camera.yaw;
  Record();
  Drag({{32, 32}, {42, 37}});
  // The drag goes 10 pixels right and 5 down, at 0.01 for a pixel: pitch 0.05 comes first, yaw 0.1
  // second. The next line puts the start angles back and is sent inside the block, so a replay
  // springs back too.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"START:Orbit", "5.e-02,1.e-01", "0.,0.", "END:Orbit"}));
  EXPECT_EQ(front->camera.pitch, pitch);
  EXPECT_EQ(front->camera.yaw, yaw);

  CS3DView* persp = Show(0)->Get3DView();
  // The same 10 and 5 pixels as before, but here no line follows to undo them, so the angles stay.
  Drag({{30, 30}, {40, 35}});
  EXPECT_FLOAT_EQ(persp->camera.pitch, 0.05f);
  EXPECT_FLOAT_EQ(persp->camera.yaw, 0.1f);
  EXPECT_EQ(router.GetCurrentListener(), nullptr) << "the drag end clears the listener";
}

TEST_F(ViewDispatch, TheSnapOfAnOrbitLineTravelsWithTheLine) {
  CS3DView* persp = Show(0)->Get3DView();
  persp->camera.pitch = 0.3f;
  persp->camera.yaw = 1.4f;
  router.SetCurrentListener(persp);
  // The third value asks for the snap, and it is the camera's own angles that are snapped. Pitch
  // 0.3 is nearer to 0 and yaw 1.4 nearer to 1.5708, while the line's 0.9 and 0.9 would have given
  // the same result for both.
  router.Execute("Orbit:0.9,0.9,1");
  EXPECT_FLOAT_EQ(persp->camera.pitch, 0.0f) << "snapped to the nearest right angle";
  EXPECT_FLOAT_EQ(persp->camera.yaw, 1.5707964f);
  // An older line without the third value applies the angles during a replay.
  GetReplayState().replaying = true;
  router.Execute("Orbit:0.2,1.4");
  // The replay flag is global, so it is switched off again as soon as the line has run.
  GetReplayState().replaying = false;
  EXPECT_FLOAT_EQ(persp->camera.pitch, 0.2f);
  EXPECT_FLOAT_EQ(persp->camera.yaw, 1.4f);
}

TEST_F(ViewDispatch, AZoomDragKeepsThePointUnderThePressAndAPositiveZoom) {
  Use(kToolZoom);
  CS3DView* view = Show(0)->Get3DView();
  Record();
  Drag({{20, 30}, {30, 30}});
  const std::vector<std::string> lines = Recorded();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "START:Zoom");
  // Ten pixels to the right take 0.05 off the factor. The point sent along is the press at 20,30
  // and not the mouse at 30,30, so the zoom is made about the place where the drag began.
  EXPECT_EQ(lines[1], "0.95,20,30");
  EXPECT_FLOAT_EQ(view->camera.zoom, 0.95f);
  // A long drag would take the factor to zero or below.
  Drag({{20, 30}, {220, 80}});
  // At the rate of the first drag, 0.05 for ten pixels, 200 pixels across would bring the factor
  // to 1 - 1 = 0.
  EXPECT_GT(view->camera.zoom, 0.0f);
  router.SetCurrentListener(view);
  // These lines reach the view without a drag, so the limit has to hold where the line is carried
  // out as well.
  router.Execute("Zoom:-2,10,10");
  router.Execute("Zoom:0,10,10");
  EXPECT_GT(view->camera.zoom, 0.0f);
}

TEST_F(ViewDispatch, TheMapViewsKeepAPositiveScale) {
  CSMap2DView* map = Show(16)->AsMap2DView();
  ASSERT_NE(map, nullptr);
  map->Wheel(1, POINT{32, 32});
  EXPECT_FLOAT_EQ(map->zoom, 1.25f);
  // One notch forward gave a quarter more. Taken off in the same linear way, six notches back
  // would end at 1 - 1.5 = -0.5, and three such turns test the limit further.
  for (int i = 0; i < 3; ++i) map->Wheel(-6, POINT{32, 32});
  EXPECT_GT(map->zoom, 0.0f);
  float u, v;
  map->ScreenToMapUV(u, v, POINT{10, 50});
  EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));
  router.SetCurrentListener(map);
  // The centre is moved away first, so that the reset has something to undo.
  router.Execute("Pan:0.2,0.7");
  router.Execute("Reset:View");
  EXPECT_EQ(map->centreU, 0.5f);
  EXPECT_EQ(map->zoom, 1.0f);
}

TEST_F(ViewDispatch, ALatheStrokeIsDrawnIntoTheScratchCurveAndReplaysTheSame) {
  Use(3);
  Show(0);
  // The scratch curve is shared, so points left by earlier use are removed before the stroke.
  GetScratchCurve()->GetPolyLine()->Clear();
  Record();
  Drag({{20, 32}, {30, 32}, {40, 30}, {50, 25}});
  const std::vector<std::string> lines = Recorded();
  // Nine is the least that fits the checks below: five lines for the free direction, two ends of
  // the point block and two lines to clean up. With fewer, the indices from the front and the back
  // would overlap.
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[0], "SetListener:?ScratchCurve");
  EXPECT_EQ(lines[1], "Drawing:Prepare");
  EXPECT_EQ(lines[2], "START:SetFreeDir");
  EXPECT_EQ(lines[4], "END:SetFreeDir");
  EXPECT_EQ(lines[5], "START:AddPoint");
  EXPECT_EQ(lines[lines.size() - 3], "END:AddPoint");
  EXPECT_EQ(lines[lines.size() - 2], "SetListener:?ScratchCurve");
  EXPECT_EQ(lines.back(), "Drawing:CleanUp");
  EXPECT_EQ(tools.fallbackCreationTool, 3);
  EXPECT_EQ(tools.GetSelectedTool(), 1) << "the continuation tool";
  const std::vector<CVec3> live = GetScratchCurve()->GetPolyLine()->GetPoints();
  ASSERT_GE(live.size(), 3u);
  // After this the curve can match only through points that the replay itself adds.
  GetScratchCurve()->GetPolyLine()->Clear();
  Replay();
  // The points are compared exactly, because the live stroke and the replay are both driven by the
  // same bus lines.
  EXPECT_EQ(GetScratchCurve()->GetPolyLine()->GetPoints(), live);
}

TEST_F(ViewDispatch, AStrokeOnALazyRopeWaitsUntilTheRopeIsTaut) {
  Use(3);
  misc.OptionBytes()[OPT_DRAW_LAZY] = 1;
  CS3DView* view = Show(0)->Get3DView();
  Record();
  gui.OnMouseDown(0, POINT{32, 32});
  // From the press at 32,32 these lie 8, about 19.7 and about 19.7 pixels away, so the rope of 32
  // stays slack.
  for (POINT p : {POINT{40, 32}, POINT{50, 40}, POINT{40, 50}})  // all within 32 pixels
    gui.OnMouseMove(MK_LBUTTON, p);
  POINT sample;
  EXPECT_FALSE(view->stabiliser.Accept(sample));
  gui.OnMouseMove(MK_LBUTTON, POINT{32 + 40, 32});
  // The drawn point trails the mouse by the rope's length: the mouse is at 72, so the point stands
  // at 72 - 32 = 40.
  EXPECT_EQ(view->stabiliser.stabilised[0], 32 + 40 - 32);
  gui.OnMouseUp(0, POINT{32 + 40, 32});
  const std::vector<std::string> lines = Recorded();
  const auto start = std::find(lines.begin(), lines.end(), "START:AddPoint");
  ASSERT_NE(start, lines.end());
  // A sample line holds coordinates and so a comma, while the block end and the clean-up lines
  // have none. Counting commas therefore counts samples.
  EXPECT_EQ(std::count_if(start + 1, lines.end(), [](const std::string& l) { return l.find(',') != std::string::npos; }),
            1) << "one sample, taken when the rope went taut";
}

// Adds one selected item with a flat mesh and a texture of its own to the scene, so that a stroke
// in the middle of a view has something to paint or sculpt.
class PaintInViews : public ViewDispatch {
 protected:
  void SetUp() override {
    ViewDispatch::SetUp();
    texture = new MemoryTexture(64, 64, 1, 0xFF000000u);
    const int slot = RegisterTexture("view_paint.bmp", texture);
    item = new CEditDyna;
    const int n = 8;
    for (int j = 0; j <= n; ++j)
      for (int i = 0; i <= n; ++i) {
        MeshRenderVertex r{};
        // The rows run from the top edge down, and v grows with them, so the picture lies upright
        // on the grid. The corner i = 8, j = 0 is at 10,10 with u = 1 and v = 0.
        r.pos = CVec3(-10 + 20.0f * i / n, 10 - 20.0f * j / n, 0);
        r.u = float(i) / n;
        r.v = float(j) / n;
        r.colour = 0xFF808080u;
        vertices.push_back(r);
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        // The corners of a quad, going round from the top left. With nine vertices in a row the
        // first quad has a = 0, b = 1, c = 10 and d = 9, which gives the triangles 0,1,10 and
        // 0,10,9.
        const uint32_t a = j * (n + 1) + i, b = a + 1, c = a + n + 2, d = a + n + 1;
        for (uint32_t x : {a, b, c, a, c, d}) indices.push_back(x);
      }
    ResetMesh();
    // Slot 3 is the layer that the diffuse map view shows, so the 3D view and that map view paint
    // the same texture.
    item->material.textureSlots[3] = slot;
    item->properties.params[8] = 0, item->properties.params[9] = 0;
    item->properties.params[10] = 1, item->properties.params[11] = 1;
    scene.AppendItem(item);
    scene.SelectOnly(item);
  }
  void TearDown() override {
    // The fixture gives up its own reference before the base class resets the texture library.
    texture->Release();
    ViewDispatch::TearDown();
  }
  // The flat grid of 8 x 8 quads over -10..10, facing the camera.
  void ResetMesh() {
    item->SetMeshData(indices.data(), vertices.data(), int(vertices.size()), int(indices.size() / 3), false);
  }
  MemoryTexture* texture = nullptr;
  CEditDyna* item = nullptr;
  // Both lists are kept after SetUp so that ResetMesh can give the item its flat grid again.
  std::vector<MeshRenderVertex> vertices;
  std::vector<uint32_t> indices;
};

TEST_F(PaintInViews, APaintStrokeInA3DViewPaintsTheItemsTextureAndReplaysTheSame) {
  Use(kToolPaint);
  Show(0);
  const std::vector<BYTE> before = texture->bytes;
  // The random numbers start from the same seed here and before the replay. Without that the two
  // strokes could differ in their pixels.
  WinSRand(3);
  Record();
  Drag({{32, 32}, {44, 32}, {56, 36}});
  const std::vector<std::string> lines = Recorded();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SetListener:PaintBox");
  EXPECT_EQ(lines[1], "START:Paint");
  EXPECT_EQ(lines.back(), "END:Paint");
  // 12 pixels of travel give two texture points.
  EXPECT_EQ(std::count(lines[3].begin(), lines[3].end(), ':'), 1) << lines[3];
  const std::vector<BYTE> live = texture->bytes;
  // Makes sure the live stroke changed something, since otherwise a replay that painted nothing
  // would pass the last check.
  EXPECT_NE(live, before);
  texture->bytes = before;
  WinSRand(3);
  Replay();
  EXPECT_EQ(texture->bytes, live);
}

TEST_F(PaintInViews, PaintingInAMapViewFirstMakesItsLayerTheActiveOne) {
  Use(kToolPaint);
  // Layer 1 is deliberately not the layer of the view shown next, so the stroke has to switch.
  paint.activeLayer = 1;
  CSMap2DView* map = Show(18)->AsMap2DView();  // the diffuse texture, layer 3
  ASSERT_EQ(map->layer, 3);
  Record();
  Drag({{32, 32}, {34, 33}});
  const std::vector<std::string> lines = Recorded();
  ASSERT_GE(lines.size(), 4u);
  // The paint tool is the selected one already: no "SetTool" line.
  EXPECT_EQ(lines[0], "SetListener:PaintBox");
  // The layer line stands before the block opens, so in a replay too the first point lands on the
  // right texture.
  EXPECT_EQ(lines[1], "SetActiveTexture:3");
  EXPECT_EQ(lines[2], "START:Paint");
  EXPECT_EQ(paint.activeLayer, 3);
  EXPECT_NE(texture->bytes, std::vector<BYTE>(texture->bytes.size(), 0));
}

// Gives an empty list when the item has no mesh. The sculpt case would still notice, because
// nothing would then have moved.
std::vector<CVec3> Positions(CEditDyna* item) {
  std::vector<CVec3> out;
  PureMesh* mesh = CEditPure::GetMesh(item);
  for (int32_t i = 0; mesh && i < mesh->VertexCount(); ++i) out.push_back(mesh->Vertex(i)->pos);
  return out;
}

TEST_F(PaintInViews, ASculptStrokeOnAnAdaptiveMeshGoesThroughItsBlockAndReplaysTheSame) {
  // The row's "ADD" is the word that later names the block in the recorded script.
  SetRow(45, kTf3DWarp, "ADD", "Add", -1);
  Use(45);
  GetWarpCursor()->size = 3.0f;
  Show(0);
  const std::vector<CVec3> before = Positions(item);
  Record();
  Drag({{32, 32}, {40, 32}, {48, 34}});
  const std::vector<std::string> lines = Recorded();
  // One listener line, three for the ray origin, the two ends of the stroke's block and at least
  // one line between them make seven.
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines[0], "SetListener:?SelectedMulti");
  EXPECT_EQ(lines[1], "START:SetRayOrigin");
  EXPECT_EQ(lines[3], "END:SetRayOrigin");
  EXPECT_EQ(lines[4], "START:ADD");
  EXPECT_EQ(lines.back(), "END:ADD");
  const std::vector<CVec3> live = Positions(item);
  // The vertex count must stay the same, because the loop below pairs old and new positions by
  // index.
  ASSERT_EQ(live.size(), before.size());
  float moved = 0;
  for (size_t i = 0; i < live.size(); ++i) moved = std::max(moved, (live[i] - before[i]).Length());
  EXPECT_GT(moved, 0.01f);
  // Takes the live stroke back, so the replay starts from the same flat grid.
  ResetMesh();
  Replay();
  EXPECT_EQ(Positions(item), live);
}

TEST_F(PaintInViews, TheWarpTestPaintsTheMeshNormalsIntoItsTextureSpace) {
  router.Execute("!PaintBox:Test:Warp");
  int covered = 0;
  for (UINT y = 0; y < texture->height; ++y)
    for (UINT x = 0; x < texture->width; ++x) {
      const BYTE* t = texture->Texel(x, y);
      ASSERT_EQ(t[3], 255);
      // The bytes lie in the order blue, green, red, alpha. A normal component of 0 is stored as
      // 127 and one of -1 or 1 as 0 or 255, so the flat grid gives 127 in red and green and an
      // extreme in blue.
      if (t[1] == 127 && t[2] == 127 && (t[0] == 0 || t[0] == 255)) ++covered;  // a normal along z
    }
  // Nine tenths of the 4096 texels, rounded down to 3686, which leaves some room for texels that
  // the mesh does not reach.
  EXPECT_GT(covered, 64 * 64 * 9 / 10);
}

// An item that owns a test curve and returns it both as the current curve and as the listener for
// its bus lines. The pointer is open so that a case can swap the curve, but then the case must
// delete the old one.
class BezierOwner : public PaintedItem {
 public:
  BezierOwner() : curve(CEditBezier::CreateTestCurve()) {}
  ~BezierOwner() override { delete curve; }
  CEditBase* GetCurrentCurve() override { return curve; }
  CSMessageListener* GetCurrentCurveListener() override { return curve; }
  CEditBezier* curve;
};

TEST_F(ViewDispatch, RemovingANodeAndSplittingAPathAreBusLines) {
  auto* owner = new BezierOwner;
  scene.AppendItem(owner);
  scene.SelectOnly(owner);
  SetRow(kToolRemoveNode, 0, "REMOVE_NODE", "Remove node", -1);
  SetRow(kToolSplitPath, 0, "SPLIT_PATH", "Split path", -1);
  Show(0);
  Record();
  Use(kToolSplitPath);
  Drag({{32, 32}, {33, 32}});
  EXPECT_EQ(owner->curve->path.GetCount(), 3);
  Use(kToolRemoveNode);
  Drag({{30, 30}, {31, 30}});
  Drag({{34, 30}, {35, 30}});
  // Two removals from the three nodes leave one.
  EXPECT_EQ(owner->curve->path.GetCount(), 1);
  const std::vector<std::string> lines = Recorded();
  const auto count = [&](const char* word) {
    // Searching backwards from position 0 can match only at the start of a line, so this counts
    // lines that begin with the word.
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(word, 0) == 0; });
  };
  EXPECT_EQ(count("BezierSplit:"), 1);
  EXPECT_EQ(count("BezierDelete:"), 2);
  const std::vector<CVec3> live = owner->curve->GetPolyLine()->GetPoints();
  // The recorded lines were made for the untouched curve, so the replay needs a new one. The owner
  // deletes whichever curve it holds at the end.
  delete owner->curve;
  owner->curve = CEditBezier::CreateTestCurve();
  Replay();
  EXPECT_EQ(owner->curve->path.GetCount(), 1);
  EXPECT_EQ(owner->curve->GetPolyLine()->GetPoints(), live);
}

TEST_F(ViewDispatch, ViewKindsSetTheirCameras) {
  CS3DView* back = Layout().GetView(5)->Get3DView();
  EXPECT_EQ(back->camera.viewKind, 5);
  // A yaw that the back view does not have, so that the reset must change it.
  back->camera.yaw = 2;
  router.SetCurrentListener(back);
  router.Execute("Reset:View");
  EXPECT_EQ(back->camera.viewKind, 5) << "the reset keeps the back view";
  EXPECT_NE(back->camera.yaw, 2.0f);
  // The four views stand 90 degrees apart, beginning at 45: kind 11 has a yaw of -0.785 and kind
  // 12 one of -2.356.
  for (int kind = 11; kind <= 14; ++kind)
    EXPECT_NEAR(Layout().GetView(kind)->Get3DView()->camera.yaw, -((kind - 11) * 1.5707964f + 0.7853982f), 1e-5f);
  // About 35.26 degrees. The tolerance is narrow enough that a computed atan(1 / sqrt(2)),
  // 0.6154797, would not pass.
  EXPECT_NEAR(Layout().GetView(10)->Get3DView()->camera.pitch, 0.6154729f, 1e-7f);
  EXPECT_TRUE(Layout().GetView(0)->IsPerspectiveView());
  EXPECT_TRUE(Layout().GetView(6)->Get3DView()->RestoresOrbitAtEnd());
  EXPECT_FALSE(Layout().GetView(3)->Get3DView()->RestoresOrbitAtEnd());
  EXPECT_TRUE(Layout().GetView(3)->Get3DView()->LooksThroughBackdrop());
}

TEST_F(ViewDispatch, ArrowKeysOrbitTheViewUnderTheMouseAsABlock) {
  CS3DView* view = Show(6)->Get3DView();  // the left view springs back
  const float yaw = view->camera.yaw;
  Record();
  // Idle turns the view for as long as the key table shows an arrow held, so the case sets and
  // clears the entry by hand around the calls.
  gui.keys[VK_LEFT] = 1;
  view->KeyDown(VK_LEFT, POINT{32, 32});
  view->Idle();
  gui.keys[VK_LEFT] = 0;
  view->Idle();  // no arrow held: the block closes
  const std::vector<std::string> lines = Recorded();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "SetListener:?View:" + view->GetCaption());
  EXPECT_EQ(lines[1], "START:Orbit");
  EXPECT_EQ(lines.back(), "END:Orbit");
  EXPECT_EQ(view->arrowOrbitActive, 0);
  EXPECT_NEAR(view->camera.yaw, yaw, 1e-5f) << "the start angle comes back as bus text";
}

// A person who orbits with an arrow key and draws at the same time: the
// stroke ends with the button's release, the orbit with the key's.
TEST_F(ViewDispatch, ALatheStrokeDrawnDuringAnArrowOrbitEndsWithItsRelease) {
  Use(3);
  Show(0);
  GetScratchCurve()->GetPolyLine()->Clear();
  Record();
  // The mouse is moved into the view first, because the arrow key goes to the view under it.
  gui.OnMouseMove(0, POINT{20, 32});
  gui.OnKeyDown(VK_LEFT, 1, 0);
  gui.OnIdle();
  Drag({{20, 32}, {30, 32}, {40, 30}, {50, 25}});
  EXPECT_EQ(tools.GetSelectedTool(), 1) << "the stroke ended: the continuation tool";
  // The arrow is still held after the stroke, so the orbit must go on here and close only when the
  // key is released.
  gui.OnIdle();
  gui.OnKeyUp(VK_LEFT, 1, 0xC000);
  // Neither the stroke nor the orbit may keep hold of the mouse once both have ended.
  EXPECT_EQ(gui.capture, nullptr);
  const std::vector<std::string> lines = Recorded();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Drawing:CleanUp"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "END:Orbit"), lines.end());
  EXPECT_GE(GetScratchCurve()->GetPolyLine()->GetPoints().size(), 3u);
  // The next click is a click of its own, not the end of the stroke.
  Record();
  Drag({{60, 40}, {60, 40}});
  const std::vector<std::string> next = Recorded();
  EXPECT_EQ(std::count(next.begin(), next.end(), "END:"), 0) << "no bare block end";
}

TEST_F(ViewDispatch, ABackgroundImageIsChosenAndCleared) {
  const std::string path = (std::filesystem::temp_directory_path() /
                           ("vorla_view_background_" + std::to_string(getpid()) + ".bmp"))
                              .string();
  { std::ofstream(path) << "picture"; }
  // The library reads the picture through this loader: 8 x 4 texels.
  GetTextureLibrary().SetLoader([](const std::string& file, UINT, D3DFORMAT, D3DXIMAGE_INFO* info,
                                   IDirect3DTexture9** texture) -> HRESULT {
    // Any other file fails to load, so the case cannot pass with the wrong picture.
    if (file.find("vorla_view_background") == std::string::npos) return E_FAIL;
    *texture = new MemoryTexture(8, 4);
    if (info) *info = D3DXIMAGE_INFO{}, info->Width = 8, info->Height = 4;
    return S_OK;
  });
  CS3DView* view = Show(0)->Get3DView();
  router.SetCurrentListener(view);
  CFileDialog::QueueAnswer(path);
  router.Execute("Background:Load");
  // Later lines use this as an index, and -1 stands for no picture, so the case stops here if the
  // load failed.
  ASSERT_GE(view->backgroundTexture, 0);
  EXPECT_EQ(GetTextureLibrary().imageInfos[view->backgroundTexture].Width, 8u);
  router.Execute("Background:Clear");
  EXPECT_EQ(view->backgroundTexture, -1);
  // From the main menu no view's button was pressed: the main view takes it.
  LastClickedButton = nullptr;
  // The first load used up its queued answer, so the second needs one of its own.
  CFileDialog::QueueAnswer(path);
  router.Execute("!?CurView:Background:Load");
  EXPECT_GE(view->backgroundTexture, 0);
  // The library is shared, so this loader must not stay behind for other cases.
  GetTextureLibrary().SetLoader(nullptr);
  std::filesystem::remove(path);
}

// An item named for the camera view, placed by its bounds.
class NamedItem : public PaintedItem {
 public:
  NamedItem(const char* name, const CVec3& at) {
    properties.name = name;
    // The lower and upper corner are the same point, so the box has no size and its centre is
    // exactly the given position.
    bounds[0] = bounds[3] = at.x;
    bounds[1] = bounds[4] = at.y;
    bounds[2] = bounds[5] = at.z;
  }
};

TEST_F(ViewDispatch, TheCameraViewLooksThroughTheNamedItems) {
  auto* view = static_cast<CSCamera3DView*>(Show(2)->Get3DView());
  // The camera is worked out from the scene only when this is called, so it is called again after
  // each change to the items.
  view->UpdateCamera();
  EXPECT_EQ(view->camera.eye, CVec3(0, 0, -20)) << "no camera item";
  EXPECT_EQ(view->camera.up, CVec3(0, 1, 0));
  scene.AppendItem(new NamedItem("camera", CVec3(5, 0, 0)));
  scene.AppendItem(new NamedItem("LookAt", CVec3(5, 0, 10)));
  auto* fov = new NamedItem("FOV", CVec3(5, 1, 0));
  scene.AppendItem(fov);
  view->UpdateCamera();
  EXPECT_EQ(view->camera.eye, CVec3(5, 0, 0));
  EXPECT_EQ(view->camera.lookAt, CVec3(5, 0, 10));
  EXPECT_EQ(view->camera.up, CVec3(0, 1, 0));
  // A field of view item one unit above the eye, at the eye's depth: the
  // picture's upper edge runs at 90 degrees from the view direction.
  EXPECT_NEAR(view->camera.projection._22 * 64.0f / 64.0f, 1.0f / std::tan(3.14159265f / 2), 1e-4f);
  // The new name no longer matches, so the item drops out of the search and the view falls back to
  // its zoom.
  fov->properties.name = "FOV2";
  view->UpdateCamera();
  // This entry is 1 / tan(half the vertical angle), which is 1 at 90 degrees, so a value above 1
  // means a narrower picture.
  EXPECT_GT(view->camera.projection._22, 1.0f) << "the zoom's narrower field of view";
}

// A header button 16 pixels square.
class SquareButton : public CSPanel {
 public:
  int GetNaturalExtent(int) override { return 16; }
  void Layout(CSSize) override {
    rect.right = rect.left + 16;
    rect.bottom = rect.top + 16;
  }
};

TEST_F(ViewDispatch, TheHeaderButtonsSitInTheViewsFourCorners) {
  // The header buttons are the command registry's own widgets.
  SetInstallFolder(VORLA_GENERATED_DATA_DIR);
  AppCommands commands;
  // The table is built before the view, which takes its header buttons from it while it is being
  // made.
  commands.BuildCommandTable();
  // This view is made outside the layout, so the case owns it and frees it.
  std::unique_ptr<CSView> view(CreateViewOfKind(0));
  ASSERT_EQ(view->headerBottomLeft->GetChildCount(), 3);
  for (int i = 0; i < 3; ++i) {
    const CSPanel* button = view->headerBottomLeft->GetChild(i);
    ASSERT_NE(button, nullptr);
    const AppControl* control = button->GetControl();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->id, std::vector<std::string>({"VIEW_CENTER", "VIEW_ORBIT", "VIEW_ZOOM"})[i]);
  }
  view->SetFractions(0, 0, 1, 1);
  // With a view of 64 by 64 the right and bottom edges checked below are both at 64.
  view->Layout(CSSize{64, 64});
  const CSPanel* topLeft = view->headerTopLeft;
  ASSERT_EQ(topLeft->GetChildCount(), 2);
  EXPECT_EQ(topLeft->rect.left, 0);
  EXPECT_EQ(topLeft->rect.top, 0);
  EXPECT_GT(topLeft->GetChild(1)->rect.top, topLeft->GetChild(0)->rect.top) << "a column";
  const CSPanel* topRight = view->headerTopRight;
  ASSERT_EQ(topRight->GetChildCount(), 3);
  EXPECT_EQ(topRight->rect.right, 64);
  EXPECT_EQ(topRight->rect.top, 0);
  EXPECT_GT(topRight->GetChild(1)->rect.left, topRight->GetChild(0)->rect.left) << "a row";
  EXPECT_EQ(view->headerBottomLeft->rect.bottom, 64);
  EXPECT_EQ(view->headerBottomLeft->rect.left, 0);
  EXPECT_EQ(view->headerBottomLeft->GetChildCount(), 3);
  EXPECT_EQ(view->headerBottomRight->rect.right, 64);
  EXPECT_EQ(view->headerBottomRight->rect.bottom, 64);
}

TEST_F(ViewDispatch, AMapPanDragMovesTheCentreThroughItsBlock) {
  Use(kToolPan);
  CSMap2DView* map = Show(16)->AsMap2DView();
  Record();
  Drag({{32, 32}, {40, 32}});
  const std::vector<std::string> lines = Recorded();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "START:Pan");
  EXPECT_EQ(lines[2], "END:Pan");
  // Eight pixels of a 64-pixel map view are an eighth of the map.
  EXPECT_NEAR(map->centreU, 0.5f - 0.125f, 1e-5f);
  EXPECT_NEAR(map->centreV, 0.5f, 1e-5f);
}

TEST_F(ViewDispatch, TheLocateToolNamesTheTargetUnderTheMouse) {
  CS3DView* view = Show(0)->Get3DView();
  // WorldPoint depends on the camera, so the camera is brought up to date first.
  view->UpdateCamera();
  CVec3 centre;
  ASSERT_TRUE(view->WorldPoint(POINT{32, 32}, centre));
  ResetTargets3D();
  // The target lies along the line from the eye through the middle of the view, so the mouse at
  // 32,32 is on it and 2,60 is well off it.
  SetTarget3D(view->camera.eye, centre, 12);
  std::string text;
  EXPECT_FALSE(view->GetToolTip(POINT{32, 32}, text)) << "only with the locate tool";
  Use(kToolLocate);
  ASSERT_TRUE(view->GetToolTip(POINT{32, 32}, text));
  EXPECT_EQ(text, "Target Centre 2");
  EXPECT_EQ(HoveredTarget3D(), 12);
  EXPECT_FALSE(view->GetToolTip(POINT{2, 60}, text));
  // Missing the target also clears the one remembered from the last hit.
  EXPECT_EQ(HoveredTarget3D(), -1);
  ResetTargets3D();
}

TEST(NearestAxis, NamesTheAxisAViewLooksAlong) {
  // The y part counts for three quarters: 0.95 becomes 0.7125, still more than 0.2 along z, and
  // looking down gives the top view.
  EXPECT_STREQ(UpdateNearestAxisView(CVec3(0.1f, -0.95f, 0.2f), 1).name, "Top");
  EXPECT_STREQ(UpdateNearestAxisView(CVec3(0, 0.8f, 0.6f), 1).name, "Front") << "0.75 |y| equal to |z|: z wins";
  EXPECT_STREQ(UpdateNearestAxisView(CVec3(-0.9f, 0.1f, 0.3f), 1).name, "Left");
  EXPECT_EQ(UpdateNearestAxisView(CVec3(0, 0, -1), 1).planeColours[0], 0x88999999u);
}

TEST_F(ViewDispatch, CapturesDrawTheLayoutsViews) {
  InstallCaptureViews();
  ICaptureView* view = CaptureViewOfSlot(4);
  ASSERT_NE(view, nullptr);
  // The addresses are compared because a capture must work on the layout view's own camera, not on
  // a copy.
  EXPECT_EQ(&view->Camera(), &Layout().GetView(4)->Get3DView()->camera);
  EXPECT_TRUE(view->Is3DView());
  const float rect[4] = {0.1f, 0.2f, 0.9f, 0.8f};
  view->SetLayoutRect(rect);
  // The four numbers are left, top, right and bottom, so the first goes to x0 and the last to y1.
  EXPECT_EQ(Layout().GetView(4)->x0, 0.1f);
  EXPECT_EQ(Layout().GetView(4)->y1, 0.8f);
  EXPECT_FALSE(CaptureViewOfSlot(16)->Is3DView());
  // The installed views are global state, so they are emptied before the next case runs.
  GetCaptureViews() = SCaptureViews();
}

}  // namespace
