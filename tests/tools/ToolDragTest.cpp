// The tool objects' drags in a 3D view: each drag is bus text, so a recorded
// session replays to the same model; the selection regions, the transform
// increments, the size tools and the manipulator's handles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CUndoManager.h"
#include "app/ItemFactory.h"
#include "curves/CEditBone.h"
#include "mesh/QuadMesh.h"
#include "meshitems/CEditQuad.h"
#include "exchange/CSceneTree.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/Keys.h"
#include "render/SCamera.h"
#include "tests/tools/PaintTestSupport.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/CSView.h"
#include "tools/CTargetLock.h"
#include "tools/CToolSelect.h"
#include "tools/CToolTransform.h"
#include "tools/CImagePaintBox.h"
#include "tools/Cursor3D.h"
#include "tools/ToolViewAccess.h"

namespace {

// A 3D view whose own drag handling stays out of the way: the tests hand its
// drag tracker's state to the tool objects themselves.
class ProbeView : public CS3DView {
 public:
  ProbeView() {
    const float whole[4] = {0, 1, 0, 1};
    camera = SCamera(whole, 20, 0, 0, true, 4, 0);
    camera.Update();
  }
  void OnDragStart() override {}
  void OnDrag() override {}
  void OnDragEnd() override {}
  void OnLeftDragStart() override {}
  void OnLeftDrag() override {}
  void OnLeftDragEnd() override {}
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The item chunks of a model file (the thumbnail before them differs by
// what the screen showed).
std::vector<std::string> ItemChunks(const std::string& b) {
  std::vector<std::string> out;
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
  };
  if (b.size() < 16) return out;
  for (size_t at = u32(12); at + 16 <= b.size();) {
    const uint32_t size = u32(at + 8);
    if (size < 16) break;
    if ((u32(at) >> 16) == 0xED17) out.push_back(b.substr(at, size));
    at += size;
  }
  return out;
}

class ToolDrag : public ::testing::Test {
 protected:
  void SetUp() override {
    RECT area{0, 0, 400, 400};
    SetViewArea(&area);
    SetDrawingSurfaceSize(400, 400);
    world = std::make_unique<tooltest::ToolWorld>();
    view.camera.Update();
  }
  void TearDown() override {
    world.reset();
    SetViewArea(nullptr);
    SetDrawingSurfaceSize(0, 0);
    TransformMask() = 7;
  }
  // A lathe made through the bus, as a script makes one; selected.
  void BuildLathe() {
    for (const char* line : {"SetListener:?ScratchCurve", "Drawing:Prepare", "SetFreeDir:0,0,1", "AddPoint:0,-1,0",
                             "AddPoint:1,-0.5,0", "AddPoint:1.3,0,0", "AddPoint:1,0.5,0", "AddPoint:0.2,1,0",
                             "Drawing:CleanUp", "SetListener:Misc", "Create:Lathe"})
      world->router.ExecuteScriptLine(line);
  }
  // One drag of the current tool from a to b in steps.
  void Drag(POINT a, POINT b, int steps = 8) {
    world->gui.keys[VK_LBUTTON] = 1;
    CToolDesc* row = world->tools.GetCurrentToolDesc();
    ASSERT_NE(row->ToolObject, nullptr);
    view.MouseDown(0, a);
    row->ToolObject->OnDragStart3D(&view);
    for (int i = 1; i <= steps; ++i) {
      view.MouseMove(POINT{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps});
      row->ToolObject->OnDrag3D(&view);
    }
    row->ToolObject->OnDragEnd3D(&view);
    view.MouseUp(b);
    world->gui.keys[VK_LBUTTON] = 0;
    // What the view does after every drag.
    if (!row->PostDragAction.empty()) world->router.Execute(row->PostDragAction);
    world->router.ClearListener();
  }
  std::vector<std::string> SaveItems(const std::string& name) {
    const std::string path = ::testing::TempDir() + name;
    EXPECT_TRUE(world->scene.WriteModelFile(path));
    return ItemChunks(ReadBytes(path));
  }

