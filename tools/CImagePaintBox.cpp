/*
 * Paints into the selected item's texture with round brushes, driven by text commands. A stroke is
 * a START, then Paint or Smooth lines of points in texture coordinates, then an END. BeginStroke
 * finds the texture and its paint rectangle, WalkStroke joins the points into segments,
 * SegmentWalk spaces dabs along them, and PaintDab blends texels while the texture is locked. The
 * last two points, the carry distance and the line count live on between commands. Painted
 * textures bear a leading "?" in the library until they are saved; other commands set brushes,
 * colours and materials.
 */
#include "tools/CImagePaintBox.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CMaterial.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "app/CTextureLibrary.h"
#include "app/CUndoManager.h"
#include "curves/CVorlaPrimBase.h"
#include "foundation/Bmp24Image.h"
#include "foundation/VecMath.h"
#include "gui/CGUIRectManager.h"
#include "gui/CViewLayout.h"
#include "gui/CGuiManager.h"
#include "gui/GuiSkin.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/CRand.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/MessageBox.h"
#include "render/CD3DApplication.h"
#include "render/CRecentPaths.h"
#include "render/CViewRedrawMask.h"
#include "tools/BrushFalloff.h"
#include "tools/ToolAccess.h"
#include "tools/UvSurfaceMap.h"
#include "meshitems/CEditPure.h"
#include "mesh/PureMesh.h"

// WalkStroke sets this while Z is held; the next segment then starts from previousPoint, and
// PaintSegment lifts its length limit for it.
bool StraightLinePending = false;

namespace {

// The first box made claims this pointer and gives it up when destroyed; later boxes leave it
// alone.
CImagePaintBox* g_paintBox = nullptr;

// The dab's random state: seeded from the runtime's rand() once per dab.
uint32_t g_dabRandom = 0;
uint32_t DrawRandom() {
  g_dabRandom = (g_dabRandom + 15485863u) ^ 362436069u;
  return g_dabRandom;
}

// Approximates the square root by halving the exponent in the float's bits. Powers of four come
// out exact (4 gives 2), 2 gives 1.5 instead of 1.414, and 0 gives a tiny positive number. The
// shifts need q to be zero or positive.
float FastSqrt(float q) {
  int32_t i;
  std::memcpy(&i, &q, 4);
  i = ((i - 0x800000) >> 1) + 0x20000000;
  float s;
  std::memcpy(&s, &i, 4);
  return s;
}

// The lowest byte goes to out[0]: 0x000080FF gives 1.0, about 0.5, 0 and 0.
void UnpackColour(uint32_t n, float out[4]) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>((n >> (8 * i)) & 0xFFu) / 255.0f;
}

// Marks a library slot as painted (a leading "?"), or renames it.
void RenameSlot(int slot, const std::string& name) {
  CTextureLibrary& library = GetTextureLibrary();
  if (slot < 0 || slot >= CTextureLibrary::kSlots) return;
  auto it = library.slotByName.find(library.names[slot]);
  // The old name is dropped only when it still points at this slot, since another slot may have
  // taken the same name; erasing that entry would make the other slot impossible to find.
  if (it != library.slotByName.end() && it->second == slot) library.slotByName.erase(it);
  library.names[slot] = name;
  library.slotByName[name] = slot;
}

// A file that is there but cannot be opened for reading counts as absent.
bool FileExists(const std::string& path) {
  FILE* f = NativeFOpen(path, "rb");
  if (!f) return false;
  fclose(f);
  return true;
}

CEditItem* SelectedItem() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}

template <typename Visit>
void ForEachSelected(Visit visit) {
  CScene* scene = GetScene();
  if (!scene) return;
  // The walk runs over a copy of the list, so a visit may change the selection without upsetting
  // the loop. The copy holds plain pointers: a visit must not delete an item that is still to
  // come.
  const std::list<CEditItem*> items = scene->selection.Items();
  for (CEditItem* item : items) visit(item);
}

}  // namespace

CImagePaintBox* GetPaintBox() { return g_paintBox; }

float& ColourSliderHue() {
  static float hue = 0.0f;
  return hue;
}

float& ColourSliderSaturation() {
  static float saturation = 0.0f;
  return saturation;
}

// The opacity is the alpha of the colour the item's draw multiplies its
// surface by (the effect's "gCol0", the "Kd" of an export): what the alpha
// slider shows and sets is what the view shows.
constexpr int kOpacityColour = 0;

float GetSelectedMaterialAlpha() {
  CEditItem* item = SelectedItem();
  if (!item) return 0.0f;
  const float a = item->GetEffectiveMaterial()->GetColour(kOpacityColour).a;
  // NaN fails the comparison and gives 0, as does a missing selection above.
  return a >= 0.0f ? std::min(a, 1.0f) : 0.0f;
}

// Each channel is cut off, not rounded, and NaN or a negative value becomes 0. Red 1, green 0.5,
// blue 0, alpha 1 packs to 0xFFFF7F00, because 127.5 becomes 127.
DWORD RgbaToArgb(const float rgba[4]) {
  auto byte = [](float v) -> DWORD {
    const float s = v * 255.0f;
    if (!(s > 0.0f)) return 0;
    if (s >= 255.0f) return 255;
    return static_cast<DWORD>(static_cast<int>(s));
  };
  return (byte(rgba[3]) << 24) | (byte(rgba[0]) << 16) | (byte(rgba[1]) << 8) | byte(rgba[2]);
}

// Red is read from index 2 and blue from index 0, the reverse of RgbaToArgb. The sums run on a
// scale of 0 to 240 before the last division. Pure red gives a sum of 255, lightness 120 / 240 =
// 0.5, saturation 1 and a hue of 0.5 / 239. A grey has no hue of its own and gets 160 with
// saturation 0.
void ColourToHsl(const float colour[4], float out[3]) {
  const float r = std::clamp(255.0f * colour[2], 0.0f, 255.0f);
  const float g = std::clamp(255.0f * colour[1], 0.0f, 255.0f);
  const float b = std::clamp(255.0f * colour[0], 0.0f, 255.0f);
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b});
  const float sum = mx + mn;
  const float lightness = static_cast<float>(static_cast<int>(sum * 240.0f / 510.0f + 0.5f) & 0xFF) / 240.0f;
  float hue = 160.0f, saturation = 0.0f;
  if (mx != mn) {
    const float delta = mx - mn;
    // The widest spread possible at this lightness: the sum itself in the dark half, its distance
    // from 510 in the bright half. It cannot be 0 here, because black and white both have equal
    // channels and skip this branch.
    const float m = sum <= 255.0f ? sum : 510.0f - sum;
    saturation = static_cast<float>(static_cast<int>(delta / m * 240.0f + 0.5f) & 0xFF) / 240.0f;
    float sector;
    if (r == mx) sector = (g - b) / delta;
    else if (g == mx) sector = (b - r) / delta + 2.0f;
    else sector = (r - g) / delta + 4.0f;
    hue = sector * 40.0f;
    if (hue > 240.0f) hue -= 240.0f;
    if (hue < 0.0f) hue += 240.0f;
    hue += 0.5f;
  }
  out[0] = hue / 239.0f;
  out[1] = saturation;
  out[2] = lightness;
}

