/*
 * Loads the skin texture with its palette and alpha, and draws the GUI's boxes, frames, bevels and
 * labels in screen pixels. Load takes 33 colours from the skin's top row and merges a second
 * picture in as alpha; GetColour then answers from that palette or from fixed values. A drawing
 * call sets device states with a Begin helper, hands its vertices to the GUI batch and puts some
 * states back with the matching End helper. Blending and depth are left to the callers in places,
 * so the order of those calls matters. Text goes through DrawGuiText, whose y is the middle of the
 * line.
 */
#include "gui/GuiSkin.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>

#include <string>
#include <vector>

#include "render/CEditor.h"
#include "gui/GuiBatch.h"
#include "gui/GuiFont.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CRecentPaths.h"
#include "render/ImmediateDraw.h"
#include "render/RenderDevice.h"

namespace {

// Field order and size (20 bytes) must match kColourFvf, since the device reads the vertices by
// that format.
struct ColourVertex {
  float x, y, z, rhw;
  DWORD colour;
};
// The same rule with kTexFvf: 28 bytes, the texture coordinates last.
struct TexVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
constexpr DWORD kColourFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kTexFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

void Report(const std::string& text) { AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION); }

// Exists here means it can be opened for reading. Load uses it to tell a damaged picture from a
// missing one in its messages.
bool FileExists(const char* name) {
  FILE* f = NativeFOpen(name, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// Untextured drawing: vertex colours, depth test off.
void BeginUntextured(IDirect3DDevice9* d, bool blend) {
  d->SetFVF(kColourFvf);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetTexture(0, nullptr);
  // Takes colour and alpha from the vertices alone, whatever the stage did before.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  // The blend factors are not set here, so blended boxes use the ones earlier drawing left on the
  // device.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, blend ? TRUE : FALSE);
}

// Whether colours need blending: opaque ones replace what is below without
// reading it, which a software rasteriser does much faster.
bool Translucent(std::initializer_list<DWORD> colours) {
  // One colour below full alpha is enough, because a gradient blends it into its neighbours.
  // 0x44000000 is translucent, yet not invisible to the test below.
  for (DWORD c : colours)
    if ((c >> 24) != 0xFF) return true;
  return false;
}

// Whether colours paint anything at all.
bool Invisible(std::initializer_list<DWORD> colours) {
  for (DWORD c : colours)
    if ((c >> 24) != 0) return false;
  return true;
}

// Turns depth testing and writing on again for what is drawn next. The blend switch keeps the
// value BeginUntextured gave it.
void EndUntextured(IDirect3DDevice9* d) {
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
}

// Prepares a textured draw but leaves blending and the depth test to the caller. With a null
// texture the stage falls back to the vertex colour, so the quad comes out plain.
void BeginTextured(IDirect3DDevice9* d, IDirect3DTexture9* texture, bool clamp, bool pointMag) {
  d->SetFVF(kTexFvf);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetTexture(0, texture);
  d->SetTextureStageState(0, D3DTSS_COLOROP, texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, pointMag ? D3DTEXF_POINT : D3DTEXF_LINEAR);
  const DWORD address = clamp ? D3DTADDRESS_CLAMP : D3DTADDRESS_WRAP;
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, address);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, address);
}

// Stage 0 is switched off, so the next drawing must set its own operations, as the Begin helpers
// do. Depth writes stay off until someone turns them on.
void EndTextured(IDirect3DDevice9* d) {
  d->SetTexture(0, nullptr);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
}

void TexturedQuad(IDirect3DDevice9* d, float x, float y, float w, float h, float u, float v, float du, float dv,
                  float z) {
  // Strip order is top left, top right, bottom left, bottom right. The position is used as given,
  // without the half-pixel shift of the untextured boxes.
  const TexVertex q[4] = {{x, y, z, 0.5f, 0xFFFFFFFF, u, v},
                          {x + w, y, z, 0.5f, 0xFFFFFFFF, u + du, v},
                          {x, y + h, z, 0.5f, 0xFFFFFFFF, u, v + dv},
                          {x + w, y + h, z, 0.5f, 0xFFFFFFFF, u + du, v + dv}};
  GuiBatchDraw(d, D3DPT_TRIANGLESTRIP, 2, q, sizeof(TexVertex));
}

