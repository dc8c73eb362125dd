// The thumbnail captured from a real back buffer on the offscreen device.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/AppServices.h"
#include "app/CThumbnail.h"
#include "platform/d3d9/d3d9.h"
#include "platform/mfc/CMemFile.h"
#include "render/CD3DApplication.h"

namespace {

IDirect3DDevice9* MakeDevice(UINT width, UINT height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return nullptr;
  HWND wnd = D3D9CreateHiddenWindow(static_cast<int>(width), static_cast<int>(height));
  if (!wnd) return nullptr;
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = width;
  pp.BackBufferHeight = height;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.BackBufferCount = 1;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = wnd;
  pp.Windowed = TRUE;
  IDirect3DDevice9* device = nullptr;
  const HRESULT hr =
      d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, wnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
  // The device holds its own reference to the object that made it.
  d3d->Release();
  return SUCCEEDED(hr) ? device : nullptr;
}

// A 128 x 96 frame: red left of x = 64, blue from it. The capture takes the
// middle three quarters of the width: columns 16 to 111.
TEST(ThumbnailCapture, TakesTheMiddleOfTheFrame) {
  IDirect3DDevice9* device = MakeDevice(128, 96);
  if (!device) GTEST_SKIP() << "no offscreen device";
  g_pDevice = device;
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
  D3DRECT right = {64, 0, 128, 96};
  device->Clear(1, &right, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  CThumbnail thumbnail;
  CMemFile file;
  thumbnail.WriteChunk(&file);

  const std::vector<BYTE> bytes = file.GetBytes();
  ASSERT_EQ(bytes.size(), 16u + 4 + 36864);
  auto pixel = [&](int i, int j) { return &bytes[20 + (j * 96 + i) * 4]; };
  struct Case {
    int i, j;
    BYTE b, g, r;
  };
  // Output column i samples source column trunc(((i / 96 - 0.5) 0.75 + 0.5) 128)
  // = 16 + i: column 47 samples 63 (red), column 48 samples 64 (blue).
  const Case cases[] = {{0, 0, 0, 0, 255}, {47, 50, 0, 0, 255}, {48, 50, 255, 0, 0}, {95, 95, 255, 0, 0}};
  for (const Case& c : cases) {
    const BYTE* p = pixel(c.i, c.j);
    EXPECT_EQ(p[0], c.b) << c.i;
    EXPECT_EQ(p[1], c.g) << c.i;
    EXPECT_EQ(p[2], c.r) << c.i;
  }
  device->Release();
}

}  // namespace
