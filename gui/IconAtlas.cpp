#include "gui/IconAtlas.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "foundation/Bmp24Image.h"
#include "foundation/PngFileReader.h"
#include "platform/d3d9/d3d9.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/ImmediateDraw.h"
#include "render/RenderDevice.h"

namespace {

int g_iconTexture = -1;
int g_browserCursor = 0;

const std::array<IconCell, kIconCellCount>& Cells() {
  static const std::array<IconCell, kIconCellCount> cells = [] {
    std::array<IconCell, kIconCellCount> c{};
    for (int i = 0; i < kIconCellCount; ++i) {
      IconCell& r = c[i];
      r.x0 = (i % kIconCellsPerRow) * kIconCellPixels;
      r.y0 = (i / kIconCellsPerRow) * kIconCellPixels;
      r.x1 = r.x0 + kIconCellPixels;
      r.y1 = r.y0 + kIconCellPixels;
      r.tu0 = float(r.x0) / kIconAtlasPixels;
      r.tv0 = 1.0f - float(r.y0) / kIconAtlasPixels;
      r.tu1 = float(r.x1) / kIconAtlasPixels;
      r.tv1 = 1.0f - float(r.y1) / kIconAtlasPixels;
      r.width = r.height = float(kIconCellPixels);
    }
    return c;
  }();
  return cells;
}

void ReportAtlasProblem(const char* fileName, const char* what) {
  std::string text = std::string("The icon file \"") + fileName + "\" " + what + "; the icons stay as they were.";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONWARNING);
}

}  // namespace

const IconCell& GetIconCell(int n) { return Cells()[n]; }

int FindIconByName(const char* name) {
  for (int i = 0; i < kIconCellCount; ++i)
    if (std::strcmp(IconNameTable[i], name) == 0) return i;
  return -1;
}

const char* GetIconName(int n) { return n >= 0 && n < kIconCellCount ? IconNameTable[n] : nullptr; }

D3DXVECTOR2 GetIconSize(int n) { return D3DXVECTOR2(Cells()[n].width, Cells()[n].height); }

void SetIconAtlasTexture(int textureIndex) { g_iconTexture = textureIndex; }
int GetIconAtlasTexture() { return g_iconTexture; }

