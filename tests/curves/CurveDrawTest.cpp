// Curves drawn through the Direct3D stand-in, read back from the offscreen device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "CurveTestUtil.h"
#include "app/AppServices.h"
#include "curves/CEditCurve.h"
#include "platform/d3d9/d3d9.h"

namespace {

constexpr UINT kSize = 64;

class CurveDraw : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return;
    window = D3D9CreateHiddenWindow(static_cast<int>(kSize), static_cast<int>(kSize));
    if (!window) return;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                                 &device)))
      device = nullptr;
  }
  static void TearDownTestSuite() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    if (window) D3D9DestroyHiddenWindow(window);
    device = nullptr;
    d3d = nullptr;
    window = nullptr;
  }
  void SetUp() override {
    if (!device) GTEST_SKIP() << "no offscreen OpenGL device";
    GetAppServices().device = [] { return device; };
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  }
  void TearDown() override { GetAppServices() = SAppServices(); }

  // The back buffer, row 0 at the top, without alpha.
  std::vector<DWORD> Pixels() {
    std::vector<DWORD> out(kSize * kSize, 0);
    IDirect3DSurface9* back = nullptr;
    IDirect3DSurface9* sys = nullptr;
    device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    if (back && SUCCEEDED(device->CreateOffscreenPlainSurface(kSize, kSize, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &sys,
                                                               nullptr))) {
      D3DLOCKED_RECT lr;
      if (SUCCEEDED(device->GetRenderTargetData(back, sys)) && SUCCEEDED(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        for (UINT y = 0; y < kSize; ++y)
          std::memcpy(&out[y * kSize], static_cast<BYTE*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch, kSize * 4);
        sys->UnlockRect();
      }
      sys->Release();
    }
    if (back) back->Release();
    for (DWORD& p : out) p &= 0xFFFFFF;
    return out;
  }
  static DWORD At(const std::vector<DWORD>& px, int x, int y) { return px[static_cast<size_t>(y) * kSize + x]; }
  // Whether column x holds the colour within rows y0 .. y1.
  static bool ColumnHas(const std::vector<DWORD>& px, int x, int y0, int y1, DWORD rgb) {
    for (int y = y0; y <= y1; ++y)
      if (At(px, x, y) == rgb) return true;
    return false;
  }

  static IDirect3D9* d3d;
  static IDirect3DDevice9* device;
  static HWND window;
};

IDirect3D9* CurveDraw::d3d = nullptr;
IDirect3DDevice9* CurveDraw::device = nullptr;
HWND CurveDraw::window = nullptr;

TEST_F(CurveDraw, AStrokeShowsAsAScreenLineStrip) {
  const CPolyLine stroke = MakeLine({{8, 20, 0}, {56, 20, 0}, {56, 50, 0}});
  device->BeginScene();
  stroke.DrawScreenStrip(CVec2(0, 0), 1.0f, 0xFFFF0000);
  device->EndScene();
  const std::vector<DWORD> px = Pixels();
  for (int x : {12, 30, 50}) EXPECT_TRUE(ColumnHas(px, x, 19, 21, 0xFF0000)) << x;
  EXPECT_TRUE(ColumnHas(px, 56, 30, 45, 0xFF0000) || ColumnHas(px, 55, 30, 45, 0xFF0000));
  EXPECT_EQ(At(px, 30, 5), 0u);
  EXPECT_EQ(At(px, 30, 40), 0u);
}

TEST_F(CurveDraw, TheTextureViewStripIsScaledAndMovedAndHiddenCurvesDrawNothing) {
  CEditCurve curve;
  curve.points = MakeLine({{0, 0, 0}, {10, 0, 0}});
  device->BeginScene();
  curve.DrawOverlayTransformed(CVec2(20, 40), 2.0f, 0xFF00FF00);
  device->EndScene();
  std::vector<DWORD> px = Pixels();
  EXPECT_TRUE(ColumnHas(px, 30, 39, 41, 0x00FF00));
  EXPECT_FALSE(ColumnHas(px, 10, 0, 63, 0x00FF00));  // left of the moved start

  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  curve.flags = kCurveHidden;
  device->BeginScene();
  curve.DrawOverlayTransformed(CVec2(20, 40), 2.0f, 0xFF00FF00);
  device->EndScene();
  px = Pixels();
  EXPECT_FALSE(ColumnHas(px, 30, 0, 63, 0x00FF00));
}

}  // namespace
