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
  const fs::path home = ScratchHome("xinput"), recorded = home / "recorded.txt";
  // The replay starts the recording, then the program waits for input.
  Program vorla;
  Window window;
  ASSERT_NO_FATAL_FAILURE(StartRecording(vorla, window, home, recorded));

  // The mouse over the middle of the window gives it the keyboard (no
  // window manager: the focus follows the pointer).
  const int width = window.width, height = window.height;
  ASSERT_GT(width, 200);
  ASSERT_GT(height, 200);
  const std::string cx = std::to_string(width / 3), cy = std::to_string(height / 2);
  ASSERT_FALSE(Command({"xdotool", "mousemove", "--window", window.m_id, cx, cy, "sleep", "0.3"}).empty() &&
               !vorla.Running());

  // The key: Tab hides the panels through the "GUIManager" listener.
  Command({"xdotool", "key", "--window", window.m_id, "Tab"});
  ASSERT_TRUE(WaitFor([&] { return ReadFile(recorded).find("HidePanels:1") != std::string::npos; }, 20s))
      << "recorded:\n" << ReadFile(recorded) << "\nstderr:\n" << ReadFile(home / "stderr.txt");

  // The drag: pressed in the view, moved, and released out of the window;
  // the view holds the mouse until the release ends the drag, after which
  // keys take the ordinary path again.
  Command({"xdotool", "mousedown", "1", "sleep", "0.2", "mousemove_relative", "--", "40", "25", "sleep", "0.2",
       "mousemove_relative", "--", "60", "30", "sleep", "0.2", "mouseup", "1", "sleep", "0.3"});
  Command(
      {"xdotool", "mousemove", "--window", window.m_id, cx, cy, "sleep", "0.2", "key", "--window", window.m_id, "Tab"});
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
  const fs::path home = ScratchHome("menu"), recorded = home / "recorded.txt", saved = home / "saved.vrl";
  Program vorla;
  Window window;
  // The replay has run, so the GUI is up and laid out.
  ASSERT_NO_FATAL_FAILURE(StartRecording(vorla, window, home, recorded, {saved.string()}));
  std::this_thread::sleep_for(1s);
  // "File" is the first entry of the strip at the window's top-left; "Save"
  // is the fifth row of its menu (the separator before it takes no room).
  // A busy machine may still be drawing the first frames: try again then.
  for (int attempt = 0; attempt < 3 && !fs::exists(saved); ++attempt) {
    Command({"xdotool", "mousemove", "--window", window.m_id, "20", "8", "sleep", "0.5", "click", "1", "sleep", "1"});
    Command(
        {"xdotool", "mousemove", "--window", window.m_id, "40", "93", "sleep", "0.5", "click", "1", "sleep", "0.5"});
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