  std::unique_ptr<tooltest::ToolWorld> world;
  ProbeView view;
};

TEST_F(ToolDrag, MoveRotateScaleAndSizeDragsReplayToTheSameModel) {
  const std::string script = ::testing::TempDir() + "tool_drags.txt";
  CFileDialog::QueueAnswer(script);
  BuildLathe();
  const std::vector<std::string> before = SaveItems("before.vrl");
  world->router.StartRecording();
  ASSERT_TRUE(world->router.IsRecording());
  for (const char* tool : {"MOVE", "ROTATE", "SCALE", "SIZE"}) {
    world->router.Execute(std::string("!ToolManager:SetTool:") + tool);
    Drag(POINT{200, 200}, POINT{260, 170});
  }
  // A click of the select tool away from the item leaves nothing selected.
  world->router.Execute("!ToolManager:SetTool:SELECT");
  world->scene.SelectOnly(nullptr);
  Drag(POINT{10, 10}, POINT{10, 10}, 1);
  world->router.StopRecording();
  const std::vector<std::string> after = SaveItems("after.vrl");
  ASSERT_EQ(after.size(), 1u);
  EXPECT_NE(after, before) << "the drags changed the item";
  EXPECT_FALSE(world->scene.HasSelection());
  const float size = GetWarpCursor()->size;
  EXPECT_GT(size, 0.01f);
  EXPECT_FALSE(GetWarpCursor()->sizing);

  // A fresh program builds the same lathe and replays the recording.
  world.reset();
  world = std::make_unique<tooltest::ToolWorld>();
  GetWarpCursor()->size = 0.5f;
  BuildLathe();
  ASSERT_TRUE(world->router.StartPlayback(script));
  for (int guard = 0; guard < 100000 && world->router.PlaybackStep(); ++guard) {
  }
  EXPECT_EQ(SaveItems("replayed.vrl"), after);
  EXPECT_FLOAT_EQ(GetWarpCursor()->size, size);
}

TEST_F(ToolDrag, TheMoveFollowsTheAxisKeysThroughTheMask) {
  BuildLathe();
  CEditItem* item = world->scene.GetSelectedItem();
  ASSERT_NE(item, nullptr);
  const CVec3 c0 = item->GetCentre();
  world->router.Execute("!ToolManager:SetTool:MOVE");
  world->router.Execute("!Scene:TransformMask:2");
  EXPECT_EQ(TransformMask(), 2);
  world->router.Execute("!?SelectedItem:Move:1,2,3");
  const CVec3 c1 = item->GetCentre();
  EXPECT_NEAR(c1.x - c0.x, 0, 1e-4f);
  EXPECT_NEAR(c1.y - c0.y, 2, 1e-4f);
  EXPECT_NEAR(c1.z - c0.z, 0, 1e-4f);
  // The drag start sends the mask of the keys held then: none is 7.
  TransformMask() = 5;
  Drag(POINT{200, 200}, POINT{210, 200}, 1);
  EXPECT_EQ(TransformMask(), 7);
}

TEST_F(ToolDrag, TheUndoRecordOfATransformIsLabelledWithTheSelectRow) {
  BuildLathe();
  const int before = world->undo.GetCount();
  world->router.Execute("!ToolManager:SetTool:ROTATE");
  Drag(POINT{200, 200}, POINT{230, 200}, 2);
  ASSERT_EQ(world->undo.GetCount(), before + 1);
  EXPECT_NE(world->undo.GetUndoText().find(GetToolTable()[0].ToolTip), std::string::npos)
      << world->undo.GetUndoText();
}

TEST(RotationStep, SnapsAndSendsOnlyRealIncrements) {
  CToolRotate rotate;
  float increment = 0;
  // v = 1 (offset 100): 2 x (dx - dy) x 0.02.
  EXPECT_TRUE(rotate.Step(POINT{10, 0}, POINT{100, 0}, false, increment));
  EXPECT_NEAR(increment, 0.4f, 1e-6f);
  // Snapped to 15 degrees: 0.4 + 0.4 = 0.8 rad is 45 degrees.
  EXPECT_TRUE(rotate.Step(POINT{10, 0}, POINT{100, 0}, true, increment));
  EXPECT_NEAR(rotate.lastSent, 45 * 3.14159265f / 180, 1e-5f);
  // A tiny step that snaps to the same angle sends nothing.
  EXPECT_FALSE(rotate.Step(POINT{0, 0}, POINT{100, 0}, true, increment));
  // Slow near the start: v = 0 gives 0.1 x step x 0.02.
  CToolRotate slow;
  EXPECT_TRUE(slow.Step(POINT{1, 0}, POINT{0, 0}, false, increment));
  EXPECT_NEAR(increment, 0.002f, 1e-7f);
}

// ---- selection ----

TEST(LassoSpans, InsideAndOutside) {
  LassoSpanTable t;
  t.AddPoint(10, 10);
  t.AddPoint(20, 10);
  t.Build();
  EXPECT_FALSE(t.Contains(15, 10)) << "two points hold nothing";
  // A square, then a figure eight of two squares crossing at the middle.
  LassoSpanTable square;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{100, 100}, {200, 100}, {200, 200}, {100, 200}})
    square.AddPoint(x, y);
  square.Build();
  EXPECT_TRUE(square.Contains(150, 150));
  EXPECT_FALSE(square.Contains(250, 150));
  EXPECT_FALSE(square.Contains(150, 250));
  LassoSpanTable eight;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{100, 100}, {300, 300}, {300, 100}, {100, 300}})
    eight.AddPoint(x, y);
  eight.Build();
  EXPECT_TRUE(eight.Contains(120, 200)) << "left loop";
  EXPECT_TRUE(eight.Contains(280, 200)) << "right loop";
  EXPECT_FALSE(eight.Contains(200, 120)) << "between the loops";
  // Points outside the projection square fill only the rows inside it.
  LassoSpanTable big;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{-500, -500}, {1500, -500}, {1500, 1500}, {-500, 1500}})
    big.AddPoint(x, y);
  big.Build();
  EXPECT_EQ(big.firstRow, 0);
  EXPECT_EQ(big.endRow, 1024);
  EXPECT_TRUE(big.Contains(512, 512));
  EXPECT_FALSE(big.Contains(512, 1100));
}

