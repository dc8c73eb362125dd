// The editor's passes read back from the offscreen device. The camera looks
// along +z from (0, 0, -20) with a field of view of pi/16 over the 64 x 64
// device: 1 world unit at depth 20 is 32 / (20 tan(pi/32)) = 16.2 pixels,
// world x grows to the right and y upward.
#include <gtest/gtest.h>

#include <cmath>

#include "RenderTestScene.h"
#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "render/CEffectManager.h"
#include "render/CShadowMap.h"

using d3dtest::At;

namespace {
constexpr float kPi = 3.14159265f;

// A ball of 16 rings and 24 segments, its normals pointing out.
void AddBall(MeshTestItem* item, const CVec3& centre, float radius) {
  const int rings = 16, segments = 24;
  const uint32_t base = static_cast<uint32_t>(item->vertices.size());
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float theta = kPi * r / rings, phi = 2 * kPi * s / segments;
      MeshRenderVertex v{};
      v.normal = CVec3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
      v.pos = centre + v.normal * radius;
      v.colour = 0xFFFFFFFF;
      item->vertices.push_back(v);
    }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const uint32_t a = base + r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
      for (uint32_t i : {a, c, b, b, c, d}) item->indices.push_back(i);
    }
}

// Pixels of a that differ from b by more than tol, unless the same colour is
// in b within one pixel, and the other way round: the pictures agree up to one
// pixel along their edges.
int PixelsApartByMoreThanOne(const std::vector<DWORD>& a, const std::vector<DWORD>& b, int tol) {
  const int n = static_cast<int>(d3dtest::kSize);
  int apart = 0;
  for (const auto* pair : {&a, &b}) {
    const std::vector<DWORD>& p = *pair;
    const std::vector<DWORD>& q = pair == &a ? b : a;
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        const DWORD c = p[y * n + x];
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const int u = x + dx, v = y + dy;
            near = u >= 0 && v >= 0 && u < n && v < n &&
                   Channels(q[v * n + u], (c >> 16) & 255, (c >> 8) & 255, c & 255, tol);
          }
        if (!near) ++apart;
      }
  }
  return apart;
}

}  // namespace

// A box turned 30 degrees about y shows its -z face on the left and its +x
// face on the right. The diffuse light texture holds red = 255 u and green =
// 255 v, blue 128, and is looked up at u = 0.5 + 0.5 nx, v = 0.5 - 0.5 ny of
// the view-space normal: the turned -z face has n = (-sin 30, 0, -cos 30),
// so red 64, green 128; the turned +x face has n = (cos 30, 0, -sin 30), so
// red 238. Image, colours and highlight are white, white and black.
TEST_F(RenderSceneTest, LitBoxFromAKnownCamera) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* box = AddItem();
  UseLight(box, GradientTexture());
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, kPi / 6);
  box->AddBox(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f), &turn);
  DrawFrame();
  const auto px = d3dtest::ReadBackBuffer();
  // The -z face spans x = -0.68 .. 0.18 (px 21 .. 35), the +x face 0.18 .. 0.68 (px 35 .. 43).
  EXPECT_TRUE(Channels(At(px, 26, 32), 64, 128, 128, 8)) << std::hex << At(px, 26, 32);
  EXPECT_TRUE(Channels(At(px, 40, 32), 238, 128, 128, 8)) << std::hex << At(px, 40, 32);
  EXPECT_TRUE(Channels(At(px, 26, 20), 0, 0, 0, 0)) << "above the box";
  EXPECT_TRUE(Channels(At(px, 8, 32), 0, 0, 0, 0)) << "left of the box";
}

// Tilted towards the camera the top face shows: its normal (0, cos 25, -sin 25)
// gives green 255 (0.5 - 0.5 x 0.906) = 12, red 128.
TEST_F(RenderSceneTest, TopFaceLooksUpTheTopOfTheLightTexture) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* box = AddItem();
  UseLight(box, GradientTexture());
  D3DXMATRIX tilt;
  D3DXMatrixRotationX(&tilt, -25.0f * kPi / 180.0f);
  box->AddBox(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f), &tilt);
  DrawFrame();
  const auto px = d3dtest::ReadBackBuffer();
  // The top face lies above the centre: y from 0.24 to 0.66 on screen (px 21 .. 28).
  EXPECT_TRUE(Channels(At(px, 32, 25), 128, 12, 128, 10)) << std::hex << At(px, 32, 25);
}

