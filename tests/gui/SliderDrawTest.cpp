// Sliders as they are drawn: caption and value readable on every track, on
// one line, inside the slider, whichever way the knob stands.
#include <cmath>
#include <string>

#include "GuiTestSupport.h"
#include "GuiTestUtil.h"
#include "panels/CircleColourSlider.h"
#include "tools/CImagePaintBox.h"

namespace {

using guitest::Contrast;
using guitest::Luminance;

// The rows and columns that hold the ink of a text: pixels lighter than the
// plate behind it by a clear margin.
struct Ink {
  int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
  DWORD brightest = 0;
};

Ink FindInk(const guitest::Pixels& px, int x0, int x1, int y0, int y1, DWORD plate) {
  Ink ink;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const DWORD c = px.At(x, y) & 0xFFFFFF;
      if (Luminance(c) > Luminance(ink.brightest)) ink.brightest = c;
      if (Contrast(c, plate) < 3.0) continue;
      ink.left = std::min(ink.left, x);
      ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y);
      ink.bottom = std::max(ink.bottom, y);
    }
  return ink;
}

class SliderDraw : public guitest::GuiDrawTest {};

TEST_F(SliderDraw, ColourSliderLabelsReadOnEveryBarAndShareOneLine) {
  if (!dev) GTEST_SKIP();
  CImagePaintBox paint;
  paint.colourType = 4;
  struct Case {
    int channel;
    const char* caption;
    float rgba[4];  // the paint colour: where the knob stands
  } cases[] = {
      {0, "Red", {1, 1, 1, 1}},   {0, "Red", {0, 0, 0, 1}},     {1, "Green", {0.5f, 1, 0.5f, 1}},
      {2, "Blue", {0, 0, 1, 1}},  {4, "Hue", {1, 0, 0, 1}},     {5, "Saturation", {1, 1, 0, 1}},
      {6, "Lightness", {1, 1, 1, 1}}, {6, "Lightness", {0.5f, 0.5f, 0.5f, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " at " + std::to_string(c.rgba[0]));
    std::copy(c.rgba, c.rgba + 4, paint.paintColour);
    TestControl control;
    control.name = c.caption;
    CSColourSlider slider(c.channel);
    slider.SetControl(&control);
    slider.SetHidden(false);
    const RECT r{20, 40, 188, 56};  // a panel's width, one row high
    slider.rect = r;
    Clear(0xFF2D323A);
    BeginDraw();
    slider.Paint();
    EndDraw();
    const guitest::Pixels px = Read();
    const int cy = (r.top + r.bottom) / 2;
    // Each label's box: the text and a pixel either side. The plate behind
    // it is sampled at its inner margin, clear of the text and of a knob at
    // either end.
    const int valueWidth = GuiDraw::MeasureText(slider.GetValueText());
    const int valueX = r.right - 6 - valueWidth;
    const int captionX = r.left + 6, captionWidth = GuiDraw::MeasureText(c.caption);
    const DWORD captionPlate = px.At(captionX + captionWidth + 2, cy) & 0xFFFFFF;
    const DWORD valuePlate = px.At(valueX - 2, cy) & 0xFFFFFF;
    // The rows of the plates: the track shows above and below them.
    const int top = r.top + 1, bottom = r.bottom - 1;
    const Ink caption = FindInk(px, captionX - 1, captionX + captionWidth + 1, top, bottom, captionPlate);
    const Ink value = FindInk(px, valueX - 1, valueX + valueWidth + 1, top, bottom, valuePlate);
    ASSERT_GE(caption.right, 0) << "the caption is drawn";
    ASSERT_GE(value.right, 0) << "the value is drawn";
    EXPECT_GE(Contrast(caption.brightest, captionPlate), 4.5);
    EXPECT_GE(Contrast(value.brightest, valuePlate), 4.5);
    // Inside the slider, not cut at its top, on one line.
    EXPECT_GT(caption.top, top);
    EXPECT_GT(value.top, top);
    EXPECT_LT(caption.bottom, bottom);
    EXPECT_LT(value.bottom, bottom);
    // Digits and letters without descenders stand on the same base line.
    if (std::string(c.caption).find_first_of("gjpqy") == std::string::npos)
      EXPECT_EQ(caption.bottom, value.bottom);
    EXPECT_LT(caption.right, value.left) << "the caption keeps clear of the value";
  }
  guitest::SavePng(Read(), "slider.png");
}

TEST_F(SliderDraw, CountingSlidersShowWholeNumbers) {
  if (!dev) GTEST_SKIP();
  CImagePaintBox paint;
  paint.colourType = 4;
  const float rgba[4] = {4 / 255.0f, 200 / 255.0f, 30 / 255.0f, 1};
  std::copy(rgba, rgba + 4, paint.paintColour);
  const char* shown[] = {"4", "200", "30"};
  for (int channel = 0; channel < 3; ++channel) {
    CSColourSlider slider(channel);
    EXPECT_EQ(slider.GetValueText(), shown[channel]) << channel;
  }
}


// A slider of a count, as the resolution slider shows one: the caption at
// the left, the number at the right; and the same slider without its knob.
class CountSlider : public CSSliderControl {
 public:
  float GetValue() override { return value; }
  float GetDisplayValue() override { return 2 + value * 20000; }
  float value = 0;
};
class KnoblessSlider : public CountSlider {
 public:
  void DrawKnob(POINT) override {}
};

// The knob shows where the value stands at every value, over the caption
// and the number as well as over the bare track: its square differs
// plainly from the same slider drawn without it.
TEST_F(SliderDraw, TheKnobShowsAtEveryValue) {
  if (!dev) GTEST_SKIP();
  TestControl control;
  control.name = "Resolution";
  CountSlider slider;
  KnoblessSlider bare;
  const RECT r{20, 40, 188, 56};  // a panel's width, one row high
  for (CSSliderControl* s : {static_cast<CSSliderControl*>(&slider), static_cast<CSSliderControl*>(&bare)}) {
    s->SetControl(&control);
    s->SetHidden(false);
    s->rect = r;
  }
  const int steps = r.right - r.left - 6;  // the knob moves a pixel a step
  int hidden = 0;
  std::string where;
  for (int i = 0; i <= steps; ++i) {
    slider.value = bare.value = static_cast<float>(i) / steps;
    auto draw = [&](CSSliderControl& s) {
      Clear(0xFF2D323A);
      BeginDraw();
      s.Paint();
      EndDraw();
      return Read();
    };
    const guitest::Pixels with = draw(slider), without = draw(bare);
    const POINT knob = slider.KnobPosition();
    // The knob's square: 8 by 8 from (x - 4, y + 2).
    int differ = 0;
    for (int y = knob.y + 2; y < knob.y + 10; ++y)
      for (int x = knob.x - 4; x < knob.x + 4; ++x)
        differ += Contrast(with.At(x, y) & 0xFFFFFF, without.At(x, y) & 0xFFFFFF) >= 2.0;
    if (differ < 16) {
      ++hidden;
      where += " " + std::to_string(knob.x);
    }
  }
  EXPECT_EQ(hidden, 0) << "the knob does not show at x =" << where;
}

}  // namespace
