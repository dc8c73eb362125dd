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
  std::vector<Box> boxes;      // one for each call joined, in order
  std::vector<UINT> starts;    // the first vertex of each call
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

// ---- leaving out what a later opaque draw covers ----
//
// The panels draw back to front: a dock's background, a panel's over it, a
// frame over that, each widget's over that. Where an opaque draw comes later,
// whatever was drawn there before it is lost, so it need not be drawn at all:
// a software rasteriser spends most of the GUI's time filling such pixels.
// Each held draw is looked at as the rectangles it is made of; those hidden
// whole by later opaque ones are dropped, and one-colour rectangles on pixel
// edges are cut down to their parts still seen. Only pixels that end the same
// are left out, so the picture does not change.

// Two triangles that make one axis-aligned rectangle.
struct Quad {
  float x0, y0, x1, y1;
  BYTE corner[6];  // which corner each vertex is: bit 0 right, bit 1 bottom
};

bool ReadQuad(const BYTE* v, UINT stride, Quad* q) {
  float x[6], y[6];
  for (int i = 0; i < 6; ++i) {
    float xy[2];
    std::memcpy(xy, v + (size_t)i * stride, sizeof xy);
    x[i] = xy[0];
    y[i] = xy[1];
  }
  q->x0 = *std::min_element(x, x + 6);
  q->x1 = *std::max_element(x, x + 6);
  q->y0 = *std::min_element(y, y + 6);
  q->y1 = *std::max_element(y, y + 6);
  if (!(q->x0 < q->x1 && q->y0 < q->y1)) return false;
  for (int i = 0; i < 6; ++i) {
    if ((x[i] != q->x0 && x[i] != q->x1) || (y[i] != q->y0 && y[i] != q->y1)) return false;
    q->corner[i] = (BYTE)((x[i] == q->x1 ? 1 : 0) | (y[i] == q->y1 ? 2 : 0));
  }
  // Each triangle has three different corners and leaves out one; the two
  // left out are opposite, so the triangles meet on a diagonal.
  int left[2];
  for (int t = 0; t < 2; ++t) {
    const BYTE* c = q->corner + 3 * t;
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
    left[t] = 6 - c[0] - c[1] - c[2];
  }
  return left[0] + left[1] == 3;
}

// The pixels whose centres an edge range [a, b) takes, when both edges lie
// clear of any centre (else the device's rounding decides).
bool CentresBetween(float a, float b, int* first, int* last) {
  auto clear = [](float e) { return std::fabs(e - std::round(e)) > 0.02f; };
  if (!clear(a) || !clear(b)) return false;
  *first = (int)std::ceil(a);
  *last = (int)std::ceil(b) - 1;
  return true;
}

bool OnPixelEdge(float e) { return e - 0.5f == std::floor(e); }

DWORD KeyState(const Key& k, D3DRENDERSTATETYPE state) {
  return k.rs[std::find(std::begin(kKeyStates), std::end(kKeyStates), state) - std::begin(kKeyStates)];
}

// Draws whose pixels end as they leave them, whatever was there.
bool Opaque(const Key& k) {
  return !KeyState(k, D3DRS_ALPHABLENDENABLE) && !KeyState(k, D3DRS_ALPHATESTENABLE) && !KeyState(k, D3DRS_ZENABLE) &&
         !KeyState(k, D3DRS_STENCILENABLE) && KeyState(k, D3DRS_FILLMODE) == D3DFILL_SOLID &&
         (KeyState(k, D3DRS_COLORWRITEENABLE) & 0xF) == 0xF;
}

// Draws that change nothing but colour: leaving out their covered pixels
// leaves no trace elsewhere.
bool ColourOnly(const Key& k) {
  return (!KeyState(k, D3DRS_ZENABLE) || !KeyState(k, D3DRS_ZWRITEENABLE)) && !KeyState(k, D3DRS_STENCILENABLE);
}

struct Item {
  UINT batch, first, count;  // its vertices
  Box pixels{};              // every pixel it may cover
  bool hideable = false;     // changes nothing but colour
  bool exact = false;        // `pixels` are just the pixels it covers (one rectangle, in `shape`)
  bool cut = false;          // may be cut into rectangles
  bool covers = false;       // its pixels end as it leaves them
  Quad shape{};
  int drop = 0;              // 1 hidden whole, 2 cut into `parts`
  UINT parts = 0, partCount = 0;
};

struct Cover {
  std::vector<Item> items;
  std::vector<Box> parts, work, next;
  std::vector<std::vector<UINT>> cells;  // covering items by screen cell
  std::vector<UINT> seen;
  UINT stamp = 0;
  int columns = 0, rows = 0;
};
constexpr int kCell = 64;
constexpr size_t kMostParts = 64;

