// The icon atlas: the name table and cell records, the generated
// "GUI/Icons.PNG" against its SVG sources, drawing by read-back, and refusal
// of damaged atlas files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "D3DTestUtil.h"
#include "foundation/Bmp24Image.h"
#include "foundation/HalvePixels.h"
#include "foundation/PngFileReader.h"
#include "gui/GuiDevTools.h"
#include "gui/IconNames.h"
#include "render/CRecentPaths.h"

namespace {

const std::string kAtlasFile = std::string(VORLA_GENERATED_DATA_DIR) + "/GUI/Icons.PNG";
const std::string kHalfAtlasFile = std::string(VORLA_GENERATED_DATA_DIR) + "/GUI/Icons_Half.PNG";
const std::string kIconSources = VORLA_ICON_SOURCE_DIR;

// The atlas as the program would read it (bottom row first), read once.
const std::vector<BYTE>& Atlas() {
  static std::vector<BYTE> pixels;
  static bool read = false;
  if (!read) {
    read = true;
    int width = 0;
    if (!ReadIconAtlas(kAtlasFile.c_str(), &pixels, &width) || width != kIconAtlasPixels) pixels.clear();
  }
  return pixels;
}

// Pixel (x, y) of cell n, y counted from the top of the picture, as RGBA.
const BYTE* CellPixel(const std::vector<BYTE>& atlas, int n, int x, int y) {
  const int x0 = n % kIconCellsPerRow * kIconCellPixels, y0 = n / kIconCellsPerRow * kIconCellPixels;
  const int row = kIconAtlasPixels - 1 - (y0 + y);
  return &atlas[(size_t(row) * kIconAtlasPixels + x0 + x) * 4];
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fill colour a class of the icons' style sheet gives, as 0xRRGGBB.
DWORD StyleFill(const std::string& cls) {
  std::smatch m;
  const std::string css = ReadText(kIconSources + "/style.css");
  std::regex rule("\\." + cls + "\\s*\\{\\s*fill:\\s*#([0-9a-fA-F]{6})");
  if (!std::regex_search(css, m, rule)) return 0xFFFFFFFF;
  return DWORD(std::stoul(m[1].str(), nullptr, 16));
}

std::string TempPath(const char* leaf) {
  return (std::filesystem::temp_directory_path() / (std::string("vorla_icons_") + leaf)).string();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace

// ---- name table and cell records ----

struct NamedCell {
  const char* name;
  int cell;
};

TEST(IconNames, NamesSitInTheirCells) {
  const NamedCell cases[] = {
      {"CIRCLE", 0},         {"SETTINGS", 10},      {"TRIANGLE", 15},       {"SELECT", 32},
      {"LATHE", 33},         {"SKETCH", 41},        {"BONE", 73},           {"ARROW_DOWN", 102},
      {"GRID", 135},         {"TOOL_SIZE", 169},    {"STEP", 199},          {"REDUCE", 231},
      {"OPEN", 288},         {"LAZY", 303},         {"CURVE_TO_AXIS", 335}, {"NODE_AUTO", 364},
      {"D_SMOOTHMORE", 393}, {"MASK_CONNECTED", 424}, {"ROTATE_Z_90", 459}, {"VOXEL_MERGE_GROUP", 493},
      {"SQUARE", 495},       {"REDUCE_5", 512},     {"SATURATE", 524},      {"LATHE_SYMMETRY", 544},
      {"NINE_VIEWS", 559},
  };
  for (const NamedCell& c : cases) {
    EXPECT_EQ(FindIconByName(c.name), c.cell) << c.name;
    EXPECT_STREQ(GetIconName(c.cell), c.name);
  }
}

TEST(IconNames, LookupIsExactAndTheEndMarkIsNoCell) {
  EXPECT_EQ(FindIconByName("square"), -1);
  EXPECT_EQ(FindIconByName("SQUARE "), -1);
  EXPECT_EQ(FindIconByName("SQUAR"), -1);
  EXPECT_EQ(FindIconByName("END_ICONS"), -1);
  EXPECT_STREQ(IconNameTable[kIconCellCount], "END_ICONS");
  // The empty name is the first unnamed cell.
  EXPECT_EQ(FindIconByName(""), 11);
  EXPECT_EQ(GetIconName(kIconCellCount), nullptr);
  EXPECT_EQ(GetIconName(-1), nullptr);
  EXPECT_STREQ(GetIconName(1023), "");
}

TEST(IconNames, EveryNameIsFoundAtItsOwnCell) {
  int named = 0;
  for (int i = 0; i < kIconCellCount; ++i) {
    if (!*IconNameTable[i]) continue;
    ++named;
    EXPECT_EQ(FindIconByName(IconNameTable[i]), i) << IconNameTable[i] << " is named twice";
  }
  EXPECT_EQ(named, 194);
}

// ---- the generated atlas ----

TEST(IconAtlasImage, EveryNamedCellHasAPictureAndTheRestAreEmpty) {
  const std::vector<BYTE>& atlas = Atlas();
  ASSERT_FALSE(atlas.empty()) << kAtlasFile;
  for (int i = 0; i < kIconCellCount; ++i) {
    int covered = 0;
    for (int y = 0; y < kIconCellPixels; ++y)
      for (int x = 0; x < kIconCellPixels; ++x) covered += CellPixel(atlas, i, x, y)[3] > 32;
    if (*IconNameTable[i])
      // A picture, not a speck: at least 4 % of the cell.
      EXPECT_GT(covered, kIconCellPixels * kIconCellPixels / 25) << IconNameTable[i];
    else
      EXPECT_EQ(covered, 0) << "unnamed cell " << i;
  }
}

TEST(IconAtlasImage, NoTwoNamedCellsShowTheSamePicture) {
  const std::vector<BYTE>& atlas = Atlas();
  ASSERT_FALSE(atlas.empty()) << kAtlasFile;
  // Cells compared at 32 x 32 (what a person tells apart at GUI sizes): two
  // pictures must differ clearly in at least 12 of those pixels.
  constexpr int kSide = 32, kStep = kIconCellPixels / kSide;
  std::map<int, std::vector<int>> small;
  for (int i = 0; i < kIconCellCount; ++i) {
    if (!*IconNameTable[i]) continue;
    std::vector<int>& s = small[i];
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x)
        for (int c = 0; c < 4; ++c) {
          int sum = 0;
          for (int dy = 0; dy < kStep; ++dy)
            for (int dx = 0; dx < kStep; ++dx) {
              const BYTE* p = CellPixel(atlas, i, x * kStep + dx, y * kStep + dy);
              sum += c < 3 ? p[c] * p[3] / 255 : p[3];
            }
          s.push_back(sum / (kStep * kStep));
        }
  }
  for (auto a = small.begin(); a != small.end(); ++a)
    for (auto b = std::next(a); b != small.end(); ++b) {
      int differing = 0;
      for (size_t k = 0; k < a->second.size(); k += 4) {
        int d = 0;
        for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(a->second[k + c] - b->second[k + c]));
        differing += d > 48;
      }
      EXPECT_GE(differing, 12) << IconNameTable[a->first] << " and " << IconNameTable[b->first] << " look alike";
    }
}

struct SourceColour {
  const char* icon;
  int x, y;  // on the icons' 32-unit grid
  const char* styleClass;
};

TEST(IconAtlasImage, CellsShowTheColoursOfTheirSources) {
  const std::vector<BYTE>& atlas = Atlas();
  ASSERT_FALSE(atlas.empty()) << kAtlasFile;
  const SourceColour cases[] = {
      {"CIRCLE", 16, 16, "lt"},  // the disc's centre
      {"HELP", 8, 10, "bu"},     // the round badge beside the question mark
      {"LOCK", 9, 27, "yl"},     // the padlock's body
      {"PINNED", 16, 12, "rd"},  // the pin's head
      {"CLAY", 16, 28, "clay"},  // the clay below the laid-on layer
  };
  for (const SourceColour& c : cases) {
    const std::string svg = ReadText(kIconSources + "/" + c.icon + ".svg");
    ASSERT_NE(svg.find("class=\"" + std::string(c.styleClass)), std::string::npos) << c.icon;
    const DWORD rgb = StyleFill(c.styleClass);
    ASSERT_NE(rgb, 0xFFFFFFFFu) << c.styleClass;
    const int n = FindIconByName(c.icon);
    const BYTE* p = CellPixel(atlas, n, c.x * 4 + 2, c.y * 4 + 2);
    EXPECT_EQ(p[3], 255) << c.icon;
    EXPECT_NEAR(p[0], int(rgb >> 16 & 255), 2) << c.icon;
    EXPECT_NEAR(p[1], int(rgb >> 8 & 255), 2) << c.icon;
    EXPECT_NEAR(p[2], int(rgb & 255), 2) << c.icon;
  }
}

TEST(IconAtlasImage, PicturesHaveADarkRimAndTheHighlightHasNone) {
  const std::vector<BYTE>& atlas = Atlas();
  ASSERT_FALSE(atlas.empty()) << kAtlasFile;
  // CIRCLE's disc has a radius of 8 units (32 pixels); its rim lies just outside.
  const BYTE* rim = CellPixel(atlas, FindIconByName("CIRCLE"), 64 + 34, 64);
  EXPECT_GT(rim[3], 128);
  EXPECT_LT(rim[0] + rim[1] + rim[2], 3 * 48);
  // SQUARE is a see-through light plate to the very edge of its rounded corners.
  const BYTE* plate = CellPixel(atlas, FindIconByName("SQUARE"), 64, 6);
  EXPECT_NEAR(plate[3], 115, 2);
  EXPECT_GT(plate[0], 200);
}

TEST(IconAtlasImage, TheBuildMakesTheSameBytesEveryTime) {
  const std::string again = TempPath("again.png"), againHalf = TempPath("again_Half.png");
  const std::string command = std::string(VORLA_MAKE_ICONS) + " " + kIconSources + " " + again;
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(ReadText(again), ReadText(kAtlasFile));
  EXPECT_EQ(ReadText(againHalf), ReadText(kHalfAtlasFile));
  std::filesystem::remove(again);
  std::filesystem::remove(againHalf);
}

// The half-size copy the program draws from holds exactly what halving the
// atlas as it is read would give, and is not older than the atlas.
TEST(IconAtlasImage, TheHalfSizeCopyIsTheAtlasHalved) {
  const std::vector<BYTE>& atlas = Atlas();
  ASSERT_FALSE(atlas.empty());
  std::vector<BYTE> halved(atlas.size() / 4), copy;
  HalvePixels4(atlas.data(), kIconAtlasPixels, kIconAtlasPixels, halved.data());
  int width = 0;
  ASSERT_TRUE(ReadIconAtlas(kHalfAtlasFile.c_str(), &copy, &width));
  EXPECT_EQ(width, kIconAtlasPixels / 2);
  EXPECT_TRUE(copy == halved);
  EXPECT_GE(std::filesystem::last_write_time(kHalfAtlasFile), std::filesystem::last_write_time(kAtlasFile));
}

// ---- read back from the device ----

// The atlas uploaded as the GUI uploads textures (rows as read, bottom row
// first) and a cell drawn with texture coordinates u = x / 4096 and
// v = 1 - y / 4096, as the GUI addresses cells.
class IconReadBack : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    const std::vector<BYTE>& atlas = Atlas();
    if (!dev || atlas.empty()) return;
    if (FAILED(dev->CreateTexture(kIconAtlasPixels, kIconAtlasPixels, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                  &texture, nullptr)))
      return;
    D3DLOCKED_RECT lr;
    if (FAILED(texture->LockRect(0, &lr, nullptr, 0))) return;
    for (int y = 0; y < kIconAtlasPixels; ++y) {
      BYTE* d = static_cast<BYTE*>(lr.pBits) + size_t(y) * lr.Pitch;
      const BYTE* s = &atlas[size_t(y) * kIconAtlasPixels * 4];
      for (int x = 0; x < kIconAtlasPixels; ++x, s += 4, d += 4) {
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
        d[3] = s[3];
      }
    }
    texture->UnlockRect(0);
  }
  void TearDown() override {
    if (dev) dev->SetTexture(0, nullptr);
    if (texture) texture->Release();
  }
  // Cell n into the square (x, y) to (x + size, y + size) over black.
  std::vector<DWORD> Draw(int n, float x, float y, float size) {
    const float u0 = float(n % kIconCellsPerRow * kIconCellPixels) / kIconAtlasPixels;
    const float v0 = 1.0f - float(n / kIconCellsPerRow * kIconCellPixels) / kIconAtlasPixels;
    const float du = float(kIconCellPixels) / kIconAtlasPixels;
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    dev->SetTexture(0, texture);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
    dev->BeginScene();
    d3dtest::DrawTexRect(x, y, x + size, y + size, 0xFFFFFFFF, u0, v0, u0 + du, v0 - du);
    dev->EndScene();
    return d3dtest::ReadBackBuffer();
  }
  IDirect3DTexture9* texture = nullptr;
};