TEST_F(ToolDrag, ASelectionDragIsSceneTextAndTheLassoMasksPoints) {
  BuildLathe();
  CEditItem* lathe = world->scene.GetSelectedItem();
  ASSERT_NE(lathe, nullptr);
  // Nothing selected: every point of a rectangle drag picks by a ray; the
  // drag away from the item selects nothing.
  world->scene.SelectOnly(nullptr);
  world->router.Execute("!ToolManager:SetTool:SELECT_RECT");
  Drag(POINT{5, 5}, POINT{30, 30});
  EXPECT_FALSE(world->scene.HasSelection());
  // A rectangle over the whole view with SELECT_RECT as the select type
  // selects the item whose centre it holds.
  world->router.Execute("!Scene:Select:Prepare");
  world->router.Execute("!Scene:SelectType:1");
  world->router.Execute("!Scene:SelectMode:1");
  float m[16];
  ViewWorldToProjection(&view, m);
  world->router.SetListener("Scene");
  world->router.StartBlock("SetWorldToProj");
  world->router.SendMatrix(m);
  world->router.EndBlock();
  world->router.StartBlock("SelectEditItem");
  CVec3 a, b;
  ASSERT_TRUE(view.camera.ScreenToWorld(a, POINT{1, 1}, true, nullptr));
  ASSERT_TRUE(view.camera.ScreenToWorld(b, POINT{399, 399}, true, nullptr));
  world->router.SendVector3(a.x, a.y, a.z);
  world->router.SendVector3(b.x, b.y, b.z);
  world->router.EndBlock();
  world->router.Send("Select:CleanUp");
  EXPECT_EQ(world->scene.GetSelectedItem(), lathe);
  EXPECT_EQ(GetSelectMode(), 0u);
  EXPECT_FALSE(IsLassoDragging());
}

