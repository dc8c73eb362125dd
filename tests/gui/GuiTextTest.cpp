// GUI text read back from the device and compared with FreeType's own
// rendering of the same string at the same size: the bitmap fonts glyph for
// glyph, the distance font for coverage and edge sharpness at three sizes.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GuiTestUtil.h"
#include "gui/GuiFont.h"
#include "gui/GuiRenderer.h"
#include "gui/GuiTextureList.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "render/CEffectManager.h"
#include "render/ImmediateDraw.h"

namespace {

using guitest::Pixels;

constexpr const char* kSample = "Vorla 3D: Sculpt & Paint!";

// Coverage 0..255 of a string composited white over black.
struct Coverage {
  int width, height;
  std::vector<float> a;
  Coverage(int w, int h) : width(w), height(h), a((size_t)w * h, 0.0f) {}
  void Over(int x, int y, float c) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    float& d = a[(size_t)y * width + x];
    d = c + d * (1 - c);
  }
  float At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0.0f : a[(size_t)y * width + x];
  }
};

class FreeTypeReference {
 public:
  FreeTypeReference() {
    ok = FT_Init_FreeType(&library) == 0 && FT_New_Face(library, VORLA_DEJAVU_SANS, 0, &face) == 0;
  }
  ~FreeTypeReference() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
  // Hinted glyphs at whole pixels; the first glyph's ink starts at column x0,
  // the baseline lies on the top edge of row `baseline`; a space is as wide
  // as a "t", as the GUI lays it out.
  Coverage Hinted(const char* text, int size, int x0, int baseline, int w, int h) {
    Coverage out(w, h);
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size);
    int pen = 0;
    bool first = true;
    for (const char* p = text; *p; ++p) {
      const bool space = *p == ' ';
      FT_Load_Char(face, space ? 't' : (FT_ULong)*p, FT_LOAD_RENDER);
      const FT_GlyphSlot g = face->glyph;
      if (first) pen = x0 - g->bitmap_left;
      first = false;
      if (!space) Blit(out, g, pen + g->bitmap_left, baseline - g->bitmap_top);
      pen += (int)(g->advance.x >> 6);
    }
    return out;
  }
  // Unhinted outlines at fractional pen positions, from pen x0.
  Coverage Unhinted(const char* text, float size, float x0, int baseline, int w, int h) {
    Coverage out(w, h);
    FT_Set_Char_Size(face, 0, (FT_F26Dot6)std::lround(size * 64), 72, 72);
    float pen = x0;
    for (const char* p = text; *p; ++p) {
      const bool space = *p == ' ';
      const float whole = std::floor(pen);
      FT_Vector delta{(FT_Pos)std::lround((pen - whole) * 64), 0};
      FT_Set_Transform(face, nullptr, &delta);
      FT_Load_Char(face, space ? 't' : (FT_ULong)*p, FT_LOAD_RENDER | FT_LOAD_NO_HINTING);
      const FT_GlyphSlot g = face->glyph;
      if (!space) Blit(out, g, (int)whole + g->bitmap_left, baseline - g->bitmap_top);
      pen += g->linearHoriAdvance / 65536.0f;
    }
    FT_Set_Transform(face, nullptr, nullptr);
    return out;
  }
  bool ok = false;

 private:
  static void Blit(Coverage& out, FT_GlyphSlot g, int left, int top) {
    for (unsigned r = 0; r < g->bitmap.rows; ++r)
      for (unsigned c = 0; c < g->bitmap.width; ++c)
        out.Over(left + (int)c, top + (int)r, g->bitmap.buffer[r * g->bitmap.pitch + c] / 255.0f);
  }
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

Coverage FromPixels(const Pixels& p) {
  Coverage c(p.width, p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) c.a[(size_t)y * p.width + x] = p.Grey(x, y) / 255.0f;
  return c;
}

class GuiText : public guitest::GuiDrawTest {
 protected:
  FreeTypeReference ft;
};

TEST_F(GuiText, EveryBitmapFontMatchesFreeTypeGlyphForGlyph) {
  if (!dev) GTEST_SKIP();
  ASSERT_TRUE(ft.ok);
  Pixels all;
  for (int font = 0; font < 10; ++font) {
    Clear();
    BeginDraw();
    ImmColour(0xFFFFFFFF);
    // Off the pixel grid on purpose: the point is snapped to a pixel centre.
    DrawStyledText(kSample, 20.3f, 40.7f, CTextStyle(font, -1.0f));
    EndDraw();
    const Pixels p = Read();
    if (font == 9) all = p;
    const int baseline = 41 + GetFontRow(font).baselineOffset;
    const Coverage ref = ft.Hinted(kSample, GetFontSize(font), 21, baseline, p.width, p.height);
    int worst = 0, lit = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const int want = (int)std::lround(ref.At(x, y) * 255);
        worst = std::max(worst, std::abs(p.Grey(x, y) - want));
        lit += want > 128;
      }
    EXPECT_GT(lit, 40) << "font " << font;
    EXPECT_LE(worst, 2) << "font " << font << " (" << GetFontName(font) << ")";
  }
  guitest::SavePng(all, "gui_text_bitmap.png");
}

