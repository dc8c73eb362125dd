// The GUI skin: one texture of cells (frames, tracks, knobs, markers) with
// 33 palette colours in its top row, and the screen-space primitives that
// the GUI draws with.
#pragma once
#include "platform/win32/win32.h"

struct IDirect3DTexture9;

class CGuiSkin {
 public:
  CGuiSkin() = default;
  ~CGuiSkin();
  CGuiSkin(const CGuiSkin&) = delete;
  CGuiSkin& operator=(const CGuiSkin&) = delete;

  // Reads the skin and its alpha from the installation folder. Every
  // failure is reported naming the file; the skin then keeps what it had.
  bool Load(const char* skinName, const char* alphaName);
  void Release();
  DWORD GetColour(int index) const;
  // Replaces a palette colour (the paint box sets the view background).
  void SetPaletteColour(int index, DWORD colour) {
    if (index >= 0 && index < 33) m_palette[index] = colour;
  }

  void DrawFrame(float x, float y, float w, float h, int cx, int cy, int cw, int ch, float border) const;
  void DrawRegion(float x, float y, float w, float h, float u, float v, float du, float dv) const;
  void DrawCellStretched(float x, float y, float w, float h, int cx, int cy, int cw, int ch) const;
  void DrawCell(float x, float y, int cw, int ch, int cx, int cy, bool flag) const;
  void DrawLabelBox(const char* text, float x, float y, float w, float h) const;

  // Reads the skin again (a new device) keeping the palette as it is now.
  bool Reload(const char* skinName, const char* alphaName);

  IDirect3DTexture9* Texture() const { return m_texture; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

 private:
  IDirect3DTexture9* m_texture = nullptr;
  int m_width = 0;
  int m_height = 0;
  DWORD m_palette[33] = {};
  float m_invWidth = 0;
  float m_invHeight = 0;
};

CGuiSkin& GetGuiSkin();
DWORD GetSkinColour(int index);
void SetSkinColour(int index);

void DrawFilledRect(int left, int top, int right, int bottom, DWORD colour);
void DrawRectOutline(int left, int top, int right, int bottom, DWORD colour);
void DrawGradientRect(float x, float y, float w, float h, DWORD topColour, DWORD bottomColour);
void DrawHorizontalGradientRect(float x, float y, float w, float h, DWORD leftColour, DWORD rightColour);
void DrawSkinBevel(float x, float y, float w, float h, int cx, int cy, int cellSize, int style);
void DrawTexturedRect(IDirect3DTexture9* texture, float x, float y, float w, float h, float u, float v, float du,
                      float dv);
void DrawTexturedRectAlt(IDirect3DTexture9* texture, float x, float y, float w, float h, float u, float v, float du,
                         float dv);
void DrawTexturedSquare(float x, float y, float side, DWORD colour);
// A triangle strip of screen points (x, y pairs), each with its own colour.
void DrawColouredStrip(const float* xy, const DWORD* colours, int count);
void DrawSkinLabel(const char* text, DWORD colour, float x, float y);
void DrawTextPanel(const char* text, DWORD colour, float x, float y, float w, float h);
void DrawLabelledBox(const char* text, DWORD colour, float x, float y, float w, float h);
// The width of the tool-tip box that DrawGuiToolTipBox draws for the text.
int GuiToolTipBoxWidth(const char* text);
void DrawGuiToolTipBox(const char* text, float x, float y, float maxW, float maxH);
void DrawCaptionBar(const char* text, float x, float y);
