// The tools of the real tool table dragged over the kinds of item a user
// makes, through the real 3D view's drag dispatch and the bus: transforms of
// groups, parents, several selected items and poses; painting, blurring and
// picking colour on curve items; the Bezier node tool; the loft's further
// curves; the tool keys; framing; the soft move and rotate and the
// vertex-pick masks on meshes; and every row over every kind of item.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/CAppRoot.h"
#include "D3DTestUtil.h"
#include "PaintTestSupport.h"
#include "ToolTestSupport.h"
#include "app/CModalMgr.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "app/CUndoManager.h"
#include "app/SceneServices.h"
#include "curves/CBezierPath.h"
#include "curves/CEditBezier.h"
#include "curves/CEditBone.h"
#include "curves/CEditCurve.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CEditPath.h"
#include "exchange/CMisc.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CViewLayout.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditPure.h"
#include "meshitems/CEditQuad.h"
#include "mesh/PureMesh.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/Keys.h"
#include "render/CEditor.h"
#include "render/SCamera.h"
#include "tests/app/ChunkBytes.h"
#include "tools/BrushFalloff.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/CToolTransform.h"
#include "tools/CustomBrush.h"
#include "tools/Cursor3D.h"
#include "tools/Manipulator.h"
#include "tools/ToolAccess.h"
#include "tools/ToolTable.h"
#include "tools/ToolViewAccess.h"

namespace {

// The view is a square of this many pixels, so its middle is (100, 100); the pixel positions in
// the drags below are written for that size.
constexpr int kSide = 200;

// %g writes up to six significant digits and no trailing zeros, so 5.0f becomes "5". The radius
// test relies on that when it compares numbers as text.
std::string Num(float f) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
  return text;
}

