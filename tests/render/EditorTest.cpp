/*
 * Exercises the editor through its text commands, its camera layouts, its drawing passes and its
 * search for the view under the mouse. The fixture fills a scene with items that write each draw
 * request to one shared log, and a fake view counts depth clears and grids. Drawing tests choose
 * options and a selection, call DrawSceneItems and compare the log, whose order is the drawing
 * order. Commands travel through the message router, and a probe records the frames they ask for.
 * Log and probe keep growing until cleared, so tests clear them between steps.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "MiscOptionSet.h"
#include "tests/app/FrameProbe.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CViewRedrawMask.h"
#include "tests/app/PlainTestItem.h"
#include "tests/tools/CurrentToolScope.h"

namespace {

// One logged draw request. The defaulted comparison is exact even for the float, which works
// because the dimming values used here, 0.5 and 1, have exact binary forms.
struct DrawCall {
  std::string item;
  int pass;
  float dimming;
  bool wire;
  bool operator==(const DrawCall&) const = default;
};

// Logs the passes it is asked to draw.
class PassItem : public PlainTestItem {
 public:
  // The log is borrowed and must outlive the item; here it is the fixture's vector.
  PassItem(const std::string& n, std::vector<DrawCall>* l) : log(l) { properties.name = n; }
  DWORD ChunkId() const override { return 0xED17FFFE; }
  // A clone writes to the same log, but its `convert` starts out null again.
  CEditItem* Clone() override { return new PassItem(properties.name, log); }
  void Rebuild(CEditItem*, bool) override {}
  // Dimming and wire state are not arguments but shared state, so they are read at the moment of
  // the call, while the editor has them set for this pass.
  void Draw(int pass, CEditItem*) override { log->push_back({properties.name, pass, GetWireDimming(), IsWirePass()}); }
  const char* GetConvertTypeName() override { return convert; }
  std::vector<DrawCall>* log;
  const char* convert = nullptr;
};

class FakeView : public IEditorView {
 public:
  SCamera& Camera() override { return camera; }
  bool IsPerspective() const override { return perspective; }
  CVec3 GetViewDirection() const override { return CVec3(0, 0, 1); }
  float GetWorldScale() const override { return 2.0f; }
  void ClearViewDepth(float, bool) override { ++clears; }
  void DrawGrid() override { ++grids; }
  SCamera camera;
  bool perspective = false;
  int clears = 0, grids = 0;
};

class EditorTest : public ::testing::Test {
 protected:
  EditorTest() {
    editor.Initialise();
    // Cleared after Initialise, so frames requested during set-up do not count in a test.
    probe.Clear();
  }
  ~EditorTest() override {
    // The destructor body runs before any member is destroyed, so the items go while the log they
    // point to still exists.
    scene.DeleteAllItems();

  }
  PassItem* Add(const std::string& name, int layer = 0) {
    auto* item = new PassItem(name, &log);
    item->SetLayer(static_cast<unsigned>(layer));
    scene.AppendItem(item);
    return item;
  }
  void Send(const std::string& line) { router.Execute("!Editor:" + line); }

  MiscOptionSet options;
  std::vector<DrawCall> log;
  CSMessageRouter router;
  CScene scene;
  CEditor editor;
  FakeView view;
  FrameProbe probe;
};

TEST_F(EditorTest, LayerCommandsTakeTheLayerModulo32) {
  // 33 modulo 32 is 1, so layer 1 is hidden and layer 0 stays visible.
  Send("HideLayer:33");
  EXPECT_FALSE(editor.IsLayerVisible(1));
  EXPECT_TRUE(editor.IsLayerVisible(0));
  EXPECT_EQ(probe.Redraw(), 7u);
  Send("ShowLayer:33");
  EXPECT_TRUE(editor.IsLayerVisible(1));
  Send("HideLayer:0");
  Send("ShowLayer:layer");  // no number reads as 0
  EXPECT_TRUE(editor.IsLayerVisible(0));
  Send("HideLayer:-1");  // 4294967295 names layer 31
  EXPECT_FALSE(editor.IsLayerVisible(31));
}

TEST_F(EditorTest, SelectLayerSelectsTheItemsOfThatLayerInSceneOrder) {
  PassItem* a = Add("a", 2);
  Add("b", 3);
  PassItem* c = Add("c", 2);
  // Selects "b" on layer 3 first, to show that the command replaces a selection instead of adding
  // to it.
  scene.SelectOnly(scene.items[1]);
  Send("SelectLayer:2");
  ASSERT_EQ(scene.GetSelectionCount(), 2);
  EXPECT_TRUE(scene.IsInSelection(a));
  // "c" comes after "a" in the scene, so it is selected last and becomes the current item.
  EXPECT_EQ(scene.GetSelectedItem(), c);
  Send("SelectLayer:258");  // no layer above 255: nothing, not layer 2
  EXPECT_EQ(scene.GetSelectionCount(), 0);
}

TEST_F(EditorTest, RenderModeAndBackdropTogglesAndUnknownWords) {
  // Each line and the frame it asks for (none for a word it does not know).
  const std::pair<const char*, const char*> lines[] = {
      {"RenderMode:3", "OnViewUseLegacyRendering"},  {"RenderMode:3", "OnViewUseLegacyRendering"},
      {"RenderMode:259", "OnViewUseLegacyRendering"}, {"Background:Overlay", "OverlayBackdrop"},
      {"Background:Only", "OnlyBackdrop"},            {"Background:Sideways", ""}};
  // The same mode sent twice switches back to 0. 259 is 0x103, whose low byte 3 then turns mode 3
  // on again.
  const int modes[] = {3, 0, 3};  // 259 is read by its low byte
  for (size_t i = 0; i < std::size(lines); ++i) {
    probe.Clear();
    Send(lines[i].first);
    EXPECT_EQ(probe.Frames(), lines[i].second[0] ? 1 : 0) << lines[i].first;
    EXPECT_EQ(probe.Reason(), lines[i].second) << lines[i].first;
    // Only the first three lines are RenderMode commands, so only they have an expected mode.
    if (i < std::size(modes)) EXPECT_EQ(editor.GetRenderMode(), modes[i]);
  }
  EXPECT_TRUE(editor.IsOverlayBackdropOn());
  EXPECT_TRUE(editor.IsOpaqueBackdropOn());
  // No expectation follows: it is enough that an unknown command and an empty one return.
  Send("Nonsense:1");
  Send("");
}

TEST_F(EditorTest, DefaultCamerasAndLayouts) {
  EXPECT_EQ(editor.defaultCameras[8].viewKind, 8);
  EXPECT_EQ(editor.defaultCameras[9].viewKind, 9);
  EXPECT_EQ(editor.defaultCameras[5].viewKind, 5);
  EXPECT_FLOAT_EQ(editor.defaultCameras[5].yaw, 3.14159265f);
  EXPECT_EQ(editor.defaultCameras[7].viewKind, 7);
  EXPECT_FLOAT_EQ(editor.defaultCameras[7].yaw, 3.14159265f / 2);
  EXPECT_EQ(editor.defaultCameras[0].distance, 20);
  EXPECT_TRUE(editor.defaultCameras[0].freeOrbit);
  ASSERT_EQ(editor.layoutCameras.size(), 4u);
  EXPECT_EQ(editor.layoutCameras[1].viewKind, 0);

  // Emptied first, so the full mask checked below must come from SetViewLayout.
  GetViewRedrawMask().Clear();
  editor.SetViewLayout(1);
  ASSERT_EQ(editor.layoutCameras.size(), 1u);
  // Bit 0 of the flags is set for the single view and clear for the last of the four views below.
  EXPECT_EQ(editor.layoutCameras[0].flags & 1, 1);
  EXPECT_EQ(editor.layoutCameras[0].fractionX1, 1.0f);
  EXPECT_EQ(GetViewRedrawMask().primary, 0xFFFFFFFFu);
  editor.SetViewLayout(0);
  ASSERT_EQ(editor.layoutCameras.size(), 4u);
  EXPECT_EQ(editor.layoutCameras[3].viewKind, 6);
  EXPECT_EQ(editor.layoutCameras[3].flags & 1, 0);
  editor.ResetViews();
  EXPECT_EQ(editor.viewLayout, 1);
  EXPECT_EQ(editor.layoutCameras.size(), 4u);
}

TEST_F(EditorTest, WithoutASelectionOnlyTheThreeNormalPassesRun) {
  // The outline option is on, yet nothing is selected, so passes 3 and 4 and the depth clear must
  // not happen.
  options = {kOptUseShaders, kOptOutlineSelected, kOptGrid};
  Add("a");
  editor.DrawSceneItems(view);
  EXPECT_EQ(log, (std::vector<DrawCall>{{"a", 0, 1, false}, {"a", 1, 1, false}, {"a", 2, 1, false}}));
  EXPECT_EQ(view.grids, 1);
  EXPECT_EQ(view.clears, 0);
}

TEST_F(EditorTest, HiddenSelectedItemsGetOnlyTheOutlinePasses) {
  options = {kOptUseShaders, kOptOutlineSelected};
  PassItem* a = Add("a");
  PassItem* b = Add("b");
  b->SetFlag(kItemHidden, true);
  scene.SelectOnly(b);
  editor.DrawSceneItems(view);
  // The hidden "b" is left out of passes 0 to 2, but being selected it still gets passes 3 and 4,
  // after the one depth clear.
  EXPECT_EQ(log, (std::vector<DrawCall>{{"a", 0, 1, false}, {"a", 1, 1, false}, {"a", 2, 1, false},
                                        {"b", 3, 1, false}, {"b", 4, 1, false}}));
  EXPECT_EQ(view.clears, 1);
  (void)a;
  log.clear();
  options.erase(kOptUseShaders);  // the backup renderer draws no outline
  editor.DrawSceneItems(view);
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(EditorTest, WireFacesDrawEveryItemDimmedThenAsWires) {
  options = {kOptWireframe, kOptWireFaces};
  Add("a");
  editor.DrawSceneItems(view);
  ASSERT_EQ(log.size(), 6u);
  // Both draws of a pass come together before the next pass starts: pass 1 fills entries 2 (dimmed
  // faces) and 3 (wires).
  for (int pass = 0; pass < 3; ++pass) {
    EXPECT_EQ(log[pass * 2], (DrawCall{"a", pass, 0.5f, false}));
    EXPECT_EQ(log[pass * 2 + 1], (DrawCall{"a", pass, 1.0f, true}));
  }
  // The shared drawing state must be back at its defaults, or later drawing would inherit it.
  EXPECT_EQ(GetWireDimming(), 1.0f);
  EXPECT_FALSE(IsWirePass());
  log.clear();
  options.erase(kOptWireFaces);
  editor.DrawSceneItems(view);
  EXPECT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].wire);
}

// With the custom-brush tool the current item gets the brush-mask pass after
// its outline; items that convert on editing do not.
TEST_F(EditorTest, BrushMaskPassFollowsTheOutlineOfTheCurrentItem) {
  options = {kOptUseShaders, kOptOutlineSelected};
  CurrentToolScope tool(44);
  PassItem* a = Add("a");
  PassItem* b = Add("b");
  scene.SelectOnly(a);
  // Added last, so "b" is the current item and the only one to get the extra pass.
  scene.AddToSelection(b);
  editor.DrawSceneItems(view);
  // Two items in five passes make 10 entries, and the brush mask is the eleventh. Passes run item
  // by item, so pass 4 fills entries 8 and 9.
  ASSERT_EQ(log.size(), 11u);
  EXPECT_EQ(log[8], (DrawCall{"a", 4, 1, false}));
  EXPECT_EQ(log[9], (DrawCall{"b", 4, 1, false}));
  EXPECT_EQ(log[10], (DrawCall{"b", 1000, 1, false}));
  log.clear();
  b->convert = "DynaMesh";
  editor.DrawSceneItems(view);
  EXPECT_EQ(log.size(), 10u);
  log.clear();
  b->convert = nullptr;
  // With another tool current the extra pass disappears again, leaving 10.
  tool.Set(43);
  editor.DrawSceneItems(view);
  EXPECT_EQ(log.size(), 10u);

}

TEST_F(EditorTest, BeginFrameFindsTheViewUnderTheMouse) {
  CD3DApplication host;  // describes a 1000 x 800 back buffer
  host.backBufferDesc.Width = 1000;
  host.backBufferDesc.Height = 800;
  editor.SetViewLayout(0);
  for (SCamera& c : editor.layoutCameras) c.Update();
  // The four views meet at (500, 400), so the first four points fall into one quarter each. The
  // last lies outside the back buffer and expects 6, the same as the case before it.
  const struct {
    POINT mouse;
    int kind;
  } cases[] = {{{900, 100}, 0}, {{100, 100}, 8}, {{100, 700}, 4}, {{900, 700}, 6}, {{5000, 5000}, 6}};
  for (const auto& c : cases) {
    editor.mouse = c.mouse;
    editor.BeginFrame();
    EXPECT_EQ(editor.hoveredViewKind, c.kind) << c.mouse.x << "," << c.mouse.y;
  }
}

}  // namespace
