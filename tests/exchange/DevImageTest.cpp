// The developer picture commands ("Thin", "Cols", "Palette", "Populate" with
// "Test"): files of the developer folder under the user data folder in, their
// results beside them; and the thinning they stand on.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExportTestSupport.h"
#include "exchange/DevImageTests.h"
#include "foundation/CImageRGB.h"
#include "render/CRecentPaths.h"

namespace {

// Each picture test paints flat rectangles into a CImageRGB, saves it under the name a command
// reads, sends that command's line and checks pixels of the files written back. The fixture points
// the user data folder at a directory named after the running test, so input has to be saved
// before Send and results are loaded after it. Three helpers, ColourKey, RgbToHls240 and
// MarkRectangle, are checked directly without the fixture. Expected values follow from the painted
// rectangles, whose sizes are chosen to fall on either side of a command's limits.
class DevImage : public MiscFixture {
 protected:
  DevImage() {
    std::filesystem::create_directories(dir);
    SetUserDataFolder(dir);
    // Asked for after SetUserDataFolder, because the developer folder lies under the folder set
    // there. File names are appended to it directly, so it has to end in a separator.
    folder = DeveloperFolder();
  }
  ~DevImage() override {
    // The setting is global and would outlive the fixture, so it is reset before the directory it
    // names is removed.
    SetUserDataFolder("");
    std::filesystem::remove_all(dir);
  }
  // A failed ASSERT here leaves this helper but not the calling test, which goes on to send its
  // command.
  void Save(CImageRGB& image, const std::string& name) { ASSERT_TRUE(image.SaveBmp((folder + name).c_str())); }
  // x1 and y1 are exclusive and nothing is clipped, so rectangles must lie inside the image. A
  // later Fill paints over an earlier one.
  static void Fill(CImageRGB& image, int x0, int y0, int x1, int y1, BYTE r, BYTE g, BYTE b) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        BYTE* p = image.PixelAt(x, y);
        p[0] = r, p[1] = g, p[2] = b;
      }
  }
  std::string dir = ::testing::TempDir() + "vorla_devimage_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string folder;
};

TEST(ColourKeys, DarkPixelsAreEmptyAndHlsFollowsItsScale) {
  EXPECT_EQ(ColourKey(24, 24, 24), 0u);
  // Red sits in the low byte, then green, then blue. One channel above 24 is enough to keep a
  // pixel: 25, 1, 2 gives 0x00020119.
  EXPECT_EQ(ColourKey(25, 1, 2), 25u | 1u << 8 | 2u << 16);
  struct Case {
    BYTE r, g, b;
    int h, l, s;
  } cases[] = {{128, 128, 128, 160, 120, 0}, {255, 0, 0, 0, 120, 240}, {0, 255, 0, 80, 120, 240},
               {0, 0, 255, 160, 120, 240},   {255, 255, 255, 160, 240, 0}, {255, 0, 128, 220, 120, 240}};
  // Hue, lightness and saturation run to 240, so a sixth of the colour circle is 40 units. For
  // 255, 0, 128 blue stands half a sixth before red: 240 - 20 = 220. Greys have no hue and report
  // 160, the same as pure blue.
  for (const Case& c : cases) {
    int h, l, s;
    RgbToHls240(c.r, c.g, c.b, h, l, s);
    EXPECT_EQ(h, c.h) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(l, c.l);
    EXPECT_EQ(s, c.s);
  }
}

TEST_F(DevImage, PopulateShadesWideTallRegionsOnly) {
  CImageRGB f;
  f.Resize(200, 400);
  Fill(f, 0, 0, 200, 400, 255, 0, 255);     // the excluded colour
  Fill(f, 10, 0, 110, 380, 200, 100, 50);   // 100 x 380: kept
  Fill(f, 150, 0, 190, 390, 200, 100, 50);  // 40 wide: dropped
  Save(f, "F.BMP");
  Send("!Misc:Populate:Test");
  CImageRGB shade;
  ASSERT_TRUE(shade.LoadFile((folder + "Shade.BMP").c_str()));
  ASSERT_EQ(shade.width, 200);
  const BYTE* first = shade.PixelAt(10, 0);
  EXPECT_EQ(first[0], 0);
  EXPECT_EQ(first[1], 0);
  const BYTE* last = shade.PixelAt(109, 379);
  // Red ramps with the distance from the region's left edge over its width: 109 - 10 = 99, and 99
  // / 100 * 255 is cut to 252. Green does so downwards, 379 / 380 * 255 giving 254. The zeros at
  // the first corner alone would also fit an unshaded picture.
  EXPECT_EQ(last[0], int(99.0f / 100 * 255));
  EXPECT_EQ(last[1], int(379.0f / 380 * 255));
  // Shaded by the same ramp this pixel would hold 10 / 40 * 255, cut to 63, so zero shows that the
  // region was dropped although it is 390 tall.
  EXPECT_EQ(shade.PixelAt(160, 100)[0], 0) << "the narrow region";
  EXPECT_EQ(shade.PixelAt(5, 5)[0], 0) << "the excluded colour";
}