// The alpha must fit in a byte: 0xFF535353 with 0x88 becomes 0x88535353.
DWORD WithAlpha(DWORD c, DWORD alpha) { return (c & 0x00FFFFFF) | (alpha << 24); }

}  // namespace

// ---- the skin ----

CGuiSkin::~CGuiSkin() { Release(); }

// Clearing the pointer makes a second call harmless; Load, Reload and the destructor all come
// through here.
void CGuiSkin::Release() {
  if (m_texture) m_texture->Release();
  m_texture = nullptr;
}

// Load overwrites the palette from the picture, so the colours in use are set aside and put back
// whether or not it succeeds. Only the texture and its measurements are renewed.
bool CGuiSkin::Reload(const char* skinName, const char* alphaName) {
  DWORD palette[33];
  std::copy(std::begin(m_palette), std::end(m_palette), palette);
  Release();
  const bool ok = Load(skinName, alphaName);
  std::copy(std::begin(palette), std::end(palette), m_palette);
  return ok;
}

bool CGuiSkin::Load(const char* skinName, const char* alphaName) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return false;
  // From here on, each way out must switch back to the user data folder.
  ChangeToInstallFolder();
  const std::string skinPath = NativePath(skinName), alphaPath = NativePath(alphaName);
  IDirect3DTexture9* texture = nullptr;
  D3DXIMAGE_INFO info;
  // Keeps the file's own width and height. Rounding them to powers of two would rescale the
  // picture, mixing the palette pixels and moving the cells. A single level is enough, and the
  // managed pool allows the lock below.
  if (FAILED(D3DXCreateTextureFromFileExA(d, skinPath.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                          D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info,
                                          nullptr, &texture))) {
    Report(std::string("The GUI skin \"") + skinName + (FileExists(skinName) ? "\" is damaged" : "\" is missing") +
           "; the GUI keeps its previous look.");
    ChangeToUserDataFolder();
    return false;
  }
  D3DSURFACE_DESC desc;
  texture->GetLevelDesc(0, &desc);
  const int width = (int)desc.Width, height = (int)desc.Height;
  D3DLOCKED_RECT lr;
  // The width is tested first, so a skin that is too narrow is released without having been
  // locked.
  if (width < 33 || FAILED(texture->LockRect(0, &lr, nullptr, 0))) {
    Report(std::string("The GUI skin \"") + skinName + "\" could not be read (it must be at least 33 pixels wide).");
    texture->Release();
    ChangeToUserDataFolder();
    return false;
  }
  const DWORD* top = static_cast<const DWORD*>(lr.pBits);
  // Palette pixels count as opaque whatever alpha the file gives them: 0x00123456 is stored as
  // 0xFF123456.
  for (int i = 0; i < 33; ++i) m_palette[i] = top[i] | 0xFF000000u;

  bool ok = true;
  IDirect3DTexture9* alpha = nullptr;
  // The scratch pool suits a picture that is only read by the processor and then released.
  if (FAILED(D3DXCreateTextureFromFileExA(d, alphaPath.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2, 1, 0,
                                          D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                          nullptr, &alpha))) {
    // The skin keeps its own alpha.
    if (FileExists(alphaName)) Report(std::string("The GUI skin alpha \"") + alphaName + "\" is damaged.");
    // A missing alpha file raises no message, but the result is still false: true means that both
    // pictures were used. The skin texture is kept either way.
    ok = false;
  } else {
    D3DSURFACE_DESC adesc;
    alpha->GetLevelDesc(0, &adesc);
    D3DLOCKED_RECT alr;
    // A larger alpha picture is accepted, and its top left part is used.
    if ((int)adesc.Width < width || (int)adesc.Height < height) {
      Report(std::string("The GUI skin alpha \"") + alphaName + "\" is smaller than the skin and was not used.");
      ok = false;
    } else if (SUCCEEDED(alpha->LockRect(0, &alr, nullptr, D3DLOCK_READONLY))) {
      for (int y = 0; y < height; ++y) {
        // Rows are stepped by the pitch in bytes, which can exceed width * 4, hence the byte
        // pointers.
        DWORD* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + (size_t)y * lr.Pitch);
        const DWORD* arow = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(alr.pBits) + (size_t)y * alr.Pitch);
        // The lowest byte, blue in this format, becomes the skin's alpha: 0x00FF8040 gives 0x40.
        for (int x = 0; x < width; ++x) row[x] = (row[x] & 0x00FFFFFF) | ((arow[x] & 0xFF) << 24);
      }
      alpha->UnlockRect(0);
    } else {
      ok = false;
    }
    alpha->Release();
  }
  texture->UnlockRect(0);
  // The old texture is let go this late so that the failures above return with the members as they
  // were.
  Release();
  m_texture = texture;
  m_width = width;
  m_height = height;
  // Kept for the drawing methods, which turn cell positions in pixels into texture coordinates
  // with them.
  m_invWidth = 1.0f / (float)width;
  m_invHeight = 1.0f / (float)height;
  ChangeToUserDataFolder();
  return ok;
}

