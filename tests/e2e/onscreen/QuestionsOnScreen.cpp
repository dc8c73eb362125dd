// The program's questions on a real X display, as a person meets them: each
// is a native box over the main window, answered with the keyboard, and no
// answer is taken without the person. Exit asks Yes / No / Cancel; a
// terminate request asks the same, and a second one ends the program
// without saving; "New Scene" asks before it clears anything.
#include <gtest/gtest.h>

#include <algorithm>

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
    vorla.interactive = true;
    ASSERT_TRUE(vorla.Start(home, {script.string()}, {}));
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

TEST_F(QuestionsOnScreen, NewSceneAsksAndNoKeepsTheSceneWhichExitThenSavesThroughTheSaveDialog) {
  PressInMainWindow("n");
  const std::string question = WaitForBox();
  ASSERT_FALSE(question.empty()) << "New Scene asked nothing on screen\n" << vorla.Log();
  Answer(question, "alt+n");
  ASSERT_TRUE(BoxGone(question)) << vorla.Log();

  // Exit, Yes (the default button, Return), and the Save dialog takes a
  // name typed in full.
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
  const fs::path kept = home / "kept.vrl";
  Window::Run({"mousemove", "--window", save, "20", "20", "sleep", "0.3", "key", "ctrl+a", "type", "--delay", "20",
               kept.string()});
  Window::Run({"sleep", "0.3", "key", "Return"});
  int status = 0;
  ASSERT_TRUE(vorla.WaitForExit(30s, status)) << vorla.Log();
  ASSERT_TRUE(fs::exists(kept)) << vorla.Log();
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(kept))).size(), 1u) << "the scene was cleared without a Yes";
}

}  // namespace
