/*
 * Builds the workspace and checks the panels it leaves in the panel table: their types, row
 * counts, docks, and the commands that show and hide them. Fixture tests start with the full
 * command set, and those that read the table call CreateWorkspace first. They then reach panels
 * through GetPanelTable, GetGuiManager or FindMenuPanel. Toggling is checked in two ways, by the
 * panel's dock and hidden state and by the lines recorded in log. The status strip layout is
 * tested apart from all this, with a made-up text width and no workspace.
 */
#include "panels/AppPanels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <typeinfo>

#include "PanelTestSupport.h"
#include "app/CScene.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSGreedyContainer.h"
#include "gui/CSGridContainer.h"
#include "panels/ButtonWidgets.h"
#include "panels/EditControls.h"
#include "panels/GroupsPanel.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "tools/CToolManager.h"

namespace {

class AppPanelsFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    paneltest::BuildProgramCommands(commands);
    // A fatal failure inside the helper only returns from the helper. Asserting here makes SetUp
    // itself fail, so googletest skips the test body instead of running it on half-built commands.
    ASSERT_FALSE(HasFatalFailure());
  }

  // Children other than the grip and the close button.
  static std::vector<CSPanel*> Content(CSPanel* panel) {
    // The order of the children is kept, so tests can pick a row by its index. The pointers are
    // borrowed and are good only while the panel keeps its children.
    std::vector<CSPanel*> out;
    for (CSPanel* c : panel->children)
      if (!c->IsDetached()) out.push_back(c);
    return out;
  }
  CToolManager tools;  // made before the registry, which lets it add the tools
  // Members are built in the order they are declared and destroyed in reverse, so the commands
  // also go away while the tools still exist. Swapping the two lines would break both ends.
  AppCommands commands;
};

TEST_F(AppPanelsFixture, DefaultWorkspaceShowsFilledPanels) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CPanelTable* table = GetPanelTable();
  ASSERT_NE(table, nullptr);
  // The count is fatal because the indexes below are fixed positions in this table.
  ASSERT_EQ(table->count, 18);
  const struct {
    int index;
    const char* control;
    // A type_info cannot be copied, so the table holds references; the objects that typeid returns
    // live until the program ends.
    const std::type_info& type;
    size_t rows;
  } cases[] = {
      {2, "PANEL_OBJECT_PROPERTIES", typeid(CSObjectPropertiesPanel), 14},
      {3, "PANEL_MATERIAL", typeid(CSMaterialPanel), 13},
      {4, "PANEL_LIGHTING", typeid(CSLightingPanel), 11},
      {5, "PANEL_CAMERA", typeid(CSCameraPanel), 8},
      {6, "PANEL_TEXTURE_PLACEMENT", typeid(CSTexturePlacementPanel), 7},
      {9, "PANEL_BRUSH", typeid(CSBrushPanel), 6},
      {10, "PANEL_DEBUG", typeid(CSDebugPanel), 3},
      {11, "PANEL_LAYERS", typeid(CSLayersPanel), 4},
      {12, "PANEL_GROUPS", typeid(CSGroupsPanel), 2},
      {15, "PANEL_BACKDROP", typeid(CSBackdropPanel), 8},
      {16, "PANEL_ANIM", typeid(CSAnimPanel), 100},
  };
  for (const auto& c : cases) {
    CSPanel* panel = table->Get(c.index);
    ASSERT_NE(panel, nullptr) << c.control;
    // This compares the exact dynamic type, so a class derived from the expected one fails here,
    // where a dynamic_cast would accept it.
    EXPECT_EQ(typeid(*panel), c.type) << c.control;
    ASSERT_NE(panel->GetControl(), nullptr) << c.control;
    EXPECT_EQ(panel->GetControl()->id, c.control);
    EXPECT_EQ(Content(panel).size(), c.rows) << c.control;
    for (CSPanel* row : Content(panel)) EXPECT_NE(row, nullptr);
  }
  // The object panel's rows come from their ids.
  std::vector<CSPanel*> rows = Content(table->Get(2));
  EXPECT_NE(dynamic_cast<CSStringEditControl*>(rows[0]), nullptr);
  EXPECT_NE(dynamic_cast<CSMultiLayerButton*>(rows[1]), nullptr);
  EXPECT_NE(dynamic_cast<ImageMapControl*>(rows[2]), nullptr);
  // The tenth row is one grid with ten children of its own. It counts as a single row among the 14
  // expected above.
  auto* grid = dynamic_cast<CSGridContainer*>(rows[9]);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->GetChildCount(), 10);
  // The top strip and the toolbar are filled from the definition files.
  CGuiManager* manager = GetGuiManager();
  auto* strip = dynamic_cast<CSMenuPanel*>(manager->topMenuPanel);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->GetControl()->id, "MENU_MAIN");
  EXPECT_EQ(strip->contentContainer->GetChildCount(), 17);
  auto* toolbar = dynamic_cast<CSToolbarPanel*>(manager->toolbarPanel);
  ASSERT_NE(toolbar, nullptr);
  EXPECT_GT(toolbar->row->GetChildCount(), 5);
  // "Docks.txt" shows the toolbox as the left side bar's first dock, in
  // front of the top menu panel, which "PANEL_TOP" fills.
  ASSERT_EQ(manager->sidebars[0].size(), 1u);
  ASSERT_FALSE(manager->sidebars[0][0]->docks.empty());
  EXPECT_EQ(manager->sidebars[0][0]->docks[0]->activeTab, table->Get(0));
  CSMenuPanel* top = FindMenuPanel("top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetControl()->id, "PANEL_TOP");
  // The top menu panel shares the toolbox's dock while the toolbox stays the active tab, so being
  // docked and being in front are separate states.
  EXPECT_EQ(top->placement.currentDock, manager->sidebars[0][0]->docks[0]);
  EXPECT_GT(top->contentContainer->GetChildCount(), 0);
  EXPECT_FALSE(table->IsPanelHidden(0));
}