bool WriteTextureBmp(const std::string& path, IDirect3DTexture9* texture) {
  if (!texture) return false;
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) return false;
  const int w = static_cast<int>(desc.Width), h = static_cast<int>(desc.Height);
  const BYTE* bits = static_cast<const BYTE*>(locked.pBits);
  // A texture with any texel that is not opaque keeps its alpha: 32-bit rows.
  bool hasAlpha = false;
  // The texel is taken as four bytes with alpha last. One texel that is not opaque settles the
  // format for the whole file, so both loops stop there.
  for (int y = 0; y < h && !hasAlpha; ++y)
    for (int x = 0; x < w; ++x)
      if (bits[static_cast<size_t>(y) * locked.Pitch + x * 4 + 3] != 0xFF) {
        hasAlpha = true;
        break;
      }
  bool ok;
  if (!hasAlpha) {
    // BMP rows run from the bottom up, so the writer gets the address of the last row and a
    // negative pitch. With no rows there is no last row, and the start address is passed instead.
    ok = WriteBmpFile(path.c_str(), h ? bits + static_cast<ptrdiff_t>(h - 1) * locked.Pitch : bits, -locked.Pitch,
                      w, h, 4, false);
  } else {
    FILE* f = NativeFOpen(path, "wb");
    ok = f != nullptr;
    if (f) {
      // Rows of 4-byte pixels are already a multiple of four bytes, as BMP asks, so no padding
      // enters the size. 2 x 3 pixels give 24 bytes of image and a 78-byte file.
      const uint32_t image = static_cast<uint32_t>(w) * 4u * static_cast<uint32_t>(h);
      BYTE header[54] = {'B', 'M'};
      auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i) header[at + i] = static_cast<BYTE>(v >> (8 * i));
      };
      put32(2, 54 + image);
      put32(10, 54);
      put32(14, 40);
      put32(18, static_cast<uint32_t>(w));
      put32(22, static_cast<uint32_t>(h));
      header[26] = 1;
      header[28] = 32;
      put32(34, image);
      put32(38, 3780);
      put32(42, 3780);
      ok = fwrite(header, 1, 54, f) == 54;
      // Rows are written one by one because the locked pitch may be wider than w * 4; the extra
      // bytes must not reach the file.
      for (int y = h - 1; ok && y >= 0; --y)
        ok = fwrite(bits + static_cast<size_t>(y) * locked.Pitch, 1, static_cast<size_t>(w) * 4, f) ==
             static_cast<size_t>(w) * 4;
      // Buffered data may fail to reach the disk only at the close, so its result counts too.
      ok = (fclose(f) == 0) && ok;
    }
  }
  texture->UnlockRect(0);
  return ok;
}

CImagePaintBox::CImagePaintBox() {
  if (!g_paintBox) g_paintBox = this;
  brushes[kBrushWidgitRotate] = {0.2f, 8, 0.5f, 0};
  brushes[kBrushWarp] = {0.15f, 8, 0.5f, 0};
  brushes[kBrushWarpPinch] = {0.15f, 8, 0.5f, 0.25f};
  // Kinds 3, 6 and 7 have their own, weaker settings just above and are left out of this list.
  for (int k : {0, 1, 2, 4, 5, 8, 9, 10}) brushes[k] = {1.0f, 8, 0.5f, 0};
}

CImagePaintBox::~CImagePaintBox() {
  if (g_paintBox == this) g_paintBox = nullptr;
}

// The order of the tests matters: tool numbers named before the flag test keep their brush
// whatever their flags say, while tool 59 gets Smooth only when it bears neither warp flag. A tool
// that matches nothing paints.
int CImagePaintBox::GetBrushKind() const {
  const int tool = ToolAccess::CurrentTool();
  if ((tool >= 14 && tool <= 16) || (tool >= 32 && tool <= 35)) return kBrushWidgitMove;
  if (tool == 36) return kBrushWidgitRotate;
  if (tool == 38) return kBrushSmooth;
  if (tool == 55 || tool == 56) return kBrushWarpSmooth;
  if (tool == 60) return kBrushWarpPinch;
  if (tool >= 50 && tool <= 53) return kBrushWarpMask;
  if (tool == 57) return kBrushWarp;
  if (ToolAccess::Flags(tool) & (kTf3DWarp | kTf3DWarpAtVert)) return kBrushWarp;
  if (tool == 59) return kBrushSmooth;
  return kBrushPaint;
}

const char* CImagePaintBox::GetBrushKindName(int kind) {
  static const char* const kNames[kBrushKindCount] = {"Paint", "Smooth", "WidgitMove", "WidgitRotate",
                                                      "Paint", "Paint",  "Warp",       "WarpPinch",
                                                      "WarpSmooth", "WarpTube", "WarpMask"};
  return kind >= 0 && kind < kBrushKindCount ? kNames[kind] : "Paint";
}

// Layer 4096 lies outside the table and is answered before the range check.
const char* CImagePaintBox::GetTextureLayerName(int layer) {
  static const char* const kNames[kLayerCount] = {
      "Detail Map",        "Diffuse Light", "Highlight",  "Diffuse Texture",   "Vorla Map",  "Bump Map",
      "Highlight Texture", "Ambient",       "Shadow Map", "Ambient Occlusion", "Smoothness"};
  if (layer == 4096) return "Brush";
  return layer >= 0 && layer < kLayerCount ? kNames[layer] : "Null";
}

const char* CImagePaintBox::GetColourTypeName(int type) {
  static const char* const kNames[] = {"Ambient", "Diffuse", "Specular", "Background", "Paint"};
  return type >= 0 && type <= 4 ? kNames[type] : "";
}

// Types 0 to 2 come from the selected item's material and give 0 when nothing is selected. Type 3
// is a skin colour, type 4 the paint colour, and an unknown type gives opaque black.
DWORD CImagePaintBox::GetColourOfType(int type) const {
  if (type >= 0 && type <= 2) {
    CEditItem* item = SelectedItem();
    if (!item) return 0;
    const D3DXCOLOR& c = item->GetEffectiveMaterial()->GetColour(type);
    const float rgba[4] = {c.r, c.g, c.b, c.a};
    return RgbaToArgb(rgba);
  }
  if (type == 3) return GetGuiSkin().GetColour(1);
  if (type == 4) return RgbaToArgb(paintColour);
  return 0xFF000000u;
}

