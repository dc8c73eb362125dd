/*
 * Turns slider positions into paint box brush commands and reads the brush back for display. These
 * classes keep no brush value: reads and writes ask PanelNeighbours::CurrentBrush afresh and work
 * in fractions of that brush's limits, except the shape pad, which passes the shape unscaled.
 * Without a current brush, reads give 0 and writes send nothing.
 */
#include "panels/BrushSliders.h"

#include <algorithm>
#include <cmath>

#include "foundation/StringUtil.h"
#include "foundation/Vec.h"
#include "gui/GuiDraw.h"
#include "panels/ButtonWidgets.h"

namespace {
// A zero limit gives 0 instead of a division by zero.
float Ratio(float value, float limit) { return limit != 0 ? value / limit : 0.0f; }
void SendBrush(const PanelNeighbours::SBrush& b, float intensity, float size, float shape) {
  // The command carries all three values, so callers pass the two they leave alone just as read
  // from the brush; other numbers would overwrite them.
  RunBusLine("!PaintBox:Set" + b.kindName + "Brush:" + FormatVector(CVec3(intensity, size, shape), 3));
}
}  // namespace

float CSBrushIntensitySlider::GetValue() {
  PanelNeighbours::SBrush b;
  return PanelNeighbours::CurrentBrush(b) ? Ratio(b.intensity, b.limitIntensity) : 0.0f;
}

void CSBrushIntensitySlider::SetValue(float v) {
  PanelNeighbours::SBrush b;
  if (PanelNeighbours::CurrentBrush(b)) SendBrush(b, b.limitIntensity * v, b.size, b.shape);
}

// Rounds to the nearest whole percent: 0.456 becomes 45.6, then 46.
float CSBrushIntensitySlider::GetDisplayValue() { return std::floor(GetValue() * 100.0f + 0.5f); }

float CSBrushPinchSlider::GetValue() {
  PanelNeighbours::SBrush b;
  return PanelNeighbours::CurrentBrush(b) ? Ratio(b.pinch, b.limitPinch) : 0.0f;
}

void CSBrushPinchSlider::SetValue(float v) {
  PanelNeighbours::SBrush b;
  if (PanelNeighbours::CurrentBrush(b)) RunBusLine("!PaintBox:SetWarpPinch:" + FloatToString(b.limitPinch * v, 3));
}

float CSBrushSizeSlider::GetValue() {
  PanelNeighbours::SBrush b;
  return PanelNeighbours::CurrentBrush(b) ? Ratio(b.size, b.limitSize) : 0.0f;
}

void CSBrushSizeSlider::SetValue(float v) {
  PanelNeighbours::SBrush b;
  if (PanelNeighbours::CurrentBrush(b)) SendBrush(b, b.intensity, b.limitSize * v, b.shape);
}

float CSBrushSizeSlider::ValueFromTrack(float t) {
  // Cubing gives small sizes more of the track: halfway, 0.5, maps to 0.125, which is size 25
  // under a limit of 200. Negative positions are held at 0, with no upper clamp.
  const float c = std::max(t, 0.0f);
  return c * c * c;
}

float CSBrushSizeSlider::TrackFromValue(float f) { return std::cbrt(std::max(f, 0.0f)); }

float CSBrushSizeSlider::GetDisplayValue() {
  PanelNeighbours::SBrush b;
  return PanelNeighbours::CurrentBrush(b) ? GetValue() * b.limitSize : 0.0f;
}

float CSBrushSizeSlider::ValueFromDisplay(float number) {
  PanelNeighbours::SBrush b;
  return PanelNeighbours::CurrentBrush(b) ? Ratio(number, b.limitSize) : 0.0f;
}

void CS2DBrushShapeSlider::DrawTrack() {
  const RECT r = GetScreenRect();
  const RECT inner{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
  GuiDraw::SkinFrame(static_cast<float>(inner.left), static_cast<float>(inner.top),
                     static_cast<float>(inner.right - inner.left), static_cast<float>(inner.bottom - inner.top), 1, 2, 16,
                     16, 4);
  GuiDraw::FilledRect(inner, 0xFF000000);
}

CSPair CS2DBrushShapeSlider::GetValue2() {
  PanelNeighbours::SBrush b;
  return {PanelNeighbours::CurrentBrush(b) ? b.shape : 0.0f, 0.0f};
}

void CS2DBrushShapeSlider::SetValue2(CSPair value) {
  PanelNeighbours::SBrush b;
  if (PanelNeighbours::CurrentBrush(b)) SendBrush(b, b.intensity, b.size, value.x);
}