// Indices 2 to 9 and 25 to 32 have fixed colours, so the skin's pixels for them have no effect
// here. Index 0 switches to entry 23 while posing is on, the rest read the palette, and an index
// out of range gives opaque black.
DWORD CGuiSkin::GetColour(int index) const {
  switch (index) {
    case 0: return IsPosingOn() ? m_palette[23] : m_palette[0];
    case 2: case 4: case 8: case 25: case 27: return 0xFFDDDDDD;
    case 3: case 5: case 9: return 0xFF000000;
    case 6: case 7: return 0xFF0000FF;
    case 26: case 28: return 0x44DDDDDD;
    case 29: return 0x44000000;
    case 30: return 0xFF535353;
    case 31: return 0xFF222222;
    case 32: return 0xFF777777;
    default: return index >= 0 && index <= 32 ? m_palette[index] : 0xFF000000;
  }
}

void CGuiSkin::DrawFrame(float x, float y, float w, float h, int cx, int cy, int cw, int ch, float b) const {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  // Cuts the frame into nine patches whose corners keep their size while the middle stretches; b
  // widens it outward on each side. With x = 10, w = 100, b = 0 and cw = 32 the columns fall at
  // 9.5, 17.5, 101.5 and 109.5.
  const float x0 = x - 0.5f - b, x1 = x0 + cw / 4.0f, x3 = x0 + w + 2 * b, x2 = x3 - cw / 4.0f;
  const float y0 = y - 0.5f - b, y1 = y0 + ch / 4.0f, y3 = y0 + h + 2 * b, y2 = y3 - ch / 4.0f;
  const float sx[4] = {x0, x1, x2, x3}, sy[4] = {y0, y1, y2, y3};
  const float tu = cx * cw * m_invWidth, tv = cy * ch * m_invHeight;
  // The cell is cut into thirds in the texture, although its corners are drawn a quarter of the
  // cell wide on screen.
  const float du = cw * m_invWidth / 3, dv = ch * m_invHeight / 3;
  TexVertex v[16];
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) v[4 * j + i] = {sx[i], sy[j], 0.5f, 0.5f, 0xFFFFFFFF, tu + i * du, tv + j * dv};
  // Three rows of patches in one strip. Repeated indices make triangles without area, which draw
  // nothing but lead on to the next row: 3, 7, 7, 4, 4, 8. Thirty indices give 28 triangles.
  static const WORD kIndices[30] = {0, 4, 1, 5, 2, 6, 3, 7, 7, 4, 4, 8, 5, 9, 9, 6, 6, 10, 7, 11, 11, 8, 8, 12, 9, 13, 10, 14, 11, 15};
  BeginTextured(d, m_texture, false, false);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  GuiBatchDrawIndexed(d, D3DPT_TRIANGLESTRIP, 16, 28, kIndices, v, sizeof(TexVertex));
  EndTextured(d);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void CGuiSkin::DrawRegion(float x, float y, float w, float h, float u, float v, float du, float dv) const {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  // Clamped, so that filtering at the skin's edge does not fetch texels from the opposite side.
  BeginTextured(d, m_texture, true, false);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  TexturedQuad(d, x, y, w, h, u, v, du, dv, 0.5f);
  EndTextured(d);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
}

