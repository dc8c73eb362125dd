/*
 * Marks selected items in the stencil buffer while they are drawn, then turns the marks into a
 * coloured rim with full-view quads. A frame calls CanDraw, then ClearMarks, then BeginMarking and
 * EndMarking around the items' draws, and finally Draw. Draw goes from stencil to the marks
 * texture, from there to the spread texture, and from that to the caller's target. The stencil
 * must therefore stay untouched between marking and Draw.
 */
#include "render/CSelectionOutline.h"

#include <memory>
#include <mutex>

#include "app/CEditItem.h"
#include "platform/d3dx9/d3dx9.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"

namespace {

CSelectionOutline* g_outline = nullptr;

void SetState(D3DRENDERSTATETYPE state, DWORD value) { g_pDevice->SetRenderState(state, value); }

// The viewport's quad, its corners past the edges so that the pixel-centre
// shift leaves no row or column out.
void DrawViewQuad(ID3DXEffect* effect, const char* technique) {
  // Four corners in strip order make the two triangles of the quad.
  static const float corners[4][3] = {{-2, -2, 0}, {-2, 2, 0}, {2, -2, 0}, {2, 2, 0}};
  effect->SetTechnique(technique);
  UINT passes = 0;
  if (FAILED(effect->Begin(&passes, 0))) return;
  // Only the first pass is drawn, whatever count Begin reports, so the outline techniques must do
  // their work in one pass.
  effect->BeginPass(0);
  g_pDevice->SetFVF(D3DFVF_XYZ);
  g_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, corners, sizeof corners[0]);
  effect->EndPass();
  effect->End();
}

void SetColour(ID3DXEffect* effect, const char* name, float r, float g, float b, float a) {
  const D3DXVECTOR4 v(r, g, b, a);
  effect->SetVector(name, &v);
}

}  // namespace

CSelectionOutline::CSelectionOutline() { g_outline = this; }

CSelectionOutline::~CSelectionOutline() {
  ReleaseResources();
  // A newer instance may have taken the pointer over, so only the registered one clears it.
  if (g_outline == this) g_outline = nullptr;
}

CSelectionOutline* GetSelectionOutline() {
  static std::once_flag once;
  static std::unique_ptr<CSelectionOutline> instance;
  std::call_once(once, [] { instance = std::make_unique<CSelectionOutline>(); });
  return g_outline;
}

CSelectionOutline* FindSelectionOutline() { return g_outline; }

bool CSelectionOutline::CanDraw() {
  if (!g_pDevice || !GetEffect()) return false;
  IDirect3DSurface9* depth = nullptr;
  if (FAILED(g_pDevice->GetDepthStencilSurface(&depth)) || !depth) return false;
  D3DSURFACE_DESC desc{};
  depth->GetDesc(&desc);
  depth->Release();
  // Only formats with 8 stencil bits are accepted; D24X8, for example, has none to hold the marks.
  return desc.Format == D3DFMT_D24S8 || desc.Format == D3DFMT_D24FS8;
}

void CSelectionOutline::ClearMarks() {
  // Only the stencil is cleared: the depth value passed here is ignored, and the depth of what was
  // drawn stays.
  if (g_pDevice) g_pDevice->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

void CSelectionOutline::BeginMarking(DWORD mark) {
  // Hidden pixels count: the rim goes round the whole item, as if nothing stood before it.
  SetState(D3DRS_STENCILENABLE, TRUE);
  // A pixel holds one stencil value, so where two marked items overlap the one drawn later sets
  // the mark.
  SetState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  SetState(D3DRS_STENCILREF, mark);
  SetState(D3DRS_STENCILWRITEMASK, 0xFF);
  SetState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  SetState(D3DRS_STENCILZFAIL, D3DSTENCILOP_REPLACE);
  SetState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
}

void CSelectionOutline::EndMarking() {
  SetState(D3DRS_STENCILENABLE, FALSE);
  SetState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  SetState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
}

bool CSelectionOutline::MakeTargets(UINT width, UINT height) {
  // Both textures are made and released together, so testing one is enough. A new device or target
  // size makes them again.
  if (m_marks && m_device == g_pDevice && m_width == width && m_height == height) return true;
  ReleaseResources();
  if (FAILED(g_pDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                      &m_marks, nullptr)) ||
      FAILED(g_pDevice->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                      &m_spread, nullptr))) {
    // Drops the first texture when only the second failed, so a half-made pair is never taken for
    // a usable one.
    ReleaseResources();
    return false;
  }
  m_device = g_pDevice;
  m_width = width;
  m_height = height;
  return true;
}

