// The application object on a real device (SDL's offscreen driver): start-up
// on the first paint, frames that show the scene, and device resets,
// including one that fails and makes the device again.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "gui/GuiSkin.h"
#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include <SDL2/SDL.h>

#include "app/CMainFrame.h"
#include "app/CVorlaApp.h"
#include "gui/CGuiManager.h"
#include "panels/AppCommands.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/Keys.h"
#include "tools/CSView.h"
#include "platform/d3d9/D3D9Device.h"
#include "mesh/QuadMesh.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/SculptBrushes.h"
#include "gui/CViewLayout.h"
#include "tools/CImagePaintBox.h"
#include "gui/CSAlphaSlider.h"
#include "app/CObjProperties.h"
#include "tools/Cursor3D.h"
#include "tools/CustomBrush.h"
#include "panels/PanelNeighbours.h"
#include "render/CEffectManager.h"
#include "render/CRecentPaths.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/ChunkBytes.h"

namespace {

// The rectangle of the shown view; the GUI's strips lie around it.
RECT MainViewRect() {
  CViewLayout* layout = GetViewLayout();
  CSView* view = layout ? layout->GetActiveView(0) : nullptr;
  return view ? view->GetRect() : RECT{0, 0, 0, 0};
}

// The views' background: the skin's colour 1.
DWORD ViewBackground() { return GetSkinColour(1) & 0xFFFFFF; }

// Pixels of the view that differ from its clear colour.
size_t DrawnPixels(const std::vector<DWORD>& px, UINT width) {
  const RECT r = MainViewRect();
  size_t n = 0;
  for (LONG y = r.top; y < r.bottom; ++y)
    for (LONG x = r.left; x < r.right; ++x) n += (px[y * width + x] & 0xFFFFFF) != ViewBackground();
  return n;
}

class VorlaAppDeviceTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
  }
  void Stroke(const char* kind) { CreateFromScriptedProfile(kind); }

  // A cube fitted to the box from `lo` to `hi` (its edge is the box's largest side).
  void Cube(const char* lo, const char* hi) {
    CSMessageRouter* router = GetMessageRouter();
    router->Execute("!?ScratchCurve:Drawing:Prepare");
    router->Execute(std::string("!?ScratchCurve:AddPoint:") + lo);
    router->Execute(std::string("!?ScratchCurve:AddPoint:") + hi);
    router->Execute("!?ScratchCurve:Drawing:CleanUp");
    router->Execute("!Misc:Create:Cube");
  }

  TempFolder folder;
};

// Where a world point lands in the main view of the frame: the camera looks
// along +z from (0, 0, -20) with a vertical field of view of pi/16 over the
// whole back buffer.
POINT ScreenPoint(float x, float y, float z, UINT w, UINT h) {
  const float t = std::tan(3.14159265f / 32), depth = z + 20;
  const float nx = x / (depth * t * (static_cast<float>(w) / h)), ny = y / (depth * t);
  return POINT{static_cast<LONG>((nx + 1) * 0.5f * w), static_cast<LONG>((1 - ny) * 0.5f * h)};
}

int Brightness(DWORD c) { return static_cast<int>(((c >> 16) & 255) + ((c >> 8) & 255) + (c & 255)); }

TEST_F(VorlaAppDeviceTest, TheFirstPaintStartsTheDeviceAndAFrameShowsTheScene) {
  EXPECT_NE(GetEffectManager(), nullptr);
  EXPECT_TRUE(GetScene()->items.empty());
  AppService::SetMiscOption(35, false);  // no orientation grid: only the scene is drawn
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
  EXPECT_NE(lathe[cy * w + cx] & 0xFFFFFF, ViewBackground());
  EXPECT_EQ(lathe[view.top * w + view.left] & 0xFFFFFF, ViewBackground());
}

