/*
 * Checks the camera's arithmetic against hand-worked numbers and the redraw mask against the marks
 * that camera flips and curve edits leave. The camera tests build each SCamera through Make, which
 * updates the matrices before returning, and take their pixel sizes from a 1000 x 800 host held by
 * the fixture. The redraw mask is shared state reached through GetViewRedrawMask(), so tests that
 * read it must start from a cleared one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "MiscOptionSet.h"
#include "app/AppServices.h"
#include "curves/CPolyLine.h"
#include "render/CD3DApplication.h"
#include "render/CViewRedrawMask.h"
#include "render/SCamera.h"

namespace {

constexpr float kPi = 3.14159265f;

// A host that only describes a back buffer of the given size.
class SizedHost : public CD3DApplication {
 public:
  SizedHost(UINT w, UINT h) {
    backBufferDesc.Width = w;
    backBufferDesc.Height = h;
  }
};

class CameraTest : public ::testing::Test {
 protected:
  // Marks outlive a test, so without this a flip test could pass on a bit set earlier.
  void SetUp() override { GetViewRedrawMask().Clear(); }
  void TearDown() override {
    SetViewArea(nullptr);

  }
  // The edges are fractions of the back buffer, ordered left, right, top, bottom. Pitch and yaw
  // are in radians.
  static SCamera Make(float x0, float x1, float y0, float y1, float distance, float pitch, float yaw, int kind) {
    const float f[4] = {x0, x1, y0, y1};
    SCamera c(f, distance, pitch, yaw, false, kind, 0);
    c.Update();
    return c;
  }
  SizedHost host{1000, 800};
};

TEST_F(CameraTest, FieldOfViewFollowsZoomAndDistance) {
  SCamera c = Make(0, 1, 0, 1, 20, 0, 0, 2);
  EXPECT_NEAR(c.GetFieldOfView(), kPi / 16, 1e-6);
  c.zoom = 0;
  EXPECT_FLOAT_EQ(c.GetFieldOfView(), 1e-9f);
  c.zoom = 1e6f;
  EXPECT_FLOAT_EQ(c.GetFieldOfView(), 0.9f * kPi);
}

// At distance 1000 the planes would sit 10 either side of the target, but at distance 5 that puts
// the near plane at -5, so it is held at 1 while the far plane stays at 15.
TEST_F(CameraTest, NearPlaneNeverFallsBelowOne) {
  SCamera c = Make(0, 1, 0, 1, 5, 0, 0, 2);
  // Left-handed perspective: _33 = f / (f - n), _43 = -n f / (f - n) with n 1, f 15.
  EXPECT_NEAR(c.projection._33, 15.0f / 14.0f, 1e-5);
  EXPECT_NEAR(c.projection._43, -15.0f / 14.0f, 1e-5);
}

TEST_F(CameraTest, SubRectangleViewMapsOntoItsOwnPixels) {
  SCamera c = Make(0.5f, 1, 0, 0.5f, 20, 0, 0, 2);
  float x0, x1, y0, y1;
  c.GetViewportRect(x0, x1, y0, y1);
  EXPECT_FLOAT_EQ(x0, 500);
  EXPECT_FLOAT_EQ(x1, 1000);
  EXPECT_FLOAT_EQ(y0, 0);
  EXPECT_FLOAT_EQ(y1, 400);
  // The target lands on the centre of the rectangle (750, 200): NDC (0.5, 0.5);
  // a point at the edge of the frustum lands on the rectangle's edge, x = 1.
  const D3DXMATRIX vp = c.view * c.projection;
  // Pixel (750, 200) of 1000 x 800 gives x = 2 * 750 / 1000 - 1 = 0.5 and y = 1 - 2 * 200 / 800 =
  // 0.5, since pixel rows run downward.
  D3DXVECTOR3 centre, edge;
  const D3DXVECTOR3 origin(0, 0, 0);
  D3DXVec3TransformCoord(&centre, &origin, &vp);
  EXPECT_NEAR(centre.x, 0.5f, 1e-5);
  EXPECT_NEAR(centre.y, 0.5f, 1e-5);
  const float half = 20 * std::tan(c.GetFieldOfView() / 2);  // half height at the target; the aspect is 500 / 400
  const D3DXVECTOR3 right(half * 1.25f, 0, 0);
  D3DXVec3TransformCoord(&edge, &right, &vp);
  EXPECT_NEAR(edge.x, 1.0f, 1e-4);
}

// The rectangle is x 500 to 1000, y 0 to 400. One pixel outside still yields a ray, two do not;
// the rejected points keep y at 100 so that x alone decides.
TEST_F(CameraTest, RaysReachOnePixelBeyondTheView) {
  SCamera c = Make(0.5f, 1, 0, 0.5f, 20, 0, 0, 2);
  SRay ray;
  EXPECT_TRUE(c.ScreenToRay(POINT{499, 100}, ray));
  EXPECT_FALSE(c.ScreenToRay(POINT{498, 100}, ray));
  EXPECT_TRUE(c.ScreenToRay(POINT{1001, 401}, ray));
  EXPECT_FALSE(c.ScreenToRay(POINT{1002, 100}, ray));
}

TEST_F(CameraTest, ScreenToWorldLandsOnThePlaneThroughTheOrigin) {
  SCamera c = Make(0, 1, 0, 1, 20, 0, 0, 2);
  EXPECT_NEAR(c.eye.z, -20, 1e-5);
  CVec3 p;
  // Pixel (700, 100) is right of and above the centre (500, 400), hence positive x and y.
  ASSERT_TRUE(c.ScreenToWorld(p, POINT{700, 100}, true, nullptr));
  EXPECT_NEAR(p.z, 0, 1e-4);
  EXPECT_GT(p.x, 0);
  EXPECT_GT(p.y, 0);
  ASSERT_TRUE(c.ScreenToWorld(p, POINT{500, 400}, true, nullptr));
  EXPECT_NEAR(p.x, 0, 1e-4);
  EXPECT_NEAR(p.y, 0, 1e-4);
  EXPECT_FALSE(c.ScreenToWorld(p, POINT{2000, 400}, true, nullptr));
}

// Kinds 4 and 5 swap by half a turn of yaw, while 8 becomes 9 by negating pitch and yaw. Kind 11
// has no opposite and keeps its kind.
TEST_F(CameraTest, FlippingSwapsOppositeViewsAndMarksThem) {
  SCamera c = Make(0, 0.5f, 0.5f, 1, 1000, 0, 0, 4);
  c.FlipToOppositeView();
  EXPECT_EQ(c.viewKind, 5);
  EXPECT_FLOAT_EQ(c.yaw, kPi);
  EXPECT_FLOAT_EQ(c.homeYaw, kPi);
  EXPECT_FLOAT_EQ(c.pitch, 0);
  EXPECT_TRUE(GetViewRedrawMask().IsMarked(5));
  c.FlipToOppositeView();
  EXPECT_EQ(c.viewKind, 4);
  EXPECT_FLOAT_EQ(c.yaw, 0);
  SCamera top = Make(0, 0.5f, 0, 0.5f, 1000, kPi / 2, 0.3f, 8);
  top.FlipToOppositeView();
  EXPECT_EQ(top.viewKind, 9);
  EXPECT_FLOAT_EQ(top.pitch, -kPi / 2);
  EXPECT_FLOAT_EQ(top.yaw, -0.3f);
  SCamera iso = Make(0, 1, 0, 1, 20, 0.2f, 0.3f, 11);
  iso.FlipToOppositeView();
  EXPECT_EQ(iso.viewKind, 11);
}

TEST_F(CameraTest, ApplyPublishesTheMatrices) {
  SCamera c = Make(0, 1, 0, 1, 20, 0.3f, 0.2f, 2);
  c.Apply();
  const SCurrentCameraMatrices& m = CurrentCameraMatrices();
  const D3DXMATRIX wvp = c.view * c.projection;
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ((&m.worldViewProjection._11)[i], (&wvp._11)[i]);
  // The mirrored world-view turns y over.
  EXPECT_FLOAT_EQ(m.mirroredWorldView._12, -c.view._12);
  EXPECT_FLOAT_EQ(m.mirroredWorldView._11, c.view._11);
}

TEST(RedrawMask, CurveChangesMarkViewsByTheCurveRedrawMode) {
  MiscOptionSet options;
  GetViewRedrawMask().Clear();
  CPolyLine line;
  line.AddPoint(CVec3(0, 0, 0));
  line.AddPoint(CVec3(1, 0, 0));
  line.Translate(CVec3(0, 0, 0));
  EXPECT_EQ(GetViewRedrawMask().primary, 0u) << "a zero move marks nothing";
  line.Translate(CVec3(0, 1, 0));
  EXPECT_EQ(GetViewRedrawMask().primary, 0xFFFFFFFFu);
  EXPECT_EQ(GetViewRedrawMask().secondary, 0u);
  // Clearing first shows that the rotation under option 3 marks the secondary mask alone, not that
  // old primary bits survived.
  GetViewRedrawMask().Clear();
  options.insert(3);
  line.RotateAbout(CVec3(0, 0, 0), CVec3(0, 0, 1), 0.5f);
  EXPECT_EQ(GetViewRedrawMask().primary, 0u);
  EXPECT_EQ(GetViewRedrawMask().secondary, 0xFFFFFFFFu);

}

TEST(RedrawMask, MarksByKind) {
  CViewRedrawMask mask;
  mask.MarkView(3);
  mask.MarkView(40);  // no such kind
  mask.MarkView(-1);
  // Kind 3 sets bit 3, value 8; the out-of-range kinds must leave the mask untouched rather than
  // wrap onto another bit.
  EXPECT_EQ(mask.primary, 8u);
  mask.MarkAllSecondary();
  mask.Clear();
  EXPECT_EQ(mask.primary | mask.secondary, 0u);
}

}  // namespace
