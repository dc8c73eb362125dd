// The reader against the program's own writer: a model saved while a frame
// is on the offscreen device gives back the picture of that frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"
#include "thumbnail/CExtractImageApp.h"

namespace {

IDirect3DDevice9* MakeDevice(UINT width, UINT height) {
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return nullptr;
  HWND wnd = D3D9CreateHiddenWindow(int(width), int(height));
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
  d3d->Release();
  return SUCCEEDED(hr) ? device : nullptr;
}

TEST(SavedModelThumbnailTest, ReaderGivesTheFrameTheWriterCaptured) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  IDirect3DDevice9* device = MakeDevice(128, 96);
  if (!device) GTEST_SKIP() << "no offscreen device";
  g_pDevice = device;
  // Top half green, bottom half red.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  D3DRECT bottom = {0, 48, 128, 96};
  device->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);

  std::string folder = (std::filesystem::temp_directory_path() / "vorla-saved-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/saved.vrl";
  {
    CSMessageRouter router;
    CScene scene;
    ASSERT_TRUE(scene.WriteModelFile(path));
  }
  g_pDevice = nullptr;
  device->Release();

  const SThumbnailPicture p = CExtractImageApp::CreateThumbnail(path);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(p.width, 96);
  ASSERT_EQ(p.height, 96);
  auto rgb = [&](int x, int y) {
    const uint8_t* q = &p.pixels[(size_t(y) * 96 + x) * 4];
    return std::array<int, 3>{q[2], q[1], q[0]};
  };
  EXPECT_EQ(rgb(10, 5), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(rgb(80, 90), (std::array<int, 3>{255, 0, 0}));
}

}  // namespace
