// Action items drawn through the item drawing, read back from the
// offscreen device: results where the action put them, proxies under their
// instance matrix.
#include <gtest/gtest.h>

#include <vector>

#include "D3DTestUtil.h"
#include "app/AppServices.h"
#include "app/CScene.h"
#include "meshitems/CEditQuad.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"
#include "render/CD3DApplication.h"

namespace {

// A quad over the left half of clip space, facing a camera along +z.
CEditQuad* LeftHalf() {
  auto* quad = new CEditQuad();
  QuadMesh& m = *quad->GetQuadMesh();
  for (const CVec3& v : {CVec3(-1, -1, 0.5f), CVec3(0, -1, 0.5f), CVec3(0, 1, 0.5f), CVec3(-1, 1, 0.5f)}) m.AddPoint(v);
  m.ResetUVPoints();
  m.m_Faces.SetSize(1);
  m.m_Faces[0].SetQuad(0, 3, 2, 1, 0, 3, 2, 1);
  quad->Rebuild(quad, true);
  return quad;
}

class ActionDraw : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    if (!dev) GTEST_SKIP() << "no device";
    g_pDevice = dev;
  }
  void TearDown() override {
    scene.DeleteAllItems();

  }
  // Draws the item as the editor's pass does and reads the frame back.
  std::vector<DWORD> DrawOnly(CEditItem* item) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    item->DrawOverlay(item);  // the frame step fills the buffers
    dev->BeginScene();
    item->Draw(item->properties.GetBlendMode());
    dev->EndScene();
    return d3dtest::ReadBackBuffer();
  }
  CScene scene;
};

TEST_F(ActionDraw, AResultIsDrawnWhereTheActionMovedIt) {
  auto* item = new CEditAction();
  item->group.SetId(1);
  scene.AppendItem(item);
  item->SetInputs({LeftHalf()}, true);
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 1, 0, 0);
  item->params.ExchangeMatrix(nullptr, "Transform To", move, false);
  item->SetAction(CActionRegistry::Instance().FindByName("Transform"));
  const std::vector<DWORD> px = DrawOnly(item);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 48, 32)), 0xFFFFFFu);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 16, 32)), 0u);
}

TEST_F(ActionDraw, AProxyDrawsItsInputUnderItsMatrix) {
  CEditQuad* input = LeftHalf();
  input->group.SetId(1);
  scene.AppendItem(input);
  auto* proxy = new CEditAction();
  proxy->group.SetId(2);
  scene.AppendItem(proxy);
  proxy->SetInputs({input}, false);
  proxy->SetAction(CActionRegistry::Instance().ProxyPrototype());
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 1, 0, 0);
  proxy->params.ExchangeMatrix(proxy->GetParamDefs(), "Transform", move, false);
  input->DrawOverlay(input);
  std::vector<DWORD> px = DrawOnly(proxy);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 48, 32)), 0xFFFFFFu);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 16, 32)), 0u);
  // The matrix held for the proxy's draw is gone: the input draws at home.
  px = DrawOnly(input);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 16, 32)), 0xFFFFFFu);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 48, 32)), 0u);
}

}  // namespace
