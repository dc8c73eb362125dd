// The colour wheel of the colour panel: a hue ring around a triangle of
// saturation and lightness. Dragging on either sends the active colour to
// the paint box; the colour-type chooser and the active colour sit in its
// corners.
#pragma once
#include <cmath>

#include "panels/CSBaseButtonControl.h"

struct SHsl {
  float h = 0, s = 0, l = 0;
};
// A packed 0xAARRGGBB colour as hue, saturation and lightness fractions, on
// the paint box's scale.
SHsl HslOfColour(DWORD argb);

class CircleColourSlider : public CSBaseButtonControl {
 public:
  enum Part { kNone, kRing, kTriangle };
  static constexpr float kRingStart = 2.0420353f;
  static constexpr float kTriangleStart = -0.5105090f;

  CircleColourSlider();
  CSSize GetSizeRequest() override { return {-1, -1}; }
  void Layout(CSSize available) override;
  void DrawBackground() override;
  void OnLeftDragStart() override;
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;

  // The wheel's geometry for the current rectangle.
  struct Geometry {
    float cx = 0, cy = 0, r = 0;
    float ax = 0, ay = 0, bx = 0, by = 0, qx = 0, qy = 0;  // triangle corners A, B, C
  };
  Geometry GetGeometry();
  // Which part a screen point falls on.
  Part PartAt(POINT p);

  Part dragPart = kNone;
  bool itemsSaved = false;  // the selected items are saved for this drag's undo
};

#include "gui/CSSliderControl.h"

// One channel of the active colour: R, G, B, A, H, S or L (index 0 to 6),
// shown 0 to 255 and sent to the paint box as the whole colour.
class CSColourSlider : public CSSliderControl {
 public:
  explicit CSColourSlider(int channel);
  float GetValue() override;
  void SetValue(float value) override;
  float GetDisplayValue() override { return std::floor(GetValue() * 255.0f); }
  bool ShowsWholeNumbers() override { return true; }
  float ValueFromDisplay(float number) override { return number / 255.0f; }
  // The scratch colour starts from what the slider shows.
  void OnLeftDragStart() override;
  void DrawTrack() override;
  void DrawFill(const RECT&, POINT) override {}

  int32_t index;
};
