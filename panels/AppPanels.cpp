/*
 * Fills the dockable panels with widgets and lays out the strips that need an arrangement of their
 * own: frames, toolbar and status line. The constructors pass command ids to AddControl and add a
 * few widgets directly, in the order they are to follow each other. CreateDefaultPanel picks the
 * class for a panel name, binds the command of that name and only then fills the toolbar, whose
 * buttons come from the bound menu. The backdrop list hands mouse input on to its list object and
 * requests a redraw after each event. The status strip first chooses its two texts, then cuts them
 * to the measured width.
 */
#include "panels/AppPanels.h"

#include <algorithm>
#include <vector>

#include "platform/win32/Keys.h"
#include "app/AppServices.h"
#include "app//CScene.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CSContainer.h"
#include "gui/CSGreedyContainer.h"
#include "gui/CSGridContainer.h"
#include "gui/CSWindowsGUI.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "panels/AppCommands.h"
#include "panels/ButtonWidgets.h"
#include "panels/CircleColourSlider.h"
#include "panels/GroupsPanel.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "panels/PanelNeighbours.h"
#include "tools/CToolManager.h"

namespace {
void AddIds(CSPanel* panel, std::initializer_list<const char*> ids) {
  for (const char* id : ids) panel->AddControl(id);
}
CSGridContainer* AddGrid(CSPanel* panel, std::initializer_list<const char*> ids) {
  auto* grid = new CSGridContainer;
  panel->AddChild(grid);
  AddIds(grid, ids);
  return grid;
}
}  // namespace

// The bevel goes on after the base class has painted, so it lies over the panel's contents. A
// missing scene counts as nothing selected. Only the look changes here; no control is disabled.
void CSObjPanel::Paint() {
  CSDockablePanel::Paint();
  CScene* scene = GetScene();
  if (FrameRedrawsGui() && !IsHidden() && !(scene && scene->GetSelectedItem())) {
    const RECT r = GetScreenRect();
    GuiDraw::SkinBevel(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                       static_cast<float>(r.bottom - r.top), 9, 1, 32, style);
  }
}

// The calls are in the order of the rows: the multi-layer button is added directly between the
// name field and the image maps, so moving a call moves its row.
CSObjectPropertiesPanel::CSObjectPropertiesPanel() {
  AddControl("OBJECT_NAME");
  AddChild(new CSMultiLayerButton);
  AddIds(this, {"IMAGE_MAP_IMAGE_MAP", "IMAGE_MAP_SPECULAR_MAP", "IMAGE_MAP_VORLA_MAP", "IMAGE_MAP_BUMP_MAP",
                "IMAGE_MAP_AO", "IMAGE_MAP_SMOOTHNESS", "RESOLUTION"});
  AddGrid(this, {"LATHE_SYMMETRY", "FOG", "GLOW", "DOUBLE_SIDED", "CAP_ENDS", "ROUNDED_BEVEL", "CLOSED_LOOP",
                 "QUAD_CAP", "SKINNED", "FLAT_SHADED"});
  AddIds(this, {"OPF_WIDTH", "OPF_HEIGHT", "OPF_DEPTH", "OPF_BEVEL"});
}

// ALPHA_SLIDER is also listed by the extended colour panel, so a change to that command concerns
// both panels.
CSMaterialPanel::CSMaterialPanel() {
  AddIds(this, {"IMAGE_MAP_AMBIENT", "IMAGE_MAP_DIFFUSE", "IMAGE_MAP_SPECULAR", "ALPHA_SLIDER",
                "MAT_DIFFUSE_ROUGHNESS", "MAT_DIFFUSE_INTENSITY", "MAT_SPECULAR_SMOOTHNESS", "MAT_SPECULAR_INTENSITY",
                "MAT_CLEARCOAT_INTENSITY", "MAT_FRESNEL_INTENSITY", "MAT_FRESNEL_POWER", "MAT_EXPOSURE", "MAT_CONTRAST"});
}

CSLightingPanel::CSLightingPanel() {
  AddIds(this, {"RENDER_SHADOWS", "LIGHT_AMBIENT_INTENSITY", "LIGHT_DIFFUSE_INTENSITY", "LIGHT_SPECULAR_INTENSITY",
                "LIGHT_BACK_INTENSITY", "LIGHT_EXPOSURE", "LIGHT_CONTRAST", "LIGHT_KNEE", "LIGHT_SOURCE_X",
                "LIGHT_SOURCE_Y", "LIGHT_SOURCE_Z"});
}

