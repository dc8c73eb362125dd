// The selected backdrop drawn on the device and read back: where its picture
// lands, which way round, how transparent it is in each pass, and when it
// is not drawn at all. Also the camera of the backdrop view.
#include <cmath>

#include "D3DTestUtil.h"
#include "app/AppServices.h"
#include "app/CTextureLibrary.h"
#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "render/CBackdrop.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/COverlayBatch.h"
#include "render/LocateTargets.h"
#include "render/SCamera.h"
#include "tests/tools/CurrentToolScope.h"

namespace {

using d3dtest::At;
using d3dtest::Near;
using d3dtest::Rgb;

constexpr DWORD kRed = 0xFFFF0000, kBlue = 0xFF0000FF;

// Identity transforms: x and y from -1 to 1 span the 64 x 64 target.
class BackdropDraw : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    if (!dev) GTEST_SKIP() << "no device";
    g_pDevice = dev;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetTransform(D3DTS_PROJECTION, &identity);

    // A picture two texels wide: red on the left, blue on the right.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
    static_cast<DWORD*>(lr.pBits)[0] = kRed;
    static_cast<DWORD*>(lr.pBits)[1] = kBlue;
    texture->UnlockRect(0);
    D3DXIMAGE_INFO info{};
    info.Width = 2;
    info.Height = 1;
    GetTextureLibrary().Reset();
    slot = GetTextureLibrary().Register("pictures/wide.png", texture, info);

    // Seen from the default eye: the plane faces +z, its right axis is -x.
    backdrop = new CBackdrop();
    backdrop->textureSlot = slot;
    backdrop->centre = CVec3(0, 0, 0.5f);
    backdrop->scale = 0.5f;  // aspect 2: x from -1 to 1, y from -0.5 to 0.5
    misc.GetBackdrops().push_back(backdrop);
    misc.SelectBackdrop(static_cast<uint32_t>(backdrop->GetId()));
  }
  void TearDown() override {
    misc.DeleteBackdrops();
    GetTextureLibrary().Reset();

  }
  std::vector<DWORD> Draw(bool front, bool backdropView) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    dev->BeginScene();
    DrawBackdrops(front, backdropView);
    dev->EndScene();
    return d3dtest::ReadBackBuffer();
  }

  CMisc misc;
  CEditor editor;
  CBackdrop* backdrop = nullptr;
  int slot = -1;
  CurrentToolScope tool;
};

TEST_F(BackdropDraw, BackdropViewShowsThePictureTheRightWayRound) {
  const std::vector<DWORD> px = Draw(false, true);
  EXPECT_EQ(Rgb(At(px, 8, 32)), 0xFF0000u);   // left half: the picture's left texel
  EXPECT_EQ(Rgb(At(px, 56, 32)), 0x0000FFu);  // right half
  EXPECT_EQ(Rgb(At(px, 8, 20)), 0xFF0000u);
  EXPECT_EQ(Rgb(At(px, 32, 8)), 0u);   // above the picture
  EXPECT_EQ(Rgb(At(px, 32, 56)), 0u);  // below it
  DWORD z = 0;
  dev->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, (DWORD)TRUE);
}

TEST_F(BackdropDraw, OutsideTheBackdropViewOnlyWhileLocating) {
  for (DWORD c : Draw(false, false)) ASSERT_EQ(Rgb(c), 0u);
  tool.Set(43);
  // Half transparent over the black clear colour.
  std::vector<DWORD> px = Draw(false, false);
  EXPECT_TRUE(Near(Rgb(At(px, 8, 32)), 0x7F0000, 2)) << std::hex << At(px, 8, 32);
  px = Draw(true, false);
  EXPECT_TRUE(Near(Rgb(At(px, 56, 32)), 0x000040, 2)) << std::hex << At(px, 56, 32);
  // Backdrop only: opaque whatever the pass.
  editor.opaqueBackdrop = 1;
  px = Draw(true, false);
  EXPECT_EQ(Rgb(At(px, 56, 32)), 0x0000FFu);
  editor.opaqueBackdrop = 0;
}

