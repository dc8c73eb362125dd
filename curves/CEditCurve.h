// A free-hand or ruled stroke: the curve item that the drawing tools shape
// through the curve-drawing commands of the bus.
#pragma once
#include <string>

#include "curves/CEditPath.h"

class CEditCurve : public CEditPath {
 public:
  static constexpr DWORD kChunkId = 0xED170004;
  static constexpr DWORD kScratchColour = 0xFFFF00FF;

  // An empty curve drawn along +x.
  CEditCurve() = default;
  // A copy of the polyline; the direction is normalised.
  CEditCurve(const CPolyLine& line, const CVec3& direction);
  ~CEditCurve() override;

  // Body: u8 hasDrawDir, drawDir as three f32, u32 reserved.
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;

  CEditPath* Clone() const override;
  CEditCurve* AsCurve() override { return this; }
  void CopyTo(CEditPath* other) const override;
  void Transform(const D3DXMATRIX& m, const D3DXMATRIX* m2) override;

  // The scratch curve as the views show it.
  using CEditPath::DrawOverlay;
  void DrawOverlay();
  void DrawOverlayTransformed(const CVec2& offset, float scale, DWORD colour);

  // Runs the polyline's Tidy twice when smooth line drawing is on.
  void SmoothStroke();
  // Stroke recognition on the points: applies the best shape, returns its name.
  std::string ClassifyStroke();

  // The curve-drawing protocol.
  int OnMessage(const std::string& command, const std::string& argument) override;

  // Redraws this curve from the scratch curve ("ReDraw", "DetReDraw").
  void RedrawFromScratch(bool detail);
  // Redraws from a stroke: its shape across its drawing direction, the old
  // depth along it; detail mode merges the stroke into the covered stretch.
  void RedrawFrom(const CEditCurve& stroke, bool smooth, bool detail);
  void UpdatePlaneNormal();

  // Process-wide drawing state: where the scratch curve is shown and the
  // first node of a ruled edit.
  static bool IsDrawing2D() { return s_drawing2D; }
  static int32_t GetRuleStart() { return s_ruleStart; }
  static void ResetDrawingState() {
    s_drawing2D = false;
    s_ruleStart = 0;
  }

  CVec3 drawDir{1, 0, 0};
  BYTE hasDrawDir = 1;
  DWORD reserved = 0;

 private:
  void CopyCurveData(CEditCurve& to) const;

  static bool s_drawing2D;
  static int32_t s_ruleStart;
};

// Smooth line drawing is on and lazy drawing off.
bool IsSmoothDrawing();