TEST_F(ToolDrag, CtrlAndShiftChooseTheSelectMode) {
  BuildLathe();
  world->router.Execute("!ToolManager:SetTool:SELECT_LOOP");
  struct Case {
    bool ctrl, shift;
    uint32_t mode;
  };
  for (const Case& c : {Case{false, false, 1}, Case{false, true, 2}, Case{true, false, 3}, Case{true, true, 3}}) {
    world->gui.keys[VK_CONTROL] = c.ctrl;
    world->gui.keys[VK_SHIFT] = c.shift;
    view.MouseDown(0, POINT{100, 100});
    GetSelectTool()->OnDragStart3D(&view);
    EXPECT_EQ(GetSelectMode(), c.mode);
    for (int i = 0; i < 3; ++i) GetSelectTool()->OnDrag3D(&view);
    EXPECT_TRUE(IsLassoDragging());
    GetSelectTool()->OnDragEnd3D(&view);
    view.MouseUp(POINT{100, 100});
    EXPECT_FALSE(IsLassoDragging());
  }
  world->gui.keys[VK_CONTROL] = world->gui.keys[VK_SHIFT] = 0;
  // Any other "Select" argument is consumed and does nothing; the 2D block's
  // end is not the selection's.
  EXPECT_TRUE(GetSelectTool()->HandleSceneMessage(&world->scene, "Select", "Whatever"));
  EXPECT_FALSE(GetSelectTool()->HandleSceneMessage(&world->scene, "END", "SelectMeshCurve"));
}

// ---- bones ----

TEST(BoneSubtree, IsTheBoneHierarchyThatHoldsTheItem) {
  auto boneA = std::make_unique<CEditBone>();
  auto boneB = std::make_unique<CEditBone>();
  CEditQuad meshA, meshB;
  CSceneTree root;
  root.children.emplace_back(1, boneA.get());
  root.children[0].children.emplace_back(2, &meshA);
  root.children.emplace_back(3, boneB.get());
  root.children[1].children.emplace_back(4, &meshB);
  CEditQuad loose;
  root.children.emplace_back(5, &loose);
  EXPECT_EQ(FindBoneSubtree(&root, &meshB), &root.children[1]) << "not the first bone of the tree";
  EXPECT_EQ(FindBoneSubtree(&root, &meshA), &root.children[0]);
  EXPECT_EQ(FindBoneSubtree(&root, boneB.get()), &root.children[1]);
  EXPECT_EQ(FindBoneSubtree(&root, &loose), nullptr) << "an item under no bone";
}

// ---- size tools ----

TEST_F(ToolDrag, ASizeDragSizesTheWarpCursorAndEndsWithTheDrag) {
  CursorWarp* warp = GetWarpCursor();
  // A row without its own "SizeStop" line: the drag end stops the sizing.
  world->router.Execute("!ToolManager:SetTool:SIZE");
  GetToolTable()[57].PostDragAction.clear();
  Drag(POINT{200, 200}, POINT{200, 200}, 1);
  EXPECT_FALSE(warp->sizing);
  EXPECT_FLOAT_EQ(warp->size, 1e-9f) << "a drag that ends where it started";
  Drag(POINT{200, 200}, POINT{300, 200});
  EXPECT_GT(warp->size, 0.1f);
  EXPECT_FALSE(warp->sizing);
  tooltest::LoadRealToolTable();
  // "PaintSz" with another argument is consumed and does nothing.
  world->router.Execute("!Misc:PaintSzStart:0,0,0");
  EXPECT_TRUE(GetPaintCursor()->sizing);
  world->router.Execute("!Misc:PaintSz:Other");
  EXPECT_TRUE(GetPaintCursor()->sizing);
  world->router.Execute("!Misc:PaintSz:SizeStop");
  EXPECT_FALSE(GetPaintCursor()->sizing);
  GetWarpCursor()->size = 0.5f;
}

// A square mesh item across the pick ray of the view's centre, 4 world units
// a side with texture coordinates 0..1 (a texture-space scale of 1/4), whose
// diffuse layer paints the given texture slot; selected.
void AddTexturedSquare(CScene& scene, const SRay& ray, int slot, float uvScale = 1, float shift = 0) {
  CEditQuad* item = new CEditQuad;
  QuadMesh& m = *item->GetQuadMesh();
  m.Clear();
  auto unit = [](const CVec3& v) { return v * (1 / v.Length()); };
  const CVec3 n = unit(ray.dir);
  const CVec3 side = unit(Cross(n, std::fabs(n.y) < 0.9f ? CVec3(0, 1, 0) : CVec3(1, 0, 0)));
  const CVec3 up = Cross(side, n);
  const CVec3 centre = ray.origin + n * 10 + side * shift;
  const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  m.m_UVPoints.SetSize(4);
  for (int i = 0; i < 4; ++i) {
    m.AddPoint(centre + side * (2 * corner[i][0]) + up * (2 * corner[i][1]));
    m.m_UVPoints[i] = QUVPoint{uvScale * (corner[i][0] + 1) / 2, uvScale * (corner[i][1] + 1) / 2, i, 0};
  }
  m.m_Faces.SetSize(1);
  m.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
  item->material.textureSlots[3] = slot;
  item->properties.params[8] = 0, item->properties.params[9] = 0;
  item->properties.params[10] = 1, item->properties.params[11] = 1;
  scene.AppendItem(item);
  scene.SelectOnly(item);
}