// One program ends and another starts in the same process (as every test of
// a test program runs in one): the second draws its frames. The first one's
// device objects kept by the shadow map once outlived it and took the
// second device's own objects with them, and every frame came out black.
TEST_F(VorlaAppDeviceTest, ASecondProgramInTheSameProcessDrawsItsFrames) {
  app.IdleStep();
  app.ExitInstance();
  TempFolder home2;
  setenv("HOME", home2.Root().c_str(), 1);
  CVorlaApp second;
  ASSERT_TRUE(second.InitInstance());
  SDL_SetWindowSize(static_cast<SDL_Window*>(second.GetMainFrame()->GetWindow()), CMainFrame::kDefaultWidth,
                    CMainFrame::kDefaultHeight);
  second.StartOnFirstPaint();
  ASSERT_NE(g_pDevice, nullptr);
  AppService::RequestFrame("test");
  second.IdleStep();
  UINT w = 0, h = 0;
  const std::vector<DWORD> px = ReadBackBuffer(w, h);
  ASSERT_FALSE(px.empty());
  const RECT view = MainViewRect();
  ASSERT_GT(view.right - view.left, 100);
  EXPECT_EQ(px[(view.top + 2) * w + view.left + 2] & 0xFFFFFF, ViewBackground()) << "the view is cleared";
  size_t lit = 0;
  for (DWORD c : px) lit += (c & 0xFFFFFF) != 0;
  EXPECT_GT(lit, px.size() / 2) << "the frame is drawn, not left black";
  second.ExitInstance();
}

// A model that never had a name is autosaved by the frames once the
// interval has passed, into the user data folder; the next start says where.
TEST_F(VorlaAppDeviceTest, TheFramesAutosaveAnUnnamedSceneAndTheNextStartSaysWhere) {
  namespace fs = std::filesystem;
  const fs::path autosave = fs::path(UserDataFolder()) / "_AutoSave.vrl";
  ASSERT_FALSE(UserDataFolder().empty());
  ASSERT_FALSE(fs::exists(autosave));
  ASSERT_EQ(CRecentPaths::GetPath(0), CScene::kDefaultPath) << "a start without a model";
  app.IdleStep();
  Stroke("Lathe");
  ASSERT_EQ(GetScene()->items.size(), 1u);
  AppService::RequestFrame("AddItem");
  app.IdleStep();
  EXPECT_FALSE(fs::exists(autosave)) << "not before the interval";
  // The interval passes.
  GetScene()->lastAutosave = CScene::ClockMs() - CScene::kAutosaveIntervalMs - 1;
  AppService::RequestFrame("AddItem");
  app.IdleStep();
  ASSERT_TRUE(fs::exists(autosave));
  CScene reader;
  ASSERT_TRUE(reader.ReadModelFile(autosave.string()));
  ASSERT_EQ(reader.items.size(), 1u);
  EXPECT_EQ(reader.items[0]->GetTypeName(), "Lathe");
  EXPECT_EQ(reader.items[0]->GetVertexCount(), GetScene()->items[0]->GetVertexCount());

  // What the start does with an empty command line.
  ::testing::internal::CaptureStderr();
  app.OpenCommandLine();
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(autosave.string()), std::string::npos) << said;
  EXPECT_NE(AppService::StatusNote().find(autosave.string()), std::string::npos);
  AppService::SetStatusNote("");
}

// The autosave is looked at on the window's timer too: a person may draw or
// only move the mouse over a view for long without a frame being drawn.
TEST_F(VorlaAppDeviceTest, TheAutosaveTimerSavesTheSceneWithoutAFrame) {
  namespace fs = std::filesystem;
  const fs::path autosave = fs::path(UserDataFolder()) / "_AutoSave.vrl";
  app.IdleStep();
  Stroke("Lathe");
  ASSERT_EQ(GetScene()->items.size(), 1u);
  GetScene()->lastAutosave = CScene::ClockMs() - CScene::kAutosaveIntervalMs - 1;
  const int frames = app.FramesDrawn();
  static uint64_t timerNow = 0;
  timerNow = 0;
  CMainFrame::SetTimerClock([] { return timerNow; });
  app.GetMainFrame()->FireTimers();
  EXPECT_FALSE(fs::exists(autosave)) << "before the timer is due";
  timerNow = SDL_GetTicks64() + 1000;
  app.GetMainFrame()->FireTimers();
  CMainFrame::SetTimerClock(nullptr);
  EXPECT_EQ(app.FramesDrawn(), frames) << "a frame was drawn";
  ASSERT_TRUE(fs::exists(autosave));
  CScene reader;
  ASSERT_TRUE(reader.ReadModelFile(autosave.string()));
  EXPECT_EQ(reader.items.size(), 1u);
}

