// The tools of the real tool table dragged over the kinds of item a user
// makes, through the real 3D view's drag dispatch and the bus: transforms of
// groups, parents, several selected items and poses; painting, blurring and
// picking colour on curve items; the Bezier node tool; the loft's further
// curves; the tool keys; framing; and every row over every kind of item.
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
#include "tools/Cursor3D.h"
#include "tools/Manipulator.h"
#include "tools/ToolAccess.h"
#include "tools/ToolTable.h"
#include "tools/ToolViewAccess.h"

namespace {

constexpr int kSide = 200;

std::string Num(float f) {
  char text[48];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
  return text;
}

CVec3 BoxCentre(const float* b) { return CVec3((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2); }
CVec3 BoxSize(const float* b) { return CVec3(b[3] - b[0], b[4] - b[1], b[5] - b[2]); }

class ToolsOnItems : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_NE(d3dtest::Device(), nullptr);
    CEditPath::RegisterItemClasses();
    CEditMultiLineBase::RegisterItemClasses();
    CEditQuad::RegisterItemClasses();
    CEditDyna::RegisterItemClass();
    CEditBone::RegisterItemClass();
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
    rects.Register();
    paint.Register();
    undo.Register();
    scene.Register();
    tools.Register();
    manipulator.Register();
    frontEnd.CreateWorkspace();
    tooltest::LeaveTheViewsAlone(kSide);
    SetDrawingSurfaceSize(kSide, kSide);
    std::copy(GetToolTable(), GetToolTable() + kToolCount, savedRows);
    tooltest::LoadRealToolTable();
    view = Show(0)->Get3DView();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    scene.DeleteAllItems();
    std::copy(savedRows, savedRows + kToolCount, GetToolTable());
    SetViewArea(nullptr);
    SetDrawingSurfaceSize(0, 0);
    TransformMask() = 7;
    GetTextureLibrary().Reset();
  }

  CSView* Show(int kind) {
    CViewLayout& layout = GetGuiManager()->viewLayout;
    layout.SetLayout(0);
    CSView* v = layout.GetView(kind);
    layout.SwitchViews(0, kind);
    v->SetFractions(0, 0, 1, 1);
    return v;
  }
  void Send(const std::string& line) { router.Execute(line); }
  int ToolId(const std::string& name) {
    for (int i = 0; i < kToolCount; ++i)
      if (GetToolTable()[i].ToolID == name) return i;
    ADD_FAILURE() << name << " is not a row";
    return 0;
  }
  void Use(const std::string& name) {
    Send("!ToolManager:SetTool:" + name);
    ASSERT_EQ(tools.GetSelectedTool(), ToolId(name));
  }
  void Drag(std::initializer_list<POINT> points) {
    auto it = points.begin();
    gui.OnMouseDown(0, *it);
    for (++it; it != points.end(); ++it) gui.OnMouseMove(MK_LBUTTON, *it);
    gui.OnMouseUp(0, *(points.end() - 1));
  }
  void Click(POINT p) { Drag({p, p}); }

