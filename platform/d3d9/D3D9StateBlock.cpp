#include "platform/d3d9/D3D9StateBlock.h"

#include "platform/d3d9/D3D9Device.h"

void D3D9StateMask::SetAll(const D3D9State& s) {
  rs.set();
  tss.set();
  samp.set();
  transforms.set();
  texMatrix.set();
  material = viewport = scissor = fvf = decl = indices = true;
  clip.set();
  textures.set();
  streams.set();
  for (auto& kv : s.lights) lights[kv.first] = lightEnables[kv.first] = true;
}

CD3D9StateBlock::CD3D9StateBlock(CD3D9Device* device, const D3D9StateMask& mask) : m_device(device), m_mask(mask) {
  m_device->AddRef();
  m_device->AddDefaultPoolResource(1);
}

CD3D9StateBlock::~CD3D9StateBlock() {
  Drop();
  m_device->AddDefaultPoolResource(-1);
  m_device->Release();
}

void CD3D9StateBlock::Drop() {
  for (auto& t : m_state.textures) SAFE_RELEASE(t);
  for (auto& st : m_state.streams) SAFE_RELEASE(st.buffer);
  SAFE_RELEASE(m_state.indices);
  SAFE_RELEASE(m_state.decl);
}

HRESULT CD3D9StateBlock::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_device;
  m_device->AddRef();
  return D3D_OK;
}

void CD3D9StateBlock::Hold(const D3D9State& s) {
  // Copies the masked values and takes references to the objects.
  for (size_t i = 0; i < D3DRS_COUNT; ++i)
    if (m_mask.rs[i]) m_state.rs[i] = s.rs[i];
  for (size_t i = 0; i < D3D9_MAX_STAGES * D3DTSS_COUNT; ++i)
    if (m_mask.tss[i]) m_state.tss[i / D3DTSS_COUNT][i % D3DTSS_COUNT] = s.tss[i / D3DTSS_COUNT][i % D3DTSS_COUNT];
  for (size_t i = 0; i < D3D9_MAX_SAMPLERS * D3DSAMP_COUNT; ++i)
    if (m_mask.samp[i])
      m_state.samp[i / D3DSAMP_COUNT][i % D3DSAMP_COUNT] = s.samp[i / D3DSAMP_COUNT][i % D3DSAMP_COUNT];
  if (m_mask.transforms[0]) m_state.view = s.view;
  if (m_mask.transforms[1]) m_state.proj = s.proj;
  if (m_mask.transforms[2]) m_state.world = s.world;
  for (int i = 0; i < D3D9_MAX_STAGES; ++i)
    if (m_mask.texMatrix[i]) m_state.tex[i] = s.tex[i];
  if (m_mask.material) m_state.material = s.material;
  if (m_mask.viewport) m_state.viewport = s.viewport;
  if (m_mask.scissor) m_state.scissor = s.scissor;
  if (m_mask.fvf) m_state.fvf = s.fvf;
  for (int i = 0; i < D3DMAXUSERCLIPPLANES; ++i)
    if (m_mask.clip[i])
      for (int c = 0; c < 4; ++c) m_state.clip[i][c] = s.clip[i][c];
  for (auto& kv : m_mask.lights) {
    auto it = s.lights.find(kv.first);
    if (it != s.lights.end()) m_state.lights[kv.first].light = it->second.light;
  }
  for (auto& kv : m_mask.lightEnables) {
    auto it = s.lights.find(kv.first);
    m_state.lights[kv.first].enabled = it != s.lights.end() && it->second.enabled;
  }
  auto take = [](auto*& slot, auto* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
  };
  for (int i = 0; i < D3D9_MAX_SAMPLERS; ++i)
    if (m_mask.textures[i]) take(m_state.textures[i], s.textures[i]);
  for (int i = 0; i < D3D9_MAX_STREAMS; ++i)
    if (m_mask.streams[i]) {
      take(m_state.streams[i].buffer, s.streams[i].buffer);
      m_state.streams[i].offset = s.streams[i].offset;
      m_state.streams[i].stride = s.streams[i].stride;
    }
  if (m_mask.indices) take(m_state.indices, s.indices);
  if (m_mask.decl) take(m_state.decl, s.decl);
}

void CD3D9StateBlock::Take(const D3D9State& s) { Hold(s); }

HRESULT CD3D9StateBlock::Capture() {
  if (m_device->Recording()) return D3DERR_INVALIDCALL;
  Hold(m_device->State());
  return D3D_OK;
}

HRESULT CD3D9StateBlock::Apply() {
  if (m_device->Recording()) return D3DERR_INVALIDCALL;
  CD3D9Device* d = m_device;
  const D3D9State& s = m_state;
  for (size_t i = 0; i < D3DRS_COUNT; ++i)
    if (m_mask.rs[i]) d->SetRenderState((D3DRENDERSTATETYPE)i, s.rs[i]);
  for (size_t i = 0; i < D3D9_MAX_STAGES * D3DTSS_COUNT; ++i)
    if (m_mask.tss[i])
      d->SetTextureStageState((DWORD)(i / D3DTSS_COUNT), (D3DTEXTURESTAGESTATETYPE)(i % D3DTSS_COUNT),
                              s.tss[i / D3DTSS_COUNT][i % D3DTSS_COUNT]);
  for (size_t i = 0; i < D3D9_MAX_SAMPLERS * D3DSAMP_COUNT; ++i)
    if (m_mask.samp[i])
      d->SetSamplerState((DWORD)(i / D3DSAMP_COUNT), (D3DSAMPLERSTATETYPE)(i % D3DSAMP_COUNT),
                         s.samp[i / D3DSAMP_COUNT][i % D3DSAMP_COUNT]);
  if (m_mask.transforms[0]) d->SetTransform(D3DTS_VIEW, &s.view);
  if (m_mask.transforms[1]) d->SetTransform(D3DTS_PROJECTION, &s.proj);
  if (m_mask.transforms[2]) d->SetTransform(D3DTS_WORLD, &s.world);
  for (int i = 0; i < D3D9_MAX_STAGES; ++i)
    if (m_mask.texMatrix[i]) d->SetTransform((D3DTRANSFORMSTATETYPE)(D3DTS_TEXTURE0 + i), &s.tex[i]);
  if (m_mask.material) d->SetMaterial(&s.material);
  if (m_mask.viewport) d->SetViewport(&s.viewport);
  if (m_mask.scissor) d->SetScissorRect(&s.scissor);
  for (int i = 0; i < D3DMAXUSERCLIPPLANES; ++i)
    if (m_mask.clip[i]) d->SetClipPlane((DWORD)i, s.clip[i]);
  for (auto& kv : m_mask.lights) {
    auto it = s.lights.find(kv.first);
    if (it != s.lights.end()) d->SetLight(kv.first, &it->second.light);
  }
  for (auto& kv : m_mask.lightEnables) {
    auto it = s.lights.find(kv.first);
    d->LightEnable(kv.first, it != s.lights.end() && it->second.enabled);
  }
  for (int i = 0; i < D3D9_MAX_SAMPLERS; ++i)
    if (m_mask.textures[i]) d->SetTexture((DWORD)i, s.textures[i]);
  for (int i = 0; i < D3D9_MAX_STREAMS; ++i)
    if (m_mask.streams[i]) d->SetStreamSource((UINT)i, s.streams[i].buffer, s.streams[i].offset, s.streams[i].stride);
  if (m_mask.indices) d->SetIndices(s.indices);
  if (m_mask.decl && s.decl) d->SetVertexDeclaration(s.decl);
  else if (m_mask.fvf) d->SetFVF(s.fvf);
  return D3D_OK;
}