TEST(MarkRectangle, SetsTheLowByteInsideTheClippedRectangle) {
  KeyImage keys;
  keys.width = 4, keys.height = 3;
  keys.keys.assign(12, 0x00123400u);
  // Arguments are left, top, right, bottom, the last two exclusive. Clipped to 4 x 3 this leaves
  // columns 0 to 1 of rows 1 to 2.
  MarkRectangle(keys, -5, 1, 2, 10);
  const std::vector<uint32_t> expected = {0x00123400u, 0x00123400u, 0x00123400u, 0x00123400u,
                                          0x001234FFu, 0x001234FFu, 0x00123400u, 0x00123400u,
                                          0x001234FFu, 0x001234FFu, 0x00123400u, 0x00123400u};
  EXPECT_EQ(keys.keys, expected);
  MarkRectangle(keys, 3, 0, 1, 3);  // empty: right before left
  EXPECT_EQ(keys.keys, expected);
}

// The regions test marks the box of every region the populate test finds.
TEST_F(DevImage, RegionsMarksTheBoxOfEveryLargeRegion) {
  CImageRGB f;
  f.Resize(60, 40);
  Fill(f, 0, 0, 60, 40, 255, 0, 255);   // the excluded colour
  Fill(f, 5, 5, 25, 25, 0, 100, 50);    // 400 pixels: a region
  Fill(f, 40, 30, 45, 35, 0, 100, 50);  // 25 pixels: too small
  Save(f, "F.BMP");
  Send("!Misc:Regions:Test");
  CImageRGB out;
  ASSERT_TRUE(out.LoadFile((folder + "Regions.BMP").c_str()));
  ASSERT_EQ(out.width, 60);
  // The mark goes into the key's low byte, which is red in the picture. The region was painted
  // with red 0 so that the change shows.
  EXPECT_EQ(out.PixelAt(5, 5)[0], 255);
  EXPECT_EQ(out.PixelAt(5, 5)[1], 100) << "the other bytes stay";
  EXPECT_EQ(out.PixelAt(24, 24)[0], 255);
  EXPECT_EQ(out.PixelAt(25, 24)[0], 255) << "outside the box: the excluded colour as it was";
  EXPECT_EQ(out.PixelAt(25, 24)[2], 255);
  EXPECT_EQ(out.PixelAt(42, 32)[0], 0) << "the small region is not marked";
}

TEST_F(DevImage, PopulateWithoutLargeRegionsIsAllBlack) {
  CImageRGB f;
  f.Resize(40, 40);
  Fill(f, 0, 0, 40, 40, 255, 0, 255);
  // 81 pixels, too small to be shaded.
  Fill(f, 0, 0, 9, 9, 50, 60, 70);
  Save(f, "F.BMP");
  Send("!Misc:Populate:Test");
  CImageRGB shade;
  ASSERT_TRUE(shade.LoadFile((folder + "Shade.BMP").c_str()));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(shade.PixelAt(x, y)[0] | shade.PixelAt(x, y)[1] | shade.PixelAt(x, y)[2], 0);
}

TEST_F(DevImage, ColsMergesSmallColoursAndWritesTheStripWhenItFits) {
  CImageRGB c;
  c.Resize(100, 100);
  Fill(c, 0, 0, 100, 60, 100, 100, 100);  // 6000 pixels
  Fill(c, 0, 60, 100, 100, 30, 200, 30);  // 4000 pixels
  // Painted last, so it takes its 100 pixels out of the grey and leaves that 5900. It differs from
  // the grey by 5 in red alone.
  Fill(c, 0, 0, 10, 10, 105, 100, 100);   // 100 pixels, close to the grey
  Save(c, "C.BMP");
  Send("!Misc:Cols:Test");
  CImageRGB strip, e;
  ASSERT_TRUE(strip.LoadFile((folder + "D.BMP").c_str()));
  ASSERT_TRUE(e.LoadFile((folder + "E.BMP").c_str()));
  // Two colours survive, in order of their byte sums; the small one is gone.
  EXPECT_EQ(strip.PixelAt(0, 0)[1], 200);
  // The green sums to 30 + 200 + 30 = 260 and the grey to 300, so green comes first and grey
  // second. A surviving third colour would show at x = 2.
  EXPECT_EQ(strip.PixelAt(1, 0)[0], 100);
  EXPECT_EQ(strip.PixelAt(2, 0)[0], 0);
  // The small colour's pixels take the grey's new colour.
  EXPECT_EQ(std::memcmp(e.PixelAt(5, 5), e.PixelAt(50, 30), 3), 0);
  EXPECT_NE(std::memcmp(e.PixelAt(50, 30), e.PixelAt(50, 80), 3), 0);
}

