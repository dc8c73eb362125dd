// The tool list, the view-type list and the settings button: what they
// show and the bus lines their picks send.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CViewLayout.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/ToolTable.h"

namespace {

using paneltest::LeftDrag;

class ListFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    paneltest::BuildProgramCommands(commands);
    LoadToolTable();
  }
  CToolManager tools;  // before the registry, which adds a control per tool
  AppCommands commands;
};

TEST_F(ListFixture, ToolListShowsTheCurrentToolAndPicksByToolId) {
  CSMultiToolButton list({TOOL_MOVE, TOOL_ROTATE, TOOL_SCALE});
  list.rect = {100, 100, 132, 132};
  EXPECT_EQ(list.GetGridShape().w, 1);
  EXPECT_EQ(list.GetGridShape().h, 3);
  tools.selectedTool = tools.currentTool = TOOL_ROTATE;
  EXPECT_EQ(list.GetCurrentIndex(), 1);
  tools.selectedTool = tools.currentTool = TOOL_PAINT;  // not in the list
  EXPECT_EQ(list.GetCurrentIndex(), 0);

  // One column of 32-pixel cells from the origin; the third cell is Scale.
  const POINT origin = list.GetPopupOrigin();
  LeftDrag(list, {{110, 110}, {origin.x + 5, origin.y + 2 * 32 + 5}, {origin.x + 5, origin.y + 2 * 32 + 5}});
  const std::string scale = GetToolRow(TOOL_SCALE)->ToolID;
  ASSERT_FALSE(scale.empty());
  EXPECT_EQ(log, (std::vector<std::string>{"ToolManager:SetTool:" + scale}));
  // Each row has the command whose icon its cell shows.
  EXPECT_NE(GetToolRow(TOOL_SCALE)->Control, nullptr);
}

TEST_F(ListFixture, ViewTypeListNamesTheViewsAndSwapsTheParentsView) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CViewLayout* layout = GetViewLayout();
  ASSERT_NE(layout, nullptr);
  CSView* view = layout->GetView(6);
  ASSERT_NE(view, nullptr);
  auto* list = new CSMultiViewTypeButton(4, 9);
  view->AddChild(list);  // the view owns it
  list->rect = {10, 10, 110, 28};
  EXPECT_EQ(list->GetItemCount(), 6);
  EXPECT_EQ(list->GetCurrentIndex(), 2);
  EXPECT_EQ(list->GetFaceText(), layout->GetViewName(6));
  ASSERT_FALSE(layout->GetViewName(7).empty());
  EXPECT_EQ(list->GetItemText(3), layout->GetViewName(7));
  EXPECT_EQ(list->GetItemText(6), "");
  EXPECT_EQ(list->GetFaceTextColour(), GuiDraw::GetSkinColour(2));
  EXPECT_EQ(list->GetFaceAltColour(), GuiDraw::GetSkinColour(3));

  // Entries of 18 pixels from the list's origin: the fourth is slot 7.
  const RECT r = list->GetScreenRect();
  const POINT origin = list->GetPopupOrigin();
  const POINT pick{origin.x + 20, origin.y + 3 * 18 + 9};
  LeftDrag(*list, {{r.left + 3, r.top + 3}, pick, pick});
  EXPECT_EQ(log, (std::vector<std::string>{"GUIManager:SwitchViews:6,7"}));
}

class CountingControl : public AppControl {
 public:
  void Execute() override { ++runs; }
  int runs = 0;
};

TEST_F(ListFixture, SettingsButtonRunsTheObjectCommand) {
  {
    // Without the command it is an inert icon.
    CSPanelSettingsControl plain;
    EXPECT_TRUE(plain.IsDetached());
    plain.rect = {0, 0, 16, 16};
    LeftDrag(plain, {{5, 5}, {5, 5}});
  }
  auto* object = new CountingControl;
  commands.Register("A_OBJECT", object, nullptr);
  CSPanelSettingsControl settings;
  EXPECT_EQ(settings.GetControl(), object);
  settings.rect = {0, 0, 16, 16};
  LeftDrag(settings, {{5, 5}, {5, 5}});
  EXPECT_EQ(object->runs, 1);
}

}  // namespace
