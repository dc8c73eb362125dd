#include "panels/EditControls.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>

#include "gui/CGuiManager.h"
#include "gui/CSObjectFloatVarSlider.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "gui/UIDocking.h"
#include "panels/AppCommands.h"
#include "panels/ButtonWidgets.h"
#include "panels/CommandHandlers.h"
#include "panels/CSDockablePanel.h"
#include "panels/MenuButtons.h"
#include "panels/PanelNeighbours.h"

// ---- number texts ----

namespace {
constexpr size_t kMaxNumberText = 64;

// The text after leading blanks, or none for an overlong text.
std::optional<std::string_view> NumberStart(const std::string& text) {
  if (text.size() > kMaxNumberText) return std::nullopt;
  std::string_view s(text);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  return s;
}
}  // namespace

std::string FormatFieldFloat(float value) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value), std::chars_format::general, 6);
  return std::string(buffer, r.ptr);
}

std::string FormatFieldInt(int32_t value) { return std::to_string(value); }

std::optional<float> ParseFieldFloat(const std::string& text) {
  auto start = NumberStart(text);
  if (!start) return std::nullopt;
  std::string_view s = *start;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // Only digits and a point start a number here: no "inf", "nan" or hex.
  if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.')) return std::nullopt;
  double value = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
  if (r.ec == std::errc::invalid_argument) return std::nullopt;
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the exponent's sign says which.
    const std::string_view used(s.data(), static_cast<size_t>(r.ptr - s.data()));
    const size_t e = used.find_first_of("eE");
    const bool tiny = e != std::string_view::npos && e + 1 < used.size() && used[e + 1] == '-';
    value = tiny ? 0.0 : DBL_MAX;
  }
  value = std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
  return static_cast<float>(negative ? -value : value);
}

std::optional<int32_t> ParseFieldInt(const std::string& text) {
  auto start = NumberStart(text);
  if (!start) return std::nullopt;
  std::string_view s = *start;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.front()))) return std::nullopt;
  int64_t value = 0;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    value = std::min<int64_t>(value * 10 + (c - '0'), int64_t{1} << 40);
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// ---- edit fields ----

namespace {
// A committed value that differs from the one shown, of a control whose
// value belongs to the selected items, saves them for undo first.
void SaveItemsBeforeEdit(AppControl* control, bool changes) {
  if (control && changes && control->EditsSelectedItems()) SaveSelectionUndo(control->GetDisplayName());
}
}  // namespace

CSEditTextControl::~CSEditTextControl() {
  if (CModalMgr* modal = GetModalMgr())
    modal->ForgetOwner(this);
}

int CSEditTextControl::GetMinExtent(int axis) {
  return axis == 1 ? GuiDraw::GetTextHeight() : static_cast<int>(GetLargeButtonSize());
}

void CSEditTextControl::OnClick() {
  if (control && !control->IsEnabled()) return;
  if (CModalMgr* modal = GetModalMgr()) modal->BeginTextEntry(this);
}

namespace {
// A texture slot's name, shortened to the room beside its picker.
class CSSlotLabel : public CSStaticTextPanel {
 public:
  using CSStaticTextPanel::CSStaticTextPanel;
  // The line stands in the middle of its row, so that no letter reaches
  // into the row below.
  void Paint() override {
    const RECT r = GetScreenRect();
    GuiDraw::Text(r.left + 5, (r.top + r.bottom) / 2, GuiDraw::GetSkinColour(8),
                  UI::FitCaption(this, text, static_cast<int>(r.right - r.left) - 8));
  }
};

// The width of a field's value box beside its caption in a menu's list.
int ValueBoxWidth() { return 2 * static_cast<int>(GetLargeButtonSize()); }

// A row of typed fields (the axes of a move or a turn, then their units):
// as wide as its widgets side by side, so that its panel makes room for
// all of them.
class CSFieldRow : public CSContainer {
 public:
  CSFieldRow() { orientation = 0; }
  int GetMinExtent(int axis) override { return axis == 0 ? Width() : CSContainer::GetMinExtent(axis); }
  int GetNaturalExtent(int axis) override { return axis == 0 ? Width() : CSContainer::GetNaturalExtent(axis); }

 private:
  int Width() {
    int width = 0;
    for (CSPanel* child : children)
      if (!child->IsDetached() && !child->HasHiddenStyle()) width += child->GetNaturalExtent(0);
    return width;
  }
};

// Each field of such a row leads with the last word of its caption, so
// that X, Y and Z read apart.
bool InFieldRow(CSPanel* widget) { return widget && dynamic_cast<CSFieldRow*>(widget->GetParent()); }
std::string FieldRowCaption(const std::string& caption) { return caption.substr(caption.find_last_of(' ') + 1); }
}  // namespace