TEST_F(DevImage, ColsWithMoreThan255ColoursWritesNoStrip) {
  CImageRGB c;
  c.Resize(600, 1000);
  // 300 blocks of 20 x 100 pixels, 30 to a row. The three digits of i set red, green and blue in
  // steps of 20, so no two blocks share a colour: block 299 is 210, 210, 70. With 2000 pixels each
  // and wide steps, too many colours remain for the strip.
  for (int i = 0; i < 300; ++i)
    Fill(c, (i % 30) * 20, (i / 30) * 100, (i % 30) * 20 + 20, (i / 30) * 100 + 100, BYTE(30 + (i % 10) * 20),
         BYTE(30 + ((i / 10) % 10) * 20), BYTE(30 + (i / 100) * 20));
  Save(c, "C.BMP");
  Send("!Misc:Cols:Test");
  EXPECT_FALSE(PathExists(folder + "D.BMP"));
  EXPECT_TRUE(PathExists(folder + "E.BMP"));
}

TEST_F(DevImage, PaletteTakesTheBrightestPixelOfEachRegion) {
  std::filesystem::create_directories(folder + "palette");
  CImageRGB clothes;
  clothes.Resize(20, 10);
  Fill(clothes, 0, 0, 5, 5, 200, 40, 40);
  // A single pixel of another colour inside the 5 x 5 square: it has to count as part of that
  // region, not as one of its own.
  Fill(clothes, 1, 1, 2, 2, 220, 60, 60);  // the brightest of that region
  Fill(clothes, 10, 0, 15, 5, 128, 128, 128);
  ASSERT_TRUE(clothes.SaveBmp((folder + "palette/Clothes.BMP").c_str()));
  ASSERT_TRUE(clothes.SaveBmp((folder + "palette/Skin.BMP").c_str()));
  Send("!Misc:Palette:Test");
  CImageRGB palette;
  ASSERT_TRUE(palette.LoadFile((folder + "palette/PaletteClothes.BMP").c_str()));
  ASSERT_EQ(palette.width, 16);
  ASSERT_EQ(palette.height, 8);
  // Grey-ish colours first, then by hue.
  EXPECT_EQ(palette.PixelAt(0, 0)[0], 128);
  // 220 rather than 200 shows that the brightest pixel stands for the region, not its commonest
  // colour. By hue alone this red, at 0, would come before the grey, at 160 on the scale of
  // RgbToHls240.
  EXPECT_EQ(palette.PixelAt(1, 0)[0], 220);
  EXPECT_TRUE(PathExists(folder + "palette/PaletteSkin.BMP"));
}

TEST_F(DevImage, TheThinCommandWritesTheSkeleton) {
  CImageRGB a;
  a.Resize(20, 20);
  Fill(a, 0, 0, 20, 20, 255, 255, 255);
  // Covers x 4 to 15 and y 4 to 8, so its middle row is y = 6, the one counted below.
  Fill(a, 4, 4, 16, 9, 100, 100, 100);  // below 180: dark
  Save(a, "A.BMP");
  Send("!Misc:Thin:Test");
  CImageRGB b;
  ASSERT_TRUE(b.LoadFile((folder + "B.BMP").c_str()));
  EXPECT_EQ(b.PixelAt(0, 0)[0], 255);
  EXPECT_EQ(b.PixelAt(4, 4)[0], 255) << "the rectangle's corner is thinned away";
  int black = 0;
  for (int x = 0; x < 20; ++x) black += b.PixelAt(x, 6)[0] == 0;
  // Thinning may shorten the line at both ends, so the test asks for more than 3 of the 12 pixels
  // instead of an exact length.
  EXPECT_GT(black, 3) << "the middle line stays";
}

}  // namespace
