// Text drawn with Direct3D from the glyph atlas "font.bin": one texture with
// the 96 characters 32 to 127 and each character's cell in texture
// coordinates. Characters outside 32..127 draw nothing and take no room.
#pragma once
#include <cstdint>
#include <string>

#include "platform/win32/win32.h"

struct IDirect3DDevice9;
struct IDirect3DTexture9;
struct IDirect3DVertexBuffer9;
struct IDirect3DStateBlock9;

// Drawing flags.
enum AtlasFontFlag : DWORD { kFontCentred = 1, kFontTwoSided = 2, kFontFiltered = 4 };

class CAtlasFont {
 public:
  static constexpr int kGlyphs = 96;
  static constexpr UINT kHeaderBytes = 12 + kGlyphs * 16;  // tag, W, H, glyph cells

  // Flag bit 4 turns on the depth test while drawing.
  CAtlasFont(const char* face, int height, DWORD flags);
  ~CAtlasFont();

  // Reads "font.bin" from the installation folder into a managed texture. A
  // file whose size does not match its header is refused (reported, E_FAIL).
  HRESULT CreateDeviceObjects(IDirect3DDevice9* device);
  // The vertex buffer and the two state blocks (after every device reset).
  HRESULT ResetDeviceObjects();
  // Before every device reset.
  void ReleaseDeviceObjects();
  void DestroyDeviceObjects();
  void Shutdown();

  // Pixel size of the text; every line feed adds a line.
  HRESULT GetTextExtent(const char* text, SIZE* size) const;
  // At screen pixel (x, y), the top left of the first glyph.
  HRESULT DrawText(float x, float y, DWORD colour, const char* text, DWORD flags = 0);
  // At viewport-relative (x, y) in -1..1, glyphs scaled to the viewport.
  HRESULT DrawTextScaled(float x, float y, float z, float xScale, float yScale, DWORD colour, const char* text,
                         DWORD flags = 0);
  // In world space, in tenths of an atlas pixel, facing -z.
  HRESULT Render3DText(const char* text, DWORD flags = 0);

  UINT TextureWidth() const { return m_texWidth; }
  UINT TextureHeight() const { return m_texHeight; }
  const float* Glyph(int code) const { return m_glyphs[code - 32]; }
  IDirect3DTexture9* Texture() const { return m_texture; }

 private:
  template <class Vertex, class MakeGlyph>
  HRESULT DrawGlyphs(const char* text, DWORD fvf, UINT trianglesPerBatch, DWORD flags, MakeGlyph makeGlyph);
  HRESULT LoadAtlas(const std::string& path);
  float LineHeight() const;

  char m_faceName[80];
  int32_t m_height;
  DWORD m_flags;
  IDirect3DDevice9* m_device = nullptr;
  IDirect3DTexture9* m_texture = nullptr;
  IDirect3DVertexBuffer9* m_vertexBuffer = nullptr;
  UINT m_texWidth = 0, m_texHeight = 0;
  float m_textScale = 1.0f;
  float m_glyphs[kGlyphs][4] = {};  // tx1, ty1, tx2, ty2
  IDirect3DStateBlock9* m_savedState = nullptr;
  IDirect3DStateBlock9* m_drawState = nullptr;
};
