// The child view's one-shot GUI timers, its wheel and move forwarding, and
// what a drop of files shows.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "app/AppServices.h"
#include "app/CInputManager.h"
#include "app/CMainFrame.h"

namespace {

class ChildViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    s_now = 1000;
    CMainFrame::SetTimerClock(&Now);
    GetAppServices() = SAppServices();
    SAppServices& app = GetAppServices();
    app.guiMouseMove = [this](DWORD flags, POINT p) { moves.push_back({flags, p}); };
    app.guiMouseWheel = [this](int steps, POINT) { wheel.push_back(steps); };
    app.clearToolTip = [this] { ++tipClears; };
    app.updateToolTip = [this](POINT p) { tips.push_back(p); };
    GetInputManager().wheelTotal = 0;
  }
  void TearDown() override {
    GetAppServices() = SAppServices();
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

  struct Move {
    DWORD flags;
    POINT point;
  };
  CMainFrame frame;
  std::vector<Move> moves;
  std::vector<int> wheel;
  std::vector<POINT> tips;
  int tipClears = 0;
};

TEST_F(ChildViewTest, TheRepeatTimerSendsTheLastMoveOnceAfterItsPeriod) {
  CChildView& view = frame.View();
  view.OnMouseMove(0x11, POINT{40, 50});
  ASSERT_EQ(moves.size(), 1u);
  view.StartTimer(CChildView::kRepeatTimer);
  EXPECT_TRUE(view.IsTimerRunning(CChildView::kRepeatTimer));
  EXPECT_EQ(frame.MillisecondsToNextTimer() <= 150, true);
  RunTimers(100);
  EXPECT_EQ(moves.size(), 1u) << "not before 150 ms";
  RunTimers(150);
  ASSERT_EQ(moves.size(), 2u) << "once: the timer stops itself";
  EXPECT_EQ(moves[1].flags, 0x11u);
  EXPECT_EQ(moves[1].point.x, 40);
  EXPECT_EQ(moves[1].point.y, 50);
  EXPECT_FALSE(view.IsTimerRunning(CChildView::kRepeatTimer));
  EXPECT_EQ(frame.MillisecondsToNextTimer(), -1);
}

TEST_F(ChildViewTest, StartingAgainRestartsThePeriod) {
  CChildView& view = frame.View();
  view.OnMouseMove(0, POINT{1, 2});
  view.StartTimer(CChildView::kHoverTimer);
  RunTimers(150);
  view.StartTimer(CChildView::kHoverTimer);
  RunTimers(150);
  EXPECT_TRUE(tips.empty()) << "300 ms in all, but only 150 since the restart";
  RunTimers(150);
  ASSERT_EQ(tips.size(), 1u);
  EXPECT_EQ(tips[0].x, 1);
}

TEST_F(ChildViewTest, StoppingTheHoverTimerAlwaysClearsTheToolTip) {
  CChildView& view = frame.View();
  view.StopTimer(CChildView::kHoverTimer);
  EXPECT_EQ(tipClears, 1) << "even when it was not running";
  view.StopTimer(CChildView::kRepeatTimer);
  EXPECT_EQ(tipClears, 1);
  view.StartTimer(CChildView::kHoverTimer);
  const int cleared = tipClears;  // starting stops first, which clears too
  view.StopTimer(CChildView::kHoverTimer);
  EXPECT_EQ(tipClears, cleared + 1);
  RunTimers(300);
  EXPECT_TRUE(tips.empty());
}

TEST_F(ChildViewTest, WheelDeltasBecomeStepsAndAddUp) {
  CChildView& view = frame.View();
  view.OnMouseWheel(0, 240, POINT{0, 0});
  view.OnMouseWheel(0, -120, POINT{0, 0});
  EXPECT_EQ(wheel, (std::vector<int>{2, -1}));
  EXPECT_FLOAT_EQ(GetInputManager().wheelTotal, 1.0f);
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