// Bounds are six floats: the lowest x, y and z, then the highest x, y and z.
CVec3 BoxCentre(const float* b) { return CVec3((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2); }
CVec3 BoxSize(const float* b) { return CVec3(b[3] - b[0], b[4] - b[1], b[5] - b[2]); }

// The fixture runs the program's own objects together. A test acts in two ways, by bus lines
// through Send and by mouse messages through Drag, and then reads the scene, the undo list, the
// brushes or the textures to see what came of it.
class ToolsOnItems : public ::testing::Test {
 public:
  void SetUp() override {
    // The checks that follow need a graphics device; without one the set-up stops here.
    ASSERT_NE(d3dtest::Device(), nullptr);
    RegisterAllItemClasses();
    // The options start out off, so a test has just those it turns on itself.
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
    rects.Register();
    paint.Register();
    undo.Register();
    scene.Register();
    tools.Register();
    manipulator.Register();
    // The workspace must exist before LeaveTheViewsAlone, which collects its panels, and before
    // Show, which takes a view from its layout.
    frontEnd.CreateWorkspace();
    tooltest::LeaveTheViewsAlone(kSide);
    SetDrawingSurfaceSize(kSide, kSide);
    // The table is kept before the real one is loaded over it, and TearDown puts it back; loading
    // first would save the wrong rows.
    std::copy(GetToolTable(), GetToolTable() + kToolCount, savedRows);
    tooltest::LoadRealToolTable();
    view = Show(0)->Get3DView();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    // The items go while the texture library still holds their slots. The tool table, view area,
    // surface size, transform mask and library that follow are shared by the whole program and
    // outlive the fixture, so they are put back by hand.
    scene.DeleteAllItems();
    std::copy(savedRows, savedRows + kToolCount, GetToolTable());
    SetViewArea(nullptr);
    SetDrawingSurfaceSize(0, 0);
    TransformMask() = 7;
    GetTextureLibrary().Reset();
  }

  // Brings one view of the layout to the front slot and stretches it over the whole area, so that
  // pixel positions in the area are positions in that view. Kinds 0 and 1 are used as 3D views and
  // 18 as the texture map view.
  CSView* Show(int kind) {
    CViewLayout& layout = GetGuiManager()->viewLayout;
    layout.SetLayout(0);
    CSView* v = layout.GetView(kind);
    layout.SwitchViews(0, kind);
    v->SetFractions(0, 0, 1, 1);
    return v;
  }
  void Send(const std::string& line) { router.Execute(line); }
  // Looks the name up in the ToolID column. An unknown name marks the test failed and answers 0,
  // the row of SELECT, so the test can run on.
  int ToolId(const std::string& name) {
    for (int i = 0; i < kToolCount; ++i)
      if (GetToolTable()[i].ToolID == name) return i;
    ADD_FAILURE() << name << " is not a row";
    return 0;
  }
  void Use(const std::string& name) {
    Send("!ToolManager:SetTool:" + name);
    // A failed ASSERT leaves only this helper, not the test that called it. It compares with the
    // named row because each installed row has itself as LeftID.
    ASSERT_EQ(tools.GetSelectedTool(), ToolId(name));
  }
  // The button goes down at the first point, the mouse moves through the others, and the button
  // comes up at the last. At least one point is needed.
  void Drag(std::initializer_list<POINT> points) {
    auto it = points.begin();
    gui.OnMouseDown(0, *it);
    for (++it; it != points.end(); ++it) gui.OnMouseMove(MK_LBUTTON, *it);
    gui.OnMouseUp(0, *(points.end() - 1));
  }
  // The point is given twice, so a click also contains one move on the spot.
  void Click(POINT p) { Drag({p, p}); }

  // A stroke drawn into the scratch curve through the bus.
  void Stroke(const std::vector<CVec3>& points) {
    // Prepare opens a fresh stroke and CleanUp ends it; the direction is set and the points are
    // added between the two. A create command sent afterwards works from this stroke.
    Send("!?ScratchCurve:Drawing:Prepare");
    Send("!?ScratchCurve:SetFreeDir:0,0,1");
    for (const CVec3& p : points) Send("!?ScratchCurve:AddPoint:" + Num(p.x) + "," + Num(p.y) + "," + Num(p.z));
    Send("!?ScratchCurve:Drawing:CleanUp");
  }
  // A vase profile beside x = dx, turned about its own ends.
  CEditItem* MakeLathe(float dx = 0, float dy = 0) {
    // Five points from (dx, dy - 1) out to x = dx + 1.3 and back to (dx + 0.2, dy + 1). The new
    // item is the selected one afterwards, which is how it is returned here and in the makers
    // below.
    Stroke({CVec3(dx, dy - 1, 0), CVec3(dx + 1, dy - 0.5f, 0), CVec3(dx + 1.3f, dy, 0), CVec3(dx + 1, dy + 0.5f, 0),
            CVec3(dx + 0.2f, dy + 1, 0)});
    Send("!Misc:Create:Lathe");
    return scene.GetSelectedItem();
  }
  CEditItem* MakeLine() {
    Stroke({CVec3(-1.5f, -0.5f, 0), CVec3(-0.5f, 0.2f, 0), CVec3(0.5f, 0.1f, 0), CVec3(1.5f, 0.6f, 0)});
    Send("!Misc:Create:Line");
    return scene.GetSelectedItem();
  }
  // The first stroke makes the loft with one edge; the second is added to the loft just selected,
  // so the surface spans from y = -1 to y = 1.
  CEditItem* MakeLoft() {
    Stroke({CVec3(-1.5f, -1, 0.3f), CVec3(0, -1.2f, 0.3f), CVec3(1.5f, -1, 0.3f)});
    Send("!Misc:Create:Loft");
    Stroke({CVec3(-1.5f, 1, 0.3f), CVec3(0, 1.2f, 0.3f), CVec3(1.5f, 1, 0.3f)});
    Send("!?SelectedObject:Curve:New");
    return scene.GetSelectedItem();
  }
  CEditItem* MakeCube() {
    Stroke({CVec3(-1, -1, 0), CVec3(0, 0, 0), CVec3(1, 1, 0)});
    Send("!Misc:Create:Cube");
    return scene.GetSelectedItem();
  }
  // The item is read after the line has run, so the caller gets what is selected then and not the
  // lathe that was converted.
  CEditItem* Convert(const std::string& line) {
    MakeLathe();
    Send(line);
    return scene.GetSelectedItem();
  }
  // Two lathes side by side, both selected.
  std::vector<CEditItem*> MakeTwo() {
    // Making b leaves just b selected, so the selection is built again with a first. The two stand
    // apart with a gap between them, and the middle of a view framed on both falls into that gap.
    CEditItem* a = MakeLathe(-2.5f);
    CEditItem* b = MakeLathe(1.0f);
    scene.SelectOnly(a);
    scene.AddToSelection(b);
    return {a, b};
  }

  // Scene as file bytes.
  std::vector<uint8_t> SceneBytes() {
    // Comparing these bytes before and after a drag shows a change anywhere in the saved model,
    // without naming the fields.
    CMemFile out;
    scene.WriteChunk(&out);
    return FileBytes(out);
  }
  // The pixel at which the view shows the world point.
  POINT ScreenOf(const CVec3& p) {
    // The camera matrices are brought up to date first, or the point would be projected with the
    // view before the last framing.
    view->UpdateCamera();
    D3DXVECTOR3 v(p.x, p.y, p.z), out;
    const D3DXMATRIX m = view->camera.view * view->camera.projection;
    // The transform divides by w, so out.x and out.y run from -1 to 1 across the view. In an area
    // of 200 pixels x = 0 lands on 100, and y = 1 lands on 0 because screen rows count downwards.
    D3DXVec3TransformCoord(&out, &v, &m);
    return POINT{static_cast<LONG>(std::lround((out.x + 1) / 2 * areaWidth)),
                 static_cast<LONG>(std::lround((1 - out.y) / 2 * areaHeight))};
  }
  void FrameAll() {
    Send("!Misc:Frame:All");
    // Later rays and projections read the camera's matrices, so they are refreshed right after the
    // framing.
    view->UpdateCamera();
  }
  POINT Middle() { return POINT{kSide / 2, kSide / 2}; }
  // The view area and drawing surface of the given size.
  void SetArea(int width, int height) {
    // The same size has to reach four places: the fields that ScreenOf reads, the manager's area,
    // the view area and the drawing surface. If one lagged behind, the projected pixels would not
    // match the view.
    areaWidth = width, areaHeight = height;
    GetGuiManager()->viewArea = RECT{0, 0, width, height};
    const RECT area{0, 0, width, height};
    SetViewArea(&area);
    SetDrawingSurfaceSize(width, height);
  }
  int areaWidth = kSide, areaHeight = kSide;
  // What the program's idle pass does after a drag: the selected item is
  // built again from its curves.
  void IdlePass() {
    // Taking the request also clears it, so a second call does nothing. A test that measures a
    // curve item's surface after a drag has to call this first.
    if (TakeSelectedItemRebuildRequest()) misc.RebuildCurrentItem();
  }

  // Copy of the table as it was before SetUp, for TearDown.
  CToolDesc savedRows[kToolCount];
  CSMessageRouter router;
  CToolManager tools;
  CGUIRectManager rects;
  CModalMgr modal;
  CUndoManager undo;
  Manipulator manipulator;
  CScene scene;
  CMisc misc;
  CImagePaintBox paint;
  CGuiFrontEnd frontEnd;
  CSWindowsGUI gui;
  // Comes from the view layout and is set in SetUp; the mirrored lathe test points it at another
  // view for some of its cases.
  CS3DView* view = nullptr;
};

// ---- transforms ----

struct SelectionCase {
  // Names the case in the trace of a failure.
  const char* what;
  // Makes the items; answers those that must move and those that must stay.
  std::function<void(ToolsOnItems*, std::vector<CEditItem*>&, std::vector<CEditItem*>&)> make;
};

class TransformsOnSelections : public ToolsOnItems {};

// Several items at once: selected side by side, grouped, or a parent with
// its child (beside an item that is not selected).
std::vector<SelectionCase> SeveralItems() {
  return {
      {"two selected items",
       [](ToolsOnItems* t, std::vector<CEditItem*>& moving, std::vector<CEditItem*>&) { moving = t->MakeTwo(); }},
      {"a group of two",
       [](ToolsOnItems* t, std::vector<CEditItem*>& moving, std::vector<CEditItem*>&) {
         // The two members are returned, not the group node, so the test checks that the transform
         // of the node reaches them.
         moving = t->MakeTwo();
         t->Send("!Misc:Group:Group");
       }},
      {"a parent with its child, beside an item that is not selected",
       [](ToolsOnItems* t, std::vector<CEditItem*>& moving, std::vector<CEditItem*>& staying) {
         CEditItem* parent = t->MakeLathe(-2.5f);
         CEditItem* child = t->MakeLathe(1.0f);
         // SetParent acts on the selected item, here the child just made, and names the parent by
         // id. The third lathe must therefore come after this line, as making it changes the
         // selection.
         t->Send("!Misc:SetParent:" + std::to_string(parent->GetId()));
         staying.push_back(t->MakeLathe(0, 4));
         // Only the parent is selected, so the child can move only by way of its parent.
         t->scene.SelectOnly(parent);
         moving = {parent, child};
       }},
  };
}

TEST_F(TransformsOnSelections, MoveRotateAndScaleTakeEverySelectedGroupedAndParentedItem) {
  const std::vector<SelectionCase> cases = SeveralItems();
  for (const char* tool : {"MOVE", "ROTATE", "SCALE"})
    for (const SelectionCase& c : cases) {
      SCOPED_TRACE(std::string(tool) + " on " + c.what);
      // Each pass starts from an empty scene, so the item pointers of the pass before are not used
      // again.
      scene.DeleteAllItems();
      std::vector<CEditItem*> moving, staying;
      c.make(this, moving, staying);
      FrameAll();
      std::vector<CVec3> centres, sizes, still;
      // The bounds are copied into values here, because the item's own array changes during the
      // drag.
      for (CEditItem* item : moving) centres.push_back(BoxCentre(item->GetBounds()));
      for (CEditItem* item : moving) sizes.push_back(BoxSize(item->GetBounds()));
      for (CEditItem* item : staying) still.push_back(BoxCentre(item->GetBounds()));
      Use(tool);
      // Three moves, 40 pixels to the right and 20 up in all.
      Drag({Middle(), {110, 95}, {125, 85}, {140, 80}});
      for (size_t i = 0; i < moving.size(); ++i) {
        const CVec3 c1 = BoxCentre(moving[i]->GetBounds()), s1 = BoxSize(moving[i]->GetBounds());
        // The shift of the centre and the change of the box size are added up, since a scale may
        // keep the centre of an item and a move keeps its size; one of the two is enough.
        EXPECT_GT((c1 - centres[i]).Length() + (s1 - sizes[i]).Length(), 1e-3f) << "item " << i << " did not follow";
      }
      for (size_t i = 0; i < staying.size(); ++i) {
        EXPECT_LT((BoxCentre(staying[i]->GetBounds()) - still[i]).Length(), 1e-5f) << "an item not selected moved";
      }
      // Both items of a selection take the same move.
      if (std::string(tool) == "MOVE" && moving.size() == 2) {
        // This holds for a move alone: under a turn or a scale the way an item goes depends on how
        // far it lies from the centre.
        const CVec3 d0 = BoxCentre(moving[0]->GetBounds()) - centres[0];
        const CVec3 d1 = BoxCentre(moving[1]->GetBounds()) - centres[1];
        EXPECT_LT((d0 - d1).Length(), 1e-4f);
      }
    }
}

TEST_F(TransformsOnSelections, AFastShrinkingScaleStepNeitherFlattensNorMirrors) {
  CEditItem* item = Convert("!Misc:Mesh:Convert");
  PureMesh* mesh = CEditPure::GetMesh(item);
  ASSERT_NE(mesh, nullptr);
  ASSERT_GT(mesh->VertexCount(), 1);
  FrameAll();
  const CVec3 size0 = BoxSize(item->GetBounds());
  // A box looks the same when its content is mirrored, so the vector from the first vertex to the
  // last is kept too. An even scale by a positive factor leaves its direction, a negative one
  // turns it round.
  const CVec3 span0 = mesh->Vertex(mesh->VertexCount() - 1)->pos - mesh->Vertex(0)->pos;
  Use("SCALE");
  // One step far to the left: the plain formula gives a factor below zero.
  Drag({Middle(), {Middle().x - 190, Middle().y + 90}});
  const CVec3 span1 = mesh->Vertex(mesh->VertexCount() - 1)->pos - mesh->Vertex(0)->pos;
  // The dot product of the old and the new span is positive while they point the same way; a
  // flattened mesh would give 0 and a mirrored one a negative value.
  EXPECT_GT(span1.x * span0.x + span1.y * span0.y + span1.z * span0.z, 0.0f) << "not turned inside out";
  const CVec3 size1 = BoxSize(item->GetBounds());
  EXPECT_LT(size1.x, size0.x);
  // The factor of a single step stops at 0.1, so a width of 2 becomes 0.2 and not something at or
  // below zero.
  EXPECT_NEAR(size1.x, size0.x * 0.1f, 1e-3f) << "one step shrinks to a tenth at most";
}

TEST_F(TransformsOnSelections, AScaleDragGrowsALatheEvenly) {
  CEditItem* lathe = MakeLathe();
  FrameAll();
  const CVec3 size0 = BoxSize(lathe->GetBounds());
  Use("SCALE");
  Drag({Middle(), {110, 100}, {130, 100}, {150, 100}});
  // The drag changes the curve, and the surface is built again in the idle pass; without it the
  // box measured next could still be the old one.
  IdlePass();
  const CVec3 size1 = BoxSize(lathe->GetBounds());
  // The growth is asserted first, because with no growth at all the ratios below would all be 1
  // and the test would pass on nothing.
  ASSERT_GT(size1.x, size0.x * 1.05f);
  // The same factor on every axis: the shape keeps its proportions.
  EXPECT_NEAR(size1.y / size0.y, size1.x / size0.x, 1e-3f);
  EXPECT_NEAR(size1.z / size0.z, size1.x / size0.x, 1e-3f);
}

// A lathe turned out of a profile and its mirror image keeps its shape
// under a Scale drag wherever the drag starts: off the mirror plane, on
// the lathe, beside it, in a side view.
TEST_F(TransformsOnSelections, AScaleDragGrowsAMirroredLatheEvenly) {
  struct Case {
    const char* start;
    int view;  // the layout's view kind shown
    POINT from;
  };
  for (const Case c : {Case{"right of the lathe", 0, {170, 60}}, Case{"on the lathe", 0, {120, 100}},
                       Case{"left, low", 0, {30, 170}}, Case{"in another view", 1, {150, 50}}}) {
    SCOPED_TRACE(c.start);
    scene.DeleteAllItems();
    // The member is replaced too, so FrameAll and ScreenOf work with the view that this case drags
    // in.
    view = Show(c.view)->Get3DView();
    ASSERT_NE(view, nullptr);
    // The lathe stands off to one side at x = 0.8, so its mirror image is a separate shape across
    // x = 0 and not just a copy on top of it.
    CEditItem* lathe = MakeLathe(0.8f, 0.3f);
    Send("!?SelectedObject:LocalMirror:1");
    ASSERT_TRUE(lathe->TestFlag(kItemLocalMirror));
    // The mirrored half has to be built before the size is taken, or the first width would be that
    // of one half.
    IdlePass();
    FrameAll();
    const CVec3 size0 = BoxSize(lathe->GetBounds());
    Use("SCALE");
    // Two steps of 15 pixels to the right, the direction that enlarges; the cases differ in where
    // they begin.
    Drag({c.from, {static_cast<LONG>(c.from.x + 15), c.from.y}, {static_cast<LONG>(c.from.x + 30), c.from.y}});
    IdlePass();
    const CVec3 size1 = BoxSize(lathe->GetBounds());
    // Height is the measure here: the mirror doubles the item across x, so x is the axis that
    // could go wrong and is compared against y.
    ASSERT_GT(size1.y, size0.y * 1.05f);
    EXPECT_NEAR(size1.x / size0.x, size1.y / size0.y, 1e-3f) << "the same factor across as along";
    EXPECT_NEAR(size1.z / size0.z, size1.y / size0.y, 1e-3f);
    // A box about the plane x = 0 has its lowest x equal to minus its highest, for example -2.4
    // and 2.4. A scale about any other point along x would break that.
    EXPECT_NEAR(lathe->GetBounds()[0], -lathe->GetBounds()[3], 1e-3f) << "still about its mirror plane";
  }
}

TEST_F(TransformsOnSelections, WhilePosingARotateTurnsTheBoneAndLeavesItsRestShape) {
  // Two bones end to end: the root from y = 0 to 2, the second from there to (1, 4). The second is
  // selected after it is made, so SetParent hangs it under the root.
  Stroke({CVec3(0, 0, 0), CVec3(0, 1, 0), CVec3(0, 2, 0)});
  Send("!Misc:Create:Bone");
  CEditItem* root = scene.GetSelectedItem();
  ASSERT_NE(root, nullptr);
  Stroke({CVec3(0, 2, 0), CVec3(0.5f, 3, 0), CVec3(1, 4, 0)});
  Send("!Misc:Create:Bone");
  auto* bone = dynamic_cast<CEditBone*>(scene.GetSelectedItem());
  ASSERT_NE(bone, nullptr);
  Send("!Misc:SetParent:" + std::to_string(root->GetId()));
  FrameAll();
  CVec3 head0, tail0;
  bone->GetEndPoints(head0, tail0);
  // A copy, not a reference, so that it keeps the matrix from before the drag.
  const D3DXMATRIX before = bone->localMatrix;
  // Posing is switched on only around the drag; the bones are made and framed in their rest shape.
  misc.OptionBytes()[OPT_POSING] = 1;
  Use("ROTATE");
  Drag({Middle(), {120, 100}, {150, 100}});
  misc.OptionBytes()[OPT_POSING] = 0;
  CVec3 head1, tail1;
  bone->GetEndPoints(head1, tail1);
  EXPECT_LT((head1 - head0).Length() + (tail1 - tail0).Length(), 1e-5f) << "the rest shape stays";
  // The matrices are compared byte by byte, so the smallest change counts as a turned pose; the
  // ends above show that the curve itself did not move.
  EXPECT_NE(std::memcmp(&before, &bone->localMatrix, sizeof before), 0) << "the pose turned";
}

// A two-bone arm: a root bone from (0,0) to (0,2), a child bone on to (0,4),
// a skinned capsule under the root around both, and a small lathe parented
// to the child bone beside its tip.
struct Arm {
  // The scene holds the items; these pointers serve just for the checks before the undo.
  CEditBone* root = nullptr;
  CEditBone* child = nullptr;
  CEditItem* skin = nullptr;
  CEditItem* rider = nullptr;
};

// Takes a point of the rest shape to where the pose shows it. The world matrix holds the pose,
// while GetEndPoints and the mesh's own vertices stay at rest.
CVec3 Posed(const CVec3& p, const D3DXMATRIX& world) {
  D3DXVECTOR3 v(p.x, p.y, p.z), out;
  D3DXVec3TransformCoord(&out, &v, &world);
  return CVec3(out.x, out.y, out.z);
}

TEST_F(TransformsOnSelections, WhilePosingChildBonesPartedItemsAndTheSkinFollowTheTurnedBone) {
  // The order matters: each create leaves its item selected, and SetParent applies to the selected
  // item, so the parent line has to follow its own create directly.
  const auto makeArm = [&] {
    Arm arm;
    std::vector<CVec3> line;
    // 21 points, 0.1 apart, from y = 0 to y = 2.
    for (int i = 0; i <= 20; ++i) line.emplace_back(0, 0.1f * i, 0);
    Stroke(line);
    Send("!Misc:Create:Bone");
    arm.root = dynamic_cast<CEditBone*>(scene.GetSelectedItem());
    // The same points two units higher give the child, from y = 2 to y = 4, so its head lies on
    // the root's tip.
    for (CVec3& p : line) p.y += 2;
    Stroke(line);
    Send("!Misc:Create:Bone");
    arm.child = dynamic_cast<CEditBone*>(scene.GetSelectedItem());
    Send("!Misc:SetParent:" + std::to_string(arm.root->GetId()));
    std::vector<CVec3> profile;
    // The radius goes from 0.02 at the ends to 0.62 in the middle, and the height from -0.3 to
    // 4.3, so the capsule reaches past both bones at either end.
    for (int i = 0; i <= 60; ++i)
      profile.emplace_back(0.02f + 0.6f * std::sin(3.14159265f * i / 60), -0.3f + 4.6f * i / 60, 0);
    Stroke(profile);
    Send("!Misc:Create:Lathe");
    arm.skin = scene.GetSelectedItem();
    Send("!Misc:SetParent:" + std::to_string(arm.root->GetId()));
    Send("!?SelectedMulti:SetTMF:4,1");
    std::vector<CVec3> small;
    // A thin profile between x = 1.5 and 1.8 at the height of 3 to 3.5, beside the child bone's
    // upper half, so a turn of that bone carries it visibly.
    for (int i = 0; i <= 30; ++i) small.emplace_back(1.5f + 0.3f * std::sin(3.14159265f * i / 30), 3 + 0.5f * i / 30, 0);
    Stroke(small);
    Send("!Misc:Create:Lathe");
    arm.rider = scene.GetSelectedItem();
    Send("!Misc:SetParent:" + std::to_string(arm.child->GetId()));
    return arm;
  };
  struct Case {
    const char* turned;
    bool rootTurns;  // the root's frame moves, and the whole arm with it
  };
  for (const Case c : {Case{"the child bone", false}, Case{"the root bone", true}}) {
    SCOPED_TRACE(c.turned);
    scene.DeleteAllItems();
    // The arm is built with posing off, so its parts take their rest shape from the strokes.
    misc.OptionBytes()[OPT_POSING] = 0;
    const Arm arm = makeArm();
    ASSERT_TRUE(arm.root && arm.child && arm.skin && arm.rider);
    auto* surface = dynamic_cast<CEditPure*>(arm.skin->GetMeshItem());
    ASSERT_NE(surface, nullptr);
    PureMesh* mesh = surface->GetMesh();
    // The skin's lowest and highest vertices: one on the root bone, one
    // past the child bone's tip.
    int low = 0, high = 0;
    // One pass finds both ends of the skin; the indices are used again below for the derived
    // positions and for the mesh after the undo.
    for (int i = 0; i < mesh->VertexCount(); ++i) {
      if (mesh->Vertex(i)->pos.y < mesh->Vertex(low)->pos.y) low = i;
      if (mesh->Vertex(i)->pos.y > mesh->Vertex(high)->pos.y) high = i;
    }
    // Stored by value, since the posed and restored meshes are compared with these two positions.
    const CVec3 lowRest = mesh->Vertex(low)->pos, highRest = mesh->Vertex(high)->pos;
    FrameAll();
    misc.ToggleOption(OPT_POSING);
    // The option is toggled rather than set, so this makes sure that it ended up on.
    ASSERT_TRUE(CMisc::Option(OPT_POSING));
    CEditBone* turned = c.rootTurns ? arm.root : arm.child;
    // Making the arm left the small lathe selected; the bone to be turned is chosen by its id.
    Send("!Scene:SelectItem:" + std::to_string(turned->GetId()));
    Use("ROTATE");
    Drag({Middle(), {120, 100}, {150, 100}});

    CVec3 head, tail;
    arm.child->GetEndPoints(head, tail);
    EXPECT_LT((tail - CVec3(0, 4, 0)).Length(), 1e-3f) << "the rest shape stays";
    // The rest tip (0, 4, 0) is carried through the bone's world matrix, which gives the point
    // that the pose shows.
    const CVec3 tip = Posed(tail, arm.child->worldMatrix);
    EXPECT_GT((tip - tail).Length(), 0.3f) << "the child bone's tip goes with the turn";
    // Two yes-or-no answers are compared: the child's head moves exactly when the root turns.
    // Turned by itself, the child swings about its head, which then stays where it was.
    EXPECT_EQ((Posed(head, arm.child->worldMatrix) - head).Length() > 1e-3f, c.rootTurns)
        << "the child bone turns about its head";
    // The lathe parented to the child bone rides along with it.
    const D3DXMATRIX& riderWorld = arm.rider->worldMatrix;
    const D3DXMATRIX& childWorld = arm.child->worldMatrix;
    // The lathe has no pose of its own, so its world matrix must be the bone's, bit for bit.
    EXPECT_EQ(std::memcmp(&riderWorld, &childWorld, sizeof riderWorld), 0);
    // The skin: the derived positions are the posed ones, the mesh's own
    // vertices stay at rest.
    ASSERT_GE(mesh->m_Derived.count, mesh->VertexCount());
    EXPECT_LT((mesh->Vertex(high)->pos - highRest).Length(), 1e-5f);
    EXPECT_GT((mesh->m_Derived[high].pos - highRest).Length(), 0.3f) << "the skin at the tip follows";
    // The same comparison as for the bone's head: the lowest vertex hangs on the root bone, so
    // turning the child alone must leave it at rest.
    EXPECT_EQ((mesh->m_Derived[low].pos - lowRest).Length() > 1e-3f, c.rootTurns)
        << "the skin on the root bone moves only with the root";
    // An undo puts the bone back, and the skin with it.
    Send("!Misc:Edit:Undo");
    CEditItem* skin = nullptr;
    // The skin is found again by its flag and not through arm.skin, so the check does not rely on
    // the undo keeping the same objects.
    for (CEditItem* item : scene.items)
      if (item->properties.flags & OPF_SKINNED) skin = item;
    ASSERT_NE(skin, nullptr);
    auto* restored = dynamic_cast<CEditPure*>(skin->GetMeshItem());
    ASSERT_NE(restored, nullptr);
    ASSERT_GE(restored->GetMesh()->m_Derived.count, restored->GetMesh()->VertexCount());
    EXPECT_LT((restored->GetMesh()->m_Derived[high].pos - highRest).Length(), 1e-4f)
        << "the skin went back with the bone";
    // Switches posing off again, as the next case builds its arm at rest.
    misc.ToggleOption(OPT_POSING);
  }
}

// After a move, turn or scale of a group, its box and its arrows enclose its
// members as they are drawn, the same as when every member is built afresh.
TEST_F(TransformsOnSelections, AfterATransformTheGroupsBoxAndArrowsFitItsMembers) {
  // The arrows are worked out only with the manipulator option on.
  misc.OptionBytes()[OPT_MANIPULATOR] = 1;
  for (const char* tool : {"MOVE", "ROTATE", "SCALE"}) {
    SCOPED_TRACE(tool);
    scene.DeleteAllItems();
    // The members are remembered before grouping, because afterwards the node is the selected
    // item.
    const std::vector<CEditItem*> members = MakeTwo();
    Send("!Misc:Group:Group");
    CEditItem* node = scene.GetSelectedItem();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->GetTypeName(), "Group");
    FrameAll();
    Use(tool);
    Drag({Middle(), {110, 95}, {125, 85}, {140, 80}});
    // The hover works out where the arrows stand after the drag; manipulator.centre would
    // otherwise still belong to an earlier moment.
    view->Hover(Middle());
    node->UpdateGroupBounds();
    // The box and the centre are copied before the members are built again below, so they show the
    // state the drag left.
    const std::vector<float> box(node->GetBounds(), node->GetBounds() + 6);
    const CVec3 arrows = manipulator.centre;
    // The lows start huge and the highs hugely negative, so the first member replaces all six
    // values.
    float fresh[6] = {1e30f, 1e30f, 1e30f, -1e30f, -1e30f, -1e30f};
    for (CEditItem* m : members) {
      // A full rebuild gives each member's true bounds, independent of what the transform did to
      // the stored ones.
      m->Rebuild(m, true);
      for (int k = 0; k < 3; ++k) {
        fresh[k] = std::min(fresh[k], m->GetBounds()[k]);
        fresh[k + 3] = std::max(fresh[k + 3], m->GetBounds()[k + 3]);
      }
    }
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(box[k], fresh[k], 1e-3f) << "box side " << k;
    EXPECT_LT((arrows - BoxCentre(fresh)).Length(), 1e-3f) << "the arrows stand in the middle of the members";
  }
}

