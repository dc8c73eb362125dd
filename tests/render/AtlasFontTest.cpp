// The glyph-atlas text drawer: the file layout, text extents, glyphs on the
// screen, and damaged files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "D3DTestUtil.h"
#include "platform/d3dx9/d3dx9math.h"
#include "render/CAtlasFont.h"
#include "render/CRecentPaths.h"

namespace fs = std::filesystem;

namespace {

using d3dtest::At;
using d3dtest::Rgb;

// An 8 x 4 atlas written byte by byte from the layout: tag, width, height,
// 96 cells of four floats, the pixels, the trailer. The space is 2 pixels
// wide, "A" 4; the line is 4 pixels high. "A"'s cell (columns 2 to 5) is
// opaque white; everything else is clear.
std::vector<uint8_t> GoldenAtlas() {
  std::vector<uint8_t> b(12 + 96 * 16 + 8 * 4 * 4 + 4, 0);
  const uint8_t header[12] = {'T', 'E', 'S', 'T', 0x08, 0, 0, 0, 0x04, 0, 0, 0};
  std::memcpy(&b[0], header, 12);
  // Space (cell 0): 0, 0, 0.25, 1.0
  const uint8_t space[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x80, 0x3E, 0x00, 0x00, 0x80, 0x3F};
  std::memcpy(&b[12], space, 16);
  // "A" (cell 65 - 32 = 33, at 12 + 33 x 16 = 540): 0.25, 0, 0.75, 1.0
  const uint8_t a[16] = {0x00, 0x00, 0x80, 0x3E, 0, 0, 0, 0, 0x00, 0x00, 0x40, 0x3F, 0x00, 0x00, 0x80, 0x3F};
  std::memcpy(&b[540], a, 16);
  for (int row = 0; row < 4; ++row)
    for (int col = 2; col < 6; ++col) std::memset(&b[1548 + (row * 8 + col) * 4], 0xFF, 4);
  return b;
}

class AtlasFont : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    start = fs::current_path();
    root = fs::temp_directory_path() / ("vorla_font_" + std::to_string(getpid()));
    fs::create_directories(root / "user");
    SetInstallFolder(root.string());
    SetUserDataFolder((root / "user").string());
  }
  void TearDown() override {
    fs::current_path(start);
    SetInstallFolder("");
    SetUserDataFolder("");
    fs::remove_all(root);
  }
  void WriteAtlas(const std::vector<uint8_t>& bytes) {
    std::ofstream(root / "font.bin", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static SIZE Extent(const CAtlasFont& font, const char* text) {
    SIZE s{-1, -1};
    EXPECT_EQ(font.GetTextExtent(text, &s), S_OK);
    return s;
  }
  fs::path start, root;
};

TEST_F(AtlasFont, TheHandWrittenAtlasGivesItsCellsAndExtents) {
  WriteAtlas(GoldenAtlas());
  CAtlasFont font("Arial", 8, 0);
  ASSERT_EQ(font.CreateDeviceObjects(dev), S_OK);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), root / "user"));  // back in the user folder
  EXPECT_EQ(font.TextureWidth(), 8u);
  EXPECT_EQ(font.TextureHeight(), 4u);
  EXPECT_EQ(font.Glyph('A')[2], 0.75f);
  const struct {
    const char* text;
    LONG cx, cy;
  } cases[] = {
      {"", 0, 4},           {"A", 4, 4},       {"A A", 10, 4},
      {"A\nAA", 8, 8},      {"AA\nA", 8, 8},   {"A\tA\xC8", 8, 4},  // tab and 200 take no room
      {"\n\n", 0, 12},
  };
  for (const auto& c : cases) {
    const SIZE s = Extent(font, c.text);
    EXPECT_EQ(s.cx, c.cx) << c.text;
    EXPECT_EQ(s.cy, c.cy) << c.text;
  }
  SIZE s;
  EXPECT_EQ(font.GetTextExtent(nullptr, &s), E_FAIL);
  EXPECT_EQ(font.GetTextExtent("A", nullptr), E_FAIL);
}