TEST_F(IconReadBack, ACellDrawsUprightInItsSourceColours) {
  if (!dev) GTEST_SKIP() << "no device";
  ASSERT_NE(texture, nullptr);
  // PINNED at 4 pixels a unit: the red head at the top, the pin below it,
  // nothing in the empty top corners.
  std::vector<DWORD> px = Draw(FindIconByName("PINNED"), 0, 0, 64);
  EXPECT_TRUE(d3dtest::Near(d3dtest::Rgb(d3dtest::At(px, 32, 12)), StyleFill("rd"), 8))
      << std::hex << d3dtest::At(px, 32, 12);
  EXPECT_TRUE(d3dtest::Near(d3dtest::Rgb(d3dtest::At(px, 32, 50)), 0xE8EBF0, 24)) << std::hex << d3dtest::At(px, 32, 50);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 2, 2)), 0u);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 32, 62)), 0u);  // below the base line
}

TEST_F(IconReadBack, AtSixteenPixelsTheWholeCellFillsTheSquare) {
  if (!dev) GTEST_SKIP() << "no device";
  ASSERT_NE(texture, nullptr);
  std::vector<DWORD> px = Draw(FindIconByName("CIRCLE"), 4, 4, 16);
  EXPECT_TRUE(d3dtest::Near(d3dtest::Rgb(d3dtest::At(px, 12, 12)), StyleFill("lt"), 24))
      << std::hex << d3dtest::At(px, 12, 12);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 5, 5)), 0u);    // the cell's empty corner
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 22, 12)), 0u);  // beyond the square
}

