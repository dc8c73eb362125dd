/*
 * Chooses the GUI's text style from one adjustable font size, and keeps a single atlas font for
 * CGuiFont through the device's life. The style is worked out anew at each call, so a changed size
 * shows in the next draw or measure. CGuiFont's font is made on first need by Drawer; the other
 * calls here that find none do nothing or answer 0.
 */
#include "gui/GuiFont.h"

#include "gui/GuiRenderer.h"
#include "render/CAtlasFont.h"
#include "render/ImmediateDraw.h"

float& GuiFontSize() {
  static float size = 14.0f;
  return size;
}

float& GuiIconSize() {
  static float size = 16.0f;
  return size;
}

CTextStyle GetGuiTextStyle() {
  const float s = GuiFontSize();
  // At the starting size of 14 this picks the nearest ready-made font with size -1; from 16 up the
  // distance font is drawn at the size itself.
  if (s < 16.0f) return CTextStyle(NearestGuiFont(s), -1.0f);
  return CTextStyle(kDistanceFont, s);
}

namespace {
CTextStyle GuiStyle(bool plain) {
  CTextStyle style = GetGuiTextStyle();
  // Set on a copy, so the flag does not carry over to later text.
  if (plain) style.flags |= kTextPlain;
  return style;
}

void DrawInGuiStyle(float x, float y, DWORD colour, const char* text, bool plain) {
  // The colour stays current after the call, so later draws that set none inherit it.
  ImmColour(colour);
  DrawStyledText(text, x, y, GuiStyle(plain));
}

float MeasureInGuiStyle(const char* text, bool plain) {
  CTextStyle style = GuiStyle(plain);
  // Must come before measuring, as the style may still carry the size -1.
  style.ResolveSize();
  return MeasureText(text, style);
}
}  // namespace

void DrawGuiText(float x, float y, DWORD colour, const char* text) { DrawInGuiStyle(x, y, colour, text, false); }
float MeasureGuiText(const char* text) { return MeasureInGuiStyle(text, false); }
void DrawGuiPlainText(float x, float y, DWORD colour, const char* text) { DrawInGuiStyle(x, y, colour, text, true); }
float MeasureGuiPlainText(const char* text) { return MeasureInGuiStyle(text, true); }

float GetGuiTextHeight() { return GetGuiTextStyle().GetLineHeight(); }

float GetGuiIconSize() { return GuiIconSize(); }

namespace {
CAtlasFont*& FontSlot() {
  static CAtlasFont* font = nullptr;
  return font;
}
}  // namespace

CAtlasFont* CGuiFont::Drawer() {
  if (!FontSlot()) FontSlot() = new CAtlasFont("Arial", 8, 0);
  return FontSlot();
}

void CGuiFont::InitDeviceObjects(IDirect3DDevice9* device) {
  Drawer()->CreateDeviceObjects(device);
  Drawer()->ResetDeviceObjects();
}

void CGuiFont::InvalidateDeviceObjects() {
  if (FontSlot()) FontSlot()->ReleaseDeviceObjects();
}

void CGuiFont::RestoreDeviceObjects() {
  if (FontSlot()) FontSlot()->ResetDeviceObjects();
}

void CGuiFont::ReleaseDevice() {
  // Keeps the font object, unlike Destroy, so InitDeviceObjects can use it again.
  if (FontSlot()) FontSlot()->Shutdown();
}

void CGuiFont::Destroy() {
  if (!FontSlot()) return;
  FontSlot()->Shutdown();
  delete FontSlot();
  // With the slot empty a second Destroy does nothing, and Drawer makes a new font.
  FontSlot() = nullptr;
}

float CGuiFont::GetTextWidth(const char* text) {
  SIZE size{0, 0};
  if (FontSlot()) FontSlot()->GetTextExtent(text, &size);
  return (float)size.cx;
}
