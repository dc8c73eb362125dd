// GUI textures: the built-in cursor, the naming rules of companion files,
// the shrinking of very large images, reloads, and damaged files; read back
// through the device.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "GuiTestUtil.h"
#include "../../gen/GuiArtBmp.h"
#include "foundation/PngFileReader.h"
#include "gui/GuiImagePrefetch.h"
#include "gui/GuiSkin.h"
#include "gui/GuiTextureList.h"
#include "platform/d3d9/d3d9.h"

namespace {

namespace fs = std::filesystem;
using guitest::Pixels;

DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }

void WriteBmp(const fs::path& path, int w, int h, uint32_t rgb) {
  std::vector<uint8_t> px((size_t)w * h * 3);
  for (size_t i = 0; i < px.size(); i += 3) {
    px[i] = (rgb >> 16) & 0xFF;
    px[i + 1] = (rgb >> 8) & 0xFF;
    px[i + 2] = rgb & 0xFF;
  }
  guiart::WriteBmp24(path.c_str(), px, w, h);
}

// Pixel (x, y) of a picture, y from the top, as 0xAARRGGBB.
DWORD PictureAt(const GuiImagePixels& img, int x, int y) {
  const BYTE* p = &img.bgra[((size_t)(img.height - 1 - y) * img.width + x) * 4];
  return (DWORD)p[3] << 24 | (DWORD)p[2] << 16 | (DWORD)p[1] << 8 | p[0];
}

