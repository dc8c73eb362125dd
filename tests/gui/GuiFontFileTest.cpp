// ".Fnt" glyph tables: golden bytes from the file layout, glyph lookup, the
// font table, and the refusal of damaged files from the user folder while
// the installed fonts and atlas stay in use.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "GuiFontFixture.h"
#include "gui/GuiFont.h"
#include "gui/GuiRenderer.h"
#include "gui/GuiTextureList.h"
#include "render/CRecentPaths.h"

namespace {

namespace fs = std::filesystem;
using guitest::FntBytes;

// Two glyphs, "A" and "b", then symbols and native size 12.
FntBytes TwoGlyphs() {
  // The bytes follow in file order: 4 for the first word, 4 for the glyph count, 2 records of 52,
  // 216 for the symbols and 4 for the native size, 332 in all. The damage cases below find their
  // fields by these offsets, so a change here moves them too.
  FntBytes f;
  f.U32(0);
  f.U32(2);
  f.Glyph(65, 0.75f, 0.1f, -0.2f, 0.7f, 0.8f);
  f.Glyph(98, 0.5f);
  f.Symbols();
  f.U32(12);
  return f;
}

TEST(FntFont, ReadsTheLayoutAndLooksUpGlyphs) {
  const FntBytes f = TwoGlyphs();
  // A glyph record is 13 four-byte fields, so 52 bytes; the six symbols have nine floats each, so
  // 6 * 9 * 4 = 216.
  ASSERT_EQ(f.b.size(), 8u + 2 * 52 + 216 + 4);
  CFntFont font;
  ASSERT_TRUE(font.LoadBytes(f.b.data(), f.b.size(), "two.Fnt", false));
  EXPECT_EQ(font.NativeSize(), 12);
  EXPECT_EQ(font.GlyphCount(), 2u);
  const FntGlyph& a = font.FindGlyph('A');
  EXPECT_EQ(a.code, 65);
  EXPECT_FLOAT_EQ(a.bx0, 0.1f);
  EXPECT_FLOAT_EQ(a.by0, -0.2f);
  EXPECT_FLOAT_EQ(a.tv0, 1.0f);
  EXPECT_FLOAT_EQ(a.advance, 0.75f);
  // A lower-case letter falls back to its capital; not the other way.
  EXPECT_EQ(&font.FindGlyph('a'), &a);
  EXPECT_EQ(font.FindGlyph('b').code, 98);
  // "B" (66) has no glyph of its own and "b" does not stand in for it, so the lookup ends at the
  // default glyph, whose advance is 0.9.
  EXPECT_FLOAT_EQ(font.FindGlyph('B').advance, 0.9f);
  // Beyond the largest code, and below zero: the default glyph.
  for (int32_t code : {200, -1, 0x10FFFF}) {
    // The largest code in this font is 98. The three codes lie outside 0 to 98 on both sides, and
    // the lookup must answer them without indexing past its table. The default glyph has a box
    // that ends at 0 but still advances.
    const FntGlyph& g = font.FindGlyph(code);
    EXPECT_FLOAT_EQ(g.advance, 0.9f);
    EXPECT_EQ(g.bx1, 0.0f);
  }
  // Index 5 is the last of the six symbols, so a wrong record size in the symbol block would show
  // here.
  EXPECT_FLOAT_EQ(font.Symbol(5).bx1, 0.5f);
}

// One way to spoil a good file: `apply` edits the bytes in place, and `name` becomes the suffix of
// the test's name, so it must be unique and made of letters, digits or underscores.
struct Damage {
  const char* name;
  void (*apply)(std::vector<unsigned char>& b);
};

// Overwrites four bytes in little-endian order, as U32 writes them. The cast to unsigned makes the
// shifts of a negative value well defined. `at + 4` must not pass the end of `b`.
void PutI32(std::vector<unsigned char>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (unsigned char)((uint32_t)v >> (8 * i));
}

class FntDamage : public testing::TestWithParam<Damage> {};

TEST_P(FntDamage, IsRefusedNamingTheFileAndTheFontKeepsItsGlyphs) {
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  guitest::TempFolder folder;
  const FntBytes good = TwoGlyphs();
  std::vector<unsigned char> bad = good.b;
  GetParam().apply(bad);
  const fs::path path = folder.path / "Damaged7.Fnt";
  guitest::WriteBytes(path, bad);
  CFntFont font;
  // The font first takes the good bytes, so that the checks at the end can tell a refusal that
  // leaves the old glyphs from one that clears or half fills the font.
  ASSERT_TRUE(font.LoadBytes(good.b.data(), good.b.size(), "good", false));
  // Capturing starts after the good load, so the text searched below comes from the refused one
  // alone.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(font.Load(path.c_str()));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Damaged7.Fnt"), std::string::npos) << said;
  EXPECT_EQ(font.FindGlyph('A').code, 65);
  EXPECT_EQ(font.NativeSize(), 12);
}

// Offsets into the TwoGlyphs bytes: the count is at 4, the records start at 8 and 60, and a record
// holds its advance at 32 and its code at 36. A count of 3 asks for 52 bytes more than the file
// has. Cutting 10 bytes removes the native size and the last 6 bytes of the symbols, while one
// byte added at the end is refused as well.
INSTANTIATE_TEST_SUITE_P(
    Files, FntDamage,
    testing::Values(
        Damage{"NegativeCode", [](std::vector<unsigned char>& b) { PutI32(b, 8 + 36, -40); }},
        Damage{"HugeCode", [](std::vector<unsigned char>& b) { PutI32(b, 8 + 52 + 36, 0x7FFFFFFF); }},
        Damage{"NegativeCount", [](std::vector<unsigned char>& b) { PutI32(b, 4, -1); }},
        Damage{"HugeCount", [](std::vector<unsigned char>& b) { PutI32(b, 4, 1000000000); }},
        Damage{"CountTooLargeForTheFile", [](std::vector<unsigned char>& b) { PutI32(b, 4, 3); }},
        Damage{"Truncated", [](std::vector<unsigned char>& b) { b.resize(b.size() - 10); }},
        Damage{"TrailingBytes", [](std::vector<unsigned char>& b) { b.push_back(0); }},
        Damage{"Empty", [](std::vector<unsigned char>& b) { b.clear(); }},
        Damage{"NotANumber",
               [](std::vector<unsigned char>& b) {
                 const float nan = std::numeric_limits<float>::quiet_NaN();
                 // Copied as raw bytes over the advance of the first glyph, the ninth float of its
                 // record.
                 std::memcpy(&b[8 + 32], &nan, 4);
               }},
        Damage{"ZeroNativeSize", [](std::vector<unsigned char>& b) { PutI32(b, b.size() - 4, 0); }}),
    [](const testing::TestParamInfo<Damage>& info) { return std::string(info.param.name); });

TEST(FontTable, NearestFontsAndDistanceConstants) {
  EXPECT_EQ(NearestGuiFont(14), 5);
  EXPECT_EQ(NearestGuiFont(7), 0);
  // Size 100 gives font 9 although the table goes on to font 10: the nearest size is not looked
  // for there.
  EXPECT_EQ(NearestGuiFont(100), 9);
  EXPECT_EQ(GetFontFlags(10), 4);
  EXPECT_STREQ(GetFontName(6), "A15");
  float aa[4];
  // The constants depend on the drawn size: the first one is 25.3 at size 80 and 5.62 at size 5.
  // Below 5 it goes on falling instead of stopping at 5.62.
  SignedEdgeConstants(80, 80, aa);
  EXPECT_NEAR(aa[0], 25.3f, 1e-4);
  EXPECT_NEAR(aa[1], 0.46f, 1e-5);
  EXPECT_NEAR(aa[2], 0.075f, 1e-6);
  EXPECT_NEAR(aa[3], 0.004f, 1e-6);
  SignedEdgeConstants(5, 80, aa);
  EXPECT_NEAR(aa[0], 5.62f, 1e-4);
  EXPECT_NEAR(aa[1], 0.404f, 1e-5);
  SignedEdgeConstants(2, 80, aa);  // below 5: the first segment extended
  EXPECT_LT(aa[0], 5.62f);
}

// The renderer over the generated installation and a user folder.
class UserFonts : public guitest::GuiDrawTest {
 protected:
  // The tests call StartGui themselves, so that they can put files into the user folder before the
  // fonts are read.
  bool StartsGui() const override { return false; }
  fs::path UserFont(int n) const { return user.path / ("Fonts/Normal" + std::to_string(n) + ".Fnt"); }
};

TEST_F(UserFonts, GuiTextStyleFollowsTheGuiFontSize) {
  if (!dev) GTEST_SKIP();
  StartGui(VORLA_GENERATED_DATA_DIR);
  // GuiFontSize gives a reference to a setting that outlives this test, so the old value is kept
  // and put back at the end.
  const float saved = GuiFontSize();
  CTextStyle s = GetGuiTextStyle();
  EXPECT_EQ(s.font, 5);
  // The size actually used is filled in by this call and must not be read before it.
  s.ResolveSize();
  EXPECT_EQ(s.effectiveSize, 13.0f);
  EXPECT_EQ(GetGuiTextHeight(), 13.0f);
  GuiFontSize() = 20;
  s = GetGuiTextStyle();
  // At 20 the style leaves font 5 for font 10 and carries the size itself.
  EXPECT_EQ(s.font, 10);
  EXPECT_EQ(s.size, 20.0f);
  GuiFontSize() = saved;
}

TEST_F(UserFonts, ADamagedUserFontIsRefusedAndTheInstalledOneStays) {
  if (!dev) GTEST_SKIP();
  std::vector<unsigned char> bad = TwoGlyphs().b;
  // Byte 44 is the code of the first glyph: 8 bytes of header and 36 into the record.
  PutI32(bad, 8 + 36, -1000);
  guitest::WriteBytes(UserFont(5), bad);
  // A sound user font replaces the installed one.
  guitest::WriteBytes(UserFont(6), TwoGlyphs().b);
  testing::internal::CaptureStderr();
  StartGui(VORLA_GENERATED_DATA_DIR);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Normal5.Fnt"), std::string::npos) << said;
  EXPECT_EQ(said.find("Normal6.Fnt"), std::string::npos) << said;
  ASSERT_NE(GetGuiRenderer(), nullptr);
  // The glyph counts tell the files apart: the installed font has 95 glyphs, the user's file 2.
  // Font 5 therefore still comes from the installation and font 6 from the user folder.
  EXPECT_EQ(GetGuiRenderer()->GetFont(5)->GlyphCount(), 95u);
  EXPECT_EQ(GetGuiRenderer()->GetFont(5)->NativeSize(), 13);
  EXPECT_EQ(GetGuiRenderer()->GetFont(6)->GlyphCount(), 2u);
  EXPECT_EQ(GetGuiRenderer()->GetFont(10)->NativeSize(), 80);
}

TEST_F(UserFonts, TheAtlasStaysWhenTheUserCopyIsMissingOrDamaged) {
  if (!dev) GTEST_SKIP();
  StartGui(VORLA_GENERATED_DATA_DIR);
  CGuiTextureList* list = GetGuiTextureList();
  const int atlas = GetGuiAtlasTexture(0);
  ASSERT_NE(list->GetTexture(atlas), nullptr);
  // No user copy: the working atlas stays.
  GetGuiRenderer()->LoadFonts();
  EXPECT_NE(list->GetTexture(atlas), nullptr);
  // A damaged user copy: named, and the working atlas stays.
  guitest::WriteBytes(user.path / "Fonts/Normal.bmp", {'B', 'M', 0, 0, 9});
  testing::internal::CaptureStderr();
  GetGuiRenderer()->LoadFonts();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Normal.bmp"), std::string::npos) << said;
  EXPECT_NE(list->GetTexture(atlas), nullptr);
  // The atlas must keep its index as well as its texture, and the width of 1024 shows that the
  // picture behind it is still the installed one.
  EXPECT_EQ(GetGuiAtlasTexture(0), atlas);
  int w = 0, h = 0;
  list->GetSize(atlas, &w, &h);
  EXPECT_EQ(w, 1024);
}

}  // namespace

