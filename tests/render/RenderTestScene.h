// A scene on the shared offscreen device for the read-back tests: mesh items
// drawn from MeshRenderVertex arrays, option flags, flat-coloured light
// textures, the shared effect loaded from the data folder, and a camera
// looking along +z from (0, 0, -20) (or straight down) over the whole device.
#pragma once
#include <set>
#include <vector>

#include "D3DTestUtil.h"
#include "MiscOptionSet.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "mesh/MeshRecords.h"
#include "render/CEditor.h"
#include "render/Lighting.h"
#include "render/SLighting.h"
#include "render/SCamera.h"
#include "tests/app/PlainTestItem.h"

class MeshTestItem : public PlainTestItem {
 public:
  DWORD ChunkId() const override { return 0xED17FFFF; }
  CEditItem* Clone() override;
  void RenderEdges() override;
  void Rebuild(CEditItem*, bool) override {}
  // Adds an axis-aligned box, its faces turned outward, transformed by m.
  void AddBox(const CVec3& lo, const CVec3& hi, const D3DXMATRIX* m = nullptr);
  // Adds a quad of the four corners (clockwise as seen from the side the normal faces).
  void AddQuad(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& d, const CVec3& normal);

  std::vector<MeshRenderVertex> vertices;
  std::vector<uint32_t> indices;
  int draws = 0;  // calls of RenderEdges
};

class RenderSceneTest : public d3dtest::DeviceTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One frame: clear, the shadow pass when wanted, the editor's passes.
  void DrawFrame(bool shadows = false);
  // A texture of one colour, or of red growing with u and green with v.
  IDirect3DTexture9* SolidTexture(DWORD argb);
  IDirect3DTexture9* GradientTexture();
  // Gives every item the textures: layer 1 the diffuse light, layer 3 the
  // image, layers 2 and 7 (highlight and ambient) black, the rest white.
  void UseLight(MeshTestItem* item, IDirect3DTexture9* diffuseLight);
  MeshTestItem* AddItem();
  void LookDown();

  MiscOptionSet options;
  float (&lighting)[kLightingSettingCount] = GetLighting().settings;
  CSMessageRouter router;
  CScene scene;
  CEditor editor;
  SCamera camera;
  std::vector<IDirect3DTexture9*> textures;
  int whiteSlot = 0, blackSlot = 0;
  bool effectLoaded = false;
};

bool Channels(DWORD c, int r, int g, int b, int tol);
// Option flags read and written through the application's services.
