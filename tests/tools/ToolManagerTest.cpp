// The tool manager: which tool a drag uses, "SetTool" on the bus, the hot
// keys, the mouse hint, the toolbox file and the tool cursors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>

#include "gui/CGuiManager.h"
#include "meshitems/CEditQuad.h"
#include "platform/win32/Keys.h"
#include "tests/tools/ToolTestSupport.h"

namespace {

using tooltest::ToolWorld;

// One row is one question put to ResolveTool: the tool id asked for, the buttons, keys and
// selection at that moment, whether live input counts, and the id that must come back. The name
// becomes the suffix of the test's name, so it may hold only letters, digits and underscores and
// must differ from the other rows.
struct ResolveCase {
  const char* name;
  int tool;
  ToolInputState state;
  bool live;
  int expected;
};

// Fields that are not set here keep the defaults of ToolInputState; the same holds for the
// builders below, so a case shows just what it varies.
ToolInputState Buttons(bool l, bool m, bool r) {
  ToolInputState s;
  s.left = l, s.middle = m, s.right = r;
  return s;
}
ToolInputState Keys(bool ctrl, bool shift, bool objectSelected) {
  ToolInputState s;
  s.ctrl = ctrl, s.shift = shift, s.hasSelection = objectSelected;
  return s;
}
ToolInputState Alt(bool l, bool m, bool r) {
  ToolInputState s = Buttons(l, m, r);
  s.alt = true;
  return s;
}
// A picked curve goes with a selected item, so both flags are set together.
ToolInputState CurveSelected() {
  ToolInputState s;
  s.hasSelection = s.curveSelected = true;
  return s;
}
// A maximum of -1 means no limit: with 7 curves and -1 tool 14 stays, while 1 curve of at most 1
// turns it into SELECT.
ToolInputState ItemWithCurves(int max, int count) {
  ToolInputState s;
  s.hasSelection = true;
  s.maxCurveCount = max, s.curveCount = count;
  return s;
}
ToolInputState OverMap(bool selected) {
  ToolInputState s;
  s.overMapView = true, s.hasSelection = selected;
  return s;
}

class ToolResolution : public ::testing::TestWithParam<ResolveCase> {};

// The table is loaded afresh since it is shared by the whole program and other tests write into
// its rows.
TEST_P(ToolResolution, PicksTheToolOfTheDrag) {
  tooltest::LoadRealToolTable();
  CToolManager manager;
  const ResolveCase& c = GetParam();
  EXPECT_EQ(manager.ResolveTool(c.tool, c.live, c.state), c.expected);
}

// The first cases walk the fallbacks: tool 14 adds a curve, so with nothing selected it gives way
// to the creation tool 3, and with a curve already picked to 16. The last two repeat a keys case
// and a map case with live set to false, where 45 must come back untouched.
INSTANTIATE_TEST_SUITE_P(
    Table, ToolResolution,
    ::testing::Values(
        ResolveCase{"LatheNeedsNothing", 3, ToolInputState{}, true, 3},
        ResolveCase{"MoveWithoutSelectionIsSelect", 32, ToolInputState{}, true, 0},
        ResolveCase{"AddCurveWithoutObjectFallsBack", 14, ToolInputState{}, true, 3},
        ResolveCase{"NoCurveWithACurveIsDetailRedraw", 14, CurveSelected(), true, 16},
        ResolveCase{"AltMiddleAndRightIsPan", 45, Alt(false, true, true), true, 40},
        ResolveCase{"AltLeftIsOrbit", 32, Alt(true, false, false), true, 41},
        ResolveCase{"AltRightIsZoom", 3, Alt(false, false, true), true, 42},
        ResolveCase{"CtrlGivesTheCtrlVariant", 45, Keys(true, false, true), true, 46},
        ResolveCase{"CtrlShiftGivesItsOwnVariant", 45, Keys(true, true, true), true, 57},
        ResolveCase{"ShiftGivesTheShiftVariant", 45, Keys(false, true, true), true, 55},
        ResolveCase{"MiddleButtonUsesMidID", 45, Buttons(false, true, false), true, 40},
        ResolveCase{"RightButtonUsesRightID", 3, Buttons(false, false, true), true, 41},
        ResolveCase{"AddCurveOnAFullItemIsSelect", 14, ItemWithCurves(1, 1), true, 0},
        ResolveCase{"AddCurveWithoutLimitStays", 14, ItemWithCurves(-1, 7), true, 14},
        ResolveCase{"SculptOverTheMapPaints", 45, OverMap(true), true, 37},
        ResolveCase{"NotLiveIgnoresKeys", 45, Keys(true, true, true), false, 45},
        ResolveCase{"NotLiveIgnoresMapView", 45, OverMap(true), false, 45}),
    [](const ::testing::TestParamInfo<ResolveCase>& info) { return std::string(info.param.name); });

TEST(ToolResolutionEdges, FallbacksVariantsAndBadIds) {
  tooltest::LoadRealToolTable();
  CToolManager manager;
  // A fallback that needs a selection too gives SELECT.
  manager.fallbackCreationTool = 45;
  // Tool 14 falls back to 45, which itself needs a selection, so the answer drops one step further
  // to 0.
  EXPECT_EQ(manager.ResolveTool(14, true, ToolInputState{}), 0);
  manager.fallbackCreationTool = 3;
  // The variant comes after the fallbacks and before the final test: a
  // variant that needs a selection gives SELECT.
  GetToolTable()[3].VCtrl = 32;
  // Row 3 needs no selection, but Ctrl leads to 32, which does; with nothing selected the result
  // is 0.
  EXPECT_EQ(manager.ResolveTool(3, true, Keys(true, false, false)), 0);
  // Ids and tool columns of -1 (names the file did not know) never index the table.
  EXPECT_EQ(manager.ResolveTool(-1, true, ToolInputState{}), 0);
  // 70 is the first id past the table, and live is false here, so the range check has to hold
  // without live input too.
  EXPECT_EQ(manager.ResolveTool(70, false, ToolInputState{}), 0);
  GetToolTable()[5].LeftID = -1;
  // Even when not live the answer is read through the row's LeftID, which is why a -1 there must
  // be turned into 0.
  EXPECT_EQ(manager.ResolveTool(5, false, ToolInputState{}), 0);
  GetToolTable()[6].VShift = -1;
  EXPECT_EQ(manager.ResolveTool(6, true, Keys(false, true, false)), 0);
  // The edited rows would otherwise leak into later tests of the same process.
  tooltest::LoadRealToolTable();
}

// The live answer through the program's own state: the router's key table,
// the scene's selection and the GUI workspace.
TEST(ToolManagerLive, CurrentToolFollowsButtonsKeysAndSelection) {
  ToolWorld w;
  // SelectTool stores the wish; GetCurrentTool works out the answer afresh at each call below, so
  // the same stored 45 gives 3, 45, 46 and 40 as the state changes.
  w.tools.SelectTool(45);
  EXPECT_EQ(w.tools.GetCurrentTool(), 3) << "nothing selected: the fallback creation tool";
  auto* item = new CEditQuad();
  w.scene.AppendItem(item);
  w.scene.SelectOnly(item);
  EXPECT_EQ(w.tools.GetCurrentTool(), 45);
  // The key table is written directly, so each key has to be cleared again before the next one is
  // tried.
  w.gui.keys[VK_CONTROL] = 1;
  EXPECT_EQ(w.tools.GetCurrentTool(), 46);
  w.gui.keys[VK_CONTROL] = 0;
  w.gui.keys[VK_MBUTTON] = 1;
  EXPECT_EQ(w.tools.GetCurrentTool(), 40);
  w.gui.keys[VK_MBUTTON] = 0;
  // The free function gives the same answer as the manager once the keys are up.
  EXPECT_EQ(GetCurrentToolId(), 45);
}

// Tool 3 needs no selection, so the 0 cannot come from a selection fallback; it comes from there
// being no GUI workspace to ask.
TEST(ToolManagerLive, WithoutAWorkspaceTheCurrentToolIsSelect) {
  tooltest::LoadRealToolTable();
  CToolManager manager;
  manager.SelectTool(3);
  EXPECT_EQ(manager.GetCurrentTool(), 0);
}

TEST(ToolManagerBus, SetToolSelectsTheRowsLeftToolAndDeselectsForCreation) {
  ToolWorld w;
  auto* item = new CEditQuad();
  w.scene.AppendItem(item);
  w.scene.SelectOnly(item);
  // MOVE works on the selection, so choosing it must leave the item selected.
  w.router.Execute("!ToolManager:SetTool:MOVE");
  EXPECT_EQ(w.tools.selectedTool, 32);
  EXPECT_TRUE(w.scene.HasSelection());
  // A ToolID whose row's LeftID is another tool selects that tool.
  GetToolTable()[5].LeftID = 7;
  w.router.Execute("!ToolManager:SetTool:CREATE_BLOB");
  EXPECT_EQ(w.tools.selectedTool, 7);
  EXPECT_FALSE(w.scene.HasSelection()) << "DESEL_OBJ clears the selection";
  // An unknown name leaves the tool chosen before, 7, in place.
  w.router.Execute("!ToolManager:SetTool:NO_SUCH_TOOL");
  EXPECT_EQ(w.tools.selectedTool, 7);
  tooltest::LoadRealToolTable();
}

// Rows 0, 1 and 2 share E. From row 32, which is not one of them, the search starts at the first;
// from 0 it goes on to 1, and from 2 it wraps to 0.
TEST(ToolManagerKeys, AHotKeyStepsThroughTheRowsThatShareIt) {
  ToolWorld w;
  w.tools.SelectTool(32);
  EXPECT_EQ(NextToolForHotKey('E'), "SELECT");
  w.tools.SelectTool(0);
  EXPECT_EQ(NextToolForHotKey('E'), "SELECT_RECT");
  w.tools.SelectTool(2);
  EXPECT_EQ(NextToolForHotKey('E'), "SELECT") << "wraps to the first";
  // M and S belong to the mirror and smooth keys: no row takes them.
  EXPECT_EQ(NextToolForHotKey('M'), "");
  EXPECT_EQ(NextToolForHotKey('S'), "");
  EXPECT_EQ(NextToolForHotKey(0), "");
  // The router turns the key into the bus line.
  std::string command;
  // The selected tool is still 2, which is no C row, so the first C row answers: MOVE.
  w.gui.HandleToolKey(command, 'C');
  EXPECT_EQ(command, "!ToolManager:SetTool:MOVE");
}

// 46 and 60 belong to the same activity, so the later choice replaces the earlier one; 37 is kept
// apart under its own. An activity nobody chose from answers -1, and selecting -1 changes nothing.
TEST(ToolManagerActivity, RemembersTheLastToolOfEachActivity) {
  tooltest::LoadRealToolTable();
  CToolManager manager;
  manager.SelectTool(46);
  manager.SelectTool(60);
  manager.SelectTool(37);
  EXPECT_EQ(manager.LastToolOfActivity("MESH_MENU"), 60);
  EXPECT_EQ(manager.LastToolOfActivity("PAINT_MENU"), 37);
  EXPECT_EQ(manager.LastToolOfActivity("NOTHING"), -1);
  manager.SelectTool(-1);
  EXPECT_EQ(manager.selectedTool, 37);
}

TEST(MouseHint, TitleAndKeyHints) {
  tooltest::LoadRealToolTable();
  std::string title, hint;
  // The second argument adds the "Space: Deselect" part; the call for row 1 passes false and the
  // part is gone. The other captions come from the rows that RightID, VCtrl and VShift point to.
  ASSERT_TRUE(FormatMouseHint(45, true, title, hint));
  EXPECT_EQ(title, "Add - Build up the surface");
  EXPECT_EQ(hint, "[ RMB: Orbit   Ctrl: Carve   Shift: Smooth   Space: Deselect]");
  FormatMouseHint(1, false, title, hint);
  EXPECT_EQ(hint, "[ RMB: Orbit   Ctrl: ADD to Mask   Shift: SUB from Mask]");
  // Columns naming no tool (-1) read as empty captions, never as row -1.
  GetToolTable()[3].RightID = -1;
  GetToolTable()[3].VCtrl = -1;
  FormatMouseHint(3, false, title, hint);
  EXPECT_EQ(hint, "[ RMB:    Ctrl:    Shift: Lathe]");
  // A row of -1 still counts as answered, with an empty title rather than a failure.
  EXPECT_TRUE(FormatMouseHint(-1, false, title, hint));
  EXPECT_EQ(title, "");
  tooltest::LoadRealToolTable();
}

class ToolboxFile : public ::testing::Test {
 protected:
  // The controls come after the load, because the load resets every row, its Control included.
  void SetUp() override {
    tooltest::LoadRealToolTable();
    manager.CreateToolControls();
  }
  void ReadText(const std::string& text) {
    path = ::testing::TempDir() + "toolbox_test.txt";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before ReadToolbox opens the file.
    std::ofstream(path) << text;
    manager.ReadToolbox(path, &report);
  }
  AppCommands commands;
  CToolManager manager;
  DataFileReport report{"Toolbox.txt"};
  std::string path;
};

TEST_F(ToolboxFile, GroupsBecomeMenusAndSingleToolsButtons) {
  ReadText("-GROUP_A\nMOVE\nROTATE\n\n-LONE\nSCALE\n*\nADD # a comment\nSUB\nBOGUS\n");
  ASSERT_EQ(manager.toolbox.size(), 3u);
  AppMenu* a = manager.toolbox[0]->AsMenu();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(commands.Find("GROUP_A"), a);
  EXPECT_EQ(FirstToolOfMenu(a), 32);
  ASSERT_EQ(a->entries.size(), 2u);
  EXPECT_EQ(a->entries[1].control, GetToolTable()[33].Control);
  // A group of one tool is its plain button; its menu name is dropped.
  EXPECT_EQ(manager.toolbox[1], GetToolTable()[34].Control);
  EXPECT_EQ(commands.Find("LONE"), nullptr);
  AppMenu* last = manager.toolbox[2]->AsMenu();
  ASSERT_NE(last, nullptr);
  // ADD and SUB make the two entries; the unknown name adds none.
  EXPECT_EQ(last->entries.size(), 2u);
  // The unknown name is named with its line, and the rest loads.
  ASSERT_EQ(report.Problems().size(), 1u);
  EXPECT_NE(report.Problems()[0].find("line 10: \"BOGUS\" is not a tool name"), std::string::npos)
      << report.Problems()[0];
}

TEST_F(ToolboxFile, TheInstalledToolboxNamesOnlyTools) {
  manager.ReadToolbox(tooltest::DataPath("Toolbox.txt"), &report);
  // The message is evaluated only when the check fails, so Problems()[0] is read only when there
  // is a problem.
  EXPECT_TRUE(report.Empty()) << report.Problems()[0];
  EXPECT_GE(manager.toolbox.size(), 10u);
  // Every tool that one can pick from the toolbox is in it once.
  int entries = 0;
  // A menu counts its entries and a plain button counts as one; the sum must come to the 70 rows
  // of the table.
  for (AppControl* c : manager.toolbox) entries += c->AsMenu() ? static_cast<int>(c->AsMenu()->entries.size()) : 1;
  EXPECT_EQ(entries, kToolCount);
}

TEST(ToolControls, ExecutingAControlSelectsItsTool) {
  ToolWorld w;
  // The registry has to exist before CreateToolControls, since the controls are looked up in it by
  // ToolID right after.
  AppCommands commands;
  w.tools.CreateToolControls();
  AppControl* move = commands.Find("MOVE");
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->name, "Move");
  // The shortcut text is the row's hot key, the same C that the router turns into MOVE.
  EXPECT_EQ(move->shortcutText, "C");
  move->Execute();
  EXPECT_EQ(w.tools.selectedTool, 32);
  // The control reports itself selected because its tool is now the manager's.
  EXPECT_TRUE(move->IsSelected());
}

}  // namespace
