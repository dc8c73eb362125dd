// The texture painter and keeper of every brush setting: the "PaintBox"
// listener. Views turn paint drags into "Paint" and "Smooth" blocks of texture
// coordinates; the paint box stamps dabs weighted by the brush falloff into
// the active texture layer of the selected item, keeps each stroke's texture
// for undo and writes modified textures beside the model when it is saved.
// Its eleven brush records are read by the sculpt brushes too.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/CSMessageListener.h"
#include "platform/d3d9/d3d9.h"

class CEditItem;

enum BrushKind {
  kBrushPaint = 0,
  kBrushSmooth = 1,
  kBrushWidgitMove = 2,
  kBrushWidgitRotate = 3,
  kBrushWarp = 6,
  kBrushWarpPinch = 7,
  kBrushWarpSmooth = 8,
  kBrushWarpTube = 9,
  kBrushWarpMask = 10,
  kBrushKindCount = 11,
};

struct BrushRecord {
  float intensity = 0.5f;
  float size = 6.0f;
  float shape = 0.5f;
  float pinch = 0.0f;
};

// 0xAARRGGBB of four floats 0..1 (red first), fractions dropped.
DWORD RgbaToArgb(const float rgba[4]);
// Hue, saturation and lightness as fractions on the Windows colour dialog's
// scale; colour in B, G, R, A order.
void ColourToHsl(const float colour[4], float out[3]);
// The hue and saturation the colour sliders and the colour wheel remember;
// the hue is kept when a colour has none to give.
float& ColourSliderHue();
float& ColourSliderSaturation();
// The alpha of the selected item's Diffuse colour in 0..1; 0 without one.
float GetSelectedMaterialAlpha();
// Writes level 0 of the texture as a 24-bit bottom-up BMP.
bool WriteTextureBmp(const std::string& path, IDirect3DTexture9* texture);

class CImagePaintBox : public CSMessageListener {
 public:
  static constexpr int kLayerCount = 11;

  // The first one made is the published one.
  CImagePaintBox();
  ~CImagePaintBox() override;
  CImagePaintBox(const CImagePaintBox&) = delete;
  CImagePaintBox& operator=(const CImagePaintBox&) = delete;

  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "PaintBox"; }

  int GetBrushKind() const;
  static const char* GetBrushKindName(int kind);
  BrushRecord& CurrentBrush() { return brushes[GetBrushKind()]; }
  static const char* GetTextureLayerName(int layer);
  static const char* GetColourTypeName(int type);
  DWORD GetColourOfType(int type) const;
  std::string GetActiveTextureFileName() const;
  void SetActiveTexture(int layer);

  // Binds the selected item's active-layer texture; a stroke that paints
  // (clone) makes a shared texture its own and stores it for undo. False when
  // there is nothing to paint.
  bool BeginStroke(bool clone);
  void PushImageUndo();
  bool PaintSegment(float au, float av, float bu, float bv, int kind);
  void SegmentWalk(float au, float av, float bu, float bv, int kind);
  void PaintDab(float u, float v, int kind, bool fullStrength);
  bool LockTexture();
  // Locks the texture for a dab of the stroke under way; the stroke's first
  // dab first keeps the texture for undo and marks it changed.
  bool LockTextureToPaint();
  void UnlockTexture();
  void SampleDropperColour(float u, float v);
  void RefreshItemTexture(CEditItem* item);
  void RestoreTextureBytes(int slot, const BYTE* bytes, DWORD count);
  void SetActiveColour(const float c[4]);
  void SetBaseAlpha(float alpha);
  void SaveTextureAs();
  void SaveModifiedTextures(const std::string& modelPath);
  // For an autosave: writes a copy of every painted texture beside it
  // (replacing the copies of its earlier autosaves) and lends the slots the
  // copies' names while the autosave is written; answers each lent slot's
  // own name, which RestoreTextureNames gives back, so that the next real
  // save still writes the painted textures beside its model.
  std::vector<std::pair<int, std::string>> SaveTextureCopies(const std::string& autosavePath);
  void RestoreTextureNames(const std::vector<std::pair<int, std::string>>& names);
  void FillWithPaintColour();
  void FillWithNormals();
  void FillWithCurvature();
  void TestSpots();
  // Paints the selected mesh's normals into its texture space.
  void TestWarp();

  int32_t activeLayer = 3;
  bool firstPoint = false;
  bool paintedThisStroke = false;
  // The brush of the stroke under way (paint or smooth), for its closing dab.
  int strokeKind = 0;
  float currentPoint[2] = {0, 0};
  float previousPoint[2] = {0, 0};
  float carry = 0;
  float spacing = 0.001f;
  float paintColour[4] = {1, 0, 0, 0};
  BrushRecord brushes[kBrushKindCount];
  BrushRecord brushLimits{1.0f, 1024.0f, 1.0f, 1.0f};
  IDirect3DTexture9* texture = nullptr;  // not owned
  int32_t lockDepth = 0;
  int32_t pitch = 0;
  BYTE* pixels = nullptr;
  int32_t width = 0, height = 0, texelCount = 0;
  int32_t paintRect[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 (half-open)
  float uvOffset[2] = {0, 0};
  float uvScale[2] = {1, 1};
  int32_t colourType = 4;
  float scratchColour[4] = {0, 0, 0, 0};
  float scratchHsl[3] = {0, 0, 0};
  int32_t strokeLineCount = 0;
  // The last lock failed: the stroke's lines report it once.
  bool lockFailed = false;
  // A paint stroke has begun but not yet painted: its undo record, the
  // texture's own copy and its changed mark wait for the first dab.
  bool strokeUndoPending = false;

 private:
  void WalkStroke(const std::vector<CVec2>& points, int kind);
  void EndStroke();
  void SetBrush(int kind, const std::string& argument);
  void LoadTexture(const std::string& path);
  // The selected item's material slot of the active layer; -1 without one.
  int ActiveSlot() const;
  void Blend(BYTE* texel, const int target[3], int a);
};

// None before the root object makes it and after it is gone.
CImagePaintBox* GetPaintBox();

// Z held during a stroke: painting waits and the next point joins straight.
extern bool StraightLinePending;
