#include "panels/CSDockablePanel.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/mfc/CFileDialog.h"

#include "PanelTestSupport.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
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
  EXPECT_EQ(status.rect.bottom, GetRowHeight());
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
