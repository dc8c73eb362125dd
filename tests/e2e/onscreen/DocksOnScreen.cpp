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
  const fs::path home = fs::temp_directory_path() / ("vorla-docks-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "Documents");
  const fs::path script = home / "start.txt", recorded = home / "recorded.txt";
  std::ofstream(script) << "SetListener:Misc\nScript:Record\n";
  Program vorla;
  ASSERT_TRUE(vorla.Start(home, {script.string()}, {recorded.string()}));
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = Command({"xdotool", "search", "--onlyvisible", "--name", "^Vorla 3D$"});
        return !window.empty() || !vorla.Running();
      },
      60s))
      << ReadFile(home / "stderr.txt");
  window = window.substr(0, window.find('\n'));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(recorded); }, 30s)) << ReadFile(home / "stderr.txt");
  // The mouse over the views gives the window the keyboard; it stays there.
  Command({"xdotool", "mousemove", "--window", window, "400", "400", "sleep", "1"});
  const Picture start = Shoot(window);
  ASSERT_GT(start.width, 400);
  // The right-hand side bar, below the menu strip and above the status strip.
  const int w = 170, x = start.width - w, y = 60, h = start.height - 90;
  const std::string before = start.Area(x, y, w, h);

  Command({"xdotool", "key", "--window", window, "F7"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(recorded).find("HidePanel:12,1") != std::string::npos; }, 20s))
      << "recorded:\n" << ReadFile(recorded);
  EXPECT_TRUE(WaitFor([&] { return Shoot(window).Area(x, y, w, h) != before; }, 10s)) << "the groups panel went";
  Command({"xdotool", "key", "--window", window, "F7"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(recorded).find("HidePanel:12,0") != std::string::npos; }, 20s))
      << "recorded:\n" << ReadFile(recorded);
  EXPECT_TRUE(WaitFor([&] { return Shoot(window).Area(x, y, w, h) == before; }, 10s))
      << "the side bar looks as it did at the start";
  EXPECT_TRUE(vorla.Running());
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