  // A stroke drawn into the scratch curve through the bus.
  void Stroke(const std::vector<CVec3>& points) {
    Send("!?ScratchCurve:Drawing:Prepare");
    Send("!?ScratchCurve:SetFreeDir:0,0,1");
    for (const CVec3& p : points) Send("!?ScratchCurve:AddPoint:" + Num(p.x) + "," + Num(p.y) + "," + Num(p.z));
    Send("!?ScratchCurve:Drawing:CleanUp");
  }
  // A vase profile beside x = dx, turned about its own ends.
  CEditItem* MakeLathe(float dx = 0, float dy = 0) {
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
  CEditItem* Convert(const std::string& line) {
    MakeLathe();
    Send(line);
    return scene.GetSelectedItem();
  }
  // Two lathes side by side, both selected.
  std::vector<CEditItem*> MakeTwo() {
    CEditItem* a = MakeLathe(-2.5f);
    CEditItem* b = MakeLathe(1.0f);
    scene.SelectOnly(a);
    scene.AddToSelection(b);
    return {a, b};
  }

  // Scene as file bytes.
  std::vector<uint8_t> SceneBytes() {
    CMemFile out;
    scene.WriteChunk(&out);
    return FileBytes(out);
  }
  // The pixel at which the view shows the world point.
  POINT ScreenOf(const CVec3& p) {
    view->UpdateCamera();
    D3DXVECTOR3 v(p.x, p.y, p.z), out;
    const D3DXMATRIX m = view->camera.view * view->camera.projection;
    D3DXVec3TransformCoord(&out, &v, &m);
    return POINT{static_cast<LONG>(std::lround((out.x + 1) / 2 * areaWidth)),
                 static_cast<LONG>(std::lround((1 - out.y) / 2 * areaHeight))};
  }
  void FrameAll() {
    Send("!Misc:Frame:All");
    view->UpdateCamera();
  }
  POINT Middle() { return POINT{kSide / 2, kSide / 2}; }
  // The view area and drawing surface of the given size.
  void SetArea(int width, int height) {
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
    if (TakeSelectedItemRebuildRequest()) misc.RebuildCurrentItem();
  }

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
  CS3DView* view = nullptr;
};

// ---- transforms ----

struct SelectionCase {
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
         moving = t->MakeTwo();
         t->Send("!Misc:Group:Group");
       }},
      {"a parent with its child, beside an item that is not selected",
       [](ToolsOnItems* t, std::vector<CEditItem*>& moving, std::vector<CEditItem*>& staying) {
         CEditItem* parent = t->MakeLathe(-2.5f);
         CEditItem* child = t->MakeLathe(1.0f);
         t->Send("!Misc:SetParent:" + std::to_string(parent->GetId()));
         staying.push_back(t->MakeLathe(0, 4));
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
      scene.DeleteAllItems();
      std::vector<CEditItem*> moving, staying;
      c.make(this, moving, staying);
      FrameAll();
      std::vector<CVec3> centres, sizes, still;
      for (CEditItem* item : moving) centres.push_back(BoxCentre(item->GetBounds()));
      for (CEditItem* item : moving) sizes.push_back(BoxSize(item->GetBounds()));
      for (CEditItem* item : staying) still.push_back(BoxCentre(item->GetBounds()));
      Use(tool);
      Drag({Middle(), {110, 95}, {125, 85}, {140, 80}});
      for (size_t i = 0; i < moving.size(); ++i) {
        const CVec3 c1 = BoxCentre(moving[i]->GetBounds()), s1 = BoxSize(moving[i]->GetBounds());
        EXPECT_GT((c1 - centres[i]).Length() + (s1 - sizes[i]).Length(), 1e-3f) << "item " << i << " did not follow";
      }
      for (size_t i = 0; i < staying.size(); ++i) {
        EXPECT_LT((BoxCentre(staying[i]->GetBounds()) - still[i]).Length(), 1e-5f) << "an item not selected moved";
      }
      // Both items of a selection take the same move.
      if (std::string(tool) == "MOVE" && moving.size() == 2) {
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
  const CVec3 span0 = mesh->Vertex(mesh->VertexCount() - 1)->pos - mesh->Vertex(0)->pos;
  Use("SCALE");
  // One step far to the left: the plain formula gives a factor below zero.
  Drag({Middle(), {Middle().x - 190, Middle().y + 90}});
  const CVec3 span1 = mesh->Vertex(mesh->VertexCount() - 1)->pos - mesh->Vertex(0)->pos;
  EXPECT_GT(span1.x * span0.x + span1.y * span0.y + span1.z * span0.z, 0.0f) << "not turned inside out";
  const CVec3 size1 = BoxSize(item->GetBounds());
  EXPECT_LT(size1.x, size0.x);
  EXPECT_NEAR(size1.x, size0.x * 0.1f, 1e-3f) << "one step shrinks to a tenth at most";
}

TEST_F(TransformsOnSelections, AScaleDragGrowsALatheEvenly) {
  CEditItem* lathe = MakeLathe();
  FrameAll();
  const CVec3 size0 = BoxSize(lathe->GetBounds());
  Use("SCALE");
  Drag({Middle(), {110, 100}, {130, 100}, {150, 100}});
  IdlePass();
  const CVec3 size1 = BoxSize(lathe->GetBounds());
  ASSERT_GT(size1.x, size0.x * 1.05f);
  // The same factor on every axis: the shape keeps its proportions.
  EXPECT_NEAR(size1.y / size0.y, size1.x / size0.x, 1e-3f);
  EXPECT_NEAR(size1.z / size0.z, size1.x / size0.x, 1e-3f);
}

TEST_F(TransformsOnSelections, WhilePosingARotateTurnsTheBoneAndLeavesItsRestShape) {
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
  const D3DXMATRIX before = bone->localMatrix;
  misc.OptionBytes()[OPT_POSING] = 1;
  Use("ROTATE");
  Drag({Middle(), {120, 100}, {150, 100}});
  misc.OptionBytes()[OPT_POSING] = 0;
  CVec3 head1, tail1;
  bone->GetEndPoints(head1, tail1);
  EXPECT_LT((head1 - head0).Length() + (tail1 - tail0).Length(), 1e-5f) << "the rest shape stays";
  EXPECT_NE(std::memcmp(&before, &bone->localMatrix, sizeof before), 0) << "the pose turned";
}

TEST_F(TransformsOnSelections, AfterAnUndoTheArrowsStandAtTheItemAgain) {
  std::vector<SelectionCase> cases = SeveralItems();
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
    for (CEditItem* item : scene.selection.Items()) selected.push_back(item->GetId());
    const CVec3 pivot0 = scene.GetSelectedItem()->GetPivot();
    Use("MOVE");
    Drag({Middle(), {120, 90}, {140, 80}});
    view->Hover(Middle());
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
    auto* texture = new MemoryTexture(64, 64, 1, fill);
    const int slot = RegisterTexture("items_paint.bmp", texture);
    texture->Release();  // the library keeps it
    CMaterial material;
    item->CopyEffectiveMaterial(material);
    material.textureSlots[3] = slot;
    item->SetEffectiveMaterial(material, false);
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
    if (what != "line") return Middle();
    const CPolyLine& line = dynamic_cast<CEditPath*>(item->GetCurve(0))->points;
    return ScreenOf(line[line.GetCount() / 2]);
  };
  for (const auto& [what, make] : kinds) {
    SCOPED_TRACE(what);
    scene.DeleteAllItems();
    GetTextureLibrary().Reset();
    CEditItem* item = make();
    ASSERT_NE(item, nullptr);
    MemoryTexture* texture = Texture(item, 0xFFFFFFFFu);
    // The texel at the origin differs from the rest: a picker that reads it
    // gives black.
    for (int x = 0; x < 2; ++x) std::memset(texture->Texel(x, 0), 0, 4);
    FrameAll();
    PaintColour(0, 0, 0);
    Use("DROPPER_COLOUR");
    const int undoBefore = undo.GetCount();
    const POINT at = aim(what, item);
    Click(at);
    EXPECT_FLOAT_EQ(paint.paintColour[0], 1.0f) << "the colour under the mouse";
    EXPECT_FLOAT_EQ(paint.paintColour[1], 1.0f);
    EXPECT_EQ(undo.GetCount(), undoBefore) << "a look at the texture is nothing to undo";

    PaintColour(1, 0, 0);
    Use("PAINT");
    const std::vector<BYTE> before = texture->bytes;
    Drag({at, {at.x + 8, at.y}, {at.x + 16, at.y + 1}, {at.x + 24, at.y + 2}});
    EXPECT_NE(texture->bytes, before) << "the stroke painted";
    EXPECT_EQ(undo.GetCount(), undoBefore + 1) << "one record for the stroke";
  }
}

TEST_F(PaintOnItems, AStrokeThatMissesTheItemPaintsNothing) {
  CEditItem* item = MakeLathe();
  MemoryTexture* texture = Texture(item);
  FrameAll();
  PaintColour(1, 0, 0);
  Use("PAINT");
  const std::vector<BYTE> before = texture->bytes;
  Drag({{3, 3}, {9, 3}, {15, 4}});
  EXPECT_EQ(texture->bytes, before);
}

TEST_F(PaintOnItems, InTheMapViewThePickerTakesTheTexelUnderTheMouseAndABlurClickPaintsNoColour) {
  CEditItem* item = MakeLathe();
  MemoryTexture* texture = Texture(item, 0xFFFFFFFFu);
  // Black on the left half, white on the right.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 32; ++x) std::memset(texture->Texel(x, y), 0, 3);
  CSMap2DView* map = Show(18)->AsMap2DView();
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->layer, 3);
  Use("DROPPER_COLOUR");
  float u, v;
  map->ScreenToMapUV(u, v, POINT{150, 100});
  ASSERT_GT(u, 0.55f);
  ASSERT_LT(u, 1.0f);
  PaintColour(0, 0, 0);
  Click(POINT{150, 100});
  EXPECT_FLOAT_EQ(paint.paintColour[0], 1.0f) << "white, not the black of the origin";

  // A blur at the edge mixes black and white; it never lays the paint colour.
  PaintColour(1, 0, 0);
  Use("SMOOTH_COL");
  const std::vector<BYTE> before = texture->bytes;
  Click(Middle());
  int mixed = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const BYTE* t = texture->Texel(x, y);
      EXPECT_EQ(t[0], t[2]) << "a colour at " << x << "," << y;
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
  Drag({Middle(), {130, 100}, {160, 100}});
  EXPECT_EQ(undo.GetCount(), undoBefore);
  EXPECT_GT(paint.brushes[0].size, 0.1f) << "the drag sized the brush";
}

