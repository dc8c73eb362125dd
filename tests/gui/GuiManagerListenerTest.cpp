/*
 * Sends text lines through a CSMessageRouter to a registered CGUIRectManager and records what the
 * manager hands on to its front end. Lines in range arrive as a command and an argument, while
 * lines out of range are dropped before the front end sees them. The remaining tests cover the
 * redraw bits, the end of a frame and a manager with no front end. The router must exist before
 * the manager registers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/CSMessageRouter.h"
#include "gui/CGUIRectManager.h"

namespace {

// Stands where the GUI front end sits: records what reaches it.
class RecordingFrontEnd : public CGuiFrontEndSink {
 public:
  // Command and argument are joined by "|", so one string shows where the manager split the line.
  void OnMessage(const std::string& c, const std::string& a) override { lines.push_back(c + "|" + a); }
  bool FindMouseTarget(POINT, CSMessageGenerator*&) override { return false; }
  void DrawOverlay() override { ++draws; }
  bool HasWorkspace() override { return workspace; }
  void ClearNavigatingView() override { ++navigationClears; }
  // This count sets the range for HidePanel: 17 is the last index let through and 18 the first
  // refused.
  int GetPanelCount() override { return 18; }
  std::vector<std::string> lines;
  int draws = 0, navigationClears = 0;
  bool workspace = true;
};

// gtest destroys the fixture's members after TearDown, so the front end outlives the manager that
// points to it.
struct GuiManagerListener : ::testing::Test {
  void SetUp() override {
    router = std::make_unique<CSMessageRouter>();
    // Constructing a router makes it the one GetMessageRouter returns; the manager is registered
    // only after that.
    ASSERT_EQ(GetMessageRouter(), router.get());
    manager = std::make_unique<CGUIRectManager>();
    manager->Register();
    manager->SetFrontEnd(&frontEnd);
  }
  void TearDown() override {
    // The manager goes first, while the router it registered with still exists.
    manager.reset();
    router.reset();
  }
  RecordingFrontEnd frontEnd;
  std::unique_ptr<CSMessageRouter> router;
  std::unique_ptr<CGUIRectManager> manager;
};

TEST_F(GuiManagerListener, LinesInRangeReachTheFrontEndUnchanged) {
  const char* lines[] = {"HidePanels:1",        "HidePanels:true", "HidePanel:0,1",   "HidePanel:17,0",
                         "SetViewLayout:3,0",   "SetViewLayout:0,6", "SetViewLayout:7,22", "SwitchViews:0,10",
                         "SwitchViews:22,22",   "Reset:AllViews",  "SetWorkspace:anything"};
  std::vector<std::string> expected;
  for (const char* line : lines) {
    router->Execute(std::string("!GUIManager:") + line);
    std::string s = line;
    // Only the first colon is replaced: "HidePanel:0,1" is expected as "HidePanel|0,1".
    expected.push_back(s.replace(s.find(':'), 1, "|"));
  }
  EXPECT_EQ(frontEnd.lines, expected);
}

TEST_F(GuiManagerListener, OutOfRangeLinesChangeNothing) {
  const char* lines[] = {
      "HidePanel:18,1",     // one past the panel table
      "HidePanel:-1,1",     // negative index
      "HidePanel:99999999999,1",
      "SetViewLayout:0,23",  // no view kind 23
      "SetViewLayout:0,-4",
      "SwitchViews:0,23",
      "SwitchViews:-1,3",
      "Reset:Views",
      "Unknown:1",
  };
  for (const char* line : lines) router->Execute(std::string("!GUIManager:") + line);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(frontEnd.lines.empty()) << frontEnd.lines.front();
}

TEST_F(GuiManagerListener, LinesOfAScriptListenerReachItToo) {
  // With a listener set, Send takes lines without the "!GUIManager:" prefix, and they pass the
  // same range checks: view kind 50 is dropped.
  router->SetListener("GUIManager");
  router->Send("SwitchViews:4,5");
  router->Send("SwitchViews:4,50");
  EXPECT_EQ(frontEnd.lines, (std::vector<std::string>{"SwitchViews|4,5"}));
}

TEST_F(GuiManagerListener, RedrawRequestsAccumulateUntilTheFrameClearsThem) {
  EXPECT_EQ(GetGUIRectManager(), manager.get());
  RequestRedraw(1);
  RequestRedraw(4);
  EXPECT_EQ(manager->pendingRedraw, 5u);
  manager->ClearRedraw();
  EXPECT_EQ(manager->pendingRedraw, 0u);
  EXPECT_EQ(frontEnd.navigationClears, 1);
  // Without a workspace the redraw bits are still cleared, but the front end is not asked to clear
  // its navigating view, so the count stays at 1.
  frontEnd.workspace = false;
  manager->ClearRedraw();
  EXPECT_EQ(frontEnd.navigationClears, 1);
}

TEST_F(GuiManagerListener, EndFrameEndsTheStrokeStartAndDrawsTheGui) {
  manager->strokeStarted = true;
  manager->strokeInProgress = true;
  manager->EndFrame();
  EXPECT_FALSE(manager->strokeStarted);
  EXPECT_TRUE(manager->strokeInProgress);
  EXPECT_EQ(frontEnd.draws, 1);
}

TEST(GuiManagerListenerAlone, WithoutAFrontEndNothingIsForwardedOrDrawn) {
  CSMessageRouter router;
  CGUIRectManager manager;
  manager.Register();
  router.Execute("!GUIManager:HidePanels:1");
  // Starts as a non-null marker that is only compared, so the null found afterwards proves that
  // the call wrote it.
  CSMessageGenerator* receiver = reinterpret_cast<CSMessageGenerator*>(1);
  EXPECT_FALSE(manager.FindMouseTarget({0, 0}, receiver));
  EXPECT_EQ(receiver, nullptr);
  manager.EndFrame();
  EXPECT_EQ(manager.GetName(), "GUIManager");
}

}  // namespace
