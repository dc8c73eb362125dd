// The skin read back against the theme it was generated from: palette,
// fixed colours, frames, cells and the flat primitives; and the skin's
// refusal of damaged, wrong-sized and missing files.
#include <cmath>
#include <cstring>
#include <filesystem>

#include "GuiTestUtil.h"
#include "../../gen/GuiArtBmp.h"
#include "../../gen/GuiSkinTheme.h"
#include "exchange/CMisc.h"
#include "gui/GuiSkin.h"
#include "platform/d3d9/d3d9.h"
#include "render/CRecentPaths.h"

namespace {

namespace fs = std::filesystem;
using guitest::Contrast;
using guitest::Pixels;

DWORD Rgb(DWORD c) { return c & 0xFFFFFF; }

class GuiSkinTest : public guitest::GuiDrawTest {};

TEST_F(GuiSkinTest, PaletteComesFromTheSkinAndFixedColoursFromTheProgram) {
  if (!dev) GTEST_SKIP();
  ASSERT_NE(GetGuiSkin().Texture(), nullptr);
  EXPECT_EQ(GetGuiSkin().Width(), guitheme::kSkinWidth);
  for (int i : {0, 1, 10, 11, 13, 14, 17, 18, 19, 20, 21, 22, 23, 24})
    EXPECT_EQ(GetSkinColour(i), 0xFF000000u | guitheme::kPalette[i]) << i;
  const std::pair<int, DWORD> fixed[] = {{2, 0xFFDDDDDD}, {3, 0xFF000000}, {4, 0xFFDDDDDD}, {5, 0xFF000000},
                                         {6, 0xFF0000FF}, {7, 0xFF0000FF}, {8, 0xFFDDDDDD}, {9, 0xFF000000},
                                         {25, 0xFFDDDDDD}, {26, 0x44DDDDDD}, {27, 0xFFDDDDDD}, {28, 0x44DDDDDD},
                                         {29, 0x44000000}, {30, 0xFF535353}, {31, 0xFF222222}, {32, 0xFF777777}};
  for (auto [index, colour] : fixed) EXPECT_EQ(GetSkinColour(index), colour) << index;
}

TEST_F(GuiSkinTest, WhilePosingTheViewBordersArePaletteColour23) {
  if (!dev) GTEST_SKIP();
  CMisc misc;
  CMisc::Options()[13] = 1;
  EXPECT_EQ(GetSkinColour(0), 0xFF000000u | guitheme::kPalette[23]);
  CMisc::Options()[13] = 0;
  EXPECT_EQ(GetSkinColour(0), 0xFF000000u | guitheme::kPalette[0]);
}

TEST_F(GuiSkinTest, ThemeTextIsReadableAndTheViewLetsGreyModelsShow) {
  if (!dev) GTEST_SKIP();
  // Text colour on the box it is drawn on.
  const std::pair<int, int> pairs[] = {{10, 11}, {13, 11}, {19, 17}, {18, 17}, {21, 12}, {10, 15}, {2, 11}};
  for (auto [text, box] : pairs) EXPECT_GE(Contrast(GetSkinColour(text), GetSkinColour(box)), 4.5) << text << " on " << box;
  // Disabled entries are dimmer, still legible.
  EXPECT_GE(Contrast(GetSkinColour(20), GetSkinColour(17)), 3.0);
  // A mid-grey model in light (0xB0) and in shade (0x60) stands off the view.
  for (DWORD grey : {0xB0B0B0u, 0x606060u, 0x808080u}) {
    EXPECT_GE(Contrast(grey, GetSkinColour(1)), 1.3) << std::hex << grey;
  }
  // The highlight stands out on panels and in the view.
  EXPECT_GE(Contrast(GetSkinColour(16), GetSkinColour(12)), 4.5);
  EXPECT_GE(Contrast(GetSkinColour(1), GetSkinColour(0)), 3.0);
}

TEST_F(GuiSkinTest, FlatPrimitivesFillOutlineAndBlend) {
  if (!dev) GTEST_SKIP();
  BeginDraw();
  DrawFilledRect(10, 10, 30, 20, 0xFF3366CC);
  DrawRectOutline(40, 10, 60, 20, 0xFFFF0000);
  DrawGradientRect(70, 10, 20, 20, 0xFF000000, 0xFFFFFFFF);
  DrawHorizontalGradientRect(100, 10, 20, 20, 0xFFFF0000, 0xFF0000FF);
  DrawSkinBevel(130, 10, 40, 20, 1, 1, 32, 0);
  DrawSkinBevel(180, 10, 40, 20, 9, 1, 32, 0);
  DrawTexturedSquare(230, 10, 12, 0xFF00FF00);
  EndDraw();
  const Pixels p = Read();
  EXPECT_EQ(Rgb(p.At(10, 10)), 0x3366CCu);
  EXPECT_EQ(Rgb(p.At(29, 19)), 0x3366CCu);
  EXPECT_EQ(Rgb(p.At(30, 15)), 0u);
  EXPECT_EQ(Rgb(p.At(9, 15)), 0u);
  EXPECT_EQ(Rgb(p.At(40, 15)), 0xFF0000u);
  EXPECT_EQ(Rgb(p.At(59, 15)), 0xFF0000u);
  EXPECT_EQ(Rgb(p.At(50, 19)), 0xFF0000u);
  EXPECT_EQ(Rgb(p.At(50, 15)), 0u);
  EXPECT_LT(p.Grey(80, 11), 40);
  EXPECT_GT(p.Grey(80, 28), 215);
  EXPECT_GT((p.At(101, 20) >> 16) & 0xFF, 200u);
  EXPECT_GT(p.At(118, 20) & 0xFF, 200u);
  // Bevel: fill, outline and a light top line.
  EXPECT_EQ(Rgb(p.At(150, 20)), 0x535353u);
  EXPECT_EQ(Rgb(p.At(130, 20)), 0x222222u);
  EXPECT_EQ(Rgb(p.At(150, 10)), 0x777777u);
  // Cell (9, 1) draws the same at alpha 0x88, here over black.
  EXPECT_TRUE(d3dtest::Near(Rgb(p.At(200, 20)), 0x2C2C2C, 1)) << std::hex << p.At(200, 20);
  EXPECT_EQ(Rgb(p.At(236, 16)), 0x00FF00u);
  EXPECT_EQ(Rgb(p.At(242, 16)), 0u);
}

TEST_F(GuiSkinTest, FrameCoversTheBorderAndLeavesItsMiddleAlone) {
  if (!dev) GTEST_SKIP();
  Clear(0xFF000000);
  BeginDraw();
  DrawFilledRect(40, 40, 140, 100, 0xFF204060);
  GetGuiSkin().DrawFrame(40, 40, 100, 60, 1, 2, 16, 16, 2);
  EndDraw();
  const Pixels p = Read();
  guitest::SavePng(p, "gui_skin_frame.png");
  // The frame's ring shows on the rectangle's edge in the theme's colour...
  const DWORD ring = guitheme::kCells[1].colour;
  bool found = false;
  for (int x = 36; x < 44 && !found; ++x) found = d3dtest::Near(Rgb(p.At(x, 70)), ring, 40);
  EXPECT_TRUE(found);
  // ...reaches two pixels beyond it and no further...
  bool outside = false;
  for (int y = 36; y < 104; ++y) outside |= Rgb(p.At(36, y)) != 0 || Rgb(p.At(143, y)) != 0;
  EXPECT_FALSE(outside);
  bool border = false;
  for (int y = 40; y < 100; ++y) border |= Rgb(p.At(38, y)) != 0;
  EXPECT_TRUE(border);
  // ...and the middle keeps what was drawn there.
  EXPECT_EQ(Rgb(p.At(90, 70)), 0x204060u);
}

TEST_F(GuiSkinTest, CellsAndTheirAlternatesComeFromTheTwoHalves) {
  if (!dev) GTEST_SKIP();
  BeginDraw();
  // The round knob, 8 x 8, drawn at 4x for a clear middle.
  GetGuiSkin().DrawCellStretched(20, 20, 32, 32, 0, 10, 8, 8);
  GetGuiSkin().DrawCell(80, 20, 8, 8, 0, 10, true);
  GetGuiSkin().DrawCell(100, 20, 8, 8, 0, 10, false);
  EndDraw();
  const Pixels p = Read();
  EXPECT_TRUE(d3dtest::Near(Rgb(p.At(36, 36)), guitheme::kCells[3].colour, 12)) << std::hex << p.At(36, 36);
  EXPECT_TRUE(d3dtest::Near(Rgb(p.At(84, 24)), guitheme::kCells[3].colour, 30)) << std::hex << p.At(84, 24);
  EXPECT_TRUE(d3dtest::Near(Rgb(p.At(104, 24)), guitheme::kCells[3].altColour, 30)) << std::hex << p.At(104, 24);
  // The corners of a round knob stay clear.
  EXPECT_LT(p.Grey(20, 20), 40);
}

// What the outline is drawn as: the device's one-pixel line strip round the
// rectangle, back to its start, blended over what is there.
void LineStripOutline(IDirect3DDevice9* d, int left, int top, int right, int bottom, DWORD colour) {
  struct Vertex {
    float x, y, z, rhw;
    DWORD colour;
  };
  const float l = (float)left, t = (float)top, r = (float)(right - 1), b = (float)(bottom - 1);
  const Vertex v[5] = {{l, t, 0.5f, 0.5f, colour}, {l, b, 0.5f, 0.5f, colour}, {r, b, 0.5f, 0.5f, colour},
                       {r, t, 0.5f, 0.5f, colour}, {l, t, 0.5f, 0.5f, colour}};
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  d->SetTexture(0, nullptr);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->DrawPrimitiveUP(D3DPT_LINESTRIP, 4, v, sizeof(Vertex));
}

int Differing(const Pixels& a, const Pixels& b) {
  int differ = 0;
  for (size_t i = 0; i < a.px.size(); ++i) differ += Rgb(a.px[i]) != Rgb(b.px[i]);
  return differ;
}

// The outline drawn as quads, so that it joins the other held draws, covers
// the line strip's pixels, blended the same (the first corner twice): opaque
// and translucent, from the smallest rectangle up, over a coloured ground.
TEST_F(GuiSkinTest, TheOutlineCoversTheLineStripsPixels) {
  if (!dev) GTEST_SKIP();
  const struct {
    int l, t, r, b;
  } rects[] = {{10, 10, 50, 30}, {60, 10, 62, 12}, {70, 10, 73, 13}, {80, 10, 82, 40},
               {90, 10, 130, 12}, {140, 10, 141, 30}, {150, 10, 190, 11}};
  for (DWORD colour : {0xFFFF0000u, 0x44000000u, 0x88DDDDDDu})
    for (const auto& c : rects) {
      Clear(0xFF306090);
      BeginDraw();
      DrawRectOutline(c.l, c.t, c.r, c.b, colour);
      EndDraw();
      const Pixels quads = Read();
      Clear(0xFF306090);
      BeginDraw();
      LineStripOutline(dev, c.l, c.t, c.r, c.b, colour);
      EndDraw();
      EXPECT_EQ(Differing(quads, Read()), 0)
          << std::hex << colour << std::dec << ": " << c.l << "," << c.t << " to " << c.r << "," << c.b;
    }
}

// The bevel draws in one go what a fill, the outline's line strip and a top
// line draw one after another: the same pixels, blended the same, for the
// plain and the faint cell and for odd sizes, over a coloured ground.
TEST_F(GuiSkinTest, TheBevelIsTheFillTheOutlineAndTheTopLine) {
  if (!dev) GTEST_SKIP();
  const struct {
    float x, y, w, h;
    int cx, cy;
  } cases[] = {{10, 10, 40, 20, 1, 1}, {60.4f, 10.6f, 33, 17, 9, 1}, {100, 10, 2, 2, 9, 1},
               {110, 10, 3, 9, 1, 1},  {120, 10, 1, 5, 9, 1},          {130.2f, 40.7f, 120.5f, 90.3f, 9, 1}};
  auto faint = [](bool f, DWORD c) { return f ? (c & 0xFFFFFF) | 0x88000000 : c; };
  for (const auto& c : cases) {
    Clear(0xFF306090);
    BeginDraw();
    DrawSkinBevel(c.x, c.y, c.w, c.h, c.cx, c.cy, 32, 0);
    EndDraw();
    const Pixels one = Read();
    Clear(0xFF306090);
    BeginDraw();
    const int l = (int)(c.x + 0.5f), t = (int)(c.y + 0.5f), r = (int)(c.x + c.w + 0.5f), b = (int)(c.y + c.h + 0.5f);
    const bool f = c.cx == 9 && c.cy == 1;
    DrawFilledRect(l, t, r, b, faint(f, GetSkinColour(30)));
    LineStripOutline(dev, l, t, r, b, faint(f, GetSkinColour(31)));
    DrawFilledRect(l, t, r, t + 1, faint(f, GetSkinColour(32)));
    EndDraw();
    EXPECT_EQ(Differing(one, Read()), 0) << c.x << "," << c.y << " " << c.w << " x " << c.h;
  }
}

// The backdrop form of the textured rectangle lies at the far depth and
// passes only where something nearer is already in the depth buffer. A
// 2 x 2 texture (red, green over blue, white) over 80 x 80 pixels shows its
// texels as quadrants, point-magnified.
TEST_F(GuiSkinTest, TheAltTexturedRectCoversOnlyWhatIsNearer) {
  if (!dev) GTEST_SKIP();
  IDirect3DSurface9* depth = nullptr;
  ASSERT_EQ(dev->CreateDepthStencilSurface(kWidth, kHeight, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, FALSE, &depth,
                                           nullptr),
            D3D_OK);
  dev->SetDepthStencilSurface(depth);
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(dev->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), D3D_OK);
  const DWORD texels[2][2] = {{0xFFFF0000, 0xFF00FF00}, {0xFF0000FF, 0xFFFFFFFF}};
  for (int y = 0; y < 2; ++y) std::memcpy(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch, texels[y], 8);
  tex->UnlockRect(0);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  BeginDraw();
  // Something nearer (depth 0.5) over the left half, grey.
  struct V {
    float x, y, z, rhw;
    DWORD c;
  } const nearer[4] = {{10, 10, 0.5f, 1, 0xFF808080}, {50, 10, 0.5f, 1, 0xFF808080},
                       {10, 90, 0.5f, 1, 0xFF808080}, {50, 90, 0.5f, 1, 0xFF808080}};
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  dev->SetTexture(0, nullptr);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nearer, sizeof(V));
  DrawTexturedRectAlt(tex, 10, 10, 80, 80, 0, 0, 1, 1);
  EndDraw();
  const Pixels p = Read();
  // Left half: the texture's left column, red above blue.
  EXPECT_EQ(Rgb(p.At(20, 20)), 0xFF0000u);
  EXPECT_EQ(Rgb(p.At(45, 45)), 0xFF0000u);
  EXPECT_EQ(Rgb(p.At(20, 80)), 0x0000FFu);
  EXPECT_EQ(Rgb(p.At(45, 60)), 0x0000FFu);
  // Right half: nothing nearer there, so the far rectangle fails the test.
  EXPECT_EQ(Rgb(p.At(55, 20)), 0u);
  EXPECT_EQ(Rgb(p.At(85, 85)), 0u);
  // The depth comparison is back to the usual one afterwards.
  DWORD func = 0;
  dev->GetRenderState(D3DRS_ZFUNC, &func);
  EXPECT_EQ(func, (DWORD)D3DCMP_LESSEQUAL);
  dev->SetDepthStencilSurface(nullptr);
  depth->Release();
  tex->Release();
}

