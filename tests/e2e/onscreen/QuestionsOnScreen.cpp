// The program's questions on a real X display, as a person meets them: each
// is a native box over the main window, answered with the keyboard, and no
// answer is taken without the person. Exit asks Yes / No / Cancel; a
// terminate request asks the same, and a second one ends the program
// without saving; "New Scene" and "Open..." ask before they replace
// changed work.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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
  // The window at 900 x 650, away from the screen's corner, as a person
  // leaves it; false when it does not take that place.
  bool SmallWindowAwayFromTheCorner() {
    if (!window.ResizeTo(900, 650)) return false;
    Window::Run({"windowmove", window.m_id, "190", "170", "sleep", "0.5"});
    const Geometry g = GeometryOf(window.m_id);
    return g.x == 190 && g.y == 170 && window.WaitForDrawnMiddle();
  }
  // Why the box does not stand centred on the main window, inside it; empty
  // when it does.
  std::string NotCentred(const std::string& box) const {
    const Geometry w = GeometryOf(window.m_id), b = GeometryOf(box);
    const bool centred = std::abs((b.x + b.width / 2) - (w.x + w.width / 2)) <= 3 &&
                         std::abs((b.y + b.height / 2) - (w.y + w.height / 2)) <= 3;
    const bool inside = b.x >= w.x && b.y >= w.y && b.x + b.width <= w.x + w.width && b.y + b.height <= w.y + w.height;
    if (centred && inside) return std::string();
    return "the box stands at " + std::to_string(b.x) + "," + std::to_string(b.y) + " (" + std::to_string(b.width) +
           "x" + std::to_string(b.height) + ") over the window at " + std::to_string(w.x) + "," + std::to_string(w.y) +
           " (" + std::to_string(w.width) + "x" + std::to_string(w.height) + ")";
  }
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

// Where a person clicks in the window at 900 x 650: the tool bar's Search
// field, the Groups panel's Search field, a view, and the File menu's
// title and its "New Scene" row.
constexpr int kToolBarSearchX = 416, kToolBarSearchY = 71;
constexpr int kGroupsSearchX = 813, kGroupsSearchY = 543;
constexpr int kViewX = 450, kViewY = 400;
constexpr int kFileTitleX = 27, kFileTitleY = 8, kNewSceneX = 52, kNewSceneY = 28;

// A Search field left empty by a click in a view asks for a name, over the
// middle of the window; whichever way the field was begun and however the
// box is answered, the program goes on.
TEST_F(QuestionsOnScreen, AnEmptySearchLeftByAClickInAViewAsksAndEveryAnswerLeavesTheProgramRunning) {
  ASSERT_TRUE(SmallWindowAwayFromTheCorner()) << vorla.Log();
  struct Way {
    const char* name;
    std::function<void()> begin;
    std::function<void(const std::string&)> answer;
  };
  const Way ways[] = {
      {"the tool bar's field, Return", [&] { window.Click(kToolBarSearchX, kToolBarSearchY); },
       [](const std::string& box) { Window::KeysTo(box, "Return"); }},
      {"Ctrl+F, Escape", [&] { window.Press("ctrl+f"); },
       [](const std::string& box) { Window::KeysTo(box, "Escape"); }},
      {"the Groups panel's field, a click on OK", [&] { window.Click(kGroupsSearchX, kGroupsSearchY); },
       [](const std::string& box) {
         const Geometry g = GeometryOf(box);
         Window::Run({"mousemove", "--window", box, std::to_string(g.width / 2), std::to_string(g.height - 14),
                      "sleep", "0.3", "click", "1"});
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    way.begin();
    window.Click(kViewX, kViewY);
    const std::string box = WaitForBox();
    ASSERT_FALSE(box.empty()) << "the empty search asked nothing\n" << vorla.Log();
    EXPECT_EQ(NotCentred(box), "");
    way.answer(box);
    ASSERT_TRUE(Window::Gone(box)) << vorla.Log();
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(vorla.Running()) << "the answer ended the program\n" << vorla.Log();
  }
}

// At 900 x 650 the save question of "New Scene", chosen from the File menu
// while the entry's tool tip shows, stands in the middle of the window, and
// neither the menu nor the tip is left painted behind it.
TEST_F(QuestionsOnScreen, TheSaveQuestionStandsInTheMiddleOfASmallWindowWithNoMenuBehindIt) {
  ASSERT_TRUE(SmallWindowAwayFromTheCorner()) << vorla.Log();
  window.MoveTo(kViewX, kViewY);
  Picture before;
  ASSERT_TRUE(window.WaitForSettled(before, 500ms, 20s));
  window.Click(kFileTitleX, kFileTitleY);
  // The menu, then the entry's tip after the mouse rests on it.
  window.MoveTo(kNewSceneX + 2, kNewSceneY + 1);
  window.MoveTo(kNewSceneX, kNewSceneY);
  Picture open;
  ASSERT_TRUE(window.WaitForSettled(open, 800ms, 20s));
  // The part of the window the menu and the tip cover, above the question.
  const int areaW = 470, areaH = 240;
  auto changed = [&](const Picture& p) {
    int n = 0;
    for (int y = 18; y < areaH; ++y)
      for (int x = 0; x < areaW; ++x) n += p.At(x, y) != before.At(x, y);
    return n;
  };
  ASSERT_GT(changed(open), 5000) << "the File menu did not open";
  Window::Run({"click", "1"});
  const std::string box = WaitForBox();
  ASSERT_FALSE(box.empty()) << "New Scene asked nothing\n" << vorla.Log();
  EXPECT_EQ(NotCentred(box), "");
  std::this_thread::sleep_for(1s);
  const Picture under = Shoot(window.m_id);
  ASSERT_EQ(under.width, before.width);
  EXPECT_LT(changed(under), 300) << "the menu or its tip is still painted behind the question";
  Window::KeysTo(box, "Escape");
  ASSERT_TRUE(Window::Gone(box)) << vorla.Log();
  EXPECT_TRUE(vorla.Running());
}

// Saving over a file that exists asks first, in the middle of the window;
// Escape answers No, the file stays as it was and the chooser comes back.
TEST_F(QuestionsOnScreen, EscapeAnswersNoWhenASaveWouldReplaceAFile) {
  ASSERT_TRUE(SmallWindowAwayFromTheCorner()) << vorla.Log();
  const fs::path existing = WriteFile(home / "existing.vrl", "kept");
  window.Press("ctrl+s");
  std::string chooser = window.WaitForOther("^Save As$", vorla);
  ASSERT_FALSE(chooser.empty()) << vorla.Log();
  Window::ChooseFile(chooser, "ctrl+a", existing);
  const std::string box = window.WaitForOther("^Confirm Save As$", vorla);
  ASSERT_FALSE(box.empty()) << "no question before the file is replaced\n" << vorla.Log();
  EXPECT_EQ(NotCentred(box), "");
  Window::KeysTo(box, "Escape");
  ASSERT_TRUE(Window::Gone(box)) << "Escape did not answer the question\n" << vorla.Log();
  chooser = window.WaitForOther("^Save As$", vorla);
  EXPECT_FALSE(chooser.empty()) << "No did not go back to the chooser\n" << vorla.Log();
  EXPECT_EQ(ReadFile(existing), "kept");
  if (!chooser.empty()) Window::KeysTo(chooser, "Escape");
}

}  // namespace
