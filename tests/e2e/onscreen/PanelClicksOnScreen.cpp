// The real program on an X display at 900 x 650: with the Move tool the
// Transform panel floats over the view. Drags with either button that start
// on a part of the panel where no control stands reach nothing: the
// session's recording, which takes every bus line, gains no line from
// them, while the same drags on the view beside the panel orbit and move.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

class PanelClicksOnScreen : public ProgramOnScreen {
 protected:
  PanelClicksOnScreen() : ProgramOnScreen("panel-clicks") {}
};

TEST_F(PanelClicksOnScreen, DragsOnTheTransformPanelReachNothingBehindIt) {
  const fs::path recorded = home / "recorded.txt";
  // A cube, the Move tool (its Transform panel shows), then the recording.
  const fs::path script = WriteFile(home / "start.txt",
                                    "SetListener:Misc\nCreate:Cube\nSetListener:ToolManager\nSetTool:MOVE\n"
                                    "SetListener:Misc\nScript:Record\n");
  StartOnDisplay({script.string()}, {recorded.string()});
  if (HasFatalFailure()) return;
  constexpr int kWidth = 900, kHeight = 650;
  ASSERT_TRUE(window.ResizeTo(kWidth, kHeight));
  ASSERT_TRUE(WaitFor([&] { return fs::exists(recorded); }, 60s)) << vorla.Log();
  Picture shown;
  ASSERT_TRUE(window.WaitForSettled(shown, 500ms, 60s, [&](const Picture& p) {
    return p.width == kWidth && p.height == kHeight;
  })) << vorla.Log();
  // The blank right part of the panel's first row, and a place in the view
  // well away from the panel.
  constexpr int kPanelX = 400, kPanelY = 258, kViewX = 620, kViewY = 480;
  // The panel stands there: its face differs from the view's grid.
  EXPECT_GT(Colours(shown, kPanelX - 150, kPanelY - 30, 150, 60), 8u) << "the Transform panel is drawn";

  const std::string before = ReadFile(recorded);
  for (int button : {3, 1}) {
    window.Drag({{kPanelX, kPanelY}, {kPanelX + 20, kPanelY + 15}, {kPanelX + 60, kPanelY + 40},
                 {kPanelX + 120, kPanelY + 80}},
                button);
  }
  std::this_thread::sleep_for(1s);
  EXPECT_EQ(ReadFile(recorded), before) << "a drag from the panel's face reached what lies behind it:\n"
                                        << ReadFile(recorded).substr(before.size());

  // The same drags on the view orbit it and move the cube: they are recorded.
  window.Drag({{kViewX, kViewY}, {kViewX + 20, kViewY + 15}, {kViewX + 60, kViewY + 40}}, 3);
  EXPECT_TRUE(WaitFor([&] { return ReadFile(recorded).size() > before.size(); }, 20s))
      << "a right drag on the view records nothing\n"
      << vorla.Log();
  EXPECT_TRUE(vorla.Running()) << vorla.Log();
}

}  // namespace
