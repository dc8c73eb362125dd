// The program's questions on a real X display, as a person meets them: each
// is a native box over the main window, answered with the keyboard, and no
// answer is taken without the person. Exit asks Yes / No / Cancel; a
// terminate request asks the same, and a second one ends the program
// without saving; "New Scene" and "Open..." ask before they replace
// changed work.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// One item in the scene, so that there is work to lose.
constexpr const char* kOneItem =
    "SetListener:?ScratchCurve\nDrawing:Prepare\nAddPoint:0,0,0\nAddPoint:1,1,0\nDrawing:CleanUp\n"
    "SetListener:Misc\nCreate:Sketch\n";

std::vector<std::string> VisibleWindows(const std::string& name) {
  std::istringstream lines(Command({"xdotool", "search", "--onlyvisible", "--name", name}));
  std::vector<std::string> ids;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) ids.push_back(line);
  return ids;
}

class QuestionsOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
    home = fs::temp_directory_path() /
           ("vorla-questions-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(home);
    fs::create_directories(home / "Documents");
    script = home / "one-item.txt";
    std::ofstream(script) << kOneItem;
    // A desktop without a web browser: the opener finds no program.
    const fs::path bin = home / "bin";
    fs::create_directories(bin);
    std::ofstream(bin / "xdg-open") << "#!/bin/sh\nexit 3\n";
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    vorla.interactive = true;
    const bool started = vorla.Start(home, {script.string()}, {});
    setenv("PATH", path.c_str(), 1);
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitFor([&] { return window.Find() || !vorla.Running(); }, 60s)) << vorla.Log();
    ASSERT_TRUE(vorla.Running()) << vorla.Log();
    ASSERT_TRUE(vorla.WaitForQuitHandler(10s));
    // The replay's window shows while the script runs and goes when it has
    // run to its end.
    WaitFor([] { return !VisibleWindows("^Playback Control$").empty(); }, 20s);
    ASSERT_TRUE(WaitFor([] { return VisibleWindows("^Playback Control$").empty(); }, 60s)) << vorla.Log();
    std::this_thread::sleep_for(1s);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(home);
  }
  // The box the program shows: a window of the program's name that is not
  // the main window. Empty when none shows within the time.
  std::string WaitForBox(std::chrono::milliseconds limit = 20s) {
    std::string box;
    WaitFor(
        [&] {
          for (const std::string& id : VisibleWindows("^Vorla 3D$"))
            if (id != window.m_id) box = id;
          return !box.empty() || !vorla.Running();
        },
        limit);
    return box;
  }
  bool BoxGone(const std::string& box) {
    return WaitFor(
        [&] {
          const std::vector<std::string> ids = VisibleWindows("^Vorla 3D$");
          return std::find(ids.begin(), ids.end(), box) == ids.end();
        },
        20s);
  }
  // Keys to the box: without a window manager the keyboard follows the pointer.
  static void Answer(const std::string& box, const std::string& keys) {
    Window::Run({"mousemove", "--window", box, "10", "10", "sleep", "0.3", "key", keys, "sleep", "0.2"});
  }
  void PressInMainWindow(const std::string& ctrlKey) {
    window.MoveTo(window.width / 3, window.height / 2);
    Window::Run({"key", "ctrl+" + ctrlKey});
  }
  // Exit, Yes (the default button, Return), and the Save dialog takes the
  // name typed in full; the program ends.
  void ExitSavingAs(const fs::path& path) {
    PressInMainWindow("q");
    const std::string exit = WaitForBox();
    ASSERT_FALSE(exit.empty()) << vorla.Log();
    Answer(exit, "Return");
    std::string save;
    ASSERT_TRUE(WaitFor(
        [&] {
          const std::vector<std::string> ids = VisibleWindows("^Save As$");
          if (!ids.empty()) save = ids.front();
          return !save.empty() || !vorla.Running();
        },
        20s))
        << vorla.Log();
    Window::Run({"mousemove", "--window", save, "20", "20", "sleep", "0.3", "key", "ctrl+a", "type", "--delay", "20",
                 path.string()});
    Window::Run({"sleep", "0.3", "key", "Return"});
    int status = 0;
    ASSERT_TRUE(vorla.WaitForExit(30s, status)) << vorla.Log();
  }
  std::vector<fs::path> ModelFiles() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(home))
      if (entry.path().extension() == ".vrl") found.push_back(entry.path());
    return found;
  }

  fs::path home, script;
  Program vorla;
  Window window;
};

