/*
 * Draws text as textured quads cut from a glyph atlas file. CreateDeviceObjects loads the atlas,
 * then ResetDeviceObjects makes the vertex buffer and state blocks that drawing needs;
 * ReleaseDeviceObjects has to drop those before a device reset, while the managed texture may
 * stay. The three drawing methods differ only in how they place a glyph: each hands DrawGlyphs a
 * function that moves a pen and fills six vertices. DrawGlyphs sets the device state, feeds the
 * quads through CGlyphBatch and puts the state back.
 */
#include "render/CAtlasFont.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"

namespace {

// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
struct SFontScreenVertex {
  // With rhw present, positions are already in screen pixels and skip the transform.
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
// D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1
struct SFontSpaceVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(SFontScreenVertex) == 28);
static_assert(sizeof(SFontSpaceVertex) == 32);

constexpr DWORD kScreenFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr DWORD kSpaceFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
constexpr UINT kVertexBufferBytes = 8400;
// Whole glyphs (two triangles each) that fit the buffer.
constexpr UINT kScreenTriangles = kVertexBufferBytes / sizeof(SFontScreenVertex) / 3;      // 100
// 8400 / 32 gives 262 vertices, hence 87 triangles. Dividing and multiplying by 2 rounds down to
// 86, since an odd limit would let the last glyph run past the buffer.
constexpr UINT kSpaceTriangles = kVertexBufferBytes / sizeof(SFontSpaceVertex) / 3 / 2 * 2;  // 86

template <typename T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Reads little-endian whatever the host order. There is no bounds check: the caller must make sure
// that at + 3 lies inside the vector.
uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

float F32At(const std::vector<uint8_t>& b, size_t at) {
  const uint32_t bits = U32At(b, at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Returns false only if the file cannot be opened. A read that breaks off gives fewer bytes, which
// the size test in LoadAtlas refuses.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* file = NativeFOpen(path, "rb");
  if (!file) return false;
  uint8_t chunk[65536];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
  std::fclose(file);
  return true;
}

// Fills the vertex buffer glyph by glyph and draws it whenever it is full.
template <class Vertex>
class CGlyphBatch {
 public:
  // Locks at once, so the first Add can write. The limit must be an even number of triangles that
  // fits the buffer, because Add tests it only after copying a glyph.
  CGlyphBatch(IDirect3DDevice9* device, IDirect3DVertexBuffer9* buffer, UINT maxTriangles)
      : m_device(device), m_buffer(buffer), m_max(maxTriangles) {
    Lock();
  }
  void Add(const Vertex (&six)[6]) {
    // After a failed lock, glyphs are dropped without an error.
    if (!m_data) return;
    std::memcpy(m_data + m_triangles * 3, six, sizeof six);
    m_triangles += 2;
    if (m_triangles >= m_max) {
      Flush();
      Lock();
    }
  }
  // Has to be called after the last glyph: there is no destructor to draw the remainder and unlock
  // the buffer.
  void End() {
    if (m_data) Flush();
  }

 private:
  void Lock() {
    void* p = nullptr;
    // Discard hands out fresh memory, so the device can still be reading the previous batch while
    // the next is written.
    m_data = SUCCEEDED(m_buffer->Lock(0, 0, &p, D3DLOCK_DISCARD)) ? static_cast<Vertex*>(p) : nullptr;
  }
  void Flush() {
    // The buffer must be unlocked before the device may draw from it.
    m_buffer->Unlock();
    m_data = nullptr;
    // The count is zero when the text is empty or its last glyph exactly filled a batch.
    if (m_triangles > 0) m_device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, m_triangles);
    m_triangles = 0;
  }
  IDirect3DDevice9* m_device;
  IDirect3DVertexBuffer9* m_buffer;
  UINT m_max;
  Vertex* m_data = nullptr;
  UINT m_triangles = 0;
};

// The glyph table starts at the space, so a character that passes here has index c - 32, from 0 to
// 95. The unsigned type makes bytes above 127 fail instead of turning negative.
bool Drawable(unsigned char c) { return c >= 32 && c <= 127; }

}  // namespace

CAtlasFont::CAtlasFont(const char* face, int height, DWORD flags) : m_height(height), m_flags(flags) {
  // A longer name is cut to the array and still terminated; a null face gives an empty name.
  std::snprintf(m_faceName, sizeof m_faceName, "%s", face ? face : "");
}

CAtlasFont::~CAtlasFont() { Shutdown(); }

