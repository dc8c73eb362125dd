/*
 * Sets Direct3D 9 stage, sampler and render states for drawing with image, light and bump
 * textures. The setters fetch the device themselves and do nothing without one. States stay on the
 * device until changed, and a setter touches only those it names: SetLightStage, SetClampedStage
 * and the light stage of SetBumpLightStages leave the blend operations alone, while the modulate
 * and specular-add setters change just those. A stage therefore often needs two calls, and
 * ResetTextureStages gives a known start.
 */
#include "meshitems/TextureStages.h"

#include <cmath>

#include "platform/d3d9/d3d9.h"
#include "render/BumpStage.h"
#include "render/RenderDevice.h"

namespace {

void ColourOp(IDirect3DDevice9* d, DWORD stage, DWORD op, DWORD a, DWORD b) {
  d->SetTextureStageState(stage, D3DTSS_COLOROP, op);
  d->SetTextureStageState(stage, D3DTSS_COLORARG1, a);
  d->SetTextureStageState(stage, D3DTSS_COLORARG2, b);
}

void AlphaOp(IDirect3DDevice9* d, DWORD stage, DWORD op, DWORD a, DWORD b) {
  d->SetTextureStageState(stage, D3DTSS_ALPHAOP, op);
  d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, a);
  d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, b);
}

void Address(IDirect3DDevice9* d, DWORD stage, DWORD u, DWORD v) {
  d->SetSamplerState(stage, D3DSAMP_ADDRESSU, u);
  d->SetSamplerState(stage, D3DSAMP_ADDRESSV, v);
}

// WRAP0 to WRAP7 have consecutive values, so the sum holds for stages 0 to 7; WRAP8 and up are
// numbered elsewhere.
D3DRENDERSTATETYPE WrapState(DWORD stage) { return D3DRENDERSTATETYPE(D3DRS_WRAP0 + stage); }

void ImageStage(DWORD stage, IDirect3DBaseTexture9* texture, bool mirrorU, DWORD secondArgument) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  d->SetTexture(stage, texture);
  d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 1);
  Address(d, stage, mirrorU ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  // The value 3 sets the wrap bits of both u and v, so interpolation takes the shorter way over
  // the seam: from 0.9 to 0.1 it passes 1.0 instead of running back through 0.5. WRAP1 belongs to
  // coordinate set 1, which this stage reads.
  d->SetRenderState(D3DRS_WRAP1, 3);
  d->SetRenderState(D3DRS_WRAP0, 3);
  d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  ColourOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, secondArgument);
  AlphaOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
}

}  // namespace

// Scales normal components from -1..1 by 0.5 and adds 0.5, giving 0..1; z is dropped. At angle 0,
// unmirrored, the normal (0, 1, 0) lands at (0.5, 0), the top edge. Mirroring negates both cosine
// entries, which equals using pi minus the angle.
D3DXMATRIX* MakeLightTextureMatrix(D3DXMATRIX* out, bool mirrored, float angle) {
  const float c = 0.5f * std::cos(angle), s = 0.5f * std::sin(angle);
  out->m[0][0] = mirrored ? -c : c;
  out->m[0][1] = s;
  out->m[1][0] = s;
  out->m[1][1] = mirrored ? c : -c;
  out->m[2][0] = out->m[2][1] = 0;
  out->m[3][0] = out->m[3][1] = 0.5f;
  return out;
}

D3DXMATRIX* MakeTextureRectMatrix(D3DXMATRIX* out, const float& uMin, const float& vMin, const float& uMax,
                                  const float& vMax) {
  out->m[0][0] = uMax - uMin;
  out->m[1][1] = vMax - vMin;
  // The offset sits in the third row because Direct3D extends a two-part coordinate with 1 in
  // third place. With uMin 0.25 and uMax 0.75, u = 1 becomes 0.5 + 0.25 = 0.75. Entries outside
  // the first two columns stay as the caller left them.
  out->m[2][0] = uMin;
  out->m[2][1] = vMin;
  out->m[0][1] = out->m[1][0] = out->m[3][0] = out->m[3][1] = 0;
  return out;
}

