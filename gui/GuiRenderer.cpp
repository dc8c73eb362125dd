/*
 * Keeps the font table and the shared text state, and draws buffered glyph quads in one of two
 * ways. FlushGuiText sends bitmap fonts through fixed texture stages and the distance font through
 * an effect technique, or through the alpha test when there is no effect. Techniques sit on a
 * small stack where the top one alone is running, so a push or pop ends one and starts another.
 * CGuiRenderer loads the atlases and fonts, switching the current folder as it goes because file
 * names are relative, and leaves its atlas index in the text state for the flush.
 */
#include "gui/GuiRenderer.h"
#include "app/StartupTimes.h"

#include "gui/IconNames.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <vector>

#include "gui/GuiBatch.h"
#include "gui/GuiTextureList.h"
#include "gui/IconAtlas.h"
#include "gui/TextStyle.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/CEffectManager.h"
#include "render/CRecentPaths.h"
#include "render/ImmediateDraw.h"
#include "render/RenderDevice.h"

namespace {

const char* const kCharSet = "-+% /',.0-9:;A-Z[]a-z!?()*\"@&|";

// Rows 0 to 9 are the bitmap fonts in rising size and row 10 is the distance font, which the
// others name as substitute. NearestGuiFont and kDistanceFont rely on this order. The sizes are
// not constant: AdjustFontSize changes them.
GuiFontRow g_fontTable[kGuiFontCount] = {
    {"S7", 0, 7, 6, 3, 10, kCharSet, 0},     {"S8", 0, 8, 7, 2, 10, kCharSet, 0},
    {"S10", 0, 10, 10, 3, 10, kCharSet, 0},  {"S11", 0, 11, 11, 4, 10, kCharSet, 0},
    {"S12", 0, 12, 12, 3, 10, kCharSet, 0},  {"S13", 0, 13, 13, 4, 10, kCharSet, 0},
    {"A15", 1, 15, 15, 5, 10, kCharSet, 0},  {"A16", 1, 16, 16, 4, 10, kCharSet, 0},
    {"A17", 1, 17, 17, 5, 10, kCharSet, 0},  {"A18", 1, 18, 18, 5, 10, kCharSet, 0},
    {"A80", 1, 80, 80, 20, 10, kCharSet, 4},
};

CGuiRenderer* g_renderer = nullptr;

// Both files missing, or both there with the same bytes.
bool SameFiles(const std::string& a, const std::string& b) {
  std::ifstream x(NativePath(a), std::ios::binary), y(NativePath(b), std::ios::binary);
  if (!x || !y) return !x && !y;
  std::vector<char> bx(1 << 16), by(1 << 16);
  for (;;) {
    x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
    y.read(by.data(), static_cast<std::streamsize>(by.size()));
    // Comparing the counts first catches files of different length: 70000 and 70001 bytes match in
    // the first round of 65536, then differ as 4464 against 4465.
    if (x.gcount() != y.gcount() || std::memcmp(bx.data(), by.data(), static_cast<size_t>(x.gcount())) != 0)
      return false;
    if (x.gcount() == 0) return true;
  }
}

// Whether the image files of `name` (with its colour and alpha companions)
// in the current folder are the installed ones, byte for byte: the first
// start copies the installation's fonts into the user folder, and reading
// the same atlas twice doubles the fonts' share of the start.
bool SameAsInstalled(const std::string& name) {
  // "Fonts/Normal.bmp" gives the stem "Fonts/Normal" and so "Fonts/Normal_R.BMP" and its
  // companions. A companion missing in both folders counts as the same.
  const std::string stem = name.substr(0, name.rfind('.'));
  for (const std::string& file : {name, stem + "_R.BMP", stem + "_G.BMP", stem + "_B.BMP", stem + "_A.BMP"})
    if (!SameFiles(file, InstallFolder() + "/" + file)) return false;
  return true;
}

IDirect3DDevice9* Device() { return RenderDevice(); }

// Sets blending, depth and sampling for both kinds of font. Bitmap glyphs are point sampled to
// keep their texels unblended; the distance font needs linear filtering, since its edge lies
// between texels.
void SetCommonTextStates(IDirect3DDevice9* d, bool linear) {
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHAREF, 1);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  const DWORD filter = linear ? D3DTEXF_LINEAR : D3DTEXF_POINT;
  d->SetSamplerState(0, D3DSAMP_MINFILTER, filter);
  d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter);
  d->SetSamplerState(0, D3DSAMP_MIPFILTER, linear ? D3DTEXF_NONE : D3DTEXF_POINT);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