HRESULT CAtlasFont::CreateDeviceObjects(IDirect3DDevice9* device) {
  m_device = device;
  m_textScale = 1.0f;
  // The atlas name is relative, so the working folder is switched to the install folder for the
  // load and to the user data folder afterwards, whether or not the load worked.
  ChangeToInstallFolder();
  const HRESULT hr = LoadAtlas("font.bin");
  ChangeToUserDataFolder();
  if (FAILED(hr)) AfxMessageBox("The glyph atlas \"font.bin\" is missing or damaged.", MB_OK | MB_ICONEXCLAMATION);
  return hr;
}

// Reads the width at byte 4, the height at byte 8, the glyph rectangles from byte 12 and the
// pixels after the header, four bytes each. The last four bytes of the file count only towards its
// size. A failure leaves the current texture and glyphs in place.
HRESULT CAtlasFont::LoadAtlas(const std::string& path) {
  if (!m_device) return E_FAIL;
  std::vector<uint8_t> bytes;
  if (!ReadWholeFile(path, bytes) || bytes.size() < kHeaderBytes) return E_FAIL;
  const uint64_t w = U32At(bytes, 4), h = U32At(bytes, 8);
  // Refuse a file whose size does not match its header.
  if (w == 0 || h == 0 || bytes.size() != kHeaderBytes + 4 * w * h + 4) return E_FAIL;
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(m_device->CreateTexture(static_cast<UINT>(w), static_cast<UINT>(h), 1, 0, D3DFMT_A8R8G8B8,
                                     D3DPOOL_MANAGED, &texture, nullptr)) ||
      !texture)
    return E_FAIL;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
    texture->Release();
    return E_FAIL;
  }
  const uint8_t* pixels = bytes.data() + kHeaderBytes;
  // Copied row by row, because the locked texture's pitch may be larger than 4 * w.
  for (uint64_t r = 0; r < h; ++r)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + r * locked.Pitch, pixels + r * 4 * w, 4 * w);
  texture->UnlockRect(0);

  // The old texture goes only now that the new one is filled.
  SafeRelease(m_texture);
  m_texture = texture;
  m_texWidth = static_cast<UINT>(w);
  m_texHeight = static_cast<UINT>(h);
  // A glyph has four fractions of the texture size: left, top, right, bottom. The right edge of
  // '!' (index 1) is at 12 + (1 * 4 + 2) * 4 = 36.
  for (int i = 0; i < kGlyphs; ++i)
    for (int k = 0; k < 4; ++k) m_glyphs[i][k] = F32At(bytes, 12 + (i * 4 + k) * 4);
  return S_OK;
}

HRESULT CAtlasFont::ResetDeviceObjects() {
  if (!m_device) return E_FAIL;
  // A second restore without a release in between must not strand the
  // first set: a default-pool buffer left behind makes every reset fail.
  ReleaseDeviceObjects();
  const HRESULT hr = m_device->CreateVertexBuffer(kVertexBufferBytes, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, 0,
                                                  D3DPOOL_DEFAULT, &m_vertexBuffer, nullptr);
  if (FAILED(hr)) return hr;
  // The saved block and the drawing block record the same settings.
  for (IDirect3DStateBlock9** block : {&m_savedState, &m_drawState}) {
    // Between Begin and End the calls are recorded, not applied. For the saved block only the
    // choice of states matters, as Capture replaces its values before each use.
    m_device->BeginStateBlock();
    // The block records this very texture, so the atlas must be loaded first.
    m_device->SetTexture(0, m_texture);
    m_device->SetRenderState(D3DRS_ZENABLE, (m_flags & 4) ? TRUE : FALSE);
    m_device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // Pixels with an alpha below 8 are dropped, which keeps the empty part of a glyph's quad from
    // being written.
    m_device->SetRenderState(D3DRS_ALPHAREF, 8);
    m_device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    m_device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    m_device->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    m_device->SetRenderState(D3DRS_CLIPPING, TRUE);
    m_device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    m_device->SetRenderState(D3DRS_VERTEXBLEND, D3DVBF_DISABLE);
    m_device->SetRenderState(D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE);
    m_device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    m_device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    m_device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    m_device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    m_device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_device->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    m_device->EndStateBlock(block);
  }
  return S_OK;
}

// Must run before DestroyDeviceObjects, which clears m_device: without a device the state blocks
// are skipped here. Shutdown keeps that order.
void CAtlasFont::ReleaseDeviceObjects() {
  SafeRelease(m_vertexBuffer);
  if (m_device) {
    SafeRelease(m_savedState);
    SafeRelease(m_drawState);
  }
}

