// Normal maps made from height textures, and the bump-environment stage.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "D3DTestUtil.h"
#include "app/AppServices.h"
#include "render/CD3DApplication.h"
#include "render/BumpStage.h"
#include "render/CameraVectors.h"

namespace {

class BumpStage : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    if (!dev) return;
    g_pDevice = dev;
  }
  void TearDown() override {

    GetCameraVectors() = SCameraVectors();
  }

  // A height texture whose first byte (blue) of pixel (c, r) is height(c, r).
  IDirect3DTexture9* HeightTexture(UINT w, UINT h, const std::function<BYTE(UINT, UINT)>& height) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(dev->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT r = 0; r < h; ++r)
      for (UINT c = 0; c < w; ++c) {
        BYTE* p = static_cast<BYTE*>(lr.pBits) + r * lr.Pitch + c * 4;
        p[0] = height(c, r);
        p[1] = p[2] = p[3] = 0;
      }
    t->UnlockRect(0);
    return t;
  }
  static std::vector<DWORD> Pixels(IDirect3DTexture9* t) {
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    std::vector<DWORD> out(d.Width * d.Height);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
    for (UINT r = 0; r < d.Height; ++r) std::memcpy(&out[r * d.Width], static_cast<BYTE*>(lr.pBits) + r * lr.Pitch, d.Width * 4);
    t->UnlockRect(0);
    return out;
  }
  static float StageFloat(IDirect3DDevice9* dev, D3DTEXTURESTAGESTATETYPE type) {
    DWORD bits = 0;
    dev->GetTextureStageState(1, type, &bits);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
};

TEST_F(BumpStage, AFlatHeightFieldPointsStraightUp) {
  for (UINT size : {8u, 3u, 2u, 1u}) {
    SCOPED_TRACE(size);
    IDirect3DTexture9* height = HeightTexture(size, size, [](UINT, UINT) { return BYTE(90); });
    IDirect3DTexture9* normals = CreateNormalMapTexture(height);
    ASSERT_NE(normals, nullptr);
    // (0, 0, 1) -> red 127, green 127, blue 255, alpha 255.
    for (DWORD p : Pixels(normals)) ASSERT_EQ(p, 0xFF7F7FFFu);
    normals->Release();
    height->Release();
  }
}

TEST_F(BumpStage, ARampGivesTheTiltedNormalEverywhereAlsoOnTheBorder) {
  // Heights rise by 20 per pixel: 20 x 0.05 / 255 = 1/255 over a step of
  // 1/8, a slope of 8/255 = 0.0313725. The normal (-0.0313725, 0, 1)
  // normalised is (-0.0313571, 0, 0.9995083): red trunc(0.4843215 x 255) =
  // 123, green 127, blue trunc(0.9997541 x 255) = 254.
  IDirect3DTexture9* alongX = HeightTexture(8, 8, [](UINT c, UINT) { return BYTE(20 * c); });
  IDirect3DTexture9* normals = CreateNormalMapTexture(alongX);
  ASSERT_NE(normals, nullptr);
  for (DWORD p : Pixels(normals)) ASSERT_EQ(p, 0xFF7B7FFEu) << std::hex << p;
  normals->Release();
  alongX->Release();
  // Rows run downward: heights rising with the row tilt the normal to -y.
  IDirect3DTexture9* alongY = HeightTexture(8, 8, [](UINT, UINT r) { return BYTE(20 * r); });
  normals = CreateNormalMapTexture(alongY);
  ASSERT_NE(normals, nullptr);
  for (DWORD p : Pixels(normals)) ASSERT_EQ(p, 0xFF7F7BFEu) << std::hex << p;
  normals->Release();
  alongY->Release();
}

TEST_F(BumpStage, AThreeByThreeTextureUsesItsInnerPixelForAll) {
  const BYTE h[3][3] = {{0, 50, 0}, {90, 10, 200}, {30, 0, 120}};
  IDirect3DTexture9* height = HeightTexture(3, 3, [&h](UINT c, UINT r) { return h[r][c]; });
  IDirect3DTexture9* normals = CreateNormalMapTexture(height);
  ASSERT_NE(normals, nullptr);
  const std::vector<DWORD> px = Pixels(normals);
  for (DWORD p : px) EXPECT_EQ(p, px[4]);
  EXPECT_NE(px[4], 0xFF7F7FFFu);  // and it is not flat
  normals->Release();
  height->Release();
}

TEST_F(BumpStage, NoTextureGivesNoNormalMap) { EXPECT_EQ(CreateNormalMapTexture(nullptr), nullptr); }

TEST_F(BumpStage, TheBumpMatrixTurnsTheLightIntoScreenAxes) {
  // View along +z, up +y, side = view x up = -x.
  GetCameraVectors() = SCameraVectors{{0, 0, -5}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}};
  struct Case {
    CVec3 light;
    bool flip;
    float m00, m01, m10, m11;
  };
  // Light along the view: p = up (0, 1, 0), u = p x view = (1, 0, 0).
  // Light along x: p = (1, 0, 0), u = (0, -1, 0).
  const Case cases[] = {
      {{0, 0, 3}, false, 2, 0, 0, -2},
      {{0, 0, 3}, true, -2, 0, 0, -2},  // flip changes the first row only
      {{1, 0, 0}, false, 0, 2, 2, 0},
      {{1, 0, 0}, true, 0, -2, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.light.x << "," << k.light.z << " flip " << k.flip);
    GetBumpStageState().SetupBumpEnvMapStage(1, nullptr, k.light, k.flip, 2.0f);
    EXPECT_FLOAT_EQ(StageFloat(dev, D3DTSS_BUMPENVMAT00), k.m00);
    EXPECT_FLOAT_EQ(StageFloat(dev, D3DTSS_BUMPENVMAT01), k.m01);
    EXPECT_FLOAT_EQ(StageFloat(dev, D3DTSS_BUMPENVMAT10), k.m10);
    EXPECT_FLOAT_EQ(StageFloat(dev, D3DTSS_BUMPENVMAT11), k.m11);
  }
  DWORD op = 0, index = 0;
  dev->GetTextureStageState(1, D3DTSS_COLOROP, &op);
  dev->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &index);
  EXPECT_EQ(op, (DWORD)D3DTOP_BUMPENVMAP);
  EXPECT_EQ(index, 1u);
  GetBumpStageState().Init();
  EXPECT_EQ(GetBumpStageState().value, 60);
}

}  // namespace
