// A frame of a still scene keeps the shadow map of the frame before; the
// pixels must be those of a frame that draws the map again, and any change
// of the light, an item or its buffers draws it again.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "RenderTestScene.h"
#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "meshitems/CEditDyna.h"
#include "render/CShadowMap.h"

namespace {

// A mesh item drawn from its own buffers: the ground and a box over it.
CEditDyna* AddBoxOnGround(CScene& scene) {
  MeshTestItem shape;
  shape.AddQuad(CVec3(-4, 0, -4), CVec3(-4, 0, 4), CVec3(4, 0, 4), CVec3(4, 0, -4), CVec3(0, 1, 0));
  shape.AddBox(CVec3(-0.5f, 1, -0.5f), CVec3(0.5f, 2, 0.5f));
  auto* item = new CEditDyna();
  item->SetMeshData(shape.indices.data(), shape.vertices.data(), int(shape.vertices.size()),
                    int(shape.indices.size() / 3), false);
  scene.AppendItem(item);
  return item;
}

class ShadowMapKeep : public RenderSceneTest {
 protected:
  void SetUp() override {
    RenderSceneTest::SetUp();
    options.insert(kOptRenderShadows);
    lighting[kLightSourceX] = 6;
    lighting[kLightSourceY] = 20;
    lighting[kLightSourceZ] = 0;
  }
  void TearDown() override {
    CShadowMap::KeepUnchangedMap() = true;
    RenderSceneTest::TearDown();
  }
  // A frame with the map kept where it may be, and the same frame drawing
  // the map again: both read back.
  std::vector<DWORD> Frame(bool keep) {
    CShadowMap::KeepUnchangedMap() = keep;
    // The overlay step refills what changed, as the views do each frame.
    for (CEditItem* i : scene.items) i->DrawOverlay(i);
    DrawFrame(true);
    return d3dtest::ReadBackBuffer();
  }
};

TEST_F(ShadowMapKeep, AStillSceneKeepsTheMapWithTheSamePixelsAndAChangeDrawsItAgain) {
  ASSERT_TRUE(effectLoaded);
  ASSERT_EQ(GetShadowMap()->CreateResources(), S_OK);
  ASSERT_TRUE(GetShadowMap()->IsReady());
  CShadowMap& map = *GetShadowMap();
  CEditDyna* item = AddBoxOnGround(scene);
  // White light and image, black highlight and ambient, a grey material.
  for (int32_t& slot : item->material.textureSlots) slot = whiteSlot;
  item->material.textureSlots[2] = item->material.textureSlots[7] = blackSlot;
  for (int i = 0; i < 3; ++i) item->material.SetColour(i, 1, 1, 1, 1);
  item->material.SetColour(0, 0.8f, 0.8f, 0.8f, 1);
  for (int i = 0; i < 32; ++i) item->properties.SetParam(i, 0);
  LookDown();
  // The first frames fill the item's buffers and draw the map.
  Frame(true);
  Frame(true);
  const int drawn = map.passesDrawn, kept = map.passesKept;
  const std::vector<DWORD> still = Frame(true);
  EXPECT_EQ(map.passesKept, kept + 1) << "a still scene keeps its map";
  EXPECT_EQ(map.passesDrawn, drawn);
  EXPECT_EQ(still, Frame(false)) << "the kept map gives the pixels of a drawn one";
  // The box's shadow falls on the ground left of it, darker than the ground right of it.
  EXPECT_LT(d3dtest::At(still, 17, 32) & 0xFF, d3dtest::At(still, 56, 32) & 0xFF)
      << std::hex << d3dtest::At(still, 17, 32) << " " << d3dtest::At(still, 56, 32);

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"the light moved", [&] { lighting[kLightSourceX] = -6; }},
      {"the item moved",
       [&] {
         D3DXMatrixTranslation(&item->worldMatrix, 0.5f, 0, 0);
       }},
      {"the mesh changed",
       [&] {
         DynaMesh& m = *item->GetDynaMesh();
         for (int32_t i = 0; i < m.VertexCount(); ++i)
           if (m.V(i).pos.y > 1.5f) m.V(i).pos.y += 1.0f;
         item->Rebuild(item, true);
         item->DrawOverlay(item);
       }},
      {"the item was hidden", [&] { item->SetFlag(kItemHidden, true); }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    c.apply();
    const int before = map.passesDrawn;
    const std::vector<DWORD> changed = Frame(true);
    EXPECT_GT(map.passesDrawn, before) << "a change draws the map again";
    EXPECT_EQ(changed, Frame(false));
    // Still again: the map is kept once more.
    const int keptBefore = map.passesKept;
    EXPECT_EQ(Frame(true), changed);
    EXPECT_EQ(map.passesKept, keptBefore + 1);
  }
}

}  // namespace