// The library slot behind the active layer of the selected item, or -1 when there is no item or
// the layer is out of range. Callers test for a negative value before they use it.
int CImagePaintBox::ActiveSlot() const {
  CEditItem* item = SelectedItem();
  if (!item || activeLayer < 0 || activeLayer >= kLayerCount) return -1;
  return item->GetEffectiveMaterial()->textureSlots[activeLayer];
}

std::string CImagePaintBox::GetActiveTextureFileName() const {
  const int slot = ActiveSlot();
  if (slot < 0) return "none.BMP";
  const std::string& name = GetTextureLibrary().GetName(slot);
  // The "?" mark is internal, so a painted texture shows as new.bmp, also as the name the file
  // dialogs propose.
  return !name.empty() && name[0] == '?' ? "new.bmp" : name;
}

void CImagePaintBox::SetActiveTexture(int layer) {
  // Layers come from bus lines: only the material's eleven slots exist.
  if (layer < 0 || layer >= kLayerCount || layer == activeLayer) return;
  activeLayer = layer;
  RequestRedraw(4);
}

// Puts off the costly part of a stroke until something is really painted. START only looks the
// texture up; the first call here runs BeginStroke again with `clone` set, which marks or copies
// the texture and stores the undo bytes. The flag is cleared first, so this is tried once per
// stroke.
bool CImagePaintBox::LockTextureToPaint() {
  if (strokeUndoPending) {
    strokeUndoPending = false;
    if (!BeginStroke(true)) return false;
  }
  return LockTexture();
}

// Every success must be matched by one UnlockTexture. A failed lock sets lockFailed, which makes
// the Paint and Smooth commands answer 0; a missing texture returns false without setting it.
bool CImagePaintBox::LockTexture() {
  if (!texture) return false;
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) {
    lockFailed = true;
    return false;
  }
  pitch = locked.Pitch;
  pixels = static_cast<BYTE*>(locked.pBits);
  ++lockDepth;
  return true;
}

void CImagePaintBox::UnlockTexture() {
  --lockDepth;
  // PaintDab checks this pointer, so a dab asked for outside a lock writes nothing.
  pixels = nullptr;
  if (texture) texture->UnlockRect(0);
}

// Finds the active layer's texture and sets everything the dabs rely on: size, paint rectangle,
// the mapping from item to texture coordinates, and the dab spacing. With `clone` false it only
// looks; with `clone` true it also readies the texture for change. On false, `texture` may be null
// and nothing may be painted.
bool CImagePaintBox::BeginStroke(bool clone) {
  CEditItem* item = SelectedItem();
  texture = nullptr;
  if (!item || activeLayer < 0 || activeLayer >= kLayerCount) return false;
  CMaterial material;
  if (!item->CopyEffectiveMaterial(material)) return false;
  CTextureLibrary& library = GetTextureLibrary();
  int slot = material.textureSlots[activeLayer];
  texture = library.GetTexture(slot);
  if (!texture) return false;
  if (clone) {
    // A texture with a single level is painted in place and only gets the "?" mark. One with more
    // levels is copied to another slot, and the item's material is pointed at the copy, so other
    // users of the old slot keep their picture.
    if (texture->GetLevelCount() == 1) {
      const std::string& name = library.GetName(slot);
      if (name.empty() || name[0] != '?') RenameSlot(slot, "?" + name);
    } else {
      const int copy = library.CloneSlot(slot);
      if (library.GetTexture(copy) && copy != slot) {
        material.textureSlots[activeLayer] = copy;
        item->SetEffectiveMaterial(material, true);
        slot = copy;
        texture = library.GetTexture(copy);
      }
    }
  }
  // An empty texture is refused, since the spacing below divides by the width.
  D3DSURFACE_DESC desc{};
  if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) {
    texture = nullptr;
    return false;
  }
  width = static_cast<int32_t>(desc.Width);
  height = static_cast<int32_t>(desc.Height);
  texelCount = width * height;
  paintRect[0] = 0, paintRect[1] = 0, paintRect[2] = width, paintRect[3] = height;
  uvOffset[0] = uvOffset[1] = 0;
  uvScale[0] = uvScale[1] = 1;
  // Layer 4 spans the whole texture; the other layers use the window held in parameters 8 to 11.
  // With width 512 and u from 0.25 to 0.75, the offset is 0.25, the scale 0.5 and the columns run
  // from 128 up to, but not including, 385. A window given the other way round has the same
  // rectangle and a scale of -0.5.
  if (activeLayer != 4) {
    const float uA = item->properties.GetParam(8), vA = item->properties.GetParam(9);
    const float uB = item->properties.GetParam(10), vB = item->properties.GetParam(11);
    uvOffset[0] = uA, uvOffset[1] = vA;
    uvScale[0] = uB - uA, uvScale[1] = vB - vA;
    // The product is clamped before the cast, since a float too large for an int has no defined
    // result. The low end then stops at 0 and the high end, one past the last texel, at the
    // texture's size.
    auto lo = [](float size, float a, float b) {
      return std::max(0, static_cast<int>(std::clamp(size * std::min(a, b), -1e9f, 1e9f)));
    };
    auto hi = [](float size, float a, float b, int limit) {
      return std::min(static_cast<int>(std::clamp(size * std::max(a, b), -1e9f, 1e9f)) + 1, limit);
    };
    paintRect[0] = lo(float(width), uA, uB);
    paintRect[2] = hi(float(width), uA, uB, width);
    paintRect[1] = lo(float(height), vA, vB);
    paintRect[3] = hi(float(height), vA, vB, height);
  }
  // In texture coordinates, a fiftieth of the brush size: size 8 on a width of 512 gives
  // 0.0003125, or 0.16 texels between dabs.
  spacing = CurrentBrush().size * 0.02f / static_cast<float>(width);
  // Only a stroke that may paint keeps the texture for undo: the dropper and
  // the size cursors only look, and a record of theirs would make the next
  // undo give back nothing visible.
  if (clone) PushImageUndo();
  return true;
}

// Looks the slot up again, so it must run after BeginStroke has moved the material to a copy;
// otherwise the bytes would be stored under the old slot. The byte count is height times pitch,
// the same product RestoreTextureBytes checks.
void CImagePaintBox::PushImageUndo() {
  const int slot = ActiveSlot();
  if (slot < 0 || !LockTexture()) return;
  if (CUndoManager* undo = GetUndoManager())
    undo->SaveTexture(slot, pixels, static_cast<DWORD>(height) * static_cast<DWORD>(pitch), "Image Action");
  UnlockTexture();
}

