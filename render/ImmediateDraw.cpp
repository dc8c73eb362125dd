/*
 * Collects vertices in one static buffer, stamping each with the colour and texture coordinate
 * current at that moment, and hands the buffer to DrawPrimitiveUP when the primitive ends. Quads
 * become triangles as their fourth corner arrives, so the draw step sees only types Direct3D
 * knows. ImmBegin resets the count but keeps colour and coordinates, so these may be set before
 * it. Capabilities go straight to device render states, while the matrix stacks are kept apart and
 * multiplied only on request.
 */
#include "render/ImmediateDraw.h"

#include <algorithm>

#include "gui/GuiTextureList.h"
#include "platform/d3d9/d3d9.h"
#include "render/RenderDevice.h"

namespace {

constexpr int kStackDepth = 16;

// Sixteen entries allow fifteen pushes above the bottom one.
struct SMatrixStack {
  D3DXMATRIX entries[kStackDepth];  // zero until loaded
  int depth = 0;  // index of the top
  D3DXMATRIX& Top() { return entries[depth]; }
};

// The vertex array alone takes 320000 x 28 bytes, about 9 MB, so this must never be placed on the
// thread's stack.
struct SImmState {
  ImmScreenVertex vertices[kImmMaxVertices];
  int count = 0;
  int mode = 0;
  int quadCorner = 0;
  DWORD colour = 0;
  float u = 0, v = 0;
  DWORD cullMode = D3DCULL_CCW;
  bool blending = false;
  bool texturing = false;
  uint8_t modeFlag = 0;
  SMatrixStack stacks[3];  // world, view, projection
  int current = 0;
  D3DXMATRIX wvp;
};

// Built on first use, so no other static object can reach it too early.
SImmState& State() {
  static SImmState state;
  return state;
}

// The Direct3D primitive and count for n buffered vertices of a mode; false
// when nothing is drawn.
bool PrimitiveOf(int mode, int n, D3DPRIMITIVETYPE* type, UINT* count) {
  auto set = [&](D3DPRIMITIVETYPE t, int c) {
    *type = t;
    *count = static_cast<UINT>(std::max(c, 0));
    return c > 0;
  };
  switch (mode) {
    // An odd last vertex is dropped: five vertices give two lines.
    case kImmLines: return set(D3DPT_LINELIST, n < 2 ? 0 : n / 2);
    case kImmLineStrip:
    case kImmLineLoop: return set(D3DPT_LINESTRIP, n < 2 ? 0 : n - 1);
    case kImmTriangleStrip: return set(D3DPT_TRIANGLESTRIP, n < 4 ? 0 : n - 2);
    case kImmQuads:
    // Each quad is already stored as six vertices, so it counts like triangles: 12 vertices are
    // two quads, or four triangles.
    case kImmTriangles: return set(D3DPT_TRIANGLELIST, n < 3 ? 0 : n / 3);
    case kImmPoints: return set(D3DPT_POINTLIST, n);
    case kImmTriangleFan:
    case kImmPolygon: return set(D3DPT_TRIANGLEFAN, n < 3 ? 0 : n - 2);
    case kImmQuadStrip: return set(D3DPT_TRIANGLESTRIP, n < 3 ? 0 : n - 2);
    default: return false;
  }
}

// Adds one vertex. The slot is written before the count rises, so a draw forced by a full buffer
// does not include it.
void Append(float x, float y, float z) {
  SImmState& s = State();
  ImmScreenVertex* slot = &s.vertices[s.count];
  slot->x = x;
  slot->y = y;
  slot->z = z;
  slot->rhw = 0.5f;
  // The reserve of 12 slots also leaves room for the two extra vertices a finished quad appends.
  // The position is copied first because the restart reuses slot 0.
  if (s.count + 12 >= kImmMaxVertices) {
    // Full: draw what is there and start the primitive again with this vertex.
    const ImmScreenVertex position = *slot;
    ImmEnd();
    ImmBegin(s.mode);
    slot = &s.vertices[0];
    slot->x = position.x;
    slot->y = position.y;
    slot->z = position.z;
    slot->rhw = position.rhw;
  }
  slot->colour = s.colour;
  slot->u = s.u;
  slot->v = s.v;
  ++s.count;
  if (s.mode == kImmQuads && ++s.quadCorner == 4) {
    // a, b, c, d becomes the triangles (a, b, c) and (d, a, c).
    s.quadCorner = 0;
    // With the quad in slots 0 to 3 and the count at 4, slot 4 receives a and slot 5 receives c.
    // The count then stands at 6.
    s.vertices[s.count] = s.vertices[s.count - 4];
    s.vertices[s.count + 1] = s.vertices[s.count - 2];
    s.count += 2;
  }
}

// Without a device the request is dropped and is not replayed later.
void SetState(D3DRENDERSTATETYPE state, DWORD value) {
  if (IDirect3DDevice9* device = RenderDevice()) device->SetRenderState(state, value);
}

}  // namespace

void ImmBegin(int mode) {
  SImmState& s = State();
  s.count = 0;
  s.mode = mode;
  if (mode == kImmQuads) s.quadCorner = 0;
}

// All 2D vertices share depth 0.5, so under the less-or-equal test later ones cover earlier ones.
void ImmVertex2f(float x, float y) { Append(x, y, 0.5f); }
void ImmVertex2fv(const float* xy) { Append(xy[0], xy[1], 0.5f); }
void ImmVertex3f(float x, float y, float z) { Append(x, y, z); }
void ImmColour(DWORD argb) { State().colour = argb; }
DWORD ImmGetColour() { return State().colour; }