CSCameraPanel::CSCameraPanel() {
  AddIds(this, {"CAM_DISTANCE", "CAM_FOV", "CAM_TILT", "CAM_DEPTH_NEAR", "CAM_DEPTH_FAR", "SHOW_CURVATURE",
                "SHOW_DEPTH", "SHOW_NORMAL"});
}

CSTexturePlacementPanel::CSTexturePlacementPanel() {
  AddIds(this, {"TEX_OFFSET_X", "TEX_OFFSET_Y", "TEX_ROTATION", "TEX_SCALE_U", "TEX_SCALE_V", "TEX_FLIP_U",
                "TEX_FLIP_V"});
}

// Both variants get the colour wheel; the early return leaves out the seven sliders of the
// extended one.
CSColourPanel::CSColourPanel(bool extended) {
  auto* wheel = new CSGreedyContainer;
  AddChild(wheel);
  wheel->AddChild(new CircleColourSlider);
  if (!extended) return;
  AddIds(this, {"SLIDER_R", "SLIDER_G", "SLIDER_B", "ALPHA_SLIDER", "SLIDER_H", "SLIDER_S", "SLIDER_L"});
}

CSBrushPanel::CSBrushPanel() {
  AddIds(this, {"BRUSH_SHAPE", "BRUSH_SIZE", "BRUSH_INTENSITY", "BRUSH_PINCH", "BRUSH_IMAGE"});
  AddGrid(this, {"MIRROR_SCULPT_BRUSHES", "AUTO_POLISH", "AUTO_DIVIDE"});
}

CSLayersPanel::CSLayersPanel() {
  AddChild(new CSMultiShowLayerButton);
  AddChild(new CSMultiHideLayerButton);
  AddChild(new CSMultiSelectLayerButton);
  AddChild(new CSLayerButton);
}

CSGroupsPanel::CSGroupsPanel() {
  AddControl("OBJECT_SEARCH");
  // Added after the search field, so that the group list takes the room left under it.
  auto* greedy = new CSGreedyContainer;
  greedy->marginLeft = greedy->marginTop = greedy->marginRight = greedy->marginBottom = 0.2f;
  AddChild(greedy);
  greedy->AddChild(new CSGroupDisplay);
}

// ---- backdrop list ----

bool CSBackdropDisplay::GetToolTip(POINT point, std::string& text) {
  return ToolTipOr(this, point, text, "The backdrop pictures: click one to pick it");
}

void CSBackdropDisplay::Paint() {
  const RECT r = GetScreenRect();
  GuiDraw::SkinFrame(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(r.right - r.left),
                     static_cast<float>(r.bottom - r.top), 1, 2, 16, 16, 4);
  // Rows is given the widget's height and returns positions counted from the widget's top. Half a
  // row height is added to reach the middle of the row, where its text is placed.
  for (const CBackdropListDisplay::SRow& row : list.Rows(static_cast<float>(r.bottom - r.top)))
    GuiDraw::PlainText(r.left + 4, static_cast<int>(r.top + row.y + CBackdropListDisplay::kRowHeight / 2),
                       row.colour, row.name);
}

void CSBackdropDisplay::OnLeftDragStart() {
  CSWindowsGUI* gui = GetWindowsGUI();
  // The list counts from its own top, so the screen position is reduced by the widget's top: a
  // press at y 130 in a list starting at 100 arrives as 30. Without a window GUI, Shift counts as
  // not held.
  list.ButtonDown(static_cast<float>(dragCurrent.y - GetScreenRect().top), gui && gui->IsKeyDown(VK_SHIFT));
  RequestRedraw(kRedrawGui);
}

void CSBackdropDisplay::OnLeftDrag() {
  // dragStep is a difference between positions, so unlike the press position it needs no
  // conversion to the widget's origin.
  list.DragBy(static_cast<float>(dragStep.y));
  RequestRedraw(kRedrawGui);
}

void CSBackdropDisplay::OnLeftDragEnd() {
  list.ButtonUp();
  RequestRedraw(kRedrawGui);
}

void CSBackdropDisplay::Wheel(float notches, POINT) {
  // The cast drops fractions toward zero: 1.7 notches scroll by 1, and 0.5 or -0.5 by 0.
  list.Wheel(static_cast<int>(notches));
  RequestRedraw(kRedrawGui);
}