TEST_F(AppPanelsFixture, ColourPanelsAndToolbox) {
  // These panels are built directly, without a workspace. The flag picks the form: false gives a
  // single greedy container, true gives the eight separate rows.
  CSColourPanel plain(false), extended(true);
  EXPECT_EQ(Content(&plain).size(), 1u);
  EXPECT_NE(dynamic_cast<CSGreedyContainer*>(Content(&plain)[0]), nullptr);
  // Wheel, R, G, B, alpha, H, S, L.
  ASSERT_EQ(Content(&extended).size(), 8u);
  // Indexes follow the row order with the wheel at 0, so R is 1, alpha is 4 and L is 7. Moving a
  // row breaks these three lines.
  EXPECT_EQ(Content(&extended)[1]->GetControl()->id, "SLIDER_R");
  EXPECT_EQ(Content(&extended)[4]->GetControl()->id, "ALPHA_SLIDER");
  EXPECT_EQ(Content(&extended)[7]->GetControl()->id, "SLIDER_L");
  // The toolbox of "Toolbox.txt": a grid of cells per entry in the plain
  // panel, one button per entry (a group button per tool group) in the grid one.
  CToolManager* tools = GetToolManager();
  ASSERT_NE(tools, nullptr);
  ASSERT_FALSE(tools->toolbox.empty());
  CSToolboxPanel column(false), cells(true);
  CSPanel* columnBox = Content(&column)[0];
  CSPanel* cellBox = Content(&cells)[0];
  // An exact type is needed to tell the two forms apart, since a cast to CSContainer would also
  // accept any class derived from it.
  EXPECT_EQ(typeid(*columnBox), typeid(CSContainer));
  EXPECT_EQ(typeid(*cellBox), typeid(CSGridContainer));
  ASSERT_EQ(columnBox->GetChildCount(), static_cast<int>(tools->toolbox.size()));
  ASSERT_EQ(cellBox->GetChildCount(), static_cast<int>(tools->toolbox.size()));
  for (size_t i = 0; i < tools->toolbox.size(); ++i) {
    EXPECT_NE(dynamic_cast<CSGridContainer*>(columnBox->GetChild(static_cast<int>(i))), nullptr);
    const bool group = tools->toolbox[i]->AsMenu() != nullptr;
    // The comparison works both ways: a tool group must give a MultiTool, and an entry that is no
    // menu must not give one.
    EXPECT_EQ(dynamic_cast<MultiTool*>(cellBox->GetChild(static_cast<int>(i))) != nullptr, group) << i;
  }
}

// Every character 10 pixels wide.
int TenEach(const std::string& text) { return static_cast<int>(text.size()) * 10; }