// A box over a plane, both seen from straight above; the light stands at
// (6, 20, 0), so the box (x, z in -0.5 .. 0.5, y 1 .. 2) throws its shadow
// towards -x: on the ground it covers x = -1.22 .. 0.21, of which the box top
// (x up to +-0.56 on screen) hides the part right of -0.56. Lit surfaces show
// the material colour 0.8 (204), shadowed ones half the diffuse light (102).
TEST_F(RenderSceneTest, BoxCastsItsShadowOnThePlane) {
  ASSERT_TRUE(effectLoaded);
  options.insert(kOptRenderShadows);
  lighting[kLightSourceX] = 6;
  lighting[kLightSourceY] = 20;
  lighting[kLightSourceZ] = 0;
  ASSERT_EQ(GetShadowMap()->CreateResources(), S_OK);
  ASSERT_TRUE(GetShadowMap()->IsReady());
  MeshTestItem* ground = AddItem();
  ground->AddQuad(CVec3(-4, 0, -4), CVec3(-4, 0, 4), CVec3(4, 0, 4), CVec3(4, 0, -4), CVec3(0, 1, 0));
  MeshTestItem* box = AddItem();
  box->AddBox(CVec3(-0.5f, 1, -0.5f), CVec3(0.5f, 2, 0.5f));
  for (MeshTestItem* item : {ground, box}) item->material.SetColour(0, 0.8f, 0.8f, 0.8f, 1);
  LookDown();
  DrawFrame(true);
  const auto px = d3dtest::ReadBackBuffer();
  // World x = -0.9 is pixel 32 - 14.6; +1.5 is 32 + 24.4; the box top is at the centre.
  EXPECT_TRUE(Channels(At(px, 17, 32), 102, 102, 102, 4)) << std::hex << At(px, 17, 32);
  EXPECT_TRUE(Channels(At(px, 56, 32), 204, 204, 204, 4)) << std::hex << At(px, 56, 32);
  EXPECT_TRUE(Channels(At(px, 32, 32), 204, 204, 204, 4)) << std::hex << At(px, 32, 32);
  EXPECT_TRUE(Channels(At(px, 17, 8), 204, 204, 204, 4)) << "beside the shadow, z = 1.5";

  // A hidden box throws no shadow.
  box->SetFlag(kItemHidden, true);
  DrawFrame(true);
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 17, 32), 204, 204, 204, 4));
}

// With shadows off the depth pass still runs (the light's matrix follows
// the light), but no technique samples the map: the ground under the box
// stays lit.
TEST_F(RenderSceneTest, WithShadowsOffThePassRunsAndNothingSamplesIt) {
  ASSERT_TRUE(effectLoaded);
  lighting[kLightSourceX] = 6;
  lighting[kLightSourceY] = 20;
  lighting[kLightSourceZ] = 0;
  ASSERT_EQ(GetShadowMap()->CreateResources(), S_OK);
  MeshTestItem* ground = AddItem();
  ground->AddQuad(CVec3(-4, 0, -4), CVec3(-4, 0, 4), CVec3(4, 0, 4), CVec3(4, 0, -4), CVec3(0, 1, 0));
  MeshTestItem* box = AddItem();
  box->AddBox(CVec3(-0.5f, 1, -0.5f), CVec3(0.5f, 2, 0.5f));
  LookDown();
  D3DXMATRIX before;
  GetEffect()->GetMatrix("g_mWorldToLightProj", &before);
  DrawFrame(true);
  D3DXMATRIX after;
  GetEffect()->GetMatrix("g_mWorldToLightProj", &after);
  EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 17, 32), 255, 255, 255, 2));
}

