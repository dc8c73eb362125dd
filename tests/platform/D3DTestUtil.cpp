/*
 * Keeps one Direct3D device for the whole test program and puts it back into a known state before
 * each test. Device() creates it on first use and holds on to its back buffer and depth surface;
 * DeviceTest::SetUp binds those again, applies a state block of the defaults and clears. Tests
 * then draw, partly through the rectangle helpers, and copy the pixels back through system memory.
 * Around a device Reset, ReleaseShared has to run first and AcquireShared afterwards, and the next
 * SetUp captures the defaults anew.
 */
#include "D3DTestUtil.h"

#include <cstdlib>
#include <cstring>

namespace d3dtest {
namespace {

IDirect3D9* g_d3d = nullptr;
IDirect3DDevice9* g_device = nullptr;
IDirect3DStateBlock9* g_defaults = nullptr;
IDirect3DSurface9* g_backBuffer = nullptr;
IDirect3DSurface9* g_depth = nullptr;
bool g_tried = false;

}  // namespace

IDirect3DDevice9* Device() {
  if (g_tried) return g_device;
  // Set before the attempt, so a failed creation is not repeated for each test; later calls return
  // null at once.
  g_tried = true;
  // The final 0 keeps a driver already chosen in the environment. This has to come before the
  // window is created.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  g_d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!g_d3d) return nullptr;
  HWND wnd = D3D9CreateHiddenWindow((int)kSize, (int)kSize);
  if (!wnd) return nullptr;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = kSize;
  pp.BackBufferHeight = kSize;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = wnd;
  pp.Windowed = TRUE;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  if (FAILED(g_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, wnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &g_device)))
    return nullptr;
  // Both getters add a reference, which ReleaseShared gives back.
  g_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &g_backBuffer);
  g_device->GetDepthStencilSurface(&g_depth);
  return g_device;
}

IDirect3D9* D3D() {
  // Called for its side effect of filling g_d3d, which can be valid even when the device could not
  // be created.
  Device();
  return g_d3d;
}

std::vector<DWORD> ReadSurface(IDirect3DSurface9* rt) {
  D3DSURFACE_DESC d;
  rt->GetDesc(&d);
  std::vector<DWORD> out(d.Width * d.Height, 0);
  IDirect3DSurface9* sys = nullptr;
  // GetRenderTargetData needs a system-memory surface of the same size and format. If a step
  // fails, the result is still full-sized but zero, so indexing it stays in range.
  if (FAILED(g_device->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &sys, nullptr)))
    return out;
  if (SUCCEEDED(g_device->GetRenderTargetData(rt, sys))) {
    D3DLOCKED_RECT lr;
    if (SUCCEEDED(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
      for (UINT y = 0; y < d.Height; ++y)
        memcpy(&out[y * d.Width], static_cast<uint8_t*>(lr.pBits) + (size_t)y * lr.Pitch, d.Width * 4);
      sys->UnlockRect();
    }
  }
  sys->Release();
  return out;
}

std::vector<DWORD> ReadBackBuffer() { return ReadSurface(g_backBuffer); }

bool Near(DWORD a, DWORD b, int tol) {
  for (int s = 0; s < 32; s += 8) {
    // The casts to int let the difference go negative: 0x10 against 0x12 gives -2, which fails a
    // tolerance of 1. Alpha is compared too.
    int d = (int)((a >> s) & 255) - (int)((b >> s) & 255);
    if (d > tol || d < -tol) return false;
  }
  return true;
}

void DrawRect(float x1, float y1, float x2, float y2, DWORD color, float z) {
  // Both triangles run clockwise on screen, so they survive the default culling of
  // counter-clockwise faces.
  TLVertex v[6] = {{x1, y1, z, 1, color}, {x2, y1, z, 1, color}, {x1, y2, z, 1, color},
                   {x2, y1, z, 1, color}, {x2, y2, z, 1, color}, {x1, y2, z, 1, color}};
  g_device->SetFVF(kTLFVF);
  g_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TLVertex));
}

void DrawTexRect(float x1, float y1, float x2, float y2, DWORD color, float u1, float v1, float u2, float v2) {
  // Same winding as DrawRect, with u following x and v following y. Passing u1 greater than u2
  // mirrors the texture or, with wrapping on, crosses the seam.
  TLTexVertex v[6] = {{x1, y1, 0.5f, 1, color, u1, v1}, {x2, y1, 0.5f, 1, color, u2, v1},
                      {x1, y2, 0.5f, 1, color, u1, v2}, {x2, y1, 0.5f, 1, color, u2, v1},
                      {x2, y2, 0.5f, 1, color, u2, v2}, {x1, y2, 0.5f, 1, color, u1, v2}};
  g_device->SetFVF(kTLTexFVF);
  g_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(TLTexVertex));
}

void ReleaseShared() {
  if (g_defaults) g_defaults->Release();
  if (g_backBuffer) g_backBuffer->Release();
  if (g_depth) g_depth->Release();
  // Null makes the next SetUp build a new block and makes a second call harmless.
  g_defaults = nullptr;
  g_backBuffer = g_depth = nullptr;
}

void AcquireShared() {
  // Overwrites the pointers without releasing them, so ReleaseShared must have run before.
  g_device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &g_backBuffer);
  g_device->GetDepthStencilSurface(&g_depth);
}

void DeviceTest::SetUp() {
  dev = Device();
  if (!dev) GTEST_SKIP() << "no OpenGL 4.5 context";
  // State blocks do not record the render target or depth surface, so these are restored
  // separately.
  dev->SetRenderTarget(0, g_backBuffer);
  dev->SetDepthStencilSurface(g_depth);
  // Captured before any test has changed state, so the block holds the device's initial values.
  if (!g_defaults) dev->CreateStateBlock(D3DSBT_ALL, &g_defaults);
  g_defaults->Apply();
  for (DWORD i = 0; i < 8; ++i) dev->SetTexture(i, nullptr);
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  // Comes last, so that it clears the surfaces bound above with the default states in force.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
}

}  // namespace d3dtest
