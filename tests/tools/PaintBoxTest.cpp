// The paint box through the command bus: strokes, dabs, the seam and the
// jump limit, the brush commands, undo, the dropper and the files it writes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "PaintTestSupport.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "app/CUndoManager.h"
#include "platform/win32/CRand.h"
#include "tools/BrushFalloff.h"
#include "tools/CImagePaintBox.h"
#include "render/CRecentPaths.h"
#include <algorithm>

namespace {

// Sends the paint box its commands as bus text and checks what they leave behind in texels, brush
// records, colours, undo records and files. The fixture registers one 64 x 64 opaque black
// texture, puts it on a selected item and sets the paint colour to red, so a stroke has something
// to paint. A stroke is a START line, then lines of points in texture coordinates, then an END
// line. Tests that need one step alone call the paint box directly, in the order BeginStroke,
// LockTexture, PaintDab, UnlockTexture. The texture library and the random generator are shared by
// the whole process, so each fixture test starts by resetting the one and seeding the other.
std::vector<BYTE> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
}

// Reads a little-endian word; the caller makes sure that four bytes are there. The top byte is
// widened to unsigned before the shift, because as an int a value from 0x80 up would run into the
// sign bit.
uint32_t U32(const std::vector<BYTE>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

class PaintBox : public ::testing::Test {
 protected:
  void SetUp() override {
    GetTextureLibrary().Reset();
    WinSRand(1);
    StraightLinePending = false;
    paint.Register();
    undo.Register();
    // This fill is also what PaintedTexels and ColumnPainted take for unpainted. After a test
    // clears the bytes to zero, both would count the whole texture as painted.
    texture = new MemoryTexture(64, 64, 1, 0xFF000000u);  // opaque black
    slot = RegisterTexture("skin.bmp", texture);
    item = MakePaintedItem(slot);
    scene.AppendItem(item);
    scene.SelectOnly(item);
    // Red, green, blue, alpha as floats; in a texel word this is 0xFFFF0000.
    paint.paintColour[0] = 1, paint.paintColour[1] = 0, paint.paintColour[2] = 0, paint.paintColour[3] = 1;
  }
  void TearDown() override {
    // Gives back the reference that RegisterTexture added for the test, which kept the pointer
    // usable during the test whatever the library did with its own.
    texture->Release();
    GetTextureLibrary().Reset();
    StraightLinePending = false;
  }
  // Each line carries its own address, so "START:Paint" goes out as "!PaintBox:START:Paint" and
  // does not depend on an earlier listener.
  void Lines(std::initializer_list<const char*> lines) {
    for (const char* line : lines) router.Execute(std::string("!PaintBox:") + line);
  }
  // Compares whole words, so a texel whose alpha alone changed counts too. It reads the bytes
  // without a lock and therefore works while failLock is set.
  int PaintedTexels() {
    int n = 0;
    for (UINT y = 0; y < texture->height; ++y)
      for (UINT x = 0; x < texture->width; ++x) n += texture->TexelWord(x, y) != 0xFF000000u;
    return n;
  }
  // The column must lie within 0 to 63, as TexelWord does not check it.
  bool ColumnPainted(int x) {
    for (UINT y = 0; y < texture->height; ++y)
      if (texture->TexelWord(x, y) != 0xFF000000u) return true;
    return false;
  }

  // The order matters: the router and the undo manager are built before the scene and the paint
  // box and destroyed after them.
  CSMessageRouter router;
  CUndoManager undo;
  CScene scene;
  CImagePaintBox paint;
  MemoryTexture* texture = nullptr;
  PaintedItem* item = nullptr;
  int slot = -1;
};

TEST_F(PaintBox, AClickPaintsOneFullStrengthDab) {
  Lines({"START:Paint", "Paint:0.5,0.5", "END:Paint"});
  // Full strength at the centre sets the target colour exactly; alpha stays.
  EXPECT_EQ(texture->TexelWord(32, 32), 0xFFFF0000u);
  // Size 8: nothing at or beyond the radius of 4 texels.
  EXPECT_EQ(texture->TexelWord(36, 32), 0xFF000000u);
  EXPECT_EQ(texture->TexelWord(32, 28), 0xFF000000u);
  // A disc of radius 4 covers about 50 texels. The bounds rule out both a lone texel and a full 8
  // x 8 square of 64.
  EXPECT_GT(PaintedTexels(), 20);
  EXPECT_LT(PaintedTexels(), 60);
  // The stroke kept the texture for undo and marked the slot as painted.
  EXPECT_EQ(undo.GetUndoText(), "Undo Image Action");
  EXPECT_EQ(GetTextureLibrary().GetName(slot)[0], '?');
}

TEST_F(PaintBox, UndoPutsTheTextureBackAsItWasBeforeTheStroke) {
  const std::vector<BYTE> before = texture->bytes;
  Lines({"START:Paint", "Paint:0.5,0.5:0.52,0.5:0.54,0.5:0.56,0.5", "END:Paint"});
  // Without this check a stroke that painted nothing would pass the comparison after the undo.
  ASSERT_NE(texture->bytes, before);
  // Counted after the stroke, so that only a rebuild made by the undo can raise it.
  const int rebuilds = item->rebuilds;
  undo.Undo();
  EXPECT_EQ(texture->bytes, before);
  EXPECT_GT(item->rebuilds, rebuilds);
}

TEST_F(PaintBox, AJumpOfMoreThanATenthLeavesAGap) {
  // Steps within a run are 0.05, but 0.2 to 0.7 is a step of 0.5. With a radius of 4 texels the
  // first run ends near column 17 (0.2 x 64 + 4) and the second starts near column 41, which
  // leaves column 30 clear.
  Lines({"START:Paint", "Paint:0.1,0.5", "Paint:0.15,0.5", "Paint:0.2,0.5", "Paint:0.7,0.5", "Paint:0.75,0.5",
         "END:Paint"});
  EXPECT_TRUE(ColumnPainted(10));
  EXPECT_FALSE(ColumnPainted(30)) << "nothing between the two runs";
  EXPECT_TRUE(ColumnPainted(46));
}

TEST_F(PaintBox, AStrokeAcrossTheSeamNeverPaintsTheMiddle) {
  // From 0.99 to 0.02 the plain difference is 0.97, though across the seam it is only 0.03.
  Lines({"START:Paint", "Paint:0.9,0.5", "Paint:0.95,0.5", "Paint:0.99,0.5", "Paint:0.02,0.5", "Paint:0.05,0.5",
         "END:Paint"});
  EXPECT_TRUE(ColumnPainted(62));
  EXPECT_TRUE(ColumnPainted(2));
  // The dabs nearest the middle are at 0.05 (column 3.2) and 0.9 (column 57.6). With 4 texels of
  // radius they stay outside columns 12 to 51.
  for (int x = 12; x < 52; ++x) EXPECT_FALSE(ColumnPainted(x)) << x;
}

TEST_F(PaintBox, DabsWrapBothWays) {
  struct Case {
    float u;
    int column;
  };
  // A coordinate outside 0 to 1 wraps: -0.25 becomes 0.75, and 0.75 x 64 is column 48; 1.25
  // becomes 0.25, column 16.
  for (Case c : {Case{-0.25f, 48}, Case{1.25f, 16}, Case{0.5f, 32}}) {
    // Clears the dab of the case before, alpha included, which is why the check below masks the
    // alpha off.
    std::fill(texture->bytes.begin(), texture->bytes.end(), 0);
    ASSERT_TRUE(paint.BeginStroke(true));
    ASSERT_TRUE(paint.LockTexture());
    paint.PaintDab(c.u, 0.5f, kBrushPaint, true);
    paint.UnlockTexture();
    EXPECT_EQ(texture->TexelWord(c.column, 32) & 0xFFFFFF, 0xFF0000u) << c.u;
  }
}

TEST_F(PaintBox, ABrushCommandClampsItsValues) {
  // A copy, not a reference, so that it still holds the old values after the refused line.
  const BrushRecord smoothBefore = paint.brushes[kBrushSmooth];
  // A line with a number that is not finite is refused whole.
  Lines({"SetPaintBrush:5,0,-1", "SetWarpBrush:0.3,2000,0.7", "SetSmoothBrush:nan,12,0.25"});
  // The values come in the order intensity, size, shape: 5 is cut to 1, 0 is raised to 1 and -1 is
  // raised to 0.
  const BrushRecord& p = paint.brushes[kBrushPaint];
  EXPECT_EQ(p.intensity, 1.0f);
  EXPECT_EQ(p.size, 1.0f);
  EXPECT_EQ(p.shape, 0.0f);
  EXPECT_EQ(paint.brushes[kBrushWarp].size, 1024.0f);
  EXPECT_EQ(paint.brushes[kBrushWarp].shape, 0.7f);
  EXPECT_EQ(paint.brushes[kBrushSmooth].size, smoothBefore.size);
  EXPECT_EQ(paint.brushes[kBrushSmooth].intensity, smoothBefore.intensity);
  // The same line with a finite intensity is accepted, so it was the nan that had it refused.
  Lines({"SetSmoothBrush:0.5,12,0.25"});
  EXPECT_EQ(paint.brushes[kBrushSmooth].size, 12.0f);
}

TEST_F(PaintBox, ALayerOutsideTheMaterialIsRefused) {
  Lines({"SetActiveTexture:5"});
  EXPECT_EQ(paint.activeLayer, 5);
  // 11 is too large, and 4294967295 has the bits of -1 in 32 bits, so it must not slip through as
  // a negative layer. A refused line leaves the last accepted layer in place.
  Lines({"SetActiveTexture:11", "SetActiveTexture:4294967295"});
  EXPECT_EQ(paint.activeLayer, 5);
  Lines({"SetActiveTexture:3"});
  EXPECT_EQ(paint.activeLayer, 3);
}

TEST_F(PaintBox, AFailedLockIsReportedAndPaintsNothing) {
  router.Execute("!PaintBox:START:Paint");
  // Set only after START, so the stroke begins normally and it is the points that meet the failing
  // lock.
  texture->failLock = true;
  const int rebuilds = item->rebuilds;
  router.SetCurrentListener(&paint);
  // Dispatch is called directly because its result is what the test needs, and Lines drops
  // results.
  EXPECT_EQ(paint.Dispatch("Paint:0.5,0.5:0.52,0.5:0.54,0.5"), 0);
  EXPECT_EQ(item->rebuilds, rebuilds);
  texture->failLock = false;
  EXPECT_EQ(PaintedTexels(), 0);
}

TEST_F(PaintBox, TheDropperTakesTheTexelColour) {
  *reinterpret_cast<DWORD*>(texture->Texel(16, 48)) = 0x80336699u;
  // 0.26 x 64 is 16.64 and 0.76 x 64 is 48.64. The texel is found by cutting off the fraction, as
  // rounding would read (17, 49), which is still black.
  Lines({"START:DropperColour", "DropperColour:0.26,0.76", "END:DropperColour"});
  EXPECT_FLOAT_EQ(paint.paintColour[0], 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(paint.paintColour[1], 0x66 / 255.0f);
  EXPECT_FLOAT_EQ(paint.paintColour[2], 0x99 / 255.0f);
  EXPECT_FLOAT_EQ(paint.paintColour[3], 0x80 / 255.0f);
  EXPECT_EQ(undo.GetCount(), 0) << "taking a colour changes nothing to undo";
}

TEST_F(PaintBox, TheSameSeedPaintsTheSameBytes) {
  const std::vector<BYTE> before = texture->bytes;
  // Bytes, seed and brush are all set again inside the lambda, so the second run starts exactly
  // where the first did.
  auto stroke = [&] {
    texture->bytes = before;
    WinSRand(7);
    Lines({"SetPaintBrush:0.4,20,0.2", "START:Smooth", "Paint:0.3,0.3:0.32,0.31:0.34,0.33", "Smooth:0.36,0.35",
           "END:Smooth"});
    return texture->bytes;
  };
  const std::vector<BYTE> first = stroke();
  // Two strokes that painted nothing would also be equal.
  EXPECT_NE(first, before);
  EXPECT_EQ(stroke(), first);
}

TEST_F(PaintBox, PaintedTexturesAreSavedBesideTheModelUnderFreeNumbers) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                          ("vorla_paint_save_" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "a_i1.BMP") << "taken"; }
  MemoryTexture* second = new MemoryTexture(6, 2, 1, 0xFF102030u);
  const int slot2 = RegisterTexture("other.bmp", second);
  item->material.textureSlots[6] = slot2;
  Lines({"START:Paint", "Paint:0.5,0.5", "END:Paint", "SetActiveTexture:6"});
  ASSERT_TRUE(paint.BeginStroke(true));  // marks the second texture as painted
  paint.SaveModifiedTextures((dir / "a.vrl").string());
  // Number 1 is taken by the file made above, so the two textures get 2 and 3.
  EXPECT_EQ(GetTextureLibrary().GetName(slot), (dir / "a_i2.BMP").string());
  EXPECT_EQ(GetTextureLibrary().GetName(slot2), (dir / "a_i3.BMP").string());
  // Five bytes is the length of the word "taken".
  EXPECT_EQ(ReadFile(dir / "a_i1.BMP").size(), 5u) << "an existing file is never overwritten";
  // 6 texels wide: rows of 18 bytes and 2 zero bytes, bottom row first.
  const std::vector<BYTE> bmp = ReadFile(dir / "a_i3.BMP");
  // A 54 byte header, then two rows of 18 colour bytes, each padded to 20 because BMP rows end on
  // a multiple of four.
  ASSERT_EQ(bmp.size(), 54u + 40u);
  // Little-endian fields: 94 is the file size, 54 the offset of the pixels, 40 first the info
  // header's size and later the pixel data's, 24 the bits per pixel. 0x0EC4 is 3780 pixels per
  // metre, about 96 per inch.
  const std::vector<BYTE> header = {'B', 'M', 94, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 6, 0, 0, 0, 2, 0,
                                    0,   0,   1,  0, 24, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E,
                                    0,   0,   0,  0, 0,  0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<BYTE>(bmp.begin(), bmp.begin() + 54), header);
  // The fill 0xFF102030 is stored blue first, without its alpha.
  EXPECT_EQ(bmp[54], 0x30);
  EXPECT_EQ(bmp[55], 0x20);
  EXPECT_EQ(bmp[56], 0x10);
  EXPECT_EQ(bmp[54 + 18], 0);
  EXPECT_EQ(bmp[54 + 19], 0);
  second->Release();
  std::filesystem::remove_all(dir);
}