TEST_F(TransformsOnSelections, AfterAnUndoTheArrowsStandAtTheItemAgain) {
  std::vector<SelectionCase> cases = SeveralItems();
  // The single lathe goes in front of the shared cases, so the plain situation is tried first.
  cases.insert(cases.begin(), SelectionCase{"one lathe", [](ToolsOnItems* t, std::vector<CEditItem*>& moving,
                                                          std::vector<CEditItem*>&) { moving = {t->MakeLathe()}; }});
  misc.OptionBytes()[OPT_MANIPULATOR] = 1;
  for (const SelectionCase& c : cases) {
    SCOPED_TRACE(c.what);
    scene.DeleteAllItems();
    std::vector<CEditItem*> moving, staying;
    c.make(this, moving, staying);
    FrameAll();
    std::vector<int32_t> selected;
    // Ids are kept rather than pointers, so the comparison after the undo holds even if the items
    // are new objects.
    for (CEditItem* item : scene.selection.Items()) selected.push_back(item->GetId());
    // The pivot before the move is where the arrows have to return to.
    const CVec3 pivot0 = scene.GetSelectedItem()->GetPivot();
    Use("MOVE");
    Drag({Middle(), {120, 90}, {140, 80}});
    view->Hover(Middle());
    // If the arrows had not left the pivot, the last check of the loop would pass without the undo
    // doing anything.
    ASSERT_GT((manipulator.centre - pivot0).Length(), 1e-3f) << "the arrows went with the item";
    Send("!Misc:Edit:Undo");
    std::vector<int32_t> after;
    for (CEditItem* item : scene.selection.Items()) after.push_back(item->GetId());
    EXPECT_EQ(after, selected) << "the undo keeps the selection";
    // The hover that follows picks at the pivot of the item moved back.
    view->Hover(Middle());
    EXPECT_LT((manipulator.centre - pivot0).Length(), 1e-4f);
  }
}

// ---- painting ----

class PaintOnItems : public ToolsOnItems {
 protected:
  // A texture of the item's diffuse layer, the whole texture its window.
  MemoryTexture* Texture(CEditItem* item, DWORD fill = 0xFF000000u) {
    // A texture of 64 by 64 texels with one level, so a texture coordinate times 64 is a texel.
    // The pointer stays usable until the library is reset.
    auto* texture = new MemoryTexture(64, 64, 1, fill);
    const int slot = RegisterTexture("items_paint.bmp", texture);
    texture->Release();  // the library keeps it
    CMaterial material;
    // The material is copied, changed in one slot and set again, so the rest of the item's look is
    // kept.
    item->CopyEffectiveMaterial(material);
    material.textureSlots[3] = slot;
    item->SetEffectiveMaterial(material, false);
    // Start 0, 0 and extent 1, 1: texture coordinates are used as they are, with no shift or
    // scaling.
    item->properties.params[8] = 0, item->properties.params[9] = 0;
    item->properties.params[10] = 1, item->properties.params[11] = 1;
    return texture;
  }
  void PaintColour(float r, float g, float b) {
    paint.paintColour[0] = r, paint.paintColour[1] = g, paint.paintColour[2] = b, paint.paintColour[3] = 1;
  }
};