void CGuiSkin::DrawCellStretched(float x, float y, float w, float h, int cx, int cy, int cw, int ch) const {
  // The span starts a quarter texel before the cell and is half a texel shorter than it: cell 1 of
  // width 16 runs from texel 15.75 to 31.25.
  DrawRegion(x, y, w, h, (cx * cw - 0.25f) * m_invWidth, (cy * ch - 0.25f) * m_invHeight, (cw - 0.5f) * m_invWidth,
             (ch - 0.5f) * m_invHeight);
}

void CGuiSkin::DrawCell(float x, float y, int cw, int ch, int cx, int cy, bool flag) const {
  // Without the flag the cell is taken from the right half of the skin: in a texture 256 wide,
  // cell 0 starts at texel 127.75 instead of -0.25. Note that the cell's size comes before its
  // position in the parameters, unlike in DrawCellStretched.
  const float u = (cx * cw - 0.25f) * m_invWidth + (flag ? 0.0f : 0.5f);
  DrawRegion(x, y, (float)cw, (float)ch, u, (cy * ch - 0.25f) * m_invHeight, (cw - 0.5f) * m_invWidth,
             (ch - 0.5f) * m_invHeight);
}

void CGuiSkin::DrawLabelBox(const char* text, float x, float y, float w, float h) const {
  DrawGradientRect(x, y, w, h, GetColour(11), GetColour(11));
  // Half the height is added because DrawGuiText wants the middle of the line.
  DrawGuiText(x + 2, y + h / 2, GetColour(10), text);
}

CGuiSkin& GetGuiSkin() {
  static CGuiSkin skin;
  return skin;
}

DWORD GetSkinColour(int index) { return GetGuiSkin().GetColour(index); }
// Sets the colour for immediate drawing that follows.
void SetSkinColour(int index) { ImmColour(GetSkinColour(index)); }

// ---- primitives ----

void DrawFilledRect(int left, int top, int right, int bottom, DWORD colour) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  // Pixel centres lie on whole coordinates in Direct3D 9, so edges are moved back by half a pixel.
  // Left 10 and right 20 become 9.5 and 19.5, covering pixels 10 to 19: right and bottom are
  // exclusive.
  const float l = left - 0.5f, t = top - 0.5f, r = right - 0.5f, b = bottom - 0.5f;
  const ColourVertex v[4] = {{l, t, 0.5f, 0.5f, colour}, {r, t, 0.5f, 0.5f, colour}, {l, b, 0.5f, 0.5f, colour},
                             {r, b, 0.5f, 0.5f, colour}};
  // Leaves before touching device states when nothing would show.
  if (Invisible({colour}) || right <= left || bottom <= top) return;
  BeginUntextured(d, Translucent({colour}));
  GuiBatchDraw(d, D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColourVertex));
  EndUntextured(d);
}

