// The developer tools of the GUI drawing: folders along a path, the font
// list file, the step-grown distance image, the technique log, the font test
// page and the icon browser read back from a large target.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "GuiTestUtil.h"
#include "foundation/CImageF.h"
#include "gui/GuiDevTools.h"
#include "gui/GuiRenderer.h"
#include "gui/IconNames.h"
#include "gui/TextStyle.h"
#include "platform/d3d9/d3d9.h"
#include "render/CRecentPaths.h"

namespace {

namespace fs = std::filesystem;
using guitest::Pixels;

DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }

std::string ReadText(const std::string& path) {
  const std::vector<unsigned char> b = guitest::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

TEST(GuiDevTools, MakeDirectoriesTakesBothSeparators) {
  guitest::TempFolder t;
  const std::string path = t.path.string() + "/a\\b/c";
  EXPECT_TRUE(MakeDirectories(path));
  EXPECT_TRUE(fs::is_directory(t.path / "a" / "b" / "c"));
  EXPECT_TRUE(MakeDirectories(path)) << "folders that exist are fine";
  guitest::WriteBytes(t.path / "file", {1});
  EXPECT_FALSE(MakeDirectories(t.path.string() + "/file/d")) << "a file in the way";
}

class FontListTest : public ::testing::Test {
 protected:
  void SetUp() override { SetUserDataFolder(user.path.string()); }
  void TearDown() override { SetUserDataFolder(""); }
  guitest::TempFolder user;
};

TEST_F(FontListTest, WithoutAFileTheInstalledFamiliesAreListedAndWritten) {
  const std::string path = FontListPath();
  EXPECT_EQ(path, user.path.string() + "/developer/GUIRenderer/FontList.txt");
  ASSERT_FALSE(fs::exists(path));
  const std::vector<std::string> names = BuildFontList();
  // The build's own text face is installed.
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
  for (size_t i = 1; i < names.size(); ++i) EXPECT_LT(names[i - 1], names[i]) << "sorted, no repeats";
  std::string expected;
  for (size_t i = 0; i < names.size(); ++i) expected += (i ? "\r\n" : "") + names[i];
  expected += '\0';
  EXPECT_EQ(ReadText(path), expected);
  // Read back from the file it wrote.
  EXPECT_EQ(BuildFontList(), names);
}

TEST_F(FontListTest, TheFileIsReadByCarriageReturns) {
  const struct {
    const char* bytes;
    size_t size;
    std::vector<std::string> names;
  } cases[] = {
      {"Alpha\r\nBeta Two\r\n\0", 18, {"Alpha", "Beta Two"}},
      {"A\rB\rC", 5, {"A", "B", "C"}},           // LF is not needed
      {"A\n\nB\r\r\rC\r", 9, {"AB", "C"}},      // LF alone ends nothing; empty lines drop
      {"One\r\0Two\r", 9, {"One"}},              // the zero byte ends the list
  };
  for (const auto& c : cases) {
    guitest::WriteBytes(FontListPath(), std::vector<unsigned char>(c.bytes, c.bytes + c.size));
    EXPECT_EQ(BuildFontList(), c.names) << c.bytes;
    EXPECT_EQ(GetFontNameList(), c.names);
  }
}

// Distances of a 9 x 9 image whose only inside pixel is the centre (4, 4).
TEST(GuiDevTools, TheDistanceFrontGrowsAlternatelyByFourAndEightNeighbours) {
  CImageF mask(1), dist(1);
  mask.Resize(9, 9);
  *mask.At(4, 4) = 1;
  MakeDistanceField(mask, dist, 20);
  ASSERT_EQ(dist.width, 9);
  ASSERT_EQ(dist.height, 9);
  // Worked out by hand. The centre and its four neighbours start the front
  // (0); step 1 (four neighbours) gives the diamond |dx| + |dy| = 2; step 2
  // (eight) the octagon |dx|, |dy| <= 3, |dx| + |dy| <= 4; step 3 (four)
  // reaches |dx| + |dy| = 5 and the middles of the border; step 4 (eight)
  // everything but the corners, which step 5 reaches.
  const int rows[9][9] = {
      {5, 4, 4, 3, 3, 3, 4, 4, 5}, {4, 4, 3, 2, 2, 2, 3, 4, 4}, {4, 3, 2, 2, 1, 2, 2, 3, 4},
      {3, 2, 2, 1, 0, 1, 2, 2, 3}, {3, 2, 1, 0, 0, 0, 1, 2, 3}, {3, 2, 2, 1, 0, 1, 2, 2, 3},
      {4, 3, 2, 2, 1, 2, 2, 3, 4}, {4, 4, 3, 2, 2, 2, 3, 4, 4}, {5, 4, 4, 3, 3, 3, 4, 4, 5},
  };
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(*dist.At(x, y), (float)rows[y][x]) << x << "," << y;
}

TEST(GuiDevTools, TheDistanceStopsAtTheStepCountAndWhenNothingIsLeft) {
  CImageF mask(1), dist(1);
  mask.Resize(12, 1);
  for (int x = 0; x < 3; ++x) *mask.At(x, 0) = 1;
  // Edge at 2 and 3; then one pixel a step along the row.
  MakeDistanceField(mask, dist, 4);
  const float capped[12] = {2, 1, 0, 0, 1, 2, 3, 4, 4, 4, 4, 4};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(*dist.At(x, 0), capped[x]) << x;
  MakeDistanceField(mask, dist, 100);
  EXPECT_EQ(*dist.At(11, 0), 8.0f) << "reached at step 8, not the count";
  // A mask with no edge reaches nothing: every pixel gets the count.
  CImageF flat(1), out(1);
  flat.Resize(3, 3);
  MakeDistanceField(flat, out, 7);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out.Data()[i], 7.0f);
}

