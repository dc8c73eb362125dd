/*
 * Renders the visible items' depth from the light into a float texture and hands that texture and
 * its matrix to the effect. CreateResources must succeed in making both surfaces before
 * RenderDepth does anything. Each pass compares a byte signature of the scene and a log of the
 * buffers it drew from with those of the last pass, and keeps the old map when nothing differs.
 * The light position and direction are shared globals that RenderDepth updates from the lighting
 * settings.
 */
#include "render/CShadowMap.h"

#include <memory>
#include <mutex>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CEffectManager.h"
#include "render/Lighting.h"
#include "render/RenderSwitches.h"
#include "render/SCamera.h"
#include "exchange/CMisc.h"

namespace {

const CVec3 kDefaultLightPosition(-11.688787f, 1.1200653f, 5.704948f);
CVec3 g_lightPosition = kDefaultLightPosition;
CVec3 g_lightDirection(0, 0, 0);
CShadowMap* g_shadowMap = nullptr;

// Prefers the format the device was set up with, then that of the depth surface now bound, and
// falls back to D24S8 when neither is known.
D3DFORMAT DepthFormat() {
  if (CD3DApplication* host = GetD3DHost())
    if (host->presentParams.EnableAutoDepthStencil) return host->presentParams.AutoDepthStencilFormat;
  IDirect3DSurface9* depth = nullptr;
  D3DFORMAT format = D3DFMT_D24S8;
  if (g_pDevice && SUCCEEDED(g_pDevice->GetDepthStencilSurface(&depth)) && depth) {
    D3DSURFACE_DESC d;
    if (SUCCEEDED(depth->GetDesc(&d))) format = d.Format;
    depth->Release();
  }
  return format;
}

}  // namespace

CShadowMap* GetShadowMap() {
  static std::once_flag once;
  static std::unique_ptr<CShadowMap> instance;
  std::call_once(once, [] { instance = std::make_unique<CShadowMap>(); });
  return g_shadowMap;
}

CShadowMap* FindShadowMap() { return g_shadowMap; }

void ResetLightPosition() { g_lightPosition = kDefaultLightPosition; }

// Lasts only until RenderDepth next reads the lighting settings, which overwrite it.
void SetLightPosition(float x, float y, float z) { g_lightPosition = CVec3(x, y, z); }

CVec3 GetLightPosition() { return g_lightPosition; }

CVec3 GetLightDirection() { return g_lightDirection; }

CShadowMap::CShadowMap() {
  D3DXMatrixIdentity(&lightProjection);
  D3DXMatrixIdentity(&lightView);
  g_shadowMap = this;
}

CShadowMap::~CShadowMap() {
  ReleaseResources();
  if (g_shadowMap == this) g_shadowMap = nullptr;
}

// Fails only without a device. When a surface cannot be made it still gives S_OK, so callers must
// ask IsReady whether there is a map.
HRESULT CShadowMap::CreateResources() {
  if (!g_pDevice) return E_FAIL;
  ReleaseResources();
  HRESULT hr = g_pDevice->CreateTexture(kSize, kSize, 1, D3DUSAGE_RENDERTARGET, D3DFMT_R32F, D3DPOOL_DEFAULT,
                                        &shadowTexture, nullptr);
  // A device without a float target still runs: the map stays unready and
  // the depth pass is skipped.
  if (FAILED(hr)) {
    shadowTexture = nullptr;
    return S_OK;
  }
  // TRUE lets the device discard the depth contents once another surface is bound; each drawn pass
  // clears them first anyway.
  hr = g_pDevice->CreateDepthStencilSurface(kSize, kSize, DepthFormat(), D3DMULTISAMPLE_NONE, 0, TRUE, &shadowDepth,
                                            nullptr);
  if (FAILED(hr)) {
    shadowDepth = nullptr;
    // IsReady looks at the texture alone, so the texture must go too when its depth surface is
    // missing.
    ReleaseResources();
    return S_OK;
  }
  // The field of view is 30 degrees and is read only here, so a change needs CreateResources
  // again. From the default light, about 13.05 units from the origin, the map covers about 3.5
  // units to each side there.
  D3DXMatrixPerspectiveFovLH(&lightProjection, lightFieldOfView, 1.0f, 1.0f, 600.0f);
  return S_OK;
}

bool& CShadowMap::KeepUnchangedMap() {
  static bool keep = true;
  return keep;
}

// Appends raw bytes in item order, so reordering items also counts as a change. Anything new that
// alters the depth image must be added here or be caught by the buffer log, or a stale map would
// be kept.
std::vector<uint8_t> CShadowMap::SceneSignature(const D3DXMATRIX& viewProjection) {
  std::vector<uint8_t> out;
  auto add = [&](const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  };
  const void* handles[4] = {g_pDevice, GetEffect(), shadowTexture, shadowDepth};
  add(handles, sizeof handles);
  add(&viewProjection, sizeof viewProjection);
  if (CMisc* misc = GetMisc()) add(misc->OptionBytes(), CMisc::kOptionCount);
  CEditor* editor = GetEditor();
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items) {
      const bool visible = editor ? editor->IsItemVisible(item) : !item->TestFlag(kItemHidden);
      add(&item, sizeof item);
      add(&visible, sizeof visible);
      // A hidden item adds only its address and visibility, so moving it does not force a new
      // pass.
      if (!visible) continue;
      add(&item->worldMatrix, sizeof item->worldMatrix);
      add(&item->localMatrix, sizeof item->localMatrix);
      add(&item->flags, sizeof item->flags);
      add(&item->needsRebuild, sizeof item->needsRebuild);
      add(&item->properties.flags, sizeof item->properties.flags);
      add(item->properties.params, sizeof item->properties.params);
    }
  return out;
}