// Multiplies the atlas texel by the vertex colour, alpha included, for vertices already in screen
// pixels. Disabling stage 1 keeps states left there by other drawing out of the result.
void SetModulateStage(IDirect3DDevice9* d) {
  d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  d->SetVertexShader(nullptr);
  d->SetPixelShader(nullptr);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Starts pass 0 of the technique on top of the stack, and does nothing on an empty stack or
// without an effect. A successful start must be matched by EndTechnique before another technique
// begins.
void BeginTopTechnique() {
  GuiTextState& s = GetGuiTextState();
  ID3DXEffect* effect = GetEffect();
  if (!effect || s.techniqueDepth <= 0) return;
  effect->SetMatrix("g_mWVP", ImmGetWorldViewProjection());
  if (IDirect3DDevice9* d = Device()) d->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  effect->SetTechnique(s.techniques[s.techniqueDepth - 1].c_str());
  UINT passes = 0;
  effect->Begin(&passes, 0);
  effect->BeginPass(0);
}

void EndTechnique() {
  if (ID3DXEffect* effect = GetEffect()) {
    effect->EndPass();
    effect->End();
  }
}

}  // namespace

// ---- font table ----

const GuiFontRow& GetFontRow(int index) { return g_fontTable[index < 0 || index >= kGuiFontCount ? 0 : index]; }
int GetFontFlags(int index) { return GetFontRow(index).flags; }
// The size handed back is that of the row asked for, not of its substitute: row 0 gives size 7 and
// substitute 10.
int GetFontSubstitute(int index, float* rowSize) {
  if (rowSize) *rowSize = (float)GetFontRow(index).size;
  return GetFontRow(index).substitute;
}
int GetFontSize(int index) { return GetFontRow(index).size; }
const char* GetFontName(int index) { return GetFontRow(index).name; }
const char* GetFontCharSet(int index) { return GetFontRow(index).charSet; }
// An index out of range is ignored here, whereas GetFontRow answers it with row 0.
void AdjustFontSize(int index, int delta) {
  if (index >= 0 && index < kGuiFontCount) g_fontTable[index].size += delta;
}

int NearestGuiFont(float size) {
  int best = 0;
  float bestDiff = std::fabs(size - (float)g_fontTable[0].size);
  // Stops before the distance font. The strict comparison below settles ties: size 14 is 1 away
  // from both 13 (row 5) and 15 (row 6), and row 5 stays.
  for (int i = 1; i < 10; ++i) {
    const float d = std::fabs(size - (float)g_fontTable[i].size);
    if (d < bestDiff) {
      best = i;
      bestDiff = d;
    }
  }
  return best;
}

GuiTextState& GetGuiTextState() {
  static GuiTextState state;
  return state;
}

float& GuiTextScale() {
  static float scale = 1.0f;
  return scale;
}

// ---- drawing ----

void SignedEdgeConstants(float size, int nativeSize, float out[4]) {
  // A native size of 5 or less would make the divisor below zero or negative, so 80 stands in for
  // it.
  const float n = (float)(nativeSize > 5 ? nativeSize : 80);
  // Runs from 0 at size 5 to 1 at the native size, and is not clamped outside that range. Size 20
  // with native size 80 gives t = 0.2, so out[0] = 5.62 + 0.4 * 8.38 = 8.972 and out[1] = 0.422.
  // The two branches meet at t = 0.5 with 14.0 and 0.449.
  const float t = (size - 5.0f) / (n - 5.0f);
  if (t < 0.5f) {
    out[0] = 5.62f + 2 * t * (14.0f - 5.62f);
    out[1] = 0.404f + 2 * t * (0.449f - 0.404f);
  } else {
    out[0] = 14.0f + 2 * (t - 0.5f) * (25.3f - 14.0f);
    out[1] = 0.449f + 2 * (t - 0.5f) * (0.46f - 0.449f);
  }
  // With both at 0.5 the bracketed terms cancel, leaving out[2] = 0.075 and out[3] = 0.003 / (60 /
  // n), which is 0.004 for n = 80.
  const float p = 0.5f, q = 0.5f;
  out[2] = p * 0.6f - 0.3f + 0.075f;
  out[3] = ((q * 0.6f - 0.3f) * 0.1f + 0.003f) / (60.0f / n);
}

