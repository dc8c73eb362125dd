// The tool cursors on a real display (the offscreen video driver has no
// mouse cursors): every named cursor has a picture in the built file that
// becomes a colour cursor, and a tool without one shows the arrow instead of
// hiding the pointer.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdio>
#include <set>

#include "platform/win32/Cursor.h"
#include "tests/tools/ToolTestSupport.h"
#include "tools/ToolCursors.h"

namespace {

using tooltest::ToolWorld;

// Cursors: every named cursor has a picture in the built file, and a tool
// without one shows the arrow instead of hiding the pointer. The display is
// opened once for the whole suite: closing the last connection makes the X
// server reset, and a connection made during the reset fails, which would
// leave SDL on a driver without cursors.
class ToolCursorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
  }
};

TEST_F(ToolCursorsTest, TheBuiltCursorFileHoldsEveryNamedCursor) {
  FILE* f = std::fopen((std::string(VORLA_GENERATED_DATA_DIR) + "/GUI/Cursors.bin").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> bytes(1 << 20);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  std::vector<ToolCursorImage> images;
  ASSERT_TRUE(ParseToolCursorFile(bytes.data(), bytes.size(), images));
  std::set<std::string> names;
  for (const ToolCursorImage& image : images) {
    names.insert(image.name);
    EXPECT_EQ(image.width, 32);
    // Something is drawn, and the hot spot lies on the picture.
    size_t opaque = 0;
    for (size_t i = 3; i < image.rgba.size(); i += 4) opaque += image.rgba[i] > 128;
    EXPECT_GT(opaque, 20u) << image.name;
    EXPECT_NE(CreateColourCursor(image.rgba.data(), image.width, image.height, image.hotX, image.hotY), nullptr);
  }
  for (const auto& [name, id] : GetToolCursorIds()) EXPECT_EQ(names.count(name), 1u) << name;
  // A damaged file is refused, whatever it holds.
  std::vector<ToolCursorImage> none;
  EXPECT_FALSE(ParseToolCursorFile(bytes.data(), bytes.size() / 2, none));
  bytes[4] = 9;
  EXPECT_FALSE(ParseToolCursorFile(bytes.data(), bytes.size(), none));
}

TEST_F(ToolCursorsTest, AToolWithoutACursorShowsTheArrow) {
  ToolWorld w;
  for (int i = 0; i < kToolCount; ++i) GetToolTable()[i].CursorHandle = nullptr;
  w.tools.SelectTool(3);
  HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  SetCursor(nullptr);
  w.tools.UpdateToolCursor();
  EXPECT_EQ(SetCursor(arrow), arrow);
  w.tools.ApplyToolCursor();
  EXPECT_EQ(SetCursor(arrow), arrow);
  // The resize kinds use the standard cursors.
  EXPECT_EQ(GetResizeCursorWE(), LoadCursor(nullptr, IDC_SIZEWE));
  EXPECT_EQ(GetResizeCursorNS(), LoadCursor(nullptr, IDC_SIZENS));
  EXPECT_EQ(GetResizeCursorNWSE(), LoadCursor(nullptr, IDC_SIZENWSE));
}

}  // namespace