void CAtlasFont::DestroyDeviceObjects() {
  SafeRelease(m_texture);
  m_device = nullptr;
}

void CAtlasFont::Shutdown() {
  ReleaseDeviceObjects();
  DestroyDeviceObjects();
}

// The height in pixels of the first glyph, the space, stands for every line: 0 to 0.0625 in a
// texture 256 high gives 16.
float CAtlasFont::LineHeight() const { return (m_glyphs[0][3] - m_glyphs[0][1]) * static_cast<float>(m_texHeight); }

// Measures the widest line and adds one line height per newline, so "AB\nC" is as wide as AB and
// two lines high, and a trailing newline counts as a line. Fractions of a pixel are cut off.
HRESULT CAtlasFont::GetTextExtent(const char* text, SIZE* size) const {
  if (!text || !size) return E_FAIL;
  const float line = LineHeight();
  float width = 0, height = line, running = 0;
  for (const char* p = text; *p; ++p) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n') {
      running = 0;
      height += line;
    }
    if (!Drawable(c)) continue;
    running += (m_glyphs[c - 32][2] - m_glyphs[c - 32][0]) * static_cast<float>(m_texWidth);
    if (running > width) width = running;
  }
  size->cx = static_cast<LONG>(width);
  size->cy = static_cast<LONG>(height);
  return S_OK;
}

// makeGlyph is called once per character in order, since it also moves the pen; it returns false
// when there is nothing to draw. trianglesPerBatch has to suit the size of Vertex.
template <class Vertex, class MakeGlyph>
HRESULT CAtlasFont::DrawGlyphs(const char* text, DWORD fvf, UINT trianglesPerBatch, DWORD flags, MakeGlyph makeGlyph) {
  if (!m_device || !m_vertexBuffer || !m_savedState || !m_drawState || !text) return E_FAIL;
  // Capture must come before Apply, or the font's own settings would be restored at the end. The
  // vertex format, pixel shader and stream source are not in the block and stay changed after the
  // call.
  m_savedState->Capture();
  m_drawState->Apply();
  m_device->SetFVF(fvf);
  m_device->SetPixelShader(nullptr);
  m_device->SetStreamSource(0, m_vertexBuffer, 0, sizeof(Vertex));
  // These overrides follow Apply, which would reset them. Both states belong to the saved block,
  // so they are undone at the end.
  if (flags & kFontFiltered) {
    m_device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  }
  if (flags & kFontTwoSided) m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  CGlyphBatch<Vertex> batch(m_device, m_vertexBuffer, trianglesPerBatch);
  for (const char* p = text; *p; ++p) {
    Vertex six[6];
    if (makeGlyph(static_cast<unsigned char>(*p), six)) batch.Add(six);
  }
  batch.End();
  m_savedState->Apply();
  return S_OK;
}

HRESULT CAtlasFont::DrawText(float x, float y, DWORD colour, const char* text, DWORD flags) {
  if (!m_device) return E_FAIL;
  const float startX = x, line = LineHeight();
  return DrawGlyphs<SFontScreenVertex>(text, kScreenFvf, kScreenTriangles, flags & kFontFiltered, [&](unsigned char c, SFontScreenVertex* v) {
    if (c == '\n') {
      y += line;
      x = startX;
    }
    if (!Drawable(c)) return false;
    const float* g = m_glyphs[c - 32];
    const float w = (g[2] - g[0]) * m_texWidth / m_textScale, h = (g[3] - g[1]) * m_texHeight / m_textScale;
    // Direct3D 9 puts pixel centres at whole coordinates; the half-pixel shift lines texels up
    // with pixels and keeps point-sampled text sharp.
    const float l = x - 0.5f, r = x + w - 0.5f, t = y - 0.5f, b = y + h - 0.5f;
    // The pen moves before the test for a space, so a space takes up room without costing a quad.
    x += w;
    if (c == ' ') return false;
    // Two triangles, both clockwise on the screen, as the counter-clockwise culling in the drawing
    // block demands.
    v[0] = {l, b, 0.9f, 1, colour, g[0], g[3]};
    v[1] = {l, t, 0.9f, 1, colour, g[0], g[1]};
    v[2] = {r, b, 0.9f, 1, colour, g[2], g[3]};
    v[3] = {r, t, 0.9f, 1, colour, g[2], g[1]};
    v[4] = {r, b, 0.9f, 1, colour, g[2], g[3]};
    v[5] = {l, t, 0.9f, 1, colour, g[0], g[1]};
    return true;
  });
}

