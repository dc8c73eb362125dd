/*
 * Shows one parameter of the selected item and changes it through a text line addressed to the
 * selection. The range comes from the shared parameter table. The two derived sliders replace the
 * mapping between track and value, and BiasedSlider also takes its caption from the item, which
 * decides whether it is painted.
 */
#include "gui/CSObjectFloatVarSlider.h"

#include "app/CEditItem.h"
#include "foundation/StringUtil.h"
#include "gui/SliderValues.h"

namespace {

bool ValidIndex(int i) { return i >= 0 && i < kObjParamCount; }

// The position fixes the parameter: entry i is parameter 18 + i, so TEX_OFFSET_X at position 9 is
// 27. A new entry also needs the loop count in IndexOfControlId changed.
const char* const kObjectSliderIds[] = {
    "MAT_DIFFUSE_ROUGHNESS", "MAT_DIFFUSE_INTENSITY",   "MAT_SPECULAR_SMOOTHNESS", "MAT_SPECULAR_INTENSITY",
    "MAT_FRESNEL_INTENSITY", "MAT_FRESNEL_POWER",       "MAT_CLEARCOAT_INTENSITY", "MAT_EXPOSURE",
    "MAT_CONTRAST",          "TEX_OFFSET_X",            "TEX_OFFSET_Y",            "TEX_ROTATION"};

}  // namespace

int CSObjectFloatVarSlider::IndexOfControlId(const std::string& id) {
  for (int i = 0; i < 12; ++i)
    if (id == kObjectSliderIds[i]) return 18 + i;
  return -1;
}

bool CSObjectFloatVarSlider::IsHidden() {
  if (CSSliderControl::IsHidden()) return true;
  // Texture placement, 27 and up, is not affected by the item's flag.
  if (index < 18 || index > 26) return false;
  CEditItem* item = SliderSelectedItem();
  // With nothing selected the slider stays visible and reads 0.
  return item && (item->properties.flags & 0x100) == 0;
}

float CSObjectFloatVarSlider::GetValue() {
  CEditItem* item = SliderSelectedItem();
  return item ? item->properties.GetParam(index) : 0.0f;
}

float CSObjectFloatVarSlider::GetMin() { return ValidIndex(index) ? ObjParamTable[index].minimum : 0.0f; }

float CSObjectFloatVarSlider::GetMax() { return ValidIndex(index) ? ObjParamTable[index].maximum : 1.0f; }

void CSObjectFloatVarSlider::SetValue(float value) {
  // Without a selection nothing is saved or sent.
  if (!SliderSelectedItem()) return;
  const float v = ClampSliderValue(value, GetMin(), GetMax());
  // Saving first lets the saved state keep the values from before the change.
  SaveItemsBeforeChange(v);
  SendSliderLine("!?SelectedMulti:SetOPF:" + IntToString(index) + "," + FloatToString(v, 3));
}

// Each pair maps a track position to a value and the value back to a position, so both directions
// must be changed together.
float CSObjectExpSlider::ValueFromTrack(float t) { return CubeTrack(t); }
float CSObjectExpSlider::TrackFromValue(float f) { return CubeRootTrack(f); }
float BiasedSlider::ValueFromTrack(float t) { return CubeTrack(t); }
float BiasedSlider::TrackFromValue(float f) { return CubeRootTrack(f); }

void BiasedSlider::Paint() {
  // An empty caption stops only the painting; IsHidden does not look at it.
  if (IsHidden() || GetSliderCaption().empty()) return;
  CSObjectFloatVarSlider::Paint();
}

std::string BiasedSlider::GetSliderCaption() {
  CEditItem* item = SliderSelectedItem();
  const char* name = item ? item->GetShapeParamName(index) : nullptr;
  // A null name becomes an empty string, which Paint takes as the sign not to draw.
  return name ? name : "";
}
