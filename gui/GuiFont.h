// The GUI's plain text face: the GUI font and icon sizes, the text style made
// from them, the GUI text calls, and the small "Arial" text drawer of the
// status line.
#pragma once
#include "gui/TextStyle.h"
#include "platform/win32/win32.h"

struct IDirect3DDevice9;
class CAtlasFont;

float& GuiFontSize();  // 14 at start
float& GuiIconSize();  // 16 at start

// Below 16 pixels the table font nearest the GUI font size at its own size,
// else the distance font at the GUI font size.
CTextStyle GetGuiTextStyle();
// The point is the vertical middle of the line.
void DrawGuiText(float x, float y, DWORD colour, const char* text);
float MeasureGuiText(const char* text);
// Names a person typed: drawn and measured as typed, never as markup.
void DrawGuiPlainText(float x, float y, DWORD colour, const char* text);
float MeasureGuiPlainText(const char* text);
float GetGuiTextHeight();
float GetGuiIconSize();

class CGuiFont {
 public:
  static void InitDeviceObjects(IDirect3DDevice9* device);
  static void InvalidateDeviceObjects();
  static void RestoreDeviceObjects();
  static void Destroy();
  // Releases the atlas and its buffer, keeping the font for a new device.
  static void ReleaseDevice();
  static float GetTextWidth(const char* text);
  static CAtlasFont* Drawer();
};