TEST_F(VorlaAppDeviceTest, TheOrientationGridShowsInTheViewWhileItsOptionIsOn) {
  AppService::SetMiscOption(35, true);
  app.IdleStep();
  UINT w = 0, h = 0;
  EXPECT_GT(DrawnPixels(ReadBackBuffer(w, h), w), 500u) << "the grid's lines";
  AppService::SetMiscOption(35, false);
  AppService::RequestFrame("OnOption");
  app.IdleStep();
  EXPECT_EQ(DrawnPixels(ReadBackBuffer(w, h), w), 0u);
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

// The frame renders the light's depth before the view: a small cube between
// the light (at its default place, 4.5, 7.5, -10.5, aimed at the origin) and
// a large cube's front face throws its shadow onto that face where the light's
// ray through it lands, (0.43, 0.71, -1), about 1.8 units wide; a point of the
// same face down and to the left, (-1.5, -1.2, -1), stays lit. Without the
// depth pass every pixel reads as lit.
TEST_F(VorlaAppDeviceTest, AnObjectCastsItsShadowOnAnotherInTheFrame) {
  // The view fills the back buffer, as the points above are worked out.
  GetMessageRouter()->Execute("!GUIManager:HidePanels:1");
  Cube("-4,-4,-1", "4,4,7");          // front face at z = -1, facing the camera
  Cube("1.75,3.25,-5.75", "2.75,4.25,-4.75");  // halfway along the light's ray to the origin
  ASSERT_EQ(GetScene()->items.size(), 2u);
  AppService::RequestFrame("Cubes");
  app.IdleStep();
  UINT w = 0, h = 0;
  const std::vector<DWORD> px = ReadBackBuffer(w, h);
  ASSERT_FALSE(px.empty());
  const POINT shade = ScreenPoint(0.43f, 0.71f, -1, w, h), lit = ScreenPoint(-1.5f, -1.2f, -1, w, h);
  const DWORD inShadow = px[shade.y * w + shade.x], inLight = px[lit.y * w + lit.x];
  EXPECT_NE(inLight & 0xFFFFFF, ViewBackground()) << "the large cube fills the view's middle";
  EXPECT_GT(Brightness(inLight), Brightness(inShadow) + 40)
      << std::hex << "lit " << inLight << ", shadowed " << inShadow;
  // Away from the ray the face is lit alike on both sides.
  const POINT left = ScreenPoint(-2.5f, 0.7f, -1, w, h), right = ScreenPoint(-2.5f, -0.7f, -1, w, h);
  EXPECT_NEAR(Brightness(px[left.y * w + left.x]), Brightness(px[right.y * w + right.x]), 12);
}

}  // namespace