CSBackdropPanel::CSBackdropPanel() {
  AddIds(this, {"LOAD_PERSP_BACKDROP", "BACKDROP_RESET", "BACKDROP_LOCATE", "LOCATE_FREE", "LOCATE_CENTRE",
                "LOCATE_LEFT", "LOCATE_RIGHT"});
  // The list takes the room its dock leaves under the buttons: in a short
  // dock it shows the rows that fit rather than nothing.
  auto* greedy = new CSGreedyContainer;
  AddChild(greedy);
  greedy->AddChild(new CSBackdropDisplay);
}

CSAnimPanel::CSAnimPanel() {
  // One button for each frame number from 0 to 99. Layout divides the strip by the children
  // actually present, so it does not depend on this count.
  for (int frame = 0; frame < 100; ++frame) AddChild(new CSFrameButton(frame));
  SetHidden(true);
}

// Only the offered width is used; the height is fixed at two rows. Detached frames are left out,
// and the others spread over the whole width.
void CSAnimPanel::Layout(CSSize available) {
  const int height = 2 * GetRowHeight();
  const int width = std::max(available.w, 1);
  std::vector<CSPanel*> frames;
  for (CSPanel* child : children)
    if (!child->IsDetached()) frames.push_back(child);
  const int count = static_cast<int>(frames.size());
  for (int i = 0; i < count; ++i) {
    // Each edge is computed from the full width rather than by adding up a rounded frame width, so
    // neighbours share an edge and the last one ends exactly at the strip's end. With width 1050
    // and 100 frames, the first spans 0 to 10, the second 10 to 21 and the last 1039 to 1050. With
    // no frames the loop does not run, so there is no division by zero.
    frames[i]->rect = {i * width / count, 0, (i + 1) * width / count, height};
    frames[i]->OnRectChanged();
  }
  rect = {rect.left, rect.top, rect.left + width, rect.top + height};
  OnRectChanged();
  LayoutHeaderButtons();
}

CSToolboxPanel::CSToolboxPanel(bool grid) {
  CSContainer* box = grid ? new CSGridContainer : new CSContainer;
  box->orientation = 1;
  AddChild(box);
  // The grid flag chooses the container and is also passed to the builder, so the two must agree.
  // Without a tool manager the box stays empty.
  if (CToolManager* tools = GetToolManager()) tools->BuildToolboxButtons(box, grid);
}

CSDebugPanel::CSDebugPanel() {
  AddGrid(this, {"SOLID_SLICE", "DELAUNAY", "EXTRUDE", "SMTHBNDS", "RLXBNDS", "CRVSLICE", "BNDEXP", "TEXSLICE",
                 "MSHSLICE", "TRIMBYCRV", "CRVSTROKE"});
  AddIds(this, {"FONT_SIZE", "ICON_SIZE"});
}

// ---- strips ----

CSToolbarPanel::CSToolbarPanel() {
  CreateHeaderButtons();
  // The row starts empty; CreateDefaultPanel fills it once the panel has its menu.
  row = new CSContainer;
  AddChild(row);
}

// The width only grows, to at least 256, while the height is set to exactly one row even if it was
// larger before. Layout may make it taller again.
void CSToolbarPanel::EnsureMinimumSize() {
  rect.right = std::max(rect.right, rect.left + 256);
  rect.bottom = rect.top + GetRowHeight();
}