namespace {

// The user folder's font atlas: the installed one copied unchanged is not
// read a second time (the working texture stays), a changed one replaces it.
TEST_F(UserFonts, OnlyAChangedUserAtlasIsReadOverTheInstalledOne) {
  if (!dev) GTEST_SKIP();
  const fs::path installed = fs::path(VORLA_GENERATED_DATA_DIR) / "Fonts";
  struct Case {
    const char* what;
    bool change;
  };
  // Both passes use the same user folder, so the second one finds the files of the first; that is
  // why the copies are made with overwrite_existing.
  for (const Case c : {Case{"an unchanged copy", false}, Case{"a changed copy", true}}) {
    SCOPED_TRACE(c.what);
    fs::create_directories(user.path / "Fonts");
    for (const char* f : {"Normal.bmp", "Normal_A.BMP"})
      fs::copy_file(installed / f, user.path / "Fonts" / f, fs::copy_options::overwrite_existing);
    StartGui(VORLA_GENERATED_DATA_DIR);
    CGuiTextureList* list = GetGuiTextureList();
    const int atlas = GetGuiAtlasTexture(0);
    // Taken while the user copy still equals the installed atlas. The byte is changed only after
    // this, so the second LoadFonts is what must notice it.
    IDirect3DTexture9* before = list->GetTexture(atlas);
    ASSERT_NE(before, nullptr);
    if (c.change) {
      // Opening for both reading and writing keeps the old contents; writing alone would empty the
      // file.
      std::fstream bmp(user.path / "Fonts/Normal.bmp", std::ios::in | std::ios::out | std::ios::binary);
      // A BMP's pixels start here after a 14-byte file header and a 40-byte info header. One byte
      // is replaced and the file keeps its length, so the size alone cannot reveal the change.
      bmp.seekp(54);  // the first pixel
      bmp.put('\x7f');
    }
    GetGuiRenderer()->LoadFonts();
    EXPECT_EQ(list->GetTexture(atlas) != before, c.change);
    EXPECT_NE(list->GetTexture(atlas), nullptr);
    // Ends this GUI so that the next pass starts again from the installation.
    StopGui();
  }
}

}  // namespace