TEST(StatusStrip, TheToolHintIsCutBeforeTheButtonHintsAndNothingPassesTheEnd) {
  struct Case {
    int left, right;
    const char* leftText;
    const char* rightText;
    const char* leftShown;
    const char* rightShown;
    int rightX;
  };
  // The button hints are placed first, against the right end: 14 characters take 140 pixels, so in
  // a width of 200 they start at 60. The tool hint gets what is left of them, less a gap: "Mov..."
  // would be exactly 60 wide and is refused, while "Mo..." at 50 is shown. With no button hints
  // the gap goes too, and "Move - ..." fills all 100 pixels.
  const Case cases[] = {
      {0, 300, "Move - drag", "[ RMB: Orbit ]", "Move - drag", "[ RMB: Orbit ]", 160},  // both fit
      {0, 200, "Move - drag an object", "[ RMB: Orbit ]", "Mo...", "[ RMB: Orbit ]", 60},
      {0, 148, "Move - drag", "[ RMB: Orbit ]", "", "[ RMB: Orbit ]", 8},  // no room even for "..."
      {0, 100, "Move", "[ RMB: Orbit ]", "", "[ RMB: ...", 0},             // the hints alone are too wide
      {0, 100, "Move - drag an object", "", "Move - ...", "", 100},        // nothing on the right
      {39, 39, "Move", "[ RMB ]", "", "", 39},                             // no room at all
  };
  for (const Case& c : cases) {
    // The measuring function is passed in, so the layout can be checked without a font.
    const SStatusTexts t = LayoutStatusTexts(c.left, c.right, c.leftText, c.rightText, TenEach);
    EXPECT_EQ(t.left, c.leftShown) << c.leftText << " in " << c.right - c.left;
    EXPECT_EQ(t.right, c.rightShown) << c.rightText << " in " << c.right - c.left;
    EXPECT_EQ(t.rightX, c.rightX) << c.right - c.left;
    // With no button hints there is nothing to run under, so the limit becomes the right end of
    // the strip.
    EXPECT_LE(c.left + TenEach(t.left), t.right.empty() ? c.right : t.rightX) << "the hint runs under the buttons";
    // Taking the larger end keeps the limit sensible for a strip with no width, as in the 39 to 39
    // case, where rightX stays at 39 and both texts are empty.
    EXPECT_LE(t.rightX + TenEach(t.right), std::max(c.left, c.right)) << "past the end";
  }
}

TEST_F(AppPanelsFixture, ChooserTogglesDockedPanels) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  AutoPanelChooser chooser;
  std::vector<std::string> captions;
  // The cast is unchecked, so it relies on the chooser holding named buttons and nothing else.
  // What is collected is each button's command, which is the id of the panel it toggles.
  for (CSPanel* c : chooser.children) captions.push_back(static_cast<CSNamedButtonControl*>(c)->command);
  // The chooser offers a selection of the panels: the toolbox and the animation panel have no
  // button, while the lighting panel has exactly one.
  EXPECT_EQ(std::count(captions.begin(), captions.end(), "PANEL_TOOLBOX_A"), 0);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), "PANEL_ANIM"), 0);
  EXPECT_EQ(std::count(captions.begin(), captions.end(), "PANEL_LIGHTING"), 1);
  // The groups panel is the shown tab of its dock; the colour panel stands
  // behind the mixer in its own: both are open, and their buttons close them.
  const struct {
    const char* id;
    int index;
    bool inFront;
  } cases[] = {{"PANEL_GROUPS", 12, true}, {"PANEL_COLOUR", 7, false}};
  for (const auto& c : cases) {
    CSDockablePanel* panel = GetPanelTable()->Get(c.index)->AsDockablePanel();
    ASSERT_EQ(panel->GetControl()->id, c.id);
    ASSERT_NE(panel->placement.currentDock, nullptr) << c.id;
    // The starting position is asserted because the case depends on it. A button that looked only
    // at the front tab would bring the colour panel forward instead of closing it.
    ASSERT_EQ(panel->placement.currentDock->activeTab == panel, c.inFront) << c.id;
    CSNamedButtonControl* button = nullptr;
    for (CSPanel* child : chooser.children)
      if (auto* named = static_cast<CSNamedButtonControl*>(child); named->command == c.id) button = named;
    ASSERT_NE(button, nullptr) << c.id;
    button->OnClick();
    // Closing takes the panel out of its dock, so a null currentDock and IsPanelHidden must agree.
    EXPECT_EQ(panel->placement.currentDock, nullptr) << c.id;
    EXPECT_TRUE(GetPanelTable()->IsPanelHidden(c.index)) << c.id;
    // The second click must find a dock for a panel that has just lost its own.
    button->OnClick();
    EXPECT_NE(panel->placement.currentDock, nullptr) << c.id;
    EXPECT_FALSE(GetPanelTable()->IsPanelHidden(c.index)) << c.id;
  }
  // An unknown id must simply be ignored; the test passes if the call returns.
  TogglePanel("NO_SUCH_PANEL");
}

}  // namespace