class GuiDevDraw : public guitest::GuiDrawTest {};

TEST_F(GuiDevDraw, TheTechniqueLogHasOneLineAForEachNewNameAndStartsEmpty) {
  if (!dev) GTEST_SKIP();
  ResetTechniqueLog();
  const std::string path = TechniqueLogPath();
  EXPECT_EQ(path, user.path.string() + "/developer/Out/Techniques.csv");
  guitest::WriteBytes(path, {'o', 'l', 'd', '\n'});
  LogTechniqueUse("UISignedEdge");
  LogTechniqueUse("UISignedEdgeOutline");
  LogTechniqueUse("UISignedEdge");
  LogTechniqueUse("NoSuchTechnique");
  // D3DERR_INVALIDCALL is 0x8876086C.
  EXPECT_EQ(ReadText(path), "UISignedEdge,0\nUISignedEdgeOutline,0\nNoSuchTechnique,-2005530516\n");
  ResetTechniqueLog();
}

// A target large enough for the test page and the icon browser.
class GuiDevPage : public guitest::GuiDrawTest {
 protected:
  static constexpr int kW = 1280, kH = 1088;
  void SetUp() override {
    guitest::GuiDrawTest::SetUp();
    if (!dev) return;
    ASSERT_EQ(dev->CreateRenderTarget(kW, kH, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &big, nullptr), D3D_OK);
    dev->SetRenderTarget(0, big);
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  }
  void TearDown() override {
    if (big) big->Release();
    big = nullptr;
    guitest::GuiDrawTest::TearDown();
  }
  Pixels ReadBig() {
    Pixels p;
    p.width = kW;
    p.height = kH;
    p.px = d3dtest::ReadSurface(big);
    return p;
  }
  IDirect3DSurface9* big = nullptr;
};

TEST_F(GuiDevPage, TheFontTestPageIsAGreenPanelWithALineInEachFont) {
  if (!dev) GTEST_SKIP();
  BeginDraw();
  const float height = DrawFontTestPage(20, 30);
  EndDraw();
  const Pixels p = ReadBig();
  guitest::SavePng(p, "font_test_page.png");
  // Margins of 8 and a gap of 4 around the eleven line heights.
  float lines = 0;
  for (int f = 0; f < kGuiFontCount; ++f) lines += CTextStyle(f, 0, true).GetLineHeight();
  EXPECT_EQ(height, 8 + lines + 4 * 10 + 8);
  EXPECT_EQ(Rgb(p.At(20, 30)), 0x2E7D32u);
  EXPECT_EQ(Rgb(p.At(19, 30)), 0u);
  EXPECT_EQ(Rgb(p.At(20, 30 + (int)height - 1)), 0x2E7D32u);
  EXPECT_EQ(Rgb(p.At(20, 30 + (int)height)), 0u);
  // Each font's line holds light ink inside its own band.
  float top = 30 + 8;
  for (int f = 0; f < kGuiFontCount; ++f) {
    const float lh = CTextStyle(f, 0, true).GetLineHeight();
    int ink = 0;
    for (int y = (int)top; y < (int)(top + lh); ++y)
      for (int x = 28; x < 28 + 40 * (int)lh && x < kW; ++x) ink += p.Grey(x, y) > 0xC0;
    EXPECT_GT(ink, (int)lh) << "font " << f;
    top += lh + 4;
  }
}

