#include "gui/CSSliderControl.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/CSMessageRouter.h"
#include "app/MessageArgs.h"
#include "foundation/StringUtil.h"
#include "gui/CEditTextDialog.h"
#include "gui/GuiDraw.h"
#include "gui/UIDocking.h"
#include "panels/AppCommands.h"
#include "panels/AppControl.h"
#include "tools/CImagePaintBox.h"

float CSSliderControl::ValueUnderMouse() {
  const RECT r = GetScreenRect();
  const float width = static_cast<float>(r.right - r.left);
  const float t = width != 0 ? (dragCurrent.x - r.left) / width : 0.0f;
  return GetMin() + ValueFromTrack(t) * (GetMax() - GetMin());
}

float CSSliderControl::KnobTrack() {
  // An empty range has no position along the track: the knob rests at the
  // start instead of dividing by zero.
  const float range = GetMax() - GetMin();
  if (!(range != 0.0f) || !std::isfinite(range)) return TrackFromValue(0.0f);
  return TrackFromValue((GetValue() - GetMin()) / range);
}

POINT CSSliderControl::KnobPosition() {
  const RECT r = GetScreenRect();
  const float w = static_cast<float>(r.right - r.left);
  float t = KnobTrack();
  if (!std::isfinite(t)) t = 0.0f;
  // A value past either end of the range keeps the knob at that end of the
  // track, inside the slider.
  t = std::clamp(t, 0.0f, 1.0f);
  return {static_cast<LONG>((w - 6) * t + 2 + r.left), r.top - 2};
}

std::string CSSliderControl::FormatDisplayValue(float d) {
  if (d >= 10) return IntToString(static_cast<int32_t>(d));
  return FormatSignificant(d, 3);
}

std::string CSSliderControl::GetValueText() {
  const float d = GetDisplayValue();
  if (ShowsWholeNumbers() && std::isfinite(d)) return IntToString(static_cast<int32_t>(std::floor(d + 0.5f)));
  return FormatDisplayValue(d);
}

std::string CSSliderControl::GetSliderCaption() { return control ? GetCaption() : std::string(); }

void CSSliderControl::DrawTrack() {
  const RECT r = GetScreenRect();
  GuiDraw::SkinFrame(r.left + 4.0f, r.top + 4.0f, r.right - r.left - 8.0f, r.bottom - r.top - 8.0f, 1, 2, 16, 16, 4);
}

void CSSliderControl::DrawFill(const RECT& r, POINT knob) {
  GuiDraw::FilledRect({r.left + 3, r.top + 3, knob.x + 1, r.bottom - 3}, 0x44000000);
}

void CSSliderControl::DrawKnob(POINT knob) { GuiDraw::SkinCell(knob.x - 4.0f, knob.y + 2.0f, 8, 8, 0, 10, false); }

namespace {
// Behind a slider's caption and value: dark enough that the light text
// reads on every track, the brightest colour bars included.
constexpr DWORD kLabelPlate = 0xB0000000;
constexpr int kLabelPad = 3;

// The text from x on a plate a little wider than it, inside the slider.
void DrawLabel(const std::string& text, int x, int width, const RECT& r, float cy) {
  if (text.empty()) return;
  const int left = std::max<int>(r.left + 1, x - kLabelPad), right = std::min<int>(r.right - 1, x + width + kLabelPad);
  GuiDraw::FilledRect({left, r.top + 1, right, r.bottom - 1}, kLabelPlate);
  GuiDraw::SetSkinColour(27);
  GuiDraw::TextAt(text, static_cast<float>(x), cy);
}
}  // namespace

void CSSliderControl::Paint() {
  if (IsHidden() || (control && !control->IsEnabled())) return;
  DrawTrack();
  const RECT r = GetScreenRect();
  const POINT knob = KnobPosition();
  DrawFill(r, knob);
  const float cy = r.top + (r.bottom - r.top) * 0.5f;
  const std::string value = GetValueText();
  const int valueWidth = GuiDraw::MeasureText(value);
  const int valueX = r.right - 2 * kLabelPad - valueWidth;
  DrawLabel(value, valueX, valueWidth, r, cy);
  // The caption keeps clear of the value: shortened to what fits.
  const int captionX = r.left + 2 * kLabelPad;
  const int room = valueX - 3 * kLabelPad - captionX;
  const std::string caption = UI::FitCaption(this, GetSliderCaption(), room);
  const int captionWidth = GuiDraw::MeasureText(caption);
  if (!caption.empty() && captionWidth <= room) DrawLabel(caption, captionX, captionWidth, r, cy);
  // The knob goes over the labels: where the value stands shows at every
  // value, under the caption and the number as well.
  DrawKnob(knob);
}