// ---- bad atlas files ----

class BadAtlasFile : public ::testing::Test {
 protected:
  // Reads the file over a previous atlas; answers whether it was taken, and
  // the message given.
  bool Read(const std::string& path, std::string* message) {
    testing::internal::CaptureStderr();
    const bool ok = ReadIconAtlas(path.c_str(), &pixels, &width);
    *message = testing::internal::GetCapturedStderr();
    return ok;
  }
  void SetUp() override { setenv("VORLA_NONINTERACTIVE", "1", 1); }
  std::vector<BYTE> pixels = std::vector<BYTE>(16, 7);
  int width = 2;
};

TEST_F(BadAtlasFile, RefusedFilesNameThemselvesAndLeaveTheAtlasAsItWas) {
  std::vector<BYTE> square(size_t(64) * 64 * 4, 200), oblong(size_t(96) * 64 * 4, 200);
  const std::string good = TempPath("good.png"), wrongSize = TempPath("wrong_size.png"),
                    truncated = TempPath("truncated.png"), garbage = TempPath("garbage.png"),
                    missing = TempPath("missing.png");
  ASSERT_TRUE(WritePngRgba(good.c_str(), square.data(), 64, 64));
  ASSERT_TRUE(WritePngRgba(wrongSize.c_str(), oblong.data(), 96, 64));
  const std::string whole = ReadText(good);
  WriteBytes(truncated, whole.substr(0, whole.size() / 2));
  WriteBytes(garbage, "this is not a picture at all");
  std::filesystem::remove(missing);

  for (const std::string& path : {wrongSize, truncated, garbage, missing}) {
    std::string message;
    EXPECT_FALSE(Read(path, &message)) << path;
    EXPECT_NE(message.find(path), std::string::npos) << message;
    EXPECT_EQ(pixels, std::vector<BYTE>(16, 7)) << path;
    EXPECT_EQ(width, 2);
  }
  std::string message;
  EXPECT_TRUE(Read(good, &message));
  EXPECT_EQ(width, 64);
  EXPECT_EQ(pixels.size(), size_t(64) * 64 * 4);
  EXPECT_TRUE(message.empty()) << message;
  for (const std::string& path : {good, wrongSize, truncated, garbage}) std::filesystem::remove(path);
}

