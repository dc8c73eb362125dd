/*
 * Chooses and builds the widget for a command control. The control's id is looked up in a rule
 * table first, then its generic kind is tried, and a plain menu button is the last resort, so a
 * control that exists gets some widget. The widget is bound to its control before anyone receives
 * it. The two CSPanel methods at the end build on this: one finds a control by id, the other makes
 * its widget and adds it as a child. A missing control is reported on stderr and gives null
 * instead of a widget.
 */
#include "panels/WidgetFactory.h"

#include <cstdio>
#include <cstring>

#include "gui/AppSliderControl.h"
#include "gui/CSAlphaSlider.h"
#include "gui/CSDebugSlider.h"
#include "gui/CSLightFloatVarSlider.h"
#include "gui/CSObjectFloatVarSlider.h"
#include "gui/CSPanel.h"
#include "gui/CSResolutionSlider.h"
#include "gui/CSSliderControl.h"
#include "gui/GuiDraw.h"
#include "panels/AppCommands.h"
#include "panels/BrushSliders.h"
#include "panels/ButtonWidgets.h"
#include "panels/CircleColourSlider.h"
#include "panels/EditControls.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "panels/ViewNavButtons.h"
#include "procedural/CSInflateRadioControl.h"

// Compares lengths before bytes, so a prefix does not match, and text with a zero byte inside is
// compared in full instead of being cut there. The case of letters counts. A null literal equals
// nothing, not even empty text.
bool StringEquals(const std::string& text, const char* literal) {
  if (!literal) return false;
  const size_t n = std::strlen(literal);
  return text.size() == n && std::memcmp(text.data(), literal, n) == 0;
}

// Asking for more than there is gives the whole text: 5 characters of "ab" are "ab". An n of 0
// gives empty text.
std::string StringLeft(const std::string& text, size_t n) { return text.substr(0, std::min(n, text.size())); }

