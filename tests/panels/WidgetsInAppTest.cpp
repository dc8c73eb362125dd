// The brush, colour and frame widgets of the running program (application
// object, root object, workspace, the real paint box and "Misc"), driven
// through the input router and read back from the frame the program draws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CMaterial.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "exchange/CMisc.h"
#include "foundation/StringUtil.h"
#include "gui/CEditTextDialog.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiManager.h"
#include "gui/CSAlphaSlider.h"
#include "gui/CSWindowsGUI.h"
#include "gui/UIDocking.h"
#include "panels/AppPanels.h"
#include "panels/BrushSliders.h"
#include "panels/ButtonWidgets.h"
#include "panels/CircleColourSlider.h"
#include "panels/AppCommands.h"
#include "panels/EditControls.h"
#include "panels/MenuPanels.h"
#include "platform/win32/Keys.h"
#include "app/CModalMgr.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "tests/app/AppTestSupport.h"
#include "tools/BrushFalloff.h"
#include "tools/CImagePaintBox.h"
#include "tests/gui/FindPanel.h"

namespace {

// The first panel of the table that holds a widget of that kind.
template <class T>
CSPanel* PanelHolding() {
  CPanelTable* table = GetPanelTable();
  for (int i = 0; table && i < table->count; ++i)
    if (FindKind<T>(table->Get(i))) return table->Get(i);
  return nullptr;
}

POINT Centre(CSPanel* p) {
  const RECT r = p->GetScreenRect();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Pixels of the back buffer as 0xAARRGGBB, row 0 at the top.
struct Frame {
  UINT width = 0, height = 0;
  std::vector<DWORD> px;
  // Outside the buffer: a colour no drawing gives.
  DWORD At(LONG x, LONG y) const {
    if (x < 0 || y < 0 || x >= static_cast<LONG>(width) || y >= static_cast<LONG>(height)) return 0xDEADBEEF;
    return px[static_cast<size_t>(y) * width + x] & 0xFFFFFF;
  }
};

Frame ReadFrame() {
  Frame f;
  f.px = ReadBackBuffer(f.width, f.height);
  return f;
}

int Red(DWORD c) { return (c >> 16) & 255; }
int Green(DWORD c) { return (c >> 8) & 255; }
int Blue(DWORD c) { return c & 255; }

class WidgetsInApp : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    box = GetPaintBox();
    ASSERT_NE(box, nullptr);
    Draw();
  }
  void TearDown() override {
    CDialog::ClearQueuedDrivers();
    ResetProcessState();
  }
  void Draw() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }
  // Shows a panel of the table as the panel commands do: its tab to the
  // front of its dock, or a strip panel shown in its strip.
  void Show(CSPanel* panel) {
    ASSERT_NE(panel, nullptr);
    CPanelTable* table = GetPanelTable();
    int index = -1;
    for (int i = 0; i < table->count; ++i)
      if (table->Get(i) == panel) index = i;
    ASSERT_GE(index, 0);
    GetMessageRouter()->Execute("!GUIManager:HidePanel:" + std::to_string(index) + ",0");
    ASSERT_FALSE(panel->IsHidden());
    Draw();
  }
  void Drag(POINT from, POINT to) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, from);
    gui->OnMouseDown(0, from);
    gui->OnMouseMove(1, to);
    gui->OnMouseUp(0, to);
    Draw();
  }
  // A right click that the user answers in the text-entry dialog.
  void RightClickAndType(POINT at, const std::string& typed, std::string* offered = nullptr) {
    CDialog::QueueDriver([=](CDialog& d) {
      if (offered) *offered = d.GetDlgItemText(CEditTextDialog::kEditId).GetString();
      d.UserTypes(CEditTextDialog::kEditId, typed.c_str());
      d.UserClicks(IDOK);
    });
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, at);
    gui->OnMouseDown(1, at);
    gui->OnMouseUp(1, at);
    Draw();
  }

  CImagePaintBox* box = nullptr;
};