// Works in passes: fields get a trial width, the row is stacked, the width the buttons leave is
// shared among the fields, and the row is stacked again and wrapped. With a width of zero or less
// the fields keep the trial width and nothing wraps.
void CSToolbarPanel::Layout(CSSize size) {
  // The buttons run left to right over the whole strip; fields and sliders,
  // which fill a column's width elsewhere, share what the buttons leave of
  // the strip here: three buttons' width each at most, two at least (below
  // that the strip wraps rather than squeeze them, and they keep three).
  row->orientation = 0;
  const int large = static_cast<int>(GetLargeButtonSize());
  std::vector<CSPanel*> fields;
  for (CSPanel* child : row->children) {
    // A width request of zero or less marks a field, a widget with no width of its own. The list
    // is collected anew on each call.
    if (child->GetSizeRequest().w <= 0) {
      child->rect.right = child->rect.left + 3 * large;
      fields.push_back(child);
    }
    // Shown again when the strip is wide enough; "-" entries stay hidden.
    child->SetHidden(child->GetControl() && child->GetControl()->id == "-");
  }
  const int line = std::max(large, GetRowHeight());
  // This pass must come before the sharing, which reads the button widths from the rectangles as
  // they stand after it.
  StackChildren(row, 1, line);
  if (size.w > 0 && !fields.empty()) {
    int buttons = 0, shownFields = 0;
    for (CSPanel* child : row->children) {
      if (child->IsDetached() || child->HasHiddenStyle()) continue;
      if (std::find(fields.begin(), fields.end(), child) != fields.end()) ++shownFields;
      else buttons += static_cast<int>(child->rect.right - child->rect.left);
    }
    // For a strip of 1000 with buttons taking 400 and two fields shown, the share is 300 each. It
    // turns negative when the buttons alone overrun the strip, which then counts as squeezed. With
    // no field shown the division is avoided.
    const int share = shownFields ? (size.w - buttons) / shownFields : 3 * large;
    // A field with a caption is never narrower than its caption and value
    // whole. Where the fields cannot keep to one row so, the strip wraps and
    // they take their whole width again.
    auto need = [](CSPanel* child) {
      auto* slider = dynamic_cast<CSSliderControl*>(child);
      return slider ? slider->GetWholeLabelWidth() : 0;
    };
    // One field that lacks room makes all of them squeezed. With large buttons of 40, a share of
    // 70 is below the minimum of 80, so each field goes back to 120 and the row wraps. A share of
    // 100 is kept, unless some caption needs more than 100.
    bool squeezed = share < 2 * large;
    for (CSPanel* child : fields) squeezed = squeezed || need(child) > std::min(share, 3 * large);
    for (CSPanel* child : fields) {
      const int field = squeezed ? 3 * large : std::min(share, 3 * large);
      // A caption wider than three buttons still gets its whole width: at a button size of 40, a
      // need of 150 gives 150, not 120.
      child->rect.right = child->rect.left + std::max(field, need(child));
    }
    // The new field widths shift everything after them, so the positions are computed again before
    // wrapping.
    StackChildren(row, 1, line);
  }
  // What does not fit the strip goes on in a second row, so that every
  // button stays in reach in a narrow window.
  if (size.w > 0) WrapIntoLines(row, 0, line, size.w);
  // The strip takes at least the offered height and grows when the wrapped row is taller: 40
  // offered and 80 needed gives 80.
  rect.bottom = rect.top + std::max<int>(size.h, row->rect.bottom);
  OnRectChanged();
  LayoutHeaderButtons();
}


CSStatusPanel::CSStatusPanel() {
  CreateHeaderButtons();
  SetHidden(true);
}

int CSStatusPanel::GetMinExtent(int axis) {
  if (axis != 1) return CSDockablePanel::GetMinExtent(axis);
  // The letters of a line of GUI text, descenders included, reach beyond
  // its line height by up to a third of it.
  const int text = (GuiDraw::GetTextHeight() * 4 + 2) / 3;
  return std::max(GetRowHeight(), text);
}

void CSStatusPanel::EnsureMinimumSize() {
  rect.right = std::max(rect.right, rect.left + 256);
  // Uses GetMinExtent rather than the bare row height, so that descenders still fit when the text
  // is taller than a row.
  rect.bottom = rect.top + GetMinExtent(1);
}

std::string EllipsizeToWidth(const std::string& text, int width,
                             const std::function<int(const std::string&)>& measure) {
  if (measure(text) <= width) return text;
  // Widths grow with the length: the longest start that fits, by halving.
  size_t lo = 0, hi = text.size();
  // The answer stays between lo and hi. Rounding mid up is what ends the loop: with lo 0 and hi 1,
  // rounding down would try 0 again and again. For ten characters of width 10 each, dots of 30 in
  // total and a width of 70, it tries 5, 2, 3 and 4 and keeps four characters.
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (measure(text.substr(0, mid) + "...") <= width) lo = mid;
    else hi = mid - 1;
  }
  // When no character fits, the dots stand alone if they have room; otherwise the result is empty.
  if (lo == 0 && measure("...") > width) return std::string();
  return text.substr(0, lo) + "...";
}

// The right text is fitted first and may use the whole strip; the left text gets what remains.
// Between 39 and 500 with a right text 100 wide, rightX is 400 and the left text has 400 - 8 - 39
// = 353.
SStatusTexts LayoutStatusTexts(int left, int right, const std::string& leftText, const std::string& rightText,
                               const std::function<int(const std::string&)>& measure) {
  constexpr int kGap = 8;
  SStatusTexts out;
  // A strip whose edges have crossed counts as width 0.
  const int width = std::max(0, right - left);
  out.right = EllipsizeToWidth(rightText, width, measure);
  const int rightWidth = measure(out.right);
  out.rightX = right - rightWidth;
  // An empty right text, also one cut down to nothing, needs no gap, so the left text has the full
  // width. When the right text fills the strip, room drops below zero and the left text is left
  // out.
  const int room = out.right.empty() ? width : out.rightX - kGap - left;
  out.left = room > 0 ? EllipsizeToWidth(leftText, room, measure) : std::string();
  return out;
}