// The material's Opacity slider sets the alpha of the colour the item is
// drawn with: a sphere drawn see-through ("FOG") lets the view's background
// show through once its opacity is turned down to 23 (of 255).
TEST_F(VorlaAppDeviceTest, TheOpacitySliderMakesASeeThroughItemFaint) {
  CSMessageRouter* router = GetMessageRouter();
  router->Execute("!GUIManager:HidePanels:1");
  router->Execute("!Misc:Create:Sphere");
  GetAppCommands()->Find("FOG")->Execute();  // the "Fog" check box of the properties
  ASSERT_TRUE(GetScene()->GetSelectedItem()->properties.flags & OPF_FOG);
  UINT w = 0, h = 0;
  auto centre = [&] {
    AppService::RequestFrame("Opacity");
    app.IdleStep();
    const std::vector<DWORD> px = ReadBackBuffer(w, h);
    // On the sphere, away from the marks drawn at its centre.
    const POINT p = ScreenPoint(0.4f, 0.4f, -0.8f, w, h);
    return px.at(p.y * w + p.x) & 0xFFFFFF;
  };
  auto distance = [](DWORD a, DWORD b) {
    int d = 0;
    for (int shift : {0, 8, 16}) d += std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((b >> shift) & 255));
    return d;
  };
  const DWORD background = ViewBackground();
  const DWORD opaque = centre();
  ASSERT_GT(distance(opaque, background), 120) << std::hex << opaque;
  // What the slider sends at 23 of 255.
  CSAlphaSlider slider;
  slider.SetValue(slider.ValueFromDisplay(23.0f));
  EXPECT_NEAR(GetSelectedMaterialAlpha(), 23.0f / 255, 0.005f) << "the slider shows what it set";
  const DWORD faint = centre();
  EXPECT_LT(distance(faint, background), distance(opaque, background) / 5)
      << std::hex << "opaque " << opaque << ", at 23 " << faint << ", background " << ViewBackground();
}

TEST_F(VorlaAppDeviceTest, StartUpBuildsTheCommandTableAndShortcutsReachTheScene) {
  AppCommands* commands = GetAppCommands();
  ASSERT_NE(commands, nullptr);
  // The installed descriptions and definition files were applied.
  ASSERT_NE(commands->Find("UNDO"), nullptr);
  EXPECT_EQ(commands->Find("UNDO")->name, "Undo");
  ASSERT_NE(commands->Find("DOCK_LEFT"), nullptr);
  EXPECT_NE(commands->Find("DOCK_LEFT")->AsMenu(), nullptr);

  Stroke("Lathe");
  Stroke("Lathe");
  ASSERT_EQ(GetScene()->items.size(), 2u);
  PressChord({SDL_SCANCODE_LCTRL}, SDL_SCANCODE_A);
  EXPECT_EQ(GetScene()->GetSelectionCount(), 2) << "Ctrl+A selects all";
  PressChord({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT}, SDL_SCANCODE_A);
  EXPECT_EQ(GetScene()->GetSelectionCount(), 0) << "Ctrl+Shift+A deselects";
}

namespace {

// A 4 x 4 24-bit BMP of one colour (blue, green, red bytes).
std::string SolidBmp(uint8_t b, uint8_t g, uint8_t r) {
  Bytes bmp;
  bmp.raw({'B', 'M'}).u32(54 + 48).u32(0).u32(54);
  bmp.u32(40).u32(4).u32(4).u16(1).u16(24).u32(0).u32(48).u32(0).u32(0).u32(0).u32(0);
  for (int i = 0; i < 16; ++i) bmp.u8(b).u8(g).u8(r);
  return std::string(bmp.b.begin(), bmp.b.end());
}

}  // namespace

