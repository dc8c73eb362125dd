// The real program on a virtual X display, driven with real X keys and
// mouse: the Groups panel closed with its key (F7) and opened again comes
// back to its own place, so that the right-hand side bar looks as it did at
// the start, with every dock where it was; floated and closed with its side
// bar's close button, it comes back floating where it was; the Colour tab
// dropped at the window's corner shows whole at once.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// The program started on a script that records what it does.
class DocksOnScreen : public ::testing::Test {
 protected:
  void Start(const std::string& name) {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    home = ScratchHome(name);
    recorded = home / "recorded.txt";
    ASSERT_NO_FATAL_FAILURE(StartRecording(vorla, window, home, recorded));
  }
  void TearDown() override {
    EXPECT_TRUE(vorla.Running());
    if (!HasFailure()) fs::remove_all(home);
  }

  fs::path home, recorded;
  Program vorla;
  Window window;
};

TEST_F(DocksOnScreen, APanelClosedAndOpenedAgainComesBackToItsPlace) {
  Start("docks");
  if (HasFatalFailure()) return;
  // The mouse over the views gives the window the keyboard; it stays there.
  Command({"xdotool", "mousemove", "--window", window.m_id, "400", "400", "sleep", "1"});
  const Picture start = Shoot(window.m_id);
  ASSERT_GT(start.width, 400);
  // The right-hand side bar, below the menu strip and above the status strip.
  const int w = 170, x = start.width - w, y = 60, h = start.height - 90;
  const std::string before = start.Area(x, y, w, h);

  Command({"xdotool", "key", "--window", window.m_id, "F7"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(recorded).find("HidePanel:12,1") != std::string::npos; }, 20s))
      << "recorded:\n" << ReadFile(recorded);
  EXPECT_TRUE(WaitFor([&] { return Shoot(window.m_id).Area(x, y, w, h) != before; }, 10s)) << "the groups panel went";
  Command({"xdotool", "key", "--window", window.m_id, "F7"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(recorded).find("HidePanel:12,0") != std::string::npos; }, 20s))
      << "recorded:\n" << ReadFile(recorded);
  EXPECT_TRUE(WaitFor([&] { return Shoot(window.m_id).Area(x, y, w, h) == before; }, 10s))
      << "the side bar looks as it did at the start";
}

// The right-hand side bar's last dock holds the Groups panel at the start;
// its tab, drawn in the fill of the shown tab (0x444444), is the lowest such
// run at the side bar's left edge. Answers its centre, or (-1, -1).
std::pair<int, int> LastTabOfRightSideBar(const Picture& p) {
  const int x = p.width - 150;
  int bottom = -1, top = -1;
  for (int y = p.height - 1; y > 40 && top < 0; --y) {
    const bool tab = p.At(x, y) == 0x444444;
    if (tab && bottom < 0) bottom = y;
    if (!tab && bottom >= 0) top = y + 1;
  }
  if (bottom < 0 || top < 0) return {-1, -1};
  return {x, (top + bottom) / 2};
}

// The Groups tab dragged onto the views floats in a side bar of its own;
// that side bar's close button closes it, and the Groups key (F7) brings it
// back floating where it was, not into the right-hand side bar.
TEST_F(DocksOnScreen, AFloatingPanelClosedWithItsButtonComesBackFloatingAtItsPlace) {
  Start("float");
  if (HasFatalFailure()) return;
  window.MoveTo(400, 400);
  const Picture start = Shoot(window.m_id);
  ASSERT_GT(start.width, 400);
  const auto [tabX, tabY] = LastTabOfRightSideBar(start);
  ASSERT_GT(tabY, 0) << "the Groups tab";
  // Dropped over the views, the side bar's top-left corner is at the mouse.
  const int dropX = 300, dropY = 300;
  std::vector<std::pair<int, int>> path{{tabX, tabY}};
  for (int i = 1; i <= 10; ++i) path.push_back({tabX + (dropX - tabX) * i / 10, tabY + (dropY - tabY) * i / 10});
  window.Drag(path);
  // Inside the floating side bar, its grip and close button show at its
  // top-right corner; the bar is as wide as the dock it left.
  const int inside = dropX + 40;
  window.MoveTo(inside, dropY + 40);
  Picture floating;
  ASSERT_TRUE(WaitFor(
      [&] {
        floating = Shoot(window.m_id);
        return floating.width > 0 && floating.Area(dropX, dropY, 120, 60) != start.Area(dropX, dropY, 120, 60);
      },
      10s))
      << "the Groups panel floats at the drop";
  const std::string right = floating.Area(start.width - 170, tabY - 10, 170, 20);
  EXPECT_NE(right, start.Area(start.width - 170, tabY - 10, 170, 20)) << "its tab left the right-hand side bar";
  const std::string place = floating.Area(dropX, dropY, 120, 60);
  // The close button: just right of the side bar (as wide as the dock it
  // left: 168 pixels less its margins), one 16-pixel button below its top.
  const int closeX = dropX + 164 + 8, closeY = dropY + 24;
  window.Click(closeX, closeY);
  EXPECT_TRUE(WaitFor([&] { return Shoot(window.m_id).Area(dropX, dropY, 120, 60) != place; }, 10s))
      << "the close button closes the floating side bar";
  window.MoveTo(inside, dropY + 40);
  Command({"xdotool", "key", "--window", window.m_id, "F7"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(recorded).find("HidePanel:12,0") != std::string::npos; }, 20s))
      << "recorded:\n" << ReadFile(recorded);
  Picture again;
  EXPECT_TRUE(WaitFor(
      [&] {
        again = Shoot(window.m_id);
        return again.width > 0 && again.Area(dropX, dropY, 120, 60) == place;
      },
      10s))
      << "the Groups panel floats again where it was";
  EXPECT_EQ(again.Area(start.width - 170, tabY - 10, 170, 20), right) << "and not in the right-hand side bar";
}

// The Colour tab dragged to the window's bottom-right corner gets a dock of
// its own at the foot of the right-hand side bar, at once and whole: the
// colour wheel's ring shows there, and the window's last rows under it are
// the side bar's plain ground, not a wheel cut by the window's edge.
TEST_F(DocksOnScreen, TheColourTabDroppedAtTheWindowsCornerShowsWhole) {
  Start("corner");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(window.ResizeTo(1152, 842));
  window.MoveTo(400, 400);
  Picture start;
  ASSERT_TRUE(window.WaitForSettled(start, 300ms, 20s, [](const Picture& p) { return p.width == 1152; }));
  // The Colour tab: the first tab of the right-hand side bar's second dock.
  const int tabX = 1010, tabY = 449, dropX = 1149, dropY = 839;
  std::vector<std::pair<int, int>> path{{tabX, tabY}};
  for (int i = 1; i <= 10; ++i) path.push_back({tabX + (dropX - tabX) * i / 10, tabY + (dropY - tabY) * i / 10});
  window.Drag(path);
  // No further input: what the drop left is what a person sees.
  const int x = 986, w = 164;
  Picture dropped;
  EXPECT_TRUE(window.WaitForSettled(dropped, 300ms, 20s, [&](const Picture& p) {
    return p.width == 1152 && Colours(p, x, 770, w, 60) > 40;
  })) << "the colour wheel shows at the foot of the side bar";
  ASSERT_EQ(dropped.width, 1152);
  EXPECT_LE(Colours(dropped, x, 838, w, 4), 4u) << "the window's last rows under the dock are plain";
}

}  // namespace
