// The start as a person sees it, on a real X display: the main window
// appears with its first frame already drawn (never black or empty), and a
// click made the moment it appears takes effect.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

TEST(StartupOnScreen, TheWindowAppearsWithItsFirstFrameAndTakesAClickAtOnce) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = ScratchHome("startup");
  Program vorla;
  ASSERT_TRUE(vorla.Start(home, {}, {}));
  // Looked for as often as xdotool allows: the first picture is taken the
  // moment the window is on the display.
  Window window;
  const auto limit = std::chrono::steady_clock::now() + 120s;
  while (!window.Find() && vorla.Running() && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(5ms);
  ASSERT_FALSE(window.m_id.empty()) << vorla.Log();
  const Picture first = Shoot(window.m_id);
  // At once, before anything settles: the "File" menu's title.
  window.Click(15, 8);
  ASSERT_GT(first.width, 200) << vorla.Log();
  ASSERT_GT(first.height, 200);

  // The first picture is a drawn frame: the menu strip's titles at the top
  // left and the toolbox below them, not a black or single-coloured window.
  EXPECT_GT(Colours(first, 0, 0, 120, 16), 4u) << "the menu strip is not drawn";
  EXPECT_GT(Colours(first, 0, 30, 150, 100), 4u) << "the toolbox is not drawn";
  EXPECT_GT(Colours(first, 0, 0, first.width, first.height), 20u);

  // The click was not lost: the menu drops down over the toolbox.
  const std::string below = first.Area(0, 30, 150, 100);
  EXPECT_TRUE(WaitFor(
      [&] {
        const Picture now = Shoot(window.m_id);
        return now.width == first.width && now.height == first.height && now.Area(0, 30, 150, 100) != below;
      },
      60s))
      << "the click on \"File\" made no menu appear";
  ASSERT_TRUE(vorla.Running()) << vorla.Log();
  if (!HasFailure()) fs::remove_all(home);
}

// Unsaved work that a crash left in the autosave of the user data folder:
// the next start names the file in the status bar at the window's foot,
// where the tools' hints are otherwise.
TEST(StartupOnScreen, TheStatusBarSaysWhereUnsavedWorkWasAutosaved) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  // The strip's text room along the foot of the window, as each start shows it.
  auto footOfStart = [](const fs::path& home, bool autosave, std::string& log) {
    fs::remove_all(home);
    if (autosave) {
      fs::create_directories(home / "Documents" / "Vorla3D");
      std::ofstream(home / "Documents" / "Vorla3D" / "_AutoSave.vrl", std::ios::binary) << "Vorl";
    }
    Program vorla;
    EXPECT_TRUE(vorla.Start(home, {}, {}));
    Window window;
    const bool found = window.Open(vorla, 120s);
    EXPECT_TRUE(found) << vorla.Log();
    if (!found) return std::string();
    // Settled: the same picture twice.
    std::string foot, before;
    WaitFor(
        [&] {
          const Picture now = Shoot(window.m_id);
          if (now.width < 400 || now.height < 100) return false;
          before = foot;
          foot = now.Area(now.width / 5, now.height - 18, now.width / 3, 18);
          return foot == before;
        },
        60s);
    log = vorla.Log();
    return foot;
  };
  const fs::path base = fs::temp_directory_path() / ("vorla-autosave-note-" + std::to_string(getpid()));
  std::string saidWith, saidWithout;
  const std::string with = footOfStart(base / "with", true, saidWith);
  const std::string without = footOfStart(base / "without", false, saidWithout);
  const std::string path = (base / "with" / "Documents" / "Vorla3D" / "_AutoSave.vrl").string();
  EXPECT_NE(saidWith.find("\"" + path + "\""), std::string::npos) << saidWith;
  EXPECT_EQ(saidWithout.find("_AutoSave.vrl"), std::string::npos) << saidWithout;
  ASSERT_FALSE(with.empty());
  ASSERT_EQ(with.size(), without.size());
  EXPECT_TRUE(with != without) << "the status bar shows the note";
  std::set<std::string> colours;
  for (size_t i = 0; i + 3 <= with.size(); i += 3) colours.insert(with.substr(i, 3));
  EXPECT_GT(colours.size(), 4u) << "text in the status bar";
  if (!HasFailure()) fs::remove_all(base);
}

}  // namespace
