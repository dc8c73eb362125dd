// The real program on a virtual X display, driven with real X keys: the
// Groups panel closed with its key (F7) and opened again comes back to its
// own place, so that the right-hand side bar looks as it did at the start,
// with every dock where it was.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

TEST(DocksOnScreen, APanelClosedAndOpenedAgainComesBackToItsPlace) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = ScratchHome("docks"), recorded = home / "recorded.txt";
  Program vorla;
  Window window;
  ASSERT_NO_FATAL_FAILURE(StartRecording(vorla, window, home, recorded));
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
  EXPECT_TRUE(vorla.Running());
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
