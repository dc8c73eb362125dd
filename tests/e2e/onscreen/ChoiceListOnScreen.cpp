// The action panel's proxy chooser on a real X display: a plain click on its
// face opens the list and it stays open, and a click on "Array Rails" picks
// it; the session's recording takes the pick as the bus line a press, drag
// and release gives.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

class ChoiceListOnScreen : public ProgramOnScreen {
 protected:
  ChoiceListOnScreen() : ProgramOnScreen("choice-list") {}
};

TEST_F(ChoiceListOnScreen, TwoClicksChooseArrayRails) {
  const fs::path recorded = home / "recorded.txt";
  // A proxy of a cube is selected, so the action panel shows its chooser;
  // then the recording starts.
  const fs::path script =
      WriteFile(home / "start.txt", "SetListener:Misc\nCreate:Cube\nApplyAction:Proxy\nScript:Record\n");
  StartOnDisplay({script.string()}, {recorded.string()});
  if (HasFatalFailure()) return;
  constexpr int kWidth = 1152, kHeight = 842;
  ASSERT_TRUE(window.ResizeTo(kWidth, kHeight));
  // The chooser's face in the action panel, and the list's rows below it.
  constexpr int kFaceX = 240, kFaceY = 211;
  constexpr int kListX = 210, kListY = 226, kListW = 160, kListH = 54;
  constexpr int kRailsX = 290, kRailsY = 271;
  Picture shown;
  ASSERT_TRUE(WaitFor([&] { return fs::exists(recorded); }, 60s)) << vorla.Log();
  ASSERT_TRUE(window.WaitForSettled(shown, 500ms, 60s, [&](const Picture& p) {
    return p.width == kWidth && p.height == kHeight;
  })) << vorla.Log();
  const std::string closed = shown.Area(kListX, kListY, kListW, kListH);

  window.Click(kFaceX, kFaceY);
  window.MoveTo(kRailsX, kRailsY);
  // The list shows, and still shows a moment later: the click left it open.
  ASSERT_TRUE(WaitFor([&] { return Shoot(window.m_id).Area(kListX, kListY, kListW, kListH) != closed; }, 10s))
      << "a click on the chooser's face shows no list";
  std::this_thread::sleep_for(1s);
  const Picture open = Shoot(window.m_id);
  EXPECT_NE(open.Area(kListX, kListY, kListW, kListH), closed) << "the list closed again after the click";
  EXPECT_EQ(ReadFile(recorded).find("Array Rails"), std::string::npos) << "opening the list picked";

  window.Click(kRailsX, kRailsY);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(recorded).find("SetAction:Array Rails") != std::string::npos; }, 20s))
      << "the click on \"Array Rails\" picked nothing\nrecorded:\n"
      << ReadFile(recorded) << "\n"
      << vorla.Log();
  EXPECT_TRUE(vorla.Running()) << vorla.Log();
}

}  // namespace
