/*
 * Builds small lit scenes and draws them into the offscreen device, so that tests can read the
 * pixels back. SetUp publishes the device, fills the lighting, registers a white and a black
 * texture, loads the effect and sets the camera. A test then takes an item from AddItem, gives it
 * geometry with AddQuad or AddBox, and calls DrawFrame; RenderEdges sends the item's arrays to the
 * device. Device pointer, lighting, texture library and effect are shared by the whole process, so
 * TearDown releases or resets them.
 */
#include "RenderTestScene.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "app/AppServices.h"
#include "app/CTextureLibrary.h"
#include "app/SceneServices.h"
#include "render/CRecentPaths.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"
#include "render/CShadowMap.h"
#include "render/MeshRenderDeclaration.h"

// CopyFrom is given the item, and the two arrays declared by this class are copied here. The draw
// count is not, so a clone starts at 0.
CEditItem* MeshTestItem::Clone() {
  auto* copy = new MeshTestItem();
  copy->CopyFrom(*this);
  copy->vertices = vertices;
  copy->indices = indices;
  return copy;
}

void MeshTestItem::RenderEdges() {
  // Counted before the early return, so calls without a device or geometry count too.
  ++draws;
  if (!g_pDevice || indices.empty()) return;
  g_pDevice->SetVertexDeclaration(MeshRenderDeclaration());
  g_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size()),
                                    static_cast<UINT>(indices.size() / 3), indices.data(), D3DFMT_INDEX32,
                                    vertices.data(), sizeof(MeshRenderVertex));
}

void MeshTestItem::AddQuad(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& d, const CVec3& normal) {
  // Front faces are clockwise on screen: (b - a) x (c - a) points along the normal.
  CVec3 cross;
  const CVec3 ab = b - a, ac = c - a;
  D3DXVec3Cross(&cross, &ab, &ac);
  // A negative dot product means a, b, c wind the wrong way for the normal. Swapping b and d
  // reverses the winding and keeps a and c opposite. With a = (0,0,0), b = (1,0,0), c = (1,1,0)
  // the cross product is (0,0,1), so a normal of (0,0,-1) gives the order a, d, c, b.
  const bool flip = D3DXVec3Dot(&cross, &normal) < 0;
  const CVec3 corners[4] = {a, flip ? d : b, c, flip ? b : d};
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
  // Taken before the corners are pushed, so the indices point at this quad: a second quad gets 4,
  // 5, 6, 4, 6, 7.
  const uint32_t base = static_cast<uint32_t>(vertices.size());
  for (int i = 0; i < 4; ++i) {
    MeshRenderVertex v{};
    v.pos = corners[i];
    v.normal = normal;
    v.u = uv[i][0];
    v.v = uv[i][1];
    v.colour = 0xFFFFFFFF;
    vertices.push_back(v);
  }
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + i);
}

void MeshTestItem::AddBox(const CVec3& lo, const CVec3& hi, const D3DXMATRIX* m) {
  for (int axis = 0; axis < 3; ++axis) {
    for (int side = 0; side < 2; ++side) {
      const int u = (axis + 1) % 3, v = (axis + 2) % 3;
      CVec3 corner[4];
      for (int k = 0; k < 4; ++k) {
        float p[3];
        p[axis] = side ? hi[axis] : lo[axis];
        // k walks round the face's edge as (lo,lo), (lo,hi), (hi,hi), (hi,lo) in (u, v), so
        // neighbours share an edge. Both sides use the same walk, as AddQuad corrects the winding
        // from the normal.
        p[u] = (k == 0 || k == 1) ? lo[u] : hi[u];
        p[v] = (k == 1 || k == 2) ? hi[v] : lo[v];
        corner[k] = CVec3(p[0], p[1], p[2]);
      }
      CVec3 n(0, 0, 0);
      n[axis] = side ? 1.0f : -1.0f;
      if (m) {
        for (CVec3& c : corner) {
          D3DXVECTOR3 out;
          D3DXVec3TransformCoord(&out, &c, m);
          c = CVec3(out);
        }
        D3DXVECTOR3 out;
        // Unlike the corners, the normal must not pick up the matrix's translation.
        D3DXVec3TransformNormal(&out, &n, m);
        n = CVec3(out);
      }
      AddQuad(corner[0], corner[1], corner[2], corner[3], n);
    }
  }
}

// Compares red, green and blue, each within tol inclusive, and ignores alpha. The casts to int let
// a difference go negative instead of wrapping.
bool Channels(DWORD c, int r, int g, int b, int tol) {
  return std::abs(static_cast<int>((c >> 16) & 255) - r) <= tol &&
         std::abs(static_cast<int>((c >> 8) & 255) - g) <= tol && std::abs(static_cast<int>(c & 255) - b) <= tol;
}

