// Immediate-mode drawing over the host's device, as the GUI draws: begin a
// primitive, give pre-transformed screen vertices with a current colour and
// texture coordinate, end it. Vertices are never moved by the matrix stacks;
// the stacks only feed ImmGetWorldViewProjection, which the GUI hands to its
// effect. Process-wide state, user-interface thread only.
#pragma once
#include <cstdint>

#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/win32.h"

// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 (0x144), 28 bytes.
struct ImmScreenVertex {
  float x, y, z, rhw;
  DWORD colour;
  float u, v;
};
static_assert(sizeof(ImmScreenVertex) == 28);

constexpr int kImmMaxVertices = 320000;

// ImmBegin modes.
enum ImmPrimitive {
  kImmLines = 5,
  kImmLineStrip = 6,
  kImmTriangleStrip = 7,
  kImmQuads = 8,
  kImmTriangles = 9,
  kImmPoints = 10,
  kImmTriangleFan = 11,
  kImmPolygon = 52,
  kImmLineLoop = 56,
  kImmQuadStrip = 83,
};

// ImmEnable / ImmDisable capabilities.
enum ImmCap {
  kImmLighting = 17,
  kImmLight0 = 18,
  kImmLight1 = 19,
  kImmDepthTest = 24,
  kImmCulling = 32,
  kImmBlending = 33,
  kImmFog = 36,
  kImmTexturing = 47,
  kImmAlphaTest = 53,
  kImmLight2 = 60,
};

// ImmMatrixMode stacks.
enum ImmMatrixModeId { kImmProjection = 2, kImmWorld = 3, kImmView = 4, kImmWorldAlt = 50 };

void ImmBegin(int mode);
void ImmVertex2f(float x, float y);
void ImmVertex2fv(const float* xy);
void ImmVertex3f(float x, float y, float z);
void ImmColour(DWORD argb);
DWORD ImmGetColour();
void ImmTexCoord2f(float u, float v);
void ImmTexCoord2fv(const float* uv);
// Draws what is buffered; the buffer stays, so a second call draws it again.
// The caller sets the vertex format, its effect or states and its texture.
void ImmEnd();
// The buffered vertices (read by the GUI's text pass).
int ImmVertexCount();
const ImmScreenVertex* ImmVertices();

// Binds a GUI texture to stage 0; a negative index unbinds it.
void ImmBindTexture(int target, int index);
void ImmEnable(int cap);
void ImmDisable(int cap);

void ImmMatrixMode(int mode);
void ImmLoadIdentity();
void ImmPushMatrix();
void ImmPopMatrix();
// Both act on points before what the current matrix holds already.
void ImmTranslate(float x, float y, float z);
void ImmRotate(float degrees, float x, float y, float z);
// World top x view top x projection top, in one static matrix that the next
// call overwrites.
const D3DXMATRIX* ImmGetWorldViewProjection();

void ImmSetModeFlag(uint8_t flag);
void ImmFinishNoOp(int);
void ImmFlushNoOp();