void CShadowMap::ReleaseResources() {
  // New surfaces could get the old addresses and match the old signature while their contents are
  // undefined, so the next pass must draw.
  m_lastValid = false;
  if (shadowDepth) shadowDepth->Release();
  shadowDepth = nullptr;
  if (shadowTexture) shadowTexture->Release();
  shadowTexture = nullptr;
}

void CShadowMap::RenderDepth() {
  if (!IsReady() || !shadowDepth || !g_pDevice) return;
  // The pass runs with shadows off too: that option only decides whether
  // the techniques sample the map. The backup renderer has no effect to feed.
  if (!AppService::MiscOption(kOptUseShaders)) return;
  ID3DXEffect* effect = GetEffect();
  if (!effect) return;
  g_lightPosition = CVec3(LightingSetting(kLightSourceX), LightingSetting(kLightSourceY),
                          LightingSetting(kLightSourceZ));
  // Tells code outside this class that the light's pass is running; both ways out below must clear
  // it.
  g_shadowPassActive = true;
  const CVec3 target(0, 0, 0);
  g_lightDirection = target - g_lightPosition;
  // A light at the origin has no direction, so the zero vector is left as it is instead of being
  // divided by its length.
  if (g_lightDirection.Length() != 0.0f) g_lightDirection.Normalise();
  const D3DXVECTOR3 up(0, 0, 1);
  D3DXMatrixLookAtLH(&lightView, &g_lightPosition, &target, &up);
  // The fourth component is 1 for a position and 0 for a direction, so a translation moves only
  // the position.
  const D3DXVECTOR4 pos(g_lightPosition.x, g_lightPosition.y, g_lightPosition.z, 1.0f);
  const D3DXVECTOR4 dir(g_lightDirection.x, g_lightDirection.y, g_lightDirection.z, 0.0f);
  effect->SetVector("g_vLightPos", &pos);
  effect->SetVector("g_vLightDir", &dir);

  const D3DXMATRIX viewProjection = lightView * lightProjection;
  // A still scene under a still light draws the same map: keep it.
  std::vector<uint8_t> signature = SceneSignature(viewProjection);
  if (KeepUnchangedMap() && m_lastValid && signature == m_lastSignature && D3D9DrawLogCurrent(m_lastBuffers)) {
    // Sets the same transforms and effect values as a drawn pass, so later code finds the same
    // state either way. Neither path puts the camera's matrices back.
    g_pDevice->SetTransform(D3DTS_VIEW, &lightView);
    g_pDevice->SetTransform(D3DTS_PROJECTION, &lightProjection);
    effect->SetMatrix("g_mWVP", &viewProjection);
    CurrentCameraMatrices().worldViewProjection = viewProjection;
    g_shadowPassActive = false;
    effect->SetTexture("g_txShadow", shadowTexture);
    effect->SetMatrix("g_mWorldToLightProj", &viewProjection);
    ++passesKept;
    return;
  }

  IDirect3DSurface9* keptTarget = nullptr;
  IDirect3DSurface9* keptDepth = nullptr;
  IDirect3DSurface9* level = nullptr;
  // The Get calls add references, which are released at the end of the pass.
  g_pDevice->GetRenderTarget(0, &keptTarget);
  g_pDevice->GetDepthStencilSurface(&keptDepth);
  shadowTexture->GetSurfaceLevel(0, &level);
  g_pDevice->SetRenderTarget(0, level);
  g_pDevice->SetDepthStencilSurface(shadowDepth);

  g_pDevice->SetTransform(D3DTS_VIEW, &lightView);
  g_pDevice->SetTransform(D3DTS_PROJECTION, &lightProjection);
  effect->SetMatrix("g_mWVP", &viewProjection);
  CurrentCameraMatrices().worldViewProjection = viewProjection;
  // Pixels that no item covers keep 1.0, the far end of the light's range.
  g_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFFFFFF, 1.0f, 0);

  D3D9BeginDrawLog(g_pDevice, &m_lastBuffers);
  CEditor* editor = GetEditor();
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items)
      if (editor ? editor->IsItemVisible(item) : !item->TestFlag(kItemHidden)) item->Draw(0, nullptr);
  // Drawing may have refilled buffers or changed the items: the signature
  // is taken after it, as the next frame will see them.
  m_lastValid = D3D9EndDrawLog(g_pDevice) && D3D9DrawLogCurrent(m_lastBuffers);
  m_lastSignature = SceneSignature(viewProjection);
  ++passesDrawn;

  g_pDevice->SetDepthStencilSurface(keptDepth);
  // This resets the viewport to the whole target, so a caller using a smaller one must set it
  // again.
  g_pDevice->SetRenderTarget(0, keptTarget);
  if (keptDepth) keptDepth->Release();
  if (keptTarget) keptTarget->Release();
  if (level) level->Release();
  g_shadowPassActive = false;
  // Bound only after the map has stopped being the render target, with the matrix it was drawn
  // with.
  effect->SetTexture("g_txShadow", shadowTexture);
  effect->SetMatrix("g_mWorldToLightProj", &viewProjection);
}