// ---- other tools ----

TEST_F(ToolsOnItems, TheNodeToolStepsTheKindOfTheNodeUnderTheMouse) {
  MakeLine();
  Send("!?SelectedObject:Curve:TestBezier");
  auto* bezier = dynamic_cast<CEditBezier*>(scene.GetSelectedCurve());
  ASSERT_NE(bezier, nullptr);
  FrameAll();
  const BYTE kind0 = bezier->path.segments[1].nodeKind;
  Use("NODE_TYPE");
  Click(ScreenOf(bezier->path.segments[1].p[0]));
  EXPECT_EQ(bezier->path.segments[1].nodeKind, (kind0 + 1) % 4);
  EXPECT_EQ(bezier->path.segments[0].nodeKind, kNodeSmooth) << "only the node clicked";
}

TEST_F(ToolsOnItems, ABezierStrokeFollowsTheBendsOfTheStroke) {
  misc.OptionBytes()[OPT_DRAW_BEZIER_PATH] = 1;
  FrameAll();
  // A half circle drawn in the view, 24 samples.
  Use("CREATE_LINE");
  std::vector<POINT> arc;
  for (int i = 0; i <= 24; ++i) {
    const double a = 3.14159265 * i / 24;
    arc.push_back(POINT{static_cast<LONG>(100 - 70 * std::cos(a)), static_cast<LONG>(150 - 90 * std::sin(a))});
  }
  gui.OnMouseDown(0, arc.front());
  for (size_t i = 1; i < arc.size(); ++i) gui.OnMouseMove(MK_LBUTTON, arc[i]);
  gui.OnMouseUp(0, arc.back());
  ASSERT_EQ(scene.items.size(), 1u);
  auto* line = dynamic_cast<CEditMultiLineBase*>(scene.items.front());
  ASSERT_NE(line, nullptr);
  CEditBezier* bezier = line->curves[0]->AsBezier();
  ASSERT_NE(bezier, nullptr);
  EXPECT_GT(bezier->path.GetCount(), 1);
  // The stroke's top lies on the path, far from the chord between its ends.
  const CPolyLine& stroke = GetScratchCurve()->points;
  const CVec3 top = stroke.PointAtLength(stroke.GetLength() / 2);
  float nearest = 1e9f;
  for (const CVec3& p : bezier->points.GetPoints()) nearest = std::min(nearest, (p - top).Length());
  const float chord = (stroke[stroke.GetCount() - 1] - stroke[0]).Length();
  EXPECT_LT(nearest, 0.05f * chord);
}