namespace {
// A box of whole pixels (centres, inclusive) in one colour.
struct PixelBox {
  float x0, y0, x1, y1;
  DWORD c;
};

// The pixels a one-pixel line strip through (l, t), (l, b - 1),
// (r - 1, b - 1), (r - 1, t) and back to (l, t) covers, as boxes: columns l
// and r - 1, rows t and b - 1, each pixel once but the first corner, which
// the strip's closing pixel draws twice. Only for rectangles at least 2 x 2.
int OutlineBoxes(int l, int t, int r, int b, DWORD c, PixelBox* out) {
  const float fl = (float)l, ft = (float)t, rr = (float)(r - 1), bb = (float)(b - 1);
  const PixelBox boxes[] = {
      {fl, ft, fl, bb, c},          // left column
      {fl + 1, bb, rr, bb, c},      // bottom row
      {rr, ft, rr, bb - 1, c},      // right column
      {fl + 1, ft, rr - 1, ft, c},  // top row
      {fl, ft, fl, ft, c},          // the closing pixel
  };
  int n = 0;
  // Drops boxes that have run empty. For a 2 x 2 rectangle the top row would run from column 1 to
  // column 0, so four boxes remain. `out` needs room for five.
  for (const PixelBox& q : boxes)
    if (q.x0 <= q.x1 && q.y0 <= q.y1) out[n++] = q;
  return n;
}

// Two triangles for each box, in order, into `v`; the vertex count.
int BoxTriangles(const PixelBox* boxes, int count, ColourVertex* v) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const PixelBox& q = boxes[i];
    // Widens the inclusive centres to pixel edges: a box from 5 to 5 spans 4.5 to 5.5, one pixel.
    const float x0 = q.x0 - 0.5f, y0 = q.y0 - 0.5f, x1 = q.x1 + 0.5f, y1 = q.y1 + 0.5f;
    const ColourVertex a{x0, y0, 0.5f, 0.5f, q.c}, bq{x1, y0, 0.5f, 0.5f, q.c}, c{x0, y1, 0.5f, 0.5f, q.c},
        e{x1, y1, 0.5f, 0.5f, q.c};
    // Six vertices a box, as two triangles sharing a diagonal; `v` must have room for them.
    for (const ColourVertex& p : {a, bq, c, bq, e, c}) v[n++] = p;
  }
  return n;
}
}  // namespace

void DrawRectOutline(int left, int top, int right, int bottom, DWORD colour) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  if (right - left >= 2 && bottom - top >= 2) {
    // As pixel quads, so that it joins the GUI's held draws.
    PixelBox boxes[5];
    ColourVertex v[std::size(boxes) * 6];
    const int n = BoxTriangles(boxes, OutlineBoxes(left, top, right, bottom, colour, boxes), v);
    BeginUntextured(d, true);
    GuiBatchDraw(d, D3DPT_TRIANGLELIST, (UINT)(n / 3), v, sizeof(ColourVertex));
    EndUntextured(d);
    return;
  }
  // Thinner rectangles stay a line strip, drawn directly instead of through the batch. Lines run
  // through pixel centres, so there is no half-pixel shift, and right and bottom step back by one.
  const float l = (float)left, t = (float)top, r = (float)(right - 1), b = (float)(bottom - 1);
  const ColourVertex v[5] = {{l, t, 0.5f, 0.5f, colour}, {l, b, 0.5f, 0.5f, colour}, {r, b, 0.5f, 0.5f, colour},
                             {r, t, 0.5f, 0.5f, colour}, {l, t, 0.5f, 0.5f, colour}};
  BeginUntextured(d, true);
  d->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, v, sizeof(ColourVertex));
  EndUntextured(d);
}

