/*
 * Maps icon numbers to cells of a 4096-pixel square texture and draws them as textured quads.
 * BuildIconRecords must run before anything is drawn, since the shared cell table holds zeros
 * until then. The draw functions refuse a number outside the table, note the icon in the drawn log
 * if there is one, set the 2D state, bind the atlas, hand four vertices to the batch and unbind
 * the texture. Colour comes from the immediate-mode current colour.
 */
#include "gui/IconAtlas.h"

#include "gui/DrawnLog.h"
#include "gui/GuiBatch.h"
#include "gui/GuiRenderer.h"
#include "platform/d3d9/d3d9.h"
#include "render/ImmediateDraw.h"
#include "render/RenderDevice.h"

namespace {

IconCell g_cells[kIconCount];

}  // namespace

void BuildIconRecords() {
  for (int i = 0; i < kIconCount; ++i) {
    IconCell& c = g_cells[i];
    c.x0 = (i % 32) * 128;
    c.y0 = (i / 32) * 128;
    c.x1 = c.x0 + 128;
    c.y1 = c.y0 + 128;
    // Cell 33 starts at pixel 128, 128: tu0 is 0.03125, while tv0 is 0.96875 and tv1 is 0.9375,
    // because v runs upward and the top edge gets the larger value.
    c.tu0 = c.x0 / 4096.0f;
    c.tv0 = 1.0f - c.y0 / 4096.0f;
    c.tu1 = c.x1 / 4096.0f;
    c.tv1 = 1.0f - c.y1 / 4096.0f;
    c.width = c.height = 128.0f;
  }
}

// A number out of range answers cell 0, so the reference is valid for every n; DrawIconFromAtlas
// and DrawIconShaded test n themselves and draw nothing.
const IconCell& GetIconCell(int n) { return g_cells[n < 0 || n >= kIconCount ? 0 : n]; }

void GetIconSize(int n, float* width, float* height) {
  *width = GetIconCell(n).width;
  *height = GetIconCell(n).height;
}

void SetupGui2DState() {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  // Alpha is multiplied too, so the alpha of the current colour fades the whole icon.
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

void EmitIconQuad(int n, float x, float y, float w, float h) {
  const IconCell& c = GetIconCell(n);
  ImmTexCoord2f(c.tu0, c.tv0);
  ImmVertex2f(x, y);
  ImmTexCoord2f(c.tu1, c.tv0);
  ImmVertex2f(x + w, y);
  ImmTexCoord2f(c.tu1, c.tv1);
  ImmVertex2f(x + w, y + h);
  ImmTexCoord2f(c.tu0, c.tv1);
  ImmVertex2f(x, y + h);
}

void DrawIcon(int n, float x, float y, float w, float h) { DrawIconFromAtlas(GetGuiAtlasTexture(1), n, x, y, w, h); }

void DrawIconFromAtlas(int atlas, int n, float x, float y, float w, float h) {
  if (n < 0 || n >= kIconCount) return;
  if (std::vector<DrawnItem>* log = DrawnLog()) log->push_back(DrawnItem{"", n, x, y, x + w, y + h});
  SetupGui2DState();
  ImmBindTexture(0, atlas);
  ImmBegin(kImmQuads);
  EmitIconQuad(n, x, y, w, h);
  GuiBatchImmediateQuads();
  ImmBindTexture(0, -1);
}

void DrawIconNatural(int n, float x, float y) { DrawIconFromAtlas(GetFullIconAtlasTexture(), n, x, y, 128.0f, 128.0f); }

void DrawIconShaded(int n, float x, float y, float w, float h, DWORD bottom) {
  if (n < 0 || n >= kIconCount) return;
  if (std::vector<DrawnItem>* log = DrawnLog()) log->push_back(DrawnItem{"", n, x, y, x + w, y + h});
  const IconCell& c = GetIconCell(n);
  // Kept because the current colour is changed between the upper and lower vertices and has to be
  // put back for the caller.
  const DWORD top = ImmGetColour();
  SetupGui2DState();
  ImmBindTexture(0, GetGuiAtlasTexture(1));
  ImmBegin(kImmQuads);
  ImmTexCoord2f(c.tu0, c.tv0);
  ImmVertex2f(x, y);
  ImmTexCoord2f(c.tu1, c.tv0);
  ImmVertex2f(x + w, y);
  ImmColour(bottom);
  ImmTexCoord2f(c.tu1, c.tv1);
  ImmVertex2f(x + w, y + h);
  ImmTexCoord2f(c.tu0, c.tv1);
  ImmVertex2f(x, y + h);
  GuiBatchImmediateQuads();
  ImmColour(top);
  ImmBindTexture(0, -1);
}