namespace {

// Names the constructor call a table row leads to. A new kind needs a case in WidgetOfIdRule as
// well; without one its ids would fall through to the widget of their generic kind.
enum class Kind { SurfSmooth, SurfOutlined, SurfWires, Center, Orbit, Zoom, MultiView, ImageMap, Alpha, ObjectFloat,
                  ObjectExp, Biased, Light, Translation, Rotation, Action, Chooser, Resolution, BrushShape, BrushSize, BrushIntensity, BrushPinch,
                  FontSize, IconSize, Spacer, ColourChannel, ViewMenu };

// One row of the table: an id, the kind of widget, and the constructor arguments that kind reads.
// Rows leave out trailing fields they do not need, and the defaults below fill them.
struct IdRule {
  const char* id;
  Kind kind;
  // Its meaning depends on the kind, so equal numbers in different rows need not be related: 2 is
  // the smooth mode for VSURF_SMOOTH, a texture layer for IMAGE_MAP_SPECULAR and a colour channel
  // for SLIDER_B.
  int a = 0;                   // parameter index, surface mode or texture layer
  const char* extra = nullptr;  // image maps: the command shown beside the picker
  // The default is -1 and not 0 because 0 is itself a parameter in use, by IMAGE_MAP_VORLA_MAP.
  int slider = -1;             // image maps: the object parameter of the slider
};

// In test order: the first equal id wins.
const IdRule kIdRules[] = {
    {"VSURF_SMOOTH", Kind::SurfSmooth, 2},
    {"VSURF_OUTLINED", Kind::SurfOutlined, 1},
    {"VSURF_WIRES", Kind::SurfWires, 0},
    {"VIEW_CENTER", Kind::Center},
    {"VIEW_ORBIT", Kind::Orbit},
    {"VIEW_ZOOM", Kind::Zoom},
    {"MULTI_VIEW_LAYOUT", Kind::MultiView},
    {"VIEWPORT_MENU", Kind::ViewMenu},
    {"IMAGE_MAP_AMBIENT", Kind::ImageMap, 7, "ACI_OBJECT_AMBIENT", -1},
    {"IMAGE_MAP_DIFFUSE", Kind::ImageMap, 1, "ACI_OBJECT_DIFFUSE", 3},
    {"IMAGE_MAP_SPECULAR", Kind::ImageMap, 2, "ACI_OBJECT_SPECULAR", 4},
    {"ALPHA_SLIDER", Kind::Alpha},
    {"MAT_DIFFUSE_ROUGHNESS", Kind::ObjectFloat, 18},
    {"MAT_SPECULAR_SMOOTHNESS", Kind::ObjectFloat, 20},
    {"MAT_DIFFUSE_INTENSITY", Kind::ObjectFloat, 19},
    {"MAT_SPECULAR_INTENSITY", Kind::ObjectFloat, 21},
    {"MAT_CLEARCOAT_INTENSITY", Kind::ObjectFloat, 24},
    {"MAT_FRESNEL_INTENSITY", Kind::ObjectFloat, 22},
    {"MAT_FRESNEL_POWER", Kind::ObjectFloat, 23},
    {"MAT_EXPOSURE", Kind::ObjectFloat, 25},
    {"MAT_CONTRAST", Kind::ObjectFloat, 26},
    {"TEX_OFFSET_X", Kind::ObjectFloat, 27},
    {"TEX_OFFSET_Y", Kind::ObjectFloat, 28},
    {"TEX_ROTATION", Kind::ObjectFloat, 29},
    {"TEX_SCALE_U", Kind::ObjectExp, 30},
    {"TEX_SCALE_V", Kind::ObjectExp, 31},
    {"LIGHT_AMBIENT_INTENSITY", Kind::Light, 0},
    {"LIGHT_DIFFUSE_INTENSITY", Kind::Light, 1},
    {"LIGHT_SPECULAR_INTENSITY", Kind::Light, 2},
    {"LIGHT_BACK_INTENSITY", Kind::Light, 3},
    {"LIGHT_EXPOSURE", Kind::Light, 4},
    {"LIGHT_CONTRAST", Kind::Light, 5},
    {"LIGHT_KNEE", Kind::Light, 6},
    {"LIGHT_SOURCE_X", Kind::Light, 7},
    {"LIGHT_SOURCE_Y", Kind::Light, 8},
    {"LIGHT_SOURCE_Z", Kind::Light, 9},
    {"CAM_DISTANCE", Kind::Light, 10},
    {"CAM_FOV", Kind::Light, 11},
    {"CAM_TILT", Kind::Light, 12},
    {"CAM_DEPTH_NEAR", Kind::Light, 13},
    {"CAM_DEPTH_FAR", Kind::Light, 14},
    {"TRANSLATION_CONTROL", Kind::Translation},
    {"ROTATION_CONTROL", Kind::Rotation},
    {"ACTION_CONTROL", Kind::Action},
    {"AUTO_PANEL_CHOOSER", Kind::Chooser},
    {"IMAGE_MAP_IMAGE_MAP", Kind::ImageMap, 3},
    {"IMAGE_MAP_SPECULAR_MAP", Kind::ImageMap, 6},
    {"IMAGE_MAP_SMOOTHNESS", Kind::ImageMap, 10},
    {"IMAGE_MAP_VORLA_MAP", Kind::ImageMap, 4, nullptr, 0},
    {"IMAGE_MAP_BUMP_MAP", Kind::ImageMap, 5, nullptr, 2},
    {"IMAGE_MAP_AO", Kind::ImageMap, 9},
    {"BRUSH_IMAGE", Kind::ImageMap, kBrushImageLayer},
    {"RESOLUTION", Kind::Resolution},
    {"BRUSH_SHAPE", Kind::BrushShape},
    {"BRUSH_SIZE", Kind::BrushSize},
    {"BRUSH_INTENSITY", Kind::BrushIntensity},
    {"BRUSH_PINCH", Kind::BrushPinch},
    {"FONT_SIZE", Kind::FontSize},
    {"ICON_SIZE", Kind::IconSize},
    {"_", Kind::Spacer},
    {"OPF_WIDTH", Kind::Biased, 13},
    {"OPF_HEIGHT", Kind::Biased, 14},
    {"OPF_DEPTH", Kind::Biased, 15},
    {"OPF_BEVEL", Kind::Biased, 16},
    {"SLIDER_R", Kind::ColourChannel, 0},
    {"SLIDER_G", Kind::ColourChannel, 1},
    {"SLIDER_B", Kind::ColourChannel, 2},
    {"SLIDER_A", Kind::ColourChannel, 3},
    {"SLIDER_H", Kind::ColourChannel, 4},
    {"SLIDER_S", Kind::ColourChannel, 5},
    {"SLIDER_L", Kind::ColourChannel, 6},
};

// Makes an unbound widget from a matching row; CreateControlWidget attaches the control
// afterwards. Only some kinds read the row's arguments, and the others ignore them.
CSPanel* WidgetOfIdRule(const IdRule& r) {
  switch (r.kind) {
    case Kind::SurfSmooth:
    case Kind::SurfOutlined:
    // The three surface kinds share one class because the row's number carries the mode:
    // VSURF_OUTLINED arrives here with 1.
    case Kind::SurfWires: return new CSViewSurfButton(r.a);
    case Kind::Center: return new CSCenterButton;
    case Kind::Orbit: return new CSOrbitButton;
    case Kind::Zoom: return new CSZoomButton;
    case Kind::MultiView: return new CSMultiViewLayoutButton;
    case Kind::ViewMenu: return new CSViewMenuButton;
    // The only kind that uses all three arguments: IMAGE_MAP_DIFFUSE becomes ImageMapControl(1,
    // "ACI_OBJECT_DIFFUSE", 3), while IMAGE_MAP_AO becomes ImageMapControl(9, nullptr, -1).
    case Kind::ImageMap: return new ImageMapControl(r.a, r.extra, r.slider);
    case Kind::Alpha: return new CSAlphaSlider;
    case Kind::ObjectFloat: return new CSObjectFloatVarSlider(r.a);
    case Kind::ObjectExp: return new CSObjectExpSlider(r.a);
    case Kind::Biased: return new BiasedSlider(r.a);
    case Kind::Light: return new CSLightFloatVarSlider(r.a);
    case Kind::Translation: return new TranslationControl;
    case Kind::Rotation: return new RotationControl;
    case Kind::Action: return new ActionControl;
    case Kind::Chooser: return new AutoPanelChooser;
    case Kind::Resolution: return new CSResolutionSlider;
    case Kind::BrushShape: return new CS2DBrushShapeSlider;
    case Kind::BrushSize: return new CSBrushSizeSlider;
    case Kind::BrushIntensity: return new CSBrushIntensitySlider;
    case Kind::BrushPinch: return new CSBrushPinchSlider;
    // FontSize() and IconSize() return references, so the slider is given the address of the
    // setting itself and not of a copy.
    case Kind::FontSize: return new CSDebugSlider(&GuiDraw::FontSize());
    case Kind::IconSize: return new CSDebugSlider(&GuiDraw::IconSize());
    case Kind::Spacer: return new CSSpacer;
    case Kind::ColourChannel: return new CSColourSlider(r.a);
  }
  // Not reached while each enumerator has its case above. Null would make the caller go on to the
  // generic kinds.
  return nullptr;
}

// Never returns null: an empty or unknown kind gives the same menu button as "COMMAND".
// CreateControlWidget relies on that when it uses the result without a test.
CSPanel* WidgetOfKind(const std::string& kind) {
  if (StringEquals(kind, "COMMAND")) return new CSMenuButtonControl;
  if (StringEquals(kind, "CHECK")) return new CSCheckButtonControl;
  if (StringEquals(kind, "COLOUR")) return new CSColourButton;
  if (StringEquals(kind, "STRING")) return new CSStringEditControl;
  if (StringEquals(kind, "NUM")) return new CSNumberEditControl;
  if (StringEquals(kind, "INT")) return new CSIntegerEditControl;
  if (StringEquals(kind, "CHOICE")) return new ChoiceControl;
  if (StringEquals(kind, "SLIDER")) return new CSSliderControl;
  if (StringEquals(kind, "APPSLIDER")) return new AppSliderControl;
  if (StringEquals(kind, "VIEW")) return new CSViewPicker;
  return new CSMenuButtonControl;
}

}  // namespace