// `a` is a share of 256. At 256 and above the target is stored as it is, at 0 and below nothing
// changes. From 100 towards 200 with a = 128 the texel becomes 150. The fourth byte, alpha, is
// never touched.
void CImagePaintBox::Blend(BYTE* texel, const int target[3], int a) {
  if (a >= 256) {
    for (int c = 0; c < 3; ++c) texel[c] = static_cast<BYTE>(target[c]);
  } else if (a > 0) {
    for (int c = 0; c < 3; ++c) texel[c] = static_cast<BYTE>(texel[c] + (((target[c] - texel[c]) * a) >> 8));
  }
}

// Stamps one round dab at an item coordinate. Needs a locked texture and the mapping from
// BeginStroke. Each texel's distance from the centre picks a weight from the fixed-point falloff
// table, and that weight blends the texel towards the paint colour or, for Smooth, towards the
// mean of four neighbours.
void CImagePaintBox::PaintDab(float pu, float pv, int kind, bool fullStrength) {
  paintedThisStroke = true;
  if (!pixels || kind < 0 || kind >= kBrushKindCount) return;
  float u = uvScale[0] * pu + uvOffset[0];
  float v = uvScale[1] * pv + uvOffset[1];
  if (!std::isfinite(u) || !std::isfinite(v)) return;
  // Texture coordinates repeat both ways.
  u -= std::floor(u);
  v -= std::floor(v);
  const DWORD colour = RgbaToArgb(paintColour);
  const int paintTarget[3] = {static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                              static_cast<int>((colour >> 16) & 0xFF)};
  const BrushRecord& rec = brushes[kind];
  const float radius = rec.size * 0.5f;
  const float r2 = radius * radius;
  const int h = static_cast<int>(radius + 2.0f);
  // Smooth picks neighbours up to reach - 1 texels away: size 8 gives radius 4, h = 6, reach = 3
  // and so offsets of 0 to 2.
  const int reach = h / 4 + 2;
  const float fx = static_cast<float>(width) * u, fy = static_cast<float>(height) * v;
  const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  // The centre wraps round the texture but the dab does not: what sticks out of the paint
  // rectangle is cut off. The upper ends are exclusive.
  const int xa = std::max(paintRect[0], ix - h), xb = std::min(paintRect[2], ix + h);
  const int ya = std::max(paintRect[1], iy - h), yb = std::min(paintRect[3], iy + h);
  static BrushFalloff falloff;
  // The tables are shared by all brushes, so this brush's pair has to be set before the table is
  // read.
  falloff.Set(rec.intensity, rec.shape);
  const int32_t* table = GetBrushFalloffTables().falloffFixed;
  // How far noise may push a texel outwards, larger for soft shapes and low intensity. Intensity 1
  // and shape 0.5 give 0.000055, which times the largest draw of 999 is about 5.5 percent of the
  // distance.
  const float jitter = (0.1f * (1.0f - rec.shape) + 0.01f * rec.shape) * 0.001f * (9.0f * (1.0f - rec.intensity) + 1.0f);
  // Stroke dabs overlap heavily, so each has an eighth of the weight; the lone dab of a click gets
  // all of it.
  const int shift = fullStrength ? 0 : 3;
  g_dabRandom = static_cast<uint32_t>(WinRand());
  const bool smooth = kind == kBrushSmooth;
  for (int y = ya; y < yb; ++y) {
    BYTE* row = pixels + static_cast<ptrdiff_t>(y) * pitch;
    for (int x = xa; x < xb; ++x) {
      const float dx = static_cast<float>(x) - fx, dy = static_cast<float>(y) - fy;
      const float q = (dx * dx + dy * dy) / r2;
      // Texels beyond the rim are skipped for painting. Smooth lets them through, and they get the
      // rim's weight below.
      if (!smooth && q >= 1.0f) continue;
      const uint32_t r = DrawRandom();
      const float s = FastSqrt(q);
      // The distance in 1/4096 of the radius, after noise. Adding the noise to the distance
      // instead of the colour gives the edge a grain.
      const float tf = (static_cast<float>(r % 1000u) * (s * jitter) + s) * 4096.0f;
      // The limit comes before the cast, and NaN takes the large value too, so both end at the rim
      // entry.
      const int64_t t = tf < 1e12f ? static_cast<int64_t>(tf) : static_cast<int64_t>(1e12);
      // There are 64 table steps to the radius. A distance of 2088 (about 0.51) times 64 is
      // 133632, which gives k = 32 and a remainder of 2560, so entry 33 counts for 0.625 and entry
      // 32 for the rest.
      const int64_t k = (t * 64) >> 12;
      int32_t w;
      if (k >= 64 || k < 0) {
        w = table[64];
      } else {
        const int32_t f = static_cast<int32_t>(t * 64 - k * 4096);
        w = ((table[k + 1] * f) >> 12) + ((table[k] * (4096 - f)) >> 12);
      }
      w >>= shift;
      // From 1/4096 down to the 1/256 that Blend expects. A full weight of 4096 in a stroke has
      // become 512 by now and gives 32, an eighth.
      const int a = w >> 4;
      BYTE* texel = row + x * 4;
      if (smooth) {
        const uint32_t ox = DrawRandom() % static_cast<uint32_t>(reach);
        const uint32_t oy = DrawRandom() % static_cast<uint32_t>(reach);
        // Neighbours are held inside the paint rectangle, so smoothing never mixes in texels from
        // outside the item's window. The texture is read while it is being changed, so texels to
        // the left and above may already be smoothed.
        const BYTE* left = row + std::max(paintRect[0], x - static_cast<int>(ox)) * 4;
        const BYTE* right = row + std::min(paintRect[2] - 1, x + static_cast<int>(ox)) * 4;
        const BYTE* up = pixels + static_cast<ptrdiff_t>(std::max(paintRect[1], y - static_cast<int>(oy))) * pitch + x * 4;
        const BYTE* down =
            pixels + static_cast<ptrdiff_t>(std::min(paintRect[3] - 1, y + static_cast<int>(oy))) * pitch + x * 4;
        int target[3];
        // Adding 2 before dividing by four rounds to the nearest value.
        for (int c = 0; c < 3; ++c) target[c] = (left[c] + up[c] + down[c] + right[c] + 2) >> 2;
        Blend(texel, target, a);
      } else {
        Blend(texel, paintTarget, a);
      }
    }
  }
}