// A selected sphere of radius 0.5 (8 pixels) gets a ring in the outline
// colour of the current item (0.6, 0.8, 1.0, alpha 0.5 over black gives
// 77, 102, 128) from its edge out to about 11 pixels; further out nothing.
TEST_F(RenderSceneTest, SelectedItemIsOutlined) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* ball = AddItem();
  AddBall(ball, CVec3(0, 0, 0), 0.5f);
  DrawFrame();
  auto px = d3dtest::ReadBackBuffer();
  EXPECT_TRUE(Channels(At(px, 42, 32), 0, 0, 0, 0)) << "not selected: no outline";
  EXPECT_TRUE(Channels(At(px, 32, 32), 255, 255, 255, 4));

  scene.SelectOnly(ball);
  DrawFrame();
  px = d3dtest::ReadBackBuffer();
  EXPECT_TRUE(Channels(At(px, 32, 32), 255, 255, 255, 4)) << "the item itself";
  for (auto [x, y] : {std::pair{42, 32}, {22, 32}, {32, 22}, {32, 42}})
    EXPECT_TRUE(Channels(At(px, x, y), 77, 102, 128, 6)) << x << "," << y << " " << std::hex << At(px, x, y);
  EXPECT_TRUE(Channels(At(px, 47, 32), 0, 0, 0, 0)) << "beyond the ring";

  options.erase(kOptOutlineSelected);
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 42, 32), 0, 0, 0, 0));
}

// The outline drawn from the lit passes' stencil marks against the one from
// two more draws of the selected items (their depth, then the shell pushed
// out along the normals): the same picture up to one pixel along the rim's
// edges, in each view kind, for an item partly behind an unselected one and
// for the current item beside another selected item of the other colour.
// (Where the rims of two selected items cross, the shells kept the nearer
// one; the marks blend both.)
TEST_F(RenderSceneTest, OutlineFromMarksMatchesTheShellPasses) {
  ASSERT_TRUE(effectLoaded);
  struct Case {
    const char* name;
    int viewKind;  // 0 the perspective view, 8 the top view from afar
    bool behindBox;
    bool secondSelected;
  };
  const float whole[4] = {0, 1, 0, 1};
  for (const Case& c : {Case{"perspective view", 0, false, false}, Case{"top view", 8, false, false},
                        Case{"behind an unselected box", 0, true, false},
                        Case{"beside another selected item", 0, false, true}}) {
    SCOPED_TRACE(c.name);
    scene.DeleteAllItems();
    MeshTestItem* other = nullptr;
    if (c.secondSelected) {
      other = AddItem();
      AddBall(other, CVec3(-1.1f, 0.5f, 0), 0.35f);
    }
    MeshTestItem* ball = AddItem();
    AddBall(ball, CVec3(c.secondSelected ? 0.5f : 0, 0, 0), c.secondSelected ? 0.6f : 0.7f);
    if (c.behindBox) {
      MeshTestItem* box = AddItem();
      box->AddBox(CVec3(-1.2f, -0.3f, -2), CVec3(0.2f, 0.3f, -1));
      box->material.SetColour(0, 0.3f, 0.7f, 0.3f, 1);
    }
    camera = c.viewKind == 0 ? SCamera(whole, 20, 0, 0, false, 0, 1) : SCamera(whole, 1000, kPi / 2, 0, false, 8, 1);
    camera.Update();
    DrawFrame();
    const auto unselected = d3dtest::ReadBackBuffer();
    scene.SelectOnly(ball);
    if (other) {
      scene.SelectOnly(other);
      scene.AddToSelection(ball);
    }
    ASSERT_EQ(scene.GetSelectedItem(), ball);
    CEditor::OutlineByItemPasses() = true;
    ball->draws = 0;
    DrawFrame();
    const auto shell = d3dtest::ReadBackBuffer();
    EXPECT_EQ(ball->draws, 3) << "lit, depth and shell";
    CEditor::OutlineByItemPasses() = false;
    ball->draws = 0;
    DrawFrame();
    const auto marks = d3dtest::ReadBackBuffer();
    EXPECT_EQ(ball->draws, 1) << "lit only";
    EXPECT_EQ(PixelsApartByMoreThanOne(shell, marks, 3), 0);
    EXPECT_NE(PixelsApartByMoreThanOne(unselected, marks, 3), 0) << "an outline is drawn";
  }
}