TEST_F(PaintOnItems, PaintAndTheColourPickerWorkOnTheSurfaceOfEveryKindOfItem) {
  const std::vector<std::pair<const char*, std::function<CEditItem*()>>> kinds = {
      {"lathe", [this] { return MakeLathe(); }},
      {"line", [this] { return MakeLine(); }},
      {"loft", [this] { return MakeLoft(); }},
      {"cube", [this] { return MakeCube(); }},
      {"polygon mesh", [this] { return Convert("!Misc:Mesh:Convert"); }},
      {"adaptive mesh", [this] { return Convert("!Misc:Dyna:Convert"); }},
  };
  // A thin tube is aimed at along its curve; the other items fill the middle.
  auto aim = [this](const std::string& what, CEditItem* item) {
    // The solid items and the loft cover the middle of the framed view, but a tube around a bent
    // line may pass beside it.
    if (what != "line") return Middle();
    const CPolyLine& line = dynamic_cast<CEditPath*>(item->GetCurve(0))->points;
    return ScreenOf(line[line.GetCount() / 2]);
  };
  for (const auto& [what, make] : kinds) {
    SCOPED_TRACE(what);
    scene.DeleteAllItems();
    // The items are gone by now, so no material points at a slot of the library that is emptied
    // here.
    GetTextureLibrary().Reset();
    CEditItem* item = make();
    ASSERT_NE(item, nullptr);
    MemoryTexture* texture = Texture(item, 0xFFFFFFFFu);
    // The texel at the origin differs from the rest: a picker that reads it
    // gives black.
    for (int x = 0; x < 2; ++x) std::memset(texture->Texel(x, 0), 0, 4);
    FrameAll();
    // The colour starts black, so the white checked below can only have come from the texture.
    PaintColour(0, 0, 0);
    Use("DROPPER_COLOUR");
    // Counted after the item and its texture are in place, so their records do not enter into the
    // comparison.
    const int undoBefore = undo.GetCount();
    const POINT at = aim(what, item);
    Click(at);
    EXPECT_FLOAT_EQ(paint.paintColour[0], 1.0f) << "the colour under the mouse";
    EXPECT_FLOAT_EQ(paint.paintColour[1], 1.0f);
    EXPECT_EQ(undo.GetCount(), undoBefore) << "a look at the texture is nothing to undo";

    PaintColour(1, 0, 0);
    // PAINT starts from the same point that the picker has just proved to lie on the item.
    Use("PAINT");
    // A copy of the bytes, because the stroke writes into the texture in place.
    const std::vector<BYTE> before = texture->bytes;
    Drag({at, {at.x + 8, at.y}, {at.x + 16, at.y + 1}, {at.x + 24, at.y + 2}});
    EXPECT_NE(texture->bytes, before) << "the stroke painted";
    // The drag has three moves, yet the count goes up by one: the moves of a stroke share one
    // record.
    EXPECT_EQ(undo.GetCount(), undoBefore + 1) << "one record for the stroke";
  }
}

// Paint and Blur drags that paint nothing, one that misses the item and one
// made with a group selected, leave nothing to undo and the texture marked
// unchanged (a save writes no copy of it).
TEST_F(PaintOnItems, AStrokeThatPaintsNothingLeavesNoUndoAndNoChangedTexture) {
  struct Case {
    const char* what;
    const char* tool;
    bool group;
    std::vector<POINT> drag;
  };
  const Case cases[] = {
      {"a paint stroke beside the item", "PAINT", false, {{3, 3}, {9, 3}, {15, 4}}},
      {"a blur stroke beside the item", "SMOOTH_COL", false, {{3, 3}, {9, 3}, {15, 4}}},
      {"a paint stroke over a group", "PAINT", true, {Middle(), {110, 100}, {120, 101}}},
      {"a blur stroke over a group", "SMOOTH_COL", true, {Middle(), {110, 100}, {120, 101}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene.DeleteAllItems();
    GetTextureLibrary().Reset();
    CEditItem* item = MakeLathe();
    MemoryTexture* texture = Texture(item);
    // Every second texel of row 7 is white, so a blur that did reach the texture would change it.
    // On an even texture the check would prove nothing.
    for (int x = 0; x < 64; x += 2) std::memset(texture->Texel(x, 7), 0xFF, 3);  // something to blur
    const int slot = item->GetEffectiveMaterial()->textureSlots[3];
    if (c.group) {
      // The second lathe is selected when made, and adding the first gives the pair that the group
      // line needs.
      MakeLathe(2.5f);
      scene.AddToSelection(item);
      Send("!Misc:Group:Group");
      ASSERT_EQ(scene.GetSelectedItem()->GetTypeName(), "Group");
    }
    FrameAll();
    PaintColour(1, 0, 0);
    Use(c.tool);
    const std::vector<BYTE> before = texture->bytes;
    const int undoBefore = undo.GetCount();
    // Taken after the tool is chosen and before the button goes down, so just the stroke lies
    // between the two snapshots.
    const std::vector<uint8_t> model = SceneBytes();
    // Written out because the points are in a vector, which Drag does not take.
    gui.OnMouseDown(0, c.drag.front());
    for (size_t i = 1; i < c.drag.size(); ++i) gui.OnMouseMove(MK_LBUTTON, c.drag[i]);
    gui.OnMouseUp(0, c.drag.back());
    EXPECT_EQ(texture->bytes, before);
    EXPECT_EQ(undo.GetCount(), undoBefore) << "nothing painted, nothing to undo";
    // A changed texture would no longer go by the name of the file it came from.
    EXPECT_EQ(GetTextureLibrary().GetName(slot), "items_paint.bmp") << "the texture is not marked changed";
    // Compared inside EXPECT_TRUE so that a failure does not print the whole scene as bytes.
    EXPECT_TRUE(SceneBytes() == model) << "the model is unchanged";
  }
}

// In the texture map view the size tools drag out the brush in the map's
// own units: a drag across half the map gives a brush of half the texture.
TEST_F(PaintOnItems, InTheMapViewTheSizeToolsSizeTheirBrushes) {
  CEditItem* item = MakeLathe();
  Texture(item);
  CSMap2DView* map = Show(18)->AsMap2DView();
  ASSERT_NE(map, nullptr);
  const struct {
    const char* tool;
    int record;
  } rows[] = {{"PAINT_SIZE", 0}, {"SMOOTH_SIZE", 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tool);
    // Both tools start from a known small size, so the size found afterwards comes from this drag.
    paint.brushes[row.record].size = 3;
    const float other = paint.brushes[1 - row.record].size;
    Use(row.tool);
    float u0, v0, u1, v1;
    // The same two screen points are turned into map units by the view itself, so the check holds
    // at whatever zoom the map is shown.
    map->ScreenToMapUV(u0, v0, POINT{100, 100});
    map->ScreenToMapUV(u1, v1, POINT{140, 100});
    Drag({{100, 100}, {120, 100}, {140, 100}});
    // The radius dragged is the brush's half size, in texels of the 64 wide texture.
    EXPECT_NEAR(paint.brushes[row.record].size, 2 * std::fabs(u1 - u0) * 64, 0.5f);
    EXPECT_EQ(paint.brushes[1 - row.record].size, other) << "the other brush keeps its size";
  }
}

// A drag in the map view paints all along its path however few moves the
// mouse reported on the way: a fast hand gives a handful of samples far apart.
TEST_F(PaintOnItems, InTheMapViewAFastDragPaintsAllAlongItsPath) {
  CEditItem* item = MakeLathe();
  MemoryTexture* texture = Texture(item);
  CSMap2DView* map = Show(18)->AsMap2DView();
  ASSERT_NE(map, nullptr);
  // The screen points of u = 0.1 and u = 0.9 across the middle row.
  float u0, v0, u1, v1;
  // The left and right edges of the view give the range of u on screen; the map is shown without
  // distortion, so positions between them follow in proportion.
  map->ScreenToMapUV(u0, v0, POINT{0, kSide / 2});
  map->ScreenToMapUV(u1, v1, POINT{kSide, kSide / 2});
  ASSERT_GT(u1, u0);
  // The reverse of ScreenToMapUV along one row. If the edges were at u = -0.5 and 1.5, then u =
  // 0.1 would land on pixel 60 and u = 0.9 on pixel 140.
  auto screenX = [&](float u) { return static_cast<LONG>(std::lround((u - u0) / (u1 - u0) * kSide)); };
  const LONG from = screenX(0.1f), to = screenX(0.9f), y = kSide / 2;
  ASSERT_GT(to - from, 40) << "the map is too small on screen for the test";
  float u, v;
  map->ScreenToMapUV(u, v, POINT{from, y});
  // The texel row under the drag, kept within 0 to 63 so that an edge value cannot index past the
  // texture.
  const int row = std::clamp(static_cast<int>(v * 64), 0, 63);
  // From one single move over the whole way to 40 short ones; the painted row has to come out
  // complete in each case.
  for (int moves : {1, 2, 4, 10, 40}) {
    SCOPED_TRACE(std::to_string(moves) + " moves");
    // The texture is cleared for each pass, or paint from the pass before would hide a gap.
    std::memset(texture->bytes.data(), 0, texture->bytes.size());
    PaintColour(1, 0, 0);
    Use("PAINT");
    gui.OnMouseDown(0, POINT{from, y});
    // Whole-number steps between the ends; at i = moves the position is exactly the end point.
    for (int i = 1; i <= moves; ++i) gui.OnMouseMove(MK_LBUTTON, POINT{from + (to - from) * i / moves, y});
    gui.OnMouseUp(0, POINT{to, y});
    // Every texel of the row between the ends took paint.
    int unpainted = 0;
    // Texels 9 to 54, a little inside the ends of the drag at 0.1 and 0.9. Texels are stored blue,
    // green, red, alpha, so byte 2 is the red that was painted.
    for (int x = static_cast<int>(0.15f * 64); x <= static_cast<int>(0.85f * 64); ++x)
      unpainted += texture->Texel(x, row)[2] == 0;
    EXPECT_EQ(unpainted, 0) << "texels of the path left unpainted";
  }
}

TEST_F(PaintOnItems, InTheMapViewThePickerTakesTheTexelUnderTheMouseAndABlurClickPaintsNoColour) {
  CEditItem* item = MakeLathe();
  MemoryTexture* texture = Texture(item, 0xFFFFFFFFu);
  // Black on the left half, white on the right.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) std::memset(texture->Texel(x, y), 0, 3);
  CSMap2DView* map = Show(18)->AsMap2DView();
  ASSERT_NE(map, nullptr);
  // The picker and the brush work on the layer the map shows, and 3 is the slot that Texture
  // fills.
  ASSERT_EQ(map->layer, 3);
  Use("DROPPER_COLOUR");
  float u, v;
  map->ScreenToMapUV(u, v, POINT{150, 100});
  // The pixel must lie in the white half and clear of the edge at u = 0.5, or the colour expected
  // below would be wrong.
  ASSERT_GT(u, 0.55f);
  ASSERT_LT(u, 1.0f);
  PaintColour(0, 0, 0);
  Click(POINT{150, 100});
  EXPECT_FLOAT_EQ(paint.paintColour[0], 1.0f) << "white, not the black of the origin";

  // A blur at the edge mixes black and white; it never lays the paint colour.
  PaintColour(1, 0, 0);
  // With red as the paint colour, a blur that laid paint would show up as a difference between the
  // colour bytes.
  Use("SMOOTH_COL");
  const std::vector<BYTE> before = texture->bytes;
  Click(Middle());
  int mixed = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const BYTE* t = texture->Texel(x, y);
      // Blue and red stay equal in any mix of black and white; the red paint colour would make
      // them differ.
      EXPECT_EQ(t[0], t[2]) << "a colour at " << x << "," << y;
      // Counts the greys. The texture held just 0 and 255 before, so a value between them must
      // come from the blur.
      mixed += t[0] != 0 && t[0] != 255;
    }
  EXPECT_GT(mixed, 0) << "the click blurred";
  (void)before;
}

TEST_F(PaintOnItems, APaintSizeDragStoresNoUndoRecord) {
  CEditItem* item = MakeLathe();
  Texture(item);
  FrameAll();
  const int undoBefore = undo.GetCount();
  Use("PAINT_SIZE");
  // A tool that sizes the brush changes no item, so a 60 pixel drag must leave the undo list as
  // long as it was.
  Drag({Middle(), {130, 100}, {160, 100}});
  EXPECT_EQ(undo.GetCount(), undoBefore);
  EXPECT_GT(paint.brushes[0].size, 0.1f) << "the drag sized the brush";
}

// ---- other tools ----

TEST_F(ToolsOnItems, TheNodeToolStepsTheKindOfTheNodeUnderTheMouse) {
  MakeLine();
  // Gives the line a Bezier path and makes it the picked curve, which the node tools need.
  Send("!?SelectedObject:Curve:TestBezier");
  auto* bezier = dynamic_cast<CEditBezier*>(scene.GetSelectedCurve());
  ASSERT_NE(bezier, nullptr);
  FrameAll();
  const BYTE kind0 = bezier->path.segments[1].nodeKind;
  Use("NODE_TYPE");
  // The start of segment 1 is the joint between the first two segments, so the click lands on an
  // inner node and not on an end.
  Click(ScreenOf(bezier->path.segments[1].p[0]));
  // There are four kinds, and the step wraps: 0 becomes 1, and 3 becomes 0.
  EXPECT_EQ(bezier->path.segments[1].nodeKind, (kind0 + 1) % 4);
  EXPECT_EQ(bezier->path.segments[0].nodeKind, kNodeSmooth) << "only the node clicked";
}

// "Test Bezier" gives the lathe a second profile, the fixed half circle
// about the origin, and the surface is spanned over both profiles.
TEST_F(ToolsOnItems, TestBezierAddsTheFixedHalfCircleAsAFurtherProfile) {
  auto* lathe = dynamic_cast<CEditMultiLineBase*>(MakeLathe());
  ASSERT_NE(lathe, nullptr);
  // A copy of the points, to show later that the drawn profile was not touched.
  const std::vector<CVec3> profile = lathe->curves[0]->points.GetPoints();
  auto* surface = dynamic_cast<CEditPure*>(lathe->GetMeshItem());
  ASSERT_NE(surface, nullptr);
  // Distance from a point to the closest vertex of the surface as it is at the time of the call;
  // the mesh is fetched each time because the item may have been built again.
  const auto nearest = [&](const CVec3& p) {
    float best = 1e9f;
    PureMesh* mesh = surface->GetMesh();
    for (int i = 0; i < mesh->VertexCount(); ++i) best = std::min(best, (mesh->Vertex(i)->pos - p).Length());
    return best;
  };
  const CVec3 far(1, 0, 0);
  // The drawn profile passes x = 1.3 at this height, well away from (1, 0, 0). Without this check
  // the small distance at the end would not show a change.
  ASSERT_GT(nearest(far), 0.2f);
  Send("!?SelectedObject:Curve:TestBezier");
  ASSERT_EQ(lathe->GetCurveCount(), 2);
  EXPECT_EQ(lathe->curves[0]->points.GetPoints(), profile) << "the drawn profile stays";
  // The new curve is also the current one, at index 1.
  EXPECT_EQ(lathe->current, 1);
  CEditBezier* bezier = lathe->curves[1]->AsBezier();
  ASSERT_NE(bezier, nullptr);
  ASSERT_EQ(bezier->path.GetCount(), 2);
  // Two segments of four control points each. The second begins where the first ends, at (1, 0,
  // 0), and the whole runs from (0, 1, 0) to (0, -1, 0).
  const CVec3 nodes[2][4] = {{CVec3(0, 1, 0), CVec3(0.5f, 1, 0), CVec3(1, 0.5f, 0), CVec3(1, 0, 0)},
                             {CVec3(1, 0, 0), CVec3(1, -0.5f, 0), CVec3(0.5f, -1, 0), CVec3(0, -1, 0)}};
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(bezier->path.segments[s].nodeKind, kNodeSmooth);
    for (int k = 0; k < 4; ++k) EXPECT_LT((bezier->path.segments[s].p[k] - nodes[s][k]).Length(), 1e-6f);
  }
  // The new profile runs through the point exactly; the vertices lie at intervals along it, so a
  // small distance is allowed.
  EXPECT_LT(nearest(far), 0.08f) << "the surface runs through the new profile";
}

