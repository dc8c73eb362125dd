#include "gui/CSResolutionSlider.h"

#include <algorithm>
#include <cmath>

#include "app/CEditItem.h"
#include "foundation/StringUtil.h"
#include "gui/SliderValues.h"

float CSResolutionSlider::GetValue() {
  CEditItem* item = SliderSelectedItem();
  return item ? item->properties.GetResolutionFraction() : 0.0f;
}

float CSResolutionSlider::GetDisplayValue() {
  CEditItem* item = SliderSelectedItem();
  return item ? static_cast<float>(item->GetPrimitiveCount()) : 0.0f;
}

float CSResolutionSlider::ValueFromDisplay(float count) {
  const float q = (std::sqrt(std::max(count, 0.000000001f) * 0.5f) - 4.0f) / 252.0f;
  // Below 32 the count stands for less than the smallest resolution: that
  // one, instead of the square root of a negative number.
  return std::sqrt(std::max(q, 0.0f));
}

void CSResolutionSlider::SetValue(float value) {
  if (!SliderSelectedItem()) return;
  const float v = ClampSliderValue(value, 0.0f, 1.0f);
  SaveItemsBeforeChange(v);
  SendSliderLine("!?SelectedMulti:SetVorlaResolution:" + FloatToString(v, 3));
}