// Lays dabs at even distances along one segment. `carry` is the length still to go before the next
// dab is due, kept from one segment to the next, so that many short segments do not each start
// with a dab of their own.
void CImagePaintBox::SegmentWalk(float au, float av, float bu, float bv, int kind) {
  const float du = bu - au, dv = bv - av;
  float d = std::sqrt(du * du + dv * dv);
  // A segment of no length also ends here, because carry is never negative; the division by d
  // below therefore never meets 0.
  if (carry >= d) {
    carry -= d;
    return;
  }
  const float dirU = du / d, dirV = dv / d;
  float pu = au, pv = av;
  if (carry > 0) {
    pu = au + dirU * carry;
    pv = av + dirV * carry;
    d -= carry;
  }
  if (!(spacing > 0.0f)) return;
  const float steps = d / spacing;
  // A spacing a script made tiny must not stamp without end.
  const int n = steps < 1e6f ? static_cast<int>(steps) : 1000000;
  carry = (d - static_cast<float>(n) * spacing) + spacing;
  // There are n + 1 dabs, as one also falls at the start. A length of 3.5 spacings gives n = 3 and
  // dabs at 0, 1, 2 and 3 spacings.
  for (int i = 0; i <= n; ++i) {
    const float along = static_cast<float>(i) * spacing;
    PaintDab(pu + dirU * along, pv + dirV * along, kind, false);
  }
}

// Returns true only when the segment was walked, which tells WalkStroke to refresh the view. The
// caller does not lock; this method does, around the walk.
bool CImagePaintBox::PaintSegment(float au, float av, float bu, float bv, int kind) {
  const float du = bu - au, dv = bv - av;
  const float d = std::sqrt(du * du + dv * dv);
  if (d > 0.1f && !StraightLinePending) return false;
  if (!StraightLinePending && au > 0.85f && bu < 0.15f) {
    if (!LockTextureToPaint()) return false;
    SegmentWalk(au - 1.0f, av, bu, bv, kind);
    SegmentWalk(au, av, bu + 1.0f, bv, kind);
    UnlockTexture();
    return true;
  }
  if (!StraightLinePending && au < 0.15f && bu > 0.85f) {
    if (!LockTextureToPaint()) return false;
    SegmentWalk(au + 1.0f, av, bu, bv, kind);
    SegmentWalk(au, av, bu - 1.0f, bv, kind);
    UnlockTexture();
    return true;
  }
  // The same test as in SegmentWalk, made before the lock: a segment too short for a dab must not
  // lock the texture or trigger the copy and undo record of a stroke's first dab.
  if (carry >= d) {
    carry -= d;
    return false;
  }
  // A texture that cannot be locked paints nothing: say so.
  if (!LockTextureToPaint()) return false;
  SegmentWalk(au, av, bu, bv, kind);
  UnlockTexture();
  return true;
}

// Takes the points of one command and carries on from the last one. The very first point only sets
// the start and paints nothing; if no more follow, EndStroke makes the dab.
void CImagePaintBox::WalkStroke(const std::vector<CVec2>& points, int kind) {
  bool painted = false;
  for (const CVec2& p : points) {
    if (firstPoint) {
      firstPoint = false;
      previousPoint[0] = p.x, previousPoint[1] = p.y;
    } else if (GetAsyncKeyState('Z') & 0x8000) {
      StraightLinePending = true;
    } else {
      const float* start = StraightLinePending ? previousPoint : currentPoint;
      painted |= PaintSegment(start[0], start[1], p.x, p.y, kind);
      previousPoint[0] = currentPoint[0], previousPoint[1] = currentPoint[1];
      StraightLinePending = false;
    }
    currentPoint[0] = p.x, currentPoint[1] = p.y;
  }
  // One refresh for the whole batch of points, not one per segment.
  if (painted) RefreshItemTexture(SelectedItem());
}

// Closes a stroke in one of two ways. With three or more command lines and a straight line still
// waiting, that line is drawn. With fewer lines it counts as a click, which gets a single dab at
// full strength unless something was painted already.
void CImagePaintBox::EndStroke() {
  if (CGUIRectManager* gui = GetGUIRectManager()) {
    gui->strokeStarted = false;
    gui->strokeInProgress = false;
  }
  // A stroke that never touched the surface placed no pen: nothing to close.
  if (!firstPoint && (strokeLineCount < 3 || StraightLinePending)) {
    if (strokeLineCount >= 3) {
      PaintSegment(previousPoint[0], previousPoint[1], currentPoint[0], currentPoint[1], strokeKind);
    } else if (LockTextureToPaint()) {
      if (!paintedThisStroke) PaintDab(currentPoint[0], currentPoint[1], strokeKind, true);
      UnlockTexture();
    }
    StraightLinePending = false;
    RefreshItemTexture(SelectedItem());
  }
  if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = nullptr;
  RequestRedraw(6);
}

// Shows the painted texture, but not on every call during a replay. There each call adds the time
// of one frame and the rest waits until the sum passes the script speed plus 1: at 50 frames a
// second and speed 0, about one call in fifty goes on. Without a frame rate the added step is
// huge, so every call goes on.
void CImagePaintBox::RefreshItemTexture(CEditItem* item) {
  RequestRedraw(2);
  static float accumulator = 0.0f;
  SReplayState& replay = GetReplayState();
  if (replay.replaying) {
    CD3DApplication* host = GetD3DHost();
    const float fps = host ? host->framesPerSecond : 0.0f;
    accumulator += 1.0f / std::max(fps, 1e-9f);
    if (!(accumulator > static_cast<float>(replay.scriptSpeed) + 1.0f)) return;
  } else {
    // Outside a replay there is no waiting; the sum is reset just below.
    accumulator = 1000.0f;
  }
  accumulator = 0.0f;
  if (item) {
    if (activeLayer == 4) {
      item->Rebuild(item, true);
    } else if (activeLayer == 5) {
      GetTextureLibrary().ReleaseSlot(item->GetEffectiveMaterial()->textureSlots[5]);
      GetViewRedrawMask().MarkAllViews();
    }
  }
  CViewLayout* layout = GetViewLayout();
  // Draws at once only while a view is being worked in, so a stroke shows before its END arrives.
  if (layout && layout->navigatingView) AppService::DrawFrame();
}