void FlushGuiText() {
  const int count = ImmVertexCount();
  IDirect3DDevice9* d = Device();
  if (count == 0 || !d) return;
  GuiTextState& s = GetGuiTextState();
  const CTextStyle& style = GetCurrentTextStyle();
  CGuiTextureList* list = GetGuiTextureList();
  // Bitmap fonts need no effect: they go out through the batch as textured quads, and bold is made
  // by drawing them twice.
  if (style.font != kDistanceFont) {
    SetCommonTextStates(d, false);
    SetModulateStage(d);
    ImmBindTexture(0, s.atlasTexture);
    GuiBatchImmediateQuads();
    if (s.bold) {
      // The same quads once more, a pixel to the left.
      std::vector<ImmScreenVertex> shifted(ImmVertices(), ImmVertices() + count);
      for (ImmScreenVertex& v : shifted) v.x -= 1.0f;
      // The buffered vertices are taken as separate triangles, hence a third of their count.
      GuiBatchDraw(d, D3DPT_TRIANGLELIST, (UINT)count / 3, shifted.data(), sizeof(ImmScreenVertex));
    }
    return;
  }
  CFntFont* font = GetGuiRenderer() ? GetGuiRenderer()->GetFont(kDistanceFont) : nullptr;
  float aa[4];
  SignedEdgeConstants(style.effectiveSize, font ? font->NativeSize() : 80, aa);
  SetCommonTextStates(d, true);
  ID3DXEffect* effect = GetEffect();
  if (!effect) {
    // Without shaders: the distance edge by the alpha test.
    SetModulateStage(d);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    // The edge value becomes a byte threshold: 0.422 at size 20 gives 107, and texels whose alpha
    // times the vertex alpha falls below it are dropped.
    d->SetRenderState(D3DRS_ALPHAREF, (DWORD)(aa[1] * 255.0f));
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    ImmBindTexture(0, s.atlasTexture);
    GuiBatchImmediateQuads();
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    return;
  }
  const D3DXVECTOR4 v(aa[0], aa[1], aa[2], aa[3]);
  effect->SetVector("gSignedEdgeAA", &v);
  effect->SetTexture("g_txScene", list ? list->GetTexture(s.atlasTexture) : nullptr);
  // Begins the technique's pass, which must stay open until the quads are drawn below. Bit 4 of
  // the state's flags selects the outlined form.
  PushTextTechnique((style.flags & 4) ? "UISignedEdgeOutline" : "UISignedEdge");
  ImmBindTexture(0, s.atlasTexture);
  // The pass is already open, so effect values changed since it began reach the device through
  // this call.
  effect->CommitChanges();
  ImmEnd();
  PopTextTechnique();
}

// Opens a run of glyph quads on the current atlas; FlushGuiText draws what has gathered since.
void BeginGuiTextQuads() {
  ImmBindTexture(0, GetGuiTextState().atlasTexture);
  ImmBegin(kImmQuads);
}

void PushTextTechnique(const char* name) {
  GuiTextState& s = GetGuiTextState();
  // The stack holds three names, and a push beyond that changes nothing.
  if (s.techniqueDepth >= 3) return;
  // An effect cannot begin a second technique while one is running, so the one below is ended here
  // and begun again by PopTextTechnique.
  if (s.techniqueDepth > 0) EndTechnique();
  s.techniques[s.techniqueDepth++] = name;
  BeginTopTechnique();
}

void PopTextTechnique() {
  GuiTextState& s = GetGuiTextState();
  if (s.techniqueDepth <= 0) return;
  // The running technique is ended before the depth drops; the name then on top, if there is one,
  // is started afresh.
  EndTechnique();
  --s.techniqueDepth;
  if (s.techniqueDepth > 0) BeginTopTechnique();
}

// Ends the running technique but leaves its name on the stack, so that ReapplyTextTechnique can
// start it again after other drawing.
void EndTextTechnique() {
  if (GetGuiTextState().techniqueDepth > 0) EndTechnique();
}

void ReapplyTextTechnique() { BeginTopTechnique(); }

int GetTextTechniqueDepth() { return GetGuiTextState().techniqueDepth; }

// ---- the renderer ----