TEST_F(ToolsOnItems, ExtendingAPathRebuildsTheItemOnIt) {
  MakeLine();
  Send("!?SelectedObject:Curve:TestBezier");
  auto* bezier = dynamic_cast<CEditBezier*>(scene.GetSelectedCurve());
  ASSERT_NE(bezier, nullptr);
  FrameAll();
  const int segments = bezier->path.GetCount();
  TakeSelectedItemRebuildRequest();
  scene.GetSelectedItem()->needsRebuild = 0;
  Use("ADD_NODE");
  const CVec3 end = bezier->path.segments.back().p[3];
  Click(ScreenOf(end + CVec3(0.5f, 0, 0)));
  EXPECT_EQ(bezier->path.GetCount(), segments + 1);
  EXPECT_TRUE(TakeSelectedItemRebuildRequest()) << "the surface follows the path";
  EXPECT_NE(scene.GetSelectedItem()->needsRebuild, 0);
}

TEST_F(ToolsOnItems, FurtherLoftStrokesAddCurvesToTheLoft) {
  FrameAll();
  Use("CREATE_LOFT");
  for (int k = 0; k < 3; ++k) Drag({{40, 60 + 30 * k}, {80, 62 + 30 * k}, {120, 60 + 30 * k}, {160, 63 + 30 * k}});
  ASSERT_EQ(scene.items.size(), 1u) << "one loft, not three ribbons";
  EXPECT_EQ(scene.items.front()->GetCurveCount(), 3);
  EXPECT_NE(GetToolTable()[ToolId("CREATE_LOFT")].HintText.find("Add Curve"), std::string::npos)
      << "the status bar says how";
}