// Takes a position from -1 to 1 with (-1, -1) at the top left and y downwards: x = 0 in a viewport
// 800 wide starts at pixel 400. The scales are line heights as fractions of the viewport, so
// yScale 0.04 at height 600 gives lines of 24 pixels.
HRESULT CAtlasFont::DrawTextScaled(float x, float y, float z, float xScale, float yScale, DWORD colour,
                                   const char* text, DWORD flags) {
  if (!m_device) return E_FAIL;
  D3DVIEWPORT9 vp{};
  m_device->GetViewport(&vp);
  const float vw = static_cast<float>(vp.Width), vh = static_cast<float>(vp.Height), line = LineHeight();
  // The line height is a divisor below.
  if (line <= 0) return E_FAIL;
  const float startX = (x + 1) * vw * 0.5f;
  float sx = startX, sy = (y + 1) * vh * 0.5f;
  return DrawGlyphs<SFontScreenVertex>(text, kScreenFvf, kScreenTriangles, flags & kFontFiltered,
                                       [&](unsigned char c, SFontScreenVertex* v) {
    if (c == '\n') {
      sy += vh * yScale;
      sx = startX;
    }
    if (!Drawable(c)) return false;
    const float* g = m_glyphs[c - 32];
    const float w = m_texWidth * (g[2] - g[0]) * (vw * xScale / line);
    const float h = (g[3] - g[1]) * m_texHeight * (vh * yScale / line);
    const float l = sx - 0.5f, r = sx + w - 0.5f, t = sy - 0.5f, b = sy + h - 0.5f;
    sx += w;
    if (c == ' ') return false;
    v[0] = {l, b, z, 1, colour, g[0], g[3]};
    v[1] = {l, t, z, 1, colour, g[0], g[1]};
    v[2] = {r, b, z, 1, colour, g[2], g[3]};
    v[3] = {r, t, z, 1, colour, g[2], g[1]};
    v[4] = {r, b, z, 1, colour, g[2], g[3]};
    v[5] = {l, t, z, 1, colour, g[0], g[1]};
    return true;
  });
}

// Lays the text out in the z = 0 plane of the current transforms, with ten atlas pixels to one
// unit.
HRESULT CAtlasFont::Render3DText(const char* text, DWORD flags) {
  if (!m_device) return E_FAIL;
  float x = 0, y = 0;
  if (flags & kFontCentred) {
    SIZE size{};
    GetTextExtent(text, &size);
    // Dividing by 20 combines the ten pixels per unit with the half: text 40 pixels wide is 4
    // units wide and starts at -2.
    x = -static_cast<float>(size.cx) / 20.0f;
    y = -static_cast<float>(size.cy) / 20.0f;
  }
  const float startX = x, line = LineHeight() / 10.0f;
  // A 32-byte vertex fits fewer glyphs into the buffer than a screen vertex.
  return DrawGlyphs<SFontSpaceVertex>(text, kSpaceFvf, kSpaceTriangles, flags & (kFontTwoSided | kFontFiltered),
                                      [&](unsigned char c, SFontSpaceVertex* v) {
    if (c == '\n') {
      // Here y grows upwards, unlike in the screen versions, so a new line lowers it and a glyph
      // stands on y instead of hanging from it.
      y -= line;
      x = startX;
    }
    if (!Drawable(c)) return false;
    const float* g = m_glyphs[c - 32];
    const float w = (g[2] - g[0]) * m_texWidth / (m_textScale * 10.0f);
    const float h = (g[3] - g[1]) * m_texHeight / (m_textScale * 10.0f);
    const float l = x, r = x + w, b = y, t = y + h;
    x += w;
    if (c == ' ') return false;
    // The normals point to -z and the triangles are clockwise seen from there, so the text is
    // culled from behind unless kFontTwoSided is given.
    v[0] = {l, b, 0, 0, 0, -1, g[0], g[3]};
    v[1] = {l, t, 0, 0, 0, -1, g[0], g[1]};
    v[2] = {r, b, 0, 0, 0, -1, g[2], g[3]};
    v[3] = {r, t, 0, 0, 0, -1, g[2], g[1]};
    v[4] = {r, b, 0, 0, 0, -1, g[2], g[3]};
    v[5] = {l, t, 0, 0, 0, -1, g[0], g[1]};
    return true;
  });
}