namespace {
// The digits in the colour names are x then y: c10 is top right, c01 bottom left.
void GradientRect(float x, float y, float w, float h, DWORD c00, DWORD c10, DWORD c01, DWORD c11) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  x -= 0.5f;
  y -= 0.5f;
  const ColourVertex v[4] = {{x, y, 0.5f, 0.5f, c00}, {x + w, y, 0.5f, 0.5f, c10}, {x, y + h, 0.5f, 0.5f, c01},
                             {x + w, y + h, 0.5f, 0.5f, c11}};
  if (Invisible({c00, c10, c01, c11}) || w <= 0 || h <= 0) return;
  BeginUntextured(d, Translucent({c00, c10, c01, c11}));
  GuiBatchDraw(d, D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColourVertex));
  EndUntextured(d);
  // Blending is left off after a drawn gradient, whereas DrawFilledRect leaves it as its colour
  // needed it.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
}  // namespace

void DrawColouredStrip(const float* xy, const DWORD* colours, int count) {
  IDirect3DDevice9* d = RenderDevice();
  // A strip of n points makes n - 2 triangles, so fewer than three draw nothing. `xy` holds two
  // floats for each point.
  if (!d || count < 3) return;
  std::vector<ColourVertex> v(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) v[i] = {xy[2 * i] - 0.5f, xy[2 * i + 1] - 0.5f, 0.5f, 0.5f, colours[i]};
  BeginUntextured(d, true);
  GuiBatchDraw(d, D3DPT_TRIANGLESTRIP, static_cast<UINT>(count - 2), v.data(), sizeof(ColourVertex));
  EndUntextured(d);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void DrawGradientRect(float x, float y, float w, float h, DWORD topColour, DWORD bottomColour) {
  GradientRect(x, y, w, h, topColour, topColour, bottomColour, bottomColour);
}

void DrawHorizontalGradientRect(float x, float y, float w, float h, DWORD leftColour, DWORD rightColour) {
  GradientRect(x, y, w, h, leftColour, rightColour, leftColour, rightColour);
}

void DrawSkinBevel(float x, float y, float w, float h, int cx, int cy, int, int) {
  // The far edges are rounded themselves, not the size, so panels sharing an edge meet without a
  // gap: x = 10.4 and w = 5.2 give 10 and 16.
  const int l = (int)(x + 0.5f), t = (int)(y + 0.5f), r = (int)(x + w + 0.5f), b = (int)(y + h + 0.5f);
  // The cell numbers no longer pick a picture; cell (9, 1) selects the faint look, with the three
  // colours at alpha 0x88. The last two parameters are not used.
  const bool faint = cx == 9 && cy == 1;
  auto colour = [&](int i) { return faint ? WithAlpha(GetSkinColour(i), 0x88) : GetSkinColour(i); };
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  // OutlineBoxes needs at least 2 x 2 pixels, so smaller bevels are drawn piece by piece.
  if (r - l < 2 || b - t < 2) {
    DrawFilledRect(l, t, r, b, colour(30));
    DrawRectOutline(l, t, r, b, colour(31));
    DrawFilledRect(l, t, r, t + 1, colour(32));
    return;
  }
  // Every panel has one: fill, outline and top line go as one list of
  // pixel-aligned quads, in that order.
  const DWORD fill = colour(30), line = colour(31), top = colour(32);
  // One fill, up to five outline boxes and one top line make seven.
  PixelBox boxes[7];
  int count = 0;
  boxes[count++] = {(float)l, (float)t, (float)(r - 1), (float)(b - 1), fill};
  count += OutlineBoxes(l, t, r, b, line, boxes + count);
  // Comes last so that it lies over the outline's top row, corners included.
  boxes[count++] = {(float)l, (float)t, (float)(r - 1), (float)t, top};
  ColourVertex v[std::size(boxes) * 6];
  const int n = BoxTriangles(boxes, count, v);
  // The list shares one blend state, so one translucent colour turns blending on for the whole
  // bevel.
  BeginUntextured(d, Translucent({fill, line, top}));
  GuiBatchDraw(d, D3DPT_TRIANGLELIST, (UINT)(n / 3), v, sizeof(ColourVertex));
  EndUntextured(d);
}

void DrawTexturedRect(IDirect3DTexture9* texture, float x, float y, float w, float h, float u, float v, float du,
                      float dv) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  // Wraps coordinates outside 0 to 1 and magnifies with hard texel edges. Blending is off, so the
  // picture's alpha does not make it see-through.
  BeginTextured(d, texture, false, true);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  TexturedQuad(d, x, y, w, h, u, v, du, dv, 0.5f);
  EndTextured(d);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

void DrawTexturedRectAlt(IDirect3DTexture9* texture, float x, float y, float w, float h, float u, float v, float du,
                         float dv) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  BeginTextured(d, texture, false, true);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  // At depth 1.0 this test passes where the stored depth is nearer than the far plane, so the
  // picture shows on pixels something has been drawn to with depth writes, given a buffer cleared
  // to 1.0.
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  TexturedQuad(d, x, y, w, h, u, v, du, dv, 1.0f);
  // Back to the usual comparison, which later depth-tested drawing relies on.
  d->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  EndTextured(d);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}