TEST_F(AtlasFont, AGlyphLightsItsCellAndTheSpaceMovesTheNextOne) {
  WriteAtlas(GoldenAtlas());
  CAtlasFont font("Arial", 8, 0);
  ASSERT_EQ(font.CreateDeviceObjects(dev), S_OK);
  ASSERT_EQ(font.ResetDeviceObjects(), S_OK);
  dev->BeginScene();
  EXPECT_EQ(font.DrawText(10, 20, 0xFFFF0000, "A A\n\tA"), S_OK);
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  // Lit: "A" at x 10..13 and, after a space of 2, at 16..19 (rows 20..23);
  // the third "A" on the next line at 10..13 (rows 24..27): the tab is
  // skipped.
  auto lit = [](UINT x, UINT y) {
    return (x >= 10 && x <= 13 && y >= 20 && y <= 27) || (x >= 16 && x <= 19 && y >= 20 && y <= 23);
  };
  for (UINT y = 14; y < 34; ++y)
    for (UINT x = 4; x < 26; ++x) ASSERT_EQ(Rgb(At(px, x, y)), lit(x, y) ? 0xFF0000u : 0u) << x << "," << y;
  font.ReleaseDeviceObjects();
}

TEST_F(AtlasFont, ScaledTextIsPlacedAndSizedByTheViewport) {
  WriteAtlas(GoldenAtlas());
  CAtlasFont font("Arial", 8, 0);
  ASSERT_EQ(font.CreateDeviceObjects(dev), S_OK);
  ASSERT_EQ(font.ResetDeviceObjects(), S_OK);
  // Start (x + 1) x 64 x 0.5 = 16; "A" is 8 x (4 x 64 x 0.125 / 4) = 8 by
  // 4 x (64 x 0.125 / 4) = 8 pixels; a line feed moves down 64 x 0.125 = 8.
  dev->BeginScene();
  EXPECT_EQ(font.DrawTextScaled(-0.5f, -0.5f, 0.5f, 0.125f, 0.125f, 0xFF00FF00, "A\nA"), S_OK);
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  for (UINT y = 10; y < 40; ++y)
    for (UINT x = 10; x < 30; ++x) {
      const bool lit = x >= 16 && x < 24 && y >= 16 && y < 32;
      ASSERT_EQ(Rgb(At(px, x, y)), lit ? 0x00FF00u : 0u) << x << "," << y;
    }
  font.ReleaseDeviceObjects();
}

