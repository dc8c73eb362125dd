/*
 * Runs and draws the small buttons of panels and menus. A press sets the pressed flag, a drag
 * keeps it in step with the pointer, and a release over the button records it in LastClickedButton
 * and then calls OnClick. Colour, frame, layer and tool buttons act by sending a text line to the
 * message router, while check buttons work on their bound control, named buttons call a callback
 * and the hide button changes panels directly. Layout, size and paint code share the InMenuList
 * test, so a widget measured as a menu row is also painted as one. Buttons without an icon get a
 * label cut from the control's id and fitted to the square.
 */
#include "panels/ButtonWidgets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CEditItem.h"
#include "exchange/CMisc.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSContainer.h"
#include "gui/CSGridContainer.h"
#include "gui/CSWindowsGUI.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "gui/IconAtlas.h"
#include "gui/TextStyle.h"
#include "gui/UIDocking.h"
#include "panels/AppCommands.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "panels/PanelNeighbours.h"
#include "platform/mfc/CColorDialog.h"
#include "render/CEditor.h"
#include "tools/CImagePaintBox.h"
#include "tools/CSView.h"

// Set just before OnClick runs, so that a click handler can already ask for the view its own
// button stands in. It does not own the button; the button's destructor resets it.
CSBaseButtonControl* LastClickedButton = nullptr;

void RunBusLine(const std::string& line) {
  // Without a router the line is dropped silently, and the caller gets no sign of it.
  if (CSMessageRouter* router = GetMessageRouter()) router->Execute(line);
}

bool AcceptItemName(const std::string& name, const std::string& oldName) {
  // Spaces and tabs count as blanks here, so " \t" is refused while " a" passes with its leading
  // space kept.
  if (name.find_first_not_of(" \t") != std::string::npos) return true;
  AppService::ShowStatusNote("An object needs a name: it keeps the name \"" + oldName + "\".");
  return false;
}

CSMessageListener* LastClickedButtonView() {
  return LastClickedButton ? FindParentView(LastClickedButton) : nullptr;
}