// The paint size drag measures on the selected item's mesh under the mouse
// and the texture the paint box would paint, and sizes the paint box's brush.
TEST_F(ToolDrag, APaintSizeDragMeasuresOnTheMeshAndSizesThePaintBrush) {
  GetTextureLibrary().Reset();
  CImagePaintBox paint;
  ASSERT_EQ(GetPaintBox(), &paint);
  MemoryTexture* texture = new MemoryTexture(512, 512);
  const int slot = RegisterTexture("skin.bmp", texture);
  SRay ray;
  ASSERT_TRUE(ViewScreenToRay(&view, POINT{200, 200}, ray));
  AddTexturedSquare(world->scene, ray, slot);

  const int undoBefore = world->undo.GetCount();
  world->router.Execute("!ToolManager:SetTool:PAINT_SIZE");
  ASSERT_EQ(world->tools.GetCurrentTool(), 58);
  Drag(POINT{200, 200}, POINT{260, 200});
  // Measuring the texture changes nothing: no undo record.
  EXPECT_EQ(world->undo.GetCount(), undoBefore);
  CursorPaint* paint0 = GetPaintCursor();
  // 2 x 1/4 x (512 + 512) / 2 texels per world unit.
  EXPECT_NEAR(paint0->texelScale, 256, 1e-2f);
  EXPECT_FALSE(paint0->sizing);
  EXPECT_FLOAT_EQ(paint.brushes[0].size, paint0->brushSize) << "the drag sized the paint brush";
  // 2 world units give 512 texels; the size is kept within 0.1 .. 10000.
  struct SizeCase {
    float drag, texels;
  };
  for (SizeCase c : {SizeCase{2, 512}, SizeCase{1e-9f, 0.1f}, SizeCase{1e9f, 10000}}) {
    paint0->SetSize(c.drag);
    EXPECT_NEAR(paint.brushes[0].size, c.texels, 1e-2f) << c.drag;
  }
  EXPECT_NE(paint.brushes[1].size, 512) << "the smooth brush is another record";

  // Where the mesh does not answer the scale is 0.5; without a texture to
  // paint there is nothing to measure by.
  struct PlaceCase {
    const char* what;
    float uvScale, shift;
    bool textured, selected;
    float texelScale;
  };
  for (PlaceCase c : {PlaceCase{"a texture three times as dense", 3, 0, true, true, 768},
                      PlaceCase{"the ray misses the mesh", 1, 50, true, true, 2 * 0.5f * 512},
                      PlaceCase{"a scale that is not finite", 3e38f, 0, true, true, 2 * 0.5f * 512},
                      PlaceCase{"no texture on the item", 1, 0, false, true, 0},
                      PlaceCase{"nothing selected", 1, 0, true, false, 0}}) {
    world->scene.DeleteAllItems();
    AddTexturedSquare(world->scene, ray, c.textured ? slot : -1, c.uvScale, c.shift);
    if (!c.selected) world->scene.SelectOnly(nullptr);
    paint0->Place(&view, POINT{200, 200});
    EXPECT_NEAR(paint0->texelScale, c.texelScale, 1e-2f) << c.what;
  }
  texture->Release();
  GetTextureLibrary().Reset();
}

