// The child view's one-shot GUI timers, its wheel and move forwarding, and
// what a drop of files shows.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/AppServices.h"
#include "app/CInputManager.h"
#include "app/CMainFrame.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CSWindowsGUI.h"
#include "panels/AppControl.h"
#include "panels/CSDockablePanel.h"
#include "platform/win32/Keys.h"

namespace {

// A floating panel with a tool tip that records the wheel it is given.
struct TipPanel : CSDockablePanel, CSMessageGenerator {
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  void Wheel(float notches, POINT) override { wheel.push_back(notches); }
  std::vector<float> wheel;
};

// The child view hands its timers and input to the program's own input
// router and GUI front end; one floating panel lies at (0, 0)-(100, 100).
class ChildViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_now = 1000;
    CMainFrame::SetTimerClock(&Now);

    GetInputManager().wheelTotal = 0;
    GuiMousePos = POINT{-1, -1};
    frontEnd.CreateWorkspace();
    control.tip = "Lathe tool";
    panel = new TipPanel;
    panel->SetControl(&control);
    panel->SetHidden(false);
    panel->floatingRect = RECT{0, 0, 100, 100};
    GetGuiManager()->floatingPanels.push_front(panel);
  }
  void TearDown() override {

    CMainFrame::SetTimerClock(nullptr);
  }
  // Steps the timers' clock by `ms` in 5 ms ticks, firing the due timers at
  // each, so that a loaded machine cannot stretch the periods.
  void RunTimers(int ms) {
    for (int t = 0; t < ms; t += 5) {
      s_now += 5;
      frame.FireTimers();
    }
  }
  static uint64_t Now() { return s_now; }
  static inline uint64_t s_now = 0;

  AppControl control;
  CGUIRectManager rects;
  CGuiFrontEnd frontEnd;
  CSWindowsGUI gui;
  CMainFrame frame;
  TipPanel* panel = nullptr;  // owned by the GUI manager
};

TEST_F(ChildViewTest, TheRepeatTimerSendsTheLastMoveOnceAfterItsPeriod) {
  CChildView& view = frame.View();
  view.OnMouseMove(0x11, POINT{40, 50});
  EXPECT_EQ(gui.keys[VK_LBUTTON], 1);
  EXPECT_EQ(gui.keys[VK_MBUTTON], 1);
  gui.keys[VK_LBUTTON] = 0;  // the repeated move copies its flags in again
  view.StartTimer(CChildView::kRepeatTimer);
  EXPECT_TRUE(view.IsTimerRunning(CChildView::kRepeatTimer));
  EXPECT_EQ(frame.MillisecondsToNextTimer() <= 150, true);
  RunTimers(100);
  EXPECT_EQ(gui.keys[VK_LBUTTON], 0) << "not before 150 ms";
  RunTimers(150);
  EXPECT_EQ(gui.keys[VK_LBUTTON], 1) << "the last flags came again";
  EXPECT_EQ(gui.mousePos.x, 40);
  EXPECT_EQ(gui.mousePos.y, 50);
  gui.keys[VK_LBUTTON] = 0;
  RunTimers(300);
  EXPECT_EQ(gui.keys[VK_LBUTTON], 0) << "once: the timer stops itself";
  EXPECT_FALSE(view.IsTimerRunning(CChildView::kRepeatTimer));
}

TEST_F(ChildViewTest, TheHoverTimerShowsTheTipOfThePanelUnderTheLastPoint) {
  CChildView& view = frame.View();
  view.OnMouseMove(0, POINT{1, 2});
  EXPECT_TRUE(view.IsTimerRunning(CChildView::kHoverTimer)) << "a move without buttons starts it";
  RunTimers(150);
  view.StartTimer(CChildView::kHoverTimer);
  RunTimers(150);
  EXPECT_EQ(frontEnd.GetToolTipText(), "") << "300 ms in all, but only 150 since the restart";
  RunTimers(150);
  EXPECT_EQ(frontEnd.GetToolTipText(), "Lathe tool");
  EXPECT_EQ(frontEnd.GetToolTipPoint().x, 1);
  EXPECT_FALSE(view.IsTimerRunning(CChildView::kHoverTimer));
  view.OnMouseButton(0, true, MK_LBUTTON, POINT{1, 2});
  EXPECT_EQ(frontEnd.GetToolTipText(), "") << "a press stops the hover timer, which clears the tip";
  view.OnMouseButton(0, false, 0, POINT{1, 2});
}

TEST_F(ChildViewTest, StoppingTheHoverTimerAlwaysClearsTheToolTip) {
  CChildView& view = frame.View();
  frontEnd.UpdateToolTip(POINT{5, 5});
  ASSERT_EQ(frontEnd.GetToolTipText(), "Lathe tool");
  view.StopTimer(CChildView::kHoverTimer);
  EXPECT_EQ(frontEnd.GetToolTipText(), "") << "even when it was not running";
  frontEnd.UpdateToolTip(POINT{5, 5});
  view.StopTimer(CChildView::kRepeatTimer);
  EXPECT_EQ(frontEnd.GetToolTipText(), "Lathe tool");
  view.StartTimer(CChildView::kHoverTimer);
  EXPECT_EQ(frontEnd.GetToolTipText(), "") << "starting stops first, which clears too";
  frontEnd.UpdateToolTip(POINT{5, 5});
  view.StopTimer(CChildView::kHoverTimer);
  EXPECT_EQ(frontEnd.GetToolTipText(), "");
}

TEST_F(ChildViewTest, WheelDeltasBecomeNotchesWithTheirFractionsAndAddUp) {
  CChildView& view = frame.View();
  view.OnMouseMove(0, POINT{10, 10});
  view.OnMouseWheel(0, 240, POINT{500, 500});
  view.OnMouseWheel(0, -120, POINT{500, 500});
  view.OnMouseWheel(0, 30, POINT{500, 500});  // a quarter notch of a fine wheel
  EXPECT_EQ(panel->wheel, (std::vector<float>{2.0f, -1.0f, 0.25f})) << "the receiver under the last move gets it";
  EXPECT_FLOAT_EQ(GetInputManager().wheelTotal, 1.25f);
}

TEST(DropMessageTest, OneFileShowsItsPathAndOtherCountsAreRefused) {
  bool isError = false;
  EXPECT_EQ(DropMessage({"/home/u/model.vrl"}, isError), "/home/u/model.vrl");
  EXPECT_FALSE(isError);
  EXPECT_EQ(DropMessage({"/a.vrl", "/b.vrl"}, isError), "Dropping multiple files is not supported.");
  EXPECT_TRUE(isError);
  EXPECT_EQ(DropMessage({}, isError), "Dropping multiple files is not supported.");
  EXPECT_TRUE(isError);
  const std::string longPath = "/" + std::string(400, 'x');
  EXPECT_EQ(DropMessage({longPath}, isError).size(), 260u);
}

}  // namespace