// Cuts an id at its underscores. One piece is broken after 6 letters ("SUBDIVIDE" gives "SUBDIV"
// and "IDE"); of several pieces the first two give a line each ("EVP_FRONT" gives "EVP" and
// "FRONT") and later ones are left out. An empty id, or one of underscores alone, gives no lines.
std::vector<std::string> SplitButtonLabel(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  // The added underscore ends the last piece, which would otherwise never be pushed.
  for (char c : text + "_") {
    if (c != '_') {
      piece += c;
    } else if (!piece.empty()) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  std::vector<std::string> lines;
  if (pieces.size() == 1) {
    lines.push_back(pieces[0].substr(0, 6));
    if (pieces[0].size() >= 7) lines.push_back(pieces[0].substr(6, 6));
  } else if (pieces.size() >= 2) {
    lines.push_back(pieces[0].substr(0, 6));
    lines.push_back(pieces[1].substr(0, 6));
  }
  return lines;
}

// ---- base button ----

CSBaseButtonControl::~CSBaseButtonControl() {
  // These are plain pointers held outside the button, so each one that still points here is
  // cleared before the object goes. The manager may already be gone at shutdown, hence the test.
  if (LastClickedButton == this) LastClickedButton = nullptr;
  if (CGuiManager* manager = GetGuiManager()) {
    if (manager->dragControl == this) manager->dragControl = nullptr;
    if (manager->openList == this) manager->openList = nullptr;
  }
}

int CSBaseButtonControl::GetNaturalExtent(int axis) {
  const int large = static_cast<int>(GetLargeButtonSize());
  if (axis == 1) return large;
  // The width is the caption plus one square for the icon: a 50 pixel caption with a 32 pixel
  // square asks for 82.
  return GuiDraw::MeasureText(GetCaption()) + large;
}

void CSBaseButtonControl::Wheel(float notches, POINT) {
  // Walks outwards and stops at the first scroller found, so of nested scrolling panels the inner
  // one moves. With none around the button the wheel does nothing.
  for (CSPanel* p = parent; p; p = p->GetParent())
    if (auto* scroller = dynamic_cast<CWheelScroller*>(p)) {
      scroller->WheelScroll(notches);
      return;
    }
}

void CSBaseButtonControl::PressStep() {
  pressed = true;
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("ButtonDragStart");
}

void CSBaseButtonControl::OnLeftDragStart() { PressStep(); }

void CSBaseButtonControl::OnLeftDrag() {
  // The button pops up when the pointer leaves it and goes down again when it returns, which shows
  // whether a release would count as a click.
  pressed = HitTestIfActive(dragCurrent);
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("ButtonDragUpdate");
}

void CSBaseButtonControl::OnLeftDragEnd() {
  pressed = false;
  if (HitTestIfActive(dragCurrent)) {
    // Recorded before the click runs, because the handler may look up the view through
    // LastClickedButtonView.
    LastClickedButton = this;
    OnClick();
  }
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("ButtonDragFinish");
}

namespace {
RECT Shrink(const RECT& r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }
// Behind the name of a toggle without an icon while it is on, and off.
constexpr DWORD kToggleOnPlate = 0xFFB85A00;
constexpr DWORD kToggleOffWell = 0xFF262626;
}  // namespace

void CSBaseButtonControl::DrawCaption(int x, int y, const std::string& text) {
  // Over a view's picture a title keeps a dark rim, so that it reads over
  // white as well as over black.
  if (FindParentView(this)) {
    // The text is drawn once in dark at each of these offsets, and the coloured text then goes on
    // top, leaving a rim one pixel wide.
    static const int kRim[][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {1, 1}};
    for (const auto& d : kRim) GuiDraw::Text(x + d[0], y + d[1], 0xC0000000, text);
  }
  GuiDraw::Text(x, y, GuiDraw::GetSkinColour(8), text);
}

void CSBaseButtonControl::DrawBackground() {
  const RECT r = GetScreenRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (control) {
    // Current wins over selected: a control that is both gets the orange frame, not the plain dark
    // plate.
    if (control->IsCurrent()) {
      GuiDraw::FilledRect(r, 0x44FFAA00);
      GuiDraw::FilledRect(Shrink(r, 2), 0x44000000);
    } else if (control->IsSelected()) {
      GuiDraw::FilledRect(r, 0x44000000);
    }
  }
  CGuiWorkspace* workspace = GetGuiWorkspace();
  if (workspace && workspace->hoverControl == this) {
    GuiDraw::FilledRect(r, 0x22FFAA00);
    GuiDraw::FilledRect(Shrink(r, 2), 0x22000000);
  }
  if (!children.empty() && !children[0]->IsHidden())
    GuiDraw::SkinBevel(static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(w),
                       static_cast<float>(h), 1, 1, 32, style);
  int icon = GetIconIndex();
  const std::string caption = GetCaption();
  if (pressed) DrawPanelHighlight(r);
  // The icon square shrinks to the smaller side of the button, so it never spills out of a flat or
  // narrow one.
  const float side = std::min({GetLargeButtonSize(), static_cast<float>(w), static_cast<float>(h)});
  // A caption is drawn once there is more than half a square of room beside the icon. With a side
  // of 32, a button 49 pixels wide shows its caption and one of 48 does not.
  const bool wide = static_cast<double>(r.right) > r.left + side + 0.5 * static_cast<double>(side);
  GuiDraw::SetSkinColour(GetIconColour());
  if (control && control->IsCheckable()) {
    const bool checked = control->IsChecked();
    // A wide checkable button shows a box icon, 8 for on and 7 for off, in place of its own. A
    // narrow one keeps its own icon and shows its state by colour: skin colour 26 while off, a
    // darkened plate while on.
    if (wide) {
      icon = checked ? 8 : 7;
    } else if (!checked) {
      GuiDraw::SetSkinColour(26);
    } else {
      GuiDraw::FilledRect(Shrink(r, 1), 0x44000000);
    }
  }
  if (icon > 0) GuiDraw::Icon(icon, static_cast<float>(r.left), static_cast<float>(r.top), side, side);
  const int textLeft = static_cast<int>(r.left + side);
  const int y = (r.top + r.bottom) / 2;
  if (wide) {
    // A menu in a list says that it opens more; a strip's titles do not,
    // however many rows the strip wraps into.
    bool opensMore = false;
    if (control && control->AsMenu() && parent) {
      const RECT pr = parent->GetScreenRect();
      const CSContainer* list = parent->AsContainer();
      // A container parent tells by its orientation, where 0 is a strip. Any other parent counts
      // as a strip when it is no taller than one icon square.
      opensMore = !(list ? list->orientation == 0 : pr.bottom - pr.top <= side + 0.01f);
    }
    // The caption gives up 16 pixels on the right to the "..." mark, or 2 pixels as a plain margin
    // when there is no mark.
    const int room = r.right - (opensMore ? 16 : 2) - textLeft;
    const std::string shown = UI::FitCaption(this, caption, room);
    if (!shown.empty()) DrawCaption(textLeft, y, shown);
    if (opensMore) GuiDraw::Text(r.right - 16, y, GuiDraw::GetSkinColour(8), "...");
  } else if (icon <= 0 && control) {
    DrawShortLabel(r, control);
  }
}

bool ToolTipOr(CSPanel* widget, POINT point, std::string& text, const std::string& own) {
  // The qualified call skips the widget's own override. The GetToolTip overrides here call this
  // function, so a virtual call would come straight back and recurse without end.
  if (!widget->CSPanel::GetToolTip(point, text)) return false;
  if (text.empty()) text = own;
  return true;
}

namespace {
// Whether an id is one word: its label's second line goes on with the first.
bool IsOneWord(const std::string& id) {
  // Underscores at either end are ignored: "_MOVE_" is one word, "MOVE_ALL" is two, and an id of
  // underscores alone is none.
  const size_t start = id.find_first_not_of('_');
  if (start == std::string::npos) return false;
  const size_t gap = id.find('_', start);
  return gap == std::string::npos || id.find_first_not_of('_', gap) == std::string::npos;
}
}  // namespace

std::vector<std::string> FitShortLabel(const std::string& id, int firstWidth, int secondWidth,
                                       const std::function<int(const std::string&)>& measure) {
  const std::vector<std::string> lines = SplitButtonLabel(id);
  if (lines.empty()) return {};
  std::string first = lines[0];
  std::string rest = lines.size() > 1 ? lines[1] : std::string();
  // Letters that the first line cannot hold go to the start of the second:
  // the label reads on in order, and only its end can be lost.
  bool dropped = false;
  if (measure(first) > firstWidth) {
    // Starts at one letter, so the first line keeps a letter even where the width cannot hold it.
    size_t n = 1;
    while (n < first.size() && measure(first.substr(0, n + 1)) <= firstWidth) ++n;
    if (IsOneWord(id)) {
      rest = first.substr(n) + rest;
    } else {
      // With two words the overflow of the first takes over the second line, since joining it to
      // another word would read wrongly. The second word is lost, so the line must end in "..."
      // even if the overflow itself would fit: "SELECT_ALL" can become "SELE" and "CT...".
      dropped = !rest.empty();
      rest = first.substr(n);
    }
    first.resize(n);
  }
  std::vector<std::string> out{first};
  if (rest.empty()) return out;
  if (!dropped && measure(rest) <= secondWidth) {
    out.push_back(rest);
    return out;
  }
  // Shortens until the text and its dots fit together. At zero letters the dots stand alone,
  // whatever their width.
  size_t n = rest.size();
  while (n > 0 && measure(rest.substr(0, n) + "...") > secondWidth) --n;
  out.push_back(rest.substr(0, n) + "...");
  return out;
}

void DrawShortLabel(const RECT& r, AppControl* control) {
  DrawRectOutline(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, 0x44000000);
  std::string whole;
  // The unshortened label joined into one string. Comparing the fitted lines with it shows whether
  // letters were lost, wherever the break falls.
  for (const std::string& line : SplitButtonLabel(control->id)) whole += line;
  const CTextStyle labelStyle(1, -1.0f);
  const auto measure = [&](const std::string& text) {
    // Rounded up, so that a fraction of a pixel counts against the fit.
    return static_cast<int>(std::ceil(MeasureText(text.c_str(), labelStyle)));
  };
  // The second line stands 4 pixels in, unless that costs it letters; both
  // keep 2 pixels from the right.
  std::vector<std::string> lines;
  int indent = 4;
  // Tries an indent of 4, then 0. If neither shows the whole label, the loop leaves with -4 and
  // the lines fitted for 0, which is why the indent is raised to 0 afterwards.
  for (; indent >= 0; indent -= 4) {
    lines = FitShortLabel(control->id, r.right - 2 - r.left, r.right - 2 - (r.left + indent), measure);
    std::string shown;
    for (const std::string& line : lines) shown += line;
    if (shown == whole) break;
  }
  indent = std::max(indent, 0);
  const int y = (r.top + r.bottom) / 2;
  for (size_t i = 0; i < lines.size(); ++i) {
    const int x = r.left + (i == 0 ? 0 : indent);
    DrawStyledText(lines[i].c_str(), static_cast<float>(x), static_cast<float>(y + 8 * static_cast<int>(i)),
                   labelStyle);
  }
}

// ---- check button ----

// Option and property toggles hold no bool value of their own: they are
// read through their check mark and toggled by running them.
bool CSCheckButtonControl::ReadValue() {
  if (!control) return false;
  if (control->IsCheckable()) return control->IsChecked();
  bool value = false;
  // The second argument picks the direction: true reads the control's value into `value`, false,
  // as in OnClick, writes it. The preset false is what shows if the control fills in nothing.
  control->BoolValue(value, true);
  return value;
}

void CSCheckButtonControl::Paint() {
  const RECT r = GetScreenRect();
  const int h = r.bottom - r.top;
  // Narrower than twice its height counts as a cell: at a height of 24, 47 pixels is a cell and 48
  // is a row.
  const bool value = ReadValue();
  // A square cell of a grid shows the icon alone, lit while on.
  if (r.right - r.left < 2 * h) {
    if (control && control->iconIndex <= 0) {
      // No icon: its short name on a lit plate while on, in a dark well
      // while off.
      GuiDraw::FilledRect(Shrink(r, 1), value ? kToggleOnPlate : kToggleOffWell);
      GuiDraw::SetSkinColour(8);
      DrawShortLabel(r, control);
      return;
    }
    DrawPanelIcon(r, GetIconIndex(), value);
    return;
  }
  // A row of a menu: the box, the entry's own icon when it has one, and its caption.
  int x = r.left;
  DrawPanelIcon(RECT{x, r.top, x + h, r.bottom}, value ? 8 : 7, false);
  x += h;
  if (control && control->iconIndex > 0) {
    DrawPanelIcon(RECT{x, r.top, x + h, r.bottom}, control->iconIndex, false);
    x += h;
  }
  GuiDraw::Text(x + 2, (r.top + r.bottom) / 2, GuiDraw::GetSkinColour(8), UI::FitCaption(this, GetCaption(), r.right - x - 4));
}

bool InMenuList(CSPanel* widget) {
  // Needs a vertical container, orientation 1, as the direct parent and a menu panel directly
  // around that. A widget nested any deeper does not count as a menu row.
  CSPanel* list = widget ? widget->GetParent() : nullptr;
  if (!list || dynamic_cast<CSGridContainer*>(list)) return false;
  const CSContainer* column = list->AsContainer();
  return column && column->orientation == 1 && list->GetParent() && dynamic_cast<CSMenuPanel*>(list->GetParent());
}

void LayoutMenuListRow(CSPanel* widget, CSSize available) {
  // The row grows past the offered width when its caption needs more, so the list's width is a
  // minimum and not a limit.
  widget->rect = {0, 0, std::max(available.w, widget->GetNaturalExtent(0)), GetRowHeight()};
  widget->OnRectChanged();
}

// Layout and both extent methods ask this, so the height reported and the height laid out stay the
// same.
bool CSCheckButtonControl::IsMenuRow() {
  // A row of a menu's list; the cells of a grid stay square.
  if (!parent || dynamic_cast<CSGridContainer*>(parent)) return false;
  if (InMenuList(this)) return true;
  // A toggle without an icon in a panel's column says what it switches
  // with its box and caption; a bare square would say nothing.
  return !(control && control->iconIndex > 0);
}

void CSCheckButtonControl::Layout(CSSize available) {
  if (!IsMenuRow()) {
    CSGUIButtonControl::Layout(available);
    return;
  }
  LayoutMenuListRow(this, available);
}

int CSCheckButtonControl::GetNaturalExtent(int axis) {
  if (axis == 1 && IsMenuRow()) return GetRowHeight();
  const int natural = CSGUIButtonControl::GetNaturalExtent(axis);
  if (axis == 1 || !control || control->iconIndex <= 0) return natural;
  // The base width covers the caption and one square, which the check box takes. An entry with its
  // own icon needs a second square beside it.
  return natural + static_cast<int>(GetLargeButtonSize());
}

int CSCheckButtonControl::GetMinExtent(int axis) {
  // Menu rows are left out here, so they fall back to the smaller base minimum and FitCaption may
  // shorten them.
  if (axis == 0 && IsMenuRow() && !InMenuList(this)) return GetNaturalExtent(0);
  return CSGUIButtonControl::GetMinExtent(axis);
}

void CSCheckButtonControl::OnClick() {
  if (!control) return;
  if (control->IsCheckable()) {
    // A checkable control changes its own state when run, so no value is written. The other branch
    // reads the value, inverts it and writes it back.
    control->Execute();
  } else {
    bool value = !ReadValue();
    control->BoolValue(value, false);
  }
  // Other buttons may show the same state, so the redraw is not limited to this one.
  RedrawAllAndWake();
}

// ---- colour buttons ----

namespace {
int ActiveColourType() { return PanelNeighbours::ActiveColourType(); }
// Alpha is forced to full, so that a stored colour with no alpha still paints a solid swatch.
DWORD ColourOfType(int type) { return PanelNeighbours::ColourOfType(type) | 0xFF000000u; }
}  // namespace

void CSColourButton::Layout(CSSize available) {
  if (InMenuList(this)) LayoutMenuListRow(this, available);
  else CSBaseButtonControl::Layout(available);
}

int CSColourButton::GetNaturalExtent(int axis) {
  // Room for a square as high as the row, the caption, and 8 pixels for the gap and margins that
  // Paint leaves.
  if (axis == 0 && InMenuList(this)) return GuiDraw::MeasureText(GetCaption()) + GetRowHeight() + 8;
  return CSBaseButtonControl::GetNaturalExtent(axis);
}

void CSColourButton::Paint() {
  const int t = control ? control->GetIndex() : -1;
  RECT r = GetScreenRect();
  if (InMenuList(this)) {
    // The swatch stands square at the left of its row, the caption beside it.
    const int side = r.bottom - r.top;
    const int x = r.left + side + 4;
    DrawCaption(x, (r.top + r.bottom) / 2, UI::FitCaption(this, GetCaption(), r.right - x - 2));
    // From here `r` is the swatch alone, inset 3 pixels: a row 24 high gives an 18 pixel square.
    r = {r.left + 3, r.top + 3, r.left + side - 3, r.bottom - 3};
  }
  const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
  const bool active = t == ActiveColourType();
  // Drawn one pixel larger on each side and then covered by the swatch, so that a thin border
  // remains, light for the active slot and dark for the others.
  DrawGradientRect(r.left - 1.0f, r.top - 1.0f, w + 2, h + 2, active ? 0xFFFFFFFF : 0xFF000000,
                   active ? 0xFF888888 : 0xFF444444);
  GuiDraw::FilledRect(r, ColourOfType(t));
}

void CSColourButton::OnClick() {
  // The slot number is the control's index, and -1 stands for a button without a control.
  const int t = control ? control->GetIndex() : -1;
  RunBusLine("!PaintBox:SetActiveColourType:" + std::to_string(t));
}

void CSActiveColourButton::Paint() {
  const RECT r = GetScreenRect();
  const float x = r.left + 4.0f, y = r.top + 4.0f;
  const float w = r.right - r.left - 8.0f, h = r.bottom - r.top - 8.0f;
  GuiDraw::SkinFrame(x, y, w, h, 1, 2, 16, 16, 4);
  GuiDraw::FilledRect(RECT{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, ColourOfType(ActiveColourType()));
}

void CSActiveColourButton::OnClick() {
  CColorDialog dialog(0xFFFFFFFF, CC_FULLOPEN);
  // Cancelling leaves before the undo step and the bus line, so nothing changes and no empty undo
  // entry is made.
  if (dialog.DoModal() != IDOK) return;
  // The dialog's alpha is replaced by full alpha, and the value is sent as an unsigned decimal:
  // black goes out as 4278190080.
  const uint32_t n = 0xFF000000u | (dialog.GetColor() & 0x00FFFFFFu);
  const int type = ActiveColourType();
  // Saved before the colour is sent, so that the undo step holds the old state. Types outside 0 to
  // 2 save none.
  if (type >= 0 && type <= 2) SaveSelectionUndo("Colour");
  RunBusLine("!PaintBox:SetActiveColour:" + std::to_string(n));
}

// ---- named button ----

int CSNamedButtonControl::GetMinExtent(int axis) {
  if (axis == 1) return GetRowHeight();
  return GuiDraw::MeasureText(caption) + static_cast<int>(GetLargeButtonSize());
}

void CSNamedButtonControl::Layout(CSSize available) {
  int w = available.w;
  // In a horizontal strip, orientation 0, the button takes just its natural width, leaving room
  // for its neighbours; elsewhere it fills the width offered.
  if (parent)
    if (CSContainer* c = parent->AsContainer())
      if (c->orientation == 0) w = GetNaturalExtent(0);
  rect = {0, 0, w, GetRowHeight()};
  OnRectChanged();
}

void CSNamedButtonControl::Paint() {
  const RECT r = GetScreenRect();
  const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
  GuiDraw::SkinBevel(static_cast<float>(r.left), static_cast<float>(r.top), w, h, 1, 1, 32, style);
  GuiDraw::TextPanel(caption, GuiDraw::GetSkinColour(8), r.left + 24.0f, r.top + 6.0f, w, h);
}

void CSNamedButtonControl::OnClick() {
  // The callback runs while the popup is still open. It must leave this button alive, because the
  // control and the button's place in the popup are read afterwards.
  if (callback) callback(command);
  // A button that opens a menu keeps the popups open, or the menu it has just opened would close
  // at once.
  if (control && control->AsMenu()) return;
  if (IsInOpenPopup(this))
    if (CPopupSet* popups = GetPopupSet()) popups->CloseAll();
}

// ---- frame button ----

void CSFrameButton::Paint() {
  CSPanel::Paint();
  CMisc* misc = GetMisc();
  if (!misc) return;
  // A ring where a clip starts or ends, a square on the frame shown.
  const RECT r = GetScreenRect();
  if (misc->FindClipAtFrame(frame, nullptr)) DrawPanelIcon(r, kClipEndIcon, false);
  // Drawn last, so the square lies over the ring on a frame that has both.
  if (misc->GetCurrentFrame() == frame) DrawPanelIcon(r, kCurrentFrameIcon, false);
}

bool CSFrameButton::GetToolTip(POINT point, std::string& text) {
  return ToolTipOr(this, point, text, "Frame " + std::to_string(frame));
}

void CSFrameButton::OnClick() { RunBusLine("!Misc:SetFrame:" + std::to_string(frame)); }

// ---- layer button ----

int CSLayerButton::GetMinExtent(int axis) {
  // The frame's 4 pixels on either side and a unit for each cell.
  const int unit = static_cast<int>(GetButtonSize());
  // With a unit of 16 the grid asks for 8 * 16 + 8 = 136 pixels across and 4 * 16 + 8 = 72 down.
  return (axis == 0 ? 8 : 4) * unit + 8;
}

void CSLayerButton::Layout(CSSize available) {
  rect = {0, 0, std::max(available.w, GetMinExtent(0)), GetMinExtent(1)};
  OnRectChanged();
}

int CSLayerButton::LayerAt(POINT p) {
  const RECT r = GetScreenRect();
  // At least 1, so that a grid squeezed below its minimum cannot cause a division by zero.
  const int cw = std::max(1, (r.right - r.left - 8) / 8), ch = std::max(1, (r.bottom - r.top - 8) / 4);
  // With cells of 16, a point 40 right of and 20 below the grid's corner is in column 2, row 1,
  // which is layer 10. Pixels left over at the right and bottom edges go to the last column and
  // row.
  const int column = std::clamp((p.x - (r.left + 4)) / cw, 0, 7);
  const int row = std::clamp((p.y - (r.top + 4)) / ch, 0, 3);
  // Points left of or above the grid truncate towards zero, which the clamp keeps at 0.
  return column + 8 * row;
}

void CSLayerButton::Paint() {
  if (IsHidden()) return;
  const RECT r = GetScreenRect();
  const int W = r.right - r.left - 8, H = r.bottom - r.top - 8;
  const int cw = W / 8, ch = H / 4;
  GuiDraw::SkinFrame(r.left + 4.0f, r.top + 4.0f, static_cast<float>(W), static_cast<float>(H), 1, 2, 16, 16, 4);
  BYTE used[32] = {};
  GetUsedLayerFlags(used);
  RememberUsedLayers(used);
  CScene* scene = GetScene();
  CEditItem* selected = scene ? scene->GetSelectedItem() : nullptr;
  // -1 matches no cell, so no bar is drawn when nothing is selected.
  const int current = selected ? selected->GetLayer() : -1;
  CEditor* editor = GetEditor();
  for (int n = 0; n < 32; ++n) {
    const int x = r.left + 5 + (n % 8) * cw, y = r.top + 5 + (n / 8) * ch;
    // Without an editor a layer counts as visible. OnClick makes the same choice, so the click
    // agrees with what is drawn.
    const bool visible = !editor || editor->IsLayerVisible(n);
    GuiDraw::FilledRect(RECT{x, y, x + cw - 1, y + ch - 1}, visible ? 0x66FFFFFF : 0x88000000);
    if (n == current) {
      // An upright bar marks the layer of the selected item and a level bar a used layer; together
      // they form a cross. For x = 100 and cells 16 wide the upright bar starts at 106 and is 2
      // wide.
      const int bx = static_cast<int>(x + cw / 2 - 1.5f);
      GuiDraw::FilledRect(RECT{bx, y, bx + 2, y + ch}, 0xFFFFFFFF);
    }
    if (used[n]) {
      const int by = y + ch / 2 - 1;
      GuiDraw::FilledRect(RECT{x, by, x + cw - 1, by + 2}, 0xF0FFFFFF);
    }
  }
}

bool CSLayerButton::GetToolTip(POINT point, std::string& text) {
  return ToolTipOr(this, point, text,
                   "Layer " + std::to_string(LayerAt(point) + 1) +
                       ": click shows or hides it; right-click puts the selection on it");
}

void CSLayerButton::OnClick() {
  const int layer = LayerAt(GuiMousePos);
  CEditor* editor = GetEditor();
  // The current state picks the opposite command, so that repeated clicks toggle the layer.
  const bool visible = !editor || editor->IsLayerVisible(layer);
  RunBusLine(std::string(visible ? "!Editor:HideLayer:" : "!Editor:ShowLayer:") + std::to_string(layer));
}

void CSLayerButton::OnRightDragEnd() {
  // A right press that is dragged off the grid and released there is dropped. Without this test
  // LayerAt would clamp the point to an edge cell and move the selection.
  if (!HitTestIfActive(dragCurrent)) return;
  CScene* scene = GetScene();
  if (!scene || !scene->GetSelectedItem()) return;
  const int layer = LayerAt(dragCurrent);
  // The undo step has to come first, while the items still stand on their old layers.
  SaveLayerMoveUndo(layer);
  RunBusLine("!?SelectedMulti:SetLayer:" + std::to_string(layer));
  RequestRedraw(6);
}

// ---- header buttons ----

void CSPanelHideControl::Paint() { DrawPanelIcon(GetScreenRect(), 3, false); }

bool CSPanelHideControl::GetToolTip(POINT point, std::string& text) {
  return ToolTipOr(this, point, text, "Closes the panel");
}

void CSPanelHideControl::OnClick() {
  // A floating side bar closes with the panels it holds, each remembering
  // its place, so that showing it again brings it back floating there; the
  // empty side bar (this button's parent) goes at the next layout.
  if (auto* bar = dynamic_cast<UI::Sidebar*>(parent)) {
    CGuiManager* manager = GetGuiManager();
    for (UI::TabDock* dock : bar->docks)
      while (!dock->tabs.empty()) {
        CSDockablePanel* tab = dock->tabs.front();
        // The place must be remembered before RemoveTab, while the tab still belongs to its dock.
        // RemoveTab also has to take the tab off the dock's list, since that is what ends this
        // loop.
        if (manager) manager->RememberPlace(tab);
        dock->RemoveTab(tab);
        tab->SetHidden(true);
      }
    bar->SetHidden(true);
    RedrawAllAndWake();
    return;
  }
  if (parent) parent->SetHidden(true);
  RedrawAllAndWake();
  // Runs after the panel is hidden, so that a dock it leaves empty can be cleared away.
  if (CGuiManager* manager = GetGuiManager()) manager->PruneEmptyDocks();
}

void CSPanelPinControl::Paint() { DrawPanelIcon(GetScreenRect(), pinned ? 5 : 4, false); }

void CSPanelPinControl::OnClick() {
  // Flips this button's own flag, which also picks the icon: 5 while pinned, 4 while not.
  pinned = !pinned;
  RedrawAllAndWake();
}

// The tool id is appended as it stands, so it must be in the form that the SetTool command
// expects.
void CSToolButton::OnClick() { RunBusLine("!ToolManager:SetTool:" + toolId); }
