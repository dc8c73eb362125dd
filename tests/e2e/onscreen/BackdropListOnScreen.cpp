// The backdrop list on a real X display, in the short dock it gets at the
// foot of the left side bar once a person has shown several panels there:
// turned to its end with the tab's arrow, the tab shows the list, and a
// click on the first name picks that backdrop, whose name turns orange.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// The pixels of the area drawn in the picked backdrop's orange, or near it
// where the letters' edges blend into the panel.
int OrangePixels(const Picture& p, int x, int y, int w, int h) {
  int count = 0;
  for (int row = y; row < y + h; ++row)
    for (int column = x; column < x + w; ++column) {
      const uint32_t c = p.At(column, row);
      const int r = c >> 16, g = (c >> 8) & 255, b = c & 255;
      count += r >= 140 && r - g >= 30 && g - b >= 30 ? 1 : 0;
    }
  return count;
}

TEST(BackdropListOnScreen, InAShortDockTheListShowsAndAClickPicksTheBackdrop) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = fs::temp_directory_path() / ("vorla-backdrops-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home);
  const fs::path picture = fs::path(VORLA_BINARY).parent_path() / "data/DataUser/baselights/default.JPG";
  ASSERT_TRUE(fs::exists(picture)) << picture;
  // The Debug, Brush, second toolbox and Backdrop panels shown, two
  // backdrops loaded and none picked.
  const fs::path script = home / "start.txt";
  std::ofstream(script) << "SetListener:GUIManager\nHidePanel:10,0\nHidePanel:9,0\nHidePanel:1,0\nHidePanel:15,0\n"
                           "SetListener:Misc\nBackdrop:Load\nBackdrop:Load\nBackdrop:Deselect\n";
  Program vorla;
  ASSERT_TRUE(vorla.Start(home, {script.string()}, {picture.string(), picture.string()}));
  Window window;
  ASSERT_TRUE(WaitFor([&] { return window.Find() || !vorla.Running(); }, 60s)) << vorla.Log();
  constexpr int kWidth = 1152, kHeight = 842;
  window.Resize(kWidth, kHeight);
  // The Backdrop dock under the Tool Groups dock: its rows from 60 pixels
  // above the window's foot, its down arrow in the bottom-right corner.
  constexpr int kRowsTop = kHeight - 58, kRowsHeight = 38, kArrowX = 153, kArrowY = kHeight - 12;
  Picture shown;
  ASSERT_TRUE(WaitFor(
      [&] {
        window.Measure();
        const Picture a = Shoot(window.m_id);
        std::this_thread::sleep_for(500ms);
        shown = Shoot(window.m_id);
        return shown.width == kWidth && shown.height == kHeight && a.rgb == shown.rgb &&
               fs::exists(home / "stderr.txt") && vorla.Log().find("Playback Control: hidden") != std::string::npos;
      },
      60s))
      << vorla.Log();
  // The arrow is clicked until it goes: the tab shows its last rows.
  const std::string arrow = shown.Area(kArrowX - 6, kArrowY - 6, 12, 12);
  for (int i = 0; i < 12 && Shoot(window.m_id).Area(kArrowX - 6, kArrowY - 6, 12, 12) == arrow; ++i)
    window.Click(kArrowX, kArrowY);
  window.MoveTo(600, 400);
  std::this_thread::sleep_for(500ms);
  const Picture before = Shoot(window.m_id);
  ASSERT_EQ(before.width, kWidth);
  EXPECT_EQ(OrangePixels(before, 4, kRowsTop, 156, kRowsHeight), 0) << "a backdrop is picked before the click";
  // The first name of the list, at the top of the tab.
  window.Click(60, kRowsTop + 8);
  window.MoveTo(600, 400);
  EXPECT_TRUE(WaitFor([&] { return OrangePixels(Shoot(window.m_id), 4, kRowsTop, 156, kRowsHeight) > 10; }, 10s))
      << "the click on the list's first row picked no backdrop";
  EXPECT_TRUE(vorla.Running()) << vorla.Log();
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