// Puts back bytes that PushImageUndo stored. It also makes the restored texture the current one
// and takes over its size.
void CImagePaintBox::RestoreTextureBytes(int slot, const BYTE* bytes, DWORD count) {
  CTextureLibrary& library = GetTextureLibrary();
  if (slot >= 0 && slot < library.GetCount() && library.GetTexture(slot)) {
    texture = library.GetTexture(slot);
    library.ReleaseSlot(slot);
    D3DSURFACE_DESC desc{};
    if (SUCCEEDED(texture->GetLevelDesc(0, &desc))) {
      width = static_cast<int32_t>(desc.Width);
      height = static_cast<int32_t>(desc.Height);
      texelCount = width * height;
      if (LockTexture()) {
        // Bytes are copied only when their count equals pitch times height; a record taken at
        // another size or pitch would overrun the texture or shear the picture, so it is passed
        // over.
        if (bytes && count == static_cast<DWORD>(pitch) * static_cast<DWORD>(height)) std::memcpy(pixels, bytes, count);
        UnlockTexture();
      }
    }
  }
  if (CEditItem* item = SelectedItem()) item->Rebuild(item, true);
}

// Relies on a START with DropperColour for the texture and the mapping. Coordinates outside the
// texture read its edge instead of repeating as in PaintDab, and NaN reads index 0. A coordinate
// of 0.5 over 256 texels reads index 128.
void CImagePaintBox::SampleDropperColour(float u, float v) {
  if (!LockTexture()) return;
  auto index = [](float c, float scale, float offset, int size) {
    const float f = (scale * c + offset) * static_cast<float>(size);
    if (!(f > 0.0f)) return 0;
    return std::min(size - 1, f >= 1e9f ? size - 1 : static_cast<int>(f));
  };
  const int x = index(u, uvScale[0], uvOffset[0], width);
  const int y = index(v, uvScale[1], uvOffset[1], height);
  const BYTE* t = pixels + static_cast<ptrdiff_t>(y) * pitch + x * 4;
  // Texels run blue, green, red, alpha, while paintColour starts with red.
  paintColour[0] = t[2] / 255.0f;
  paintColour[1] = t[1] / 255.0f;
  paintColour[2] = t[0] / 255.0f;
  paintColour[3] = t[3] / 255.0f;
  UnlockTexture();
}

// What changes depends on colourType: 3 sets the skin colour, 4 the paint colour, and 0 to 2 the
// matching colour of every selected item's material. Items are left as they are for the other
// types.
void CImagePaintBox::SetActiveColour(const float c[4]) {
  if (colourType == 3) GetGuiSkin().SetPaletteColour(1, RgbaToArgb(c));
  if (colourType == 4) std::copy(c, c + 4, paintColour);
  ForEachSelected([&](CEditItem* item) {
    CMaterial material;
    if (!item->CopyEffectiveMaterial(material)) return;
    if (colourType >= 0 && colourType <= 2) {
      material.SetColour(colourType, c[0], c[1], c[2], c[3]);
      item->SetEffectiveMaterial(material, false);
    }
  });
}

// Only the alpha changes; each item keeps its own red, green and blue.
void CImagePaintBox::SetBaseAlpha(float alpha) {
  ForEachSelected([&](CEditItem* item) {
    CMaterial material;
    if (!item->CopyEffectiveMaterial(material)) return;
    const D3DXCOLOR& d = material.GetColour(kOpacityColour);
    material.SetColour(kOpacityColour, d.r, d.g, d.b, alpha);
    item->SetEffectiveMaterial(material, false);
  });
}

void CImagePaintBox::LoadTexture(const std::string& path) {
  if (activeLayer < 0 || activeLayer >= kLayerCount) return;
  // Loaded once, and every selected item then gets the same slot.
  const int slot = GetTextureLibrary().Load(path, GetDefaultPath(CMaterial::PathEntry(activeLayer)));
  // One undo step for every material the picture goes into: the selected
  // items' own, or that of the item a selected item borrows it from.
  std::vector<CEditItem*> changed;
  CScene* scene = GetScene();
  ForEachSelected([&](CEditItem* item) {
    changed.push_back(item);
    for (CEditItem* owner : scene->items)
      if (&owner->material == item->GetEffectiveMaterial()) changed.push_back(owner);
  });
  auto* record = new CUndoSceneChange;
  // Must come before the loop below, since the record needs the materials as they were.
  // PushIfChanged takes over the record; without an undo manager it is deleted here.
  record->Capture(changed);
  ForEachSelected([&](CEditItem* item) {
    CMaterial material;
    if (!item->CopyEffectiveMaterial(material)) return;
    material.textureSlots[activeLayer] = slot;
    item->SetEffectiveMaterial(material, true);
    RefreshItemTexture(item);
  });
  if (CUndoManager* undo = GetUndoManager()) undo->PushIfChanged(record, "LoadTexture");
  else delete record;
}

void CImagePaintBox::SaveTextureAs() {
  const int slot = ActiveSlot();
  if (slot < 0 || !texture) return;
  const std::string name = GetActiveTextureFileName();
  CFileDialog dialog(FALSE, "bmp", name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                     "BMP (*.bmp) |*.bmp|All Files (*.*) |*.*||");
  if (dialog.DoModal() != IDOK) return;
  const std::string path = static_cast<const char*>(dialog.GetPathName());
  CRecentPaths::SetPath(8, path);
  // The new name has no "?" in front, so the slot no longer counts as painted and
  // SaveModifiedTextures passes it by. After a failed write the old name stays.
  if (WriteTextureBmp(path, texture)) RenameSlot(slot, path);
}

namespace {
// Writes every painted texture (a library name that begins with "?") to
// stem + "_i" + N + ".BMP", N counting from 1 over the call, and gives the
// slot that name. A real save skips names whose files are there; an
// autosave (`lent` given) replaces them and notes each slot's own name.
void WritePaintedTextures(const std::string& modelPath, std::vector<std::pair<int, std::string>>* lent) {
  const size_t dot = modelPath.rfind('.');
  const std::string stem = dot == std::string::npos ? modelPath : modelPath.substr(0, dot);
  CTextureLibrary& library = GetTextureLibrary();
  int n = 0;
  for (int slot = 0; slot < library.GetCount(); ++slot) {
    const std::string current = library.GetName(slot);
    if (current.empty() || current[0] != '?') continue;
    std::string name;
    // n is never set back, so two slots cannot get the same name in one call. For a stem "car"
    // with car_i1.BMP on disk, a real save begins at car_i2.BMP, while an autosave writes over
    // car_i1.BMP.
    do {
      ++n;
      name = stem + "_i" + std::to_string(n) + ".BMP";
    } while (!lent && FileExists(name));
    // A texture that could not be written keeps its mark, so the next save tries again.
    if (!WriteTextureBmp(name, library.GetTexture(slot))) continue;
    RenameSlot(slot, name);
    // Keeps the name with its "?" so that it can be given back later.
    if (lent) lent->emplace_back(slot, current);
  }
}
}  // namespace

void CImagePaintBox::SaveModifiedTextures(const std::string& modelPath) { WritePaintedTextures(modelPath, nullptr); }