// The order of the three steps sets the priority. An id in the table beats the generic kind, so
// "VIEW_ZOOM" becomes a zoom button whatever kind its control states. INFLATE_RADIO is tested here
// and not in WidgetOfKind because its widget needs the control's index, and WidgetOfKind sees only
// the kind's text.
CSPanel* CreateControlWidget(AppControl& control) {
  CSPanel* widget = nullptr;
  for (const IdRule& r : kIdRules)
    if (StringEquals(control.id, r.id)) {
      widget = WidgetOfIdRule(r);
      break;
    }
  // The inflate panel's mode buttons stand for the control's index.
  if (!widget && StringEquals(control.genericControl, "INFLATE_RADIO")) widget = new CSInflateRadioControl(control.GetIndex());
  if (!widget) widget = WidgetOfKind(control.genericControl);
  // The widget receives the address of the caller's control, so the argument should be the lasting
  // control and not a temporary copy.
  widget->SetControl(&control);
  return widget;
}

// Returns the new child so that the caller can go on to adjust it, or null when there is no
// control, in which case the panel is left unchanged.
CSPanel* CSPanel::AddControlWidget(AppControl* c) {
  if (!c) {
    std::fprintf(stderr, "GUI: no control to make a widget of; the row is left out\n");
    return nullptr;
  }
  CSPanel* widget = CreateControlWidget(*c);
  AddChild(widget);
  return widget;
}

// Null means that no widget was added, either because the id is unknown or because there is no
// command table yet; both print the same message. Callers must test the result before using it.
CSPanel* CSPanel::AddControl(const std::string& id) {
  AppCommands* commands = GetAppCommands();
  AppControl* c = commands ? commands->Find(id) : nullptr;
  if (!c) {
    std::fprintf(stderr, "GUI: the command \"%s\" is not registered; its widget is left out\n", id.c_str());
    return nullptr;
  }
  return AddControlWidget(c);
}