// The paint size tool of the running program, dragged in its view over a
// textured square, measures on the square's mesh and the loaded texture and
// sizes the paint box's brush.
TEST_F(VorlaAppDeviceTest, ThePaintSizeDragSizesThePaintBoxBrushByTheTextureUnderIt) {
  CSMessageRouter* router = GetMessageRouter();
  router->Execute("!Misc:Create:QMesh");
  CEditItem* selected = GetScene()->GetSelectedItem();
  CEditQuad* square = selected ? selected->AsQuad() : nullptr;
  ASSERT_NE(square, nullptr);
  // 2 world units a side facing the camera over half the texture each way:
  // a quarter of the texture per world unit.
  QuadMesh& m = *square->GetQuadMesh();
  const float corner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  m.m_UVPoints.SetSize(4);
  for (int i = 0; i < 4; ++i) {
    m.AddPoint(CVec3(corner[i][0], corner[i][1], 0));
    m.m_UVPoints[i] = QUVPoint{(corner[i][0] + 1) / 4, (corner[i][1] + 1) / 4, i, 0};
  }
  m.m_Faces.SetSize(1);
  m.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
  const std::string picture = folder.Path("blue.bmp");
  WriteWholeFile(picture, SolidBmp(0xE0, 0x30, 0x20));
  router->Execute("!PaintBox:SetActiveTexture:3");
  router->Execute("!PaintBox:LoadTexture:" + picture);
  router->Execute("!ToolManager:SetTool:PAINT_SIZE");
  AppService::RequestFrame("square");
  app.IdleStep();

  UINT w = 0, h = 0;
  ASSERT_FALSE(ReadBackBuffer(w, h).empty());
  CMainFrame* frame = app.GetMainFrame();
  // A press at a, moves to b and on to c, a release at c.
  auto drag = [&](POINT a, POINT b, POINT c) {
    auto at = [](POINT p) { return static_cast<LPARAM>((p.y << 16) | (p.x & 0xFFFF)); };
    frame->OnInputMessage(MSG{frame->GetWindow(), WM_MOUSEMOVE, 0, at(a)});
    frame->OnInputMessage(MSG{frame->GetWindow(), WM_LBUTTONDOWN, MK_LBUTTON, at(a)});
    for (int i = 1; i <= 12; ++i) {
      const POINT from = i <= 6 ? a : b, to = i <= 6 ? b : c;
      const int k = i <= 6 ? i : i - 6;
      const POINT p{from.x + (to.x - from.x) * k / 6, from.y + (to.y - from.y) * k / 6};
      frame->OnInputMessage(MSG{frame->GetWindow(), WM_MOUSEMOVE, MK_LBUTTON, at(p)});
    }
    frame->OnInputMessage(MSG{frame->GetWindow(), WM_LBUTTONUP, 0, at(c)});
  };
  CImagePaintBox* box = GetPaintBox();
  ASSERT_NE(box, nullptr);
  CursorPaint* cursor = GetPaintCursor();
  const POINT start = ScreenPoint(-0.5f, 0.25f, 0, w, h), end = ScreenPoint(1, 0.25f, 0, w, h);
  drag(start, ScreenPoint(0.25f, 0.25f, 0, w, h), end);
  // 2 x 1/4 x (4 + 4) / 2 = 2 texels per world unit, over a drag of 1.5.
  EXPECT_NEAR(cursor->texelScale, 2, 1e-4f);
  EXPECT_NEAR(cursor->size, 1.5f, 0.25f) << "the drag in world units";
  EXPECT_NEAR(box->brushes[0].size, 2 * cursor->size, 1e-4f);
  EXPECT_FALSE(cursor->sizing) << "the drag's end stops the sizing";
  // A drag that comes back to where it started leaves the smallest brush.
  drag(start, end, start);
  EXPECT_FLOAT_EQ(box->brushes[0].size, 0.1f);
  // Off the square the mesh does not answer: half the texture per world unit.
  drag(ScreenPoint(1.5f, 1.5f, 0, w, h), ScreenPoint(1.5f, 1, 0, w, h), ScreenPoint(1.5f, 0.5f, 0, w, h));
  EXPECT_GT(cursor->size, 0.5f);
  EXPECT_NEAR(cursor->texelScale, 4, 1e-4f);
  EXPECT_NEAR(box->brushes[0].size, 4 * cursor->size, 1e-4f);
}