// Skin files in a folder of their own.
class GuiSkinFiles : public guitest::GuiDrawTest {
 protected:
  void Write(const char* name, int w, int h, uint32_t rgb) {
    std::vector<uint8_t> px((size_t)w * h * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
      px[i] = (rgb >> 16) & 0xFF;
      px[i + 1] = (rgb >> 8) & 0xFF;
      px[i + 2] = rgb & 0xFF;
    }
    guiart::WriteBmp24((folder.path / name).c_str(), px, w, h);
  }
  bool LoadFrom(const char* skin, const char* alpha, std::string* said) {
    SetInstallFolder(folder.path.string());
    testing::internal::CaptureStderr();
    const bool ok = GetGuiSkin().Load(skin, alpha);
    *said = testing::internal::GetCapturedStderr();
    return ok;
  }
  guitest::TempFolder folder;
};

TEST_F(GuiSkinFiles, DamagedOrMissingSkinIsNamedAndTheOldSkinStays) {
  if (!dev) GTEST_SKIP();
  IDirect3DTexture9* before = GetGuiSkin().Texture();
  const DWORD colour0 = GetSkinColour(0);
  guitest::WriteBytes(folder.path / "Broken.BMP", {'B', 'M', 1, 2, 3});
  std::string said;
  EXPECT_FALSE(LoadFrom("Broken.BMP", "GUI_Alpha.BMP", &said));
  EXPECT_NE(said.find("Broken.BMP"), std::string::npos) << said;
  EXPECT_FALSE(LoadFrom("Missing.BMP", "GUI_Alpha.BMP", &said));
  EXPECT_NE(said.find("Missing.BMP"), std::string::npos) << said;
  // Too narrow to hold the palette: refused.
  Write("Narrow.BMP", 16, 16, 0xFF0000);
  EXPECT_FALSE(LoadFrom("Narrow.BMP", "GUI_Alpha.BMP", &said));
  EXPECT_NE(said.find("Narrow.BMP"), std::string::npos) << said;
  EXPECT_EQ(GetGuiSkin().Texture(), before);
  EXPECT_EQ(GetSkinColour(0), colour0);
}