// Where the lit passes leave no marks that stand for the whole item (wires
// without faces, a translucent item), the outline still comes, from the item
// passes.
TEST_F(RenderSceneTest, OutlineWithoutMarksComesFromTheItemPasses) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* ball = AddItem();
  AddBall(ball, CVec3(0, 0, 0), 0.5f);
  scene.SelectOnly(ball);
  for (const char* which : {"wires without faces", "translucent"}) {
    SCOPED_TRACE(which);
    const bool wires = which[0] == 'w';
    if (wires) options.insert(kOptWireframe);
    else ball->properties.flags |= OPF_FOG;
    ball->draws = 0;
    DrawFrame();
    EXPECT_EQ(ball->draws, 3);
    EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 42, 32), 77, 102, 128, 6)) << "the rim";
    options.erase(kOptWireframe);
    ball->properties.flags &= ~OPF_FOG;
  }
}

// A square of +-1.5 (24 pixels) facing the camera, made of two triangles that
// share the diagonal from its bottom-left to its top-right corner. In
// wireframe only edges are drawn; with faces under the wires the inside is
// there too, at half colour.
TEST_F(RenderSceneTest, WireframePassDrawsEdgesOnly) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* square = AddItem();
  square->AddQuad(CVec3(-1.5f, -1.5f, 0), CVec3(-1.5f, 1.5f, 0), CVec3(1.5f, 1.5f, 0), CVec3(1.5f, -1.5f, 0),
                  CVec3(0, 0, -1));
  options.insert(kOptWireframe);
  DrawFrame();
  auto px = d3dtest::ReadBackBuffer();
  auto anyLit = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (Channels(At(px, x, y), 255, 255, 255, 4)) return true;
    return false;
  };
  EXPECT_TRUE(anyLit(31, 33, 31, 33)) << "the shared diagonal";
  EXPECT_TRUE(anyLit(6, 9, 32, 32)) << "the left edge";
  EXPECT_TRUE(Channels(At(px, 40, 40), 0, 0, 0, 0)) << "inside a triangle";
  EXPECT_TRUE(Channels(At(px, 24, 24), 0, 0, 0, 0)) << "inside the other triangle";

  options.insert(kOptWireFaces);
  DrawFrame();
  px = d3dtest::ReadBackBuffer();
  EXPECT_TRUE(Channels(At(px, 40, 40), 128, 128, 128, 4)) << std::hex << At(px, 40, 40);
  EXPECT_TRUE(anyLit(31, 33, 31, 33));

  options.erase(kOptWireframe);
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 40, 40), 255, 255, 255, 4));
}

// Items on a hidden layer and hidden items are not drawn.
TEST_F(RenderSceneTest, HiddenLayersAndItemsAreNotDrawn) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* square = AddItem();
  square->AddQuad(CVec3(-1, -1, 0), CVec3(-1, 1, 0), CVec3(1, 1, 0), CVec3(1, -1, 0), CVec3(0, 0, -1));
  square->SetLayer(33 % 256);
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 32, 32), 255, 255, 255, 4));
  editor.Dispatch("HideLayer:1");  // 33 names layer 1 of the mask
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 32, 32), 0, 0, 0, 0));
  editor.Dispatch("ShowLayer:1");
  square->SetFlag(kItemHidden, true);
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 32, 32), 0, 0, 0, 0));
}

// The backup renderer draws the same box through the fixed-function stages:
// the diffuse light layer looked up with camera-space normals through the
// light matrix of parameter 3, times colour 0 and the image layer; then the
// highlight layer (black here) added on top. The faces show the colours of
// the shader path.
TEST_F(RenderSceneTest, LitBoxOnTheBackupRenderer) {
  MeshTestItem* box = AddItem();
  UseLight(box, GradientTexture());
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, kPi / 6);
  box->AddBox(CVec3(-0.5f, -0.5f, -0.5f), CVec3(0.5f, 0.5f, 0.5f), &turn);
  options.clear();
  DrawFrame();
  const auto px = d3dtest::ReadBackBuffer();
  EXPECT_TRUE(Channels(At(px, 26, 32), 64, 128, 128, 8)) << std::hex << At(px, 26, 32);
  EXPECT_TRUE(Channels(At(px, 40, 32), 238, 128, 128, 8)) << std::hex << At(px, 40, 32);
  // Half the material colour halves the diffuse layer.
  box->material.SetColour(0, 0.5f, 0.5f, 0.5f, 1);
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 40, 32), 119, 64, 64, 8));
  // A white highlight layer adds colour 1 (0.2, that is 51).
  box->material.textureSlots[2] = whiteSlot;
  box->material.SetColour(1, 0.2f, 0.2f, 0.2f, 1);
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 40, 32), 170, 115, 115, 8));
}