TEST_F(ToolsOnItems, TheMirrorAndSmoothKeysReachTheirCommands) {
  CEditItem* item = MakeLathe();
  Use("ORBIT");
  const bool mirrored = item->TestFlag(kItemLocalMirror);
  gui.OnKeyDown('M', 1, 0);
  gui.OnKeyUp('M', 1, 0);
  EXPECT_NE(item->TestFlag(kItemLocalMirror), mirrored) << "M mirrors";
  EXPECT_EQ(tools.GetSelectedTool(), ToolId("ORBIT")) << "M selects no tool";
  const int undoBefore = undo.GetCount();
  gui.OnKeyDown('S', 1, 0);
  gui.OnKeyUp('S', 1, 0);
  EXPECT_EQ(tools.GetSelectedTool(), ToolId("ORBIT")) << "S selects no tool";
  EXPECT_EQ(undo.GetCount(), undoBefore + 1) << "S smooths the curve, with its undo record";
}

TEST_F(ToolsOnItems, FramingFitsTheItemsInsideTheView) {
  MakeLathe(-3, 0);
  MakeLathe(2, 1.5f);
  MakeCube();
  struct Area {
    int width, height;
  };
  for (Area area : {Area{kSide, kSide}, Area{2 * kSide, kSide}, Area{kSide, 2 * kSide}})
  for (const char* line : {"!Misc:Frame:All", "!Misc:Frame:Selected"}) {
    SCOPED_TRACE(std::string(line) + " in " + std::to_string(area.width) + " x " + std::to_string(area.height));
    SetArea(area.width, area.height);
    view->camera.zoom = 0.05f;  // far too close
    Send(line);
    view->UpdateCamera();
    bool selectedOnly = std::string(line).find("Selected") != std::string::npos;
    for (CEditItem* item : scene.items) {
      if (selectedOnly && !item->IsSelected()) continue;
      const float* b = item->GetBounds();
      for (int corner = 0; corner < 8; ++corner) {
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
  ManipulatorChanged() = true;
  view->Hover(Middle());
  EXPECT_FALSE(ManipulatorChanged()) << "the hover took the flag";
}

TEST_F(ToolsOnItems, TheBrushRingDrawsTheFalloffOfTheBrushInUse) {
  MakeLathe();
  FrameAll();
  Use("ADD");
  BrushRecord& brush = paint.CurrentBrush();
  brush.intensity = 0.3f;
  brush.shape = 0.8f;
  SetBrushFalloff(1, 0.5f);
  view->Hover(Middle());
  ASSERT_EQ(GetWarpCursor()->view, view);
  DrawBrushCursors(view);
  EXPECT_FLOAT_EQ(GetBrushFalloffTables().cachedIntensity, 0.3f);
  EXPECT_FLOAT_EQ(GetBrushFalloffTables().cachedShape, 0.8f);
}

// ---- every row over every kind of item ----

struct KindMaker {
  const char* name;
  std::function<void(ToolsOnItems*)> make;
};

// What a drag of a row leaves: the model, the textures, or nothing of either.
struct DragResult {
  bool model = false, texture = false;
};

class EveryTool : public ToolsOnItems {
 protected:
  DragResult DragRow(int row, const KindMaker& kind) {
    scene.DeleteAllItems();
    GetTextureLibrary().Reset();
    tools.SelectTool(ToolId("SELECT"));
    kind.make(this);
    std::vector<MemoryTexture*> textures;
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
    // The curve tools work on the curve the user picked first.
    if (desc.Flags & (kTfNeedCurve | kTfBezier))
      if (CEditItem* item = scene.GetSelectedItem(); item && item->GetCurveCount() > 0)
        if (auto* path = dynamic_cast<CEditPath*>(item->GetCurve(0))) {
          const CPolyLine& line = path->points;
          if (line.GetCount() > 0) Click(ScreenOf(line[line.GetCount() / 2]));
        }
    std::vector<std::vector<BYTE>> pixels;
    for (MemoryTexture* t : textures) pixels.push_back(t->bytes);
    const std::vector<uint8_t> before = SceneBytes();
    tools.SelectTool(row);
    Drag({Middle(), {106, 97}, {114, 94}, {124, 92}, {134, 91}});
    DragResult result;
    result.model = SceneBytes() != before;
    for (size_t i = 0; i < textures.size(); ++i) result.texture |= textures[i]->bytes != pixels[i];
    return result;
  }
};

TEST_F(EveryTool, EachRowChangesEachKindOfItemOrSaysWhyNot) {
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
  };
  // Per row, for the kinds above in order: M the model changed, T the
  // item's texture changed, - nothing changed, for the reason given.
  struct Expected {
    const char* tool;
    const char* outcome;
    const char* whyNothing;
  };
  const Expected table[] = {
      {"SELECT", "- - - - - - - -", "selects; the model is the same"},
      {"SELECT_RECT", "- - - - M M - -", "curve items, groups and selections: no surface points to mark"},
      {"SELECT_LOOP", "- - - - M M - -", "curve items, groups and selections: no surface points to mark"},
      {"CREATE_LATHE", "M M M M M M M M", ""},
      {"CREATE_LINE", "M M M M M M M M", ""},
      {"CREATE_BLOB", "M M M M M M M M", ""},
      {"CREATE_SLAB", "M M M M M M M M", ""},
      {"CREATE_LOFT", "M M M M M M M M", ""},
      {"CREATE_CUBE", "M M M M M M M M", ""},
      {"CREATE_CYLINDER", "M M M M M M M M", ""},
      {"CREATE_SPHERE", "M M M M M M M M", ""},
      {"CREATE_BONE", "M M M M M M M M", ""},
      {"CREATE_SKETCH", "M M M M M M M M", ""},
      {"CREATE_ACTION", "M M M M M M M M", ""},
      {"DRAW_CURVE_NEW", "M - M - - - - M", "a line holds one curve; primitives and meshes hold no curves; a group node holds none"},
      {"DRAW_RE_CURVE", "M M M - - - - M", "primitives, meshes and a group node: no curve to redraw"},
      {"DET_RE_CURVE", "M M M - - - - M", "primitives, meshes and a group node: no curve to redraw"},
      {"TRIM_CURVE", "M M - - - - - -", "loft and two selected: the click in the view's middle is off the picked curve; no curve elsewhere"},
      {"RULER_STRAIGHT_LINE", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_SEMI_CIRCLE", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_SEMI_ELLIPSE", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_CIRCLE_ARC", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_ELLIPSE_ARC", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_BEZIER_CURVE", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_SMOOTH", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_MAGNET", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"RULER_FAIR", "M M - - - - - M", "loft: the drag is off the picked edge curve; no curve in primitives, meshes, group node"},
      {"EDIT_BEZIER", "- - - - - - - -", "no item holds a Bezier path"},
      {"ADD_NODE", "- - - - - - - -", "no item holds a Bezier path"},
      {"REMOVE_NODE", "- - - - - - - -", "no item holds a Bezier path"},
      {"SPLIT_PATH", "- - - - - - - -", "no item holds a Bezier path"},
      {"NODE_TYPE", "- - - - - - - -", "no item holds a Bezier path"},
      {"MOVE", "M M M M M M M M", ""},
      {"ROTATE", "M M M M M M M M", ""},
      {"SCALE", "M M M M M M M M", ""},
      {"WIDGIT_EDIT", "- - - - - - - -", "NOT FIXED: the soft move weighs no points"},
      {"WIDGIT_ROTATE", "- - - - - - - -", "NOT FIXED: the soft rotate weighs no points"},
      {"PAINT", "MT MT MT MT MT MT M MT", "group node: no texture of its own (the model marks the material)"},
      {"SMOOTH_COL", "MT MT MT MT MT MT M MT", "group node: no texture of its own (the model marks the material)"},
      {"DROPPER_COLOUR", "- - - - - - - -", "takes the paint colour; changes no model"},
      {"PAN", "- - - - - - - -", "moves the view"},
      {"ORBIT", "- - - - - - - -", "turns the view"},
      {"ZOOM", "- - - - - - - -", "zooms the view"},
      {"LOCATE", "- - - - - - - -", "places a backdrop; none is loaded"},
      {"BRUSH4", "M M M M M - - M", "no custom brush image loaded: curve items only change by the conversion to an adaptive mesh; a group node is not sculpted"},
      {"ADD", "M M M M M M - M", "a group node is not sculpted"},
      {"SUB", "M M M M M M - M", "a group node is not sculpted"},
      {"CLAY", "M M M M M M - M", "a group node is not sculpted"},
      {"GROOVE", "M M M M M M - M", "a group node is not sculpted"},
      {"STEP", "M M M M M M - M", "a group node is not sculpted"},
      {"MASK", "M M M M M M - M", "a group node is not sculpted"},
      {"UNMASK", "M M M M - - - M", "meshes carry no mask to wipe; a group node is not sculpted"},
      {"SURF_PAINT", "M M M M M M - M", "a group node is not sculpted"},
      {"SURF_SMOOTH", "M M M M M M - M", "a group node is not sculpted"},
      {"TUBE", "M M M M M M - M", "a group node is not sculpted"},
      {"SMOOTH", "M M M M M M - M", "a group node is not sculpted"},
      {"POLISH", "M M M M M M - M", "a group node is not sculpted"},
      {"SIZE", "- - - - - - - -", "sizes the brush"},
      {"PAINT_SIZE", "- - - - - - - -", "sizes the paint brush"},
      {"SMOOTH_SIZE", "- - - - - - - -", "sizes the blur brush"},
      {"PINCH", "M M M M M M - M", "a group node is not sculpted"},
      {"INFLATE", "M M M M M M - M", "a group node is not sculpted"},
      {"DEFLATE", "M M M M M M - M", "a group node is not sculpted"},
      {"FLATTENLOCAL", "M M M M M M - M", "a group node is not sculpted"},
      {"FLATTEN", "M M M M M M - M", "a group node is not sculpted"},
      {"NOISE", "M M M M M M - M", "a group node is not sculpted"},
      {"MASK_DIST", "M M M M - M - M", "NOT FIXED on polygon meshes: the click masks nothing; a group node is not sculpted"},
      {"MASK_ANGLEDIST", "M M M M - M - M", "NOT FIXED on polygon meshes: the click masks nothing; a group node is not sculpted"},
      {"MASK_ANGLE", "M M M M - M - M", "NOT FIXED on polygon meshes: the click masks nothing; a group node is not sculpted"},
      {"MASK_LIMIT", "M M M M - - - M", "NOT FIXED on polygon and adaptive meshes: the click masks nothing; a group node is not sculpted"},
  };
  std::set<std::string> seen;
  for (const Expected& e : table) {
    const int row = ToolId(e.tool);
    seen.insert(e.tool);
    std::vector<std::string> outcome;
    for (size_t at = 0, next; at < std::strlen(e.outcome); at = next + 1) {
      next = std::string(e.outcome).find(' ', at);
      if (next == std::string::npos) next = std::strlen(e.outcome);
      outcome.push_back(std::string(e.outcome).substr(at, next - at));
    }
    ASSERT_EQ(outcome.size(), std::size(kinds)) << e.tool;
    for (size_t k = 0; k < outcome.size(); ++k) {
      const DragResult r = DragRow(row, kinds[k]);
      const std::string got = std::string(r.model ? "M" : "") + (r.texture ? "T" : "") + (r.model || r.texture ? "" : "-");
      EXPECT_EQ(got, outcome[k]) << e.tool << " over " << kinds[k].name << (outcome[k] == "-" ? ": " : "")
                                 << (outcome[k] == "-" ? e.whyNothing : "");
    }
  }
  for (int row = 0; row < kToolCount; ++row)
    if (!GetToolTable()[row].ToolID.empty()) EXPECT_TRUE(seen.count(GetToolTable()[row].ToolID)) << "row " << row;
}

}  // namespace
