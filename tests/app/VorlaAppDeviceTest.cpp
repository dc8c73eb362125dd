// The application object on a real device (SDL's offscreen driver): start-up
// on the first paint, frames that show the scene, and device resets,
// including one that fails and makes the device again.
#include <gtest/gtest.h>

#include <vector>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "gui/CGuiManager.h"
#include "tools/CSView.h"
#include "platform/d3d9/D3D9Device.h"
#include "render/CEffectManager.h"
#include "tests/app/AppTestSupport.h"

namespace {

std::vector<DWORD> ReadBackBuffer(UINT& width, UINT& height) {
  std::vector<DWORD> out;
  IDirect3DSurface9* back = nullptr;
  if (!g_pDevice || FAILED(g_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) || !back) return out;
  D3DSURFACE_DESC d;
  back->GetDesc(&d);
  width = d.Width;
  height = d.Height;
  out.assign(static_cast<size_t>(d.Width) * d.Height, 0);
  IDirect3DSurface9* sys = nullptr;
  if (SUCCEEDED(g_pDevice->CreateOffscreenPlainSurface(d.Width, d.Height, d.Format, D3DPOOL_SYSTEMMEM, &sys, nullptr))) {
    if (SUCCEEDED(g_pDevice->GetRenderTargetData(back, sys))) {
      D3DLOCKED_RECT lr;
      if (SUCCEEDED(sys->LockRect(&lr, nullptr, D3DLOCK_READONLY))) {
        for (UINT y = 0; y < d.Height; ++y)
          for (UINT x = 0; x < d.Width; ++x)
            out[y * d.Width + x] = reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch)[x];
        sys->UnlockRect();
      }
    }
    sys->Release();
  }
  back->Release();
  return out;
}

// The rectangle of the shown view; the GUI's strips lie around it.
RECT MainViewRect() {
  CViewLayout* layout = GetViewLayout();
  CSView* view = layout ? layout->GetActiveView(0) : nullptr;
  return view ? view->GetRect() : RECT{0, 0, 0, 0};
}

// Pixels of the view that differ from its clear colour.
size_t DrawnPixels(const std::vector<DWORD>& px, UINT width) {
  const RECT r = MainViewRect();
  size_t n = 0;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) n += (px[y * width + x] & 0xFFFFFF) != 0x444444;
  return n;
}

class VorlaAppDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    GetAppLoopState() = SAppLoopState();
    ASSERT_TRUE(app.InitInstance());
    app.StartOnFirstPaint();
    ASSERT_NE(g_pDevice, nullptr) << "no device on the offscreen driver";
  }
  void Stroke(const char* kind) {
    CSMessageRouter* router = GetMessageRouter();
    router->Execute("!?ScratchCurve:Drawing:Prepare");
    router->Execute("!?ScratchCurve:SetFreeDir:0,0,1");
    for (const char* p : {"0,-3,0", "2,-1.5,0", "2.5,0,0", "2,1.5,0", "0.2,3,0"})
      router->Execute(std::string("!?ScratchCurve:AddPoint:") + p);
    router->Execute("!?ScratchCurve:Drawing:CleanUp");
    router->Execute(std::string("!Misc:Create:") + kind);
  }

  TempFolder folder;
  CVorlaApp app;
};

TEST_F(VorlaAppDeviceTest, TheFirstPaintStartsTheDeviceAndAFrameShowsTheScene) {
  EXPECT_NE(GetEffectManager(), nullptr);
  EXPECT_TRUE(GetScene()->items.empty());
  app.IdleStep();
  UINT w = 0, h = 0;
  std::vector<DWORD> empty = ReadBackBuffer(w, h);
  ASSERT_FALSE(empty.empty());
  const RECT view = MainViewRect();
  ASSERT_GT(view.right - view.left, 100) << "the root object's workspace shows a view";
  ASSERT_GT(view.bottom - view.top, 100);
  EXPECT_EQ(DrawnPixels(empty, w), 0u) << "an empty scene shows the background alone";
  EXPECT_FALSE(GetAppLoopState().windowNotYetShown);

  Stroke("Lathe");
  ASSERT_EQ(GetScene()->items.size(), 1u);
  AppService::RequestFrame("AddItem");  // as the drawing tool does
  const int before = app.FramesDrawn();
  app.IdleStep();
  EXPECT_EQ(app.FramesDrawn(), before + 1);
  std::vector<DWORD> lathe = ReadBackBuffer(w, h);
  // Seen from the default camera the lathe is small, around the middle of
  // the view, away from its corners.
  EXPECT_GT(DrawnPixels(lathe, w), 100u) << "the lathe is drawn";
  const LONG cx = (view.left + view.right) / 2, cy = (view.top + view.bottom) / 2;
  EXPECT_NE(lathe[cy * w + cx] & 0xFFFFFF, 0x444444u);
  EXPECT_EQ(lathe[view.top * w + view.left] & 0xFFFFFF, 0x444444u);
}

TEST_F(VorlaAppDeviceTest, ALostDeviceIsResetOnTheNextIdlePass) {
  app.IdleStep();
  auto* device = static_cast<CD3D9Device*>(g_pDevice);
  device->SimulateDeviceLoss();
  EXPECT_EQ(g_pDevice->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  app.IdleStep();
  EXPECT_EQ(g_pDevice, device) << "a reset keeps the device";
  EXPECT_EQ(g_pDevice->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(GetAppLoopState().pendingDeviceCheck, 0);
}

TEST_F(VorlaAppDeviceTest, AResetThatFailsMakesTheDeviceAgainAndTheSceneStays) {
  Stroke("Lathe");
  app.IdleStep();
  // A default-pool texture that nobody releases makes the reset fail.
  IDirect3DTexture9* held = nullptr;
  ASSERT_TRUE(SUCCEEDED(g_pDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                  &held, nullptr)));
  IDirect3DDevice9* old = g_pDevice;
  static_cast<CD3D9Device*>(g_pDevice)->SimulateDeviceLoss();
  app.IdleStep();
  ASSERT_NE(g_pDevice, nullptr) << "the process goes on with a new device";
  EXPECT_NE(g_pDevice, old);
  EXPECT_EQ(g_pDevice->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(GetScene()->items.size(), 1u);
  held->Release();
  AppService::RequestFrame("after");
  app.IdleStep();
  UINT w = 0, h = 0;
  const std::vector<DWORD> pixels = ReadBackBuffer(w, h);
  ASSERT_FALSE(pixels.empty());
  EXPECT_GT(DrawnPixels(pixels, w), 0u) << "the new device draws the scene";
}

}  // namespace