// The displays of the normal and the depth: a square facing the camera at
// z = 0 (20 in front of it) has the view-space normal (0, 0, -1), shown as
// (0.5, 0.5, 1) x 255; with near 10 and far 30 ("gZBias" -30, "gZDiv" 20)
// its depth shows (30 - 20) / 20 = 0.5 grey.
TEST_F(RenderSceneTest, NormalAndDepthDisplays) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* square = AddItem();
  square->AddQuad(CVec3(-1, -1, 0), CVec3(-1, 1, 0), CVec3(1, 1, 0), CVec3(1, -1, 0), CVec3(0, 0, -1));
  options.insert(kOptShowNormal);
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 32, 32), 128, 128, 255, 2));
  options.erase(kOptShowNormal);
  options.insert(kOptShowDepth);
  GetEffect()->SetFloat("gZBias", -30);
  GetEffect()->SetFloat("gZDiv", 20);
  DrawFrame();
  EXPECT_TRUE(Channels(At(d3dtest::ReadBackBuffer(), 32, 32), 128, 128, 128, 2));
}

// GUI text: the glyph atlas holds a signed distance in alpha. A quad over
// the whole device, in pre-transformed screen vertices as the GUI sends them,
// textured with distance 1 on its left half and 0 on its right, shows the
// vertex colour on the left only, whatever the matrix holds.
TEST_F(RenderSceneTest, SignedDistanceTextShowsInsideTheEdgeOnly) {
  ASSERT_TRUE(effectLoaded);
  IDirect3DTexture9* atlas = nullptr;
  ASSERT_EQ(dev->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  atlas->LockRect(0, &lr, nullptr, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) static_cast<DWORD*>(lr.pBits)[y * lr.Pitch / 4 + x] = x < 4 ? 0xFFFFFFFF : 0x00FFFFFF;
  atlas->UnlockRect(0);
  ID3DXEffect* fx = GetEffect();
  D3DXMATRIX zero;
  memset(&zero, 0, sizeof zero);
  fx->SetMatrix("g_mWVP", &zero);
  fx->SetTexture("g_txScene", atlas);
  // Sharpness and threshold as the GUI sets them for its 80-pixel font.
  const D3DXVECTOR4 aa(25.3f, 0.46f, 0.075f, 0.004f);
  fx->SetVector("gSignedEdgeAA", &aa);
  fx->SetTechnique("UISignedEdge");
  struct V {
    float x, y, z, rhw;
    DWORD c;
    float u, v;
  } quad[4] = {{0, 0, 0.5f, 0.5f, 0xFFFF8000, 0, 0}, {64, 0, 0.5f, 0.5f, 0xFFFF8000, 1, 0},
               {0, 64, 0.5f, 0.5f, 0xFFFF8000, 0, 1}, {64, 64, 0.5f, 0.5f, 0xFFFF8000, 1, 1}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  dev->BeginScene();
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  UINT passes = 0;
  fx->Begin(&passes, 0);
  fx->BeginPass(0);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V));
  fx->EndPass();
  fx->End();
  dev->EndScene();
  fx->SetTexture("g_txScene", nullptr);
  atlas->Release();
  const auto px = d3dtest::ReadBackBuffer();
  EXPECT_TRUE(Channels(At(px, 10, 32), 255, 128, 0, 2)) << std::hex << At(px, 10, 32);
  EXPECT_TRUE(Channels(At(px, 54, 32), 0, 0, 0, 0)) << std::hex << At(px, 54, 32);
}
