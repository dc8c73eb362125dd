// The software raster map: clearing, projection, triangle fill with its
// depth test, and the BMP it writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "foundation/CImageF.h"
#include "render/RasterMap.h"

namespace {

// Arguments are x, y and depth; the unused z is 0, and the normal defaults to (0, 0, 1), which
// leaves the first two colour channels of a filled pixel at 0.
SRasterVertex V(float x, float y, float depth, float nx = 0, float ny = 0, float nz = 1) {
  return {x, y, 0, depth, nx, ny, nz};
}

// The depth -1000 lies below every depth these tests draw with. A larger depth counts as nearer,
// so the first triangle over a cleared pixel wins.
void ExpectCleared(int x, int y) {
  const float* c = RasterColourImage().At(x, y);
  EXPECT_EQ(c[0], 0.5f);
  EXPECT_EQ(c[1], 0.5f);
  EXPECT_EQ(c[2], -1.0f);
  EXPECT_EQ(*RasterDepthImage().At(x, y), -1000.0f);
}

TEST(RasterMapTest, ClearingSizesOnceAndClearsEveryTime) {
  ClearRasterImage();
  ASSERT_EQ(RasterColourImage().width, 512);
  ASSERT_EQ(RasterDepthImage().height, 512);
  const void* buffer = RasterColourImage().pixels;
  // Covers (12, 12), since 12 + 12 is under the long edge's x + y = 40, so the check after the
  // second clear fails if that clear does nothing.
  RasterTriangle(V(10, 10, 5), V(30, 10, 5), V(10, 30, 5));
  ClearRasterImage();
  EXPECT_EQ(RasterColourImage().pixels, buffer);
  ExpectCleared(12, 12);
  ExpectCleared(511, 511);
  CVec3 lo, hi;
  GetRasterBounds(lo, hi);
  // Empty bounds are inverted, lo at the largest float and hi at its negative, so the first
  // projected vertex replaces both.
  EXPECT_EQ(lo.x, 3.4028235e38f);
  EXPECT_EQ(hi.z, -3.4028235e38f);
}

TEST(RasterMapTest, ProjectionTurnsAndScalesAboutTheCentre) {
  ClearRasterImage();
  // The expected values fit a turn that swaps x and z: screen x = 256 + 100 * 2 = 456, screen y =
  // 256 + 100 * 0.5 = 306, depth = 100 * 1 / 256 = 0.390625.
  const SRasterVertex p = ProjectRasterVertex({1, 0.5f, 2, 0, 0, 1, 0});
  EXPECT_FLOAT_EQ(p.x, 456);
  EXPECT_FLOAT_EQ(p.y, 306);
  EXPECT_FLOAT_EQ(p.depth, 0.390625f);
  EXPECT_EQ(p.ny, 1);
  // Called only for its effect on the bounds: it lowers lo to 256 - 100 = 156 and must leave hi at
  // the first vertex.
  ProjectRasterVertex({-1, -1, -1, 0, 0, 0, 0});
  CVec3 lo, hi;
  GetRasterBounds(lo, hi);
  EXPECT_FLOAT_EQ(lo.x, 156);
  EXPECT_FLOAT_EQ(lo.y, 156);
  EXPECT_FLOAT_EQ(hi.x, 456);
  EXPECT_FLOAT_EQ(hi.y, 306);
}

TEST(RasterMapTest, TrianglesFillWithTheNearestDepth) {
  ClearRasterImage();
  RasterTriangle(V(100, 100, 2, 0.6f, 0, 0.8f), V(140, 100, 2, 0.6f, 0, 0.8f), V(100, 140, 2, 0.6f, 0, 0.8f));
  const float* c = RasterColourImage().At(110, 110);
  // The pixel holds the negated normal x in channel 0 and the depth in channel 2, so nx = 0.6
  // reads back as -0.6.
  EXPECT_NEAR(c[0], -0.6f, 1e-5f);
  EXPECT_NEAR(c[1], 0, 1e-5f);
  EXPECT_FLOAT_EQ(c[2], 2);
  EXPECT_FLOAT_EQ(*RasterDepthImage().At(110, 110), 2);
  ExpectCleared(135, 135);  // beyond the long edge
  ExpectCleared(99, 110);

  // A farther triangle over it changes nothing; a nearer one wins.
  RasterQuad(V(90, 90, 1), V(150, 90, 1), V(150, 150, 1), V(90, 150, 1));
  // Depth 1 loses to the 2 already stored here, while (145, 145) lies outside the triangle and
  // takes the quad's 1.
  EXPECT_FLOAT_EQ(RasterColourImage().At(110, 110)[2], 2);
  EXPECT_FLOAT_EQ(RasterColourImage().At(145, 145)[2], 1);
  RasterQuad(V(90, 90, 3), V(150, 90, 3), V(150, 150, 3), V(90, 150, 3));
  EXPECT_FLOAT_EQ(RasterColourImage().At(110, 110)[2], 3);
  EXPECT_NEAR(RasterColourImage().At(110, 110)[0], 0, 1e-6f);

  // Vertices outside the map land on its border; huge ones draw nothing.
  RasterTriangle(V(-5, -5, 9), V(-4, -5, 9), V(-5, -4, 9));
  EXPECT_FLOAT_EQ(*RasterDepthImage().At(0, 0), 9);
  RasterTriangle(V(0, 0, 20), V(1e30f, 0, 20), V(0, 1e30f, 20));
  // No earlier shape reaches (300, 300), so the cleared depth proves the huge triangle was
  // dropped.
  EXPECT_FLOAT_EQ(*RasterDepthImage().At(300, 300), -1000);
}

TEST(RasterMapTest, SaveWithoutANameWritesIoutInTheCurrentFolder) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("vorla_raster_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path previous = std::filesystem::current_path();
  // The default name is relative, so the current folder decides where the file lands.
  std::filesystem::current_path(folder);
  ClearRasterImage();
  ASSERT_TRUE(SaveRasterImage(nullptr));
  std::filesystem::current_path(previous);

  std::ifstream in(folder / "iout.BMP", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // 54 header bytes, then 512 rows of 512 * 3 = 1536 bytes. That is a multiple of 4, so the rows
  // need no padding.
  ASSERT_EQ(bytes.size(), 54u + 512u * 512u * 3u);
  EXPECT_EQ(bytes.substr(0, 2), "BM");
  // Joins four bytes, lowest first. Going through uint8_t keeps a byte above 127 from being
  // sign-extended into the higher bits.
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
  };
  EXPECT_EQ(u32(18), 512u);
  EXPECT_EQ(u32(22), 512u);
  EXPECT_EQ(static_cast<uint8_t>(bytes[28]), 24);
  // The cleared colour (0.5, 0.5, -1) shades to red 192, green 192, blue 0,
  // stored blue first.
  for (size_t at : {size_t{54}, bytes.size() - 3}) {
    // The two offsets are the first and the last pixel of the file.
    EXPECT_EQ(static_cast<uint8_t>(bytes[at]), 0);
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 1]), 192);
    EXPECT_EQ(static_cast<uint8_t>(bytes[at + 2]), 192);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