TEST_F(ToolDrag, CursorsAreActiveOnlyForTheirTools) {
  BuildLathe();
  world->tools.SelectTool(45);
  EXPECT_TRUE(GetWarpCursor()->IsActive());
  EXPECT_TRUE(AnyCursorActive());
  world->tools.SelectTool(1);
  EXPECT_FALSE(AnyCursorActive()) << "SELECT_RECT shows no ring";
  world->tools.SelectTool(32);
  EXPECT_FALSE(GetWarpCursor()->IsActive());
  // The ring follows the mouse into a second view; the first is left.
  world->tools.SelectTool(45);
  ProbeView second;
  ResetCursorVisibility();
  UpdateCursorsUnderMouse(&view, POINT{200, 200});
  EXPECT_EQ(GetWarpCursor()->view, &view);
  ResetCursorVisibility();
  UpdateCursorsUnderMouse(&second, POINT{100, 100});
  EXPECT_EQ(GetWarpCursor()->view, &second);
  EXPECT_EQ(GetWarpCursor()->lastView, &view);
}

TEST(CursorRing, ThirtyTwoDashesAndAProfileUnlessSizing) {
  std::vector<CursorLine> lines;
  BuildCursorRing(CVec3(0, 0, 0), 2, CVec3(0, 0, -10), CVec3(0, 0, 0), CVec3(0, 1, 0), 1, 2, true, lines);
  ASSERT_EQ(lines.size(), 64u);
  for (int k = 0; k < 32; ++k) {
    EXPECT_NEAR(lines[k].a.Length(), 2, 1e-5f);
    EXPECT_NEAR(lines[k].a.z, 0, 1e-6f) << "the ring faces the screen";
  }
  lines.clear();
  BuildCursorRing(CVec3(0, 0, 0), 2, CVec3(0, 0, -10), CVec3(0, 0, 0), CVec3(0, 1, 0), 1, 2, false, lines);
  EXPECT_EQ(lines.size(), 32u);
}

// ---- manipulator ----

TEST(ManipulatorHandles, PickConstrainAndHide) {
  Manipulator m;
  m.centre = CVec3(0, 0, 0);
  m.size = 1;
  m.tool = TOOL_MOVE;
  const CVec3 alongZ(0, 0, 1);
  // 0.15 s from the X arrow picks it, 0.25 s picks nothing.
  EXPECT_EQ(m.PickHandleOnRay(SRay(CVec3(1.1f, 0.15f, -10), CVec3(0, 0, 2)), alongZ), 0);
  EXPECT_EQ(m.PickHandleOnRay(SRay(CVec3(1.1f, 0.25f, -10), CVec3(0, 0, 2)), alongZ), -1);
  // Looking along Z hides the handles that point at the viewer.
  for (int h : {2, 4}) EXPECT_FALSE(m.HandleVisible(h, alongZ)) << h;
  for (int h : {0, 1, 3, 5}) EXPECT_TRUE(m.HandleVisible(h, alongZ)) << h;
  for (int h : {6, 9, 12}) EXPECT_FALSE(m.HandleVisible(h, alongZ)) << "not a move handle";
  m.tool = TOOL_SCALE;
  EXPECT_FALSE(m.HandleVisible(11, alongZ));
  EXPECT_TRUE(m.HandleVisible(12, alongZ));
  // Handle 3 keeps to the XY plane; an axis along the view gives no movement.
  m.activeHandle = 3;
  CVec3 p;
  ASSERT_TRUE(m.ConstrainRay(p, SRay(CVec3(0.3f, 0.4f, -10), CVec3(0, 0, 1)), alongZ));
  EXPECT_NEAR(p.z, 0, 1e-5f);
  EXPECT_NEAR(p.x, 0.3f, 1e-5f);
  m.activeHandle = 2;
  ASSERT_TRUE(m.ConstrainRay(p, SRay(CVec3(0.3f, 0.4f, -10), CVec3(0, 0, 1)), alongZ));
  EXPECT_EQ(p, CVec3(0, 0, 0));
  m.activeHandle = 0;
  ASSERT_TRUE(m.ConstrainRay(p, SRay(CVec3(0.7f, 5, 0.2f), CVec3(0, -1, 0)), CVec3(0, 1, 0)));
  EXPECT_NEAR(p.x, 0.7f, 1e-4f);
  EXPECT_NEAR(p.y, 0, 1e-4f);
  // The Y scale handle keeps Y only.
  m.activeHandle = 10;
  CVec3 s(2, 2, 2);
  m.ConstrainScale(s);
  EXPECT_EQ(s, CVec3(1, 2, 1));
  CVec3 centre, axis;
  m.activeHandle = 7;
  EXPECT_TRUE(m.GetRotationFrame(centre, &axis));
  EXPECT_EQ(axis, CVec3(0, -1, 0));
  m.activeHandle = 1;
  EXPECT_FALSE(m.GetRotationFrame(centre, &axis));
  EXPECT_TRUE(m.GetRotationFrame(centre, nullptr));
}

