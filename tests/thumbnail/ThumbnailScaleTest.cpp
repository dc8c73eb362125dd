// Scaling the stored picture to the size a file manager asks for, and
// writing it as a PNG it can read.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>

#include "thumbnail/CExtractImageApp.h"

namespace {

// Asks rgb for each pixel, row by row from the top, and turns its red, green, blue into the stored
// order: {10, 20, 30} becomes 30, 20, 10, 0.
SThumbnailPicture Picture(int w, int h, const std::function<std::array<uint8_t, 3>(int, int)>& rgb) {
  SThumbnailPicture p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const auto c = rgb(x, y);
      for (uint8_t v : {c[2], c[1], c[0], uint8_t(0)}) p.pixels.push_back(v);  // stored blue, green, red, pad
    }
  return p;
}

// Rows are packed at 3 bytes a pixel with no padding, so in a picture 4 wide, pixel (1, 2) starts
// at byte 27. Nothing checks x and y; callers must keep them inside the picture.
std::array<uint8_t, 3> At(const SRgbPicture& p, int x, int y) {
  const uint8_t* q = &p.rgb[(size_t(y) * p.width + x) * 3];
  return {q[0], q[1], q[2]};
}

// The stored picture's sides, the size asked for, and the sides expected back.
struct SizeCase {
  int w, h, size, outW, outH;
};

class ScaleSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ScaleSizeTest, LongerSideBecomesTheSize) {
  const SizeCase c = GetParam();
  const SRgbPicture out = ScaleThumbnail(Picture(c.w, c.h, [](int, int) { return std::array<uint8_t, 3>{10, 20, 30}; }), c.size);
  // These are ASSERTs so that a wrong size ends the test before At indexes outside the buffer.
  ASSERT_EQ(out.width, c.outW);
  ASSERT_EQ(out.height, c.outH);
  ASSERT_EQ(out.rgb.size(), size_t(c.outW) * c.outH * 3);
  // A plain colour stays exactly that colour, in red, green, blue order.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) ASSERT_EQ(At(out, x, y), (std::array<uint8_t, 3>{10, 20, 30})) << x << "," << y;
}

// The cases cover growing, shrinking and the same size. 2 x 1 at size 4 gives 4 x 2. 1 x 300 at
// size 100 would be a third of a pixel wide, and the width must stay at 1 instead of dropping to
// 0.
INSTANTIATE_TEST_SUITE_P(Sizes, ScaleSizeTest,
                         ::testing::Values(SizeCase{96, 96, 128, 128, 128}, SizeCase{96, 96, 256, 256, 256},
                                           SizeCase{96, 96, 32, 32, 32}, SizeCase{96, 96, 96, 96, 96},
                                           SizeCase{2, 1, 4, 4, 2}, SizeCase{1, 300, 100, 1, 100},
                                           SizeCase{10, 10, 1, 1, 1}),
                         [](const auto& info) {
                           const SizeCase& c = info.param;
                           // Gives names such as 2x1To4, so two cases with the same sides and size
                           // would clash.
                           return std::to_string(c.w) + "x" + std::to_string(c.h) + "To" + std::to_string(c.size);
                         });

TEST(ThumbnailScaleTest, KeepsTopAndLeftWhereTheyAre) {
  // Top half red, bottom half blue; left column of the top half green.
  const SThumbnailPicture p = Picture(8, 8, [](int x, int y) {
    if (y < 4) return x == 0 ? std::array<uint8_t, 3>{0, 255, 0} : std::array<uint8_t, 3>{255, 0, 0};
    return std::array<uint8_t, 3>{0, 0, 255};
  });
  // Size 4 shrinks the 8 x 8 picture and size 16 grows it, so both directions are checked for a
  // flip.
  for (int size : {4, 16}) {
    SCOPED_TRACE(size);
    const SRgbPicture out = ScaleThumbnail(p, size);
    EXPECT_EQ(At(out, size - 1, 0), (std::array<uint8_t, 3>{255, 0, 0}));
    EXPECT_EQ(At(out, size - 1, size - 1), (std::array<uint8_t, 3>{0, 0, 255}));
    // At size 4 the corner pixel spans two source columns, one green and one red, so an even mix
    // gives about 127. The limit of 100 leaves room for other weights.
    EXPECT_GT(At(out, 0, 0)[1], 100);  // the green column pulls the corner green
  }
}

TEST(ThumbnailScaleTest, ShrinkingAveragesEveryPixel) {
  // One-pixel stripes of black and white shrink to grey, not to either.
  const SThumbnailPicture p =
      Picture(96, 96, [](int x, int) { return x % 2 ? std::array<uint8_t, 3>{255, 255, 255} : std::array<uint8_t, 3>{0, 0, 0}; });
  // 96 to 24 puts four source columns into each pixel, two black and two white: 2 * 255 / 4 =
  // 127.5. Picking single source pixels would give 0 or 255.
  const SRgbPicture out = ScaleThumbnail(p, 24);
  // Leaves out two columns at each side, so how the scaling treats the picture's edge does not
  // matter here.
  for (int x = 2; x < 22; ++x) {
    const int grey = At(out, x, 12)[0];
    EXPECT_NEAR(grey, 128, 4) << x;
  }
}

TEST(ThumbnailScaleTest, RefusesWhatIsNotAPicture) {
  SThumbnailPicture broken = Picture(4, 4, [](int, int) { return std::array<uint8_t, 3>{1, 2, 3}; });
  // 4 x 4 pixels need 64 bytes; 63 are left.
  broken.pixels.pop_back();
  // A width of 0 is how ScaleThumbnail reports that it refused.
  EXPECT_EQ(ScaleThumbnail(broken, 16).width, 0);
  EXPECT_EQ(ScaleThumbnail(SThumbnailPicture{}, 16).width, 0);
  // The picture itself is sound here, so only the asked size of 0 can be the reason.
  EXPECT_EQ(ScaleThumbnail(Picture(4, 4, [](int, int) { return std::array<uint8_t, 3>{}; }), 0).width, 0);
}

TEST(ThumbnailPngTest, WritesAPngThatReadsBackTheSame) {
  std::string folder = (std::filesystem::temp_directory_path() / "vorla-png-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/t.png";
  SRgbPicture picture;
  picture.width = 3;
  picture.height = 2;
  // The top row is red, green, blue and the second row counts from 1 to 9, so swapped rows or
  // channels would not compare equal.
  picture.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  ASSERT_TRUE(WriteThumbnailPng(path, picture));

  png_image image{};
  // libpng checks the version field when reading begins, so it has to be set first.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // Must come before PNG_IMAGE_SIZE, which works from the format: 3 x 2 pixels at 3 bytes make 18.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> back(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, the same layout as picture.rgb.
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, back.data(), 0, nullptr));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(back, picture.rgb);

  EXPECT_FALSE(WriteThumbnailPng(folder + "/no/such/folder/t.png", picture));
  // 17 bytes no longer match 3 x 2 x 3 = 18. The folder exists this time, so only the short buffer
  // can make the write fail.
  picture.rgb.pop_back();
  EXPECT_FALSE(WriteThumbnailPng(folder + "/short.png", picture));
  std::filesystem::remove_all(folder);
}

}  // namespace
