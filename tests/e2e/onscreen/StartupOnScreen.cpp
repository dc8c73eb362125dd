// The start as a person sees it, on a real X display: the main window
// appears with its first frame already drawn (never black or empty), and a
// click made the moment it appears takes effect.
#include <gtest/gtest.h>

#include <set>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// Distinct colours in a rectangle: drawn text and panels give many, an
// undrawn window one.
size_t Colours(const Picture& p, int x, int y, int w, int h) {
  std::set<uint32_t> seen;
  for (int row = y; row < y + h && row < p.height; ++row)
    for (int col = x; col < x + w && col < p.width; ++col) seen.insert(p.At(col, row));
  return seen.size();
}

TEST(StartupOnScreen, TheWindowAppearsWithItsFirstFrameAndTakesAClickAtOnce) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = fs::temp_directory_path() / ("vorla-startup-" + std::to_string(getpid()));
  fs::remove_all(home);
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

}  // namespace
