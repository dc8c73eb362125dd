// The right side bar's tabs, clicked with the mouse on a real X display at
// the program's default window size and at a small one: each click brings
// its panel to the front, which the picture of the side bar shows. The tool
// bar beside the side bar is cut short at these widths; what it leaves out
// must not take the clicks.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

TEST(SideBarTabsOnScreen, EveryClickOnATabOfTheRightSideBarShowsItsPanel) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = ScratchHome("tabs");
  Program vorla;
  ASSERT_TRUE(vorla.Start(home, {}, {}));
  Window window;
  ASSERT_TRUE(window.Open(vorla)) << vorla.Log();
  // The side bar's first dock: two rows of tab buttons under the two rows
  // of the menu strip, its panel below them, against the right edge.
  constexpr int kBarWidth = 160, kPanelTop = 70, kPanelHeight = 180;
  const struct {
    const char* name;
    int fromRight, y;
  } tabs[] = {{"Material", 80, 42}, {"Light", 140, 58}, {"Camera", 95, 58}, {"Texture", 35, 58}, {"Object", 140, 42}};
  for (auto [width, height] : {std::pair{1152, 842}, std::pair{900, 650}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    window.Resize(width, height);
    Picture settled;
    ASSERT_TRUE(window.WaitForSettled(settled, 500ms, 60s,
                                      [&](const Picture& b) { return b.width == width && b.height == height; }));
    std::string panel = settled.Area(width - kBarWidth, kPanelTop, kBarWidth, kPanelHeight);
    for (const auto& tab : tabs) {
      window.Click(width - tab.fromRight, tab.y);
      std::string now;
      const bool shown = WaitFor(
          [&] {
            now = Shoot(window.m_id).Area(width - kBarWidth, kPanelTop, kBarWidth, kPanelHeight);
            return now != panel;
          },
          10s);
      EXPECT_TRUE(shown) << "the click on " << tab.name << "'s tab changed nothing";
      panel = now;
    }
    ASSERT_TRUE(vorla.Running()) << vorla.Log();
  }
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