namespace {
TEST_F(AppPanelsFixture, PanelCommandsToggleTheirPanelsThroughTheBus) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CPanelTable* table = GetPanelTable();
  CGuiManager* manager = GetGuiManager();
  // Each entry shows and hides the panel it names, and its check mark
  // follows that panel.
  const struct {
    const char* command;
    int panel;
  } cases[] = {{"SMART_BACKDROPS", 15}, {"TOOLS", 0},        {"OBJECT_PROPERTIES", 2}, {"MATERIAL", 3},
               {"COLOUR", 7},           {"TOOL_CONTROLS", 9}, {"LAYERS", 11},          {"GROUPS", 12},
               {"STATUS", 13},          {"ANIMATION_FRAMES", 16}, {"TOOL_GROUPS", 1}};
  for (const auto& c : cases) {
    AppControl* control = commands.Find(c.command);
    ASSERT_NE(control, nullptr) << c.command;
    EXPECT_TRUE(control->IsCheckable()) << c.command;
    // Each case compares the whole log, so lines left by the case before would make it fail.
    log.clear();
    // The panel is shown directly through the manager to give a known start. This adds no line to
    // the log, which is why exactly two lines are expected below.
    manager->ShowTablePanel(table->Get(c.panel), true);
    EXPECT_TRUE(control->IsChecked()) << c.command;
    control->Execute();
    // The test hides the panel itself, so the check mark is tested against the panel's real state
    // and not against the command just sent.
    manager->ShowTablePanel(table->Get(c.panel), false);
    EXPECT_FALSE(control->IsChecked()) << c.command;
    control->Execute();
    const std::string index = std::to_string(c.panel);
    // The second number is 1 to hide and 0 to show. For "GROUPS" the lines are
    // "GUIManager:HidePanel:12,1", sent while the panel was shown, and then
    // "GUIManager:HidePanel:12,0".
    EXPECT_EQ(log, (std::vector<std::string>{"GUIManager:HidePanel:" + index + ",1", "GUIManager:HidePanel:" + index + ",0"}))
        << c.command;
  }
  // No two entries name one panel, and none names F2, the full-screen key.
  std::set<int> panels;
  // Inserting a number already in the set returns false in second, which exposes a panel listed
  // twice.
  for (const auto& c : cases) EXPECT_TRUE(panels.insert(c.panel).second) << c.command;
  for (const auto& c : cases) EXPECT_NE(commands.Find(c.command)->shortcutKey, 113) << c.command;
}
}  // namespace

namespace {
TEST_F(AppPanelsFixture, ActionPanelHoldsTheChooserAndTheActionRows) {
  CGuiFrontEnd front;
  front.CreateWorkspace();
  CScene scene;
  CActionRegistry& registry = CActionRegistry::Instance();
  // The first plain action and the proxy prototype are both used below, so the test stops here if
  // the registry lacks either.
  ASSERT_FALSE(registry.plain.empty());
  ASSERT_NE(registry.ProxyPrototype(), nullptr);
  auto* bend = new CEditAction();
  scene.AppendItem(bend);
  bend->SetAction(registry.plain[0]);
  // ShowActionPanel takes no argument; the selected item decides which action it shows, so the
  // selection has to come first.
  scene.SelectOnly(bend);
  ShowActionPanel();
  CSMenuPanel* dialog = FindMenuPanel("dialog");
  ASSERT_NE(dialog, nullptr);
  ASSERT_EQ(dialog->contentContainer->GetChildCount(), 1);
  auto* action = dynamic_cast<ActionControl*>(dialog->contentContainer->GetChild(0));
  ASSERT_NE(action, nullptr);
  // The chooser, then the action's rows ending with its bake button.
  ASSERT_GE(action->GetChildCount(), 3);
  EXPECT_EQ(action->GetChild(0)->GetControl()->id, "ACTION_CHOICE");
  EXPECT_NE(dynamic_cast<ChoiceControl*>(action->GetChild(0)), nullptr);
  const int last = action->GetChildCount() - 1;
  // A row may have no control, so this is checked before its id is read.
  ASSERT_NE(action->GetChild(last)->GetControl(), nullptr);
  EXPECT_EQ(action->GetChild(last)->GetControl()->id, "BAKE_ACTION");
  // Another action, a proxy: the panel is built again with the proxy chooser.
  auto* array = new CEditAction();
  scene.AppendItem(array);
  array->SetAction(registry.ProxyPrototype());
  scene.SelectOnly(array);
  ShowActionPanel();
  // The content is fetched again because the second ShowActionPanel rebuilds it, and the earlier
  // action pointer must not be used after that. The dialog panel itself is kept, so its pointer
  // still serves.
  action = dynamic_cast<ActionControl*>(dialog->contentContainer->GetChild(0));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->GetChild(0)->GetControl()->id, "ACTION_PROXY_CHOICE");
  // Both items were handed to the scene and are cleared through it, not deleted one by one.
  scene.DeleteAllItems();
}
}  // namespace