TEST_F(GuiSkinFiles, AnAlphaSmallerThanTheSkinIsRefusedAndTheSkinKeepsItsOwn) {
  if (!dev) GTEST_SKIP();
  Write("Red.BMP", 64, 64, 0xFF0000);
  Write("Small_Alpha.BMP", 32, 32, 0x000000);
  std::string said;
  EXPECT_FALSE(LoadFrom("Red.BMP", "Small_Alpha.BMP", &said));
  EXPECT_NE(said.find("Small_Alpha.BMP"), std::string::npos) << said;
  // The skin was read (pure red first pixel), with its own opaque alpha.
  EXPECT_EQ(GetSkinColour(0), 0xFFFF0000u);
  Clear();
  BeginDraw();
  GetGuiSkin().DrawRegion(10, 10, 20, 20, 0.25f, 0.25f, 0.5f, 0.5f);
  EndDraw();
  EXPECT_EQ(Rgb(Read().At(20, 20)), 0xFF0000u);
  // A whole alpha of the same size is taken: black makes the skin clear.
  Write("Clear_Alpha.BMP", 64, 64, 0x000000);
  EXPECT_TRUE(LoadFrom("Red.BMP", "Clear_Alpha.BMP", &said));
  Clear();
  BeginDraw();
  GetGuiSkin().DrawRegion(10, 10, 20, 20, 0.25f, 0.25f, 0.5f, 0.5f);
  EndDraw();
  EXPECT_EQ(Rgb(Read().At(20, 20)), 0u);
}

}  // namespace
