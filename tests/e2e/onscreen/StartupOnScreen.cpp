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

// Work rescued when the window was closed from outside is named at the next
// start and survives that run's own autosaves: they go to the next free
// number. The autosave period is shortened to seconds for the test, and the
// second run's autosave comes while the mouse only moves over a view.
TEST(StartupOnScreen, ARescueSurvivesTheNextRunsAutosaves) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = ScratchHome("rescue");
  const fs::path userData = home / "Documents" / "Vorla3D";
  const fs::path rescue = userData / "_AutoSave.vrl", next = userData / "_AutoSave2.vrl";
  setenv("VORLA_AUTOSAVE_MS", "3000", 1);
  // A run on the display: the window at the size the places below are for,
  // its status strip's left part at the start, and a lathe drawn with the
  // lathe tool of the toolbox (first in its second row) in the main view.
  auto startAndDraw = [&](Program& vorla, Window& window, int shift, std::string& foot) {
    ASSERT_TRUE(vorla.Start(home, {}, {}));
    ASSERT_TRUE(window.Open(vorla)) << vorla.Log();
    ASSERT_TRUE(vorla.WaitForQuitHandler(30s)) << vorla.Log();
    ASSERT_TRUE(window.ResizeTo(1270, 842));
    ASSERT_TRUE(window.WaitForDrawnMiddle()) << vorla.Log();
    Picture settled;
    ASSERT_TRUE(window.WaitForSettled(settled, 1s, 30s));
    foot = settled.Area(40, settled.height - 18, 500, 18);
    const int cx = window.width / 2 + shift, cy = window.height / 2;
    window.Click(20, 88);
    window.Drag({{cx - 76, cy - 221}, {cx - 36, cy - 161}, {cx + 4, cy - 91}, {cx + 14, cy - 21}, {cx - 16, cy + 49},
                 {cx - 56, cy + 119}, {cx - 76, cy + 159}});
  };
  // Moves the pointer to and fro over the view, no button held, until the
  // file is there whole.
  auto hoverUntil = [](Program& vorla, Window& window, const fs::path& file) {
    int step = 0;
    return WaitFor(
        [&] {
          window.MoveTo(window.width / 2 + 200 + (step++ % 2) * 40, window.height / 2);
          return WaitForWholeFile(file, 300ms) || !vorla.Running();
        },
        60s, 50ms) &&
           fs::exists(file);
  };

  std::string footBefore, footWithNote;
  {
    Program vorla;
    Window window;
    ASSERT_NO_FATAL_FAILURE(startAndDraw(vorla, window, 0, footBefore));
    ASSERT_TRUE(hoverUntil(vorla, window, rescue)) << vorla.Log();
    Window::Run({"windowclose", window.m_id});
    int status = 0;
    ASSERT_TRUE(vorla.WaitForExit(30s, status)) << vorla.Log();
    const std::string log = vorla.Log();
    EXPECT_NE(log.find("saved to \"" + rescue.string() + "\""), std::string::npos) << log;
  }
  const std::string rescued = ReadFile(rescue);
  ASSERT_EQ(ItemKinds(ModelChunks(rescued)), (std::vector<uint32_t>{0xED170001u})) << "one lathe";

  {
    Program vorla;
    Window window;
    ASSERT_NO_FATAL_FAILURE(startAndDraw(vorla, window, 60, footWithNote));
    EXPECT_NE(vorla.Log().find("Unsaved work is in \"" + rescue.string() + "\""), std::string::npos) << vorla.Log();
    EXPECT_NE(footWithNote, footBefore) << "the status strip shows no note";
    // More than the autosave period of work: this run's autosave is its own.
    ASSERT_TRUE(hoverUntil(vorla, window, next)) << vorla.Log();
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(next))), (std::vector<uint32_t>{0xED170001u}));
    EXPECT_TRUE(ReadFile(rescue) == rescued) << "the rescue was overwritten";
  }
  unsetenv("VORLA_AUTOSAVE_MS");

  // The rescue opens to the rescued scene.
  const fs::path again = home / "again.vrl";
  Program reopen;
  ASSERT_TRUE(reopen.Start(home / "reopen", {WriteFile(home / "reopen.txt", "SetListener:Scene\nFile:Open\nFile:Save\n").string()},
                           {rescue.string(), again.string()}, true));
  ASSERT_TRUE(reopen.WaitForFile(again, 60s)) << reopen.Log();
  EXPECT_EQ(ItemBytes(ModelChunks(ReadFile(again))), ItemBytes(ModelChunks(rescued)));
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