// Default-pool textures must be released before a Direct3D 9 device can be reset; the next Draw
// makes them again.
void CSelectionOutline::ReleaseResources() {
  if (m_marks) m_marks->Release();
  if (m_spread) m_spread->Release();
  m_marks = m_spread = nullptr;
  m_device = nullptr;
  m_width = m_height = 0;
}

void CSelectionOutline::Draw(float reach, const SItemColour& current, const SItemColour* other) {
  ID3DXEffect* effect = GetEffect();
  if (!g_pDevice || !effect) return;
  IDirect3DSurface9* target = nullptr;
  if (FAILED(g_pDevice->GetRenderTarget(0, &target)) || !target) return;
  D3DSURFACE_DESC desc{};
  target->GetDesc(&desc);
  D3DVIEWPORT9 viewport{};
  g_pDevice->GetViewport(&viewport);
  IDirect3DSurface9 *marks = nullptr, *spread = nullptr;
  // The order matters: the textures are touched only after MakeTargets succeeds. If the last call
  // fails, only the marks surface is held and needs releasing.
  if (!MakeTargets(desc.Width, desc.Height) || FAILED(m_marks->GetSurfaceLevel(0, &marks)) ||
      FAILED(m_spread->GetSurfaceLevel(0, &spread))) {
    if (marks) marks->Release();
    target->Release();
    return;
  }
  // Left, top, right and bottom in pixels: a 640 by 480 viewport at (100, 50) gives 100, 50, 740,
  // 530.
  SetColour(effect, "gOutlineRect", (float)viewport.X, (float)viewport.Y, (float)(viewport.X + viewport.Width),
            (float)(viewport.Y + viewport.Height));
  SetColour(effect, "gOutlineReach", reach, 0, 0, 0);

  // The marks as colours: red the current item, green the others, over
  // black drawn as a quad (a clear of a second target in mid-frame costs the
  // software rasteriser far more).
  g_pDevice->SetRenderTarget(0, marks);
  // Setting a render target resets the viewport to the whole surface, so it is put back after each
  // switch.
  g_pDevice->SetViewport(&viewport);
  SetState(D3DRS_STENCILMASK, 0xFF);
  // The quads must not change the stencil, since the later passes of the loop still compare
  // against it.
  SetState(D3DRS_STENCILWRITEMASK, 0);
  SetState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  SetColour(effect, "gOutlineCol", 0, 0, 0, 0);
  DrawViewQuad(effect, "TechOutlineMark");
  SetState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
  for (DWORD mark : {kCurrentMark, kOtherMark}) {
    if (mark == kOtherMark && !other) continue;
    SetState(D3DRS_STENCILREF, mark);
    SetColour(effect, "gOutlineCol", mark == kCurrentMark ? 1.0f : 0.0f, mark == kOtherMark ? 1.0f : 0.0f, 0, 0);
    DrawViewQuad(effect, "TechOutlineMark");
  }
  SetState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  SetState(D3DRS_STENCILWRITEMASK, 0xFF);

  // A texture cannot be read while it is the render target, hence the second texture for this
  // step.
  g_pDevice->SetRenderTarget(0, spread);
  g_pDevice->SetViewport(&viewport);
  effect->SetTexture("txOutline", m_marks);
  DrawViewQuad(effect, "TechOutlineSpread");

  g_pDevice->SetRenderTarget(0, target);
  g_pDevice->SetViewport(&viewport);
  effect->SetTexture("txOutline", m_spread);
  if (other) {
    SetColour(effect, "gOutlineChannel", 0, 1, 0, 0);
    SetColour(effect, "gOutlineCol", other->r, other->g, other->b, other->a);
    DrawViewQuad(effect, "TechOutlineRim");
  }
  // The current item's rim comes last, so it is drawn over the others' rim where the two meet.
  SetColour(effect, "gOutlineChannel", 1, 0, 0, 0);
  SetColour(effect, "gOutlineCol", current.r, current.g, current.b, current.a);
  DrawViewQuad(effect, "TechOutlineRim");
  // Unbinds the texture so that the effect does not hold on to it when it is released or becomes a
  // target again.
  effect->SetTexture("txOutline", nullptr);

  marks->Release();
  spread->Release();
  target->Release();
}