int CSEditTextControl::GetNaturalExtent(int axis) {
  if (axis == 0 && InMenuList(this)) return GuiDraw::MeasureText(GetCaption()) + ValueBoxWidth() + 12;
  if (axis == 0 && InFieldRow(this)) return GuiDraw::MeasureText(FieldRowCaption(GetCaption())) + ValueBoxWidth() + 12;
  return CSBaseButtonControl::GetNaturalExtent(axis);
}

void CSEditTextControl::Layout(CSSize available) {
  if (InMenuList(this)) {
    LayoutMenuListRow(this, available);
  } else if (InFieldRow(this)) {
    rect = {0, 0, GetNaturalExtent(0), GuiDraw::GetTextHeight()};
    OnRectChanged();
  } else {
    CSBaseButtonControl::Layout(available);
  }
}

void CSEditTextControl::Paint() {
  CModalMgr* modal = GetModalMgr();
  const bool editing = modal && modal->GetOwner() == static_cast<IModalTextOwner*>(this);
  const std::string text = editing ? modal->GetText() + "|" : GetText();
  RECT r = GetScreenRect();
  const bool inRow = InFieldRow(this);
  if (InMenuList(this) || inRow) {
    const int box = std::min(ValueBoxWidth(), static_cast<int>(r.right - r.left) / 2);
    const int x = r.left + 4;
    const std::string caption = inRow ? FieldRowCaption(GetCaption()) : GetCaption();
    DrawCaption(x, (r.top + r.bottom) / 2, UI::FitCaption(this, caption, r.right - box - x - 4));
    r.left = r.right - box;
  }
  const int w = r.right - r.left, h = r.bottom - r.top;
  GetGuiSkin().DrawLabelBox(text.c_str(), r.left + 2.0f, static_cast<float>(r.top), w - 4.0f, static_cast<float>(h));
  // A field alone in its place, while empty, says what it is for, dimmed.
  if (text.empty() && !inRow && !InMenuList(this)) {
    const std::string caption = UI::FitCaption(this, GetCaption(), w - 8);
    if (!caption.empty()) GuiDraw::Text(r.left + 4, (r.top + r.bottom) / 2, 0x80A0A0A0, caption);
  }
}

std::string CSStringEditControl::GetText() {
  std::string value;
  if (control) control->StringValue(value, true);
  return value;
}

std::string CSStringEditControl::GetEditText() {
  if (dynamic_cast<ObjectNameCtrl*>(control)) return ObjectNameCtrl::EditedName();
  return GetText();
}

void CSStringEditControl::SetText(const std::string& text) {
  if (!control) return;
  if (text.size() > kMaxLength) {
    std::fprintf(stderr, "GUI: a text of %zu characters is longer than %zu; it is not taken\n", text.size(), kMaxLength);
    return;
  }
  std::string value = text;
  SaveItemsBeforeEdit(control, value != GetEditText());
  control->StringValue(value, false);
}

std::string CSNumberEditControl::GetText() {
  float value = 0.0f;
  if (control) control->FloatValue(value, true);
  return FormatFieldFloat(value);
}

void CSNumberEditControl::SetText(const std::string& text) {
  if (!control) return;
  std::optional<float> value = ParseFieldFloat(text);
  if (!value) return;
  float current = 0.0f;
  control->FloatValue(current, true);
  SaveItemsBeforeEdit(control, *value != current);
  control->FloatValue(*value, false);
}

std::string CSIntegerEditControl::GetText() {
  int32_t value = 0;
  if (control) control->IntValue(value, true);
  return FormatFieldInt(value);
}

void CSIntegerEditControl::SetText(const std::string& text) {
  if (!control) return;
  std::optional<int32_t> value = ParseFieldInt(text);
  if (!value) return;
  int32_t current = 0;
  control->IntValue(current, true);
  SaveItemsBeforeEdit(control, *value != current);
  control->IntValue(*value, false);
}

// ---- texture slot ----

namespace {
std::string TextureLayerName(int layer) { return PanelNeighbours::TextureLayerName(layer); }
}  // namespace

ImageMapControl::ImageMapControl(int layer, const char* extraId, int sliderParameter) {
  label = new CSSlotLabel(TextureLayerName(layer));
  AddChild(label);
  picker = layer < kBrushImageLayer ? new CSMultiImageMapButton(layer) : new CSMultiToolImageButton;
  AddChild(picker);
  if (extraId) extraWidget = AddControl(extraId);
  if (sliderParameter >= 0) {
    slider = new CSObjectFloatVarSlider(sliderParameter);
    AddChild(slider);
  }
}

void ImageMapControl::Layout(CSSize available) {
  const float s1 = GetLargeButtonSize();
  const int W = available.w;
  rect = {0, 0, W, static_cast<int>(s1)};
  OnRectChanged();
  auto place = [](CSPanel* p, int l, int t, int r, int b) {
    p->rect = {l, t, r, b};
    p->OnRectChanged();
  };
  place(picker, 3, 3, static_cast<int>(s1 - 1), static_cast<int>(s1 - 1));
  float d = s1;
  if (extraWidget) {
    place(extraWidget, static_cast<int>(s1 + 3), 3, static_cast<int>(1.5f * s1 - 1), static_cast<int>(s1 - 1));
    d = 1.5f * s1;
  }
  const int right = static_cast<int>(std::max(s1, W - d) + d - 1);
  place(label, static_cast<int>(d + 1), 0, right, static_cast<int>(s1 / 2));
  if (slider) place(slider, static_cast<int>(d + 1), static_cast<int>(s1 / 2), right, static_cast<int>(s1));
}