TEST_F(WidgetsInApp, BrushSlidersReadAndWriteThePaintBox) {
  CSPanel* panel = PanelHolding<CSBrushSizeSlider>();
  Show(panel);
  auto* size = FindKind<CSBrushSizeSlider>(panel);
  auto* intensity = FindKind<CSBrushIntensitySlider>(panel);
  auto* pinch = FindKind<CSBrushPinchSlider>(panel);
  auto* shape = FindKind<CS2DBrushShapeSlider>(panel);
  ASSERT_TRUE(size && intensity && pinch && shape);
  const RECT s = size->GetScreenRect();
  ASSERT_GT(s.right - s.left, 40) << "the brush panel is laid out";
  BrushRecord& brush = box->CurrentBrush();
  const float limit = box->brushLimits.size;
  EXPECT_FLOAT_EQ(size->GetDisplayValue(), brush.size);

  // Half the size track is an eighth of the largest size.
  const LONG cy = (s.top + s.bottom) / 2;
  const LONG half = s.left + (s.right - s.left) / 2;
  Drag({half, cy}, {half, cy});
  EXPECT_NEAR(brush.size, 0.125f * limit, 0.01f * limit);

  // Typed into the text-entry dialog: the intensity in percent. The colour
  // panel's scratch colour starts again from the current colour, opaque.
  box->scratchColour[3] = 0;
  std::string offered;
  const std::string shown = FloatToStringTrimmed(intensity->GetDisplayValue());
  RightClickAndType(Centre(intensity), "40", &offered);
  EXPECT_EQ(offered, shown) << "the dialog starts from the value shown";
  EXPECT_NEAR(brush.intensity, 0.4f * box->brushLimits.intensity, 1e-4);
  EXPECT_FLOAT_EQ(box->scratchColour[3], 1.0f);
  // Text that is no number reads as 0; an infinity is refused.
  RightClickAndType(Centre(intensity), "inf");
  EXPECT_NEAR(brush.intensity, 0.4f * box->brushLimits.intensity, 1e-4);

  // The pinch at three quarters of its track.
  const RECT p = pinch->GetScreenRect();
  const LONG q = p.left + (p.right - p.left) * 3 / 4;
  Drag({q, (p.top + p.bottom) / 2}, {q, (p.top + p.bottom) / 2});
  EXPECT_NEAR(brush.pinch, 0.75f * box->brushLimits.pinch, 0.02f);

  // The shape pad: x across its inset field.
  const RECT r = shape->GetScreenRect();
  const LONG x = r.left + 4 + (r.right - r.left - 8) / 4;
  Drag({x, (r.top + r.bottom) / 2}, {x, (r.top + r.bottom) / 2});
  EXPECT_NEAR(brush.shape, 0.25f, 0.02f);

  // The pad draws the profile of that shape in white over black.
  Draw();
  const Frame f = ReadFrame();
  ASSERT_FALSE(f.px.empty());
  const RECT inner{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
  const LONG mid = (inner.left + inner.right) / 2;
  BrushFalloff profile;
  profile.intensity = 1;
  profile.shape = brush.shape;
  const float h = profile.Evaluate(0) * 0.8f * (inner.bottom - inner.top) + 1;
  ASSERT_GT(h, 6.0f);
  EXPECT_EQ(f.At(mid, inner.bottom - 2), 0xFFFFFFu) << "the profile's foot";
  EXPECT_EQ(f.At(mid, static_cast<LONG>(inner.bottom - h + 3)), 0xFFFFFFu) << "just below the profile's top";
  EXPECT_EQ(f.At(mid, static_cast<LONG>(inner.bottom - h - 3)), 0u) << "black above it";
  // Near the pad's ends the falloff is small.
  const LONG edge = inner.left + 2;
  EXPECT_EQ(f.At(edge, static_cast<LONG>(inner.bottom - h + 3)), 0u);
}

TEST_F(WidgetsInApp, ColourWheelAndSlidersSetThePaintColour) {
  CSPanel* panel = PanelHolding<CircleColourSlider>();
  Show(panel);
  auto* wheel = FindKind<CircleColourSlider>(panel);
  ASSERT_NE(wheel, nullptr);
  box->colourType = 4;  // the paint colour
  const CircleColourSlider::Geometry g = wheel->GetGeometry();
  ASSERT_GT(g.r, 40.0f) << "the wheel is laid out";
  // The ring at hue 0: red at the scratch colour's saturation and lightness.
  const float a = CircleColourSlider::kRingStart + 0.01f;
  const POINT ring{static_cast<LONG>(g.cx + 0.45f * g.r * std::sin(a)), static_cast<LONG>(g.cy + 0.45f * g.r * std::cos(a))};
  const float rgba[4] = {0.8f, 0.2f, 0.2f, 1};  // a strong red to start from
  std::copy(rgba, rgba + 4, box->paintColour);
  Drag(ring, ring);
  DWORD c = box->GetColourOfType(4);
  EXPECT_GT(Red(c), 150) << std::hex << c;
  EXPECT_LT(Green(c), 80);
  EXPECT_LT(Blue(c), 80);

  // The drawn wheel: a third of the way round the ring is green, and the
  // corner button shows the active colour.
  Draw();
  Frame f = ReadFrame();
  ASSERT_FALSE(f.px.empty());
  const float third = CircleColourSlider::kRingStart + 2.0943951f;
  const LONG gx = static_cast<LONG>(g.cx + 0.45f * g.r * std::sin(third));
  const LONG gy = static_cast<LONG>(g.cy + 0.45f * g.r * std::cos(third));
  EXPECT_GT(Green(f.At(gx, gy)), 200) << std::hex << f.At(gx, gy);
  EXPECT_LT(Red(f.At(gx, gy)), 80) << std::hex << f.At(gx, gy);
  auto* active = FindKind<CSActiveColourButton>(wheel);
  ASSERT_NE(active, nullptr);
  const POINT ac = Centre(active);
  EXPECT_NEAR(Red(f.At(ac.x, ac.y)), Red(c), 2) << std::hex << f.At(ac.x, ac.y);
  EXPECT_NEAR(Green(f.At(ac.x, ac.y)), Green(c), 2);
  EXPECT_NEAR(Blue(f.At(ac.x, ac.y)), Blue(c), 2);

  // The green channel slider, typed: 255 is full green.
  CSPanel* extended = PanelHolding<CSColourSlider>();
  Show(extended);
  CSColourSlider* green = nullptr;
  for (CSPanel* child : extended->children)
    if (auto* s = dynamic_cast<CSColourSlider*>(child); s && s->index == 1) green = s;
  ASSERT_NE(green, nullptr);
  RightClickAndType(Centre(green), "255");
  c = box->GetColourOfType(4);
  EXPECT_EQ(Green(c), 255) << std::hex << c;
  EXPECT_GT(Red(c), 150) << "red kept";
}

TEST_F(WidgetsInApp, AlphaSliderShowsAndSetsTheSelectedItemsDiffuseAlpha) {
  CreateFromScriptedProfile("Lathe");
  Draw();
  CEditItem* item = GetScene()->GetSelectedItem();
  ASSERT_NE(item, nullptr);
  CSPanel* panel = PanelHolding<CSAlphaSlider>();
  Show(panel);
  auto* alpha = FindKind<CSAlphaSlider>(panel);
  ASSERT_NE(alpha, nullptr);
  EXPECT_FLOAT_EQ(alpha->GetValue(), item->GetEffectiveMaterial()->GetColour(0).a);
  RightClickAndType(Centre(alpha), "51");
  EXPECT_NEAR(item->GetEffectiveMaterial()->GetColour(0).a, 0.2f, 0.005f);
  EXPECT_NEAR(alpha->GetDisplayValue(), 51.0f, 1.0f);
}

TEST_F(WidgetsInApp, FrameButtonsMarkClipEndsAndTheFrameShown) {
  CSMessageRouter* router = GetMessageRouter();
  router->Execute("!Scene:Anim:RebuildIK");
  router->Execute("!Misc:SetFrame:5");
  CMisc* misc = GetMisc();
  ASSERT_NE(misc, nullptr);
  ASSERT_EQ(misc->GetCurrentFrame(), 5);
  ASSERT_TRUE(misc->FindClipAtFrame(12, nullptr));
  ASSERT_FALSE(misc->FindClipAtFrame(7, nullptr));
  ASSERT_FALSE(misc->FindClipAtFrame(8, nullptr));
  CSPanel* panel = PanelHolding<CSFrameButton>();
  Show(panel);
  CSFrameButton* buttons[4] = {};
  for (CSPanel* child : panel->children)
    if (auto* b = dynamic_cast<CSFrameButton*>(child))
      for (auto [slot, frame] : {std::pair{0, 7}, {1, 8}, {2, 12}, {3, 5}})
        if (b->frame == frame) buttons[slot] = b;
  for (CSFrameButton* b : buttons) ASSERT_NE(b, nullptr);
  const RECT r7 = buttons[0]->GetScreenRect();
  ASSERT_GT(r7.right - r7.left, 4) << "the frame buttons are laid out";
  Draw();
  const Frame f = ReadFrame();
  ASSERT_FALSE(f.px.empty());
  // Differences between a button's pixels and those of frame 7's.
  auto differs = [&](CSFrameButton* b) {
    const RECT r = b->GetScreenRect();
    int n = 0;
    for (LONG y = 0; y < r.bottom - r.top; ++y)
      for (LONG x = 0; x < r.right - r.left; ++x) n += f.At(r.left + x, r.top + y) != f.At(r7.left + x, r7.top + y);
    return n;
  };
  EXPECT_EQ(differs(buttons[1]), 0) << "two plain frames look alike";
  EXPECT_GT(differs(buttons[2]), 4) << "a clip starts at frame 12";
  EXPECT_GT(differs(buttons[3]), 4) << "frame 5 is shown";

  // Clicking a frame shows it, and the square moves there.
  Drag(Centre(buttons[0]), Centre(buttons[0]));
  EXPECT_EQ(misc->GetCurrentFrame(), 7);
  Draw();
  const Frame g = ReadFrame();
  const RECT r5 = buttons[3]->GetScreenRect();
  int moved = 0;
  for (LONG y = r7.top; y < r7.bottom; ++y)
    for (LONG x = r7.left; x < r7.right; ++x) moved += g.At(x, y) != f.At(x, y);
  EXPECT_GT(moved, 4);
  int back = 0;
  for (LONG y = 0; y < r5.bottom - r5.top; ++y)
    for (LONG x = 0; x < r5.right - r5.left; ++x) back += g.At(r5.left + x, r5.top + y) != f.At(r7.left + x, r7.top + y);
  EXPECT_EQ(back, 0) << "frame 5 is plain again";
}

// The search field of the groups panel: clicked with Shift held and an item
// selected, the typing starts from the item's name; without Shift, from the
// search typed before.
TEST_F(WidgetsInApp, TheSearchFieldStartsFromTheSelectedNameWhileShiftIsHeld) {
  CreateFromScriptedProfile("Lathe");
  CScene* scene = GetScene();
  ASSERT_FALSE(scene->items.empty());
  CEditItem* item = scene->items.back();
  std::string typed = "Keel";
  GetAppCommands()->Find("OBJECT_SEARCH")->StringValue(typed, false);
  scene->SelectOnly(item);
  GetMessageRouter()->Execute("!?SelectedObject:SetName:Hull");
  ASSERT_EQ(item->properties.name, "Hull");
  CSPanel* groups = nullptr;
  CPanelTable* table = GetPanelTable();
  for (int i = 0; i < table->count; ++i)
    if (table->Get(i)->GetControl() && table->Get(i)->GetControl()->id == "PANEL_GROUPS") groups = table->Get(i);
  Show(groups);
  auto* field = FindKind<CSStringEditControl>(groups);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(field->GetControl()->id, "OBJECT_SEARCH");
  CSWindowsGUI* gui = GetWindowsGUI();
  CModalMgr* modal = GetModalMgr();
  const struct {
    DWORD flags;
    const char* starts;
  } cases[] = {{MK_SHIFT, "Hull"}, {0, "Keel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags ? "Shift" : "no Shift");
    const POINT at = Centre(field);
    gui->OnMouseMove(c.flags, POINT{at.x + 1, at.y});
    gui->OnMouseMove(c.flags, at);
    gui->OnMouseDown(0, at);
    gui->OnMouseUp(0, at);
    ASSERT_EQ(modal->GetOwner(), static_cast<IModalTextOwner*>(field));
    EXPECT_EQ(modal->GetText(), c.starts);
    modal->ForgetOwner(field);
  }
}

// The Move tool shows the Transform panel, built of the typed move and turn
// blocks; a move typed into its X field and applied with its button moves
// the selected item, all by the mouse and keys a person uses.
TEST_F(WidgetsInApp, TheMoveToolShowsTheTransformBlocksWhichMoveTheSelection) {
  CreateFromScriptedProfile("Lathe");
  CScene* scene = GetScene();
  ASSERT_FALSE(scene->items.empty());
  CEditItem* item = scene->items.back();
  scene->SelectOnly(item);
  GetMessageRouter()->Execute("!ToolManager:SetTool:MOVE");
  Draw();
  CSMenuPanel* panel = FindMenuPanel("dialog");
  ASSERT_NE(panel, nullptr) << "the Move tool shows its panel";
  ASSERT_FALSE(panel->IsHidden());
  EXPECT_EQ(panel->GetControl()->id, "PANEL_TRANSFORM");
  auto* move = FindKind<TranslationControl>(panel);
  ASSERT_NE(move, nullptr);
  EXPECT_NE(FindKind<RotationControl>(panel), nullptr);
  CSPanel* x = nullptr;
  CSPanel* apply = nullptr;
  std::function<void(CSPanel*)> find = [&](CSPanel* p) {
    if (p->GetControl() && p->GetControl()->id == "TRANSLATION_X") x = p;
    if (p->GetControl() && p->GetControl()->id == "DO_TRANSFORM") apply = p;
    for (CSPanel* c : p->children) find(c);
  };
  find(move);
  ASSERT_NE(x, nullptr);
  ASSERT_NE(apply, nullptr);
  const float before = item->GetBounds()[0];
  CSWindowsGUI* gui = GetWindowsGUI();
  auto click = [&](CSPanel* widget) {
    const POINT at = Centre(widget);
    gui->OnMouseMove(0, at);
    gui->OnMouseDown(0, at);
    gui->OnMouseUp(0, at);
    Draw();
  };
  click(x);
  ASSERT_EQ(GetModalMgr()->GetOwner(), dynamic_cast<IModalTextOwner*>(x));
  for (UINT key : {static_cast<UINT>(VK_BACK), static_cast<UINT>('2'), static_cast<UINT>(VK_RETURN)}) {
    gui->OnKeyDown(key, 1, 0);
    gui->OnKeyUp(key, 1, 0xC000);
  }
  EXPECT_EQ(GetEditor()->translation[0], 2.0f) << "the typed X";
  click(apply);
  EXPECT_NEAR(item->GetBounds()[0] - before, 2.0f, 1e-3f);
}

// The Transform panel holds its rows whole: every control of the typed move
// and turn blocks (the three fields and the units choice of each row) stands
// inside the panel, where a click reaches it, for each tool that shows it.
TEST_F(WidgetsInApp, TheTransformPanelHoldsEveryControlOfItsRows) {
  CreateFromScriptedProfile("Lathe");
  CScene* scene = GetScene();
  ASSERT_FALSE(scene->items.empty());
  scene->SelectOnly(scene->items.back());
  CGUIRectManager* rects = GetGUIRectManager();
  ASSERT_NE(rects, nullptr);
  for (const char* tool : {"MOVE", "ROTATE", "SCALE"}) {
    SCOPED_TRACE(tool);
    GetMessageRouter()->Execute(std::string("!ToolManager:SetTool:") + tool);
    Draw();
    CSMenuPanel* panel = FindMenuPanel("dialog");
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->IsHidden());
    ASSERT_EQ(panel->GetControl()->id, "PANEL_TRANSFORM");
    const RECT outer = panel->GetScreenRect();
    int controls = 0;
    std::function<void(CSPanel*)> check = [&](CSPanel* p) {
      if (p->IsHidden()) return;
      if (p != panel && p->GetControl() && !p->GetControl()->AsMenu()) {
        controls += p->AsContainer() ? 0 : 1;
        const RECT r = p->GetScreenRect();
        const std::string id = p->GetControl()->id;
        EXPECT_TRUE(r.left >= outer.left && r.right <= outer.right && r.top >= outer.top && r.bottom <= outer.bottom)
            << id << " stands at " << r.left << "," << r.top << "-" << r.right << "," << r.bottom << " outside its panel "
            << outer.left << "," << outer.top << "-" << outer.right << "," << outer.bottom;
        CSMessageGenerator* receiver = nullptr;
        EXPECT_TRUE(p->AsContainer() ||
                    (rects->FindMouseTarget(Centre(p), receiver) && receiver == dynamic_cast<CSMessageGenerator*>(p)))
            << "a click at the centre of " << id << " does not reach it";
      }
      for (CSPanel* c : p->children) check(c);
    };
    check(panel);
    EXPECT_GE(controls, 11) << "three fields, units and a button to move; the same, a centre and a button to turn";
  }
}

}  // namespace
