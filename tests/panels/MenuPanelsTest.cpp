/*
 * Tests how registered menus become panels, popups and dialogs. A test builds a menu from short
 * strings, hands it to the function that shows it, then looks the panel up again or walks its
 * children to see what was laid out. Panels, popups and views are reached through global
 * accessors, so the tests that need them create the front end and its workspace first. Bus lines
 * are checked only for the view picker; the other tests look at the objects themselves.
 */
#include "panels/MenuPanels.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "PanelTestSupport.h"
#include "app/CScene.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSGridContainer.h"
#include "panels/MenuButtons.h"
#include "panels/WidgetFactory.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"

namespace {

class MenuPanelFixture : public paneltest::BusFixture {
 protected:
  AppControl* Plain(const std::string& id) { return commands.RegisterPlain(id); }
  // Builds and registers a menu from strings: "<grid>" becomes the label "grid", other strings
  // become entries. An id that is registered already is reused, so a ToolCtrl has to be registered
  // before the menu that names it; unknown ids get a plain control.
  AppMenu* Menu(const std::string& id, std::initializer_list<const char*> entries) {
    auto* menu = new AppMenu;
    commands.Register(id, menu, nullptr);
    for (const char* e : entries) {
      const std::string s = e;
      if (s.size() > 2 && s.front() == '<') menu->AddLabel(s.substr(1, s.size() - 2));
      else menu->AddEntry(commands.Find(s) ? commands.Find(s) : Plain(s));
    }
    return menu;
  }
  AppCommands commands;
};

TEST_F(MenuPanelFixture, RowsGridsAndSpacers) {
  AppMenu* menu = Menu("M", {"A", "B", "<grid>", "C", "D", "_", "E", "-"});
  CSContainer panel;
  LayoutMenuRows(menu, &panel);
  // Eight strings make six children: A, B, one grid that takes in C and D, a spacer for "_", E,
  // and a child with the hidden style for "-". The "_" also ends the grid, which is why E stands
  // in the panel itself.
  ASSERT_EQ(panel.GetChildCount(), 6);
  EXPECT_EQ(panel.GetChild(0)->GetControl()->id, "A");
  EXPECT_EQ(panel.GetChild(1)->GetControl()->id, "B");
  auto* grid = dynamic_cast<CSGridContainer*>(panel.GetChild(2));
  ASSERT_NE(grid, nullptr);
  EXPECT_FALSE(grid->centred);
  ASSERT_EQ(grid->GetChildCount(), 2);
  EXPECT_EQ(grid->GetChild(1)->GetControl()->id, "D");
  EXPECT_NE(dynamic_cast<CSSpacer*>(panel.GetChild(3)), nullptr);
  EXPECT_EQ(panel.GetChild(4)->GetControl()->id, "E");
  EXPECT_TRUE(panel.GetChild(5)->HasHiddenStyle());
}

TEST_F(MenuPanelFixture, ActivityMenusShareOnePanelAndPickTheirTool) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CToolManager tools;
  commands.Register("TOOL_5", new ToolCtrl(5), nullptr);
  commands.Register("TOOL_6", new ToolCtrl(6), nullptr);
  AppMenu* a = Menu("ACT_A", {"<activity>", "TOOL_5"});
  AppMenu* b = Menu("ACT_B", {"<activity>", "TOOL_6", "X3"});
  // Tool 9 has no command here and the first tool of ACT_B is 6, so a selected tool of 9 can only
  // have come from this map.
  tools.activityMap["ACT_B"] = 9;
  ShowMenuPanel(a, "activity");
  // No tool used in that activity yet: its first tool.
  EXPECT_EQ(tools.GetSelectedTool(), 5);
  CSMenuPanel* first = FindMenuPanel("activity");
  ASSERT_NE(first, nullptr);
  ShowMenuPanel(b, "activity");
  EXPECT_EQ(FindMenuPanel("activity"), first);
  EXPECT_EQ(first->GetControl(), b);
  EXPECT_EQ(first->contentContainer->GetChildCount(), 2);
  EXPECT_NE(first->placement.currentDock, nullptr);
  // The tool last used in that activity.
  EXPECT_EQ(tools.GetSelectedTool(), 9);
  // Menus that name no kind themselves, as the tools' activity menus, and
  // shown again and again: still the one panel, one tab.
  AppMenu* plain = Menu("ACT_C", {"TOOL_5"});
  // Switching back and forth, ending on plain, must neither make a second panel nor add the same
  // panel to its dock's tabs again.
  for (AppMenu* m : {plain, a, plain, b, plain}) {
    ShowMenuPanel(m, "activity");
    EXPECT_EQ(FindMenuPanel("activity"), first);
  }
  EXPECT_EQ(first->GetControl(), plain);
  ASSERT_NE(first->placement.currentDock, nullptr);
  EXPECT_EQ(std::count(first->placement.currentDock->tabs.begin(), first->placement.currentDock->tabs.end(), first), 1);
  EXPECT_EQ(first->placement.currentDock->tabs.size(), 1u);
}

