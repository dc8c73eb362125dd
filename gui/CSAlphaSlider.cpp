/*
 * Reads alpha from the selection and sends changes as text lines, so the slider holds no value of
 * its own. Values run from 0 to 1 inside and are scaled by 255 just for display.
 */
#include "gui/CSAlphaSlider.h"

#include <cmath>

#include "app/CEditItem.h"
#include "foundation/StringUtil.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "gui/SliderValues.h"
#include "tools/CImagePaintBox.h"

float CSAlphaSlider::GetValue() { return GetSelectedMaterialAlpha(); }

void CSAlphaSlider::SetValue(float value) {
  const float v = ClampSliderValue(value, 0.0f, 1.0f);
  // The save comes before the line is sent, so that it can still record the old alpha.
  SaveItemsBeforeChange(v);
  SendSliderLine("!PaintBox:SetBaseAlpha:" + FloatToString(v, 3));
}

// Rounds down, so 0.5 gives 127.5 and shows as 127.
float CSAlphaSlider::GetDisplayValue() { return std::floor(GetValue() * 255.0f); }

void CSAlphaSlider::DrawTrack() {
  const RECT r = GetScreenRect();
  const float x = static_cast<float>(r.left), y = r.top + 4.0f;
  const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top) - 8.0f;
  GuiDraw::SkinFrame(x, y, w, h, 1, 2, 16, 16, 4);
  CEditItem* item = SliderSelectedItem();
  if (!item) return;
  // Bit 0 of the item's property flags asks for the gradient.
  if (item->properties.flags & 1u) {
    DrawHorizontalGradientRect(x, y, w, h, 0xFF000000, 0xFFFFFFFF);
  } else {
    // Without the gradient the track is two flat halves. Both calls use the same midpoint, so an
    // odd width leaves no gap.
    DrawFilledRect(r.left, static_cast<int>(y), r.left + (r.right - r.left) / 2, static_cast<int>(y + h), 0xFF000000);
    DrawFilledRect(r.left + (r.right - r.left) / 2, static_cast<int>(y), r.right, static_cast<int>(y + h), 0xFFFFFFFF);
  }
}