// A sculpt stroke drawn over a sphere's right flank with the Add brush:
// the ring that follows the mouse afterwards shows, from where the last dab
// hit, the stroke's way along the surface in red and the surface normal in
// blue, each as long as the ring's radius.
TEST_F(VorlaAppDeviceTest, TheBrushRingDrawsTheTwoLinesOfTheLastSculptHit) {
  AppService::SetMiscOption(35, false);  // no grid
  CSMessageRouter* router = GetMessageRouter();
  router->Execute("!?ScratchCurve:Drawing:Prepare");
  for (const char* p : {"-1,-1,0", "0,0,0", "1,1,0"}) router->Execute(std::string("!?ScratchCurve:AddPoint:") + p);
  router->Execute("!?ScratchCurve:Drawing:CleanUp");
  router->Execute("!Misc:Create:Sphere");
  ASSERT_EQ(GetScene()->items.size(), 1u);
  router->Execute("!ToolManager:SetTool:ADD");
  AppService::RequestFrame("sphere");
  app.IdleStep();
  CSView* shown = GetViewLayout()->GetActiveView(0);
  CS3DView* view = shown ? shown->Get3DView() : nullptr;
  ASSERT_NE(view, nullptr);
  UINT w = 0, h = 0;
  ASSERT_FALSE(ReadBackBuffer(w, h).empty());
  // Where the view shows a world point: its camera spans the whole window,
  // the panels lie over it.
  auto onScreen = [&](const CVec3& p) {
    D3DXVECTOR3 v(p.x, p.y, p.z), out;
    const D3DXMATRIX m = view->camera.view * view->camera.projection;
    D3DXVec3TransformCoord(&out, &v, &m);
    return POINT{static_cast<LONG>(std::lround((out.x + 1) / 2 * w)), static_cast<LONG>(std::lround((1 - out.y) / 2 * h))};
  };
  CMainFrame* frame = app.GetMainFrame();
  auto send = [&](UINT message, WPARAM keys, POINT p) {
    frame->OnInputMessage(MSG{frame->GetWindow(), message, keys, static_cast<LPARAM>((p.y << 16) | (p.x & 0xFFFF))});
  };
  const POINT from = onScreen(CVec3(0.7f, 0.45f, 0)), to = onScreen(CVec3(0.85f, -0.3f, 0));
  send(WM_MOUSEMOVE, 0, from);
  send(WM_LBUTTONDOWN, MK_LBUTTON, from);
  for (int i = 1; i <= 10; ++i)
    send(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10});
  send(WM_LBUTTONUP, 0, to);
  // The mouse rests on the other side of the item, the ring with it.
  send(WM_MOUSEMOVE, 0, onScreen(CVec3(-1.0f, -1.5f, 0)));
  AppService::RequestFrame("hover");
  app.IdleStep();
  const std::vector<DWORD> px = ReadBackBuffer(w, h);
  ASSERT_FALSE(px.empty());

  const SculptHitFrame& hit = GetSculptHitFrame();
  ASSERT_TRUE(hit.valid) << "the stroke hit the lathe";
  const float r = GetWarpCursorSize();
  struct Line {
    const char* what;
    CVec3 direction;
    DWORD colour;
  };
  for (const Line& line : {Line{"along the stroke", hit.along, 0xFF0000u}, Line{"the normal", hit.normal, 0x0000FFu}}) {
    SCOPED_TRACE(line.what);
    const POINT a = onScreen(hit.point), b = onScreen(hit.point + line.direction * r);
    ASSERT_GT(std::hypot(b.x - a.x, b.y - a.y), 15.0) << "the line is long enough on screen to be seen";
    // Along the line's middle the pixels take its colour.
    int found = 0;
    for (int k = 3; k <= 7; ++k) {
      const LONG x = a.x + (b.x - a.x) * k / 10, y = a.y + (b.y - a.y) * k / 10;
      bool near = false;
      for (LONG dy = -1; dy <= 1 && !near; ++dy)
        for (LONG dx = -1; dx <= 1 && !near; ++dx) near = (px[(y + dy) * w + x + dx] & 0xFFFFFF) == line.colour;
      found += near;
    }
    EXPECT_GE(found, 4) << "the line is drawn";
  }
}

// The panels of the running program read the paint box and the custom brush.
TEST_F(VorlaAppDeviceTest, ThePanelsReadThePaintBoxAndTheCustomBrush) {
  CImagePaintBox* box = GetPaintBox();
  ASSERT_NE(box, nullptr);
  box->activeLayer = 1;
  EXPECT_EQ(PanelNeighbours::ActiveTextureLayer(), 1);
  EXPECT_EQ(PanelNeighbours::ColourOfType(box->colourType), box->GetColourOfType(box->colourType));
  GetCustomBrush().textureSlot = 5;
  EXPECT_EQ(PanelNeighbours::BrushTextureIndex(), 5);
  GetCustomBrush().textureSlot = -1;
}

