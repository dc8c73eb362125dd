// Each call forwards to the skin, the icon cells or the GUI text.
#include "gui/GuiDraw.h"

#include <cmath>

#include "gui/GuiFont.h"
#include "gui/GuiSkin.h"
#include "gui/IconAtlas.h"
#include "gui/TextStyle.h"

namespace GuiDraw {

// Hands out the GUI font's own variable, so a write here changes the style of the next text drawn
// or measured.
float& FontSize() { return GuiFontSize(); }
float& IconSize() { return GuiIconSize(); }

// Cuts the fraction off: a line height of 16.8 answers 16.
int GetTextHeight() { return static_cast<int>(GetGuiTextHeight()); }

// Rounds up, so that a whole-pixel box holds the text: a width of 20.2 answers 21.
int MeasureText(const std::string& text) { return static_cast<int>(std::ceil(MeasureGuiText(text.c_str()))); }

// The leading :: is needed; without it the name would find this function again and call itself
// without end.
DWORD GetSkinColour(int index) { return ::GetSkinColour(index); }
void SetSkinColour(int index) { ::SetSkinColour(index); }

void SkinBevel(float x, float y, float w, float h, int cellX, int cellY, int cellSize, DWORD style) {
  DrawSkinBevel(x, y, w, h, cellX, cellY, cellSize, static_cast<int>(style));
}

void SkinFrame(float x, float y, float w, float h, int cellX, int cellY, int cellW, int cellH, float border) {
  GetGuiSkin().DrawFrame(x, y, w, h, cellX, cellY, cellW, cellH, border);
}

void SkinCell(float x, float y, int cellW, int cellH, int cellX, int cellY, bool flag) {
  GetGuiSkin().DrawCell(x, y, cellW, cellH, cellX, cellY, flag);
}

void FilledRect(const RECT& rect, DWORD colour) {
  // The rectangle's right and bottom go through as edges, not as a width and height.
  DrawFilledRect(rect.left, rect.top, rect.right, rect.bottom, colour);
}

void HorizontalGradientRect(float x, float y, float w, float h, DWORD left, DWORD right) {
  DrawHorizontalGradientRect(x, y, w, h, left, right);
}

void TextPanel(const std::string& text, DWORD colour, float x, float y, float w, float h) {
  DrawTextPanel(text.c_str(), colour, x, y, w, h);
}

void Text(int x, int y, DWORD colour, const std::string& text) {
  DrawGuiText(static_cast<float>(x), static_cast<float>(y), colour, text.c_str());
}

void PlainText(int x, int y, DWORD colour, const std::string& text) {
  DrawGuiPlainText(static_cast<float>(x), static_cast<float>(y), colour, text.c_str());
}

// Pairs with PlainText: both set the plain flag, so markup characters count in the width as they
// are drawn. MeasureText would read them as markup.
int MeasurePlainText(const std::string& text) {
  return static_cast<int>(std::ceil(MeasureGuiPlainText(text.c_str())));
}

void TextAt(const std::string& text, float x, float y) { DrawStyledText(text.c_str(), x, y, GetGuiTextStyle()); }

// Starts the text its own width to the left: with x at 100 and a width of 30 it begins at 70. The
// same style serves for measuring and drawing, and the width is not rounded, so the end stays on
// x.
void TextRightAligned(const std::string& text, float x, float y) {
  const CTextStyle style = GetGuiTextStyle();
  DrawStyledText(text.c_str(), x - ::MeasureText(text.c_str(), style), y, style);
}

void Icon(int icon, float x, float y, float w, float h) { DrawIcon(icon, x, y, w, h); }

}  // namespace GuiDraw