TEST_F(ToolsOnItems, ABezierStrokeFollowsTheBendsOfTheStroke) {
  misc.OptionBytes()[OPT_DRAW_BEZIER_PATH] = 1;
  // Framing comes first and the camera then stays, so the four strokes cover the same stretch of
  // the world.
  FrameAll();
  // A half circle drawn in the view: slowly (many samples), or quickly, when
  // the mouse reports only a few points of the way.
  struct Case {
    const char* tool;
    int samples;
  };
  for (const Case c : {Case{"CREATE_LINE", 24}, Case{"CREATE_LINE", 6}, Case{"CREATE_SKETCH", 24},
                       Case{"CREATE_SKETCH", 6}}) {
    SCOPED_TRACE(std::string(c.tool) + " " + std::to_string(c.samples));
    scene.DeleteAllItems();
    Use(c.tool);
    std::vector<POINT> arc;
    for (int i = 0; i <= c.samples; ++i) {
      // The angle runs from 0 to pi: the stroke starts at (30, 150), peaks at (100, 60) and ends
      // at (170, 150).
      const double a = 3.14159265 * i / c.samples;
      arc.push_back(POINT{static_cast<LONG>(100 - 70 * std::cos(a)), static_cast<LONG>(150 - 90 * std::sin(a))});
    }
    // The points are in a vector, so the drag is sent by hand.
    gui.OnMouseDown(0, arc.front());
    for (size_t i = 1; i < arc.size(); ++i) gui.OnMouseMove(MK_LBUTTON, arc[i]);
    gui.OnMouseUp(0, arc.back());
    ASSERT_EQ(scene.items.size(), 1u);
    auto* item = dynamic_cast<CEditMultiLineBase*>(scene.items.front());
    ASSERT_NE(item, nullptr);
    CEditBezier* bezier = item->curves[0]->AsBezier();
    ASSERT_NE(bezier, nullptr);
    EXPECT_GT(bezier->path.GetCount(), 1);
    // The stroke's top lies on the path, far from the chord between its ends.
    const CPolyLine& stroke = GetScratchCurve()->points;
    // Half of the length along the stroke, which on this symmetric arc is its top.
    const CVec3 top = stroke.PointAtLength(stroke.GetLength() / 2);
    float nearest = 1e9f;
    for (const CVec3& p : bezier->points.GetPoints()) nearest = std::min(nearest, (p - top).Length());
    const float chord = (stroke[stroke.GetCount() - 1] - stroke[0]).Length();
    // The top lies about 90 pixels from a chord of 140, so a path that cut straight across would
    // miss this limit of a twentieth of the chord by far.
    EXPECT_LT(nearest, 0.05f * chord);
    // A line's surface is built over the path at once.
    if (auto* surface = dynamic_cast<CEditPure*>(item->GetMeshItem())) {
      PureMesh* mesh = surface->GetMesh();
      float closest = 1e9f;
      for (int i = 0; i < mesh->VertexCount(); ++i) closest = std::min(closest, (mesh->Vertex(i)->pos - top).Length());
      EXPECT_LT(closest, 0.1f * chord) << "the surface runs along the path";
    } else {
      // Falling into this branch is allowed for the sketch alone; a line without a surface fails
      // here.
      EXPECT_STREQ(c.tool, "CREATE_SKETCH") << "only a sketch has no surface";
    }
  }
}

TEST_F(ToolsOnItems, AnAddedBezierCurveReshapesTheSurfaceAtOnce) {
  auto* lathe = dynamic_cast<CEditMultiLineBase*>(MakeLathe());
  ASSERT_NE(lathe, nullptr);
  FrameAll();
  auto* surface = dynamic_cast<CEditPure*>(lathe->GetMeshItem());
  ASSERT_NE(surface, nullptr);
  // Reads the vertices of the mesh as it is when called, so the same function serves before and
  // after the drag.
  const auto positions = [&] {
    std::vector<CVec3> out;
    PureMesh* mesh = surface->GetMesh();
    for (int i = 0; i < mesh->VertexCount(); ++i) out.push_back(mesh->Vertex(i)->pos);
    return out;
  };
  const std::vector<CVec3> before = positions();
  misc.OptionBytes()[OPT_DRAW_BEZIER_PATH] = 1;
  // The lathe is still selected, so the stroke goes to it as a further curve and makes no new
  // item.
  Use("DRAW_CURVE_NEW");
  Drag({{60, 40}, {50, 70}, {45, 100}, {50, 130}, {60, 160}});
  // Without a second curve the comparison of the positions would be about nothing, so the test
  // stops here.
  ASSERT_EQ(lathe->GetCurveCount(), 2);
  ASSERT_NE(lathe->curves[1]->AsBezier(), nullptr);
  // No idle pass is run before this: the surface has to be new as soon as the button comes up.
  EXPECT_NE(positions(), before) << "the surface spans the new curve too";
}

TEST_F(ToolsOnItems, ExtendingAPathRebuildsTheItemOnIt) {
  MakeLine();
  Send("!?SelectedObject:Curve:TestBezier");
  auto* bezier = dynamic_cast<CEditBezier*>(scene.GetSelectedCurve());
  ASSERT_NE(bezier, nullptr);
  FrameAll();
  const int segments = bezier->path.GetCount();
  // Taking the request here clears one left over from making the line, and the next statement
  // clears the item's own mark. What is found after the click then comes from the click.
  TakeSelectedItemRebuildRequest();
  scene.GetSelectedItem()->needsRebuild = 0;
  Use("ADD_NODE");
  // The last control point of the last segment is the end of the path; a click half a unit to the
  // right of it is open space, where the tool adds one segment.
  const CVec3 end = bezier->path.segments.back().p[3];
  Click(ScreenOf(end + CVec3(0.5f, 0, 0)));
  EXPECT_EQ(bezier->path.GetCount(), segments + 1);
  EXPECT_TRUE(TakeSelectedItemRebuildRequest()) << "the surface follows the path";
  EXPECT_NE(scene.GetSelectedItem()->needsRebuild, 0);
}

TEST_F(ToolsOnItems, FurtherLoftStrokesAddCurvesToTheLoft) {
  // The scene is empty, so the first stroke makes a loft; the later ones find it selected and add
  // to it.
  FrameAll();
  Use("CREATE_LOFT");
  // Three nearly level strokes at heights of about 60, 90 and 120 pixels.
  for (int k = 0; k < 3; ++k) Drag({{40, 60 + 30 * k}, {80, 62 + 30 * k}, {120, 60 + 30 * k}, {160, 63 + 30 * k}});
  ASSERT_EQ(scene.items.size(), 1u) << "one loft, not three ribbons";
  EXPECT_EQ(scene.items.front()->GetCurveCount(), 3);
  EXPECT_NE(GetToolTable()[ToolId("CREATE_LOFT")].HintText.find("Add Curve"), std::string::npos)
      << "the status bar says how";
}

