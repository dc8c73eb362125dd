/*
 * Collects guide lines in fixed arrays and draws them from memory with fixed-function states.
 * AddLitLine appends two vertices for each line, DrawLit and DrawPlain send the lists to the
 * device without emptying them, and Clear starts the next collection. The lists are shared by the
 * whole program, so a line added anywhere appears in each view drawn before the next Clear.
 */
#include "render/CLineBatch.h"

#include "foundation/VecMath.h"
#include "platform/d3d9/d3d9.h"
#include "render/CameraVectors.h"
#include "render/RenderDevice.h"

namespace {

struct SLineLists {
  LitLineVertex lit[CLineBatch::kMaxVertices];
  int litCount = 0;
  OverlayVertex plain[CLineBatch::kMaxVertices];
  int plainCount = 0;
  LitLineVertex litPoints[CLineBatch::kMaxVertices];
  int litPointCount = 0;
};

// The arrays are static because they live as long as the program; only entries below each count
// are valid.
SLineLists& Lists() {
  static SLineLists lists;
  return lists;
}

void DisableStages(IDirect3DDevice9* device) {
  for (DWORD stage = 0; stage < 2; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  }
}

// Blended lines over everything, in a vertex format of positions and colours.
void SetGuideLineStates(IDirect3DDevice9* device, DWORD fvf, DWORD cullMode) {
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  // Together with the reference of 1 this drops pixels whose alpha is 0 or 1 out of 255, which
  // would hardly show.
  device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  device->SetRenderState(D3DRS_ALPHAREF, 1);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetFVF(fvf);
  device->SetRenderState(D3DRS_CULLMODE, cullMode);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
}

}  // namespace

void CLineBatch::AddLitLine(const CVec3& from, const CVec3& to, const CVec3& normalFrom, const CVec3& normalTo,
                            DWORD colourFrom, DWORD colourTo) {
  const CVec3 a = OverlayPosition(from), b = OverlayPosition(to);
  SLineLists& l = Lists();
  // A line that does not fit is dropped whole. Storing one end alone would pair every later vertex
  // with the wrong partner.
  if (l.litCount + 2 > kMaxVertices) return;
  l.lit[l.litCount++] = LitLineVertex{a.x, a.y, a.z, normalFrom.x, normalFrom.y, normalFrom.z, colourFrom};
  l.lit[l.litCount++] = LitLineVertex{b.x, b.y, b.z, normalTo.x, normalTo.y, normalTo.z, colourTo};
}

void CLineBatch::DrawLit() {
  IDirect3DDevice9* device = RenderDevice();
  if (!device) return;
  SLineLists& l = Lists();

  // A light along the view direction made perpendicular to up. Lighting is
  // off below; the light stays as device state for later fixed-function
  // drawing.
  const SCameraVectors& camera = GetCameraVectors();
  CVec3 up = camera.up, side = camera.side;
  up.Normalise();
  side.Normalise();
  CVec3 direction = Cross(up, side);
  direction.Normalise();
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {2, 2, 2, 1};
  light.Specular = {1, 1, 1, 0};
  light.Direction = direction;
  light.Range = 1;
  light.Attenuation0 = 1;
  device->SetLight(0, &light);
  device->LightEnable(0, TRUE);
  device->LightEnable(1, FALSE);
  device->SetRenderState(D3DRS_AMBIENT, 0);

  SetGuideLineStates(device, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  // Render states take a DWORD, so the size is passed as the bit pattern of the float, not as the
  // integer 4.
  device->SetRenderState(D3DRS_POINTSIZE, FloatBits(4.0f));
  device->SetRenderState(D3DRS_LIGHTING, FALSE);

  // The first pass ignores depth, so hidden lines show faintly; the second tests depth and blends
  // the visible parts again. At alpha 0.5 a hidden part covers 0.5 of the background and a visible
  // one 1 - 0.5 * 0.5 = 0.75.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) device->SetRenderState(D3DRS_ZENABLE, TRUE);
    if (l.litCount >= 2) device->DrawPrimitiveUP(D3DPT_LINELIST, l.litCount / 2, l.lit, sizeof(LitLineVertex));
    if (l.litPointCount > 0)
      device->DrawPrimitiveUP(D3DPT_POINTLIST, l.litPointCount, l.litPoints, sizeof(LitLineVertex));
  }

  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  DisableStages(device);
}

void CLineBatch::DrawPlain() {
  IDirect3DDevice9* device = RenderDevice();
  if (!device) return;
  SLineLists& l = Lists();
  device->SetRenderState(D3DRS_LIGHTING, FALSE);
  // With the texture stages off, the vertex colours reach the pixels without a texture left over
  // from earlier drawing.
  DisableStages(device);
  SetGuideLineStates(device, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DCULL_NONE);
  if (l.plainCount >= 2) device->DrawPrimitiveUP(D3DPT_LINELIST, l.plainCount / 2, l.plain, sizeof(OverlayVertex));
}

// Only the counts go back to 0; old vertices stay in the arrays until new ones overwrite them.
void CLineBatch::Clear() {
  SLineLists& l = Lists();
  l.litCount = l.plainCount = l.litPointCount = 0;
}

int CLineBatch::LitVertexCount() { return Lists().litCount; }
// Points into the static array, so it stays valid, but only the first LitVertexCount entries
// belong to the current lines.
const LitLineVertex* CLineBatch::LitVertices() { return Lists().lit; }
