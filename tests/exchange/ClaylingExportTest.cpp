// Sculpt-map export through the EXPORT_CLAYLINGS command: one picture per
// item beside the chosen name, names kept inside the folder and numbered
// when equal, the extension matched in any case, the Clayling mode restored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>

#include <SDL2/SDL.h>

#include "ExportTestSupport.h"
#include "exchange/SuperClayling.h"
#include "foundation/CImageRGB.h"
#include "panels/AppCommands.h"
#include "platform/mfc/CFileDialog.h"

namespace {

class ClaylingExport : public MiscFixture {
 protected:
  ClaylingExport() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    std::filesystem::create_directories(dir + "maps");
    CEditQuad::RegisterItemClasses();
  }
  ~ClaylingExport() override {
    CFileDialog::ClearQueuedAnswers();
    std::filesystem::remove_all(dir);
  }
  void Run(const std::string& chosen) {
    AppCommands commands;
    commands.RegisterBuiltinCommands();
    AppControl* control = commands.Find("EXPORT_CLAYLINGS");
    ASSERT_NE(control, nullptr);
    CFileDialog::QueueAnswer(chosen);
    control->Execute();
  }
  void AddCube(const std::string& name) {
    CEditQuad* cube = MakeCubeItem();
    cube->properties.name = name;
    scene.AppendItem(cube);
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir))
      if (entry.is_regular_file()) names.push_back(entry.path().string().substr(dir.size()));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir = ::testing::TempDir() + "vorla_clayling_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
};

TEST_F(ClaylingExport, OneMapPerItemNamedSafelyAndNumbered) {
  for (const char* name : {"Head", "../Escape", "Head", "head", "..", ""}) AddCube(name);
  misc.OptionBytes()[OPT_CLAYLING_MODE] = 0;
  Run(dir + "maps/clayling.BMP");
  std::vector<std::string> expected{"maps/clayling.BMP",       "maps/clayling.._Escape.BMP", "maps/claylingHead.BMP",
                                    "maps/claylingHead_2.BMP", "maps/claylinghead_3.BMP",    "maps/clayling__.BMP"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(misc.OptionBytes()[OPT_CLAYLING_MODE], 0);
  // A map is a 128 x 128 24-bit picture.
  EXPECT_EQ(ReadWholeFile(dir + "maps/claylingHead.BMP").size(), 54u + 128u * 128u * 3u);
}

TEST_F(ClaylingExport, TheModeIsRestoredWhenItWasOnAndOtherExtensionsWriteNothing) {
  AddCube("A");
  misc.OptionBytes()[OPT_CLAYLING_MODE] = 1;
  Run(dir + "maps/c.bmp");
  EXPECT_EQ(misc.OptionBytes()[OPT_CLAYLING_MODE], 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"maps/cA.BMP"}));
  testing::internal::CaptureStderr();
  Run(dir + "maps/c.png");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("BMP"), std::string::npos);
  EXPECT_EQ(Files().size(), 1u);
}

TEST_F(ClaylingExport, ANameWithoutADotIsJoinedToTheItemName) {
  AddCube("Body");
  EXPECT_EQ(misc.WriteClaylingMaps(dir + "maps/plain"), (std::vector<std::string>{dir + "maps/plainBody.BMP"}));
  EXPECT_TRUE(PathExists(dir + "maps/plainBody.BMP"));
}

// A unit square in z = 0 laid out on the left of the texture square, up to
// u = 0.45: samples 0 to 7 of a row of 16.
CEditQuad* HalfSquare() {
  return MakeQuadItem({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0)},
                      {QUVPoint{0, 0, 0}, QUVPoint{0.45f, 0, 1}, QUVPoint{0.45f, 1, 2}, QUVPoint{0, 1, 3}},
                      {{0, 1, 2, 3, 0, 1, 2, 3}});
}

