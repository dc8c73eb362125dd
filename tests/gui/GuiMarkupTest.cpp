// Markup tags and word wrap over a font of squares one size wide: lines,
// positions and the pixels of tags, worked out by hand.
#include <string>
#include <vector>

#include "GuiFontFixture.h"
#include "gui/GuiRenderer.h"
#include "gui/MarkupTags.h"
#include "gui/TextStyle.h"
#include "render/ImmediateDraw.h"

namespace {

using guitest::Pixels;

DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }

class GuiMarkup : public guitest::GuiDrawTest {
 protected:
  bool StartsGui() const override { return false; }
  void SetUp() override {
    guitest::GuiDrawTest::SetUp();
    if (!dev) return;
    guitest::WriteSquareInstall(install.path);
    StartGui(install.path.string());
  }
  // Font 5 at its own size: 10 pixels a character.
  CTextStyle Style(float size = -1.0f) const { return CTextStyle(5, size); }
  guitest::TempFolder install;
};

struct Line {
  std::string text;
  float x, y;
  bool operator==(const Line& o) const { return text == o.text && x == o.x && y == o.y; }
};

void Collect(const std::string& line, float x, float y, const CTextStyle&, void* user) {
  static_cast<std::vector<Line>*>(user)->push_back({line, x, y});
}

struct WrapCase {
  const char* name;
  const char* text;
  float width;
  std::vector<Line> lines;
};

TEST_F(GuiMarkup, WrapsToExpectedLinesAndPositions) {
  if (!dev) GTEST_SKIP();
  // Lines are 12 pixels apart (the size and a fifth); a carriage return
  // moves half that.
  const WrapCase cases[] = {
      {"three words, the space stays on the first line", "aa bb cc", 60, {{"aa bb ", 0, 0}, {"cc", 0, 12}}},
      {"a word wider than the line is broken", "abcdefghij", 35,
       {{"abc", 0, 0}, {"def", 0, 12}, {"ghi", 0, 24}, {"j", 0, 36}}},
      {"a long word after a short one", "ab abcdefgh", 45, {{"ab ", 0, 0}, {"abcd", 0, 12}, {"efgh", 0, 24}}},
      {"bold carried over the break", "<b1>aa bb<b0>", 30, {{"<b1>aa <b0>", 0, 0}, {"<b1>bb<b0>", 0, 12}}},
      {"colour carried over the break", "<#f00>aa bb", 30, {{"<#f00>aa <#>", 0, 0}, {"<#f00>bb<#>", 0, 12}}},
      {"line spaces pad before the text", "<S3>text", 100,
       {{"", 0, 0}, {"", 0, 12}, {"", 0, 24}, {"text", 0, 36}}},
      {"line feed", "ab\ncd", 100, {{"ab", 0, 0}, {"cd", 0, 12}}},
      {"carriage return moves half a line", "ab\rcd", 100, {{"ab", 0, 0}, {"cd", 0, 6}}},
      {"an icon takes one size in the wrapper", "ab<$5>cd", 35, {{"ab<$5>", 0, 0}, {"cd", 0, 12}}},
      {"a single character wider than the line stays on it", "ab", 5, {{"a", 0, 0}, {"b", 0, 12}}},
      {"unclosed and unknown tags are skipped", "a<zz>b<c", 100, {{"a<zz>b<c", 0, 0}}},
  };
  for (const WrapCase& c : cases) {
    std::vector<Line> lines;
    WrapText(c.text, 0, 0, Style(), c.width, Collect, &lines);
    ASSERT_EQ(lines.size(), c.lines.size()) << c.name;
    for (size_t i = 0; i < lines.size(); ++i)
      EXPECT_EQ(lines[i], c.lines[i]) << c.name << ": line " << i << " \"" << lines[i].text << "\" at "
                                      << lines[i].x << "," << lines[i].y;
  }
  // Lines start at the given position; a height limit stops the text.
  std::vector<Line> lines;
  WrapText("aa bb cc dd", 7, 100, Style(), 30, Collect, &lines);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[1], (Line{"bb ", 7, 112}));
  WrapHeightLimit() = 15;
  lines.clear();
  WrapText("aa bb cc dd", 0, 0, Style(), 30, Collect, &lines);
  WrapHeightLimit() = -1;
  EXPECT_EQ(lines.size(), 2u);
}

TEST_F(GuiMarkup, WidthsCountIconsTabsAndSpaces) {
  if (!dev) GTEST_SKIP();
  EXPECT_EQ(MeasureText("", Style()), 0.0f);
  EXPECT_EQ(MeasureText(" ", Style()), 10.0f);
  EXPECT_EQ(MeasureText("ab<$3>c", Style()), 62.0f);
  EXPECT_EQ(MeasureText("a<&3>b", Style()), 41.0f);
  EXPECT_EQ(MeasureText("a<*3>b", Style()), 42.0f);
  // Tab stops count tabs, not the pen.
  EXPECT_EQ(MeasureText("abcdef\tc", Style()), 50.0f);
  EXPECT_EQ(MeasureText("<b1>ab<b0><i1>c<i0><#f00>d<#>", Style()), 40.0f);
  EXPECT_EQ(GetTextStyleDepth(), -1);
}

