/*
 * Sends mouse presses, moves and releases straight to slider controls and checks the values they
 * pass on. The `Slider` tests use a stand-alone control that records its calls, so they see the
 * raw mapping from mouse position or typed text to value. The `SliderFamily` tests first build a
 * message router and a scene, then check what arrived in the selected item, the lighting, a bound
 * control or a GUI size. Where a right click opens the text entry, its answer has to be queued
 * before the click, because the dialog is answered by the queued driver.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "GuiTestSupport.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "gui/AppSliderControl.h"
#include "gui/CSDebugSlider.h"
#include "gui/CSLightFloatVarSlider.h"
#include "gui/CSObjectFloatVarSlider.h"
#include "gui/CSResolutionSlider.h"
#include "gui/CEditTextDialog.h"
#include "render/SLighting.h"
#include "tests/app/PlainTestItem.h"

namespace {

// A slider over a value of its own, recording what it was asked to do.
class ValueSlider : public CSSliderControl {
 public:
  float GetValue() override { return value; }
  // Recording leaves `value` alone, so the knob and the text offered for editing stay at what the
  // test set, even after a drag.
  void SetValue(float v) override { sets.push_back(v); }
  void CommitValue(float v) override { commits.push_back(v); }
  float GetMin() override { return lo; }
  float GetMax() override { return hi; }
  float value = 0, lo = 0, hi = 1;
  std::vector<float> sets, commits;
};

// The next text-entry dialog shows what it was given in `offered`, and the
// user types `typed` and presses OK (or Cancel).
void AnswerTextEntry(std::string* offered, const std::string& typed, bool ok = true) {
  // The lambda runs later, when a click opens the dialog. It holds its own copy of `typed` but
  // just the pointer `offered`, so that string must outlive the click.
  CDialog::QueueDriver([=](CDialog& d) {
    // Read before typing, to get the text the dialog opened with.
    if (offered) *offered = d.GetDlgItemText(CEditTextDialog::kEditId).GetString();
    d.UserTypes(CEditTextDialog::kEditId, typed.c_str());
    d.UserClicks(ok ? IDOK : IDCANCEL);
  });
}

struct Slider : ::testing::Test {
  GuiSizes sizes;
  // A driver that no dialog used up would otherwise answer the next test's dialog.
  void TearDown() override { CDialog::ClearQueuedDrivers(); }
};

// The track is 200 wide from x = 100, so x = 150 gives 50 / 200 = 0.25 and x = 350 gives 250 / 200
// = 1.25, past the maximum of 1. The base control passes that on; limiting is left to derived
// sliders. The release commits the value and adds no further SetValue.
TEST_F(Slider, LeftDragSetsTheValueUnderTheMouseWithoutClamping) {
  ValueSlider s;
  s.rect = R(100, 0, 300, 16);
  s.MouseDown(0, {150, 5});
  s.MouseMove({350, 5});
  s.MouseUp({350, 5});
  EXPECT_EQ(s.sets, (std::vector<float>{0.25f, 1.25f}));
  EXPECT_EQ(s.commits, (std::vector<float>{1.25f}));
}

// The minimum puts the knob at 100 + 2 = 102 and the maximum at 300 - 4 = 296, whatever the sign
// of the range. Its y is two above the top of the rectangle.
TEST_F(Slider, KnobSitsBetweenLeftPlusTwoAndRightMinusFour) {
  ValueSlider s;
  s.rect = R(100, 20, 300, 36);
  s.lo = -2;
  s.hi = 6;
  s.value = -2;
  EXPECT_EQ(s.KnobPosition().x, 102);
  EXPECT_EQ(s.KnobPosition().y, 18);
  s.value = 6;
  EXPECT_EQ(s.KnobPosition().x, 296);
}

TEST_F(Slider, AnEmptyRangeLeavesTheKnobAtTheStartInsteadOfDividingByZero) {
  ValueSlider s;
  s.rect = R(100, 20, 300, 36);
  s.lo = s.hi = 3;
  s.value = 3;
  EXPECT_EQ(s.KnobTrack(), 0.0f);
  EXPECT_EQ(s.KnobPosition().x, 102);
  // A value outside the empty range must not move the knob either.
  s.value = 5;
  EXPECT_EQ(s.KnobPosition().x, 102);
  // A drag over an empty range gives its one value.
  s.MouseDown(0, {250, 25});
  // The mouse is at 150 / 200 = 0.75 of the track, and 3 + 0.75 * 0 is still 3.
  EXPECT_EQ(s.sets, (std::vector<float>{3.0f}));
}

// Larger values show fewer decimals: none at 10, two at 5.5, three below 1. 12.7 is cut to 12, not
// rounded to 13, and zero is a bare "0".
TEST_F(Slider, DisplayedValues) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{12.7f, "12"}, {10.0f, "10"}, {5.5f, "5.50"}, {0.5f, "0.500"}, {0.12345f, "0.123"}, {0, "0"},
               {-0.25f, "-0.250"}};
  for (const Case& c : cases) EXPECT_EQ(CSSliderControl::FormatDisplayValue(c.value), c.text) << c.value;
}

// The number at the start of the text counts, so "2.5kg" gives 2.5, and text without one gives 0.
// Cancel sends nothing, nor do infinity, NaN or 1e40, which is too large for a float.
TEST_F(Slider, RightClickTypesANumber) {
  struct Case {
    bool ok;
    const char* typed;
    std::vector<float> sets;
  } cases[] = {{true, "0.75", {0.75f}}, {true, "2.5kg", {2.5f}}, {true, "abc", {0.0f}}, {false, "0.9", {}},
               {true, "inf", {}}, {true, "nan", {}}, {true, "1e40", {}}};
  for (const Case& c : cases) {
    ValueSlider s;
    s.rect = R(0, 0, 100, 16);
    s.value = 0.125f;
    std::string offered;
    AnswerTextEntry(&offered, c.typed, c.ok);
    s.MouseDown(1, {10, 5});
    s.MouseUp({10, 5});
    EXPECT_EQ(offered, "0.125");
    EXPECT_EQ(s.sets, c.sets) << c.typed;
    // A typed number goes through SetValue alone, with no commit after it.
    EXPECT_TRUE(s.commits.empty());
  }
}

TEST_F(Slider, TheTextEntrySaysWhatIsEdited) {
  struct Case {
    const char* name;  // of the bound control; null: none bound
    const char* prompt;
  } cases[] = {{"Depth", "Depth:"}, {nullptr, "Value:"}};
  for (const Case& c : cases) {
    TestControl control;
    ValueSlider s;
    s.rect = R(0, 0, 100, 16);
    if (c.name) {
      control.name = c.name;
      s.SetControl(&control);
    }
    std::string prompt;
    CDialog::QueueDriver([&](CDialog& d) {
      prompt = d.GetDlgItemText(CEditTextDialog::kPromptId).GetString();
      // Cancelling is enough, since the prompt is all this test reads.
      d.UserClicks(IDCANCEL);
    });
    s.MouseDown(1, {10, 5});
    s.MouseUp({10, 5});
    EXPECT_EQ(prompt, c.prompt);
  }
}

TEST_F(Slider, HitTestIgnoresTheControl) {
  TestControl disabled;
  disabled.enabled = false;
  ValueSlider s;
  s.rect = R(0, 0, 100, 16);
  s.SetControl(&disabled);
  EXPECT_TRUE(s.HitTest({50, 8}));
  // The right edge is exclusive: x = 100 is already outside.
  EXPECT_FALSE(s.HitTest({100, 8}));
}

// The field runs from 14 to 114 across and 14 to 38 down. The press at (64, 26) gives 50 / 100 and
// 12 / 24, both 0.5; the release at (114, 14) gives 1 and 0.
TEST_F(Slider, TwoDimensionalSliderMapsTheInsetField) {
  struct Pair : CS2DSliderControl {
    void SetValue2(CSPair v) override { sets.push_back(v); }
    std::vector<CSPair> sets;
  } s;
  s.rect = R(10, 10, 118, 42);  // a 100 x 24 field inside the 4-pixel inset
  s.MouseDown(0, {64, 26});
  EXPECT_TRUE(s.pressed);
  ASSERT_EQ(s.sets.size(), 1u);
  EXPECT_FLOAT_EQ(s.sets[0].x, 0.5f);
  EXPECT_FLOAT_EQ(s.sets[0].y, 0.5f);
  s.MouseUp({114, 14});
  EXPECT_FALSE(s.pressed);
  ASSERT_EQ(s.sets.size(), 2u);  // the commit sends the same
  EXPECT_FLOAT_EQ(s.sets[1].x, 1.0f);
  EXPECT_FLOAT_EQ(s.sets[1].y, 0.0f);
}

// ---- the family, through the bus to the real listeners ----

class ResolutionItem : public PlainTestItem {
 public:
  // Fixed, so the resolution slider's displayed number can be told apart from the item's
  // `resolution` property.
  int GetPrimitiveCount() override { return primitives; }
  CEditItem* Clone() override { return nullptr; }
  void Rebuild(CEditItem*, bool) override { needsRebuild = 0; }
  int primitives = 128;
};

struct SliderFamily : ::testing::Test {
  void SetUp() override {
    // Constructing the router also makes it the one GetMessageRouter returns, and the scene does
    // the same below. The assertions stop a test that would talk to another instance.
    router = std::make_unique<CSMessageRouter>();
    ASSERT_EQ(GetMessageRouter(), router.get());
    scene = std::make_unique<CScene>();
    ASSERT_EQ(GetScene(), scene.get());
  }
  void TearDown() override {
    // The selection is dropped before its items go, and the scene is destroyed before the router
    // it was built after.
    scene->SelectOnly(nullptr);
    scene->DeleteAllItems();
    scene.reset();
    router.reset();
    CDialog::ClearQueuedDrivers();
  }
  // The caller does not delete the item. TearDown empties the scene, so the pointer is for use
  // within the test body.
  ResolutionItem* Select() {
    auto* item = new ResolutionItem;
    scene->AppendItem(item);
    scene->SelectOnly(item);
    return item;
  }
  void Type(CSSliderControl& s, const char* text) {
    AnswerTextEntry(nullptr, text);
    s.rect = R(0, 0, 100, 16);
    s.MouseDown(1, {1, 1});
    s.MouseUp({1, 1});
  }
  GuiSizes sizes;
  std::unique_ptr<CSMessageRouter> router;
  std::unique_ptr<CScene> scene;
};

// The numbers fit 2 * r * r primitives for a resolution r from 4 up, with r = 4 + 252 * f * f for
// the slider fraction f. Typing 128 gives r = 8 and f = sqrt(4 / 252). Typing 16 would give r
// below 4 and the root of a negative number, hence the NaN check and the expected 0.
TEST_F(SliderFamily, ResolutionTypedBelow32SendsTheSmallestResolution) {
  ResolutionItem* item = Select();
  item->properties.resolution = 100;
  CSResolutionSlider s;
  EXPECT_FLOAT_EQ(s.GetDisplayValue(), 128);
  struct Case {
    float typed, fraction;
  } cases[] = {{32, 0}, {128, std::sqrt(4.0f / 252)}, {16, 0}, {1, 0}, {0, 0}, {-5, 0}};
  for (const Case& c : cases) {
    const float f = s.ValueFromDisplay(c.typed);
    EXPECT_FALSE(std::isnan(f)) << c.typed;
    EXPECT_NEAR(f, c.fraction, 1e-6) << c.typed;
  }
  Type(s, "16");
  EXPECT_EQ(item->properties.resolution, 4);
  Type(s, "128");
  EXPECT_EQ(item->properties.resolution, 8);
}

TEST_F(SliderFamily, ObjectSlidersSendToTheSelectedItemsOnlyClamped) {
  CSObjectFloatVarSlider s(19);
  s.rect = R(0, 0, 100, 16);
  // Nothing selected: shows 0, sends nothing.
  EXPECT_EQ(s.GetValue(), 0.0f);
  s.MouseDown(0, {50, 5});
  s.MouseUp({50, 5});
  ResolutionItem* item = Select();
  const float lo = ObjParamTable[19].minimum, hi = ObjParamTable[19].maximum;
  s.MouseDown(0, {50, 5});
  EXPECT_NEAR(item->properties.GetParam(19), lo + 0.5f * (hi - lo), 1e-3);
  // x = 500 is five times the width, yet the item receives the maximum: this slider limits the
  // value, unlike the base control.
  s.MouseMove({500, 5});
  EXPECT_FLOAT_EQ(item->properties.GetParam(19), hi);
  s.MouseUp({500, 5});
  // Material sliders hide while the item does not show its material values.
  item->properties.flags &= ~0x100u;
  EXPECT_TRUE(s.IsHidden());
  item->properties.flags |= 0x100u;
  EXPECT_FALSE(s.IsHidden());
  EXPECT_FALSE(CSObjectFloatVarSlider(27).IsHidden());
  EXPECT_EQ(CSObjectFloatVarSlider::IndexOfControlId("TEX_ROTATION"), 29);
  EXPECT_EQ(CSObjectFloatVarSlider::IndexOfControlId("MAT_DIFFUSE_ROUGHNESS"), 18);
}

TEST_F(SliderFamily, LightSliderClampsToItsOwnRange) {
  // SetUp makes a new router for each test, so the lighting is registered before the slider sends
  // to it.
  GetLighting().Register();
  CSLightFloatVarSlider s(CSLightFloatVarSlider::IndexOfControlId("CAM_DISTANCE"));
  ASSERT_EQ(s.index, 10);
  s.rect = R(0, 0, 100, 16);
  // The fractions are 3 here and -0.5 in the move below; they end at this setting's limits, 100
  // and 1.
  s.MouseDown(0, {300, 5});
  EXPECT_FLOAT_EQ(GetLighting().settings[10], 100);
  s.MouseMove({-50, 5});
  EXPECT_FLOAT_EQ(GetLighting().settings[10], 1);
  s.MouseUp({-50, 5});
  EXPECT_FLOAT_EQ(s.GetValue(), 1);
  EXPECT_EQ(CSLightFloatVarSlider::IndexOfControlId("NOT_A_LIGHT"), -1);
}

TEST_F(SliderFamily, AppSliderRunsItsControlOnEveryStepAndOnceMoreAtTheEnd) {
  TestControl c;
  AppSliderControl s;
  s.SetControl(&c);
  s.rect = R(0, 0, 200, 16);
  s.MouseDown(0, {50, 5});
  EXPECT_FLOAT_EQ(c.value, 0.25f);
  EXPECT_EQ(c.executed, 1);
  // The release runs the control again but does not read the mouse: x = 100 would be 0.5, and the
  // value stays 0.25.
  s.MouseUp({100, 5});
  EXPECT_EQ(c.executed, 2);
  EXPECT_FLOAT_EQ(c.value, 0.25f);
  EXPECT_FLOAT_EQ(s.GetValue(), 0.25f);
}

// The expected size is 6 + 0.5 * (32 - 6) = 19. The slider holds a pointer to the size, and
// GetButtonSize reports the same change.
TEST_F(SliderFamily, DebugSliderWritesTheGuiSizeDirectly) {
  CSDebugSlider s(&GuiDraw::IconSize());
  s.rect = R(0, 0, 260, 16);
  s.MouseDown(0, {130, 5});  // halfway between 6 and 32
  s.MouseUp({130, 5});
  EXPECT_FLOAT_EQ(GuiDraw::IconSize(), 19);
  EXPECT_FLOAT_EQ(GetButtonSize(), 19);
}

}  // namespace
