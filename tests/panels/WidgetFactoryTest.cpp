/*
 * Checks which widget CreateControlWidget makes for a control, and with which parameters, from the
 * control's id and its genericControl. Most tests build a bare AppControl with Control() and hold
 * the widget in a unique_ptr; the widget points back at that control, so the control is declared
 * first and outlives it. The tests that look controls up by id use a fixture with a command
 * registry. The string comparison and the layout of the spacer and of the image map rows are
 * checked here too.
 */
#include "panels/WidgetFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

#include "PanelTestSupport.h"
#include "gui/AppSliderControl.h"
#include "gui/CSAlphaSlider.h"
#include "gui/CSDebugSlider.h"
#include "gui/CSLightFloatVarSlider.h"
#include "gui/CSObjectFloatVarSlider.h"
#include "gui/CSResolutionSlider.h"
#include "panels/BrushSliders.h"
#include "panels/ButtonWidgets.h"
#include "panels/EditControls.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "panels/ViewNavButtons.h"

namespace {

AppControl Control(const std::string& id, const std::string& kind) {
  AppControl c;
  c.id = id;
  c.genericControl = kind;
  return c;
}

// The id is looked at first: VSURF_WIRES gives a surface button although its kind is CHECK, and
// "_" gives a spacer although its kind is COMMAND. In small letters vsurf_wires matches no id rule
// and falls back to its kind. A kind that is empty, in the wrong case or longer than a known one,
// such as CHECKS, ends as a plain menu button.
TEST(WidgetFactory, IdRulesWinOverKindsAndKindsAreExact) {
  const struct {
    const char* id;
    const char* kind;
    // A reference, because type_info cannot be copied; the objects typeid names last as long as
    // the program.
    const std::type_info& type;
  } cases[] = {
      {"VSURF_WIRES", "CHECK", typeid(CSViewSurfButton)},
      {"vsurf_wires", "CHECK", typeid(CSCheckButtonControl)},
      {"VIEW_CENTER", "", typeid(CSCenterButton)},
      {"VIEW_ORBIT", "", typeid(CSOrbitButton)},
      {"VIEW_ZOOM", "", typeid(CSZoomButton)},
      {"MULTI_VIEW_LAYOUT", "COMMAND", typeid(CSMultiViewLayoutButton)},
      {"MAT_EXPOSURE", "", typeid(CSObjectFloatVarSlider)},
      {"ALPHA_SLIDER", "", typeid(CSAlphaSlider)},
      {"TEX_SCALE_V", "", typeid(CSObjectExpSlider)},
      {"OPF_BEVEL", "", typeid(BiasedSlider)},
      {"CAM_DEPTH_FAR", "", typeid(CSLightFloatVarSlider)},
      {"RESOLUTION", "", typeid(CSResolutionSlider)},
      {"BRUSH_SHAPE", "", typeid(CS2DBrushShapeSlider)},
      {"BRUSH_SIZE", "", typeid(CSBrushSizeSlider)},
      {"BRUSH_INTENSITY", "", typeid(CSBrushIntensitySlider)},
      {"BRUSH_PINCH", "", typeid(CSBrushPinchSlider)},
      {"FONT_SIZE", "", typeid(CSDebugSlider)},
      {"_", "COMMAND", typeid(CSSpacer)},
      {"X", "", typeid(CSMenuButtonControl)},
      {"X", "command", typeid(CSMenuButtonControl)},
      {"X", "COMMAND", typeid(CSMenuButtonControl)},
      {"X", "COLOUR", typeid(CSColourButton)},
      {"X", "STRING", typeid(CSStringEditControl)},
      {"X", "NUM", typeid(CSNumberEditControl)},
      {"X", "INT", typeid(CSIntegerEditControl)},
      {"X", "CHOICE", typeid(ChoiceControl)},
      {"X", "SLIDER", typeid(CSSliderControl)},
      {"X", "APPSLIDER", typeid(AppSliderControl)},
      {"X", "VIEW", typeid(CSViewPicker)},
      {"X", "CHECKS", typeid(CSMenuButtonControl)},
  };
  for (const auto& c : cases) {
    AppControl control = Control(c.id, c.kind);
    std::unique_ptr<CSPanel> widget(CreateControlWidget(control));
    ASSERT_NE(widget, nullptr);
    // typeid compares the exact class, so a class derived from the expected one fails here, where
    // a dynamic_cast would let it through.
    EXPECT_EQ(typeid(*widget), c.type) << c.id << " / " << c.kind;
    EXPECT_EQ(widget->GetControl(), &control) << c.id;
  }
}

// The kind is left empty, so each mode and index can come from the id alone: VSURF_WIRES is mode 0
// and VSURF_SMOOTH mode 2.
TEST(WidgetFactory, ParametersFollowTheId) {
  AppControl wires = Control("VSURF_WIRES", ""), smooth = Control("VSURF_SMOOTH", "");
  std::unique_ptr<CSPanel> a(CreateControlWidget(wires)), b(CreateControlWidget(smooth));
  EXPECT_EQ(static_cast<CSViewSurfButton*>(a.get())->mode, 0);
  EXPECT_EQ(static_cast<CSViewSurfButton*>(b.get())->mode, 2);
  AppControl roughness = Control("MAT_DIFFUSE_ROUGHNESS", ""), knee = Control("LIGHT_KNEE", "");
  std::unique_ptr<CSPanel> c(CreateControlWidget(roughness)), d(CreateControlWidget(knee));
  EXPECT_EQ(static_cast<CSObjectFloatVarSlider*>(c.get())->index, 18);
  EXPECT_EQ(static_cast<CSLightFloatVarSlider*>(d.get())->index, 6);
  // The size sliders edit the GUI sizes themselves, over 6 to 32.
  GuiDraw::IconSize() = 16.0f;
  AppControl icon = Control("ICON_SIZE", "");
  std::unique_ptr<CSPanel> e(CreateControlWidget(icon));
  auto* slider = static_cast<CSDebugSlider*>(e.get());
  EXPECT_EQ(slider->value, &GuiDraw::IconSize());
  EXPECT_EQ(slider->GetMin(), 6.0f);
  EXPECT_EQ(slider->GetMax(), 32.0f);
}

TEST(WidgetFactory, SpacerIsHalfAButtonSquare) {
  // The icon size is shared by the whole process, so it is set here rather than taken from
  // whichever test ran before. Half of 16 is 8, whatever larger room Layout offers.
  GuiDraw::IconSize() = 16.0f;
  AppControl gap = Control("_", "");
  std::unique_ptr<CSPanel> spacer(CreateControlWidget(gap));
  spacer->Layout({100, 100});
  EXPECT_EQ(spacer->rect.right, 8);
  EXPECT_EQ(spacer->rect.bottom, 8);
}

// Equality covers the whole string, so a longer or a shorter one fails, and a null second string
// does not equal "X". StringLeft asked for 10 of the 6 characters answers all 6.
TEST(WidgetFactory, StringHelpers) {
  EXPECT_TRUE(StringEquals("CHECK", "CHECK"));
  EXPECT_FALSE(StringEquals("CHECKS", "CHECK"));
  EXPECT_FALSE(StringEquals("CHEC", "CHECK"));
  EXPECT_FALSE(StringEquals("", "X"));
  EXPECT_TRUE(StringEquals("", ""));
  EXPECT_FALSE(StringEquals("X", nullptr));
  EXPECT_EQ(StringLeft("Ctrl+Z", 4), "Ctrl");
  EXPECT_EQ(StringLeft("Ctrl+Z", 10), "Ctrl+Z");
}

// Panels are not handed this registry, yet AddControl finds what is registered in it, so it must
// live as long as the test uses them.
class FactoryWithRegistry : public paneltest::BusFixture {
 protected:
  AppCommands commands;
};

// A null control and an unknown id both answer null and add no child; the unknown id is named on
// stderr. The panel stays usable: once SOMETHING is registered, it is added as the first child.
TEST_F(FactoryWithRegistry, MissingControlsAreSkippedNotDereferenced) {
  CSPanel panel;
  testing::internal::CaptureStderr();
  EXPECT_EQ(panel.AddControlWidget(nullptr), nullptr);
  EXPECT_EQ(panel.AddControl("NO_SUCH_COMMAND"), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(panel.GetChildCount(), 0);
  EXPECT_NE(err.find("NO_SUCH_COMMAND"), std::string::npos);
  commands.RegisterPlain("SOMETHING");
  ASSERT_NE(panel.AddControl("SOMETHING"), nullptr);
  EXPECT_EQ(panel.GetChildCount(), 1);
}

TEST_F(FactoryWithRegistry, ImageMapRowsPlaceTheirParts) {
  // The registry is filled before the rows are made, because the diffuse row holds a widget for
  // another command, ACI_OBJECT_DIFFUSE.
  paneltest::BuildProgramCommands(commands);
  AppControl diffuse = Control("IMAGE_MAP_DIFFUSE", ""), ao = Control("IMAGE_MAP_AO", "");
  std::unique_ptr<CSPanel> a(CreateControlWidget(diffuse)), b(CreateControlWidget(ao));
  auto* d = dynamic_cast<ImageMapControl*>(a.get());
  auto* o = dynamic_cast<ImageMapControl*>(b.get());
  ASSERT_TRUE(d && o);
  ASSERT_NE(d->extraWidget, nullptr);
  EXPECT_EQ(d->extraWidget->GetControl()->id, "ACI_OBJECT_DIFFUSE");
  ASSERT_NE(d->slider, nullptr);
  EXPECT_EQ(static_cast<CSObjectFloatVarSlider*>(d->slider)->index, 3);
  EXPECT_EQ(o->extraWidget, nullptr);
  EXPECT_EQ(o->slider, nullptr);
  // Of the 90 pixels offered a row takes 32, two lines of 16: the label above and the slider below
  // it. The label starts 2 pixels after the part on its left, at 47 + 2 = 49 behind the extra
  // widget and at 31 + 2 = 33 straight after the picker in the row that has none.
  d->Layout({200, 90});
  o->Layout({200, 90});
  // Written as text, a wrong rectangle shows its four edges in the failure message.
  auto str = [](const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
  };
  EXPECT_EQ(str(d->rect), "0,0,200,32");
  EXPECT_EQ(str(d->picker->rect), "3,3,31,31");
  EXPECT_EQ(str(d->extraWidget->rect), "35,3,47,31");
  EXPECT_EQ(str(d->label->rect), "49,0,199,16");
  EXPECT_EQ(str(d->slider->rect), "49,16,199,32");
  EXPECT_EQ(str(o->label->rect), "33,0,199,16");
  EXPECT_EQ(d->label->text, "Diffuse Light");
}

}  // namespace
