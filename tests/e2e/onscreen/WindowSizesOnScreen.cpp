// The main window at every size, on a real X display: after a resize
// (larger, smaller, width only, down to a sliver and back) and with F2's
// full screen on and off, the next frame fills the whole window at its new
// size: the menu strip at the top, the right-hand panels against the right
// edge, and nothing left of the previous layout.
#include <gtest/gtest.h>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

// What must hold in every frame, whatever the size: the menu strip's
// first titles at the top left and the right-hand panels' top right corner
// against the right edge, each as in the first frame at the start size;
// and the bottom right corner drawn.
struct Landmarks {
  std::string topLeft, topRight, bottomRight;
  // The panels' corner is taken below the menu strip, which goes on in more
  // rows as the window narrows: the panels below it move by whole rows.
  static constexpr int kW = 40, kH = 14, kTop = 56, kShift = 48;
  static Landmarks Of(const Picture& p) {
    return {p.Area(0, 0, 3 * kW, kH), p.Area(p.width - kW, kTop, kW, 3 * kH),
            p.Area(p.width - kW, p.height - kH, kW, kH)};
  }
  // Whether the panels' corner of the start shows at the right edge, up to
  // a few strip rows higher or lower.
  static bool RightCornerAtEdge(const Picture& p, const std::string& corner) {
    for (int dy = -kShift; dy <= kShift; ++dy)
      if (p.Area(p.width - kW, kTop + dy, kW, 3 * kH) == corner) return true;
    return false;
  }
};

// Why the picture is not right at this size; empty when it is.
std::string Check(const Picture& shot, int width, int height, const Landmarks& start, const Picture& previous) {
  if (shot.width != width || shot.height != height)
    return "the window is " + std::to_string(shot.width) + "x" + std::to_string(shot.height);
  const Landmarks now = Landmarks::Of(shot);
  if (now.topLeft != start.topLeft) return "the menu strip is not at the top left";
  if (!Landmarks::RightCornerAtEdge(shot, start.topRight)) return "the right-hand panels do not reach the right edge";
  // The panels there depend on the height; undrawn, the corner is black.
  if (now.bottomRight.find_first_not_of('\0') == std::string::npos) return "the bottom right corner is not drawn";
  // Grown wider: where the right edge was is now the view, not the old panels.
  if (width >= previous.width + Landmarks::kW &&
      shot.Area(previous.width - Landmarks::kW, Landmarks::kTop, Landmarks::kW, 3 * Landmarks::kH) == start.topRight)
    return "the previous layout is still on screen";
  return std::string();
}

TEST(WindowSizesOnScreen, EveryResizeAndFullScreenRedrawsTheWholeWindowAtItsSize) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = ScratchHome("sizes");
  Program vorla;
  ASSERT_TRUE(vorla.Start(home, {}, {}));
  Window window;
  ASSERT_TRUE(window.Open(vorla)) << vorla.Log();
  // The first frames settle (a busy machine draws slowly).
  Picture first;
  ASSERT_TRUE(window.WaitForSettled(
      first, 1s, 60s, [](const Picture& p) { return p.rgb.find_first_not_of('\0') != std::string::npos; }));
  const Landmarks start = Landmarks::Of(first);
  Picture previous = first;
  const auto [screenWidth, screenHeight] = ScreenSize();
  ASSERT_GT(screenWidth, 0);

  struct Step {
    const char* what;
    int width, height;  // 0: the whole screen
    bool fullScreenKey;
  };
  // The window opens over the whole screen: it first becomes smaller.
  const Step steps[] = {
      {"smaller", 700, 500, false},
      {"larger", 1100, 850, false},
      {"width only", 900, 850, false},
      {"a sliver", 1, 1, false},
      {"back from the sliver", 900, 700, false},
      {"full screen on (F2)", 0, 0, true},
      {"full screen off (F2)", 0, 0, true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    int width = step.width, height = step.height;
    if (step.fullScreenKey) {
      window.MoveTo(window.width / 2, window.height / 2);
      Window::Run({"key", "F2", "sleep", "0.3"});
      width = screenWidth;
      height = screenHeight;
    } else {
      window.Resize(step.width, step.height);
    }
    if (width < 100 || height < 100) {
      // Too small for the layout: it only has to survive.
      std::this_thread::sleep_for(2s);
      ASSERT_TRUE(vorla.Running()) << vorla.Log();
      continue;
    }
    std::string why = "no picture";
    Picture shot;
    const bool right = WaitFor(
        [&] {
          window.Measure();
          shot = Shoot(window.m_id);
          why = Check(shot, width, height, start, previous);
          return why.empty() || !vorla.Running();
        },
        60s);
    previous = shot;
    ASSERT_TRUE(vorla.Running()) << vorla.Log();
    EXPECT_TRUE(right) << why;
  }
  if (!HasFailure()) fs::remove_all(home);
}

}  // namespace
