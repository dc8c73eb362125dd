// The keyboard and mouse routing of the main window: the order of the key
// path, the hot keys, who gets the mouse (capture, popup, the panel under
// the point) and input that arrives out of order.
#include <gtest/gtest.h>

#include "tools/CImagePaintBox.h"
#include "tools/BrushFalloff.h"
#include "GuiTestSupport.h"
#include "RouteTestSupport.h"
#include "exchange/CMisc.h"
#include "panels/AppCommands.h"
#include "platform/win32/InputMessages.h"
#include "tests/tools/CurrentToolScope.h"

namespace {

struct InputRouter : ::testing::Test, RouteFixture {};

// An element that edits a text through the modal entry.
struct NameField : IModalTextOwner {
  void CommitText(const std::string& t) override { text = t; }
  std::string GetText() override { return text; }
  std::string text = "ab";
};

TEST_F(InputRouter, AKeyGoesToModalEntryThenShortcutsThenTheKeyTableThenHotKeys) {
  std::vector<std::string> path;
  // A command carries K.
  struct KeyCommand : AppControl {
    explicit KeyCommand(std::vector<std::string>* p) : path(p) {}
    void Execute() override { path->push_back("shortcut 75"); }
    std::vector<std::string>* path;
  };
  AppCommands commands;
  auto* command = new KeyCommand(&path);
  commands.Register("K_COMMAND", command, nullptr);
  SetShortcut(*command, "K");
  NameField field;
  modal.BeginTextEntry(&field);
  gui.OnKeyDown(VK_DELETE, 1, 0);
  EXPECT_TRUE(path.empty()) << "the running text entry takes every key first";
  EXPECT_TRUE(bus.empty());
  EXPECT_EQ(gui.keys[VK_DELETE], 0);
  gui.OnKeyDown(VK_RETURN, 1, 0);  // ends the entry
  EXPECT_EQ(field.text, "ab");

  gui.OnKeyDown('K', 1, 0);
  EXPECT_EQ(path, std::vector<std::string>{"shortcut 75"});
  EXPECT_EQ(gui.keys['K'], 0) << "a shortcut that ran stops the key before the key table";

  gui.OnKeyDown(VK_DELETE, 1, 0);
  EXPECT_EQ(path.size(), 1u) << "no command carries Delete";
  EXPECT_EQ(gui.keys[VK_DELETE], 1);
  EXPECT_EQ(bus, std::vector<std::string>{"Scene:Delete:Selected"}) << "then the hot key";
}

TEST_F(InputRouter, AnAutoRepeatedKeyReachesNothing) {
  gui.OnKeyDown(VK_TAB, 1, 0);
  gui.OnKeyDown(VK_TAB, 1, KF_REPEAT);
  gui.OnKeyDown(VK_TAB, 1, KF_REPEAT);
  EXPECT_EQ(GetGuiManager()->hideAll, 1) << "one press, one toggle";
}

TEST_F(InputRouter, HotKeysSendTheirBusLines) {
  // Tab toggles the panels through the "GUIManager" listener.
  Key(VK_TAB);
  EXPECT_EQ(GetGuiManager()->hideAll, 1);
  EXPECT_TRUE(gui.GetKeyCheckState(VK_TAB));
  Key(VK_TAB);
  EXPECT_EQ(GetGuiManager()->hideAll, 0);
  // Z alone sends nothing; with Ctrl held it undoes.
  Key('Z');
  EXPECT_TRUE(bus.empty());
  gui.OnKeyDown(VK_CONTROL, 1, 0);
  Key('Z');
  gui.OnKeyUp(VK_CONTROL, 1, 0xC000);
  EXPECT_EQ(bus, std::vector<std::string>{"Misc:Edit:Undo"});
  // Digits set the brush intensity with the current size and shape.
  CImagePaintBox paint;
  paint.brushes[kBrushPaint] = BrushRecord{0.9f, 12.5f, 0.5f, 0.0f};
  bus.clear();
  Key('3');
  Key('0');
  EXPECT_EQ(bus, (std::vector<std::string>{"PaintBox:SetPaintBrush:0.1,12.5,0.5", "PaintBox:SetPaintBrush:1.,12.5,0.5"}));
}

TEST_F(InputRouter, AToolKeyStepsThroughTheToolsThatShareItAndWraps) {
  CurrentToolScope tools;
  for (int i = 0; i < kToolCount; ++i) GetToolTable()[i].HotKey = 0;
  for (int i : {3, 37, 4, 40, 7}) tools.Set(i);
  GetToolTable()[3].HotKey = 'L';
  GetToolTable()[37].HotKey = 'P';
  GetToolTable()[4].HotKey = 'L';
  GetToolTable()[7].HotKey = 'L';
  tools.Set(37);  // PAINT does not carry L
  GetToolTable()[37].HotKey = 'P';
  std::vector<std::string> chosen;
  for (int i = 0; i < 4; ++i) {
    bus.clear();
    Key('L');
    ASSERT_EQ(bus.size(), 1u);
    chosen.push_back(bus[0]);
    tools.manager.selectedTool = FindToolByID(bus[0].substr(bus[0].rfind(':') + 1));
  }
  EXPECT_EQ(chosen, (std::vector<std::string>{"ToolManager:SetTool:CREATE_LATHE", "ToolManager:SetTool:CREATE_LINE",
                                              "ToolManager:SetTool:CREATE_LOFT", "ToolManager:SetTool:CREATE_LATHE"}));
  bus.clear();
  tools.manager.selectedTool = 37;
  Key('P');
  EXPECT_TRUE(bus.empty()) << "a key only the selected tool carries selects nothing";
}

TEST_F(InputRouter, TheLocateToolTakesFunctionKeysOnTheirRelease) {
  CurrentToolScope tools(43);
  gui.OnKeyDown(VK_F1 + 2, 1, 0);
  EXPECT_TRUE(bus.empty()) << "the key down is swallowed";
  EXPECT_EQ(gui.keys[VK_F1 + 2], 0);
  gui.OnKeyUp(VK_F1 + 2, 1, 0xC000);
  // No 3D view under the mouse: the locate sends no point.
  EXPECT_EQ(bus, (std::vector<std::string>{"Misc:LocateTarget3D:3", "Misc:LocateTarget3D:-1"}));
  bus.clear();
  tools.Set(5);
  gui.OnKeyDown(VK_F1 + 2, 1, 0);
  EXPECT_EQ(gui.keys[VK_F1 + 2], 1) << "another tool: the ordinary key path";
}

TEST_F(InputRouter, APressCapturesTheReceiverUnderThePointUntilItsRelease) {
  AddPanel("back", R(50, 50, 200, 200));
  AddPanel("front", R(0, 0, 100, 100));  // the last one added is in front
  gui.OnMouseDown(0, POINT{60, 60});
  gui.OnMouseMove(MK_LBUTTON, POINT{150, 150});  // over "back" now
  gui.OnMouseDown(1, POINT{150, 150});          // a second button during the drag
  gui.OnMouseUp(1, POINT{150, 150});            // its release does not end the drag
  gui.OnMouseMove(MK_LBUTTON, POINT{160, 150});
  gui.OnMouseUp(0, POINT{170, 150});
  EXPECT_EQ(log, (std::vector<std::string>{"front start 60,60", "front drag 150,150", "front drag 160,150",
                                           "front end 170,150"}));
  EXPECT_EQ(gui.capture, nullptr);
  log.clear();
  gui.OnMouseMove(0, POINT{180, 180});
  EXPECT_EQ(log, std::vector<std::string>{"back hover 180,180"}) << "without a capture a move hovers";
}

TEST_F(InputRouter, AReleaseOutsideTheWindowEndsTheDragAtTheNextMoveWithoutButtons) {
  AddPanel("p", R(0, 0, 100, 100));
  gui.OnMouseDown(0, POINT{10, 10});
  gui.OnMouseMove(MK_LBUTTON, POINT{-20, 30});  // points outside the client area are signed
  gui.OnMouseMove(0, POINT{40, 30});
  EXPECT_EQ(log, (std::vector<std::string>{"p start 10,10", "p drag -20,30", "p end 40,30"}));
  EXPECT_EQ(gui.capture, nullptr);
}

TEST_F(InputRouter, TheWheelGoesUnderTheMouseButNeverDuringADrag) {
  AddPanel("p", R(0, 0, 100, 100));
  gui.OnMouseMove(0, POINT{5, 5});
  gui.OnMouseWheel(0.25f, POINT{900, 900});
  gui.OnMouseDown(0, POINT{5, 5});
  gui.OnMouseWheel(1.0f, POINT{5, 5});
  gui.OnMouseUp(0, POINT{5, 5});
  EXPECT_EQ(log, (std::vector<std::string>{"p hover 5,5", "p wheel 0.250000", "p start 5,5", "p end 5,5"}));
}

TEST_F(InputRouter, ATimerRepeatAtTheSamePointReachesNoReceiver) {
  AddPanel("p", R(0, 0, 100, 100));
  gui.OnMouseDown(0, POINT{5, 5});
  gui.OnMouseMove(MK_LBUTTON, POINT{8, 8});
  gui.OnMouseMove(MK_LBUTTON, POINT{8, 8});
  EXPECT_EQ(log, (std::vector<std::string>{"p start 5,5", "p drag 8,8"}));
}

TEST_F(InputRouter, InputOutOfOrderLeavesTheRouterSound) {
  ReceiverPanel* panel = AddPanel("p", R(0, 0, 100, 100));
  // A release that was never pressed reaches nobody.
  gui.OnMouseUp(0, POINT{5, 5});
  gui.OnMouseUp(7, POINT{5, 5});  // no such button
  EXPECT_TRUE(log.empty());
  // A press of no known button changes nothing.
  gui.OnMouseDown(9, POINT{5, 5});
  EXPECT_EQ(gui.capture, nullptr);
  // The receiver goes away during its drag: the router forgets it.
  gui.OnMouseDown(0, POINT{5, 5});
  ASSERT_EQ(gui.capture, &panel->receiver);
  GetGuiManager()->floatingPanels.remove(panel);
  delete panel;
  EXPECT_EQ(gui.capture, nullptr);
  gui.OnMouseMove(MK_LBUTTON, POINT{9, 9});
  gui.OnIdle();
  gui.OnMouseUp(0, POINT{9, 9});
  // The next press finds what lies under the point again.
  AddPanel("q", R(0, 0, 100, 100));
  log.clear();
  gui.OnMouseDown(0, POINT{5, 5});
  gui.OnMouseUp(0, POINT{6, 6});
  EXPECT_EQ(log, (std::vector<std::string>{"q start 5,5", "q end 6,6"}));
}

TEST_F(InputRouter, AnArrowKeyMakesTheReceiverUnderTheMouseTheCaptureUntilItsRelease) {
  AddPanel("view", R(0, 0, 100, 100));
  gui.OnMouseMove(0, POINT{20, 20});
  log.clear();
  gui.OnKeyDown(VK_LEFT, 1, 0);
  gui.OnIdle();
  gui.OnMouseUp(0, POINT{20, 20});  // a stray release does not end it
  gui.OnIdle();
  gui.OnKeyUp(VK_LEFT, 1, 0xC000);
  gui.OnIdle();
  EXPECT_EQ(log, (std::vector<std::string>{"view keydown 37 20,20", "view idle", "view idle", "view keyup 37 20,20"}));
  EXPECT_EQ(gui.capture, nullptr);
}

// A drag begun while an arrow key holds the capture ends with its own
// release; the key's release then ends the capture, and the next press goes
// to what lies under the point.
TEST_F(InputRouter, AButtonPressedDuringAnArrowCaptureIsReleasedToTheCapture) {
  AddPanel("view", R(0, 0, 100, 100));
  gui.OnMouseMove(0, POINT{20, 20});
  log.clear();
  gui.OnKeyDown(VK_LEFT, 1, 0);
  gui.OnMouseDown(0, POINT{30, 30});
  gui.OnMouseMove(MK_LBUTTON, POINT{35, 30});
  gui.OnMouseUp(0, POINT{40, 30});
  gui.OnIdle();
  gui.OnKeyUp(VK_LEFT, 1, 0xC000);
  EXPECT_EQ(log, (std::vector<std::string>{"view keydown 37 20,20", "view start 30,30", "view drag 35,30",
                                           "view end 40,30", "view idle", "view keyup 37 35,30"}));
  EXPECT_EQ(gui.capture, nullptr);
  // The key let go before the button: the button's release still ends the drag.
  gui.OnKeyDown(VK_LEFT, 1, 0);
  gui.OnMouseDown(0, POINT{30, 30});
  gui.OnKeyUp(VK_LEFT, 1, 0xC000);
  log.clear();
  gui.OnMouseUp(0, POINT{41, 30});
  EXPECT_EQ(log, std::vector<std::string>{"view end 41,30"});
  EXPECT_EQ(gui.capture, nullptr);
  AddPanel("front", R(0, 0, 100, 100));
  log.clear();
  gui.OnMouseDown(0, POINT{5, 5});
  gui.OnMouseUp(0, POINT{5, 5});
  EXPECT_EQ(log, (std::vector<std::string>{"front start 5,5", "front end 5,5"}));
}

// A popup child of a floating parent panel, open at (100, 100)-(150, 150).
struct PopupPanel : ReceiverPanel {
  using ReceiverPanel::ReceiverPanel;
  bool IsPopup() override { return true; }
};
PopupPanel* OpenPopup(std::vector<std::string>* log) {
  auto* parent = new ReceiverPanel(log, "parent", R(0, 0, 0, 0));
  auto* popup = new PopupPanel(log, "popup", R(0, 0, 0, 0));
  parent->AddChild(popup);
  popup->rect = R(100, 100, 150, 150);
  GetGuiManager()->floatingPanels.push_front(parent);
  popup->SetHidden(true);
  GetPopupSet()->Open(popup);
  return popup;
}

TEST_F(InputRouter, AClickOutsideEveryPopupClosesThemAndGoesToWhatLiesBelow) {
  ReceiverPanel* under = AddPanel("under", R(0, 0, 300, 300));
  PopupPanel* popup = OpenPopup(&log);
  CPopupSet* popups = GetPopupSet();
  EXPECT_TRUE(popups->Contains(popup));
  EXPECT_FALSE(popup->HasHiddenStyle());
  gui.OnMouseDown(0, POINT{110, 110});
  gui.OnMouseUp(0, POINT{110, 110});
  EXPECT_EQ(log, (std::vector<std::string>{"popup start 110,110", "popup end 110,110"}));
  log.clear();
  gui.OnMouseDown(0, POINT{10, 10});
  gui.OnMouseUp(0, POINT{10, 10});
  EXPECT_FALSE(popups->Contains(popup));
  EXPECT_TRUE(popup->HasHiddenStyle());
  EXPECT_EQ(log, (std::vector<std::string>{"under start 10,10", "under end 10,10"}));
  (void)under;
}

TEST_F(InputRouter, EscapeClosesAnOpenMenuAndIsTakenByIt) {
  AddPanel("under", R(0, 0, 300, 300));
  PopupPanel* popup = OpenPopup(&log);
  gui.OnKeyDown(VK_ESCAPE, 1, 0);
  EXPECT_TRUE(GetPopupSet()->Empty());
  EXPECT_TRUE(popup->HasHiddenStyle());
  EXPECT_FALSE(gui.IsKeyDown(VK_ESCAPE)) << "the key that closed the menu means nothing more";
  gui.OnKeyUp(VK_ESCAPE, 1, 0xC000);
  // With no menu open, Escape takes its ordinary path.
  gui.OnKeyDown(VK_ESCAPE, 1, 0);
  EXPECT_TRUE(gui.IsKeyDown(VK_ESCAPE));
  gui.OnKeyUp(VK_ESCAPE, 1, 0xC000);
}

TEST_F(InputRouter, ACursorUpdateDuringACaptureChangesNothing) {
  AddPanel("p", R(0, 0, 100, 100));
  gui.OnMouseDown(0, POINT{5, 5});
  CSPanel* hover = GetGuiWorkspace()->hoverControl;
  EXPECT_FALSE(UpdateGuiCursor(POINT{500, 500}));
  EXPECT_EQ(GetGuiWorkspace()->hoverControl, hover);
  gui.OnMouseUp(0, POINT{5, 5});
  UpdateGuiCursor(POINT{500, 500});
  EXPECT_NE(GetGuiWorkspace()->hoverControl, hover);
}

}  // namespace
