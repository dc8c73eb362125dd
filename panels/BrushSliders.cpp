#include "panels/BrushSliders.h"

#include <algorithm>
#include <cmath>

#include "foundation/StringUtil.h"
#include "foundation/Vec.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "panels/ButtonWidgets.h"
#include "tools/BrushFalloff.h"
#include "tools/CImagePaintBox.h"

namespace {

float Ratio(float value, float limit) { return limit != 0 ? value / limit : 0.0f; }

// The brush record of the current brush kind; null without a paint box.
const BrushRecord* Brush() {
  CImagePaintBox* box = GetPaintBox();
  return box ? &box->CurrentBrush() : nullptr;
}

const BrushRecord& Limits() { return GetPaintBox()->brushLimits; }

// The whole record of the current brush kind goes in one line.
void SendBrush(float intensity, float size, float shape) {
  CImagePaintBox* box = GetPaintBox();
  RunBusLine(std::string("!PaintBox:Set") + CImagePaintBox::GetBrushKindName(box->GetBrushKind()) + "Brush:" +
             FormatVector(CVec3(intensity, size, shape), 3));
}

}  // namespace

float CSBrushIntensitySlider::GetValue() {
  const BrushRecord* b = Brush();
  return b ? Ratio(b->intensity, Limits().intensity) : 0.0f;
}

void CSBrushIntensitySlider::SetValue(float v) {
  if (const BrushRecord* b = Brush()) SendBrush(Limits().intensity * v, b->size, b->shape);
}

float CSBrushIntensitySlider::GetDisplayValue() { return std::floor(GetValue() * 100.0f + 0.5f); }

float CSBrushPinchSlider::GetValue() {
  const BrushRecord* b = Brush();
  return b ? Ratio(b->pinch, Limits().pinch) : 0.0f;
}

void CSBrushPinchSlider::SetValue(float v) {
  if (Brush()) RunBusLine("!PaintBox:SetWarpPinch:" + FloatToString(Limits().pinch * v, 3));
}

float CSBrushSizeSlider::GetValue() {
  const BrushRecord* b = Brush();
  return b ? Ratio(b->size, Limits().size) : 0.0f;
}

void CSBrushSizeSlider::SetValue(float v) {
  if (const BrushRecord* b = Brush()) SendBrush(b->intensity, Limits().size * v, b->shape);
}

float CSBrushSizeSlider::ValueFromTrack(float t) {
  const float c = std::max(t, 0.0f);
  return c * c * c;
}

float CSBrushSizeSlider::TrackFromValue(float f) { return std::cbrt(std::max(f, 0.0f)); }

float CSBrushSizeSlider::GetDisplayValue() { return Brush() ? GetValue() * Limits().size : 0.0f; }

float CSBrushSizeSlider::ValueFromDisplay(float number) { return Brush() ? Ratio(number, Limits().size) : 0.0f; }

std::vector<float> BrushProfileStrip(const RECT& box, float shape) {
  // The shared tables hold the profile of full intensity and this shape.
  SetBrushFalloff(1.0f, shape);
  const float w = static_cast<float>(box.right - box.left), h = static_cast<float>(box.bottom - box.top);
  const float centre = box.left + w * 0.5f, bottom = static_cast<float>(box.bottom);
  std::vector<float> xy;
  xy.reserve(49 * 4);
  for (int i = 0; i <= 48; ++i) {
    const float t = i / 48.0f;
    const float x = (t - 0.5f) * w + centre;
    const float f = Falloff(std::fabs(2.0f * t - 1.0f));
    xy.insert(xy.end(), {x, bottom, x, bottom - (f * 0.8f * h + 1.0f)});
  }
  return xy;
}

void CS2DBrushShapeSlider::DrawTrack() {
  const RECT r = GetScreenRect();
  const RECT inner{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
  GuiDraw::SkinFrame(static_cast<float>(inner.left), static_cast<float>(inner.top),
                     static_cast<float>(inner.right - inner.left), static_cast<float>(inner.bottom - inner.top), 1, 2, 16,
                     16, 4);
  GuiDraw::FilledRect(inner, 0xFF000000);
  const BrushRecord* b = Brush();
  if (!b) return;
  const std::vector<float> xy = BrushProfileStrip(inner, b->shape);
  const std::vector<DWORD> white(xy.size() / 2, 0xFFFFFFFFu);
  DrawColouredStrip(xy.data(), white.data(), static_cast<int>(white.size()));
}

CSPair CS2DBrushShapeSlider::GetValue2() {
  const BrushRecord* b = Brush();
  return {b ? b->shape : 0.0f, 0.0f};
}

void CS2DBrushShapeSlider::SetValue2(CSPair value) {
  if (const BrushRecord* b = Brush()) SendBrush(b->intensity, b->size, value.x);
}