void CSStatusPanel::DrawBackground() {
  std::string leftText, rightText;
  if (GetToolManager()) FormatMouseHint(leftText, rightText);
  // A passing note (such as why a key did nothing) goes first; a lasting
  // note of the program's own (such as where an autosave lies) takes the
  // place of the tool's hints, with the whole strip for it.
  if (const std::string note = AppService::CurrentStatusNote(); !note.empty()) {
    // Only the left text is replaced, so the mouse-button hints on the right stay visible beside a
    // passing note.
    leftText = note;
  } else if (!AppService::StatusNote().empty()) {
    leftText = AppService::StatusNote();
    rightText.clear();
  }
  // Has to come before the texts, which would otherwise be painted over. CSPanel's version is
  // called directly, bypassing CSDockablePanel.
  CSPanel::DrawBackground();
  const RECT r = GetScreenRect();
  const int left = r.left + 39, right = r.right - 56;
  // A line of text is drawn about its middle: the middle of the strip.
  const int y = (r.top + r.bottom) / 2;
  // Measured with the same text style that draws them.
  const SStatusTexts texts =
      LayoutStatusTexts(left, right, leftText, rightText, [](const std::string& t) { return GuiDraw::MeasureText(t); });
  GuiDraw::Text(left, y, 0xB0000000, texts.left);
  GuiDraw::Text(texts.rightX, y, 0xB0000000, texts.right);
}

// ---- the default set ----

CSPanel* CreateDefaultPanel(const std::string& name, int argument) {
  CSPanel* panel = nullptr;
  // The argument matters to some names only: nonzero selects the grid toolbox or the extended
  // colour panel, and an empty name needs exactly 1 to give the menu strip.
  if (name == "PANEL_TOOLBOX_A" || name == "PANEL_TOOLBOX_B") panel = new CSToolboxPanel(argument != 0);
  else if (name == "PANEL_OBJECT_PROPERTIES") panel = new CSObjectPropertiesPanel;
  else if (name == "PANEL_MATERIAL") panel = new CSMaterialPanel;
  else if (name == "PANEL_LIGHTING") panel = new CSLightingPanel;
  else if (name == "PANEL_CAMERA") panel = new CSCameraPanel;
  else if (name == "PANEL_TEXTURE_PLACEMENT") panel = new CSTexturePlacementPanel;
  else if (name == "PANEL_COLOUR" || name == "PANEL_COLOUR_EXTENDED") panel = new CSColourPanel(argument != 0);
  else if (name == "PANEL_BRUSH") panel = new CSBrushPanel;
  else if (name == "PANEL_DEBUG") panel = new CSDebugPanel;
  else if (name == "PANEL_LAYERS") panel = new CSLayersPanel;
  else if (name == "PANEL_GROUPS") panel = new CSGroupsPanel;
  else if (name == "PANEL_STATUS") panel = new CSStatusPanel;
  else if (name == "PANEL_TOOLBAR") panel = new CSToolbarPanel;
  else if (name == "PANEL_BACKDROP") panel = new CSBackdropPanel;
  else if (name == "PANEL_ANIM") panel = new CSAnimPanel;
  else if (name.empty() && argument == 1) panel = new CSMenuPanel(true);
  // Unknown names end here, as does an empty name with another argument; no panel has been created
  // by then.
  if (!panel) return nullptr;
  AppCommands* commands = GetAppCommands();
  // Binding comes before filling, since the toolbar code below reads its menu from the control.
  // Without a registry a named panel is bound to null.
  if (!name.empty()) panel->SetControl(commands ? commands->Find(name) : nullptr);
  if (auto* toolbar = dynamic_cast<CSToolbarPanel*>(panel)) {
    // The row is emptied before it is filled. If the bound command is not a menu, or there is
    // none, the toolbar stays without buttons.
    toolbar->row->DeleteChildren();
    if (AppMenu* menu = panel->GetControl() ? panel->GetControl()->AsMenu() : nullptr) LayoutMenuRows(menu, toolbar->row);
  } else if (auto* menuPanel = dynamic_cast<CSMenuPanel*>(panel)) {
    menuPanel->Rebuild();
  }
  return panel;
}
