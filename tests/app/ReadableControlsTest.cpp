// Every control of the running program's panels can be read: neighbouring
// controls never look alike (a toggle without an icon says what it
// switches, a cut caption keeps what tells it from the next one, a button
// without an icon shows its name), the Paint and Arrange menus name their
// colour slots and typed fields, and a view's title stays readable over a
// white picture. Checked on the drawn pixels of the workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "app/CScene.h"
#include "gui/DrawnLog.h"
#include "gui/GuiDraw.h"
#include "gui/CSSliderControl.h"
#include "panels/ButtonWidgets.h"
#include "render/CEditor.h"
#include "gui/GuiBatch.h"
#include "gui/GuiRenderer.h"
#include "gui/CViewLayout.h"
#include "panels/AppCommands.h"
#include "panels/MenuPanels.h"
#include "platform/win32/Window.h"
#include "render/CD3DApplication.h"
#include "tests/app/WorkspaceFixture.h"
#include "tools/CSView.h"

namespace {

int Luma(DWORD c) { return (((c >> 16) & 0xFF) * 3 + ((c >> 8) & 0xFF) * 6 + (c & 0xFF)) / 10; }

// The running program's workspace, whose panels a test shows.
class ShownPanels : public WorkspaceFixture {
 protected:
  // Shows a panel of the table as a person does with the Window menu's
  // line: its dock shows it in front.
  void Show(const char* id) {
    for (int i = 0; i < table->count; ++i)
      if (table->panels[i]->GetControl() && table->panels[i]->GetControl()->id == id)
        Send("!GUIManager:HidePanel:" + std::to_string(i) + ",0");
    FullFrame();
    FullFrame();
  }
};

class ReadableControls : public ShownPanels {
 protected:
  void SetUp() override {
    ShownPanels::SetUp();
    if (HasFatalFailure()) return;
    // The program's own window size.
    UINT w = 0, h = 0;
    GetBackBufferSize(w, h);
    ASSERT_EQ(w, 1152u);
    ASSERT_EQ(h, 842u);
  }
  void Read() {
    FullFrame();
    UINT w = 0, h = 0;
    px = ReadBackBuffer(w, h);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
  }
  DWORD At(int x, int y) const { return px[static_cast<size_t>(y) * width + x] & 0xFFFFFF; }
  bool OnScreen(const RECT& r) const {
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.right > r.left && r.bottom > r.top;
  }
  // The pixels of a rectangle, row by row.
  std::vector<DWORD> Block(const RECT& r) const {
    std::vector<DWORD> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(At(x, y));
    return out;
  }
  static void Widgets(CSPanel* p, std::vector<CSPanel*>& out) {
    if (p->IsHidden()) return;
    if (p->GetControl()) out.push_back(p);
    for (CSPanel* c : p->children) Widgets(c, out);
  }
  static CSPanel* FindBound(CSPanel* root, const std::string& id) {
    if (!root) return nullptr;
    if (root->GetControl() && root->GetControl()->id == id && !root->HasHiddenStyle()) return root;
    for (CSPanel* child : root->children)
      if (CSPanel* found = FindBound(child, id)) return found;
    return nullptr;
  }

