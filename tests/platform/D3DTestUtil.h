// One device per test program: a hidden 64 x 64 window on SDL's offscreen
// driver with a D24S8 depth buffer, and helpers to read its pixels back.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "platform/d3d9/d3d9.h"

namespace d3dtest {

constexpr UINT kSize = 64;

// The shared device (created on first use; null when no context is possible).
IDirect3DDevice9* Device();
IDirect3D9* D3D();

// Pixels of a render-target surface, row 0 at the top, as A8R8G8B8 words.
std::vector<DWORD> ReadSurface(IDirect3DSurface9* rt);
// Pixels of the current back buffer.
std::vector<DWORD> ReadBackBuffer();
inline DWORD At(const std::vector<DWORD>& px, UINT x, UINT y, UINT width = kSize) { return px[y * width + x]; }
// Colour without the alpha byte (back buffers are X8R8G8B8).
inline DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }
// True when every channel differs by at most `tol`.
bool Near(DWORD a, DWORD b, int tol);

struct TLVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE
  float x, y, z, rhw;
  DWORD color;
};
struct TLTexVertex {  // D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z, rhw;
  DWORD color;
  float u, v;
};
constexpr DWORD kTLFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr DWORD kTLTexFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Draws an axis-aligned pre-transformed rectangle as two triangles.
void DrawRect(float x1, float y1, float x2, float y2, DWORD color, float z = 0.5f);
void DrawTexRect(float x1, float y1, float x2, float y2, DWORD color, float u1 = 0, float v1 = 0, float u2 = 1,
                 float v2 = 1);

// Drops the helper's own references (its default-state block counts as a
// default-pool object) before a Reset, and takes the new surfaces after it.
void ReleaseShared();
void AcquireShared();

// Restores the device's default state, the back buffer and the automatic
// depth buffer, and clears them, before each test.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  IDirect3DDevice9* dev = nullptr;
};

}  // namespace d3dtest
