// Curves drawn through the Direct3D stand-in, read back from the offscreen device.
#include <gtest/gtest.h>

#include <vector>

#include "CurveTestUtil.h"
#include "D3DTestUtil.h"

#include "app/AppServices.h"
#include "curves/CEditCurve.h"
#include "render/CD3DApplication.h"

namespace {

using d3dtest::At;
using d3dtest::kSize;
using d3dtest::Rgb;

class CurveDraw : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    // With no device the global is left untouched, so g_pDevice is set here just for a live one.
    if (!dev) return;
    g_pDevice = dev;
  }
  void TearDown() override {

    // The global is cleared after the test so that no later code draws through this test's device.
    g_pDevice = nullptr;
  }

  // Whether column x holds the colour within rows y0 .. y1.
  static bool ColumnHas(const std::vector<DWORD>& px, UINT x, UINT y0, UINT y1, DWORD rgb) {
    for (UINT y = y0; y <= y1; ++y)
      if (Rgb(At(px, x, y)) == rgb) return true;
    return false;
  }
};

TEST_F(CurveDraw, AStrokeShowsAsAScreenLineStrip) {
  const CPolyLine stroke = MakeLine({{8, 20, 0}, {56, 20, 0}, {56, 50, 0}});
  dev->BeginScene();
  stroke.DrawScreenStrip(CVec2(0, 0), 1.0f, 0xFFFF0000);
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  for (UINT x : {12u, 30u, 50u}) EXPECT_TRUE(ColumnHas(px, x, 19, 21, 0xFF0000)) << x;
  // The vertical leg runs at x = 56, exactly on a pixel boundary, so rasterisation may put it in
  // column 55 or 56; either is accepted.
  EXPECT_TRUE(ColumnHas(px, 56, 30, 45, 0xFF0000) || ColumnHas(px, 55, 30, 45, 0xFF0000));
  EXPECT_EQ(Rgb(At(px, 30, 5)), 0u);
  EXPECT_EQ(Rgb(At(px, 30, 40)), 0u);
}

TEST_F(CurveDraw, TheTextureViewStripIsScaledAndMovedAndHiddenCurvesDrawNothing) {
  CEditCurve curve;
  curve.points = MakeLine({{0, 0, 0}, {10, 0, 0}});
  dev->BeginScene();
  // A point p lands at offset + 2 * p: x from 20 to 40, at y = 40. Without the offset the strip
  // would cover 0 to 20 and cross column 10, which must stay empty.
  curve.DrawOverlayTransformed(CVec2(20, 40), 2.0f, 0xFF00FF00);
  dev->EndScene();
  std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  EXPECT_TRUE(ColumnHas(px, 30, 39, 41, 0x00FF00));
  EXPECT_FALSE(ColumnHas(px, 10, 0, kSize - 1, 0x00FF00));  // left of the moved start

  // The green strip of the first pass has to be wiped, or the hidden curve would seem to draw.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  curve.flags = kCurveHidden;
  dev->BeginScene();
  curve.DrawOverlayTransformed(CVec2(20, 40), 2.0f, 0xFF00FF00);
  dev->EndScene();
  px = d3dtest::ReadBackBuffer();
  EXPECT_FALSE(ColumnHas(px, 30, 0, kSize - 1, 0x00FF00));
}

}  // namespace