TEST_F(QuestionsOnScreen, ExitAsksAndCancelKeepsTheProgramWhileNoEndsItWithoutSaving) {
  PressInMainWindow("q");
  std::string box = WaitForBox();
  ASSERT_FALSE(box.empty()) << "Exit asked nothing on screen\n" << vorla.Log();
  Answer(box, "Escape");
  ASSERT_TRUE(BoxGone(box)) << vorla.Log();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(vorla.Running()) << "Cancel closed the program\n" << vorla.Log();

  PressInMainWindow("q");
  box = WaitForBox();
  ASSERT_FALSE(box.empty()) << vorla.Log();
  Answer(box, "alt+n");
  int status = 0;
  ASSERT_TRUE(vorla.WaitForExit(30s, status)) << "No did not close the program\n" << vorla.Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vorla.Log();
  EXPECT_TRUE(ModelFiles().empty()) << "No saved a file";
  EXPECT_EQ(vorla.Log().find("Do you wish to save"), std::string::npos) << "the question went to standard error";
}

TEST_F(QuestionsOnScreen, ATerminateRequestAsksAndASecondOneEndsWithoutSaving) {
  vorla.Signal(SIGTERM);
  const std::string box = WaitForBox();
  ASSERT_FALSE(box.empty()) << "the terminate request asked nothing on screen\n" << vorla.Log();
  EXPECT_TRUE(vorla.Running());
  vorla.Signal(SIGTERM);
  int status = 0;
  ASSERT_TRUE(vorla.WaitForExit(30s, status)) << vorla.Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vorla.Log();
  EXPECT_NE(vorla.Log().find("nothing was saved"), std::string::npos) << vorla.Log();
  EXPECT_TRUE(ModelFiles().empty());
}

TEST_F(QuestionsOnScreen, NewSceneAsksAndCancelKeepsTheSceneWhichExitThenSavesThroughTheSaveDialog) {
  PressInMainWindow("n");
  const std::string question = WaitForBox();
  ASSERT_FALSE(question.empty()) << "New Scene asked nothing on screen\n" << vorla.Log();
  Answer(question, "Escape");
  ASSERT_TRUE(BoxGone(question)) << vorla.Log();

  const fs::path kept = home / "kept.vrl";
  ExitSavingAs(kept);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists(kept)) << vorla.Log();
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(kept))).size(), 1u) << "the scene was cleared without a Yes";
}

TEST_F(QuestionsOnScreen, OpenAsksBeforeItReplacesTheSceneAndCancelKeepsIt) {
  PressInMainWindow("o");
  const std::string question = WaitForBox();
  ASSERT_FALSE(question.empty()) << "Open went on without a question\n" << vorla.Log();
  EXPECT_TRUE(VisibleWindows("^Open$").empty()) << "the file chooser came before the question";
  Answer(question, "Escape");
  ASSERT_TRUE(BoxGone(question)) << vorla.Log();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(VisibleWindows("^Open$").empty()) << "Cancel went on to the file chooser";

  // The sketch is still there: Exit saves it.
  const fs::path kept = home / "kept.vrl";
  ExitSavingAs(kept);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists(kept)) << vorla.Log();
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(kept))).size(), 1u);
}

TEST_F(QuestionsOnScreen, HelpWithoutABrowserSaysWhereTheHelpIs) {
  window.MoveTo(window.width / 3, window.height / 2);
  Window::Run({"key", "F10"});
  const std::string box = WaitForBox();
  ASSERT_FALSE(box.empty()) << "Help Contents said nothing\n" << vorla.Log();
  // The box is drawn (a black or empty box tells nothing): its text gives
  // it many colours.
  std::this_thread::sleep_for(1s);
  const Picture picture = Shoot(box);
  ASSERT_GT(picture.width, 0);
  std::set<uint32_t> colours;
  for (int y = 0; y < picture.height; y += 2)
    for (int x = 0; x < picture.width; x += 2) colours.insert(picture.At(x, y));
  EXPECT_GT(colours.size(), 8u) << "the box shows no text";
  Answer(box, "Return");
  EXPECT_TRUE(BoxGone(box)) << vorla.Log();
  EXPECT_TRUE(vorla.Running());
}

}  // namespace