Cover& GetCover() {
  static Cover cover;
  return cover;
}

// `box` less `hole`, appended to `out`.
void Subtract(const Box& box, const Box& hole, std::vector<Box>* out) {
  if (!box.Overlaps(hole)) {
    out->push_back(box);
    return;
  }
  if (box.y0 < hole.y0) out->push_back({box.x0, box.y0, box.x1, hole.y0 - 1});
  if (hole.y1 < box.y1) out->push_back({box.x0, hole.y1 + 1, box.x1, box.y1});
  const int y0 = std::max(box.y0, hole.y0), y1 = std::min(box.y1, hole.y1);
  if (box.x0 < hole.x0) out->push_back({box.x0, y0, hole.x0 - 1, y1});
  if (hole.x1 < box.x1) out->push_back({hole.x1 + 1, y0, box.x1, y1});
}

bool Contains(const Box& outer, const Box& inner) {
  return outer.x0 <= inner.x0 && outer.y0 <= inner.y0 && inner.x1 <= outer.x1 && inner.y1 <= outer.y1;
}

long long Area(const Box& b) { return (long long)(b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1); }

void ListItems(const std::vector<Batch>& batches, Cover& c) {
  c.items.clear();
  for (UINT bi = 0; bi < batches.size(); ++bi) {
    const Batch& b = batches[bi];
    const UINT stride = b.key.stride, total = (UINT)(b.vertices.size() / stride);
    const bool opaque = Opaque(b.key), colourOnly = ColourOnly(b.key);
    const Box view{(int)b.key.viewport.X, (int)b.key.viewport.Y, (int)(b.key.viewport.X + b.key.viewport.Width) - 1,
                   (int)(b.key.viewport.Y + b.key.viewport.Height) - 1};
    Box clip = view;
    if (KeyState(b.key, D3DRS_SCISSORTESTENABLE)) {
      clip.x0 = std::max(clip.x0, (int)b.key.scissor.left);
      clip.y0 = std::max(clip.y0, (int)b.key.scissor.top);
      clip.x1 = std::min(clip.x1, (int)b.key.scissor.right - 1);
      clip.y1 = std::min(clip.y1, (int)b.key.scissor.bottom - 1);
    }
    for (UINT ci = 0; ci < b.starts.size(); ++ci) {
      const UINT first = b.starts[ci], end = ci + 1 < b.starts.size() ? b.starts[ci + 1] : total;
      const size_t before = c.items.size();
      bool quads = (end - first) % 6 == 0;
      for (UINT v = first; quads && v < end; v += 6) {
        Item it{bi, v, 6};
        const BYTE* p = b.vertices.data() + (size_t)v * stride;
        if (!ReadQuad(p, stride, &it.shape)) {
          quads = false;
          break;
        }
        it.hideable = colourOnly;
        const Quad& q = it.shape;
        if (CentresBetween(q.x0, q.x1, &it.pixels.x0, &it.pixels.x1) &&
            CentresBetween(q.y0, q.y1, &it.pixels.y0, &it.pixels.y1)) {
          it.exact = true;
          it.covers = opaque && Contains(clip, it.pixels);
          // One colour (and all else alike) on every vertex: any part of it
          // draws its pixels as the whole does.
          bool same = OnPixelEdge(q.x0) && OnPixelEdge(q.x1) && OnPixelEdge(q.y0) && OnPixelEdge(q.y1);
          for (int k = 1; same && k < 6; ++k) same = std::memcmp(p + 8, p + (size_t)k * stride + 8, stride - 8) == 0;
          it.cut = same && colourOnly;
        } else {
          it.pixels = Box::Of(q.x0, q.y0, q.x1, q.y1);
          it.pixels = {it.pixels.x0 - 1, it.pixels.y0 - 1, it.pixels.x1 + 1, it.pixels.y1 + 1};
        }
        c.items.push_back(it);
      }
      if (!quads) {
        c.items.resize(before);
        const Box& o = b.boxes[ci];
        Item it{bi, first, end - first};
        it.pixels = Box{o.x0 - 1, o.y0 - 1, o.x1 + 1, o.y1 + 1};
        it.hideable = colourOnly;
        c.items.push_back(it);
      }
    }
  }
}

