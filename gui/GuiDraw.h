// The drawing and GUI-size calls the panel tree, the sliders and the docking
// interface make. They are thin: each one forwards to the skin, the icon
// atlas or the GUI font, so that those can change without touching the
// panels.
#pragma once
#include <string>

#include "platform/win32/win32.h"

namespace GuiDraw {

// GUI sizes: the font size (14) and icon size (16) at start; the debug
// sliders write them directly.
float& FontSize();
float& IconSize();
// Line height of the GUI text style.
int GetTextHeight();
// Width of a text in the GUI text style.
int MeasureText(const std::string& text);

// Skin colours 0 to 32.
DWORD GetSkinColour(int index);
// Sets the current colour of the immediate drawing layer to a skin colour.
void SetSkinColour(int index);

// The bevel of every panel background.
void SkinBevel(float x, float y, float w, float h, int cellX, int cellY, int cellSize, DWORD style);
// A hollow frame cut from a skin cell, the middle left undrawn.
void SkinFrame(float x, float y, float w, float h, int cellX, int cellY, int cellW, int cellH, float border);
// One skin cell at its own size.
void SkinCell(float x, float y, int cellW, int cellH, int cellX, int cellY, bool flag);
void FilledRect(const RECT& rect, DWORD colour);
void HorizontalGradientRect(float x, float y, float w, float h, DWORD left, DWORD right);
// Text at (x + 5, y - 1) in a colour.
void TextPanel(const std::string& text, DWORD colour, float x, float y, float w, float h);
// Text whose line middle is at y, in a colour.
void Text(int x, int y, DWORD colour, const std::string& text);
// A name a person typed, drawn as typed (no markup); its width.
void PlainText(int x, int y, DWORD colour, const std::string& text);
int MeasurePlainText(const std::string& text);
// Text in the current colour starting at the point, or ending at it; both
// as styled text, so that they share one base line.
void TextAt(const std::string& text, float x, float y);
void TextRightAligned(const std::string& text, float x, float y);
// An icon of the atlas over a rectangle, tinted by the current colour.
void Icon(int icon, float x, float y, float w, float h);

}  // namespace GuiDraw
