// The real program on a virtual X display, driven with real X input
// (xdotool): a key reaches the input router's hot keys and a mouse drag
// reaches the receiver under the mouse and ends there. The program records
// every bus line to a script, which the test reads.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

TEST(XInputOnScreen, AKeyAndAMouseDragReachTheirReceivers) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = fs::temp_directory_path() / ("vorla-xinput-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "Documents");
  const fs::path script = home / "start.txt", recorded = home / "recorded.txt";
  // The replay starts the recording, then the program waits for input.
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
  ASSERT_TRUE(vorla.Running()) << ReadFile(home / "stderr.txt");
  window = window.substr(0, window.find('\n'));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(recorded); }, 30s)) << "the replay started the recording";

  // The mouse over the middle of the window gives it the keyboard (no
  // window manager: the focus follows the pointer).
  std::string geometry = Command({"xdotool", "getwindowgeometry", "--shell", window});
  int width = 0, height = 0;
  for (std::string line; !geometry.empty();) {
    const size_t nl = geometry.find('\n');
    line = geometry.substr(0, nl);
    geometry = nl == std::string::npos ? "" : geometry.substr(nl + 1);
    if (line.rfind("WIDTH=", 0) == 0) width = std::stoi(line.substr(6));
    if (line.rfind("HEIGHT=", 0) == 0) height = std::stoi(line.substr(7));
  }
  ASSERT_GT(width, 200);
  ASSERT_GT(height, 200);
  const std::string cx = std::to_string(width / 3), cy = std::to_string(height / 2);
  ASSERT_FALSE(Command({"xdotool", "mousemove", "--window", window, cx, cy, "sleep", "0.3"}).empty() &&
               !vorla.Running());

  // The key: Tab hides the panels through the "GUIManager" listener.
  Command({"xdotool", "key", "--window", window, "Tab"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(recorded).find("HidePanels:1") != std::string::npos; }, 20s))
      << "recorded:\n" << ReadFile(recorded) << "\nstderr:\n" << ReadFile(home / "stderr.txt");

  // The drag: pressed in the view, moved, and released out of the window;
  // the view holds the mouse until the release ends the drag, after which
  // keys take the ordinary path again.
  Command({"xdotool", "mousedown", "1", "sleep", "0.2", "mousemove_relative", "--", "40", "25", "sleep", "0.2",
       "mousemove_relative", "--", "60", "30", "sleep", "0.2", "mouseup", "1", "sleep", "0.3"});
  Command({"xdotool", "mousemove", "--window", window, cx, cy, "sleep", "0.2", "key", "--window", window, "Tab"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(recorded).find("HidePanels:0") != std::string::npos; }, 20s))
      << "recorded:\n" << ReadFile(recorded) << "\nstderr:\n" << ReadFile(home / "stderr.txt");
  EXPECT_TRUE(vorla.Running());
  const std::string text = ReadFile(recorded);
  EXPECT_LT(text.find("HidePanels:1"), text.find("HidePanels:0"));
  if (!HasFailure()) fs::remove_all(home);
}

// The main menu strip on screen: a click on "File" opens its menu under the
// button, a click on its "Save" row runs the command, which saves the
// scene to the file the dialog answers; the recording holds the save.
TEST(XInputOnScreen, TheFileMenuOpensAndItsSaveRowSaves) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = fs::temp_directory_path() / ("vorla-menu-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "Documents");
  const fs::path script = home / "start.txt", recorded = home / "recorded.txt", saved = home / "saved.vrl";
  std::ofstream(script) << "SetListener:Misc\nScript:Record\n";
  Program vorla;
  ASSERT_TRUE(vorla.Start(home, {script.string()}, {recorded.string(), saved.string()}));
  std::string window;
  ASSERT_TRUE(WaitFor(
      [&] {
        window = Command({"xdotool", "search", "--onlyvisible", "--name", "^Vorla 3D$"});
        return !window.empty() || !vorla.Running();
      },
      60s))
      << ReadFile(home / "stderr.txt");
  window = window.substr(0, window.find('\n'));
  // The replay has run, so the GUI is up and laid out.
  ASSERT_TRUE(WaitFor([&] { return fs::exists(recorded); }, 30s)) << ReadFile(home / "stderr.txt");
  std::this_thread::sleep_for(1s);
  // "File" is the first entry of the strip at the window's top-left; "Save"
  // is the fifth row of its menu (the separator before it takes no room).
  // A busy machine may still be drawing the first frames: try again then.
  for (int attempt = 0; attempt < 3 && !fs::exists(saved); ++attempt) {
    Command({"xdotool", "mousemove", "--window", window, "20", "8", "sleep", "0.5", "click", "1", "sleep", "1"});
    Command({"xdotool", "mousemove", "--window", window, "40", "93", "sleep", "0.5", "click", "1", "sleep", "0.5"});
    WaitFor([&] { return fs::exists(saved); }, 5s);
  }
  EXPECT_TRUE(WaitFor([&] { return fs::exists(saved) && fs::file_size(saved) > 16; }, 20s))
      << ReadFile(home / "stderr.txt");
  EXPECT_EQ(ReadFile(saved).substr(0, 4), "Vorl");
  EXPECT_NE(ReadFile(recorded).find("File:Save"), std::string::npos) << ReadFile(recorded);
  EXPECT_TRUE(vorla.Running());
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
