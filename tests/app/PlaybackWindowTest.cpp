// The "Playback Control" window headless: its buttons set pause and speed,
// and showing it or clicking reports the state on standard error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CPlayback.h"

namespace {

// One row: buttons pressed in order, then the pause state and speed expected after the last press.
struct ClickCase {
  std::vector<std::string> clicks;
  bool paused;
  float speed;
};

class PlaybackButtonsTest : public ::testing::TestWithParam<ClickCase> {};

TEST_P(PlaybackButtonsTest, ButtonsSetPauseAndSpeed) {
  // Each row gets a fresh window, so no state carries over from another row. A click that finds no
  // button ends the test at once, before the final state is compared.
  const ClickCase c = GetParam();
  CPlayback playback;
  playback.CreateWindow();
  ::testing::internal::CaptureStderr();
  for (const std::string& text : c.clicks) ASSERT_TRUE(playback.ClickButton(text)) << text;
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(playback.paused, c.paused);
  EXPECT_FLOAT_EQ(playback.speed, c.speed);
}

// Pause and speed are independent, except that Play resets both: Fast, Pause, Play goes from 50 to
// paused at 50, then to running at 1. The row without clicks pins the starting state.
INSTANTIATE_TEST_SUITE_P(
    Clicks, PlaybackButtonsTest,
    ::testing::Values(ClickCase{{}, false, 1.0f}, ClickCase{{"Pause"}, true, 1.0f},
                      ClickCase{{"Pause", "Slow"}, true, 0.1f}, ClickCase{{"Pause", "Fast"}, true, 50.0f},
                      ClickCase{{"Slow"}, false, 0.1f}, ClickCase{{"Fast", "Pause", "Play"}, false, 1.0f},
                      ClickCase{{"Slow", "Fast"}, false, 50.0f}),
    [](const auto& info) {
      // Test names must be unique within the suite and free of spaces, so joining the clicks works
      // as long as no two rows press the same sequence; Pause then Slow becomes "ClicksPauseSlow".
      std::string name = "Clicks";
      for (const std::string& click : info.param.clicks) name += click;
      return name;
    });

TEST(PlaybackWindowTest, HeadlessShowHideAndClicksAreReported) {
  CPlayback playback;
  ::testing::internal::CaptureStderr();
  playback.CreateWindow();
  playback.Show(true);
  playback.ClickButton("Pause");
  playback.ClickButton("Slow");
  playback.ClickButton("Play");
  playback.Show(false);
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::vector<std::string> expected = {
      "Playback Control: shown\n",        "Playback Control: playing, speed 1\n",
      "Playback Control: paused, speed 1\n", "Playback Control: paused, speed 0.1\n",
      "Playback Control: playing, speed 1\n", "Playback Control: hidden\n"};
  // Each search starts where the previous match ended, which enforces the order and makes the
  // second "playing, speed 1" a separate line from the first. Other output in between is
  // tolerated.
  size_t at = 0;
  for (const std::string& line : expected) {
    const size_t found = err.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "in:\n" << err;
    at = found + line.size();
  }
  EXPECT_FALSE(playback.IsVisible());
}

TEST(PlaybackWindowTest, WindowStartsHiddenAndKeepsAShowAskedForEarlier) {
  CPlayback early;
  early.Show(true);
  ::testing::internal::CaptureStderr();
  // Show ran before the capture began, so the "shown" text found here must come from CreateWindow
  // acting on the remembered request.
  early.CreateWindow();
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Playback Control: shown"), std::string::npos);

  // Without an earlier Show, creating the window alone leaves it hidden and reports nothing as
  // shown.
  CPlayback later;
  ::testing::internal::CaptureStderr();
  later.CreateWindow();
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("shown"), std::string::npos);
  EXPECT_FALSE(later.IsVisible());
}

TEST(PlaybackWindowTest, UnknownButtonDoesNothing) {
  CPlayback playback;
  playback.CreateWindow();
  // An unknown label is refused with false, and both pause and speed keep their starting values.
  EXPECT_FALSE(playback.ClickButton("Stop"));
  EXPECT_FALSE(playback.paused);
  EXPECT_FLOAT_EQ(playback.speed, 1.0f);
}

}  // namespace
