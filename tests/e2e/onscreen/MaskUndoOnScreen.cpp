// The sculpting mask in a person's hands: the real program on a virtual X
// display, an egg turned into an adaptive mesh by a replayed script, a Mask
// stroke and an Add stroke with the mouse, the mask hidden with Shift+M, the
// Add stroke taken back with Ctrl+Z, and the mask shown again. The window
// then shows the mask the brush reads: warm along the Mask stroke, cool
// above it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// Mean red minus blue over the 9 x 9 pixels around (x, y).
double Warmth(const Picture& p, int x, int y) {
  double sum = 0;
  int n = 0;
  for (int dy = -4; dy <= 4; ++dy)
    for (int dx = -4; dx <= 4; ++dx) {
      const uint32_t c = p.At(x + dx, y + dy);
      sum += static_cast<int>((c >> 16) & 0xFF) - static_cast<int>(c & 0xFF);
      ++n;
    }
  return sum / n;
}

class MaskUndoOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vorla-mask-undo-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "home");
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root);
  }
  fs::path root;
};

TEST_F(MaskUndoOnScreen, ShowingTheMaskAgainAfterAnUndoShowsTheMaskThatActs) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  // An egg turned from a profile of many points, made an adaptive mesh.
  const fs::path script = root / "egg.txt";
  {
    std::ofstream out(script);
    out << "SetListener:?ScratchCurve\nDrawing:Prepare\nSetFreeDir:0,0,1\n";
    for (int i = 0; i <= 16; ++i) {
      const double a = 3.14159265 * i / 16;
      out << "AddPoint:" << 1.1 * std::sin(a) * (1 - 0.15 * std::cos(a)) << "," << -1.3 * std::cos(a) << ",0\n";
    }
    out << "Drawing:CleanUp\nSetListener:Misc\nCreate:Lathe\nDyna:Convert\n";
  }
  Program vorla;
  ASSERT_TRUE(vorla.Start(root / "home", {script.string()}, {}));
  Window window;
  ASSERT_TRUE(WaitFor([&] { return window.Find() || !vorla.Running(); }, 60s)) << vorla.Log();
  ASSERT_TRUE(vorla.Running()) << vorla.Log();
  window.Resize(1270, 842);
  ASSERT_TRUE(WaitFor([&] { return window.Measure() && window.width == 1270 && window.height == 842; }, 10s));
  // The main view's middle, and a point of the egg well above it; colours
  // are read beside the middle, away from the cross on the selected item.
  const int cx = 640, cy = 450, above = cy - 130, side = cx + 40;
  const auto picture = [&] { return Shoot(window.m_id); };
  const auto warmth = [&](int y) {
    const Picture p = picture();
    return p.width > side + 4 && p.height > y + 4 ? Warmth(p, side, y) : 0.0;
  };
  // The replayed egg stands in the view, lit and white.
  ASSERT_TRUE(WaitFor(
      [&] {
        const Picture p = picture();
        if (p.width <= cx || p.height <= cy) return false;
        const uint32_t c = p.At(side, above);
        return ((c >> 16) & 0xFF) > 150 && (c & 0xFF) > 150;
      },
      60s))
      << vorla.Log();

  // The Mask tool by its key and a stroke across the middle: the stroke
  // shows warm. A replay line still on its way may take the first drag.
  window.MoveTo(cx, cy);
  window.Keys({"n"});
  const std::vector<std::pair<int, int>> across = {{cx - 80, cy}, {cx - 60, cy}, {cx - 40, cy}, {cx - 20, cy},
                                                   {cx, cy},      {cx + 20, cy}, {cx + 40, cy}, {cx + 60, cy},
                                                   {cx + 80, cy}};
  bool masked = false;
  for (int attempt = 0; attempt < 3 && !masked; ++attempt) {
    window.Drag(across);
    masked = WaitFor([&] { return warmth(cy) > 40; }, 10s);
  }
  ASSERT_TRUE(masked) << "the Mask stroke shows warm\n" << vorla.Log();
  EXPECT_LT(warmth(above), -40) << "the rest shows cool";

  // The Add tool by its key and a stroke over the mask.
  window.Keys({"a"});
  window.Drag(across);
  // Shift+M hides the mask: the egg is white again.
  window.Keys({"shift+m"});
  ASSERT_TRUE(WaitFor([&] { return std::fabs(warmth(cy)) < 30 && std::fabs(warmth(above)) < 30; }, 10s))
      << "Shift+M hides the mask: " << warmth(cy) << " " << warmth(above);
  // Ctrl+Z takes the Add stroke back; Shift+M shows the mask again.
  window.Keys({"ctrl+z"});
  std::this_thread::sleep_for(1s);
  window.Keys({"shift+m"});
  EXPECT_TRUE(WaitFor([&] { return warmth(cy) > 40 && warmth(above) < -40; }, 10s))
      << "the mask shown is the one the brush reads: warm along the stroke (" << warmth(cy) << "), cool above ("
      << warmth(above) << ")";
}

}  // namespace