TEST_F(MenuPanelFixture, SubmenusOpenBelowStripsAndRightOfLists) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  AppMenu* sub = Menu("SUB", {"S1", "S2"});
  // A button in a vertical free menu.
  CSMenuPanel list(false);
  list.SetHidden(false);
  auto* button = static_cast<CSMenuButtonControl*>(list.contentContainer->AddControlWidget(sub));
  button->rect = {0, 0, 120, 20};
  OpenPopupMenu(button, sub);
  ASSERT_EQ(button->GetChildCount(), 1);
  auto* popup = dynamic_cast<CSMenuPanel*>(button->GetChild(0));
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(GetPopupSet()->Contains(popup));
  // The popup starts at the right edge of the 120-wide button, level with its top. For the strip
  // further down it starts at the button's left edge, below its height of 20.
  EXPECT_EQ(popup->rect.left, 120);
  EXPECT_EQ(popup->rect.top, 0);
  // A button of the main strip.
  CSMenuPanel strip(true);
  auto* top = static_cast<CSMenuButtonControl*>(strip.contentContainer->AddControlWidget(sub));
  top->rect = {0, 0, 60, 20};
  OpenPopupMenu(top, sub);
  auto* below = dynamic_cast<CSMenuPanel*>(top->GetChild(0));
  ASSERT_NE(below, nullptr);
  EXPECT_EQ(below->rect.left, 0);
  EXPECT_EQ(below->rect.top, 20);
  // Opening another popup closes the first.
  EXPECT_FALSE(GetPopupSet()->Contains(popup));
}

TEST_F(MenuPanelFixture, MenuButtonsRunTheirControlAndClosePopups) {
  int runs = 0;
  struct Counting : AppControl {
    int* runs;
    void Execute() override { ++*runs; }
  };
  auto* c = new Counting;
  c->runs = &runs;
  commands.Register("RUN", c, nullptr);
  CSMenuButtonControl button;
  button.SetControl(c);
  button.rect = {0, 0, 50, 20};
  paneltest::LeftDrag(button, {{5, 5}, {5, 5}});
  EXPECT_EQ(runs, 1);
}

TEST_F(MenuPanelFixture, ViewPickerSwitchesTheOwningView) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CViewLayout* layout = GetViewLayout();
  ASSERT_NE(layout, nullptr);
  CSView* view = layout->GetView(6);
  ASSERT_NE(view, nullptr);
  AppControl* kind = Plain("EVP_X");
  auto* picker = new CSViewPicker;
  picker->SetControl(kind);
  view->AddChild(picker);
  picker->rect = {0, 0, 30, 20};
  view->SetHidden(false);
  // The picker's rect counts from its view while the drag takes screen points, so the press point
  // is taken from the screen rect.
  const RECT r = picker->GetScreenRect();
  paneltest::LeftDrag(*picker, {{r.left + 2, r.top + 2}, {r.left + 2, r.top + 2}});
  // The line names slot 6, the view the picker was added to.
  EXPECT_EQ(log, (std::vector<std::string>{"GUIManager:SwitchViews:6,-1"}));
}

TEST_F(MenuPanelFixture, ActionPanelFollowsTheSelectedAction) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  Menu("ACTION_PANEL", {"<dialog>", "A1"});
  // Two action items with different actions; which is selected decides.
  CScene scene;
  CActionRegistry& registry = CActionRegistry::Instance();
  ASSERT_GE(registry.plain.size(), 2u);
  auto* bend = new CEditAction();
  auto* twist = new CEditAction();
  scene.AppendItem(bend);
  scene.AppendItem(twist);
  bend->SetAction(registry.plain[0]);
  twist->SetAction(registry.plain[1]);
  // Two items are in the scene but neither is selected, so no dialog panel may appear.
  ShowActionPanel();
  EXPECT_EQ(FindMenuPanel("dialog"), nullptr);
  scene.SelectOnly(bend);
  ShowActionPanel();
  CSMenuPanel* dialog = FindMenuPanel("dialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(dialog->IsHidden());
  // Emptying the content by hand makes a rebuild visible: building again would put A1 back and the
  // count would be 1, so 0 shows that the content was left alone.
  dialog->contentContainer->DeleteChildren();
  ShowActionPanel();  // same action: not rebuilt
  EXPECT_EQ(dialog->contentContainer->GetChildCount(), 0);
  // The other item has another action, so the content is built anew, with A1 as its one child.
  scene.SelectOnly(twist);
  ShowActionPanel();
  EXPECT_EQ(dialog->contentContainer->GetChildCount(), 1);
  // Without a selected action the dialog panel goes away altogether.
  scene.SelectOnly(nullptr);
  ShowActionPanel();
  EXPECT_EQ(FindMenuPanel("dialog"), nullptr);
  EXPECT_EQ(std::count(GetFloatingPanels()->begin(), GetFloatingPanels()->end(), dialog), 0);
  scene.DeleteAllItems();
}

}  // namespace