TEST_F(GuiDevPage, TheIconBrowserShowsTheNextNamedIconAtEverySize) {
  if (!dev) GTEST_SKIP();
  std::vector<BYTE> atlas;
  int width = 0;
  ASSERT_TRUE(ReadIconAtlas((std::string(VORLA_GENERATED_DATA_DIR) + "/GUI/Icons.PNG").c_str(), &atlas, &width));
  // Cell 11 is unnamed; the next named one is 15, "TRIANGLE".
  IconBrowserCursor() = 11;
  BeginDraw();
  EXPECT_EQ(DrawIconBrowser(), 15);
  EndDraw();
  EXPECT_EQ(IconBrowserCursor(), 16);
  Pixels p = ReadBig();
  guitest::SavePng(p, "icon_browser.png");
  // The square: its corners, and nothing outside.
  EXPECT_EQ(Rgb(p.At(200, 50)), 0x444444u);
  EXPECT_EQ(Rgb(p.At(1199, 1049)), 0x444444u);
  EXPECT_EQ(Rgb(p.At(199, 50)), 0u);
  EXPECT_EQ(Rgb(p.At(1200, 1049)), 0u);
  EXPECT_EQ(Rgb(p.At(1199, 1050)), 0u);
  // The 256-pixel picture at (500, 400) is cell 15 at twice its size: where
  // the cell is the same over a texel's neighbours, the screen shows that
  // texel (RGBA) over the grey.
  const int cx = 15 % 32 * 128, cy = 15 / 32 * 128;
  auto texel = [&](int x, int y) { return &atlas[((size_t)(width - 1 - (cy + y)) * width + cx + x) * 4]; };
  int compared = 0, opaque = 0;
  for (int ty = 1; ty < 127; ty += 3)
    for (int tx = 1; tx < 127; tx += 3) {
      // The 192-pixel picture, drawn before, lies under the top left corner.
      if (500 + 2 * tx < 592 && 400 + 2 * ty < 492) continue;
      const BYTE* t = texel(tx, ty);
      bool uniform = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) uniform = uniform && std::memcmp(texel(tx + dx, ty + dy), t, 4) == 0;
      if (!uniform) continue;
      const int a = t[3];
      DWORD want = 0;
      for (int c = 0; c < 3; ++c) want |= (DWORD)((t[c] * a + 0x44 * (255 - a) + 127) / 255) << (16 - 8 * c);
      EXPECT_TRUE(d3dtest::Near(Rgb(p.At(500 + 2 * tx, 400 + 2 * ty)), want, 3))
          << tx << "," << ty << std::hex << " " << p.At(500 + 2 * tx, 400 + 2 * ty) << " " << want;
      ++compared;
      opaque += a == 255;
    }
  EXPECT_GT(compared, 500);
  EXPECT_GT(opaque, 10);
  // The small sizes drew ink inside their own squares.
  for (const int* s : {(const int[]){8, 210, 110}, (const int[]){32, 250, 150}}) {
    int ink = 0;
    for (int y = s[2]; y < s[2] + s[0]; ++y)
      for (int x = s[1]; x < s[1] + s[0]; ++x) ink += Rgb(p.At(x, y)) != 0x444444;
    EXPECT_GT(ink, 0) << "size " << s[0];
  }
  // Cell 16 is unnamed: the next call skips to row 1's first cell, and past
  // the last cell the cursor wraps to the first named one.
  BeginDraw();
  EXPECT_EQ(DrawIconBrowser(), 32);
  IconBrowserCursor() = kIconCellCount - 1;
  int expectedWrap = kIconCellCount - 1;
  if (!*GetIconName(expectedWrap)) expectedWrap = 0;
  EXPECT_EQ(DrawIconBrowser(), expectedWrap);
  EndDraw();
  EXPECT_EQ(IconBrowserCursor(), (expectedWrap + 1) % kIconCellCount);
}

}  // namespace