int CSSliderControl::GetWholeLabelWidth() {
  // As Paint lays them out: the value at the right, the caption at the left,
  // with the pads around and between them.
  return GuiDraw::MeasureText(GetSliderCaption()) + GuiDraw::MeasureText(GetValueText()) + 7 * kLabelPad + 1;
}

void CSSliderControl::EditValueAsText() {
  // The colour panel mixes from the scratch colour: it starts again from
  // the current colour, opaque, whichever slider is edited.
  CImagePaintBox* box = GetPaintBox();
  CSMessageRouter* router = GetMessageRouter();
  if (box && router)
    router->Execute("!PaintBox:SetScratchColour:" +
                    std::to_string(static_cast<uint32_t>(box->GetColourOfType(box->colourType) | 0xFF000000u)));
  CEditTextDialog dialog;
  dialog.text = FloatToStringTrimmed(GetDisplayValue());
  const std::string caption = GetSliderCaption();
  dialog.prompt = (caption.empty() ? std::string("Value") : caption) + ":";
  if (dialog.DoModal() != IDOK) return;
  // The leading number of the text, with a decimal point in every locale;
  // anything else reads as 0. "inf" or "nan" would be stored as such: refused.
  const float typed = ParseFloat(dialog.text.str());
  if (!std::isfinite(typed)) return;
  const float value = ValueFromDisplay(typed);
  itemsSaved = false;
  if (std::isfinite(value)) SetValue(value);
}

void CSSliderControl::SaveItemsBeforeChange(float value) {
  if (itemsSaved || std::fabs(value - GetValue()) <= 1e-6f) return;
  itemsSaved = true;
  std::string label = GetSliderCaption();
  if (label.empty() && control) label = control->GetDisplayName();
  SaveSelectionUndo(label);
}

CSPair CS2DSliderControl::PairUnderMouse() {
  const RECT r = GetScreenRect();
  const CSPair lo = GetMin2(), hi = GetMax2();
  const float w = r.right - r.left - 8.0f, h = r.bottom - r.top - 8.0f;
  CSPair p;
  p.x = w != 0 ? (dragCurrent.x - (r.left + 4)) / w * (hi.x - lo.x) + lo.x : lo.x;
  p.y = h != 0 ? (dragCurrent.y - (r.top + 4)) / h * (hi.y - lo.y) + lo.y : lo.y;
  return p;
}

void CS2DSliderControl::OnLeftDragStart() {
  OnLeftDrag();
  pressed = true;
}

void CS2DSliderControl::OnLeftDragEnd() {
  CommitValue2(PairUnderMouse());
  pressed = false;
}

void CS2DSliderControl::DrawTrack() {
  const RECT r = GetScreenRect();
  GuiDraw::SkinFrame(r.left + 4.0f, r.top + 4.0f, r.right - r.left - 8.0f, r.bottom - r.top - 8.0f, 1, 2, 16, 16, 4);
}

void CS2DSliderControl::DrawKnob(POINT knob) { GuiDraw::SkinCell(knob.x - 4.0f, knob.y - 4.0f, 8, 8, 0, 11, false); }

void CS2DSliderControl::Paint() {
  DrawTrack();
  const RECT r = GetScreenRect();
  const CSPair v = GetValue2(), lo = GetMin2(), hi = GetMax2();
  const float w = r.right - r.left - 8.0f, h = r.bottom - r.top - 8.0f;
  const float fx = hi.x != lo.x ? (v.x - lo.x) / (hi.x - lo.x) : 0.0f;
  const float fy = hi.y != lo.y ? (v.y - lo.y) / (hi.y - lo.y) : 0.0f;
  DrawKnob({static_cast<LONG>(fx * w + r.left + 4), static_cast<LONG>(fy * h + r.top + 4)});
}
