// The light bake's maps on small images with values worked out by hand, its
// caches, and one whole bake into an environment folder that the lighting
// settings then load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/CImageFN.h"
#include "render/HdrLightBake.h"
#include "render/SLighting.h"

namespace fs = std::filesystem;

namespace {

// A flat Radiance file of one colour everywhere (1.0 is 128, 128, 128, exponent 129).
void WriteUniformHdr(const fs::path& path, int width, int height, unsigned char exponent = 129) {
  std::ofstream out(path, std::ios::binary);
  out << "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y " << height << " +X " << width << "\n";
  for (int i = 0; i < width * height; ++i) out << char(128) << char(128) << char(128) << char(exponent);
}

class HdrBakeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vorla_bake_" + std::to_string(getpid()));
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

}  // namespace

TEST(HdrLightBake, BoxReduceAveragesBlocks) {
  CImageFN<1> source, out;
  source.Resize(4, 2);
  const float values[8] = {1, 3, 5, 7, 2, 4, 6, 8};
  std::copy(values, values + 8, source.Data());
  BoxReduce(out, source, 2);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 1);
  EXPECT_FLOAT_EQ(out.Data()[0], 2.5f);
  EXPECT_FLOAT_EQ(out.Data()[1], 6.5f);
  BoxReduce(out, source, 8);  // a block of 0: nothing
  EXPECT_EQ(out.pixels, nullptr);
}

// Pixel (column j, row i) of a W x H map looks along theta = pi (i + 0.5) / H
// from +y and phi = 2 pi (j + 0.5) / W.
TEST(HdrLightBake, DirectionMapIsLatitudeLongitudeWithYUp) {
  CImageFN<3> d;
  BuildDirectionMap(d, 4, 2);
  const float s = std::sqrt(0.5f);
  const struct {
    int x, y;
    float v[3];
  } cases[] = {{0, 0, {0.5f, s, 0.5f}}, {2, 1, {-0.5f, -s, -0.5f}}, {1, 0, {0.5f, s, -0.5f}}};
  for (const auto& c : cases)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(d.At(c.x, c.y)[k], c.v[k], 1e-6) << c.x << "," << c.y << " " << k;
}

TEST(HdrLightBake, ConvolutionsAverageOverTheHemisphere) {
  CImageFN<3> radiance, d, diffuse, specular;
  BuildDirectionMap(d, 16, 8);
  radiance.Resize(16, 8);
  for (int i = 0; i < radiance.ValueCount(); ++i) radiance.Data()[i] = 2.0f;
  ConvolveDiffuse(diffuse, radiance, d);
  ConvolveSpecular(specular, radiance, d, 8);
  for (int i = 0; i < diffuse.ValueCount(); ++i) {
    ASSERT_NEAR(diffuse.Data()[i], 2.0f, 1e-5);
    ASSERT_NEAR(specular.Data()[i], 2.0f, 1e-5);
  }
  // One bright pixel lights its own side only: the opposite pixel gets nothing.
  for (int i = 0; i < radiance.ValueCount(); ++i) radiance.Data()[i] = 0;
  radiance.At(3, 2)[0] = 100;
  ConvolveDiffuse(diffuse, radiance, d);
  EXPECT_GT(diffuse.At(3, 2)[0], 0);
  EXPECT_EQ(diffuse.At(11, 5)[0], 0);  // phi + pi, theta mirrored
  EXPECT_EQ(diffuse.At(3, 2)[1], 0);
}

TEST(HdrLightBake, ToneMapAndRimWeightsByHand) {
  CImageFN<3> image;
  image.Resize(4, 1);
  // Red divisor 5.4: b = 0.95 v / 5.4.
  const float b[4] = {0.25f, 0.75f, 1.5f, 0};
  const float expected[4] = {std::sqrt(0.5f * std::pow(0.5f, 0.75f)), std::sqrt(1 - 0.5f * std::pow(0.5f, 0.75f)),
                             1.0f, 0.0f};
  for (int i = 0; i < 4; ++i) image.At(i, 0)[0] = b[i] * 5.4f / 0.95f;
  ToneMapChannels(image);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(image.At(i, 0)[0], expected[i], 1e-5) << i;
  EXPECT_FLOAT_EQ((RimWeight{10, 0.1f, 0.9f})(0.5f), std::pow(0.5f, 10.0f) * 0.1f + 0.9f);
  EXPECT_FLOAT_EQ((RimWeight{10, 0.95f, 0.05f})(1.0f), 1.0f);
}

TEST(HdrLightBake, ReflectionBallIsBlackOutsideTheDisc) {
  CImageFN<3> map, ball;
  map.Resize(8, 4);
  for (int i = 0; i < map.ValueCount(); ++i) map.Data()[i] = 3.0f;
  RenderReflectionBall(ball, map, 64);
  EXPECT_EQ(ball.At(0, 0)[0], 0);
  EXPECT_NEAR(ball.At(32, 32)[0], 3.0f, 1e-5);
  RenderDiffuseBall(ball, map, BakeRotation(), 64);
  EXPECT_NEAR(ball.At(0, 0)[0], 3.0f, 1e-5) << "the diffuse ball fills the square";
}