TEST(GuiImage, TheCursorIsBuiltIn) {
  const GuiImagePixels c = CGuiTexture::ReadImage("GUI/Cursor.BMP");
  ASSERT_EQ(c.width, 32);
  ASSERT_EQ(c.height, 32);
  int opaque = 0;
  for (size_t i = 3; i < c.bgra.size(); i += 4) opaque += c.bgra[i] == 255;
  EXPECT_EQ(opaque, 104);
  EXPECT_EQ(PictureAt(c, 1, 1), 0xFF000000u);  // the tip
  EXPECT_EQ(PictureAt(c, 2, 1), 0xFF000000u);
  EXPECT_EQ(PictureAt(c, 2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(PictureAt(c, 11, 10), 0xFF000000u);
  EXPECT_EQ(PictureAt(c, 9, 18), 0xFF000000u);
  EXPECT_EQ(PictureAt(c, 0, 0), 0u);
  EXPECT_EQ(PictureAt(c, 3, 15), 0u);
}

class GuiTextures : public guitest::GuiDrawTest {
 protected:
  bool StartsGui() const override { return false; }
  std::string In(const char* name) const { return (folder.path / name).string(); }
  guitest::TempFolder folder;
};

TEST_F(GuiTextures, BmpCompanionsAndMagenta) {
  if (!dev) GTEST_SKIP();
  // Magenta becomes clear without an alpha companion.
  WriteBmp(folder.path / "Key.bmp", 4, 4, 0xFF00FF);
  EXPECT_EQ(PictureAt(CGuiTexture::ReadImage(In("Key.bmp")), 1, 1), 0u);
  // An alpha companion of the same size gives the alpha.
  WriteBmp(folder.path / "Tile.bmp", 4, 4, 0x336699);
  WriteBmp(folder.path / "Tile_A.BMP", 4, 4, 0x808080);
  EXPECT_EQ(PictureAt(CGuiTexture::ReadImage(In("Tile.bmp")), 2, 2), 0x80336699u);
  // One of another size is ignored.
  WriteBmp(folder.path / "Other.bmp", 4, 4, 0x336699);
  WriteBmp(folder.path / "Other_A.BMP", 8, 8, 0x808080);
  EXPECT_EQ(PictureAt(CGuiTexture::ReadImage(In("Other.bmp")), 2, 2), 0xFF336699u);
  // Channel companions replace their channel.
  WriteBmp(folder.path / "Mix.bmp", 4, 4, 0x000000);
  WriteBmp(folder.path / "Mix_R.BMP", 4, 4, 0x111111);
  WriteBmp(folder.path / "Mix_B.BMP", 4, 4, 0x333333);
  EXPECT_EQ(PictureAt(CGuiTexture::ReadImage(In("Mix.bmp")), 0, 0), 0xFF330011u);
  // "_N": a flat two-channel normal map points straight out, alpha from byte 3.
  WriteBmp(folder.path / "Flat_N.bmp", 4, 4, 0x408080);
  const DWORD n = PictureAt(CGuiTexture::ReadImage(In("Flat_N.bmp")), 1, 1);
  EXPECT_EQ(n >> 24, 0x40u);
  EXPECT_NEAR((int)(n & 0xFF), 255, 1);
  EXPECT_NEAR((int)((n >> 8) & 0xFF), 128, 2);
  // "_H": a flat height map too.
  WriteBmp(folder.path / "Bump_H.bmp", 4, 4, 0x505050);
  const DWORD h = PictureAt(CGuiTexture::ReadImage(In("Bump_H.bmp")), 1, 1);
  EXPECT_EQ(h >> 24, 0x50u);
  EXPECT_NEAR((int)(h & 0xFF), 255, 1);
  // Other extensions give nothing.
  EXPECT_TRUE(CGuiTexture::ReadImage(In("Tile.tga")).Empty());
}

// "_C": a strip of square tiles of side M (the height) turned into the
// cube-face picture by 16 samples a pixel. Expected bytes worked out by hand
// for M = 4: at output column x' the sample columns are trunc((atan(2u) +
// pi/4) / (pi/2) x 4) for u = (x' + 0.125 + 0.125k) / 4 - 0.5, which gives
// column 0 for x' = 0, columns 0, 1, 1, 1 for x' = 1, 2 for x' = 2 and 3 for
// x' = 3; at x' = 2 the sample rows are 0, 0, 1, 1 (output row 0), 2
// (row 1) and 3 (rows 2 and 3, clamped).
TEST_F(GuiTextures, CubeStripsAverageSixteenTurnedSamples) {
  if (!dev) GTEST_SKIP();
  auto writeGrey = [&](const char* name, int w, int h, auto grey) {
    std::vector<uint8_t> rgb((size_t)w * h * 3);
    for (int y = 0; y < h; ++y)  // picture rows, top first
      for (int x = 0; x < w; ++x)
        for (int c = 0; c < 3; ++c) rgb[((size_t)y * w + x) * 3 + c] = (uint8_t)grey(x, h - 1 - y);
    guiart::WriteBmp24((folder.path / name).c_str(), rgb, w, h);
  };
  // Byte q of the stored pixel (x, row), rows bottom first as in the file.
  auto stored = [](const GuiImagePixels& img, int x, int row, int q) {
    return (int)img.bgra[((size_t)row * img.width + x) * 4 + q];
  };
  // Two tiles whose columns step by 64 (the second from 16): the rows
  // do not matter.
  writeGrey("Sky_C.bmp", 8, 4, [](int x, int) { return (x >= 4 ? 16 : 0) + 64 * (x % 4); });
  const GuiImagePixels sky = CGuiTexture::ReadImage(In("Sky_C.bmp"));
  ASSERT_EQ(sky.width, 8);
  ASSERT_EQ(sky.height, 4);
  const int columns[8] = {0, 48, 128, 192, 16, 64, 144, 208};  // (4a + 12b) / 16 at x' = 1
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 8; ++x) {
      for (int q = 0; q < 3; ++q) EXPECT_EQ(stored(sky, x, row, q), columns[x]) << x << "," << row;
      EXPECT_EQ(stored(sky, x, row, 3), 255);
    }
  // One tile whose stored rows step by 64: column 2 reads rows 0, 0, 1, 1
  // for output row 0 (an average of 32), 2 for row 1, 3 for rows 2 and 3.
  writeGrey("Wall_C.bmp", 4, 4, [](int, int row) { return 64 * row; });
  const GuiImagePixels wall = CGuiTexture::ReadImage(In("Wall_C.bmp"));
  const int rows[4] = {32, 128, 192, 192};
  for (int row = 0; row < 4; ++row) EXPECT_EQ(stored(wall, 2, row, 0), rows[row]) << row;
}

TEST_F(GuiTextures, PngWithAlphaCompanionDrawsItsColours) {
  if (!dev) GTEST_SKIP();
  std::vector<BYTE> rgba(8 * 8 * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 0x20;
    rgba[i + 1] = 0xC0;
    rgba[i + 2] = 0x40;
    rgba[i + 3] = 255;
  }
  WritePngRgba(In("Leaf.png").c_str(), rgba.data(), 8, 8);
  std::vector<BYTE> half(8 * 8 * 4, 0x80);
  WritePngRgba(In("Leaf_A.png").c_str(), half.data(), 8, 8);
  CGuiTextureList list;
  const int leaf = list.Load(In("Leaf.png"), false);
  EXPECT_EQ(list.Load(In("Leaf.png"), false), leaf);
  ASSERT_NE(list.GetTexture(leaf), nullptr);
  BeginDraw();
  DrawTexturedRect(list.GetTexture(leaf), 10, 10, 16, 16, 0, 0, 1, 1);
  // Through the skin's blended region the half alpha shows over black.
  EndDraw();
  Pixels p = Read();
  EXPECT_EQ(Rgb(p.At(15, 15)), 0x20C040u);
  // The same texture again under the same index after a reload.
  EXPECT_EQ(list.Load(In("Leaf.png"), true), leaf);
  EXPECT_NE(list.GetTexture(leaf), nullptr);
  EXPECT_EQ(PictureAt(CGuiTexture::ReadImage(In("Leaf.png")), 3, 3), 0x8020C040u);
}

TEST_F(GuiTextures, VeryLargeImagesAreHalvedBeforeUpload) {
  if (!dev) GTEST_SKIP();
  std::vector<BYTE> rgba((size_t)16384 * 512 * 4, 0xFF);
  WritePngRgba(In("Wide.png").c_str(), rgba.data(), 16384, 512);
  CGuiTextureList list;
  const int wide = list.Load(In("Wide.png"), false);
  int w = 0, h = 0;
  ASSERT_TRUE(list.GetSize(wide, &w, &h));
  EXPECT_EQ(w, 8192);
  EXPECT_EQ(h, 256);
}

// A picture loaded at half its size holds the mean of each 2x2 block of the
// file (an odd last row or column counted twice), whichever way it is read:
// two file rows at a time, or whole for odd sizes and alpha companions.
TEST_F(GuiTextures, AHalvedPictureHoldsTheMeanOfEachBlockOnEveryPath) {
  if (!dev) GTEST_SKIP();
  struct Case {
    const char* name;
    int width, height;
    bool alphaCompanion;
  };
  const Case cases[] = {{"Pairs.png", 8, 6, false}, {"Odd.png", 7, 5, false}, {"Masked.png", 8, 6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BYTE> rgba(static_cast<size_t>(c.width) * c.height * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<BYTE>(i * 37 + (i >> 5) * 11);
    WritePngRgba(In(c.name).c_str(), rgba.data(), c.width, c.height);
    if (c.alphaCompanion) {
      std::vector<BYTE> alpha(rgba.size());
      for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = static_cast<BYTE>(255 - i);
      const std::string stem = In(c.name).substr(0, In(c.name).size() - 4);
      WritePngRgba((stem + "_A.png").c_str(), alpha.data(), c.width, c.height);
    }
    const GuiImagePixels full = CGuiTexture::ReadImage(In(c.name));
    ASSERT_EQ(full.width, c.width);
    CGuiTextureList list;
    const int index = list.Load(In(c.name), false, 1);
    int w = 0, h = 0;
    ASSERT_TRUE(list.GetSize(index, &w, &h));
    ASSERT_EQ(w, c.width / 2);
    ASSERT_EQ(h, c.height / 2);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(list.GetTexture(index)->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    const BYTE* half = static_cast<const BYTE*>(lr.pBits);
    // Both bottom row first, as the texture keeps them.
    auto at = [&](int x, int y, int k) {
      x = std::min(x, full.width - 1);
      y = std::min(y, full.height - 1);
      return static_cast<int>(full.bgra[(static_cast<size_t>(y) * full.width + x) * 4 + k]);
    };
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k) {
          const int mean = (at(2 * x, 2 * y, k) + at(2 * x + 1, 2 * y, k) + at(2 * x, 2 * y + 1, k) +
                            at(2 * x + 1, 2 * y + 1, k)) / 4;
          wrong += half[static_cast<size_t>(y) * lr.Pitch + x * 4 + k] != mean;
        }
    list.GetTexture(index)->UnlockRect(0);
    EXPECT_EQ(wrong, 0);
  }
}

void WriteFlatPng(const std::string& path, int w, int h, DWORD rgb) {
  std::vector<BYTE> rgba(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = (rgb >> 16) & 0xFF;
    rgba[i + 1] = (rgb >> 8) & 0xFF;
    rgba[i + 2] = rgb & 0xFF;
    rgba[i + 3] = 255;
  }
  ASSERT_TRUE(WritePngRgba(path.c_str(), rgba.data(), w, h));
}

// An entry's size and the colour of its top level's first pixel, 0xRRGGBB.
struct Held {
  int width = 0, height = 0;
  DWORD colour = 0;
};
Held HeldBy(const CGuiTextureList& list, int index) {
  Held held;
  IDirect3DTexture9* texture = list.GetTexture(index);
  if (!texture || !list.GetSize(index, &held.width, &held.height)) return held;
  D3DLOCKED_RECT lr;
  if (texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY) != D3D_OK) return held;
  const BYTE* p = static_cast<const BYTE*>(lr.pBits);
  held.colour = static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
  texture->UnlockRect(0);
  return held;
}

// A picture read at half its size comes from the half-size copy the build
// writes beside it, but only while the copy is not older than the picture:
// a replaced picture is halved as it is read, never shown as the old copy.
TEST_F(GuiTextures, AHalvedPictureIsReadFromItsHalfSizeCopyWhileTheCopyIsCurrent) {
  if (!dev) GTEST_SKIP();
  struct Case {
    const char* name;
    bool copy;
    bool copyOlder;
    int halvings;
    int side;
    DWORD colour;
  };
  const DWORD picture = 0x112233, copy = 0x445566;
  const Case cases[] = {
      {"CopyNewer", true, false, 1, 4, copy},    {"CopyOlder", true, true, 1, 4, picture},
      {"NoCopy", false, false, 1, 4, picture},   {"FullSize", true, false, 0, 8, picture},
      {"QuarterSize", true, false, 2, 2, copy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path sub = folder.path / c.name;
    fs::create_directories(sub);
    const std::string name = (sub / "Sheet.PNG").string(), half = (sub / "Sheet_Half.PNG").string();
    WriteFlatPng(name, 8, 8, picture);
    if (c.copy) {
      WriteFlatPng(half, 4, 4, copy);
      const auto now = fs::last_write_time(name);
      fs::last_write_time(half, c.copyOlder ? now - std::chrono::seconds(10) : now + std::chrono::seconds(10));
    }
    CGuiTextureList list;
    const Held held = HeldBy(list, list.Load(name, false, c.halvings));
    EXPECT_EQ(held.width, c.side);
    EXPECT_EQ(held.height, c.side);
    EXPECT_EQ(held.colour, c.colour);
    EXPECT_EQ(HeldBy(list, list.Load(name, true, c.halvings)).colour, c.colour) << "after a reload";
    EXPECT_EQ(CGuiTexture::ReadImageAtSize(name, c.halvings).width, c.side);
  }
}

// The pictures read ahead at start are what the first load of each holds,
// once: a reload, or the same file at another size, reads the file.
TEST_F(GuiTextures, APrefetchedPictureIsTakenOnceByItsFirstLoad) {
  if (!dev) GTEST_SKIP();
  WriteFlatPng(In("Early.png"), 8, 8, 0xAA0000);
  // The worker reads the pictures in turn and then waits at the pipe until
  // the test opens it: from then on "Early.png" has been read.
  ASSERT_EQ(mkfifo(In("Gate.png").c_str(), 0600), 0);
  PrefetchGuiImages(folder.path.string(), {{"Early.png", 0}, {"Never.png", 0}, {"Gate.png", 0}});
  int gate = -1;
  for (int tries = 0; gate < 0 && tries < 3000; ++tries) {
    gate = open(In("Gate.png").c_str(), O_WRONLY | O_NONBLOCK);
    if (gate < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_GE(gate, 0) << "the worker never reached the pipe";
  close(gate);
  // Changed after the read-ahead: only later reads see it.
  WriteFlatPng(In("Early.png"), 8, 8, 0x0000BB);
  CGuiTextureList list;
  const int early = list.Load(In("Early.png"), false);
  EXPECT_EQ(HeldBy(list, early).colour, 0xAA0000u);
  EXPECT_EQ(HeldBy(list, list.Load(In("Early.png"), false, 1)).colour, 0x0000BBu);
  EXPECT_EQ(HeldBy(list, list.Load(In("Early.png"), true)).colour, 0x0000BBu);
  EXPECT_TRUE(TakePrefetchedGuiImage(In("Early.png"), 0).Empty());
  // A file that was not there reads as nothing, and the caller reads it then.
  WriteFlatPng(In("Never.png"), 4, 4, 0x00CC00);
  EXPECT_EQ(HeldBy(list, list.Load(In("Never.png"), false)).colour, 0x00CC00u);
}

TEST_F(GuiTextures, DamagedFilesAreNamedAndAReloadKeepsTheWorkingTexture) {
  if (!dev) GTEST_SKIP();
  WriteBmp(folder.path / "Panel.bmp", 4, 4, 0x123456);
  CGuiTextureList list;
  const int panel = list.Load(In("Panel.bmp"), false);
  IDirect3DTexture9* working = list.GetTexture(panel);
  ASSERT_NE(working, nullptr);
  guitest::WriteBytes(folder.path / "Panel.bmp", {'B', 'M', 0, 0, 0, 0, 1});
  testing::internal::CaptureStderr();
  EXPECT_EQ(list.Load(In("Panel.bmp"), true), panel);
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Panel.bmp"), std::string::npos) << said;
  EXPECT_EQ(list.GetTexture(panel), working);
  // A missing replacement says nothing and keeps it too.
  fs::remove(folder.path / "Panel.bmp");
  testing::internal::CaptureStderr();
  list.Load(In("Panel.bmp"), true);
  said = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(said.empty()) << said;
  EXPECT_EQ(list.GetTexture(panel), working);
  // A new damaged entry: named, no texture, binding it sets none.
  guitest::WriteBytes(folder.path / "Torn.png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
  testing::internal::CaptureStderr();
  const int torn = list.Load(In("Torn.png"), false);
  said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Torn.png"), std::string::npos) << said;
  EXPECT_EQ(list.GetTexture(torn), nullptr);
}

}  // namespace