TEST_F(AtlasFont, DamagedOrMissingAtlasesAreRefused) {
  std::vector<uint8_t> shorter = GoldenAtlas();
  shorter.pop_back();
  std::vector<uint8_t> longer = GoldenAtlas();
  longer.push_back(0);
  std::vector<uint8_t> bigger = GoldenAtlas();
  bigger[5] = 0x10;  // width 4104: far more pixels than the file holds
  std::vector<uint8_t> empty = GoldenAtlas();
  empty[4] = 0;  // width 0
  std::vector<uint8_t> headerOnly = GoldenAtlas();
  headerOnly.resize(100);
  for (const std::vector<uint8_t>* bytes : {&shorter, &longer, &bigger, &empty, &headerOnly}) {
    WriteAtlas(*bytes);
    CAtlasFont font("Arial", 8, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(font.CreateDeviceObjects(dev), E_FAIL) << bytes->size();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("font.bin"), std::string::npos);
    EXPECT_EQ(font.Texture(), nullptr);
    EXPECT_EQ(font.TextureWidth(), 0u);
  }
  fs::remove(root / "font.bin");
  CAtlasFont font("Arial", 8, 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(font.CreateDeviceObjects(dev), E_FAIL);
  testing::internal::GetCapturedStderr();
}

TEST_F(AtlasFont, DrawingWithoutADeviceFails) {
  CAtlasFont font("Arial", 8, 0);
  EXPECT_EQ(font.DrawText(0, 0, 0xFFFFFFFF, "A"), E_FAIL);
  EXPECT_EQ(font.DrawTextScaled(0, 0, 0.5f, 0.1f, 0.1f, 0xFFFFFFFF, "A"), E_FAIL);
  EXPECT_EQ(font.Render3DText("A"), E_FAIL);
  EXPECT_EQ(font.ResetDeviceObjects(), E_FAIL);
}

#ifdef VORLA_FONT_BIN

class GeneratedAtlas : public AtlasFont {
 protected:
  void SetUp() override {
    AtlasFont::SetUp();
    if (!dev) return;
    SetInstallFolder(fs::path(VORLA_FONT_BIN).parent_path().string());
  }
  void TearDown() override {
    font.Shutdown();
    AtlasFont::TearDown();
  }
  // The generated atlas, ready to draw.
  void Ready() {
    ASSERT_EQ(font.CreateDeviceObjects(dev), S_OK);
    ASSERT_EQ(font.ResetDeviceObjects(), S_OK);
  }
  CAtlasFont font{"Arial", 8, 0};
};

TEST_F(GeneratedAtlas, TheFileMatchesItsHeaderAndEveryCellIsOneLineHigh) {
  std::ifstream in(VORLA_FONT_BIN, std::ios::binary);
  ASSERT_TRUE(in) << VORLA_FONT_BIN;
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(b.size(), 1548u);
  auto u32 = [&b](size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24; };
  auto f32 = [&](size_t at) {
    const uint32_t bits = u32(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  };
  const uint32_t w = u32(4), h = u32(8);
  EXPECT_EQ(b.size(), 1548u + 4u * w * h + 4u);
  const float line = f32(12 + 12) - f32(12 + 4);
  EXPECT_GT(line * h, 8.0f);
  for (int i = 0; i < 96; ++i) {
    const float tx1 = f32(12 + i * 16), ty1 = f32(16 + i * 16), tx2 = f32(20 + i * 16), ty2 = f32(24 + i * 16);
    EXPECT_TRUE(tx1 >= 0 && tx2 <= 1 && tx1 <= tx2 && ty1 >= 0 && ty2 <= 1) << i;
    EXPECT_EQ(ty2 - ty1, line) << i;
    if (i >= 1 && i < 95) EXPECT_GT(tx2, tx1) << i;  // every printable character has a width
  }
}

TEST_F(GeneratedAtlas, AGlyphLightsPixelsInsideItsBoxAndNoneOutside) {
  ASSERT_NO_FATAL_FAILURE(Ready());
  SIZE box{};
  font.GetTextExtent("H", &box);
  ASSERT_GT(box.cx, 2);
  dev->BeginScene();
  font.DrawText(10, 10, 0xFFFFFFFF, "H");
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  int inside = 0;
  for (UINT y = 0; y < d3dtest::kSize; ++y)
    for (UINT x = 0; x < d3dtest::kSize; ++x) {
      const bool inBox = x >= 10 && x < 10u + box.cx && y >= 10 && y < 10u + box.cy;
      if (Rgb(At(px, x, y)) == 0) continue;
      ASSERT_TRUE(inBox) << x << "," << y;
      ++inside;
    }
  EXPECT_GT(inside, 10);
}

TEST_F(GeneratedAtlas, FiftyOneGlyphsAreAllDrawnAcrossTwoBatches) {
  ASSERT_NO_FATAL_FAILURE(Ready());
  // Three lines of 17 "l": 51 glyphs, 102 triangles, more than one buffer.
  const std::string row(17, 'l');
  const std::string text = row + "\n" + row + "\n" + row;
  SIZE one{}, all{};
  font.GetTextExtent("l", &one);
  font.GetTextExtent(text.c_str(), &all);
  ASSERT_LE(all.cx, 60);
  ASSERT_LE(all.cy, 60);
  dev->BeginScene();
  font.DrawText(2, 2, 0xFFFFFFFF, text.c_str());
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  // The last glyph's box holds lit pixels.
  const UINT x0 = 2 + 16 * one.cx, y0 = 2 + 2 * one.cy;
  int lit = 0;
  for (UINT y = y0; y < y0 + one.cy; ++y)
    for (UINT x = x0; x < x0 + one.cx; ++x) lit += Rgb(At(px, x, y)) != 0;
  EXPECT_GT(lit, 3);
}

TEST_F(GeneratedAtlas, TextInSpaceIsCentredOnTheOrigin) {
  ASSERT_NO_FATAL_FAILURE(Ready());
  // World scaled by 0.1: the text's tenths of a pixel become hundredths of
  // the view, centred, so every lit pixel is near the middle.
  D3DXMATRIX world, identity;
  D3DXMatrixScaling(&world, 0.1f, 0.1f, 0.1f);
  D3DXMatrixIdentity(&identity);
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &identity);
  dev->SetTransform(D3DTS_PROJECTION, &identity);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  SIZE box{};
  font.GetTextExtent("HH", &box);
  dev->BeginScene();
  EXPECT_EQ(font.Render3DText("HH", kFontCentred), S_OK);
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  // Half the text is box / 20 world units: x 32 +- 32 x 0.1 x cx / 20.
  const float halfW = 32 * 0.1f * box.cx / 20.0f + 1, halfH = 32 * 0.1f * box.cy / 20.0f + 1;
  int lit = 0;
  for (UINT y = 0; y < d3dtest::kSize; ++y)
    for (UINT x = 0; x < d3dtest::kSize; ++x) {
      if (Rgb(At(px, x, y)) == 0) continue;
      ++lit;
      ASSERT_LE(std::abs(x + 0.5f - 32), halfW) << x << "," << y;
      ASSERT_LE(std::abs(y + 0.5f - 32), halfH) << x << "," << y;
    }
  EXPECT_GT(lit, 3);
}

#endif

}  // namespace
