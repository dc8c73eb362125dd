#include "panels/CSDockablePanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "platform/mfc/CFileDialog.h"

#include "PanelTestSupport.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/GuiDraw.h"
#include "gui/CSContainer.h"
#include "panels/AppPanels.h"

namespace {

class Tab : public UI::TabPanel {};

TEST(ScreenScale, GrowsWithTallScreensWithoutDropping) {
  const struct {
    int height;
    float font, icon;
  } cases[] = {{768, 14, 16}, {1080, 14, 16}, {1081, 14, 16}, {1200, 14, 17}, {1260, 14, 18},
               {1440, 16, 21}, {2160, 24, 32}};
  for (const auto& c : cases) {
    GuiDraw::FontSize() = 14.0f;
    GuiDraw::IconSize() = 16.0f;
    ScaleGuiSizesForHeight(c.height);
    EXPECT_EQ(GuiDraw::FontSize(), c.font) << c.height;
    EXPECT_EQ(GuiDraw::IconSize(), c.icon) << c.height;
  }
  // Never smaller on a taller screen.
  float previous = 0;
  for (int h = 1000; h <= 2200; h += 7) {
    GuiDraw::FontSize() = 14.0f;
    ScaleGuiSizesForHeight(h);
    EXPECT_GE(GuiDraw::FontSize(), previous) << h;
    previous = GuiDraw::FontSize();
  }
  GuiDraw::FontSize() = 14.0f;
  GuiDraw::IconSize() = 16.0f;
}

class DockFixture : public paneltest::BusFixture {};

TEST_F(DockFixture, BusLinesMoveShowAndHideThePanel) {
  Tab panel;
  panel.rect = {10, 20, 110, 220};
  router.SetCurrentListener(&panel);
  router.Execute("SetPos:50,60");
  EXPECT_EQ(panel.rect.left, 50);
  EXPECT_EQ(panel.rect.bottom, 260);
  router.Execute("Move:5,-10");
  EXPECT_EQ(panel.rect.left, 55);
  EXPECT_EQ(panel.rect.top, 50);
  router.Execute("Move:bad");
  EXPECT_EQ(panel.rect.left, 55);
  router.Execute("Hide:0");
  EXPECT_FALSE(panel.HasHiddenStyle());
  router.Execute("Hide:1");
  EXPECT_TRUE(panel.HasHiddenStyle());
}

TEST_F(DockFixture, MinimumSizes) {
  Tab panel;
  panel.rect = {0, 0, 4, 4};
  panel.EnsureMinimumSize();
  EXPECT_EQ(panel.rect.right, 32);
  EXPECT_EQ(panel.rect.bottom, 32);
  CSStatusPanel status;
  status.rect = {0, 0, 10, 100};
  status.EnsureMinimumSize();
  EXPECT_EQ(status.rect.right, 256);
  // A row, and a line of text with room above and below it.
  EXPECT_GE(status.rect.bottom, GetRowHeight());
  EXPECT_GE(status.rect.bottom, GuiDraw::GetTextHeight() + 2);
}

TEST_F(DockFixture, HeaderButtonsSitInTheTopRightCorner) {
  Tab panel;
  ASSERT_NE(panel.dragControl, nullptr);
  ASSERT_NE(panel.hideControl, nullptr);
  EXPECT_TRUE(panel.dragControl->HasHiddenStyle());
  panel.rect = {0, 0, 100, 50};
  panel.LayoutHeaderButtons();
  EXPECT_EQ(panel.dragControl->rect.left, 84);
  EXPECT_EQ(panel.dragControl->rect.bottom, 16);
  EXPECT_EQ(panel.hideControl->rect.top, 16);
  EXPECT_EQ(panel.hideControl->rect.bottom, 32);
}

TEST_F(DockFixture, DraggingTheGripFloatsADockedTabThroughBusLines) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CGuiManager* manager = GetGuiManager();
  ASSERT_NE(manager, nullptr);
  auto* panel = new Tab;
  panel->SetHidden(false);
  ASSERT_TRUE(manager->panelTable.AddPanel(panel, kLocationRight, false));
  ASSERT_NE(panel->placement.currentDock, nullptr);
  panel->floatingRect = {900, 100, 1000, 300};
  const std::string script = testing::TempDir() + "grip.txt";
  CFileDialog::QueueAnswer(script);
  router.StartRecording();
  ASSERT_TRUE(router.IsRecording());
  auto* grip = static_cast<CSPanelDragControl*>(panel->dragControl);
  grip->MouseDown(0, {990, 105});
  EXPECT_EQ(panel->placement.currentDock, nullptr);
  EXPECT_EQ(manager->floatingPanels.front(), panel);
  EXPECT_EQ(router.GetCurrentListener(), panel);
  grip->MouseMove({980, 125});
  grip->MouseUp({980, 125});
  EXPECT_EQ(panel->GetScreenRect().left, 890);
  EXPECT_EQ(panel->GetScreenRect().top, 120);
  EXPECT_FALSE(panel->IsHidden());
  router.StopRecording();
  std::ifstream in(script);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "SetListener:Panel:INVALID\nSTART:SetPos\n900,100\nEND:SetPos\nSTART:Move\n-10,20\nEND:Move\n");
  // The replay finds the panel by its name and moves it the same way.
  panel->rect = panel->floatingRect = {0, 0, 100, 200};
  router.SetListener("Misc");
  ASSERT_TRUE(router.StartPlayback(script));
  for (int guard = 0; guard < 100 && router.PlaybackStep(); ++guard) {
  }
  EXPECT_EQ(panel->GetScreenRect().left, 890);
  EXPECT_EQ(panel->GetScreenRect().top, 120);
  EXPECT_TRUE(log.empty()) << log.front();
}

