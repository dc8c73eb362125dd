// Until the skin, the icon atlas and the GUI font are linked in, the sizes
// keep their start values and the drawing calls draw nothing.
#include "gui/GuiDraw.h"

namespace GuiDraw {

float& FontSize() {
  static float size = 14.0f;
  return size;
}

float& IconSize() {
  static float size = 16.0f;
  return size;
}

int GetTextHeight() { return static_cast<int>(FontSize()); }

int MeasureText(const std::string& text) { return static_cast<int>(text.size() * FontSize() * 0.5f); }

DWORD GetSkinColour(int index) {
  static const DWORD fixed[33] = {
      0xFF000000, 0xFF000000, 0xFFDDDDDD, 0xFF000000, 0xFFDDDDDD, 0xFF000000, 0xFF0000FF, 0xFF0000FF,
      0xFFDDDDDD, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
      0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000,
      0xFF000000, 0xFFDDDDDD, 0x44DDDDDD, 0xFFDDDDDD, 0x44DDDDDD, 0x44000000, 0xFF535353, 0xFF222222,
      0xFF777777};
  return index >= 0 && index <= 32 ? fixed[index] : 0;
}

void SetSkinColour(int) {}
void SkinBevel(float, float, float, float, int, int, int, DWORD) {}
void SkinFrame(float, float, float, float, int, int, int, int, float) {}
void SkinCell(float, float, int, int, int, int, bool) {}
void FilledRect(const RECT&, DWORD) {}
void HorizontalGradientRect(float, float, float, float, DWORD, DWORD) {}
void TextPanel(const std::string&, DWORD, float, float, float, float) {}
void Text(int, int, DWORD, const std::string&) {}
void TextAt(const std::string&, float, float) {}
void TextRightAligned(const std::string&, float, float) {}
void Icon(int, float, float, float, float) {}

}  // namespace GuiDraw