// A short drag with the Line tool, in the 2-pixel steps of a slow mouse,
// builds a tube however short the line is against its radius, and keeps one
// when Radius A is raised far past the line's length.
TEST_F(ToolsOnItems, AShortLineDragBuildsATubeThatAWiderRadiusKeeps) {
  // Framing the empty scene gives the same camera to each length.
  FrameAll();
  Use("CREATE_LINE");
  for (int length : {8, 14, 30}) {
    SCOPED_TRACE(length);
    scene.DeleteAllItems();
    std::vector<POINT> points;
    // A length of 8 gives five points, x = 93, 95, 97, 99 and 101, close around the middle of the
    // view.
    for (int x = 0; x <= length; x += 2) points.push_back({LONG(93 + x), 100});
    gui.OnMouseDown(0, points.front());
    for (size_t i = 1; i < points.size(); ++i) gui.OnMouseMove(MK_LBUTTON, points[i]);
    gui.OnMouseUp(0, points.back());
    ASSERT_EQ(scene.items.size(), 1u);
    CEditItem* line = scene.items.front();
    EXPECT_EQ(line->properties.name, "Line");
    EXPECT_GT(line->GetTriangleCount(), 0) << "drawn";
    for (const char* radius : {"0.5", "5"}) {
      // Parameter 13 is Radius A. It is set while the tube exists, so the surface has to be built
      // again with the new radius.
      Send(std::string("!?SelectedMulti:SetOPF:13,") + radius);
      // The value is compared as text in the form that was sent, so 5 must read "5". This shows
      // that the wide radius was kept and not cut down.
      EXPECT_EQ(Num(line->properties.GetParam(13)), radius);
      EXPECT_GT(line->GetTriangleCount(), 0) << "Radius A " << radius;
    }
  }
}

TEST_F(ToolsOnItems, TheMirrorAndSmoothKeysReachTheirCommands) {
  CEditItem* item = MakeLathe();
  // Any tool will do that neither key selects; ORBIT also leaves the lathe alone.
  Use("ORBIT");
  const bool mirrored = item->TestFlag(kItemLocalMirror);
  // Down and up are both sent, so the key does not stay marked as held for the next one.
  gui.OnKeyDown('M', 1, 0);
  gui.OnKeyUp('M', 1, 0);
  EXPECT_NE(item->TestFlag(kItemLocalMirror), mirrored) << "M mirrors";
  EXPECT_EQ(tools.GetSelectedTool(), ToolId("ORBIT")) << "M selects no tool";
  // Counted after M, so a record of the mirroring does not add to the one expected for S.
  const int undoBefore = undo.GetCount();
  gui.OnKeyDown('S', 1, 0);
  gui.OnKeyUp('S', 1, 0);
  EXPECT_EQ(tools.GetSelectedTool(), ToolId("ORBIT")) << "S selects no tool";
  EXPECT_EQ(undo.GetCount(), undoBefore + 1) << "S smooths the curve, with its undo record";
}

TEST_F(ToolsOnItems, FramingFitsTheItemsInsideTheView) {
  MakeLathe(-3, 0);
  MakeLathe(2, 1.5f);
  // The cube is made last and is the selected item, so "Frame:Selected" concerns the cube alone.
  MakeCube();
  struct Area {
    int width, height;
  };
  // Square, twice as wide and twice as high: the framing has to fit the narrower side of the view
  // in each.
  for (Area area : {Area{kSide, kSide}, Area{2 * kSide, kSide}, Area{kSide, 2 * kSide}})
  for (const char* line : {"!Misc:Frame:All", "!Misc:Frame:Selected"}) {
    SCOPED_TRACE(std::string(line) + " in " + std::to_string(area.width) + " x " + std::to_string(area.height));
    SetArea(area.width, area.height);
    // The zoom is spoiled before each line, so a framing that did nothing would leave the corners
    // outside.
    view->camera.zoom = 0.05f;  // far too close
    Send(line);
    view->UpdateCamera();
    bool selectedOnly = std::string(line).find("Selected") != std::string::npos;
    for (CEditItem* item : scene.items) {
      if (selectedOnly && !item->IsSelected()) continue;
      const float* b = item->GetBounds();
      for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the number pick the low or high side of x, y and z. Corner 5 is
        // binary 101: highest x, lowest y, highest z, that is b[3], b[1] and b[5].
        const POINT p = ScreenOf(CVec3(b[corner & 1 ? 3 : 0], b[corner & 2 ? 4 : 1], b[corner & 4 ? 5 : 2]));
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, area.width);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, area.height);
      }
    }
  }
}

TEST_F(ToolsOnItems, AHoverAfterAPickWithoutGizmoRepaintsOnce) {
  // The flag is set by hand, as a pick would leave it. There is no gizmo in the empty scene, and
  // the hover must clear the flag all the same, or the view would ask for a repaint again and
  // again.
  ManipulatorChanged() = true;
  view->Hover(Middle());
  EXPECT_FALSE(ManipulatorChanged()) << "the hover took the flag";
}

TEST_F(ToolsOnItems, TheBrushRingDrawsTheFalloffOfTheBrushInUse) {
  MakeLathe();
  FrameAll();
  Use("ADD");
  // A reference to the brush of the chosen tool, so the values set here are the ones the drawing
  // reads.
  BrushRecord& brush = paint.CurrentBrush();
  brush.intensity = 0.3f;
  brush.shape = 0.8f;
  // The falloff tables are filled with other values first; otherwise finding 0.3 and 0.8 in them
  // would not show that the drawing refreshed them.
  SetBrushFalloff(1, 0.5f);
  view->Hover(Middle());
  // The hover has to place the cursor in this view, as the ring is drawn for the view the cursor
  // is in.
  ASSERT_EQ(GetWarpCursor()->view, view);
  DrawBrushCursors(view);
  EXPECT_FLOAT_EQ(GetBrushFalloffTables().cachedIntensity, 0.3f);
  EXPECT_FLOAT_EQ(GetBrushFalloffTables().cachedShape, 0.8f);
}

// ---- soft move and rotate, and the vertex-pick masks ----

class SoftAndMaskTools : public ToolsOnItems {
 protected:
  // Where the view's ray through the point meets the item's surface.
  bool SurfaceAt(CEditItem* item, POINT p, CVec3& hit) {
    // The matrices are refreshed first so that the ray belongs to the present framing.
    view->UpdateCamera();
    SRay ray;
    CEditPure* mesh = SurfaceMeshOf(item);
    // The order of the conditions counts: an item without a surface answers false before anything
    // is picked, and PickRay runs only with a ray that has been filled in.
    return mesh && view->camera.ScreenToRay(p, ray) && mesh->PickRay(ray.origin, ray.dir, &hit, nullptr, nullptr);
  }
  // The world point under the screen point on the plane the drags use.
  CVec3 PlanePoint(POINT p) {
    CVec3 out;
    // The difference of two such points is the way a drag goes in the world, which the soft move
    // tests compare with how the vertices went.
    view->camera.ScreenToWorld(out, p, true, nullptr);
    return out;
  }
  static std::vector<CVec3> Positions(PureMesh* mesh) {
    std::vector<CVec3> out;
    for (int32_t i = 0; i < mesh->VertexCount(); ++i) out.push_back(mesh->Vertex(i)->pos);
    return out;
  }
  static std::vector<float> Masks(PureMesh* mesh) {
    std::vector<float> out;
    for (int32_t i = 0; i < mesh->VertexCount(); ++i) out.push_back(mesh->Vertex(i)->mask);
    return out;
  }
  // The vertex the mask tools start from for a click at p.
  int32_t PickedVertex(CEditItem* item, POINT p) {
    CVec3 hit;
    // A ray that misses the surface gives -1, so the callers check for that before they use the
    // number as an index.
    if (!SurfaceAt(item, p, hit)) return -1;
    return CEditPure::GetMesh(item)->NearestVertex(hit);
  }
};

TEST_F(SoftAndMaskTools, SoftMoveAndRotateTakeTheSurfaceUnderTheMouseWithinTheBrush) {
  const std::vector<std::pair<const char*, const char*>> meshes = {{"polygon mesh", "!Misc:Mesh:Convert"},
                                                                   {"adaptive mesh", "!Misc:Dyna:Convert"}};
  for (const char* tool : {"WIDGIT_EDIT", "WIDGIT_ROTATE"})
    for (const auto& [what, line] : meshes) {
      SCOPED_TRACE(std::string(tool) + " on a " + what);
      scene.DeleteAllItems();
      CEditItem* item = Convert(line);
      PureMesh* mesh = CEditPure::GetMesh(item);
      ASSERT_NE(mesh, nullptr);
      FrameAll();
      CVec3 centre;
      // The point is taken before the drag, while it still lies on the untouched surface;
      // distances to the brush centre are measured from it.
      ASSERT_TRUE(SurfaceAt(item, Middle(), centre));
      const std::vector<CVec3> before = Positions(mesh);
      const float brush = GetWarpCursorSize();
      const POINT end{Middle().x + 30, Middle().y};
      Use(tool);
      Drag({Middle(), {Middle().x + 10, Middle().y}, {Middle().x + 20, Middle().y}, end});
      const std::vector<CVec3> after = Positions(mesh);
      // The vertices are compared by number, which makes sense only if the tool neither added nor
      // removed any.
      ASSERT_EQ(after.size(), before.size());
      std::vector<CVec3> moves;
      for (size_t i = 0; i < before.size(); ++i) {
        const CVec3 d = after[i] - before[i];
        // Less than this counts as standing still and is left out of the list of moves.
        if (d.Length() < 1e-6f) continue;
        moves.push_back(d);
        // The distance is taken before the drag, because that decides whether the brush reached
        // the vertex. The extra 0.1 percent covers rounding at the rim.
        EXPECT_LT((before[i] - centre).Length(), brush * 1.001f) << "vertex " << i << " lies outside the brush";
      }
      ASSERT_GT(moves.size(), 2u) << "the surface under the mouse follows";
      if (std::string(tool) == "WIDGIT_EDIT") {
        // Everything moves the mouse's way, the more the nearer the point
        // under the mouse; the vertex there takes a good share of the drag.
        const CVec3 drag = PlanePoint(end) - PlanePoint(Middle());
        // The drag as a unit vector; a dot product with it gives how far a vertex went in the
        // mouse's direction.
        const CVec3 way = drag * (1.0f / drag.Length());
        const int32_t v = mesh->NearestVertex(centre);
        // The vertex closest to the mouse must cover more than 30 percent of the way.
        EXPECT_GT(Dot(after[v] - before[v], way), 0.3f * drag.Length());
        for (size_t i = 0; i < before.size(); ++i) {
          const CVec3 di = after[i] - before[i];
          // What is left after taking away the part along the drag is movement to the side, and
          // there should be none.
          EXPECT_LT((di - way * Dot(di, way)).Length(), 1e-4f) << "vertex " << i << " moves along the drag";
          // Each pair of vertices is compared. Those whose distances to the centre differ by less
          // than 0.02 are skipped, since rounding may decide between them.
          for (size_t j = 0; j < before.size(); ++j)
            if ((before[i] - centre).Length() + 0.02f < (before[j] - centre).Length())
              EXPECT_GE(Dot(di, way) + 1e-5f, Dot(after[j] - before[j], way)) << i << " is nearer than " << j;
        }
      } else {
        // A turn about the view direction: the points move across it, in
        // directions that differ around the centre.
        float least = 1;
        for (const CVec3& m : moves) {
          // The view looks along z, so a turn about that direction keeps z; the limit grows with
          // the length of the move to allow for a small tilt.
          EXPECT_LT(std::fabs(m.z), 1e-3f + 0.05f * m.Length());
          // This is the cosine of the angle between two moves. Below 0 they are more than 90
          // degrees apart, which a plain shift cannot give.
          for (const CVec3& n : moves) least = std::min(least, Dot(m, n) / (m.Length() * n.Length()));
        }
        EXPECT_LT(least, 0.0f) << "points on either side of the centre turn opposite ways";
      }
    }
}