TEST_F(GuiMarkup, StyledTextIsSnappedToPixelCentresAboveItsBaseline) {
  if (!dev) GTEST_SKIP();
  BeginDraw();
  ImmColour(0xFFFFFFFF);
  DrawStyledText("a", 10.7f, 20.2f, Style(16));
  EndDraw();
  const Pixels p = Read();
  // From x 10.5, baseline 24.5: pixels 11 to 26 across, 9 to 24 down.
  EXPECT_EQ(Rgb(p.At(11, 9)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(p.At(26, 24)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(p.At(10, 15)), 0u);
  EXPECT_EQ(Rgb(p.At(27, 15)), 0u);
  EXPECT_EQ(Rgb(p.At(15, 8)), 0u);
  EXPECT_EQ(Rgb(p.At(15, 25)), 0u);
}

TEST_F(GuiMarkup, ColourTagsPushAndPopTheColour) {
  if (!dev) GTEST_SKIP();
  BeginDraw();
  ImmColour(0xFF0000FF);
  DrawStyledText("<#f80>a<#>b<#8f80>c", 0, 20, Style());
  EndDraw();
  const Pixels p = Read();
  // Squares at x 1..10, 11..20, 21..30; rows 15..24.
  EXPECT_EQ(Rgb(p.At(5, 20)), 0xFF8800u);
  EXPECT_EQ(Rgb(p.At(15, 20)), 0x0000FFu);
  EXPECT_TRUE(d3dtest::Near(Rgb(p.At(25, 20)), 0x884800, 1)) << std::hex << p.At(25, 20);
}

TEST_F(GuiMarkup, BoldDrawsTwicePixelApartAndItalicsShear) {
  if (!dev) GTEST_SKIP();
  BeginDraw();
  ImmColour(0xFFFFFFFF);
  DrawStyledText("<b1>a<b0>", 20, 20, Style());
  DrawStyledText("<i1>a<i0>", 60, 20, Style(30));
  EndDraw();
  const Pixels p = Read();
  EXPECT_EQ(Rgb(p.At(20, 20)), 0xFFFFFFu);  // one pixel left of the square
  EXPECT_EQ(Rgb(p.At(30, 20)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(p.At(19, 20)), 0u);
  EXPECT_FALSE(GetGuiTextState().bold);
  // The top of a sheared square lies further right than its bottom.
  auto leftmost = [&](int y) {
    for (int x = 40; x < 120; ++x)
      if (p.Grey(x, y) > 128) return x;
    return -1;
  };
  const int top = leftmost(3), bottom = leftmost(26);
  ASSERT_GE(top, 0);
  ASSERT_GE(bottom, 0);
  EXPECT_GT(top - bottom, 5);
  GetGuiTextState().italics = false;
}

TEST_F(GuiMarkup, RightAlignedDigitsEndAtThePen) {
  if (!dev) GTEST_SKIP();
  BeginDraw();
  ImmColour(0xFFFFFFFF);
  DrawStyledText("ab<r>12", 0, 60, Style());
  EndDraw();
  const Pixels p = Read();
  // "ab" covers 1..20; "12" ends there too, so nothing lies past 20.
  EXPECT_EQ(Rgb(p.At(20, 60)), 0xFFFFFFu);
  EXPECT_EQ(Rgb(p.At(21, 60)), 0u);
  EXPECT_EQ(MeasureText("ab<r>12", Style()), 20.0f);
  float box[4];
  MeasureTextBounds("ab<r>12", 0, 0, Style(), box);
  EXPECT_EQ(box[2], 20.0f);
}

TEST_F(GuiMarkup, InlineIconSitsOnItsLine) {
  if (!dev) GTEST_SKIP();
  BeginDraw();
  ImmColour(0xFFFFFFFF);
  DrawStyledText("a<$1>b", 10.0f, 100.0f, Style());
  EndDraw();
  const Pixels p = Read();
  guitest::SavePng(p, "gui_markup_icon.png");
  int top = -1, bottom = -1, left = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (((p.At(x, y) >> 16) & 0xFF) > 100 && (p.At(x, y) & 0xFFFF) == 0) {
        if (top < 0) top = y;
        bottom = y;
        if (left < 0 || x < left) left = x;
      }
  ASSERT_GE(top, 0) << "no icon drawn";
  // The line's middle is y 100.5; the icon, 32 high, is centred on it.
  EXPECT_NEAR((top + bottom) / 2.0, 100.5, 1.5);
  EXPECT_NEAR(bottom - top + 1, 32, 2);
  // Three pixels after the pen that follows "a" (its edge filtered).
  EXPECT_NEAR(left, 10.5 + 10 + 3, 2.0);
  // "b" comes after the icon's 32 pixels.
  EXPECT_EQ(Rgb(p.At(10 + 10 + 32 + 5, 100)), 0xFFFFFFu);
}

TEST_F(GuiMarkup, StylePushesAndPopsStayPairedBeyondTheStack) {
  if (!dev) GTEST_SKIP();
  for (int i = 0; i < kTextStyleDepth; ++i) PushTextStyle(CTextStyle(i % 10, (float)(i + 1)));
  EXPECT_EQ(GetTextStyleDepth(), kTextStyleDepth - 1);
  PushTextStyle(CTextStyle(0, 99.0f));  // not stored
  EXPECT_EQ(GetCurrentTextStyle().size, (float)kTextStyleDepth);
  PopTextStyle();  // answers the push that was not stored
  EXPECT_EQ(GetTextStyleDepth(), kTextStyleDepth - 1);
  EXPECT_EQ(GetCurrentTextStyle().size, (float)kTextStyleDepth);
  for (int i = 0; i < kTextStyleDepth; ++i) PopTextStyle();
  EXPECT_EQ(GetTextStyleDepth(), -1);
  PopTextStyle();
  EXPECT_EQ(GetTextStyleDepth(), -1);
}

TEST_F(GuiMarkup, ABoldOffWithoutABoldOnLeavesTheStyleStack) {
  if (!dev) GTEST_SKIP();
  CTextStyle s = Style();
  s.ResolveSize();
  {
    TextBlockWidth pass("<b0>x<b1>y<b0>z<b0>", 0, 0, s);
    EXPECT_EQ(GetTextStyleDepth(), 0);
    pass.Run();
    EXPECT_EQ(GetTextStyleDepth(), 0);
    EXPECT_EQ(pass.penX, 30.0f);
  }
  EXPECT_EQ(GetTextStyleDepth(), -1);
}

// Each pass gives back what its text opened and never closed: later text
// is not bold, not in another colour, and the style stack never fills.
TEST_F(GuiMarkup, UnclosedTagsEndWithTheirPass) {
  if (!dev) GTEST_SKIP();
  const char* texts[] = {"Bolt<b1>", "<#f80>x", "<i1>x", "<b1><b1>x<#f00>y<#8f80>"};
  BeginDraw();
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    for (int i = 0; i < kTextStyleDepth + 8; ++i) {
      ImmColour(0xFF0000FF);
      DrawStyledText(text, 0, 20, Style());
      ASSERT_EQ(GetTextStyleLevel(), 0);
      ASSERT_EQ(GetTextColourLevel(), 0);
      ASSERT_EQ(ImmGetColour(), 0xFF0000FFu);
      ASSERT_FALSE(GetGuiTextState().bold);
      ASSERT_FALSE(GetGuiTextState().italics);
    }
  }
  // Text after them draws plain at its own place: one square, not two.
  DrawStyledText("a", 100, 60, Style());
  EndDraw();
  const Pixels p = Read();
  EXPECT_EQ(Rgb(p.At(105, 60)), 0x0000FFu);
  EXPECT_EQ(Rgb(p.At(100, 60)), 0u) << "not drawn bold";
}

TEST_F(GuiMarkup, PlainTextShowsTagsAsLetters) {
  if (!dev) GTEST_SKIP();
  CTextStyle plain = Style();
  plain.flags |= kTextPlain;
  EXPECT_EQ(MeasureText("a<b1>", plain), 50.0f);
  EXPECT_EQ(MeasureText("a<b1>", Style()), 10.0f);
  BeginDraw();
  ImmColour(0xFFFFFFFF);
  DrawStyledText("a<b1>", 0, 20, plain);
  EndDraw();
  const Pixels p = Read();
  EXPECT_EQ(Rgb(p.At(45, 20)), 0xFFFFFFu) << "the fifth letter";
  EXPECT_FALSE(GetGuiTextState().bold);
}

TEST_F(GuiMarkup, TagRegistryAndBuilders) {
  if (!dev) GTEST_SKIP();
  ASSERT_NE(FindTag("b1"), nullptr);
  EXPECT_EQ(FindTag("b1")->GetCode(), "b");
  EXPECT_EQ(FindTag("$12!3,4")->GetCode(), "$");
  EXPECT_EQ(FindTag("q"), nullptr);
  EXPECT_EQ(MakeColourTag(0x8FF08000), "<#8F80>");
  EXPECT_EQ(MakeIconTag(12), "<$12>");
  EXPECT_EQ(MakeIconSmlTag(3), "<&3>");
  EXPECT_EQ(MakeSymbolTag(5), "<@5>");
  EXPECT_EQ(FindTag("S")->Make(2, 3), "<S2,3>");
}

}  // namespace