// ---- developer dump ----

TEST(IconDump, NamedCellsAreWrittenOverABrownGround) {
  // A 64-pixel atlas: cells of 2 x 2; LATHE's (cell 33) lower-left pixel opaque.
  std::vector<BYTE> atlas(size_t(64) * 64 * 4, 0);
  const int row = 31 - 33 / 32, column = 33 % 32;  // cell rows counted from the bottom
  BYTE* p = &atlas[(size_t(row * 2) * 64 + column * 2) * 4];
  p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
  const std::filesystem::path user = std::filesystem::temp_directory_path() / "vorla_icon_dump";
  SetUserDataFolder(user.string());
  ASSERT_TRUE(DumpIcons(atlas.data(), 64));
  const std::string folder = user.string() + "/developer/Out/IconDump/";
  Bmp24Image lathe, circle;
  ASSERT_TRUE(lathe.Read((folder + "LATHE.BMP").c_str()));
  ASSERT_TRUE(circle.Read((folder + "CIRCLE.BMP").c_str()));
  EXPECT_TRUE(std::filesystem::exists(folder + "NINE_VIEWS.BMP"));
  SetUserDataFolder("");
  ASSERT_EQ(lathe.width, 2);
  // Opaque: the colour scaled by 255 / 256; see-through: (127, 63, 0).
  EXPECT_EQ(lathe.pixels[0], 199);
  EXPECT_EQ(lathe.pixels[1], 99);
  EXPECT_EQ(lathe.pixels[2], 49);
  EXPECT_EQ(lathe.pixels[3], 127);
  EXPECT_EQ(circle.pixels[0], 127);
  EXPECT_EQ(circle.pixels[1], 63);
  EXPECT_EQ(circle.pixels[2], 0);
  std::filesystem::remove_all(user);
}