TEST_F(SoftAndMaskTools, SoftMoveOnAPickedCurvePullsItsNearestNode) {
  CEditItem* lathe = MakeLathe();
  FrameAll();
  // A reference to the live curve, while the list named before below is a copy; their difference
  // is what the drag did.
  const CPolyLine& line = dynamic_cast<CEditPath*>(lathe->GetCurve(0))->points;
  const int n = line.GetCount();
  Use("SELECT");
  // SELECT picks the curve under the mouse. With a curve picked, the soft move works on its nodes
  // and not on the surface.
  Click(ScreenOf(line[n / 2]));
  ASSERT_NE(scene.GetSelectedCurve(), nullptr) << "the click picks the curve";
  const std::vector<CVec3> before = line.GetPoints();
  const float* b = lathe->GetBounds();
  // The six numbers are copied, because the rebuild writes new ones into the item's array.
  const std::vector<float> bounds0(b, b + 6);
  const POINT start = ScreenOf(line[n / 2]), end{start.x + 30, start.y};
  Use("WIDGIT_EDIT");
  Drag({start, {start.x + 15, start.y}, end});
  ASSERT_EQ(line.GetCount(), n);
  const CVec3 drag = PlanePoint(end) - PlanePoint(start);
  const CVec3 d = line[n / 2] - before[n / 2];
  // Both sides are products with the drag, so this says that the node went more than half of the
  // way in the drag's direction.
  EXPECT_GT(Dot(d, drag), 0.5f * Dot(drag, drag)) << "the node under the mouse follows it";
  IdlePass();
  const float* b1 = lathe->GetBounds();
  EXPECT_NE(std::vector<float>(b1, b1 + 6), bounds0) << "the surface is built again on the moved curve";
}

TEST_F(SoftAndMaskTools, TheVertexPickMasksWorkOnPolygonAndAdaptiveMeshes) {
  // One row per mask tool, with its own check of the vertices after the click. The plain distance
  // mask is passed along for the tool that is judged against it.
  struct MaskCase {
    const char* tool;
    // Checks the mask the click left; picked is the vertex under the click.
    std::function<void(PureMesh*, int32_t picked, const std::vector<float>& plainDistanceMask)> check;
  };
  const MaskCase cases[] = {
      {"MASK_DIST",
       [](PureMesh* mesh, int32_t v, const std::vector<float>&) {
         const std::vector<float> m = Masks(mesh);
         EXPECT_FLOAT_EQ(m[v], 1.0f) << "full at the click";
         EXPECT_FLOAT_EQ(*std::min_element(m.begin(), m.end()), 0.0f) << "empty at the farthest point";
         // Nearer points (in space, on this smooth surface) hold more mask.
         int32_t nearest = -1, farthest = -1;
         // The nearest vertex other than the clicked one and the farthest are found in one pass,
         // by straight distance.
         float dn = 1e9f, df = 0;
         for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
           const float d = (mesh->Vertex(i)->pos - mesh->Vertex(v)->pos).Length();
           if (i != v && d < dn) dn = d, nearest = i;
           if (d > df) df = d, farthest = i;
         }
         EXPECT_GT(m[nearest], m[farthest]);
       }},
      {"MASK_ANGLE",
       [](PureMesh* mesh, int32_t v, const std::vector<float>&) {
         // Each point holds as much mask as it faces the way the clicked one does.
         const CVec3 n = mesh->Vertex(v)->normal;
         int32_t wrong = -1;
         // The loop ends at the first mismatch, so a failure names one vertex and does not print
         // thousands.
         for (int32_t i = 0; i < mesh->VertexCount() && wrong < 0; ++i)
           if (std::fabs(mesh->Vertex(i)->mask - std::clamp(0.5f + 0.5f * Dot(mesh->Vertex(i)->normal, n), 0.0f, 1.0f)) >
               1e-5f)
             wrong = i;
         EXPECT_EQ(wrong, -1) << "the first vertex whose mask does not follow its facing";
         const std::vector<float> m = Masks(mesh);
         EXPECT_LT(*std::min_element(m.begin(), m.end()), 0.1f) << "the far side faces away";
       }},
      {"MASK_ANGLEDIST",
       [](PureMesh* mesh, int32_t v, const std::vector<float>& plain) {
         const std::vector<float> m = Masks(mesh);
         EXPECT_FLOAT_EQ(m[v], 1.0f);
         // The two masks are compared by their sums: where the surface turns away the mask falls
         // off sooner, so the total must be under 90 percent of the plain one.
         float sum = 0, plainSum = 0;
         for (size_t i = 0; i < m.size(); ++i) sum += m[i], plainSum += plain[i];
         EXPECT_LT(sum, 0.9f * plainSum) << "the turned-away parts slow the spread";
       }},
  };
  const std::vector<std::pair<const char*, const char*>> meshes = {{"polygon mesh", "!Misc:Mesh:Convert"},
                                                                   {"adaptive mesh", "!Misc:Dyna:Convert"}};
  for (const MaskCase& c : cases)
    for (const auto& [what, line] : meshes) {
      SCOPED_TRACE(std::string(c.tool) + " on a " + what);
      scene.DeleteAllItems();
      CEditItem* item = Convert(line);
      PureMesh* mesh = CEditPure::GetMesh(item);
      ASSERT_NE(mesh, nullptr);
      FrameAll();
      // Found before the tool runs, by the same ray and nearest vertex as the click will use.
      const int32_t v = PickedVertex(item, Middle());
      ASSERT_GE(v, 0);
      // The plain distance mask from the same click, for comparison.
      Use("MASK_DIST");
      // This mask is still on the mesh when the tool under test clicks. The exact values checked
      // for MASK_ANGLE therefore also show that the tool replaces a mask and does not add to it.
      Click(Middle());
      const std::vector<float> plain = Masks(mesh);
      Use(c.tool);
      Click(Middle());
      EXPECT_TRUE(mesh->m_MaskActive);
      c.check(mesh, v, plain);
    }
}

TEST_F(SoftAndMaskTools, MaskLimitCutsTheMaskAtTheClickedWeight) {
  for (const char* line : {"!Misc:Mesh:Convert", "!Misc:Dyna:Convert"}) {
    SCOPED_TRACE(line);
    scene.DeleteAllItems();
    CEditItem* item = Convert(line);
    PureMesh* mesh = CEditPure::GetMesh(item);
    ASSERT_NE(mesh, nullptr);
    FrameAll();
    Use("MASK_DIST");
    Click(Middle());
    const std::vector<float> before = Masks(mesh);
    // A click beside the first one, where the mask is partial.
    const POINT beside{Middle().x + 25, Middle().y};
    // The vertex under the second click decides the weight at which the mask is cut.
    const int32_t u = PickedVertex(item, beside);
    ASSERT_GE(u, 0);
    const float t = before[u];
    // The weight must lie clearly between 0 and 1: near 0 hardly anything would be cut, and near 1
    // the division by 1 - t below would blow up rounding errors.
    ASSERT_GT(t, 0.05f);
    ASSERT_LT(t, 0.95f);
    Use("MASK_LIMIT");
    Click(beside);
    // What held no more than the clicked weight is freed; the rest spans 0 to 1 again.
    int32_t wrong = -1;
    for (int32_t i = 0; i < mesh->VertexCount() && wrong < 0; ++i) {
      // With t = 0.4 a mask of 0.3 becomes 0, 0.7 becomes 0.5, and 1 stays 1.
      const float want = before[i] <= t ? 0.0f : (before[i] - t) / (1 - t);
      if (std::fabs(mesh->Vertex(i)->mask - want) > 1e-5f) wrong = i;
    }
    EXPECT_EQ(wrong, -1) << "the first vertex whose mask was not cut at " << t;
  }
}

// ---- status hints ----

// While posing no curve can be picked: a curve tool chosen then acts as
// Select, and the status hint says why. The Mask hint tells what the painted
// part does.
// A surface tool on a cube first makes it an adaptive mesh: the first undo
// takes back the stroke and leaves the mesh, the second gives the cube back.
// No undo step is spent on nothing.
TEST_F(ToolsOnItems, ASurfaceStrokeOnAnItemNotYetAMeshUndoesStrokeFirstThenTheConversion) {
  // Three kinds of surface change, the mask, the vertex colour and the shape, since each must keep
  // its own undo record apart from the conversion's.
  for (const char* tool : {"MASK", "SURF_PAINT", "ADD"}) {
    SCOPED_TRACE(tool);
    scene.DeleteAllItems();
    MakeCube();
    FrameAll();
    Use(tool);
    // Counted after the tool is chosen and before the drag, so the cube's own records are outside
    // the difference.
    const int undoBefore = undo.GetCount();
    Drag({Middle(), {Middle().x + 6, Middle().y}, {Middle().x + 12, Middle().y + 1}, {Middle().x + 18, Middle().y + 1}});
    ASSERT_TRUE(scene.SelectedItemIsMesh());
    // Exactly two: fewer would join the stroke with the conversion, and more would make one undo
    // step do nothing.
    EXPECT_EQ(undo.GetCount(), undoBefore + 2) << "the conversion and the stroke";
    Send("!Misc:Edit:Undo");
    ASSERT_NE(scene.GetSelectedItem(), nullptr);
    EXPECT_TRUE(scene.SelectedItemIsMesh()) << "the first undo takes back the stroke only";
    Send("!Misc:Edit:Undo");
    // The selection must survive the undo too, as the next line asks about the selected item.
    ASSERT_NE(scene.GetSelectedItem(), nullptr);
    EXPECT_FALSE(scene.SelectedItemIsMesh()) << "the second gives the cube back";
  }
}

TEST_F(ToolsOnItems, TheHintSaysWhyACurveToolSelectsWhilePosingAndWhatTheMaskDoes) {
  MakeLine();
  Send("!?SelectedObject:Curve:TestBezier");
  FrameAll();
  Use("EDIT_BEZIER");
  std::string title, hint;
  FormatMouseHint(title, hint);
  // rfind with position 0 can match only at the start, so this tests what the title begins with.
  EXPECT_EQ(title.rfind("Edit Bezier - ", 0), 0u) << title;
  EXPECT_EQ(title.find("Posing"), std::string::npos) << title;
  // Toggled here and again further down; the lines between run with posing on while EDIT_BEZIER
  // stays the chosen tool.
  misc.ToggleOption(OPT_POSING);
  ASSERT_TRUE(IsPosingOn());
  // The chosen tool is unchanged, but the one in effect is SELECT. The title still names the
  // chosen tool and adds the reason.
  ASSERT_EQ(tools.GetCurrentTool(), ToolId("SELECT")) << "no curve is picked while posing";
  FormatMouseHint(title, hint);
  EXPECT_EQ(title.rfind("Edit Bezier - Posing is on", 0), 0u) << title;
  misc.ToggleOption(OPT_POSING);
  // This form takes the row directly, so the hint can be read without choosing MASK.
  FormatMouseHint(ToolId("MASK"), true, title, hint);
  EXPECT_EQ(title.find("protect"), std::string::npos) << title;
}

// ---- every row over every kind of item ----

struct KindMaker {
  // The name appears in the message of a failed cell.
  const char* name;
  std::function<void(ToolsOnItems*)> make;
};

// What a drag of a row leaves: the model, the textures, or nothing of either.
struct DragResult {
  // Both stay false when the drag left everything as it was, which the table writes as a dash.
  bool model = false, texture = false;
};