// Marks what later opaque rectangles hide, from the last item to the first.
void FindHidden(Cover& c) {
  int width = 0, height = 0;
  for (const Item& it : c.items)
    if (it.covers) {
      width = std::max(width, it.pixels.x1 + 1);
      height = std::max(height, it.pixels.y1 + 1);
    }
  c.columns = (width + kCell - 1) / kCell;
  c.rows = (height + kCell - 1) / kCell;
  c.cells.resize((size_t)c.columns * c.rows);
  for (auto& cell : c.cells) cell.clear();
  c.seen.assign(c.items.size(), 0);
  c.stamp = 0;
  c.parts.clear();
  auto cellRange = [&](const Box& b, int* cx0, int* cy0, int* cx1, int* cy1) {
    *cx0 = std::max(0, b.x0 / kCell);
    *cy0 = std::max(0, b.y0 / kCell);
    *cx1 = std::min(c.columns - 1, b.x1 / kCell);
    *cy1 = std::min(c.rows - 1, b.y1 / kCell);
    return b.x1 >= 0 && b.y1 >= 0 && *cx0 <= *cx1 && *cy0 <= *cy1;
  };
  // What is left of `box` once the covering items met so far are taken
  // out, in c.work; the box itself when that comes to too many pieces.
  auto uncovered = [&](const Box& box) {
    c.work.assign(1, box);
    int cx0, cy0, cx1, cy1;
    if (!cellRange(box, &cx0, &cy0, &cx1, &cy1)) return;
    ++c.stamp;
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx)
        for (UINT o : c.cells[(size_t)cy * c.columns + cx]) {
          if (c.seen[o] == c.stamp) continue;
          c.seen[o] = c.stamp;
          const Box& hole = c.items[o].pixels;
          if (!hole.Overlaps(box)) continue;
          c.next.clear();
          for (const Box& w : c.work) Subtract(w, hole, &c.next);
          c.work.swap(c.next);
          if (c.work.empty()) return;
          if (c.work.size() > kMostParts) {
            c.work.assign(1, box);
            return;
          }
        }
  };
  for (size_t n = c.items.size(); n-- > 0;) {
    Item& it = c.items[n];
    if (it.hideable) {
      uncovered(it.pixels);
      if (c.work.empty()) {
        it.drop = 1;
      } else if (it.cut && !(c.work.size() == 1 && Contains(c.work[0], it.pixels))) {
        it.drop = 2;
        it.parts = (UINT)c.parts.size();
        it.partCount = (UINT)c.work.size();
        c.parts.insert(c.parts.end(), c.work.begin(), c.work.end());
      }
    }
    int cx0, cy0, cx1, cy1;
    if (it.covers && cellRange(it.pixels, &cx0, &cy0, &cx1, &cy1))
      for (int cy = cy0; cy <= cy1; ++cy)
        for (int cx = cx0; cx <= cx1; ++cx) c.cells[(size_t)cy * c.columns + cx].push_back((UINT)n);
  }
}

// Rewrites the batches' vertices without what is hidden.
void LeaveOutHidden(std::vector<Batch>& batches) {
  Cover& c = GetCover();
  ListItems(batches, c);
  FindHidden(c);
  long long hidden = 0;
  std::vector<BYTE> out;
  size_t n = 0;
  for (UINT bi = 0; bi < batches.size(); ++bi) {
    Batch& b = batches[bi];
    const size_t first = n;
    bool changed = false;
    while (n < c.items.size() && c.items[n].batch == bi) changed |= c.items[n++].drop != 0;
    if (!changed) continue;
    const UINT stride = b.key.stride;
    out.clear();
    for (size_t i = first; i < n; ++i) {
      const Item& it = c.items[i];
      const BYTE* v = b.vertices.data() + (size_t)it.first * stride;
      if (!it.drop) {
        out.insert(out.end(), v, v + (size_t)it.count * stride);
        continue;
      }
      long long kept = 0;
      for (UINT p = it.parts; p < it.parts + it.partCount; ++p) {
        const Box& part = c.parts[p];
        kept += Area(part);
        const float xs[2] = {part.x0 - 0.5f, part.x1 + 0.5f}, ys[2] = {part.y0 - 0.5f, part.y1 + 0.5f};
        for (int k = 0; k < 6; ++k) {
          const size_t at = out.size();
          out.insert(out.end(), v + (size_t)k * stride, v + (size_t)(k + 1) * stride);
          const float xy[2] = {xs[it.shape.corner[k] & 1], ys[it.shape.corner[k] >> 1]};
          std::memcpy(out.data() + at, xy, sizeof xy);
        }
      }
      if (it.exact) hidden += Area(it.pixels) - kept;
    }
    b.vertices.swap(out);
  }
  GetGuiBatchCounts().hiddenPixels += hidden;
}

void DrawHeld(void*) {
  Held& h = GetHeld();
  std::vector<Batch> batches;
  batches.swap(h.batches);
  IDirect3DDevice9* d = h.device;
  if (GuiLeavingOutHidden()) LeaveOutHidden(batches);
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
  target->starts.push_back((UINT)(target->vertices.size() / stride));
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

bool& GuiLeavingOutHidden() {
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