// The cache computes on a miss (a stale image in memory is no hit), writes
// what it computed, and reads it back on the next run.
TEST_F(HdrBakeFolder, ImageCacheComputesOnceAndReadsAfter) {
  const std::string name = (root / "map.img").string();
  CImageFN<3> image;
  image.Resize(2, 2);
  {
    ImgFileCache cache(image, name);
    EXPECT_FALSE(cache.Loaded());
    EXPECT_EQ(image.pixels, nullptr);
    image.Resize(3, 1);
    for (int i = 0; i < image.ValueCount(); ++i) image.Data()[i] = 0.5f * i;
  }
  ASSERT_TRUE(fs::exists(name));
  CImageFN<3> again;
  {
    ImgFileCache cache(again, name);
    EXPECT_TRUE(cache.Loaded());
    ASSERT_EQ(again.width, 3);
    EXPECT_FLOAT_EQ(again.Data()[5], 2.5f);
    again.Data()[5] = 99;  // a hit is not written back
  }
  CImageFN<3> third;
  ImgFileCache cache(third, name);
  EXPECT_FLOAT_EQ(third.Data()[5], 2.5f);
}

TEST_F(HdrBakeFolder, AnUnreadableOrNarrowFileWritesNothing) {
  WriteUniformHdr(root / "narrow.hdr", 64, 32);
  std::ofstream(root / "broken.hdr") << "#?RADIANCE\n\n-Y 2 +X";
  for (const char* name : {"narrow.hdr", "broken.hdr", "missing.hdr"}) {
    EXPECT_FALSE(RunHdrLightBake((root / name).string(), (root / "out").string())) << name;
    EXPECT_FALSE(fs::exists(root / "out")) << name;
    EXPECT_FALSE(BakeEnvironmentFolder((root / name).string(), (root / "work").string(), (root / "env").string()));
    EXPECT_FALSE(fs::exists(root / "env")) << name;
  }
}

// Under an even sky of radiance 1 every map is 1: the ambient scale is
// 0.5 / 1. The folder then loads as an environment, and a second bake reads
// its maps from the caches.
TEST_F(HdrBakeFolder, ABakedFolderLoadsAsAnEnvironment) {
  const fs::path hdr = root / "even.hdr", work = root / "work", env = root / "even";
  WriteUniformHdr(hdr, 128, 64);
  ASSERT_TRUE(BakeEnvironmentFolder(hdr.string(), work.string(), env.string()));
  // "Diffuse.img" is "diffuse.img" (names match without regard to case).
  for (const char* name : {"o105.BMP", "Norm.BMP", "Lo.BMP", "Lobe.BMP", "diffuse.img", "Diffuse0.BMP",
                           "Diffuse6.BMP", "specLev_pow1_.img", "specLev_pow120_5.BMP", "specLev_pow1024_.img",
                           "specular.img", "Specular4.BMP", "Angle0.img", "Angle0.BMP", "Ball.BMP"})
    EXPECT_TRUE(fs::exists(work / name)) << name;
  EXPECT_FALSE(fs::exists(work / "Diffuse1.BMP"));
  std::ifstream ambient(env / "AmbientScale.txt");
  std::string line;
  std::getline(ambient, line);
  float scale = 0;
  ASSERT_EQ(sscanf(line.c_str(), "AmbientScale: %f", &scale), 1) << line;
  EXPECT_NEAR(scale, 0.5f, 1e-4);
  std::ifstream bright(env / "raw" / "DiffuseBright.txt");
  std::getline(bright, line);
  float v[3] = {};
  ASSERT_EQ(sscanf(line.c_str(), "Bright: %f, %f, %f", &v[0], &v[1], &v[2]), 3) << line;
  EXPECT_NEAR(v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 1.0f, 1e-4);

  setenv("VORLA_NONINTERACTIVE", "1", 1);
  ASSERT_TRUE(GetLighting().LoadHdrEnvironment(hdr.string()));
  EXPECT_EQ(GetLighting().EnvironmentFolder(), env.string());
  EXPECT_NEAR(GetLighting().settings[kLightAmbient], 0.5f, 1e-4);
  GetLighting().ResetToDefaults();

  // A diffuse map of 2 in the cache: the rerun takes it and halves the scale.
  CImageFN<3> two;
  two.Resize(128, 64);
  for (int i = 0; i < two.ValueCount(); ++i) two.Data()[i] = 2.0f;
  ASSERT_TRUE(two.WriteImgFile((work / "diffuse.img").c_str()));
  ASSERT_TRUE(BakeEnvironmentFolder(hdr.string(), work.string(), env.string()));
  std::ifstream again(env / "AmbientScale.txt");
  std::getline(again, line);
  ASSERT_EQ(sscanf(line.c_str(), "AmbientScale: %f", &scale), 1);
  EXPECT_NEAR(scale, 0.25f, 1e-4);
}