class EveryTool : public ToolsOnItems {
 protected:
  // Runs one cell of the table: clear everything, make the item, give it a texture, bring it to
  // the state the tool expects, take snapshots, drag, and compare. Picking a curve and converting
  // to a mesh come before the snapshots, so they do not count as the tool's work.
  DragResult DragRow(int row, const KindMaker& kind) {
    // No brush picture, whatever an earlier test loaded: a person starts without one.
    CustomBrush& brush = GetCustomBrush();
    for (CImageF* map : {&brush.source, &brush.gradient, &brush.derivatives, &brush.detailRequest,
                         &brush.detailContrast, &brush.detailMeasure, &brush.gravity})
      map->Free();
    brush.textureSlot = -1;
    GetWarpCursor()->size = 0.5f;  // the sculpt brush's size at start
    scene.DeleteAllItems();
    GetTextureLibrary().Reset();
    // The makers and the click that picks a curve need the select tool; the row under test is
    // chosen only after them.
    tools.SelectTool(ToolId("SELECT"));
    kind.make(this);
    std::vector<MemoryTexture*> textures;
    // Each item gets a texture of its own, named by its number, so the loop at the end can tell a
    // change in any of them.
    for (CEditItem* item : scene.items) {
      auto* texture = new MemoryTexture(32, 32, 1, 0xFF808080u);
      for (int y = 0; y < 32; ++y)  // a fine checker: something to blur everywhere
        for (int x = 0; x < 32; ++x)
          if ((x / 2 + y / 2) % 2) std::memset(texture->Texel(x, y), 0xFF, 3);
      const int slot = RegisterTexture("table_" + std::to_string(textures.size()) + ".bmp", texture);
      texture->Release();
      CMaterial material;
      item->CopyEffectiveMaterial(material);
      material.textureSlots[3] = slot;
      item->SetEffectiveMaterial(material, false);
      textures.push_back(texture);
    }
    FrameAll();
    const CToolDesc& desc = GetToolTable()[row];
    // The curve tools work on the curve the user picked first: a Bezier
    // path when the item holds one, else its first curve.
    if (desc.Flags & (kTfNeedCurve | kTfBezier | kTfNeedCurveOrMesh))
      if (CEditItem* item = scene.GetSelectedItem(); item && item->GetCurveCount() > 0) {
        CEditPath* path = dynamic_cast<CEditPath*>(item->GetCurve(0));
        // Looks through all curves; a Bezier path replaces the first curve as the one to click,
        // and with several the last one is taken.
        for (int c = 0; c < item->GetCurveCount(); ++c)
          if (auto* bezier = dynamic_cast<CEditBezier*>(item->GetCurve(c))) path = bezier;
        if (path) {
          const CPolyLine& line = path->points;
          // An empty line has no middle point, so it is left out. The click falls on the curve's
          // middle point as the view shows it.
          if (line.GetCount() > 0) Click(ScreenOf(line[line.GetCount() / 2]));
        }
      }
    // A sculpt tool first turns an item that is no mesh into an adaptive
    // mesh: the brush's own change is measured against that conversion.
    if (CEditItem* selected = scene.GetSelectedItem();
        selected && (((desc.Flags & kTfDyna) && !selected->AsDyna()) ||
                     ((desc.Flags & (kTf3DWarp | kTf3DWarpAtVert)) && !scene.SelectedItemIsMesh())))
      Send("!Misc:Dyna:Convert");
    // The Bezier tools take hold of a node of the path.
    POINT start = Middle();
    if (desc.Flags & kTfBezier)
      if (auto* bezier = dynamic_cast<CEditBezier*>(scene.GetSelectedCurve()); bezier && bezier->path.GetCount() > 1)
        start = ScreenOf(bezier->path.segments[1].p[0]);
    std::vector<std::vector<BYTE>> pixels;
    for (MemoryTexture* t : textures) pixels.push_back(t->bytes);
    // From here to the drag nothing but the choice of the tool may happen, or its effect would be
    // counted as the drag's.
    const std::vector<uint8_t> before = SceneBytes();
    tools.SelectTool(row);
    // Four moves, 34 pixels to the right and 9 up, all given relative to the start.
    Drag({start, {start.x + 6, start.y - 3}, {start.x + 14, start.y - 6}, {start.x + 24, start.y - 8},
          {start.x + 34, start.y - 9}});
    DragResult result;
    result.model = SceneBytes() != before;
    // One changed texture among several is enough.
    for (size_t i = 0; i < textures.size(); ++i) result.texture |= textures[i]->bytes != pixels[i];
    return result;
  }
};

TEST_F(EveryTool, EachRowChangesEachKindOfItemOrSaysWhyNot) {
  // The order of this list is the order of the columns in the outcome texts below; a kind added
  // here needs a further entry in each of them.
  const KindMaker kinds[] = {
      {"lathe", [](ToolsOnItems* t) { t->MakeLathe(); }},
      {"line", [](ToolsOnItems* t) { t->MakeLine(); }},
      {"loft", [](ToolsOnItems* t) { t->MakeLoft(); }},
      {"primitive", [](ToolsOnItems* t) { t->MakeCube(); }},
      {"polygon mesh", [](ToolsOnItems* t) { t->Convert("!Misc:Mesh:Convert"); }},
      {"adaptive mesh", [](ToolsOnItems* t) { t->Convert("!Misc:Dyna:Convert"); }},
      {"group of two",
       [](ToolsOnItems* t) {
         t->MakeTwo();
         t->Send("!Misc:Group:Group");
       }},
      {"two selected", [](ToolsOnItems* t) { t->MakeTwo(); }},
      {"bezier line",
       [](ToolsOnItems* t) {
         t->MakeLine();
         t->Send("!?SelectedObject:Curve:TestBezier");
       }},
  };
  // Per row, for the kinds above in order (a sculpt row measured against the
  // item turned into an adaptive mesh alone): M the model changed, T the
  // item's texture changed, - nothing changed, for the reason given.
  struct Expected {
    // One row of the table: the outcome holds one entry per kind, separated by single spaces, and
    // the reason is printed when a dash was expected but something changed.
    const char* tool;
    const char* outcome;
    const char* whyNothing;
  };
  // The order of these rows does not matter, as each is looked up by its ToolID. Adjusting an
  // outcome means stating a new behaviour of the tool.
  const Expected table[] = {
      {"SELECT", "- - - - - - - - -", "selects; the model is the same"},
      {"SELECT_RECT", "- - - - M M - - -", "curve items, groups and selections: no surface points to mark"},
      {"SELECT_LOOP", "- - - - M M - - -", "curve items, groups and selections: no surface points to mark"},
      {"CREATE_LATHE", "M M M M M M M M M", ""},
      {"CREATE_LINE", "M M M M M M M M M", ""},
      {"CREATE_BLOB", "M M M M M M M M M", ""},
      {"CREATE_SLAB", "M M M M M M M M M", ""},
      {"CREATE_LOFT", "M M M M M M M M M", ""},
      {"CREATE_CUBE", "M M M M M M M M M", ""},
      {"CREATE_CYLINDER", "M M M M M M M M M", ""},
      {"CREATE_SPHERE", "M M M M M M M M M", ""},
      {"CREATE_BONE", "M M M M M M M M M", ""},
      {"CREATE_SKETCH", "M M M M M M M M M", ""},
      {"CREATE_ACTION", "M M M M M M M M M", ""},
      {"DRAW_CURVE_NEW", "M - M - - - - M -", "a line holds one curve; primitives and meshes hold no curves; a group node holds none"},
      {"DRAW_RE_CURVE", "M M M - - - - M -", "primitives, meshes and a group node: no curve to redraw"},
      {"DET_RE_CURVE", "M M M - - - - M -", "primitives, meshes and a group node: no curve to redraw"},
      {"TRIM_CURVE", "M M - - - - - - -", "loft and two selected: the click in the view's middle is off the picked curve; no curve elsewhere"},
      {"RULER_STRAIGHT_LINE", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_SEMI_CIRCLE", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_SEMI_ELLIPSE", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_CIRCLE_ARC", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_ELLIPSE_ARC", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_BEZIER_CURVE", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_SMOOTH", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_MAGNET", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_FAIR", "M M - - - - - M -", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"EDIT_BEZIER", "- - - - - - - - M", "only the Bezier line holds a Bezier path"},
      {"ADD_NODE", "- - - - - - - - M", "only the Bezier line holds a Bezier path"},
      {"REMOVE_NODE", "- - - - - - - - M", "only the Bezier line holds a Bezier path"},
      {"SPLIT_PATH", "- - - - - - - - M", "only the Bezier line holds a Bezier path"},
      {"NODE_TYPE", "- - - - - - - - M", "only the Bezier line holds a Bezier path"},
      {"MOVE", "M M M M M M M M M", ""},
      {"ROTATE", "M M M M M M M M M", ""},
      {"SCALE", "M M M M M M M M M", ""},
      {"WIDGIT_EDIT", "M M M - M M - M -", "a primitive and a group node hold neither a curve nor a mesh: the tool falls back to selecting"},
      {"WIDGIT_ROTATE", "M M M - M M - M -", "a primitive and a group node hold neither a curve nor a mesh: the tool falls back to selecting"},
      {"PAINT", "MT MT MT MT MT MT - MT MT", "a group node has no surface to paint"},
      {"SMOOTH_COL", "MT MT MT MT MT MT - MT MT", "a group node has no surface to blur"},
      {"DROPPER_COLOUR", "- - - - - - - - -", "takes the paint colour; changes no model"},
      {"PAN", "- - - - - - - - -", "moves the view"},
      {"ORBIT", "- - - - - - - - -", "turns the view"},
      {"ZOOM", "- - - - - - - - -", "zooms the view"},
      {"LOCATE", "- - - - - - - - -", "places a backdrop; none is loaded"},
      {"BRUSH4", "- - - - - - - - -", "no custom brush image is loaded: nothing to stamp"},
      {"ADD", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"SUB", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"CLAY", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"GROOVE", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"STEP", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"MASK", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"UNMASK", "- - - - - - - - -", "no item carries a mask to wipe"},
      {"SURF_PAINT", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"SURF_SMOOTH", "M M M - M M - - M", "a primitive's mesh carries no vertex colours to smudge; a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"TUBE", "M M M M M M - M M", "a group node is not sculpted"},
      {"SMOOTH", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"POLISH", "M M - M M M - - M", "the loft is a flat sheet: nothing to polish; a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"SIZE", "- - - - - - - - -", "sizes the brush"},
      {"PAINT_SIZE", "- - - - - - - - -", "sizes the paint brush"},
      {"SMOOTH_SIZE", "- - - - - - - - -", "sizes the blur brush"},
      {"PINCH", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"INFLATE", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"DEFLATE", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"FLATTENLOCAL", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"FLATTEN", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"NOISE", "M M M M M M - - M", "a group node is not sculpted; two selected: the drag starts in the gap between the items"},
      {"MASK_DIST", "M M M M M M - M M", "a group node is not sculpted"},
      {"MASK_ANGLEDIST", "M M M M M M - M M", "a group node is not sculpted"},
      {"MASK_ANGLE", "M M M M M M - M M", "a group node is not sculpted"},
      {"MASK_LIMIT", "- - - - - - - - -", "no item carries a mask yet: limiting an empty mask leaves it empty"},
  };
  std::set<std::string> seen;
  for (const Expected& e : table) {
    const int row = ToolId(e.tool);
    seen.insert(e.tool);
    std::vector<std::string> outcome;
    // Cuts the text at the spaces. For "M - M" the pieces start at 0, 2 and 4; no space follows
    // the last, so it runs to the end and the next start, 6, ends the loop.
    for (size_t at = 0, next; at < std::strlen(e.outcome); at = next + 1) {
      next = std::string(e.outcome).find(' ', at);
      if (next == std::string::npos) next = std::strlen(e.outcome);
      outcome.push_back(std::string(e.outcome).substr(at, next - at));
    }
    // Checked before the inner loop, which uses the same number for the outcome and for the kind.
    ASSERT_EQ(outcome.size(), std::size(kinds)) << e.tool;
    for (size_t k = 0; k < outcome.size(); ++k) {
      // Each cell starts from an empty scene, so the cells do not influence one another.
      const DragResult r = DragRow(row, kinds[k]);
      // Builds M, T, MT or a dash, the same notation as the table.
      const std::string got = std::string(r.model ? "M" : "") + (r.texture ? "T" : "") + (r.model || r.texture ? "" : "-");
      EXPECT_EQ(got, outcome[k]) << e.tool << " over " << kinds[k].name << (outcome[k] == "-" ? ": " : "")
                                 << (outcome[k] == "-" ? e.whyNothing : "");
    }
  }
  // The other direction: each row of the tool table that has a ToolID must be listed above, so a
  // new tool fails here until its outcomes are written down.
  for (int row = 0; row < kToolCount; ++row)
    if (!GetToolTable()[row].ToolID.empty()) EXPECT_TRUE(seen.count(GetToolTable()[row].ToolID)) << "row " << row;
}

}  // namespace