// Overlap and edge statistics of the drawn distance text against FreeType's
// unhinted rendering, at the shift that fits them best.
struct DistanceFit {
  double coverageRatio = 0, iou = 0, partialOurs = 0, partialRef = 0;
};

DistanceFit Fit(const Coverage& ours, const Coverage& ref) {
  DistanceFit best;
  for (int dy = -6; dy <= 6; ++dy)
    for (int dx = -8; dx <= 8; ++dx) {
      double sumO = 0, sumR = 0, inter = 0, uni = 0, partO = 0, litO = 0, partR = 0, litR = 0;
      for (int y = 0; y < ours.height; ++y)
        for (int x = 0; x < ours.width; ++x) {
          const float o = ours.At(x, y), r = ref.At(x - dx, y - dy);
          sumO += o;
          sumR += r;
          inter += (o > 0.5f) && (r > 0.5f);
          uni += (o > 0.5f) || (r > 0.5f);
          litO += o > 0.15f;
          partO += o > 0.15f && o < 0.85f;
          litR += r > 0.15f;
          partR += r > 0.15f && r < 0.85f;
        }
      const double iou = uni > 0 ? inter / uni : 0;
      if (iou > best.iou) {
        best.iou = iou;
        best.coverageRatio = sumR > 0 ? sumO / sumR : 0;
        best.partialOurs = litO > 0 ? partO / litO : 1;
        best.partialRef = litR > 0 ? partR / litR : 1;
      }
    }
  return best;
}

TEST_F(GuiText, DistanceFontIsCrispAndTrueToTheOutlineAtThreeGuiSizes) {
  if (!dev) GTEST_SKIP();
  ASSERT_TRUE(ft.ok);
  ASSERT_NE(GetEffect(), nullptr);
  const float saved = GuiFontSize();
  for (float size : {20.0f, 32.0f, 48.0f}) {
    GuiFontSize() = size;
    const CTextStyle style = GetGuiTextStyle();
    ASSERT_EQ(style.font, kDistanceFont);
    Clear();
    BeginDraw();
    DrawGuiText(30, 80, 0xFFFFFFFF, "Sculpt & Paint");
    EndDraw();
    const Pixels p = Read();
    guitest::SavePng(p, "gui_text_distance_" + std::to_string((int)size) + ".png");
    const int baseline = 81 + (int)(size * 0.25f);
    DistanceFit fit;
    for (float quarter : {0.0f, 0.25f, 0.5f, 0.75f}) {
      const DistanceFit f =
          Fit(FromPixels(p), ft.Unhinted("Sculpt & Paint", size, 31 + quarter, baseline, p.width, p.height));
      if (f.iou > fit.iou) fit = f;
    }
    EXPECT_GT(fit.iou, 0.75) << size << " coverage " << fit.coverageRatio << " partial " << fit.partialOurs << " vs " << fit.partialRef;
    // Small sizes are drawn a little bolder, on purpose.
    EXPECT_GT(fit.coverageRatio, 0.9) << size;
    EXPECT_LT(fit.coverageRatio, 1.35) << size;
    // Edges no softer than FreeType's own anti-aliasing.
    EXPECT_LT(fit.partialOurs, fit.partialRef + 0.08) << size;
  }
  GuiFontSize() = saved;
}

TEST_F(GuiText, TheDistanceTechniqueDrawsPreTransformedVerticesWhereTheyAre) {
  if (!dev) GTEST_SKIP();
  ID3DXEffect* effect = GetEffect();
  ASSERT_NE(effect, nullptr);
  // An opaque distance texture: every texel well inside a glyph.
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(texture->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] = 0xFFFFFFFF;
  texture->UnlockRect(0);
  const D3DXVECTOR4 aa(8.0f, 0.45f, 0.075f, 0.004f);
  effect->SetVector("gSignedEdgeAA", &aa);
  effect->SetTexture("g_txScene", texture);
  BeginDraw();
  PushTextTechnique("UISignedEdge");
  // The GUI's matrices are whatever the immediate layer holds: here zero.
  D3DXMATRIX zero;
  std::memset(&zero, 0, sizeof zero);
  effect->SetMatrix("g_mWVP", &zero);
  effect->CommitChanges();
  ImmColour(0xFF20C040);
  ImmBegin(kImmQuads);
  ImmTexCoord2f(0, 0);
  ImmVertex2f(100, 50);
  ImmTexCoord2f(1, 0);
  ImmVertex2f(140, 50);
  ImmTexCoord2f(1, 1);
  ImmVertex2f(140, 70);
  ImmTexCoord2f(0, 1);
  ImmVertex2f(100, 70);
  ImmEnd();
  PopTextTechnique();
  EndDraw();
  texture->Release();
  const Pixels p = Read();
  EXPECT_EQ(p.At(100, 50) & 0xFFFFFF, 0x20C040u);
  EXPECT_EQ(p.At(139, 69) & 0xFFFFFF, 0x20C040u);
  EXPECT_EQ(p.At(99, 50) & 0xFFFFFF, 0u);
  EXPECT_EQ(p.At(140, 60) & 0xFFFFFF, 0u);
  EXPECT_EQ(p.At(120, 70) & 0xFFFFFF, 0u);
  EXPECT_EQ(GetTextTechniqueDepth(), 0);
}