namespace {

// A lost device is reset in place; a reset that fails makes a new device.
enum class ResetKind { kReset, kNewDevice };

class VorlaAppResetTest : public VorlaAppDeviceTest, public ::testing::WithParamInterface<ResetKind> {};

// Two cubes side by side, each with the same picture from a file as its
// colour map; the right one is then painted over and not saved. After the
// device reset both look as they did before.
TEST_P(VorlaAppResetTest, TexturesAndPaintedTexturesComeBackAfterAReset) {
  AppService::SetMiscOption(35, false);  // no grid
  const std::string picture = folder.Path("blue.bmp");
  WriteWholeFile(picture, SolidBmp(0xE0, 0x30, 0x20));
  CSMessageRouter* router = GetMessageRouter();
  Cube("-1.6,-0.6,0", "-0.4,0.6,1.2");
  router->Execute("!PaintBox:SetActiveTexture:3");
  router->Execute("!PaintBox:LoadTexture:" + picture);
  Cube("0.4,-0.6,0", "1.6,0.6,1.2");
  router->Execute("!PaintBox:LoadTexture:" + picture);
  router->Execute("!PaintBox:SetActiveColour:" + std::to_string(0xFF10E0F0u));  // opaque yellow
  router->Execute("!PaintBox:Fill:Paint");
  ASSERT_EQ(GetScene()->items.size(), 2u);

  AppService::RequestFrame("before");
  app.IdleStep();
  UINT w = 0, h = 0;
  const std::vector<DWORD> before = ReadBackBuffer(w, h);
  ASSERT_FALSE(before.empty());
  const POINT left = ScreenPoint(-1, 0, 0, w, h), right = ScreenPoint(1, 0, 0, w, h);
  const DWORD leftBefore = before[left.y * w + left.x] & 0xFFFFFF;
  const DWORD rightBefore = before[right.y * w + right.x] & 0xFFFFFF;
  // The loaded picture is blue, the painted one yellow: the frame shows both.
  EXPECT_GT(leftBefore & 0xFF, (leftBefore >> 16) & 0xFF) << std::hex << leftBefore;
  EXPECT_GT((rightBefore >> 16) & 0xFF, rightBefore & 0xFF) << std::hex << rightBefore;

  IDirect3DTexture9* held = nullptr;
  IDirect3DDevice9* old = g_pDevice;
  if (GetParam() == ResetKind::kNewDevice)
    ASSERT_TRUE(SUCCEEDED(g_pDevice->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                                    &held, nullptr)));
  static_cast<CD3D9Device*>(g_pDevice)->SimulateDeviceLoss();
  app.IdleStep();
  if (held) held->Release();
  ASSERT_NE(g_pDevice, nullptr);
  EXPECT_EQ(g_pDevice == old, GetParam() == ResetKind::kReset);
  EXPECT_EQ(g_pDevice->TestCooperativeLevel(), D3D_OK);

  AppService::RequestFrame("after");
  app.IdleStep();
  const std::vector<DWORD> after = ReadBackBuffer(w, h);
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after[left.y * w + left.x] & 0xFFFFFF, leftBefore) << "the loaded texture";
  EXPECT_EQ(after[right.y * w + right.x] & 0xFFFFFF, rightBefore) << "the painted, unsaved texture";
  // The GUI around the view comes back too.
  size_t differing = 0;
  for (size_t i = 0; i < before.size(); ++i) differing += (before[i] & 0xFFFFFF) != (after[i] & 0xFFFFFF);
  EXPECT_LT(differing, before.size() / 100) << "the frame looks as before";
}

INSTANTIATE_TEST_SUITE_P(Kinds, VorlaAppResetTest, ::testing::Values(ResetKind::kReset, ResetKind::kNewDevice),
                         [](const auto& info) { return info.param == ResetKind::kReset ? "Reset" : "NewDevice"; });

}  // namespace