// Leaves the slots under the names of the copies, so that a model written now can refer to them.
// The caller must then hand the list to RestoreTextureNames; without that the "?" marks are lost
// and the next real save would skip these textures.
std::vector<std::pair<int, std::string>> CImagePaintBox::SaveTextureCopies(const std::string& autosavePath) {
  std::vector<std::pair<int, std::string>> lent;
  WritePaintedTextures(autosavePath, &lent);
  return lent;
}

void CImagePaintBox::RestoreTextureNames(const std::vector<std::pair<int, std::string>>& names) {
  for (const auto& [slot, name] : names) RenameSlot(slot, name);
}

// Fills the paint rectangle only, so other parts of a shared texture stay, and leaves alpha alone.
// BeginStroke must have set the rectangle.
void CImagePaintBox::FillWithPaintColour() {
  if (!LockTexture()) return;
  const DWORD colour = RgbaToArgb(paintColour);
  for (int y = paintRect[1]; y < paintRect[3]; ++y)
    for (int x = paintRect[0]; x < paintRect[2]; ++x) {
      BYTE* t = pixels + static_cast<ptrdiff_t>(y) * pitch + x * 4;
      t[0] = colour & 0xFF, t[1] = (colour >> 8) & 0xFF, t[2] = (colour >> 16) & 0xFF;
    }
  UnlockTexture();
}

namespace {
// Maps -1 to 0, 0 to 127 and 1 to 255, cutting off the fraction; NaN gives 0.
BYTE UnitToByte(float v) {
  const float s = (v * 0.5f + 0.5f) * 255.0f;
  if (!(s > 0.0f)) return 0;
  return static_cast<BYTE>(std::min(255, static_cast<int>(std::min(s, 1e6f))));
}
// Null when nothing is selected or when the item's quad item is missing or of another class; both
// fills below then do nothing.
CVorlaPrimBase* SelectedSurface() {
  CEditItem* item = SelectedItem();
  CEditItem* quad = item ? item->GetQuadItem() : nullptr;
  return dynamic_cast<CVorlaPrimBase*>(quad);
}
}  // namespace

// Covers the whole texture, not just the paint rectangle. The normal's x goes to red, y to green
// and z to blue, so a component of 0 shows as 127.
void CImagePaintBox::FillWithNormals() {
  CVorlaPrimBase* surface = SelectedSurface();
  if (!surface || !LockTexture()) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      CVec3 p, n;
      surface->GridPointAt(float(x) / float(width), float(y) / float(height), p, n, false);
      BYTE* t = pixels + static_cast<ptrdiff_t>(y) * pitch + x * 4;
      t[2] = UnitToByte(n.x), t[1] = UnitToByte(n.y), t[0] = UnitToByte(n.z), t[3] = 255;
    }
  UnlockTexture();
}

// Compares each surface point with the eight around it. This takes nine surface lookups per texel,
// about 2.4 million for a 512 x 512 texture.
void CImagePaintBox::FillWithCurvature() {
  CVorlaPrimBase* surface = SelectedSurface();
  if (!surface || !LockTexture()) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float u = float(x) / float(width), v = float(y) / float(height);
      // At a border the window shrinks to what lies inside, and its middle moves with it: at u = 0
      // it spans 0 to 0.02 and the point compared is at 0.01. The eight neighbours thus stay
      // evenly placed round the point.
      const float u0 = std::max(0.0f, u - 0.02f), u1 = std::min(1.0f, u + 0.02f);
      const float v0 = std::max(0.0f, v - 0.02f), v1 = std::min(1.0f, v + 0.02f);
      CVec3 P, N;
      surface->GridPointAt((u0 + u1) * 0.5f, (v0 + v1) * 0.5f, P, N, false);
      CVec3 mean(0, 0, 0);
      float spread = 0;
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
          if (i == 1 && j == 1) continue;
          CVec3 q, qn;
          surface->GridPointAt(u0 + (u1 - u0) * 0.5f * i, v0 + (v1 - v0) * 0.5f * j, q, qn, false);
          mean += q;
          spread += (q - P).Length();
        }
      mean = mean * (1.0f / 8.0f);
      spread /= 8.0f;
      // How far the point stands out from its neighbours along the normal, relative to their mean
      // distance, so the result does not depend on the model's scale. A flat spot gives 0, shown
      // as grey 127, a bulge is brighter and a hollow darker. When all nine points coincide the
      // value is 0 too.
      const float value = spread > 0 ? Dot(P - mean, N) / spread : 0.0f;
      BYTE* t = pixels + static_cast<ptrdiff_t>(y) * pitch + x * 4;
      t[0] = t[1] = t[2] = UnitToByte(value);
      t[3] = 255;
    }
  UnlockTexture();
}