// A turned style turns its quads about the text's start point, clockwise on
// screen: what lies (dx, dy) from the start unturned lies (-dy, dx) from it
// at 90 degrees and (-dx, -dy) at 180. The start is snapped to (x + 0.5,
// y + 0.5), a pixel corner where pixel centres lie on whole coordinates, so
// pixel (sx + dx, sy + dy) of the plain text, centred at (dx - 0.5, dy - 0.5)
// from its start, shows at pixel (qx + 1 - dy, qy + dx) turned a quarter and
// at (hx + 1 - dx, hy + 1 - dy) turned a half: the same picture, moved pixel
// for pixel (within a few grey levels where the distance font's edge is
// sampled between texels).
TEST_F(GuiText, TurnedTextIsTheSamePictureTurnedAboutItsStart) {
  if (!dev) GTEST_SKIP();
  const struct {
    int font;
    float size;
  } styles[] = {{5, -1.0f}, {kDistanceFont, 24.0f}};
  for (const auto& st : styles) {
    CTextStyle plain(st.font, st.size, true);
    CTextStyle quarter = plain, half = plain;
    quarter.rotation = 90;
    half.rotation = 180;
    // The start points lie on pixel centres after the baseline shift.
    const int base = (int)CTextStyle(plain).GetBaselineOffset();
    const int sx = 20, sy = 60, qx = 300, qy = 20, hx = 400, hy = 170;
    Clear();
    BeginDraw();
    ImmColour(0xFFFFFFFF);
    DrawStyledText("Turn 90", (float)sx, (float)(sy - base), plain);
    DrawStyledText("Turn 90", (float)qx, (float)(qy - base), quarter);
    DrawStyledText("Turn 90", (float)hx, (float)(hy - base), half);
    EndDraw();
    const Pixels p = Read();
    guitest::SavePng(p, "gui_text_turned_" + std::to_string(st.font) + ".png");
    // The unturned ink, as offsets from its start, stays left of x = 200.
    int ink = 0, quarterSame = 0, halfSame = 0, quarterInk = 0, halfInk = 0;
    int minDx = 1 << 20, maxDx = -(1 << 20), minDy = 1 << 20, maxDy = -(1 << 20);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < 200; ++x) {
        const int g = p.Grey(x, y);
        if (g < 64) continue;
        const int dx = x - sx, dy = y - sy;
        ++ink;
        minDx = std::min(minDx, dx), maxDx = std::max(maxDx, dx);
        minDy = std::min(minDy, dy), maxDy = std::max(maxDy, dy);
        quarterSame += std::abs(p.Grey(qx + 1 - dy, qy + dx) - g) <= 16;
        halfSame += std::abs(p.Grey(hx + 1 - dx, hy + 1 - dy) - g) <= 16;
      }
    for (int y = 0; y < p.height; ++y)
      for (int x = 200; x < p.width; ++x) {
        if (p.Grey(x, y) < 64) continue;
        // Which picture the ink belongs to: the quarter turn runs down from
        // (300, 20), the half turn runs left from (400, 170).
        if (y < 140) {
          ++quarterInk;
          const int dy = qx + 1 - x, dx = y - qy;
          EXPECT_TRUE(dy >= minDy && dy <= maxDy && dx >= minDx && dx <= maxDx) << x << "," << y;
        } else {
          ++halfInk;
          const int dx = hx + 1 - x, dy = hy + 1 - y;
          EXPECT_TRUE(dx >= minDx && dx <= maxDx && dy >= minDy && dy <= maxDy) << x << "," << y;
        }
      }
    ASSERT_GT(ink, 60) << "font " << st.font;
    EXPECT_GE(quarterSame, ink * 97 / 100) << "font " << st.font;
    EXPECT_GE(halfSame, ink * 97 / 100) << "font " << st.font;
    EXPECT_NEAR(quarterInk, ink, ink / 20) << "font " << st.font;
    EXPECT_NEAR(halfInk, ink, ink / 20) << "font " << st.font;
  }
}

}  // namespace