TEST_F(ToolDrag, WithNothingSelectedThePickGivesNoHandle) {
  world->misc.OptionBytes()[36] = 1;
  world->manipulator.activeHandle = 5;
  ManipulatorChanged() = false;
  world->tools.SelectTool(32);
  world->manipulator.PickHandle(&view);
  EXPECT_EQ(world->manipulator.activeHandle, -1);
  EXPECT_TRUE(ManipulatorChanged());
}

// ---- target lock ----

TEST(TargetLockTest, AsMadeItLocksNothing) {
  CTargetLock lock;
  EXPECT_EQ(GetTargetLock(), &lock);
  EXPECT_EQ(lock.FilterKey('Q'), static_cast<UINT>('Q'));
  CVec3 p;
  EXPECT_FALSE(lock.GetLockedPoint(p));
  lock.lockOn = true;
  EXPECT_EQ(lock.FilterKey('W'), 0u);
  EXPECT_EQ(lock.FilterKey('A'), static_cast<UINT>('A'));
  // On, but no key held: the conversion works as usual.
  EXPECT_FALSE(lock.GetLockedPoint(p));
}

}  // namespace

namespace {

// A 3D view that handles its drags itself, as in the program.
class DrawingView : public CS3DView {
 public:
  DrawingView() {
    const float whole[4] = {0, 1, 0, 1};
    camera = SCamera(whole, 20, 0, 0, true, 4, 0);
    camera.Update();
  }
};

struct DrawnItem {
  const char* tool;
  DWORD kind;
  int curvesAfterAdd;  // a line holds one curve: the second stroke leaves it
};

class DrawingToolStroke : public ToolDrag, public ::testing::WithParamInterface<DrawnItem> {
 protected:
  // A stroke of the left button across the view.
  void Stroke() {
    world->gui.keys[VK_LBUTTON] = 1;
    drawing.MouseDown(0, POINT{200, 100});
    for (int i = 1; i <= 8; ++i) drawing.MouseMove(POINT{200 + 10 * (i % 3), 100 + 25 * i});
    drawing.MouseUp(POINT{210, 300});
    world->gui.keys[VK_LBUTTON] = 0;
  }
  DrawingView drawing;
};

// The installation's tool table: a stroke with a creation tool makes its
// item, selected; the add-curve tool then draws a second curve into it
// where the item takes more than one.
TEST_P(DrawingToolStroke, MakesItsItemAndTheAddCurveToolAddsTo) {
  drawing.camera.Update();
  world->router.Execute(std::string("!ToolManager:SetTool:") + GetParam().tool);
  Stroke();
  ASSERT_EQ(world->scene.items.size(), 1u);
  CEditItem* item = world->scene.items[0];
  EXPECT_EQ(item->ChunkId(), GetParam().kind);
  EXPECT_EQ(world->scene.GetSelectedItem(), item);
  if (GetParam().kind == kItemPrimitive) return;
  EXPECT_EQ(item->GetCurveCount(), 1);
  world->router.Execute("!ToolManager:SetTool:DRAW_CURVE_NEW");
  Stroke();
  EXPECT_EQ(world->scene.items.size(), 1u);
  EXPECT_EQ(item->GetCurveCount(), GetParam().curvesAfterAdd);
}

INSTANTIATE_TEST_SUITE_P(Tools, DrawingToolStroke,
                         ::testing::Values(DrawnItem{"CREATE_LATHE", kItemLathe, 2}, DrawnItem{"CREATE_LINE", kItemLine, 1},
                                           DrawnItem{"CREATE_LOFT", kItemLoft, 2},
                                           DrawnItem{"CREATE_SKETCH", kItemSketch, 2},
                                           DrawnItem{"CREATE_CUBE", kItemPrimitive, 0}),
                         [](const auto& info) { return std::string(info.param.tool); });

}  // namespace
