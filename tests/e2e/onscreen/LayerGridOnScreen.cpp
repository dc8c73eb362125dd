// The layers panel's grid, clicked with the mouse on a real X display at the
// program's default window size and at a small one: each of its 32 cells is
// big enough to hit, and a click on it hides its layer, which the cell then
// shows darkened.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// A shown layer's cell: its translucent white over the panel's grey.
constexpr uint32_t kShownCell = 0x989898;

struct Grid {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  int CellWidth() const { return (right - left + 1) / 8; }
  int CellHeight() const { return (bottom - top + 1) / 4; }
  // The middle of layer n's cell: 8 columns, 4 rows.
  std::pair<int, int> Middle(int n) const {
    return {left + (n % 8) * CellWidth() + CellWidth() / 2, top + (n / 8) * CellHeight() + CellHeight() / 2};
  }
};

// The cells of shown layers in the right half of the window: the rows that
// many pixels of their colour cross (a letter's edge of that grey crosses
// few).
Grid FindGrid(const Picture& p) {
  Grid g;
  for (int y = 0; y < p.height; ++y) {
    int count = 0, first = -1, last = -1;
    for (int x = p.width / 2; x < p.width; ++x)
      if (p.At(x, y) == kShownCell) {
        ++count;
        if (first < 0) first = x;
        last = x;
      }
    if (count < 40) continue;
    g.left = std::min(g.left, first);
    g.right = std::max(g.right, last);
    g.top = std::min(g.top, y);
    g.bottom = std::max(g.bottom, y);
  }
  return g;
}

TEST(LayerGridOnScreen, EveryCellOfTheLayerGridHidesAndShowsItsLayer) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = ScratchHome("layers");
  // The layers panel in front in its dock, as the Window menu's line shows it.
  const fs::path script = WriteFile(home / "layers.txt", "SetListener:GUIManager\nHidePanel:11,0\n");
  Program vorla;
  ASSERT_TRUE(vorla.Start(home, {script.string()}, {}));
  Window window;
  ASSERT_TRUE(window.Open(vorla)) << vorla.Log();
  WaitForReplayEnd(vorla);
  for (auto [width, height] : {std::pair{1152, 842}, std::pair{900, 650}}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ASSERT_TRUE(window.ResizeTo(width, height));
    Picture settled;
    ASSERT_TRUE(window.WaitForSettled(settled, 500ms, 60s,
                                      [&](const Picture& b) { return b.width == width && b.height == height; }));
    const Grid grid = FindGrid(settled);
    ASSERT_GE(grid.right, 0) << "no layer grid on screen";
    // A cell a mouse hits: at least 12 pixels either way.
    EXPECT_GE(grid.CellWidth(), 12);
    EXPECT_GE(grid.CellHeight(), 12);
    for (int n = 0; n < 32; ++n) {
      SCOPED_TRACE("layer " + std::to_string(n + 1));
      const auto [x, y] = grid.Middle(n);
      ASSERT_EQ(settled.At(x, y), kShownCell);
      window.Click(x, y);
      const bool hidden = WaitFor([&] { return Shoot(window.m_id).At(x, y) != kShownCell; }, 10s);
      EXPECT_TRUE(hidden) << "a click on the cell does not hide its layer";
    }
    // Each click hid its own layer and showed none again: every cell is
    // dark. A second click on each shows its layer for the next size.
    const Picture after = Shoot(window.m_id);
    for (int n = 0; n < 32; ++n)
      EXPECT_NE(after.At(grid.Middle(n).first, grid.Middle(n).second), kShownCell) << "layer " << n + 1;
    for (int n = 0; n < 32; ++n) window.Click(grid.Middle(n).first, grid.Middle(n).second);
    ASSERT_TRUE(vorla.Running()) << vorla.Log();
  }
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