// Times 1000 dabs, half black and half white, with a large weak brush. The Paint brush and the
// paint colour keep the test's values afterwards.
void CImagePaintBox::TestSpots() {
  brushes[kBrushPaint] = {0.1f, 512, 0.5f, brushes[kBrushPaint].pinch};
  if (!LockTexture()) return;
  const auto start = std::chrono::steady_clock::now();
  const float black[4] = {0, 0, 0, 0}, white[4] = {1, 1, 1, 0};
  std::copy(black, black + 4, paintColour);
  for (int i = 0; i < 500; ++i) PaintDab(0.25f, 0.5f, kBrushPaint, false);
  std::copy(white, white + 4, paintColour);
  for (int i = 0; i < 500; ++i) PaintDab(0.75f, 0.5f, kBrushPaint, false);
  char text[64];
  std::snprintf(text, sizeof(text), "TestSpots ... %.3f", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  MessageBox(nullptr, text, "PaintBox", MB_OK);
  UnlockTexture();
}

// Shows the surface map as a picture: each texel that has a surface point gets its normal as a
// colour, and the others stay opaque black. It needs the size that BeginStroke set.
void CImagePaintBox::TestWarp() {
  PureMesh* mesh = CEditPure::GetMesh(SelectedItem());
  if (!mesh || width <= 0 || height <= 0) return;
  UvSurfaceMap map(width, height);
  map.Build(mesh);
  if (!LockTexture()) return;
  auto byte = [](float v) -> DWORD {
    const float s = (v * 0.5f + 0.5f) * 255.0f;
    if (!(s > 0.0f)) return 0;
    return static_cast<DWORD>(std::min(255, static_cast<int>(std::min(s, 1e6f))));
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      DWORD texel = 0xFF000000u;
      if (map.HasPoint(x, y)) {
        const CVec3& n = map.Normal(x, y);
        texel |= (byte(n.x) << 16) | (byte(n.y) << 8) | byte(n.z);
      }
      std::memcpy(pixels + static_cast<ptrdiff_t>(y) * pitch + x * 4, &texel, 4);
    }
  UnlockTexture();
}

// The argument holds intensity, size and shape in that order, and all three are replaced; pinch
// stays. The lower bound of 1 for the size keeps the radius that PaintDab divides by above 0.
// `kind` is used as an index without a check, so callers must pass a valid one.
void CImagePaintBox::SetBrush(int kind, const std::string& argument) {
  float a = 0, b = 0, c = 0;
  ParseVector3(argument, a, b, c);
  BrushRecord& rec = brushes[kind];
  // NaN from a script becomes the lower bound.
  auto clamp = [](float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; };
  rec.intensity = clamp(a, 0.0f, brushLimits.intensity);
  rec.size = clamp(b, 1.0f, brushLimits.size);
  rec.shape = clamp(c, 0.0f, brushLimits.shape);
  RequestRedraw(6);
}

// Returns 1 when the command was handled here and 0 when it was not. A Paint or Smooth line also
// returns 0 when the texture could not be locked.
int CImagePaintBox::OnMessage(const std::string& command, const std::string& argument) {
  if (command == "START") {
    if (argument == "Paint" || argument == "Smooth") {
      if (CGUIRectManager* gui = GetGUIRectManager()) gui->strokeStarted = true;
      firstPoint = true;
      paintedThisStroke = false;
      strokeKind = argument == "Paint" ? kBrushPaint : kBrushSmooth;
      carry = 0;
      lockFailed = false;
      // Only a stroke that paints keeps the texture for undo and marks it
      // changed: that waits for its first dab.
      strokeUndoPending = BeginStroke(false);
      strokeLineCount = 0;
    } else if (argument == "DropperColour") {
      BeginStroke(false);
    }
    return 1;
  }
  if (command == "Paint" || command == "Smooth") {
    // Counts command lines, not points; EndStroke uses it to tell a click from a stroke.
    ++strokeLineCount;
    colourType = 4;
    std::vector<CVec2> points;
    ParsePointList(argument, points);
    lockFailed = false;
    WalkStroke(points, command == "Paint" ? kBrushPaint : kBrushSmooth);
    return lockFailed ? 0 : 1;
  }
  if (command == "END") {
    if (argument == "Paint" || argument == "Smooth") {
      EndStroke();
      // Cleared only after EndStroke, because the dab of a click still needs the flag to mark the
      // texture and store its undo bytes.
      strokeUndoPending = false;
    }
    return 1;
  }
  if (command == "DropperColour") {
    float u = 0, v = 0;
    ParsePoint2(argument, u, v);
    SampleDropperColour(u, v);
    RequestRedraw(4);
    return 1;
  }
  // The numbers are indices into `brushes`. Only the Paint and Smooth setters also switch the
  // active colour to the paint colour.
  static const struct {
    const char* command;
    int kind;
    bool paintColourType;
  } kSetters[] = {{"SetPaintBrush", 0, true},        {"SetSmoothBrush", 1, true},     {"SetWidgitMoveBrush", 2, false},
                  {"SetWidgitRotateBrush", 3, false}, {"SetWarpBrush", 6, false},       {"SetWarpPinchBrush", 7, false},
                  {"SetWarpSmoothBrush", 8, false},   {"SetWarpTubeBrush", 9, false},   {"SetWarpMaskBrush", 10, false}};
  for (const auto& s : kSetters)
    if (command == s.command) {
      SetBrush(s.kind, argument);
      if (s.paintColourType) colourType = 4;
      return 1;
    }
  if (command == "SetBrushVec3") {
    SetBrush(GetBrushKind(), argument);
    colourType = 4;
    return 1;
  }
  if (command == "SetWarpPinch") {
    const float p = ParseFloat(argument);
    // NaN fails the comparison and becomes 0.
    CurrentBrush().pinch = p >= 0.0f ? std::min(p, 1.0f) : 0.0f;
    RequestRedraw(6);
    return 1;
  }
  if (command == "SetActiveTexture") {
    SetActiveTexture(static_cast<int>(ParseUnsigned(argument)));
    colourType = 4;
    return 1;
  }
  if (command == "SetActiveColourType") {
    const int type = static_cast<int>(ParseUnsigned(argument));
    if (type != colourType) {
      colourType = type;
      RequestRedraw(4);
    }
    return 1;
  }
  if (command == "SetScratchColour") {
    UnpackColour(ParseUnsigned(argument), scratchColour);
    ColourToHsl(scratchColour, scratchHsl);
    // A grey has no hue of its own, and ColourToHsl would report its fixed 160; taking the
    // slider's hue at both ends of the saturation range keeps the slider from jumping.
    if (scratchHsl[1] <= 0.001f || scratchHsl[1] >= 0.999f) scratchHsl[0] = ColourSliderHue();
    return 1;
  }
  if (command == "SetBaseAlpha") {
    SetBaseAlpha(ParseFloat(argument));
    RequestRedraw(6);
    return 1;
  }
  if (command == "SetActiveColour") {
    float c[4];
    UnpackColour(ParseUnsigned(argument), c);
    SetActiveColour(c);
    RequestRedraw(6);
    return 1;
  }
  if (command == "LoadTexture") {
    LoadTexture(argument);
    colourType = 4;
    RequestRedraw(6);
    return 1;
  }
  if (command == "File") {
    if (argument == "Save") {
      SaveTextureAs();
      RequestRedraw(4);
    } else if (argument == "Load") {
      const std::string name = GetActiveTextureFileName();
      CFileDialog dialog(TRUE, nullptr, name.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                         "All Files (*.*) |*.*|JPEG (*.jpg) |*.jpg|BMP (*.bmp) |*.bmp|TGA (*.tga) |*.tga|DDS (*.dds) |*.dds||");
      if (dialog.DoModal() == IDOK)
        if (CSMessageRouter* router = GetMessageRouter())
          router->Execute("LoadTexture:" + std::string(static_cast<const char*>(dialog.GetPathName())));
    }
    return 1;
  }
  if (command == "Fill") {
    // Has to come before any texel changes, because it stores the undo bytes and marks or copies
    // the texture. With no texture to fill, the command still counts as handled.
    if (!BeginStroke(true)) return 1;
    if (argument == "Paint") FillWithPaintColour();
    else if (argument == "Normals") FillWithNormals();
    else if (argument == "Curvature") FillWithCurvature();
    RefreshItemTexture(SelectedItem());
    colourType = 4;
    return 1;
  }
  if (command == "Test") {
    if (!BeginStroke(true)) return 1;
    if (argument == "Spots") TestSpots();
    else if (argument == "Warp") TestWarp();
    return 1;
  }
  return 0;
}
