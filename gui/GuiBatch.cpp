#include "gui/GuiBatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "render/ImmediateDraw.h"
#include "render/RenderDevice.h"

namespace {

// The states the GUI's draws set or inherit and that change what they
// draw. Two draws with equal keys draw alike; the rest of the device state
// is taken whole when a batch starts.
constexpr D3DRENDERSTATETYPE kKeyStates[] = {
    D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND,     D3DRS_DESTBLEND,       D3DRS_BLENDOP,     D3DRS_ALPHATESTENABLE,
    D3DRS_ALPHAREF,         D3DRS_ALPHAFUNC,    D3DRS_ZENABLE,         D3DRS_ZWRITEENABLE, D3DRS_ZFUNC,
    D3DRS_CULLMODE,         D3DRS_FOGENABLE,    D3DRS_SHADEMODE,       D3DRS_FILLMODE,    D3DRS_SCISSORTESTENABLE,
    D3DRS_STENCILENABLE,    D3DRS_COLORWRITEENABLE, D3DRS_SEPARATEALPHABLENDENABLE};
constexpr D3DTEXTURESTAGESTATETYPE kKeyStageStates[] = {D3DTSS_COLOROP,   D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                                         D3DTSS_ALPHAOP,   D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
constexpr D3DSAMPLERSTATETYPE kKeySamplerStates[] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,
                                                     D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV};

struct Key {
  IDirect3DBaseTexture9* texture = nullptr;
  DWORD fvf = 0;
  UINT stride = 0;
  DWORD rs[std::size(kKeyStates)] = {};
  DWORD tss[2][std::size(kKeyStageStates)] = {};
  DWORD samp[std::size(kKeySamplerStates)] = {};
  D3DVIEWPORT9 viewport{};
  RECT scissor{};
  bool operator==(const Key& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
};

Key ReadKey(IDirect3DDevice9* d, UINT stride) {
  Key k;
  std::memset(static_cast<void*>(&k), 0, sizeof k);  // padding too, for the byte comparison
  k.stride = stride;
  d->GetFVF(&k.fvf);
  if (SUCCEEDED(d->GetTexture(0, &k.texture)) && k.texture) k.texture->Release();  // the batch's state holds it
  for (size_t i = 0; i < std::size(kKeyStates); ++i) d->GetRenderState(kKeyStates[i], &k.rs[i]);
  for (DWORD stage = 0; stage < 2; ++stage)
    for (size_t i = 0; i < std::size(kKeyStageStates); ++i)
      d->GetTextureStageState(stage, kKeyStageStates[i], &k.tss[stage][i]);
  for (size_t i = 0; i < std::size(kKeySamplerStates); ++i) d->GetSamplerState(0, kKeySamplerStates[i], &k.samp[i]);
  d->GetViewport(&k.viewport);
  d->GetScissorRect(&k.scissor);
  // What cannot change the picture is left out, so that draws differing
  // only there (states an earlier draw left behind) still join.
  auto rs = [&](D3DRENDERSTATETYPE state) -> DWORD& {
    return k.rs[std::find(std::begin(kKeyStates), std::end(kKeyStates), state) - std::begin(kKeyStates)];
  };
  if (!rs(D3DRS_ZENABLE)) rs(D3DRS_ZWRITEENABLE) = rs(D3DRS_ZFUNC) = 0;
  if (!rs(D3DRS_ALPHABLENDENABLE)) rs(D3DRS_SRCBLEND) = rs(D3DRS_DESTBLEND) = rs(D3DRS_BLENDOP) = 0;
  if (!rs(D3DRS_ALPHATESTENABLE)) rs(D3DRS_ALPHAREF) = rs(D3DRS_ALPHAFUNC) = 0;
  if (!rs(D3DRS_SCISSORTESTENABLE)) k.scissor = RECT{};
  if (!k.texture) std::fill(std::begin(k.samp), std::end(k.samp), 0);
  for (auto& stage : k.tss) {
    // Colour op, arg1, arg2, then the same for alpha.
    for (int op = 0; op < 6; op += 3) {
      if (stage[op] == D3DTOP_SELECTARG1) stage[op + 2] = 0;
      if (stage[op] == D3DTOP_SELECTARG2) stage[op + 1] = 0;
    }
  }
  if (k.tss[0][0] == D3DTOP_DISABLE) std::fill(&k.tss[0][0], &k.tss[0][0] + 2 * std::size(kKeyStageStates), 0);
  if (k.tss[1][0] == D3DTOP_DISABLE) std::fill(std::begin(k.tss[1]), std::end(k.tss[1]), 0);
  return k;
}

// The pixels a draw may cover, as inclusive ranges of pixel centres. A
// pre-transformed triangle covers a centre c when x0 <= c < x1 (give or take
// the device's subpixel nudge toward the top left), so items that share an
// edge, as a row of buttons does, do not overlap.
struct Box {
  int x0, y0, x1, y1;
  static Box Of(float minX, float minY, float maxX, float maxY) {
    return Box{(int)std::ceil(minX - 0.01f), (int)std::ceil(minY - 0.01f), (int)std::ceil(maxX) - 1,
               (int)std::ceil(maxY) - 1};
  }
  bool Overlaps(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
  void Add(const Box& o) {
    x0 = std::min(x0, o.x0);
    y0 = std::min(y0, o.y0);
    x1 = std::max(x1, o.x1);
    y1 = std::max(y1, o.y1);
  }
};

struct Batch {
  Key key;
  IDirect3DStateBlock9* state = nullptr;
  std::vector<BYTE> vertices;  // a triangle list
  Box bounds{};
  std::vector<Box> boxes;
  bool Overlaps(const Box& b) const {
    if (!bounds.Overlaps(b)) return false;
    for (const Box& o : boxes)
      if (o.Overlaps(b)) return true;
    return false;
  }
};

struct Held {
  std::vector<Batch> batches;
  IDirect3DDevice9* device = nullptr;
  std::vector<BYTE> scratch;
};

Held& GetHeld() {
  static Held held;
  return held;
}

void DrawHeld(void*) {
  Held& h = GetHeld();
  std::vector<Batch> batches;
  batches.swap(h.batches);
  IDirect3DDevice9* d = h.device;
  for (Batch& b : batches) {
    const UINT count = (UINT)(b.vertices.size() / b.key.stride);
    if (d && count >= 3) {
      b.state->Apply();
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, count / 3, b.vertices.data(), b.key.stride);
      ++GetGuiBatchCounts().draws;
    }
    b.state->Release();
  }
  h.device = nullptr;
}

// The triangles of a list or strip as a list of vertex numbers, each
// triangle's corners in the order the rasteriser takes them from a strip
// (the first stays first), so that every triangle is set up alike; other
// primitives are drawn as they come.
bool Triangles(D3DPRIMITIVETYPE type, UINT primitives, std::vector<UINT>* out) {
  out->clear();
  switch (type) {
    case D3DPT_TRIANGLELIST:
      for (UINT i = 0; i < 3 * primitives; ++i) out->push_back(i);
      return true;
    case D3DPT_TRIANGLESTRIP:
      for (UINT t = 0; t < primitives; ++t) {
        const UINT odd = t & 1;
        out->insert(out->end(), {t, t + 1 + odd, t + 2 - odd});
      }
      return true;
    default: return false;
  }
}

void Hold(IDirect3DDevice9* d, const std::vector<UINT>& order, const WORD* indices, const BYTE* vertices,
          UINT stride) {
  Held& h = GetHeld();
  if (h.device && h.device != d) FlushGuiBatches();
  const Key key = ReadKey(d, stride);
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  h.scratch.resize(order.size() * stride);
  BYTE* out = h.scratch.data();
  for (UINT n : order) {
    const BYTE* v = vertices + (size_t)(indices ? indices[n] : n) * stride;
    float xy[2];
    std::memcpy(xy, v, sizeof xy);
    minX = std::min(minX, xy[0]);
    minY = std::min(minY, xy[1]);
    maxX = std::max(maxX, xy[0]);
    maxY = std::max(maxY, xy[1]);
    // The GUI's two vertex sizes copy without a call.
    if (stride == 28) std::memcpy(out, v, 28);
    else if (stride == 20) std::memcpy(out, v, 20);
    else std::memcpy(out, v, stride);
    out += stride;
  }
  // Far outside any target (or not a number): kept in order with everything.
  if (!(minX > -1e6f && minY > -1e6f && maxX < 1e6f && maxY < 1e6f)) minX = minY = -1e6f, maxX = maxY = 1e6f;
  const Box box = Box::Of(minX, minY, maxX, maxY);
  Batch* target = nullptr;
  for (auto it = h.batches.rbegin(); it != h.batches.rend(); ++it) {
    if (it->key == key) {
      target = &*it;
      break;
    }
    // A draw held later under it must stay under it.
    if (it->Overlaps(box)) break;
  }
  if (!target) {
    IDirect3DStateBlock9* state = nullptr;
    if (FAILED(d->CreateStateBlock(D3DSBT_ALL, &state)) || !state) {
      // Drawn now, after whatever is held (the device sees to that).
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, (UINT)(order.size() / 3), h.scratch.data(), stride);
      ++GetGuiBatchCounts().draws;
      return;
    }
    h.batches.emplace_back();
    target = &h.batches.back();
    target->key = key;
    target->state = state;
    target->bounds = box;
    if (!h.device) {
      h.device = d;
      D3D9SetPendingWork(d, &DrawHeld, nullptr);
    }
  }
  target->vertices.insert(target->vertices.end(), h.scratch.begin(), h.scratch.end());
  target->boxes.push_back(box);
  target->bounds.Add(box);
}

std::vector<UINT> t_order;

}  // namespace