TEST_F(BackdropDraw, OnlyTheSelectedBackdropWithAPictureIsDrawn) {
  misc.OnMessage("Backdrop", "Deselect");
  for (DWORD c : Draw(false, true)) ASSERT_EQ(Rgb(c), 0u);
  misc.SelectBackdrop(static_cast<uint32_t>(backdrop->GetId()));
  backdrop->textureSlot = -1;
  for (DWORD c : Draw(false, true)) ASSERT_EQ(Rgb(c), 0u);
}

TEST_F(BackdropDraw, BackdropViewLooksFromTheEyeAtTheTargets) {
  SCamera camera;
  camera.viewKind = 3;
  misc.OnMessage("Backdrop", "Deselect");
  EXPECT_FALSE(UpdateBackdropViewCamera(camera));
  misc.SelectBackdrop(static_cast<uint32_t>(backdrop->GetId()));
  ResetTargets3D();
  backdrop->eye = CVec3(0, 0, -10);
  backdrop->targets[0] = CVec2(0, 0);
  LocateTargets3D()[0] = CVec3(0, 0, 2);
  ASSERT_TRUE(UpdateBackdropViewCamera(camera));
  // The target centroid lies straight ahead: the middle of the view.
  CVec3 p(0, 0, 2);
  D3DXVECTOR4 h;
  D3DXVec3Transform(&h, &p, &camera.worldViewProjection);
  EXPECT_NEAR(h.x / h.w, 0, 1e-5f);
  EXPECT_NEAR(h.y / h.w, 0, 1e-5f);
  // Near plane a tenth of the way to the centroid, far plane at 40.
  CVec3 nearPoint(0, 0, -10 + 1.2f + 0.001f), tooFar(0, 0, 30.5f);
  D3DXVec3Transform(&h, &nearPoint, &camera.worldViewProjection);
  EXPECT_NEAR(h.z / h.w, 0, 1e-3f);
  D3DXVec3Transform(&h, &tooFar, &camera.worldViewProjection);
  EXPECT_GT(h.z / h.w, 1.0f);
  EXPECT_EQ(backdrop->fieldOfView, camera.GetFieldOfView());
  ResetTargets3D();
}

}  // namespace

namespace {

// The target guides go to the overlay batch in world space, only while the
// locate tool is on.
TEST(BackdropTargetGuides, CrossesAndLinesWhileLocating) {
  CMisc misc;
  CurrentToolScope tool;
  ResetTargets3D();
  LocateTargets3D()[2] = CVec3(1, 2, 3);
  COverlayBatch::Clear();
  DrawBackdropTargets();
  EXPECT_EQ(COverlayBatch::LineVertexCount(), 0);

  tool.Set(43);
  const D3DXMATRIX moved(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 5, 5, 1);
  CurrentOverlayMatrix = &moved;
  DrawBackdropTargets();
  EXPECT_EQ(CurrentOverlayMatrix, &moved);
  CurrentOverlayMatrix = nullptr;
  ASSERT_EQ(COverlayBatch::LineVertexCount(), 4);
  const OverlayVertex* v = COverlayBatch::LineVertices();
  EXPECT_FLOAT_EQ(v[0].x, 0.975f);
  EXPECT_FLOAT_EQ(v[1].x, 1.025f);
  EXPECT_FLOAT_EQ(v[2].y, 1.975f);
  EXPECT_EQ(v[0].colour, 0x88FF0000u);

  // A selected backdrop adds its set 2D target in its group's colour, joined
  // to the 3D target of the same index.
  auto* b = new CBackdrop();
  b->targets[2] = CVec2(0, 0);
  misc.GetBackdrops().push_back(b);
  misc.SelectBackdrop(static_cast<uint32_t>(b->GetId()));
  COverlayBatch::Clear();
  DrawBackdropTargets();
  v = COverlayBatch::LineVertices();
  bool joined = false;
  for (int i = 0; i + 1 < COverlayBatch::LineVertexCount(); i += 2)
    if (v[i].colour == 0x88FF0000u && v[i + 1].colour == 0xFFFFFF00u && v[i].x == 1 && v[i + 1].z == 0) joined = true;
  EXPECT_TRUE(joined);
  COverlayBatch::Clear();
  misc.DeleteBackdrops();
  ResetTargets3D();

}

}  // namespace
