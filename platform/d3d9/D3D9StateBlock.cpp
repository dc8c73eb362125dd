/*
 * Copies chosen parts of a device's settable state into a block and plays them back later. The
 * mask given at construction fixes which parts take part; Hold copies those parts in, either from
 * the device's present state through Capture or from a state handed to Take. Apply walks the same
 * mask and sends the stored values through the device's ordinary setters. The block owns a
 * reference to each object it has stored, and Drop gives them back.
 */
#include "platform/d3d9/D3D9StateBlock.h"

#include "platform/d3d9/D3D9Device.h"

#include <cstring>

// Lights have no fixed range, so the indices found in s stand for "all". A light index first used
// after this call is not covered by the mask.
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
  // The block counts as a default-pool resource for as long as it lives; the destructor takes the
  // count back.
  m_device->AddDefaultPoolResource(1);
}

CD3D9StateBlock::~CD3D9StateBlock() {
  // The device reference goes last, because that Release may destroy the device that the line
  // before still calls.
  Drop();
  m_device->AddDefaultPoolResource(-1);
  m_device->Release();
}

// Slots outside the mask were never filled and are still null, so walking all of them releases
// just what Hold took.
void CD3D9StateBlock::Drop() {
  for (auto& t : m_state.textures) SAFE_RELEASE(t);
  for (auto& st : m_state.streams) SAFE_RELEASE(st.buffer);
  SAFE_RELEASE(m_state.indices);
  SAFE_RELEASE(m_state.decl);
}

// The caller receives a reference of its own and must release it.
HRESULT CD3D9StateBlock::GetDevice(IDirect3DDevice9** pp) {
  if (!pp) return D3DERR_INVALIDCALL;
  *pp = m_device;
  m_device->AddRef();
  return D3D_OK;
}