bool& GuiBatching() {
  static bool on = true;
  return on;
}

GuiBatchCounts& GetGuiBatchCounts() {
  static GuiBatchCounts counts;
  return counts;
}

namespace {
// Held when batching is on and the primitive is one of triangles; else the
// device draws it now.
template <class DrawNow>
void Take(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, UINT primitives, const WORD* indices, const void* vertices,
          UINT stride, DrawNow drawNow) {
  if (!d || primitives == 0) return;
  ++GetGuiBatchCounts().calls;
  if (!GuiBatching() || !Triangles(type, primitives, &t_order)) {
    drawNow();
    ++GetGuiBatchCounts().draws;
    return;
  }
  Hold(d, t_order, indices, static_cast<const BYTE*>(vertices), stride);
}
}  // namespace

void GuiBatchDraw(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, UINT primitives, const void* vertices, UINT stride) {
  Take(d, type, primitives, nullptr, vertices, stride,
       [&] { d->DrawPrimitiveUP(type, primitives, vertices, stride); });
}

void GuiBatchDrawIndexed(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, UINT vertexCount, UINT primitives,
                         const WORD* indices, const void* vertices, UINT stride) {
  Take(d, type, primitives, indices, vertices, stride, [&] {
    d->DrawIndexedPrimitiveUP(type, 0, vertexCount, primitives, indices, D3DFMT_INDEX16, vertices, stride);
  });
}

void FlushGuiBatches() {
  if (IDirect3DDevice9* d = GetHeld().device) D3D9RunPendingWork(d);
}

void GuiBatchImmediateQuads() {
  const int count = ImmVertexCount();
  if (count >= 3)
    GuiBatchDraw(RenderDevice(), D3DPT_TRIANGLELIST, (UINT)count / 3, ImmVertices(), sizeof(ImmScreenVertex));
}
