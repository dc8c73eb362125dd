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

class QuestionsOnScreen : public ProgramOnScreen {
 protected:
  QuestionsOnScreen() : ProgramOnScreen("questions") {}
  void SetUp() override {
    ProgramOnScreen::SetUp();
    if (HasFatalFailure()) return;
    // A desktop without a web browser: the opener finds no program.
    const fs::path bin = home / "bin";
    fs::create_directories(bin);
    WriteFile(bin / "xdg-open", "#!/bin/sh\nexit 3\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
    vorla.interactive = true;
    StartOnDisplay({WriteFile(home / "one-item.txt", kOneItem).string()});
    setenv("PATH", path.c_str(), 1);
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(WaitForReplayEnd(vorla));
  }
  // The box the program shows: a window of the program's name that is not
  // the main window. Empty when none shows within the time.
  std::string WaitForBox() { return window.WaitForOther("^Vorla 3D$", vorla); }
  std::vector<fs::path> ModelFiles() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(home))
      if (entry.path().extension() == ".vrl") found.push_back(entry.path());
    return found;
  }
};

TEST_F(QuestionsOnScreen, ExitAsksAndCancelKeepsTheProgramWhileNoEndsItWithoutSaving) {
  window.Press("ctrl+q");
  std::string box = WaitForBox();
  ASSERT_FALSE(box.empty()) << "Exit asked nothing on screen\n" << vorla.Log();
  Window::KeysTo(box, "Escape");
  ASSERT_TRUE(Window::Gone(box)) << vorla.Log();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(vorla.Running()) << "Cancel closed the program\n" << vorla.Log();

  window.Press("ctrl+q");
  box = WaitForBox();
  ASSERT_FALSE(box.empty()) << vorla.Log();
  Window::KeysTo(box, "alt+n");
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
  window.Press("ctrl+n");
  const std::string question = WaitForBox();
  ASSERT_FALSE(question.empty()) << "New Scene asked nothing on screen\n" << vorla.Log();
  Window::KeysTo(question, "Escape");
  ASSERT_TRUE(Window::Gone(question)) << vorla.Log();

  const fs::path kept = home / "kept.vrl";
  ExitSavingAs(vorla, window, kept);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists(kept)) << vorla.Log();
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(kept))).size(), 1u) << "the scene was cleared without a Yes";
}

TEST_F(QuestionsOnScreen, OpenAsksBeforeItReplacesTheSceneAndCancelKeepsIt) {
  window.Press("ctrl+o");
  const std::string question = WaitForBox();
  ASSERT_FALSE(question.empty()) << "Open went on without a question\n" << vorla.Log();
  EXPECT_TRUE(VisibleWindows("^Open$").empty()) << "the file chooser came before the question";
  Window::KeysTo(question, "Escape");
  ASSERT_TRUE(Window::Gone(question)) << vorla.Log();
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(VisibleWindows("^Open$").empty()) << "Cancel went on to the file chooser";

  // The sketch is still there: Exit saves it.
  const fs::path kept = home / "kept.vrl";
  ExitSavingAs(vorla, window, kept);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(fs::exists(kept)) << vorla.Log();
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(kept))).size(), 1u);
}

TEST_F(QuestionsOnScreen, HelpWithoutABrowserSaysWhereTheHelpIs) {
  window.Press("F10");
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
  Window::KeysTo(box, "Return");
  EXPECT_TRUE(Window::Gone(box)) << vorla.Log();
  EXPECT_TRUE(vorla.Running());
}

}  // namespace