  std::vector<DWORD> px;
  int width = 0, height = 0;
};

// In each panel, two controls side by side or one above the other never
// draw the same picture: before, the toggles without icons were identical
// circles, the debug buttons blank squares and the two texture scale
// sliders both "Texture Scale".
TEST_F(ReadableControls, NoTwoControlsOfAPanelLookAlike) {
  Send("!Misc:Create:Cube");
  ASSERT_NE(GetScene()->GetSelectedItem(), nullptr);
  const char* panels[] = {"PANEL_LIGHTING", "PANEL_CAMERA", "PANEL_TEXTURE_PLACEMENT", "PANEL_OBJECT_PROPERTIES",
                          "PANEL_BRUSH", "PANEL_DEBUG"};
  for (const char* id : panels) {
    SCOPED_TRACE(id);
    Show(id);
    CSPanel* panel = Named(id);
    ASSERT_NE(panel, nullptr);
    ASSERT_FALSE(panel->IsHidden());
    int compared = 0;
    std::vector<std::string> checked;
    // Every row, scrolling down with the wheel while the panel scrolls.
    for (int page = 0; page < 20; ++page) {
      Read();
      std::vector<CSPanel*> widgets;
      for (CSPanel* c : panel->children) Widgets(c, widgets);
      for (size_t i = 0; i < widgets.size(); ++i) {
        const RECT a = widgets[i]->GetScreenRect();
        if (!OnScreen(a)) continue;
        checked.push_back(widgets[i]->GetControl()->id);
        const std::vector<DWORD> mine = Block(a);
        EXPECT_NE(std::count(mine.begin(), mine.end(), mine.front()), static_cast<long>(mine.size()))
            << widgets[i]->GetControl()->id << " draws nothing";
        for (size_t j = i + 1; j < widgets.size(); ++j) {
          const RECT b = widgets[j]->GetScreenRect();
          if (!OnScreen(b) || b.right - b.left != a.right - a.left || b.bottom - b.top != a.bottom - a.top) continue;
          if (widgets[j]->GetParent() != widgets[i]->GetParent()) continue;
          ++compared;
          EXPECT_NE(Block(b), mine) << widgets[i]->GetControl()->id << " and " << widgets[j]->GetControl()->id
                                    << " look alike";
        }
      }
      if (!ScrollDown(panel)) break;
    }
    EXPECT_GT(compared, 0);
    // Every control of the panel was on screen at some scroll position.
    std::vector<CSPanel*> all;
    std::function<void(CSPanel*)> walk = [&](CSPanel* p) {
      if (p->GetControl() && p != panel) all.push_back(p);
      for (CSPanel* c : p->children) walk(c);
    };
    walk(panel);
    for (CSPanel* w : all)
      if (w->GetControl()->id != "-" && !w->GetControl()->IsHidden())
        EXPECT_NE(std::find(checked.begin(), checked.end(), w->GetControl()->id), checked.end())
            << w->GetControl()->id << " never on screen";
  }
}

// The Paint menu's colour slots and the Arrange menu's typed fields are
// rows that carry their names beside the swatch or the value.
TEST_F(ReadableControls, MenuSwatchesAndFieldsCarryTheirNames) {
  const struct {
    const char* menu;
    std::vector<const char*> entries;
  } cases[] = {
      {"PAINT_MENU", {"ACI_OBJECT_AMBIENT", "ACI_OBJECT_DIFFUSE", "ACI_OBJECT_SPECULAR", "ACI_BACKGROUND", "ACI_PAINT_COLOUR"}},
      {"ARRANGE_MENU", {"TRANSLATION_X", "TRANSLATION_Y", "TRANSLATION_Z", "ROTATION_X", "ROTATION_Y", "ROTATION_Z"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    CSPanel* title = FindBound(manager->topMenuPanel, c.menu);
    ASSERT_NE(title, nullptr);
    Click(Centre(title->GetScreenRect()));
    FullFrame();
    CSMenuPanel* menu = nullptr;
    for (CSPanel* child : title->children)
      if (auto* m = dynamic_cast<CSMenuPanel*>(child); m && m->IsOpenPopup()) menu = m;
    ASSERT_NE(menu, nullptr);
    const RECT menuRect = menu->GetScreenRect();
    std::vector<std::string> seen;
    for (const char* id : c.entries) {
      CSPanel* entry = FindBound(menu, id);
      ASSERT_NE(entry, nullptr) << id;
      const RECT r = entry->GetScreenRect();
      EXPECT_GE(r.left, menuRect.left) << id;
      EXPECT_LE(r.right, menuRect.right) << id;
      // The entry's own drawing writes its name.
      const std::string name = entry->GetCaption();
      GetGuiTextState().glyphsDrawn = 0;
      entry->Paint();
      FlushGuiBatches();
      const auto letters = std::count_if(name.begin(), name.end(), [](char ch) { return ch != ' '; });
      EXPECT_GE(GetGuiTextState().glyphsDrawn, static_cast<int64_t>(std::min<long>(letters, 6))) << id << " " << name;
      seen.push_back(name);
    }
    manager->popupSet.CloseAll();
    FullFrame();
  }
}

// A texture-map view's title over its white picture: its light letters keep
// a dark rim, so that both light and dark pixels make it up.
TEST_F(ReadableControls, AViewTitleReadsOverAWhitePicture) {
  CreateFromScriptedProfile("Lathe");
  for (const char* kind : {"EVP_MAP_IMAGE", "EVP_MAP_DETAIL"}) {
    SCOPED_TRACE(kind);
    AppControl* view = GetAppCommands()->Find(kind);
    ASSERT_NE(view, nullptr);
    Send("!GUIManager:SetViewLayout:0," + std::to_string(view->GetIndex()));
    FullFrame();
    FullFrame();
    CSView* shown = GetViewLayout()->GetActiveView(0);
    ASSERT_NE(shown, nullptr);
    // The mouse over the view shows its header.
    Mouse(WM_MOUSEMOVE, 0, Centre(shown->GetScreenRect()));
    FullFrame();
    CSPanel* titleButton = FindBound(shown, "VIEWPORT_MENU");
    ASSERT_NE(titleButton, nullptr);
    Read();
    const RECT r = titleButton->GetScreenRect();
    ASSERT_TRUE(OnScreen(r));
    int light = 0, dark = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left + static_cast<int>(GetLargeButtonSize()); x < r.right; ++x) {
        const int l = Luma(At(x, y));
        light += l > 200;
        dark += l < 70;
      }
    EXPECT_GT(light, 10);
    EXPECT_GT(dark, 10) << "the letters have a dark rim";
    Send("!GUIManager:Reset:AllViews");
  }
}

// Controls a person reaches at the program's own window size and at a small
// one: what they show lies inside them, and what they show can be hit.
class ReachableControls : public ShownPanels, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    ShownPanels::SetUp();
    if (HasFatalFailure()) return;
    ResizeWindow(GetParam().first, GetParam().second);
    FullFrame();
  }
  void TearDown() override {
    // The GUI sizes are the process's: back at their start values.
    GuiDraw::FontSize() = 14.0f;
    AppService::SetStatusNote("");
    ShownPanels::TearDown();
  }
  template <class T>
  static T* Find(CSPanel* p) {
    if (!p || p->HasHiddenStyle()) return nullptr;
    if (auto* found = dynamic_cast<T*>(p)) return found;
    for (CSPanel* child : p->children)
      if (T* found = Find<T>(child)) return found;
    return nullptr;
  }
};