void SetupGui2DState() {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  d->SetPixelShader(nullptr);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

void EmitIconQuad(int n, const D3DXVECTOR2& p, const D3DXVECTOR2& s) {
  const IconCell& c = Cells()[n];
  ImmTexCoord2f(c.tu0, c.tv0);
  ImmVertex2f(p.x, p.y);
  ImmTexCoord2f(c.tu1, c.tv0);
  ImmVertex2f(p.x + s.x, p.y);
  ImmTexCoord2f(c.tu1, c.tv1);
  ImmVertex2f(p.x + s.x, p.y + s.y);
  ImmTexCoord2f(c.tu0, c.tv1);
  ImmVertex2f(p.x, p.y + s.y);
}

void DrawIcon(int n, const D3DXVECTOR2& position, const D3DXVECTOR2& size) {
  SetupGui2DState();
  ImmBindTexture(0, g_iconTexture);
  ImmBegin(kImmQuads);
  EmitIconQuad(n, position, size);
  ImmEnd();
  ImmBindTexture(0, -1);
}

void DrawIconNatural(int n, const D3DXVECTOR2& position) { DrawIcon(n, position, GetIconSize(n)); }

void DrawIconShaded(int n, const D3DXVECTOR2& p, const D3DXVECTOR2& s, DWORD bottomColour) {
  const IconCell& c = Cells()[n];
  const DWORD topColour = ImmGetColour();
  SetupGui2DState();
  ImmBindTexture(0, g_iconTexture);
  ImmBegin(kImmQuads);
  ImmTexCoord2f(c.tu0, c.tv0);
  ImmVertex2f(p.x, p.y);
  ImmTexCoord2f(c.tu1, c.tv0);
  ImmVertex2f(p.x + s.x, p.y);
  ImmColour(bottomColour);
  ImmTexCoord2f(c.tu1, c.tv1);
  ImmVertex2f(p.x + s.x, p.y + s.y);
  ImmTexCoord2f(c.tu0, c.tv1);
  ImmVertex2f(p.x, p.y + s.y);
  ImmEnd();
  ImmBindTexture(0, -1);
  ImmColour(topColour);
}

SkinCellTexRect GetSkinCellTexRect(int column, int row, float cellW, float cellH, float r) {
  return {(column * cellW - 0.25f) * r, (row * cellH - 0.25f) * r, (cellW - 0.5f) * r, (cellH - 0.5f) * r};
}

bool CheckIconAtlasSize(const char* fileName, int width, int height) {
  if (width > 0 && width == height && width % kIconCellsPerRow == 0) return true;
  char what[96];
  std::snprintf(what, sizeof what, "is %d x %d pixels, not a square of 32 x 32 cells", width, height);
  ReportAtlasProblem(fileName, what);
  return false;
}

bool ReadIconAtlas(const char* fileName, std::vector<BYTE>* pixels, int* width) {
  FILE* file = NativeFOpen(fileName, "rb");
  if (!file) {
    ReportAtlasProblem(fileName, "cannot be opened");
    return false;
  }
  DWORD w = 0, h = 0;
  int channels = 0;
  DWORD rowBytes = 0;
  BYTE* image = nullptr;
  if (PngFileReader::Init(file, &w, &h) == 0) image = PngFileReader::ReadImage(0.0, &channels, &rowBytes);
  PngFileReader::Cleanup(false);
  std::fclose(file);
  if (!image) {
    ReportAtlasProblem(fileName, "is damaged or not a PNG image");
    return false;
  }
  if (!CheckIconAtlasSize(fileName, int(w), int(h))) {
    std::free(image);
    return false;
  }
  std::vector<BYTE> out(size_t(w) * h * 4);
  for (DWORD y = 0; y < h; ++y) {
    const BYTE* s = image + size_t(h - 1 - y) * rowBytes;  // bottom row first
    BYTE* d = &out[size_t(y) * w * 4];
    for (DWORD x = 0; x < w; ++x, s += channels, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = channels == 4 ? s[3] : 255;
    }
  }
  std::free(image);
  *pixels = std::move(out);
  *width = int(w);
  return true;
}

void DrawIconBrowser() {
  IDirect3DDevice9* d = RenderDevice();
  SetupGui2DState();
  // The ground is the vertex colour alone.
  if (d) d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  if (d) d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  const DWORD colour = ImmGetColour();
  ImmBindTexture(0, -1);
  ImmColour(0xFF444444);
  ImmBegin(kImmQuads);
  ImmVertex2f(200, 50);
  ImmVertex2f(1200, 50);
  ImmVertex2f(1200, 1050);
  ImmVertex2f(200, 1050);
  ImmEnd();
  ImmColour(colour);
  for (int tries = 0; tries < kIconCellCount && !*IconNameTable[g_browserCursor]; ++tries)
    g_browserCursor = (g_browserCursor + 1) % kIconCellCount;
  const float sizes[7] = {8, 12, 16, 32, 128, 192, 256};
  const D3DXVECTOR2 corners[7] = {{210, 110}, {220, 120}, {230, 130}, {250, 150},
                                  {300, 200}, {400, 300}, {500, 400}};
  for (int k = 0; k < 7; ++k) DrawIcon(g_browserCursor, corners[k], D3DXVECTOR2(sizes[k], sizes[k]));
  g_browserCursor = (g_browserCursor + 1) % kIconCellCount;
}

bool DumpIcons(const BYTE* pixels, int width) {
  if (std::strcmp(IconNameTable[kIconCellCount], "END_ICONS") != 0 || !pixels || width < kIconCellsPerRow) return false;
  const int cell = width / kIconCellsPerRow;
  std::error_code error;
  std::filesystem::create_directories("Out/IconDump", error);
  std::vector<BYTE> image(size_t(cell) * cell * 3);
  bool ok = true;
  for (int i = 0; i < kIconCellCount; ++i) {
    if (!*IconNameTable[i]) continue;
    const int column = i % kIconCellsPerRow, rowFromBottom = kIconCellsPerRow - 1 - i / kIconCellsPerRow;
    for (int y = 0; y < cell; ++y)
      for (int x = 0; x < cell; ++x) {
        const BYTE* s = pixels + (size_t(rowFromBottom * cell + y) * width + column * cell + x) * 4;
        const int a = s[3];
        BYTE* d = &image[(size_t(y) * cell + x) * 3];
        d[0] = BYTE(std::max((255 - a) / 2, s[0] * a / 256));
        d[1] = BYTE(std::max((255 - a) / 4, s[1] * a / 256));
        d[2] = BYTE(s[2] * a / 256);
      }
    const std::string name = std::string("Out/IconDump/") + IconNameTable[i] + ".BMP";
    ok = WriteBmpFile(name.c_str(), image.data(), cell * 3, cell, cell, 3, false) && ok;
  }
  return ok;
}
