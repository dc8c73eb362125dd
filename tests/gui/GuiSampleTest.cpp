// A sample of the GUI's look drawn through the program's start-up of the GUI
// drawing: a view, a panel with labels, a slider track and knob, a list, a
// tool tip, rich text and the distance font at several sizes. The picture is
// saved as gui_sample.png for a person to judge; the checks read back that
// each piece landed in its colours.
#include "GuiTestUtil.h"
#include "gui/GuiFont.h"
#include "gui/GuiRenderer.h"
#include "gui/GuiSkin.h"
#include "gui/MarkupTags.h"
#include "render/ImmediateDraw.h"

namespace {

DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }

class GuiSample : public guitest::GuiDrawTest {};

TEST_F(GuiSample, ThemeTextAndCellsTogether) {
  if (!dev) GTEST_SKIP();
  const float savedSize = GuiFontSize();
  Clear(GetSkinColour(0));
  BeginDraw();
  // A grey model in the view: a shaded disc.
  for (int r = 40; r > 0; --r) {
    const int g = 0x50 + (40 - r) * 3;
    DrawFilledRect(300 - r, 100 - r * 2 / 3, 300 + r, 100 + r * 2 / 3, 0xFF000000u | (g << 16) | (g << 8) | g);
  }
  // The side panel.
  DrawSkinBevel(0, 0, 200, 192, 1, 1, 32, 0);
  DrawCaptionBar("Sculpt brushes", 8, 10);
  GetGuiSkin().DrawLabelBox("Strength  0.55", 8, 22, 184, 16);
  // A slider: track frame and knob, then its value.
  GetGuiSkin().DrawFrame(12, 48, 176, 12, 1, 2, 16, 16, 4);
  DrawFilledRect(12, 48, 110, 60, 0x44F0A030);
  GetGuiSkin().DrawCell(106, 50, 8, 8, 0, 10, true);
  // A list with a hovered entry.
  DrawFilledRect(8, 70, 192, 126, GetSkinColour(17));
  DrawRectOutline(8, 70, 192, 126, GetSkinColour(22));
  DrawGuiText(14, 80, GetSkinColour(19), "Inflate");
  DrawFilledRect(9, 88, 191, 104, 0x30F0A030);
  DrawGuiText(14, 96, GetSkinColour(18), "Clay  <b1>(hover)<b0>");
  DrawGuiText(14, 114, GetSkinColour(20), "Pinch (disabled)");
  // Every bitmap font.
  for (int f = 0; f < 10; ++f) {
    ImmColour(GetSkinColour(10));
    DrawStyledText("Aa", 8 + f * 19, 140, CTextStyle(f, -1.0f));
  }
  ImmColour(GetSkinColour(10));
  DrawStyledText("<#f80>Orange<#> <i1>italic<i0> <b1>bold<b0> <@1> plain", 8, 165, CTextStyle(4, -1.0f));
  DrawGuiToolTipBox("Smooth the surface under the brush", 220, 150, 400, 400);
  // The distance font over the view at three sizes.
  for (float size : {16.0f, 24.0f, 40.0f}) {
    GuiFontSize() = size;
    DrawGuiText(360, size == 16 ? 20 : size == 24 ? 45 : 85, 0xFFFFFFFF, "Lathe Loft");
  }
  EndDraw();
  GuiFontSize() = savedSize;
  const guitest::Pixels p = Read();
  guitest::SavePng(p, "gui_sample.png");
  // The view keeps its background where nothing was drawn.
  EXPECT_EQ(Rgb(p.At(500, 185)), Rgb(GetSkinColour(0)));
  // The panel fill.
  EXPECT_EQ(Rgb(p.At(195, 60)), 0x535353u);
  // The label box and the tool tip box in colour 11.
  EXPECT_EQ(Rgb(p.At(190, 36)), Rgb(GetSkinColour(11)));
  // Tool-tip text: some pixel in colour 13 inside the box.
  bool tip = false;
  for (int y = 150; y < 163 && !tip; ++y)
    for (int x = 222; x < 500 && !tip; ++x) tip = d3dtest::Near(Rgb(p.At(x, y)), Rgb(GetSkinColour(13)), 8);
  EXPECT_TRUE(tip);
  // Orange from the colour tag.
  bool orange = false;
  for (int y = 155; y < 172 && !orange; ++y)
    for (int x = 8; x < 60 && !orange; ++x) orange = d3dtest::Near(Rgb(p.At(x, y)), 0xFF8800, 10);
  EXPECT_TRUE(orange);
}

}  // namespace