INSTANTIATE_TEST_SUITE_P(Sizes, ReachableControls, ::testing::Values(std::pair{1152, 842}, std::pair{900, 650}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// The layer grid's 32 cells are each at least a GUI unit square, on
// screen, and a click on each shows or hides its own layer and no other.
TEST_P(ReachableControls, EachCellOfTheLayerGridTogglesItsLayer) {
  Show("PANEL_LAYERS");
  CSPanel* panel = Named("PANEL_LAYERS");
  ASSERT_NE(panel, nullptr);
  auto* grid = Find<CSLayerButton>(panel);
  ASSERT_NE(grid, nullptr);
  const RECT r = grid->GetScreenRect();
  const RECT shown = panel->GetScreenRect();
  const int unit = static_cast<int>(GetButtonSize());
  const int cw = (r.right - r.left - 8) / 8, ch = (r.bottom - r.top - 8) / 4;
  EXPECT_GE(cw, unit);
  EXPECT_GE(ch, unit);
  CEditor* editor = GetEditor();
  ASSERT_NE(editor, nullptr);
  for (int n = 0; n < 32; ++n) {
    SCOPED_TRACE("layer " + std::to_string(n));
    const POINT p{r.left + 4 + (n % 8) * cw + cw / 2, r.top + 4 + (n / 8) * ch + ch / 2};
    ASSERT_TRUE(p.x >= shown.left && p.x < shown.right && p.y >= shown.top && p.y < shown.bottom)
        << "the cell is outside its panel " << p.x << "," << p.y;
    const uint32_t before = editor->visibleLayers;
    Click(p);
    FullFrame();
    EXPECT_EQ(editor->visibleLayers, before ^ (1u << n));
    Click(p);
    FullFrame();
    EXPECT_EQ(editor->visibleLayers, before);
  }
}

// The status strip holds its text, descenders and all, with as much room
// above as below, at every size of the GUI font.
TEST_P(ReachableControls, TheStatusStripHoldsItsTextAtEveryFontSize) {
  CSPanel* strip = manager->statusPanel;
  ASSERT_NE(strip, nullptr);
  if (strip->IsHidden()) Show("PANEL_STATUS");
  ASSERT_FALSE(strip->IsHidden());
  AppService::SetStatusNote("Saved to _AutoSave.vrl (gjpqy)");
  for (const float size : {6.0f, 9.0f, 14.0f, 18.0f, 24.0f, 32.0f}) {
    SCOPED_TRACE("font size " + std::to_string(size));
    GuiDraw::FontSize() = size;
    FullFrame();
    FullFrame();
    const RECT r = strip->GetScreenRect();
    std::vector<DrawnItem> log;
    DrawnLog() = &log;
    strip->Paint();
    DrawnLog() = nullptr;
    FlushGuiBatches();
    int texts = 0;
    for (const DrawnItem& d : log) {
      if (d.icon >= 0 || d.left > d.right) continue;
      ++texts;
      // Within half a pixel: a glyph's box may reach into the edge pixel
      // that its smoothed edge leaves blank.
      EXPECT_GE(d.top, r.top - 0.5f) << d.text << " strip " << r.top << "-" << r.bottom;
      EXPECT_LE(d.bottom, r.bottom + 0.5f) << d.text << " strip " << r.top << "-" << r.bottom;
      EXPECT_NEAR(d.top - r.top, r.bottom - d.bottom, 3.0f) << d.text << " is not centred in the strip";
    }
    EXPECT_GT(texts, 0);
  }
}

}  // namespace