TEST(SuperClayling, DrawsFacesByTheirUVPointsAndFillsTheRestFromNeighbours) {
  std::unique_ptr<CEditQuad> item(HalfSquare());
  CSuperClayling clayling;
  ASSERT_TRUE(clayling.Fill(16, 8, item.get()));
  ASSERT_EQ(clayling.Width(), 16);
  // A sample holds a point of a piece smaller than half a sample that
  // starts in it: pixel x spans point x = u / 0.45 from x / 16 / 0.45 on.
  const float half = 0.5f / 16 / 0.45f;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const SuperClaylingSample& s = clayling.At(x, y);
      ASSERT_FALSE(CSuperClayling::IsEmpty(s)) << x << "," << y;
      EXPECT_EQ(s.x, x);
      EXPECT_EQ(s.y, y);
      EXPECT_GE(s.value[0], x / 16.0f / 0.45f - half) << x;
      EXPECT_LE(s.value[0], (x + 1) / 16.0f / 0.45f + half) << x;
      EXPECT_GE(s.value[1], y / 8.0f - 0.5f / 8) << y;
      EXPECT_LE(s.value[1], (y + 1) / 8.0f + 0.5f / 8) << y;
    }
    // The right part was never drawn: the row walk hands on the last sample.
    for (int x = 8; x < 16; ++x) {
      const SuperClaylingSample& s = clayling.At(x, y);
      ASSERT_FALSE(CSuperClayling::IsEmpty(s));
      EXPECT_EQ(s.value[0], clayling.At(7, y).value[0]);
      EXPECT_EQ(s.value[1], clayling.At(7, y).value[1]);
    }
  }
}

TEST(SuperClayling, NothingToDrawLeavesAnEmptyGrid) {
  CSuperClayling clayling;
  EXPECT_FALSE(clayling.Fill(8, 8, nullptr));
  std::unique_ptr<CEditQuad> item(HalfSquare());
  EXPECT_FALSE(clayling.Fill(0, 8, item.get()));
  EXPECT_EQ(clayling.Width(), 0);
  EXPECT_FALSE(clayling.Write(::testing::TempDir() + "never.BMP"));
  // A UV point far outside the square or not a number draws nothing.
  std::unique_ptr<CEditQuad> wild(MakeQuadItem(
      {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)},
      {QUVPoint{1e6f, -1e6f, 0}, QUVPoint{std::nanf(""), 0, 1}, QUVPoint{3e5f, 2e5f, 2}}, {{0, 1, 2, 2, 0, 1, 2, 2}}));
  ASSERT_TRUE(clayling.Fill(8, 8, wild.get()));
  EXPECT_TRUE(CSuperClayling::IsEmpty(clayling.At(3, 3)));
}

// The filled maps through their bus line: the same files as the plain maps,
// with every pixel holding a surface position; read back by SDL.
TEST_F(ClaylingExport, FilledMapsLeaveNoBlackPixels) {
  CEditQuad* item = HalfSquare();
  item->properties.name = "Half";
  scene.AppendItem(item);
  CFileDialog::QueueAnswer(dir + "maps/filled.bmp");
  Send("!Misc:Clayling:ExportFilled");
  Run(dir + "maps/plain.bmp");
  EXPECT_EQ(Files(), (std::vector<std::string>{"maps/filledHalf.BMP", "maps/plainHalf.BMP"}));
  auto blackPixels = [](const std::string& path, SDL_Surface** keep) {
    SDL_Surface* loaded = SDL_LoadBMP(path.c_str());
    if (!loaded) return -1;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    int black = 0;
    for (int y = 0; y < s->h; ++y)
      for (int x = 0; x < s->w; ++x) {
        const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 3;
        black += (p[0] | p[1] | p[2]) == 0;
      }
    *keep = s;
    return black;
  };
  SDL_Surface* filled = nullptr;
  SDL_Surface* plain = nullptr;
  EXPECT_EQ(blackPixels(dir + "maps/filledHalf.BMP", &filled), 0);
  EXPECT_GT(blackPixels(dir + "maps/plainHalf.BMP", &plain), 128 * 60) << "the plain map leaves the right half";
  ASSERT_TRUE(filled && plain);
  ASSERT_EQ(filled->w, 128);
  // Inside the face both maps agree to a step of the scale.
  const auto* f = static_cast<const uint8_t*>(filled->pixels) + 40 * filled->pitch + 30 * 3;
  const auto* q = static_cast<const uint8_t*>(plain->pixels) + 40 * plain->pitch + 30 * 3;
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(f[k], q[k], 4) << k;
  SDL_FreeSurface(filled);
  SDL_FreeSurface(plain);
}

// The developer raster map: every item ends as a polygon mesh that draws
// itself into the map.
TEST_F(ClaylingExport, TheDeveloperMapDrawsEveryItem) {
  AddCube("A");
  misc.ExportOstraMap(dir + "maps/ostra.BMP");
  CImageRGB map;
  ASSERT_TRUE(map.LoadFile((dir + "maps/ostra.BMP").c_str()));
  ASSERT_EQ(map.width, 512);
  // The unit cube lies at pixels 256 to 356 in both directions.
  EXPECT_NE(std::memcmp(map.PixelAt(300, 300), map.PixelAt(10, 10), 3), 0);
}

}  // namespace