CGuiRenderer::CGuiRenderer() {
  // GetGuiRenderer answers from here on, while the font slots are still null.
  g_renderer = this;
  m_textures = new CGuiTextureList();
  ChangeToInstallFolder();
  // Prefetched pictures are matched by path and halvings, so the loads below must use the same
  // pairs that were requested. Entry 0 is the font atlas, entry 1 the icons.
  const std::vector<GuiImageRequest> atlases = AtlasFiles();
  m_fontAtlas = m_textures->Load(atlases[0].first, false, atlases[0].second);
  m_iconAtlas = m_textures->Load(atlases[1].first, false, atlases[1].second);
  // The cell table assumes the full atlas: a smaller one would draw wrong cells.
  int iconW = 0, iconH = 0;
  // The check wants the file's size, so the halving is undone first: a texture 512 wide counts as
  // 1024. A rejected atlas leaves -1, which GetFullIconAtlas also respects.
  if (m_iconAtlas >= 0 && m_textures->GetSize(m_iconAtlas, &iconW, &iconH) &&
      !CheckIconAtlasSize("GUI/Icons.PNG", iconW << kIconAtlasHalvings, iconH << kIconAtlasHalvings))
    m_iconAtlas = -1;
  ChangeToUserDataFolder();
  MarkStartupStep("font and icon atlases loaded");
  // LoadFonts calls into these objects, so they must exist first.
  for (CFntFont*& f : m_fonts) f = new CFntFont();
  LoadFonts();
  GetGuiTextState().atlasTexture = m_fontAtlas;
  if (IDirect3DDevice9* d = Device()) {
    // Describes a vertex of 36 bytes: position, normal, colour at byte 24 and texture coordinates
    // at byte 28.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    d->CreateVertexDeclaration(elements, &m_declaration);
  }
  BuildIconRecords();
}

std::vector<GuiImageRequest> CGuiRenderer::AtlasFiles() {
  // The panels draw icons at 64 pixels or less, half a cell of the file:
  // the atlas is kept at half its size, which draws them alike (only the
  // developer's icon sheet shows larger ones, softer), and the full atlas's
  // memory, four times as much, was much of the start's time.
  return {{"Fonts/Normal.bmp", 0}, {"GUI/Icons.PNG", kIconAtlasHalvings}};
}

CGuiRenderer::~CGuiRenderer() {
  // A renderer made later may have taken the pointer over; its entry is then left alone.
  if (g_renderer == this) g_renderer = nullptr;
  GetGuiTextState().atlasTexture = -1;
  for (CFntFont*& f : m_fonts) {
    delete f;
    f = nullptr;
  }
  if (m_declaration) m_declaration->Release();
  m_textures->ReleaseAll();
  delete m_textures;
}

void CGuiRenderer::LoadFonts() {
  for (int n = 0; n < kGuiFontCount; ++n) {
    const std::string name = "Fonts/Normal" + std::to_string(n) + ".Fnt";
    if (ChangeToInstallFolder()) m_fonts[n]->Load(name.c_str());
    // The user's copy replaces it only when it reads as sound.
    if (ChangeToUserDataFolder()) m_fonts[n]->Load(name.c_str());
  }
  // The folder change must come first, because SameAsInstalled looks up the relative names in the
  // current folder.
  if (ChangeToUserDataFolder() && !SameAsInstalled("Fonts/Normal.bmp")) m_textures->Load("Fonts/Normal.bmp", true);
}

int CGuiRenderer::GetFullIconAtlas() {
  if (m_iconAtlas < 0) return -1;
  // The name is relative to the installation folder; the user data folder is made current again
  // afterwards, as other file access expects.
  ChangeToInstallFolder();
  const int full = m_textures->Load("GUI/Icons.PNG", false);
  ChangeToUserDataFolder();
  return full;
}

// Gives null for an index out of range, so callers must check, unlike with GetFontRow.
CFntFont* CGuiRenderer::GetFont(int index) const {
  return index >= 0 && index < kGuiFontCount ? m_fonts[index] : nullptr;
}

CGuiRenderer* GetGuiRenderer() { return g_renderer; }

int GetGuiAtlasTexture(int which) { return g_renderer ? g_renderer->GetAtlasTexture(which) : -1; }

int GetFullIconAtlasTexture() { return g_renderer ? g_renderer->GetFullIconAtlas() : -1; }