// ---- composite blocks ----

namespace {
// The name a row of fields leads with: what its X, Y and Z are of.
class CSRowLabel : public CSStaticTextPanel {
 public:
  using CSStaticTextPanel::CSStaticTextPanel;
  int GetNaturalExtent(int axis) override {
    return axis == 0 ? GuiDraw::MeasureText(text) + 8 : GuiDraw::GetTextHeight();
  }
  int GetMinExtent(int axis) override { return GetNaturalExtent(axis); }
  void Layout(CSSize) override {
    rect = {0, 0, GetNaturalExtent(0), GetNaturalExtent(1)};
    OnRectChanged();
  }
  void Paint() override {
    const RECT r = GetScreenRect();
    GuiDraw::Text(r.left + 4, (r.top + r.bottom) / 2, GuiDraw::GetSkinColour(8), text);
  }
};

// A row led by the name of the command `block` (the move or the turn).
CSContainer* AddRow(CSPanel* parent, const char* block, std::initializer_list<const char*> ids) {
  auto* row = new CSFieldRow;
  parent->AddChild(row);
  AppControl* named = GetAppCommands() ? GetAppCommands()->Find(block) : nullptr;
  if (named && !named->GetDisplayName().empty()) row->AddChild(new CSRowLabel(named->GetDisplayName()));
  for (const char* id : ids) row->AddControl(id);
  return row;
}
}  // namespace

TranslationControl::TranslationControl() {
  AddRow(this, "TRANSLATION_CONTROL", {"TRANSLATION_X", "TRANSLATION_Y", "TRANSLATION_Z", "TRANSLATION_UNITS"});
  AddControl("DO_TRANSFORM");
}

RotationControl::RotationControl() {
  AddRow(this, "ROTATION_CONTROL", {"ROTATION_X", "ROTATION_Y", "ROTATION_Z", "ROTATION_UNITS"});
  AddControl("ROTATION_CENTRE");
  AddControl("DO_ROTATION");
}

ActionControl::ActionControl() {
  const bool proxy = PanelNeighbours::SelectedAction() != nullptr && PanelNeighbours::SelectedActionIsProxy();
  AddControl(proxy ? "ACTION_PROXY_CHOICE" : "ACTION_CHOICE");
  PanelNeighbours::BuildActionPanelRows(this);
}

// ---- panel chooser ----

namespace {
bool IsTabPanel(CSPanel* panel) {
  CSDockablePanel* d = panel ? panel->AsDockablePanel() : nullptr;
  return d && d->placement.panel == d && !d->AsMenuPanel();
}
}  // namespace

AutoPanelChooser::AutoPanelChooser() {
  CPanelTable* table = GetPanelTable();
  if (!table) return;
  for (int i = 0; i < table->count; ++i) {
    CSPanel* panel = table->panels[i];
    if (!panel || !panel->GetControl()) continue;
    // The toolboxes and the animation strip are not offered: they are
    // known by their ids, so that their names can read well.
    // The main menu is not offered either: hidden, nothing would bring it back.
    const std::string& id = panel->GetControl()->id;
    if (id == "PANEL_TOOLBOX_A" || id == "PANEL_TOOLBOX_B" || id == "PANEL_ANIM" || id == "MENU_MAIN") continue;
    AddChild(new CSNamedButtonControl(panel->GetCaption(), panel->GetControl()->id, TogglePanel));
  }
}

void TogglePanel(const std::string& id) {
  CGuiManager* manager = GetGuiManager();
  if (!manager) return;
  for (int i = 0; i < manager->panelTable.count; ++i) {
    CSPanel* panel = manager->panelTable.panels[i];
    if (!panel || !panel->GetControl() || panel->GetControl()->id != id) continue;
    if (!IsTabPanel(panel) || panel == manager->statusPanel || panel == manager->toolbarPanel ||
        panel == manager->topMenuPanel) {
      // The strips are no tabs: they are shown and hidden where they are.
      RunBusLine("!GUIManager:HidePanel:" + std::to_string(i) + (panel->IsHidden() ? ",0" : ",1"));
      continue;
    }
    // A shown tab, one behind another in its dock among them, is hidden as
    // the Window menu hides it: out of its dock, its place kept.
    if (!manager->panelTable.IsPanelHidden(i)) {
      manager->ShowTablePanel(panel, false);
      continue;
    }
    CSDockablePanel* d = panel->AsDockablePanel();
    d->SetHidden(false);
    manager->DockPanel(d, kLocationRight, 0, 0);
  }
}