void SetLightStage(DWORD stage, IDirect3DBaseTexture9* texture, const D3DXMATRIX& matrix) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  d->SetTexture(stage, texture);
  // Normals at the outline reach the texture's border; clamping keeps filtering from blending in
  // the opposite edge.
  Address(d, stage, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, stage | D3DTSS_TCI_CAMERASPACENORMAL);
  d->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &matrix);
  // Passes on two transformed components, the u and v that the light matrix produces.
  d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
}

void SetImageStage(DWORD stage, IDirect3DBaseTexture9* texture, bool mirrorU) {
  ImageStage(stage, texture, mirrorU, D3DTA_CURRENT);
}

void SetImageSpecularStage(DWORD stage, IDirect3DBaseTexture9* texture, bool mirrorU) {
  // Multiplies the image by the specular colour instead of the previous stage's colour; alpha
  // still continues from the previous stage.
  ImageStage(stage, texture, mirrorU, D3DTA_SPECULAR);
}

void SetModulateStage(DWORD stage) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  ColourOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
  AlphaOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
}

// Stages from stageCount up keep their settings, as do the bound textures and address modes. The
// render states after the loop are set even for a count of 0.
void ResetTextureStages(DWORD stageCount) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  for (DWORD i = 0; i < stageCount; ++i) {
    d->SetTextureStageState(i, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(i, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetRenderState(WrapState(i), 0);
    d->SetTextureStageState(i, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(i, D3DTSS_TEXCOORDINDEX, i);
  }
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_ZENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
}

void SetTextureStage(DWORD stage, IDirect3DBaseTexture9* texture) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  d->SetTexture(stage, texture);
  d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0);
  // Uses the diffuse colour, not the current one, so results of earlier stages do not enter this
  // stage.
  ColourOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  AlphaOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  Address(d, stage, D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  d->SetRenderState(WrapState(stage), 0);
  d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

void SetClampedStage(DWORD stage, IDirect3DBaseTexture9* texture) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  d->SetTexture(stage, texture);
  Address(d, stage, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  // Reads the third coordinate set, so the vertices must carry one.
  d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 2);
  d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
}

void SetSpecularAddStage(DWORD stage) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  // current + texture x specular
  ColourOp(d, stage, D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_SPECULAR);
  // The addend of MULTIPLYADD is argument 0, which ColourOp does not set.
  d->SetTextureStageState(stage, D3DTSS_COLORARG0, D3DTA_CURRENT);
  AlphaOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
}

void SetSpecularModulateStage(DWORD stage) {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  ColourOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_SPECULAR);
  AlphaOp(d, stage, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT);
}

void SetBumpLightStages(DWORD stage, IDirect3DBaseTexture9* lightTexture, IDirect3DBaseTexture9* bumpTexture,
                        const D3DXMATRIX& matrix, bool mirrorU, const CVec3& lightDirection, bool invert,
                        float strength) {
  IDirect3DDevice9* d = RenderDevice();
  // The bump image needs the stage before the light stage. For stage 0 the unsigned subtraction
  // below would wrap to a huge number.
  if (!d || stage < 1) return;
  const DWORD bump = stage - 1;
  // Bump environment mapping shifts the coordinates of the stage that follows it, so the two
  // stages must be neighbours in this order.
  GetBumpStageState().SetupBumpEnvMapStage(bump, bumpTexture, lightDirection, invert, strength);
  Address(d, bump, mirrorU ? D3DTADDRESS_MIRROR : D3DTADDRESS_WRAP, D3DTADDRESS_WRAP);
  d->SetTextureStageState(bump, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  d->SetRenderState(WrapState(bump), 3);
  d->SetRenderState(D3DRS_WRAP1, 3);
  d->SetTexture(stage, lightTexture);
  Address(d, stage, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, 0 | D3DTSS_TCI_CAMERASPACENORMAL);
  d->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + stage), &matrix);
  d->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
}

void DisableLighting() {
  IDirect3DDevice9* d = RenderDevice();
  if (!d) return;
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
}