void CD3D9StateBlock::Hold(const D3D9State& s) {
  // Copies the masked values and takes references to the objects.
  if (m_mask.rs.all()) std::memcpy(m_state.rs, s.rs, sizeof s.rs);
  else
    for (size_t i = 0; i < D3DRS_COUNT; ++i)
      if (m_mask.rs[i]) m_state.rs[i] = s.rs[i];
  // The mask is flat while the state is stage by type. Index D3DTSS_COUNT + 3 therefore splits
  // into stage 1, type 3; Apply builds the same index the other way round.
  if (m_mask.tss.all()) std::memcpy(m_state.tss, s.tss, sizeof s.tss);
  else
    for (size_t i = 0; i < D3D9_MAX_STAGES * D3DTSS_COUNT; ++i)
      if (m_mask.tss[i]) m_state.tss[i / D3DTSS_COUNT][i % D3DTSS_COUNT] = s.tss[i / D3DTSS_COUNT][i % D3DTSS_COUNT];
  if (m_mask.samp.all()) std::memcpy(m_state.samp, s.samp, sizeof s.samp);
  else
    for (size_t i = 0; i < D3D9_MAX_SAMPLERS * D3DSAMP_COUNT; ++i)
      if (m_mask.samp[i])
        m_state.samp[i / D3DSAMP_COUNT][i % D3DSAMP_COUNT] = s.samp[i / D3DSAMP_COUNT][i % D3DSAMP_COUNT];
  // Bits 0 to 2 cover view, projection and world. Texture matrices go by texMatrix, one bit per
  // stage.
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
  // A masked light that the source does not have keeps whatever record the block already held.
  for (auto& kv : m_mask.lights) {
    auto it = s.lights.find(kv.first);
    if (it != s.lights.end()) m_state.lights[kv.first].light = it->second.light;
  }
  // A light unknown to the source is stored as switched off.
  for (auto& kv : m_mask.lightEnables) {
    auto it = s.lights.find(kv.first);
    m_state.lights[kv.first].enabled = it != s.lights.end() && it->second.enabled;
  }
  // The new object is referenced before the old one is released. When both are the same object, as
  // on a repeated Capture, the other order could drop its last reference and destroy it.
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

// Makes no recording check, unlike Capture.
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
  // Only what differs from the device's state is set: a whole block is a
  // thousand values, of which a few usually differ.
  const D3D9State& now = d->State();
  // Compares raw bytes, so 0.0f and -0.0f differ and cause at most a redundant set. Taking arrays
  // by reference keeps their size: a clip plane compares all 16 bytes, not a pointer.
  auto differ = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) != 0; };
  const bool allRs = m_mask.rs.all(), allTss = m_mask.tss.all(), allSamp = m_mask.samp.all();
  for (size_t i = 0; i < D3DRS_COUNT; ++i)
    if (now.rs[i] != s.rs[i] && (allRs || m_mask.rs[i])) d->SetRenderState((D3DRENDERSTATETYPE)i, s.rs[i]);
  for (DWORD stage = 0; stage < D3D9_MAX_STAGES; ++stage)
    for (DWORD type = 0; type < D3DTSS_COUNT; ++type)
      if (now.tss[stage][type] != s.tss[stage][type] && (allTss || m_mask.tss[stage * D3DTSS_COUNT + type]))
        d->SetTextureStageState(stage, (D3DTEXTURESTAGESTATETYPE)type, s.tss[stage][type]);
  for (DWORD sampler = 0; sampler < D3D9_MAX_SAMPLERS; ++sampler)
    for (DWORD type = 0; type < D3DSAMP_COUNT; ++type)
      if (now.samp[sampler][type] != s.samp[sampler][type] && (allSamp || m_mask.samp[sampler * D3DSAMP_COUNT + type]))
        d->SetSamplerState(sampler, (D3DSAMPLERSTATETYPE)type, s.samp[sampler][type]);
  if (m_mask.transforms[0] && differ(now.view, s.view)) d->SetTransform(D3DTS_VIEW, &s.view);
  if (m_mask.transforms[1] && differ(now.proj, s.proj)) d->SetTransform(D3DTS_PROJECTION, &s.proj);
  if (m_mask.transforms[2] && differ(now.world, s.world)) d->SetTransform(D3DTS_WORLD, &s.world);
  for (int i = 0; i < D3D9_MAX_STAGES; ++i)
    if (m_mask.texMatrix[i] && differ(now.tex[i], s.tex[i]))
      d->SetTransform((D3DTRANSFORMSTATETYPE)(D3DTS_TEXTURE0 + i), &s.tex[i]);
  if (m_mask.material && differ(now.material, s.material)) d->SetMaterial(&s.material);
  if (m_mask.viewport && differ(now.viewport, s.viewport)) d->SetViewport(&s.viewport);
  if (m_mask.scissor && differ(now.scissor, s.scissor)) d->SetScissorRect(&s.scissor);
  for (int i = 0; i < D3DMAXUSERCLIPPLANES; ++i)
    if (m_mask.clip[i] && differ(now.clip[i], s.clip[i])) d->SetClipPlane((DWORD)i, s.clip[i]);
  for (auto& kv : m_mask.lights) {
    auto it = s.lights.find(kv.first);
    // Nothing was stored for this light, so the device's record stays as it is.
    if (it == s.lights.end()) continue;
    auto cur = now.lights.find(kv.first);
    if (cur == now.lights.end() || differ(cur->second.light, it->second.light)) d->SetLight(kv.first, &it->second.light);
  }
  for (auto& kv : m_mask.lightEnables) {
    auto it = s.lights.find(kv.first);
    const bool on = it != s.lights.end() && it->second.enabled;
    auto cur = now.lights.find(kv.first);
    // A light the device has no record of gets an explicit call even when it is to be off.
    if (cur == now.lights.end() || cur->second.enabled != on) d->LightEnable(kv.first, on);
  }
  for (int i = 0; i < D3D9_MAX_SAMPLERS; ++i)
    if (m_mask.textures[i] && now.textures[i] != s.textures[i]) d->SetTexture((DWORD)i, s.textures[i]);
  // Streams, indices and the vertex layout are set without comparing them first.
  for (int i = 0; i < D3D9_MAX_STREAMS; ++i)
    if (m_mask.streams[i]) d->SetStreamSource((UINT)i, s.streams[i].buffer, s.streams[i].offset, s.streams[i].stride);
  if (m_mask.indices) d->SetIndices(s.indices);
  // A stored declaration wins over the FVF code, since in Direct3D 9 setting one replaces the
  // other. With a null declaration and a masked fvf, the FVF code is set instead.
  if (m_mask.decl && s.decl) d->SetVertexDeclaration(s.decl);
  else if (m_mask.fvf) d->SetFVF(s.fvf);
  return D3D_OK;
}