void ImmTexCoord2f(float u, float v) {
  State().u = u;
  State().v = v;
}

void ImmTexCoord2fv(const float* uv) { ImmTexCoord2f(uv[0], uv[1]); }

// Leaves count and mode untouched, which lets ImmVertices still be read afterwards; only ImmBegin
// empties the buffer.
void ImmEnd() {
  SImmState& s = State();
  D3DPRIMITIVETYPE type;
  UINT primitives = 0;
  if (s.count == 0 || !PrimitiveOf(s.mode, s.count, &type, &primitives)) return;
  if (IDirect3DDevice9* device = RenderDevice())
    device->DrawPrimitiveUP(type, primitives, s.vertices, sizeof(ImmScreenVertex));
}

int ImmVertexCount() { return State().count; }
const ImmScreenVertex* ImmVertices() { return State().vertices; }

void ImmBindTexture(int, int index) {
  if (index < 0) {
    if (IDirect3DDevice9* device = RenderDevice()) device->SetTexture(0, nullptr);
    return;
  }
  // Without a texture list the stage keeps its present texture.
  if (const CGuiTextureList* list = GetGuiTextureList()) list->Bind(index, 0);
}

void ImmEnable(int cap) {
  SImmState& s = State();
  switch (cap) {
    case kImmLighting: SetState(D3DRS_LIGHTING, TRUE); break;
    case kImmDepthTest: SetState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL); break;
    // Restores the stored winding, since disabling overwrites the device's state with no culling.
    case kImmCulling: SetState(D3DRS_CULLMODE, s.cullMode); break;
    case kImmBlending:
      SetState(D3DRS_ALPHABLENDENABLE, TRUE);
      s.blending = true;
      break;
    case kImmFog: SetState(D3DRS_FOGENABLE, TRUE); break;
    case kImmTexturing: s.texturing = true; break;
    case kImmAlphaTest: SetState(D3DRS_ALPHATESTENABLE, TRUE); break;
    default: break;
  }
}

void ImmDisable(int cap) {
  SImmState& s = State();
  IDirect3DDevice9* device = RenderDevice();
  switch (cap) {
    case kImmLighting: SetState(D3DRS_LIGHTING, FALSE); break;
    case kImmLight0:
    case kImmLight1:
    case kImmLight2:
      if (device) device->LightEnable(cap == kImmLight0 ? 0 : cap == kImmLight1 ? 1 : 2, FALSE);
      break;
    // Depth buffering stays on; only the test passes everything.
    case kImmDepthTest: SetState(D3DRS_ZFUNC, D3DCMP_ALWAYS); break;
    case kImmCulling: SetState(D3DRS_CULLMODE, D3DCULL_NONE); break;
    case kImmBlending:
      SetState(D3DRS_ALPHABLENDENABLE, FALSE);
      s.blending = false;
      break;
    case kImmFog: SetState(D3DRS_FOGENABLE, FALSE); break;
    case kImmTexturing:
      if (device) device->SetTexture(0, nullptr);
      break;
    case kImmAlphaTest: SetState(D3DRS_ALPHATESTENABLE, FALSE); break;
    default: break;
  }
}

// Selects the stack that the calls below work on. An unknown mode keeps the present choice.
void ImmMatrixMode(int mode) {
  SImmState& s = State();
  switch (mode) {
    case kImmProjection: s.current = 2; break;
    case kImmWorld:
    case kImmWorldAlt: s.current = 0; break;
    case kImmView: s.current = 1; break;
    default: break;
  }
}

// Needed before the first translate or rotate on a stack, because a product with the initial zero
// matrix stays zero.
void ImmLoadIdentity() { D3DXMatrixIdentity(&State().stacks[State().current].Top()); }

void ImmPushMatrix() {
  SMatrixStack& stack = State().stacks[State().current];
  // A push beyond the last entry keeps the top as it is.
  if (stack.depth + 1 >= kStackDepth) return;
  stack.entries[stack.depth + 1] = stack.entries[stack.depth];
  ++stack.depth;
}

void ImmPopMatrix() {
  SMatrixStack& stack = State().stacks[State().current];
  // The bottom entry is never removed, so surplus pops do no harm.
  if (stack.depth > 0) --stack.depth;
}

void ImmTranslate(float x, float y, float z) {
  D3DXMATRIX& top = State().stacks[State().current].Top();
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, x, y, z);
  // D3DX multiplies row vectors from the left, so putting the new matrix first makes it act before
  // the existing ones.
  D3DXMatrixMultiply(&top, &t, &top);
}

void ImmRotate(float degrees, float x, float y, float z) {
  D3DXMATRIX& top = State().stacks[State().current].Top();
  const D3DXVECTOR3 axis(x, y, z);
  D3DXMATRIX r;
  // The angle is converted to radians and its sign reversed: 90 degrees becomes about -1.571.
  D3DXMatrixRotationAxis(&r, &axis, -(degrees * 3.1415927f / 180.0f));
  D3DXMatrixMultiply(&top, &r, &top);
}

// Computed afresh on each call from the three stack tops, whichever stack is selected.
const D3DXMATRIX* ImmGetWorldViewProjection() {
  SImmState& s = State();
  D3DXMATRIX worldView;
  D3DXMatrixMultiply(&worldView, &s.stacks[0].Top(), &s.stacks[1].Top());
  D3DXMatrixMultiply(&s.wvp, &worldView, &s.stacks[2].Top());
  return &s.wvp;
}

void ImmSetModeFlag(uint8_t flag) { State().modeFlag = flag; }
void ImmFinishNoOp(int) {}
void ImmFlushNoOp() {}