// Fills a square with the plain colour, without a texture. Blending is off, so the colour's alpha
// does not thin it.
void DrawTexturedSquare(float x, float y, float side, DWORD colour) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  x -= 0.5f;
  y -= 0.5f;
  const ColourVertex v[4] = {{x, y, 0.5f, 0.5f, colour}, {x + side, y, 0.5f, 0.5f, colour},
                             {x, y + side, 0.5f, 0.5f, colour}, {x + side, y + side, 0.5f, 0.5f, colour}};
  BeginUntextured(d, false);
  GuiBatchDraw(d, D3DPT_TRIANGLESTRIP, 2, v, sizeof(ColourVertex));
  EndUntextured(d);
}

void DrawSkinLabel(const char* text, DWORD colour, float x, float y) { DrawGuiText(x, y, colour, text); }

// The width and height are not used; y is the middle of the text line, less one pixel.
void DrawTextPanel(const char* text, DWORD colour, float x, float y, float, float) {
  DrawGuiText(x + 5, y - 1, colour, text);
}

void DrawLabelledBox(const char* text, DWORD colour, float x, float y, float w, float h) {
  // The box has a fixed translucent black; `colour` applies to the text alone.
  DrawGradientRect(x, y, w, h, 0x44000000, 0x44000000);
  DrawGuiText(x + 5, y - 1 + h / 2, colour, text);
}

// Adds half a line height as margin and drops the fraction: text 50 wide with a line height of 15
// gives 57.
int GuiToolTipBoxWidth(const char* text) { return (int)(MeasureGuiText(text) + GetGuiTextHeight() / 2); }

// The box is sized from the text, so the width and height passed in are ignored.
void DrawGuiToolTipBox(const char* text, float x, float y, float, float) {
  const float lh = GetGuiTextHeight();
  const float w = (float)GuiToolTipBoxWidth(text);
  DrawGradientRect(x, y, w, lh, GetSkinColour(11), GetSkinColour(11));
  // The middle is cut to a whole pixel, so an odd line height does not put the text between two
  // rows.
  const float tx = x + 1, ty = (float)(int)(y - 1 + lh / 2);
  const DWORD outline = GetSkinColour(14);
  // Four copies moved diagonally by one pixel form the outline; the text itself must come last to
  // lie on top.
  DrawGuiText(tx + 1, ty + 1, outline, text);
  DrawGuiText(tx - 1, ty + 1, outline, text);
  DrawGuiText(tx - 1, ty - 1, outline, text);
  DrawGuiText(tx + 1, ty - 1, outline, text);
  DrawGuiText(tx, ty, GetSkinColour(13), text);
}

void DrawCaptionBar(const char* text, float x, float y) {
  // The shadow, one pixel right and down, goes first so that the caption covers it.
  DrawGuiText(x + 1, y + 1, GetSkinColour(3), text);
  DrawGuiText(x, y, GetSkinColour(2), text);
}