// An autosave writes its own copies of the painted textures (its next
// autosave replaces them) and leaves them painted, so that the next real
// save still writes them beside its model under the model's name.
TEST_F(PaintBox, AnAutosaveWritesItsOwnCopiesAndTheNextSaveItsModelsTextures) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vorla_paint_autosave_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string keep = UserDataFolder();
  // Points the autosave at the test's own folder; the old folder is put back at the end, since the
  // setting outlives the test.
  SetUserDataFolder(dir.string());
  ASSERT_EQ(&scene, GetScene());
  ASSERT_EQ(&paint, GetPaintBox());
  Lines({"START:Paint", "Paint:0.5,0.5:0.52,0.5", "END:Paint"});
  const std::string painted = GetTextureLibrary().GetName(slot);
  ASSERT_EQ(painted, "?skin.bmp");
  // Sorted, because a directory iterator gives its entries in no set order. A dot sorts before an
  // underscore, so the model comes before its texture.
  auto files = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  auto texelCopy = [&](const std::string& name) { return ReadFile(dir / name); };

  scene.Autosave();
  EXPECT_EQ(files(), (std::vector<std::string>{"_AutoSave.vrl", "_AutoSave_i1.BMP"}));
  EXPECT_EQ(GetTextureLibrary().GetName(slot), painted) << "the autosave took the texture over";
  const std::vector<BYTE> first = texelCopy("_AutoSave_i1.BMP");
  // Painted at another place, so that the second autosave's copy must differ from the first.
  Lines({"START:Paint", "Paint:0.1,0.1:0.12,0.1", "END:Paint"});
  scene.Autosave();
  EXPECT_EQ(files(), (std::vector<std::string>{"_AutoSave.vrl", "_AutoSave_i1.BMP"}));
  EXPECT_NE(texelCopy("_AutoSave_i1.BMP"), first) << "the copy of the second stroke";

  const std::string real = (dir / "real.vrl").string();
  ASSERT_TRUE(scene.WriteModelFile(real));
  EXPECT_EQ(GetTextureLibrary().GetName(slot), (dir / "real_i1.BMP").string());
  // No stroke lies between the autosave and this save, so both files hold the same picture.
  EXPECT_EQ(texelCopy("real_i1.BMP"), texelCopy("_AutoSave_i1.BMP"));
  // Without the autosave's files the model still has its painting.
  fs::remove(dir / "_AutoSave.vrl");
  fs::remove(dir / "_AutoSave_i1.BMP");
  EXPECT_EQ(files(), (std::vector<std::string>{"real.vrl", "real_i1.BMP"}));
  SetUserDataFolder(keep);
  fs::remove_all(dir);
}

