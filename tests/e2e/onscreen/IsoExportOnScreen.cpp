// "File" "Isometric Export" in a person's hands: the real program on a
// virtual X display with its default layout, whose main view is smaller
// than the window. Every picture the one export writes (the main picture,
// "Iso.BMP" and the three depth pictures) has the main view's shape.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

constexpr const char* kCube = "SetListener:Misc\nCreate:Cube\n";

// Width and height from a BMP file's header; zeros when it is not one.
std::pair<uint32_t, uint32_t> BmpSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[26] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 'B' || header[1] != 'M') return {0, 0};
  auto le32 = [&](int at) {
    return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
           uint32_t(header[at + 3]) << 24;
  };
  return {le32(18), le32(22)};
}

TEST(IsoExportOnScreen, EveryPictureOfOneExportHasTheMainViewsShape) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path home = fs::temp_directory_path() / ("vorla-iso-" + std::to_string(getpid()));
  fs::remove_all(home);
  fs::create_directories(home / "out");
  const fs::path script = home / "cube.txt";
  std::ofstream(script) << kCube;
  const fs::path picture = home / "out" / "iso.bmp";
  Program vorla;
  ASSERT_TRUE(vorla.Start(home, {script.string()}, {picture.string(), (home / "exit.vrl").string()}));
  Window window;
  ASSERT_TRUE(WaitFor([&] { return window.Find() || !vorla.Running(); }, 60s)) << vorla.Log();
  ASSERT_TRUE(vorla.WaitForQuitHandler(30s)) << vorla.Log();
  // Wide enough for the menu strip's titles in one row.
  window.Resize(1270, window.height);
  ASSERT_TRUE(WaitFor([&] { return window.Measure() && window.width == 1270; }, 10s));
  const int cx = window.width / 2, cy = window.height / 2;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string p = window.Area(cx, cy);
        return !p.empty() && p.find("#000000") == std::string::npos;
      },
      60s))
      << vorla.Log();
  // "File" "Isometric Export": the picture's name is the dialog's answer.
  const fs::path iso = picture.string() + "Iso.BMP";
  ASSERT_TRUE(window.ChooseMenu(27, 45, 205)) << vorla.Log();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(picture.string() + "Depth2.BMP"); }, 120s)) << vorla.Log();
  std::this_thread::sleep_for(1s);
  const auto main = BmpSize(picture);
  ASSERT_GT(main.first, 0u) << vorla.Log();
  // Three times the main view, which is narrower than the window.
  EXPECT_EQ(main.first % 3, 0u);
  EXPECT_LT(main.first / 3, uint32_t(window.width));
  for (const char* extra : {"Iso.BMP", "Depth0.BMP", "Depth1.BMP", "Depth2.BMP"}) {
    const auto size = BmpSize(picture.string() + extra);
    EXPECT_EQ(size, main) << extra << ": " << size.first << " x " << size.second << " beside the main picture's "
                          << main.first << " x " << main.second;
  }
  vorla.Signal(SIGKILL);
  int status = 0;
  vorla.WaitForExit(10s, status);
  if (!::testing::Test::HasFailure()) fs::remove_all(home);
}

}  // namespace