void RenderSceneTest::SetUp() {
  d3dtest::DeviceTest::SetUp();
  // The skip returns from SetUp and the test body does not run, but TearDown still does.
  if (!dev) GTEST_SKIP() << "no offscreen device";
  g_pDevice = dev;
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  SetInstallFolder(VORLA_DATA_DIR);
  // lighting is a reference to the shared settings, so these writes change what the renderer's
  // GetLighting() returns.
  for (float& v : lighting) v = 0;
  lighting[kLightSourceX] = -11.688787f;
  lighting[kLightSourceY] = 1.1200653f;
  lighting[kLightSourceZ] = 5.704948f;
  lighting[kCamDistance] = 20;
  lighting[kCamFov] = 1;
  lighting[kCamDepthNear] = 10;
  lighting[kCamDepthFar] = 30;
  // Layer 5 holding the default bump file means no bump map. That file is
  // not in this installation, so the library answers slot 0 for it: the
  // white texture registered first.
  GetTextureLibrary().Reset();
  whiteSlot = GetTextureLibrary().Register("white", SolidTexture(0xFFFFFFFF), D3DXIMAGE_INFO{});
  blackSlot = GetTextureLibrary().Register("black", SolidTexture(0xFF000000), D3DXIMAGE_INFO{});
  CEffectManager manager;
  manager.Load();
  effectLoaded = GetEffect() != nullptr;
  // The option set already starts all off; this line only states what the shadow tests must
  // change.
  options.erase(kOptRenderShadows);  // tests that want shadows turn them on
  options.insert(kOptOutlineSelected);
  editor.ResetCameras();
  const float whole[4] = {0, 1, 0, 1};
  camera = SCamera(whole, 20, 0, 0, false, 2, 1);
  camera.Update();
}

void RenderSceneTest::TearDown() {
  if (CShadowMap* map = FindShadowMap()) map->ReleaseResources();
  scene.DeleteAllItems();
  GetTextureLibrary().Reset();
  textures.clear();
  ReleaseEffect();
  ReleaseMeshRenderDeclaration();


  GetLighting().ResetToDefaults();
  // Cleared last, so the releases above run while the device is still set.
  g_pDevice = nullptr;
}

IDirect3DTexture9* RenderSceneTest::SolidTexture(DWORD argb) {
  IDirect3DTexture9* t = nullptr;
  if (FAILED(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  // Pitch is the row length in bytes and may exceed 4 texels, so it is divided by 4 to step in
  // DWORDs.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = argb;
  t->UnlockRect(0);
  return t;
}

IDirect3DTexture9* RenderSceneTest::GradientTexture() {
  IDirect3DTexture9* t = nullptr;
  if (FAILED(dev->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // Scales 0..63 to 0..255, rounding to nearest by adding 31 before dividing by 63: 0 gives 0,
      // 32 gives 8191 / 63 = 130, 63 gives 255.
      const DWORD r = static_cast<DWORD>((x * 255 + 31) / 63), g = static_cast<DWORD>((y * 255 + 31) / 63);
      static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = 0xFF000000u | (r << 16) | (g << 8) | 128u;
    }
  t->UnlockRect(0);
  return t;
}

void RenderSceneTest::UseLight(MeshTestItem* item, IDirect3DTexture9* diffuseLight) {
  // All slots go white first; the lines below then replace 1, 2 and 7, so the order matters.
  for (int32_t& slot : item->material.textureSlots) slot = whiteSlot;
  item->material.textureSlots[1] = diffuseLight ? GetTextureLibrary().Register("light", diffuseLight, {}) : whiteSlot;
  item->material.textureSlots[2] = blackSlot;
  item->material.textureSlots[7] = blackSlot;
  for (int i = 0; i < 3; ++i) item->material.SetColour(i, 1, 1, 1, 1);
  for (int i = 0; i < 32; ++i) item->properties.SetParam(i, 0);
}

// The scene takes the item, and TearDown deletes it through DeleteAllItems, so tests must not
// delete it. It has no geometry yet.
MeshTestItem* RenderSceneTest::AddItem() {
  auto* item = new MeshTestItem();
  UseLight(item, nullptr);
  scene.AppendItem(item);
  return item;
}

void RenderSceneTest::LookDown() {
  const float whole[4] = {0, 1, 0, 1};
  // Same camera as in SetUp except for the quarter turn, pi / 2, in the third argument.
  camera = SCamera(whole, 20, 3.14159265f / 2, 0, false, 2, 1);
  camera.Update();
}

void RenderSceneTest::DrawFrame(bool shadows) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  // Runs before camera.Apply(), so the camera is set up after the shadow pass and right before the
  // items are drawn.
  if (shadows) GetShadowMap()->RenderDepth();
  camera.Apply();
  CCameraView view(camera);
  editor.DrawSceneItems(view);
  dev->EndScene();
}