TEST_F(DockFixture, HideAllHidesDockedPanelsOnly) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CGuiManager* manager = GetGuiManager();
  auto* docked = new Tab;
  ASSERT_TRUE(manager->panelTable.AddPanel(docked, kLocationRight, false));
  Tab free;
  free.SetHidden(false);
  manager->hideAll = 1;
  EXPECT_TRUE(docked->IsHidden());
  EXPECT_FALSE(free.IsHidden());
  manager->hideAll = 0;
}

}  // namespace

namespace {

// A row of a fixed height, as wide as it is offered.
class Row : public CSPanel {
 public:
  explicit Row(int height) : height(height) {}
  void Layout(CSSize available) override {
    rect = {0, 0, available.w, height};
    OnRectChanged();
  }
  int height;
};

// Whether the panel and every panel it stands in up to the tab show.
bool ShowsIn(CSPanel* panel, CSPanel* tab) {
  for (CSPanel* p = panel; p && p != tab; p = p->GetParent())
    if (p->HasHiddenStyle()) return false;
  return true;
}

}  // namespace

// A tab taller than the room it is given shows some of its rows and turns
// to the others: turned from its first row to its last, every row shows
// whole above the arrows at some turn, for every height that holds the
// tallest row, also the rows of a column taller than the room and the last
// pixels of the last row.
TEST_F(DockFixture, ATallTabShowsEachOfItsRowsAtSomeTurn) {
  const struct {
    const char* what;
    std::vector<int> rows;   // rows of the tab itself
    std::vector<int> inner;  // rows of a column that comes first, if any
  } cases[] = {{"eight rows", {24, 24, 24, 24, 24, 24, 24, 24}, {}},
               {"a tall column, then two rows", {24, 24}, {32, 32, 32, 32, 32, 32}},
               {"rows of mixed heights", {16, 40, 24, 60, 24}, {}}};
  for (const auto& c : cases) {
    // From the least height that holds the tallest row above the arrows
    // (rows start 2 pixels down).
    int tallest = 0;
    for (int h : c.rows) tallest = std::max(tallest, h);
    for (int h : c.inner) tallest = std::max(tallest, h);
    for (int height = tallest + 2 + static_cast<int>(GetButtonSize()); height <= 240; ++height) {
      SCOPED_TRACE(std::string(c.what) + " in " + std::to_string(height));
      Tab tab;
      std::vector<CSPanel*> leaves;
      if (!c.inner.empty()) {
        auto* column = new CSContainer;
        tab.AddChild(column);
        for (int h : c.inner) {
          leaves.push_back(new Row(h));
          column->AddChild(leaves.back());
        }
      }
      for (int h : c.rows) {
        leaves.push_back(new Row(h));
        tab.AddChild(leaves.back());
      }
      tab.rect = {0, 0, 120, height};
      const int arrows = static_cast<int>(GetButtonSize());
      std::vector<bool> seen(leaves.size(), false);
      tab.Layout({120, height});
      for (int turn = 0; turn <= 64; ++turn) {
        const int bottom = tab.downArrow && !tab.downArrow->HasHiddenStyle() ? height - arrows
                           : tab.upArrow && !tab.upArrow->HasHiddenStyle()   ? height - arrows
                                                                             : height;
        for (size_t i = 0; i < leaves.size(); ++i) {
          if (!ShowsIn(leaves[i], &tab)) continue;
          const RECT r = leaves[i]->GetScreenRect(), t = tab.GetScreenRect();
          EXPECT_GE(r.top, t.top) << "row " << i << " shows above the tab";
          EXPECT_LE(r.bottom, t.top + bottom) << "row " << i << " shows under the arrows";
          seen[i] = true;
        }
        if (tab.firstRow >= tab.lastFirstRow) break;
        tab.ScrollRows(1);
        tab.Layout({120, height});
      }
      for (size_t i = 0; i < leaves.size(); ++i) EXPECT_TRUE(seen[i]) << "row " << i << " never shows";
      if (HasFailure()) return;
    }
  }
}