TEST_F(PaintBox, ATextureWithAlphaKeepsItWhenSaved) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                          ("vorla_paint_alpha_" + std::to_string(getpid()) + ".bmp");
  MemoryTexture* see = new MemoryTexture(2, 1, 1, 0x40112233u);
  ASSERT_TRUE(WriteTextureBmp(path.string(), see));
  const std::vector<BYTE> bmp = ReadFile(path);
  ASSERT_EQ(bmp.size(), 54u + 8u);
  // Offset 28 holds the bits per pixel: 32 here, where an opaque texture gets 24. Two texels of
  // four bytes need no padding.
  EXPECT_EQ(bmp[28], 32);
  EXPECT_EQ(U32(bmp, 54), 0x40112233u);
  see->Release();
  std::filesystem::remove(path);
}

TEST_F(PaintBox, AFillStaysInsideTheItemsTextureWindow) {
  // Params 8 and 10 bound u, 9 and 11 bound v. On 64 texels the window runs from column 16 to 32
  // and from row 0 to 32.
  item->properties.params[8] = 0.25f, item->properties.params[10] = 0.5f;  // u from a quarter to a half
  item->properties.params[9] = 0.0f, item->properties.params[11] = 0.5f;
  Lines({"Fill:Paint"});
  EXPECT_EQ(texture->TexelWord(20, 10), 0xFFFF0000u);
  EXPECT_EQ(texture->TexelWord(32, 32), 0xFFFF0000u) << "the window's last column and row are included";
  EXPECT_EQ(texture->TexelWord(15, 10), 0xFF000000u);
  EXPECT_EQ(texture->TexelWord(34, 10), 0xFF000000u);
  EXPECT_EQ(texture->TexelWord(20, 40), 0xFF000000u);
  // A dab is placed in window coordinates: (0.5, 0.5) is the window's middle.
  std::fill(texture->bytes.begin(), texture->bytes.end(), 0);
  // The window's middle is u 0.375 and v 0.25 of the whole texture, which is texel (24, 16).
  Lines({"START:Paint", "Paint:0.5,0.5", "END:Paint"});
  EXPECT_EQ(texture->TexelWord(24, 16) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(PaintBox, ColourCommandsReachThePaintColourAndTheMaterial) {
  // The command's number holds red in its lowest byte, while GetColourOfType answers with red
  // above green and blue, so 0xFF0000FF comes back as 0xFFFF0000.
  Lines({"SetActiveColour:4278190335"});  // 0xFF0000FF: red 255, alpha 255
  EXPECT_EQ(paint.GetColourOfType(4), 0xFFFF0000u);
  Lines({"SetActiveColourType:1", "SetActiveColour:4278255360"});  // green
  EXPECT_EQ(paint.GetColourOfType(1), 0xFF00FF00u);
  EXPECT_EQ(paint.GetColourOfType(4), 0xFFFF0000u) << "the paint colour stays";
  Lines({"SetBaseAlpha:0.25"});
  EXPECT_FLOAT_EQ(item->material.GetColour(0).a, 0.25f) << "the alpha of the colour that is drawn";
  EXPECT_FLOAT_EQ(GetSelectedMaterialAlpha(), 0.25f);
  Lines({"SetBaseAlpha:3"});
  EXPECT_FLOAT_EQ(GetSelectedMaterialAlpha(), 1.0f) << "the slider's value stays in range";
  Lines({"SetScratchColour:4294901760"});  // 0xFFFF0000 as B, G, R, A: red
  EXPECT_FLOAT_EQ(paint.scratchColour[2], 1.0f);
  EXPECT_FLOAT_EQ(paint.scratchHsl[1], 1.0f);
}

TEST_F(PaintBox, ALoadedTextureGoesOnTheActiveLayerOfEverySelectedItem) {
  const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                          ("vorla_paint_load_" + std::to_string(getpid()) + ".bmp");
  { std::ofstream(file) << "picture"; }
  // Answers for this test's file alone and makes a 4 x 4 texture without reading it, so the file's
  // content need not be a picture.
  GetTextureLibrary().SetLoader([](const std::string& path, UINT, D3DFORMAT, D3DXIMAGE_INFO* info,
                                   IDirect3DTexture9** out) -> HRESULT {
    if (path.find("vorla_paint_load") == std::string::npos) return E_FAIL;
    *out = new MemoryTexture(4, 4);
    // The comma keeps both assignments under the if, so a null info is left alone.
    if (info) *info = D3DXIMAGE_INFO{}, info->Width = info->Height = 4;
    return S_OK;
  });
  PaintedItem* other = MakePaintedItem(slot);
  scene.AppendItem(other);
  scene.SelectOnly(item);
  scene.selection.Add(other);
  // The joined string lives until the end of this statement, so its pointer is valid throughout
  // the call.
  Lines({"SetActiveTexture:6", ("LoadTexture:" + file.string()).c_str()});
  const int loaded = item->material.textureSlots[6];
  EXPECT_NE(loaded, slot);
  ASSERT_NE(GetTextureLibrary().GetTexture(loaded), nullptr);
  EXPECT_EQ(other->material.textureSlots[6], loaded);
  EXPECT_EQ(item->material.textureSlots[3], slot) << "other layers stay";
  // The library is shared, so a loader left in place would answer for later tests too.
  GetTextureLibrary().SetLoader(nullptr);
  std::filesystem::remove(file);
}

TEST_F(PaintBox, BrushKindFollowsTheCurrentTool) {
  EXPECT_STREQ(CImagePaintBox::GetBrushKindName(paint.GetBrushKind()), "Paint");
  EXPECT_STREQ(CImagePaintBox::GetBrushKindName(4), "Paint");
  EXPECT_STREQ(CImagePaintBox::GetTextureLayerName(4096), "Brush");
  // Layer 11 is also the number that SetActiveTexture refuses.
  EXPECT_STREQ(CImagePaintBox::GetTextureLayerName(11), "Null");
}

TEST(PaintColours, PackingAndHsl) {
  const float c[4] = {1.0f, 0.5f, 0.0f, 2.0f};
  // 0.5 x 255 is 127.5, cut to 0x7F; the alpha of 2 is held to 1 and gives 0xFF.
  EXPECT_EQ(RgbaToArgb(c), 0xFFFF7F00u);
  float hsl[3];
  const float red[4] = {0, 0, 1, 1};  // B, G, R, A
  ColourToHsl(red, hsl);
  // Hue is a fraction of 239 and lightness a fraction of 240. Red's hue comes out half a step
  // above zero, not at zero.
  EXPECT_NEAR(hsl[0], 0.5f / 239.0f, 1e-6f);
  EXPECT_FLOAT_EQ(hsl[1], 1.0f);
  EXPECT_FLOAT_EQ(hsl[2], 120.0f / 240.0f);
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1};
  ColourToHsl(grey, hsl);
  // A grey has no hue of its own and gets the fixed value 160 of 239, with a saturation of zero.
  EXPECT_FLOAT_EQ(hsl[0], 160.0f / 239.0f);
  EXPECT_FLOAT_EQ(hsl[1], 0.0f);
}

}  // namespace
