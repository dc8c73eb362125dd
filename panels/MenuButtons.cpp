/*
 * Implements the buttons that open a grid or a text list of entries and run the one picked. The
 * base class handles geometry, hit tests and the press, drag and release sequence, while the
 * derived classes supply the entries, their drawing and the command, which usually leaves as a bus
 * line. A list can be used in one held stroke or, if it opens on the press, left open by a plain
 * click and picked from with the next. The GUI manager's openList and dragControl carry that state
 * from one click to the next, so each path that closes a list has to release them.
 */
#include "panels/MenuButtons.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CMainFrame.h"
#include "app/CMaterial.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CTextureLibrary.h"
#include "exchange/CMisc.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiManager.h"
#include "gui/CSContainer.h"
#include "gui/CViewLayout.h"
#include "gui/GuiDraw.h"
#include "gui/UIDocking.h"
#include "gui/GuiSkin.h"
#include "panels/AppCommands.h"
#include "panels/ButtonWidgets.h"
#include "panels/CommandHandlers.h"
#include "panels/PanelNeighbours.h"
#include "platform/d3d9/d3d9.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CRecentPaths.h"
#include "gui/IconNames.h"
#include "tools/CImagePaintBox.h"
#include "tools/CToolManager.h"
#include "tools/ToolTable.h"
#include "tools/CSView.h"

namespace {
CEditItem* SelectedItem() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}
const char* const kImageFilter =
    "All Files (*.*) |*.*|JPEG (*.jpg) |*.jpg|BMP (*.bmp) |*.bmp|TGA (*.tga) |*.tga|DDS (*.dds) |*.dds||";
}  // namespace

// ---- the grid mechanism ----

POINT CSMultiButtonControl::ClampToScreen(int x, int y, int W, int H) {
  // The sizes start at 0, and a size still 0 after the call switches off the check at the right or
  // bottom edge. On a buffer 1920 wide, a popup 200 wide asked for at x = 1800 moves to 1720.
  UINT width = 0, height = 0;
  GetBackBufferSize(width, height);
  if (x < 0) x = 0;
  else if (width > 0 && x + W > static_cast<int>(width)) x = static_cast<int>(width) - W;
  if (y < 0) y = 0;
  else if (height > 0 && y + H > static_cast<int>(height)) y = static_cast<int>(height) - H;
  return {x, y};
}

// Hit test, painting and list rectangle all take their origin from here, so they agree even when
// the popup has been pushed back onto the screen.
POINT CSMultiButtonControl::GetPopupOrigin() {
  const RECT r = GetScreenRect();
  const POINT d = GetPopupOffset();
  const CSSize shape = GetGridShape(), item = GetItemSize();
  return ClampToScreen(r.left + d.x, r.top + d.y, item.w * shape.w, item.h * shape.h);
}

int CSMultiButtonControl::ItemAt(POINT p) {
  const POINT origin = GetPopupOrigin();
  const CSSize shape = GetGridShape(), item = GetItemSize();
  const int n = GetItemCount();
  // Must come before the divisions: a point slightly left of or above the grid would otherwise
  // truncate to column or row 0, and an item size of 0 would divide by zero.
  if (!(p.x > origin.x && p.y > origin.y) || item.w <= 0 || item.h <= 0) return -1;
  const int column = (p.x - origin.x) / item.w, row = (p.y - origin.y) / item.h;
  // Entries count row by row. With 3 columns of 32 by 32, a point 70 right of and 40 below the
  // origin is column 2, row 1, entry 5; if there are just 5 entries, that cell is empty and gives
  // -1.
  if (column >= shape.w || row >= shape.h || column + row * shape.w >= n) return -1;
  return column + row * shape.w;
}

// Covers the whole grid, including cells of the last row that hold no entry.
RECT CSMultiButtonControl::GetListRect() {
  const POINT o = GetPopupOrigin();
  const CSSize shape = GetGridShape(), item = GetItemSize();
  return RECT{o.x, o.y, o.x + item.w * shape.w, o.y + item.h * shape.h};
}

// Refuses the entry that lay under the press until the pointer has left it once. Otherwise a list
// opening over its own face would pick an entry on a plain click. Coming back to that entry later
// does pick it.
int CSMultiButtonControl::PickAt(POINT point) {
  const int i = ItemAt(point);
  return i >= 0 && i == pressItem && !leftPressItem ? -1 : i;
}

void CSMultiButtonControl::DrawDragOverlay() {
  if (!isOpen) return;
  const POINT origin = GetPopupOrigin();
  const CSSize shape = GetGridShape(), item = GetItemSize();
  const int n = GetItemCount();
  for (int j = 0; j < n && shape.w > 0; ++j) {
    const int column = j % shape.w, row = j / shape.w;
    // Entries beyond the grid's last row are left out, as ItemAt leaves them out.
    if (row >= shape.h) break;
    DrawItem(j, POINT{origin.x + column * item.w, origin.y + row * item.h});
  }
}

bool CSMultiButtonControl::GetToolTip(POINT point, std::string& text) {
  if (!isOpen) return CSPanel::GetToolTip(point, text);
  // An open list answers for its entries with an empty text in place of the face's tip, and has no
  // tip elsewhere.
  if (ItemAt(point) < 0) return false;
  text.clear();
  return true;
}

void CSMultiButtonControl::OnClick() {
  // The entry is tried before the face, because the popup may cover the face.
  const int i = PickAt(dragCurrent);
  if (i >= 0) SelectItem(i);
  else if (HitTestIfActive(dragCurrent)) OnFaceClick();
}

void CSMultiButtonControl::OnLeftDragStart() {
  PressStep();
  pressedWhileOpen = false;
  if (CGuiManager* manager = GetGuiManager()) {
    // The press that follows the click which left the list open.
    if (manager->openList == this) {
      manager->openList = nullptr;
      pressedWhileOpen = true;
    }
    manager->dragControl = this;
  }
  hoverIndex = pressedWhileOpen ? ItemAt(dragCurrent) : -1;
  // On a press into an open list no entry is held back, so the one under the pointer can be picked
  // without moving away first.
  pressItem = pressedWhileOpen ? -1 : ItemAt(dragCurrent);
  leftPressItem = false;
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("l_start");
  // Other lists stay closed here and open with the first drag step, so a short click on them
  // reaches the face.
  if (OpensOnPress()) isOpen = true;
}

void CSMultiButtonControl::OnLeftDrag() {
  isOpen = true;
  const int over = ItemAt(dragCurrent);
  // Stays set until the next press, so one excursion is enough to free the entry under the press.
  if (over != pressItem) leftPressItem = true;
  // The entry under the press lights only once it can be picked.
  hoverIndex = over == pressItem && !leftPressItem ? -1 : over;
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("l_drag");
  if (CChildView* view = GetChildView()) {
    view->StopTimer(0);
    view->StartTimer(0);
  }
}

void CSMultiButtonControl::OnLeftDragEnd() {
  CGuiManager* manager = GetGuiManager();
  // A plain click on the face of a list that opens on the press leaves it
  // open for the next click, as a desktop list does, also where the list
  // lies over the face: the release of the press that opened it picks only
  // an entry the pointer went to.
  if (manager && OpensOnPress() && !pressedWhileOpen && PickAt(dragCurrent) < 0 && HitTestIfActive(dragCurrent)) {
    // Both pointers stay set after the button is up: openList lets the next press recognise the
    // list, and dragControl keeps this control as the manager's drag control in between.
    manager->openList = this;
    manager->dragControl = this;
    isOpen = true;
    hoverIndex = -1;
    pressed = false;
    RequestRedraw(6);
    AppService::RequestFrame("l_end");
    return;
  }
  pressedWhileOpen = false;
  if (manager && manager->dragControl == this) manager->dragControl = nullptr;
  // Must run while isOpen is still true, since the text lists ignore a selection when closed.
  OnClick();
  isOpen = false;
  pressed = false;
  RequestRedraw(6);
  AppService::RequestFrame("l_end");
}

void CSMultiButtonControl::Hover(POINT point) {
  if (!isOpen) return;
  const int over = ItemAt(point);
  // Redraws just when the pointer reaches another entry, not with each mouse move.
  if (over == hoverIndex) return;
  hoverIndex = over;
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("l_hover");
}

// Closes the list without picking anything. The manager's pointers are cleared only if they name
// this control, so that a list opened elsewhere is left alone.
void CSMultiButtonControl::CloseDragOverlay() {
  if (CGuiManager* manager = GetGuiManager()) {
    if (manager->openList == this) manager->openList = nullptr;
    if (manager->dragControl == this) manager->dragControl = nullptr;
  }
  isOpen = false;
  hoverIndex = -1;
  pressed = false;
  RequestRedraw(6);
}

// ---- text lists ----

DWORD CSTextMenuControl::GetListFillColour() { return GuiDraw::GetSkinColour(17); }
DWORD CSTextMenuControl::GetListBorderColour() { return GuiDraw::GetSkinColour(22); }
DWORD CSTextMenuControl::GetFaceTextColour() { return GuiDraw::GetSkinColour(21); }
DWORD CSTextMenuControl::GetFaceAltColour() { return GuiDraw::GetSkinColour(5); }
DWORD CSTextMenuControl::GetItemColour() { return GuiDraw::GetSkinColour(19); }
DWORD CSTextMenuControl::GetHoverItemColour() { return GuiDraw::GetSkinColour(18); }
DWORD CSTextMenuControl::GetDisabledItemColour() { return GuiDraw::GetSkinColour(20); }

POINT CSTextMenuControl::GetPopupOffset() {
  const RECT r = GetScreenRect();
  // Ten pixels in from the left edge of the face and eight below its bottom.
  return {10, r.bottom - r.top + 8};
}

RECT CSTextMenuControl::GetListRect() {
  // The frame DrawDragOverlay draws around the entries.
  const POINT o = GetPopupOrigin();
  const CSSize shape = GetGridShape(), item = GetItemSize();
  return RECT{o.x - 6, o.y - 8, o.x + item.w * shape.w + 2, o.y + item.h * shape.h + 8};
}

// Clamps with 6 and 8 pixels more than the entries need, so that the frame, which reaches 2 past
// them on the right and 8 below, stays on the screen too.
POINT CSTextMenuControl::GetPopupOrigin() {
  const RECT r = GetScreenRect();
  const POINT d = GetPopupOffset();
  const CSSize shape = GetGridShape(), item = GetItemSize();
  return ClampToScreen(r.left + d.x, r.top + d.y, item.w * shape.w + 6, item.h * shape.h + 8);
}

void CSTextMenuControl::DrawItem(int i, POINT p) {
  const std::string text = GetItemText(i);
  if (text.empty()) return;
  const CSSize item = GetItemSize();
  // A text that begins with a dash is a separator: a line two pixels high across the list, and the
  // text itself is not shown.
  if (text[0] == '-') {
    DrawGradientRect(p.x - 6.0f, p.y + item.h / 2 - 4.0f, item.w + 8.0f, 2.0f, GetListBorderColour(),
                     GetListBorderColour());
    return;
  }
  const bool enabled = IsItemEnabled(i);
  // Disabled wins over hovered, so an entry that cannot run does not light up under the pointer.
  const DWORD colour = !enabled ? GetDisabledItemColour() : i == hoverIndex ? GetHoverItemColour() : GetItemColour();
  GuiDraw::Text(p.x, p.y + item.h / 2, colour, text);
}

void CSTextMenuControl::DrawFace(int) {
  const RECT r = GetScreenRect();
  const std::string face = UI::FitCaption(this, GetFaceText(), r.right - r.left - kFaceMargin);
  DrawLabelledBox(face.c_str(), GetFaceTextColour(), static_cast<float>(r.left), static_cast<float>(r.top),
                  static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top));
}

// A disabled entry runs nothing, though the release that led here still closes the list.
void CSTextMenuControl::SelectItem(int i) {
  if (isOpen && IsItemEnabled(i)) ExecuteItem(i);
}

int CSTextMenuControl::GetNaturalExtent(int axis) {
  if (axis == 1) return GuiDraw::GetTextHeight();
  // Wide enough for its face whichever entry it shows.
  int wide = GuiDraw::MeasureText(GetFaceText());
  for (int i = 0; i < GetItemCount(); ++i) wide = std::max(wide, GuiDraw::MeasureText(GetItemText(i)));
  return std::max(static_cast<int>(GetLargeButtonSize()), wide + kFaceMargin);
}

// Ignores the offered size: the face keeps its natural width.
void CSTextMenuControl::Layout(CSSize) {
  rect = {0, 0, GetNaturalExtent(0), GuiDraw::GetTextHeight()};
  OnRectChanged();
}

void CSTextMenuControl::DrawDragOverlay() {
  if (!isOpen) return;
  const POINT o = GetPopupOrigin();
  const CSSize shape = GetGridShape(), item = GetItemSize();
  const float W = static_cast<float>(item.w * shape.w), H = static_cast<float>(item.h * shape.h);
  // The border is a filled rectangle with the fill laid over it two pixels further in on each
  // side; the entries are drawn last, on top of both.
  DrawGradientRect(o.x - 6.0f, o.y - 8.0f, W + 8, H + 16, GetListBorderColour(), GetListBorderColour());
  DrawGradientRect(o.x - 4.0f, o.y - 6.0f, W + 4, H + 12, GetListFillColour(), GetListFillColour());
  CSMultiButtonControl::DrawDragOverlay();
}

// ---- choice list ----

int ChoiceControl::GetCurrentIndex() {
  // Asking for the index also refreshes textItemCount, so the list follows the control's present
  // number of choices. Without a choice control both are 0. The true passed to IntValue reads the
  // value, and false, as in ExecuteItem, writes it.
  ChoiceCtrl* choice = control ? control->AsChoice() : nullptr;
  textItemCount = choice ? std::max(0, choice->GetChoiceCount()) : 0;
  int32_t value = 0;
  if (choice) choice->IntValue(value, true);
  return value;
}

std::string ChoiceControl::GetItemText(int i) {
  ChoiceCtrl* choice = control ? control->AsChoice() : nullptr;
  // An index out of range gives an empty text, which the list skips and the face shows as an empty
  // box.
  if (!choice || i < 0 || i >= choice->GetChoiceCount()) return {};
  return choice->GetChoiceText(i);
}

void ChoiceControl::ExecuteItem(int i) {
  ChoiceCtrl* choice = control ? control->AsChoice() : nullptr;
  if (!choice) return;
  // The old value has to be read before the write below, as the undo step depends on the
  // difference.
  int32_t current = 0;
  choice->IntValue(current, true);
  // A step only when the choice changes the selected items.
  if (current != i && choice->EditsSelectedItems()) HoldUndoBeforeCommand(SaveSelectionUndo, choice->GetDisplayName());
  int32_t value = i;
  choice->IntValue(value, false);
  // Comes after the write, closing what HoldUndoBeforeCommand began.
  SettleHeldUndo();
}

int ChoiceControl::GetMinExtent(int axis) {
  return axis == 1 ? GuiDraw::GetTextHeight() : static_cast<int>(GetLargeButtonSize());
}

std::string ChoiceControl::GetChoiceCaption() {
  if (!control) return {};
  const std::string caption = GetCaption();
  const CSContainer* row = parent ? parent->AsContainer() : nullptr;
  // In a horizontal row only the last word is kept: "Blend Mode" becomes "Mode". For a caption
  // without a space find_last_of returns npos, which wraps to 0 when 1 is added, so the whole
  // caption remains.
  if (row && row->orientation == 0) return caption.substr(caption.find_last_of(' ') + 1);
  return caption;
}

int ChoiceControl::GetValueBoxWidth() {
  // In a menu's list the box lines up with those of the typed fields.
  const int own = CSTextMenuControl::GetNaturalExtent(0);
  return InMenuList(this) ? std::max(own, 2 * static_cast<int>(GetLargeButtonSize())) : own;
}

int ChoiceControl::GetNaturalExtent(int axis) {
  if (axis == 1) return GuiDraw::GetTextHeight();
  const std::string caption = GetChoiceCaption();
  return (caption.empty() ? 0 : GuiDraw::MeasureText(caption) + kFaceMargin) + GetValueBoxWidth();
}

void ChoiceControl::Layout(CSSize available) {
  // In a row of fields as wide as it needs; in a menu's list or a column
  // the width offered, so that its box stands at the right as the fields'
  // boxes do, and its caption gives way where the place is narrow.
  const CSContainer* row = parent ? parent->AsContainer() : nullptr;
  const bool inRow = row && row->orientation == 0 && !InMenuList(this);
  const int width = inRow ? GetNaturalExtent(0) : std::max(available.w, GetMinExtent(0));
  rect = {0, 0, width, GuiDraw::GetTextHeight()};
  OnRectChanged();
}

void ChoiceControl::DrawFace(int current) {
  const RECT r = GetScreenRect();
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The box as wide as the widest choice where there is room; where there
  // is not, the current choice and half the place, so that the caption
  // keeps the rest.
  const std::string value = GetItemText(current);
  // With a widest box of 150 and a current value that needs 60, a width of 400 gives min(150, 200,
  // 400) = 150, and a width of 200 gives min(150, 100, 200) = 100. The last term keeps the box
  // inside the control.
  const int box = std::min({GetValueBoxWidth(), std::max(GuiDraw::MeasureText(value) + kFaceMargin, w / 2), w});
  const std::string caption = UI::FitCaption(this, GetChoiceCaption(), w - box - kFaceMargin);
  if (!caption.empty()) GuiDraw::Text(r.left + 4, (r.top + r.bottom) / 2, GuiDraw::GetSkinColour(8), caption);
  const std::string face = UI::FitCaption(this, value, box - kFaceMargin);
  DrawLabelledBox(face.c_str(), GetFaceTextColour(), static_cast<float>(r.right - box), static_cast<float>(r.top),
                  static_cast<float>(box), static_cast<float>(h));
}

// ---- colour type ----

int CSMultiColourTypeButton::GetCurrentIndex() {
  return PanelNeighbours::ActiveColourType();
}

// The entry's index is itself the colour type that ExecuteItem sends and GetCurrentIndex reports,
// so reordering the names would change what each one selects.
std::string CSMultiColourTypeButton::GetItemText(int i) {
  static const char* const kNames[] = {"Ambient", "Diffuse", "Specular", "Background", "Paint"};
  return i >= 0 && i < 5 ? kNames[i] : std::string();
}

void CSMultiColourTypeButton::ExecuteItem(int i) { RunBusLine("!PaintBox:SetActiveColourType:" + std::to_string(i)); }

// ---- layer menus ----

namespace {
// One byte for each of the 32 layers, nonzero if used. All are zero until RememberUsedLayers has
// run, and until then the select menu has every layer disabled.
BYTE g_usedLayers[32] = {};
// Without an editor each layer counts as visible, so the hide menu offers them all and the show
// menu none.
bool LayerVisible(int i) {
  CEditor* editor = GetEditor();
  return !editor || editor->IsLayerVisible(static_cast<unsigned>(i));
}
}  // namespace

// The layer grid's painting fills these; the select menu offers only used layers.
void RememberUsedLayers(const BYTE used[32]) { std::copy(used, used + 32, g_usedLayers); }

int CSMultiLayerButton::GetCurrentIndex() {
  CEditItem* item = SelectedItem();
  return item ? item->GetLayer() : 0;
}

void CSMultiLayerButton::ExecuteItem(int i) {
  if (!SelectedItem()) return;
  // Saved before the line below changes the layer, and told the target layer.
  SaveLayerMoveUndo(i);
  RunBusLine("!?SelectedMulti:SetLayer:" + std::to_string(i));
}

bool CSMultiHideLayerButton::IsItemEnabled(int i) { return LayerVisible(i); }
void CSMultiHideLayerButton::ExecuteItem(int i) { RunBusLine("!Editor:HideLayer:" + std::to_string(i)); }
bool CSMultiShowLayerButton::IsItemEnabled(int i) { return !LayerVisible(i); }
void CSMultiShowLayerButton::ExecuteItem(int i) { RunBusLine("!Editor:ShowLayer:" + std::to_string(i)); }
// The range is checked before the array is read, so an index outside the 32 layers is simply
// disabled.
bool CSMultiSelectLayerButton::IsItemEnabled(int i) { return i >= 0 && i < 32 && g_usedLayers[i] != 0; }
void CSMultiSelectLayerButton::ExecuteItem(int i) { RunBusLine("!Editor:SelectLayer:" + std::to_string(i)); }

// ---- view arrangements ----

int& RememberedMultiViewLayout() {
  // Kept for the life of the program and handed out by reference, so that SetViewLayoutCommand can
  // update it. It starts at 3, the four-view arrangement in kLayoutIcons.
  static int layout = 3;
  return layout;
}

namespace {
int CurrentLayoutNumber() {
  CViewLayout* layout = GetViewLayout();
  return layout ? layout->layout : 0;
}
// The position in this table is the layout number, so the order must follow the numbers sent with
// SetViewLayout.
const char* const kLayoutIcons[] = {"SINGLE_VIEW", "TWO_VIEWS_VERTICAL", "THREE_VIEWS_VERTICAL",
                                    "FOUR_VIEWS",  "SIX_VIEWS",          "NINE_VIEWS"};
// A name that is not found, or a number outside the table, falls back to icon 0.
int LayoutIcon(int i) { return i >= 0 && i < 6 ? std::max(0, FindIconByName(kLayoutIcons[i])) : 0; }
}  // namespace

void SetViewLayoutCommand(int layout, int slot) {
  int& remembered = RememberedMultiViewLayout();
  // Layout 0 works as a switch. From four views it sends 0 and shows a single view; asked for
  // again, it finds 0 current and sends the remembered 3. Any other number is remembered and sent
  // as it is.
  if (layout != 0) remembered = layout;
  else if (CurrentLayoutNumber() == 0) layout = remembered;
  RunBusLine("!GUIManager:SetViewLayout:" + std::to_string(layout) + "," + std::to_string(slot));
}

CSView* FindOwningView(CSPanel* panel) { return FindParentView(panel); }

int CSMultiViewLayoutButton::GetCurrentIndex() { return CurrentLayoutNumber(); }

void CSMultiViewLayoutButton::DrawItem(int i, POINT p) {
  // The lit entry is the current arrangement, not the one under the pointer.
  DrawPanelIcon(RECT{p.x, p.y, p.x + 32, p.y + 32}, LayoutIcon(i), i == CurrentLayoutNumber());
}

void CSMultiViewLayoutButton::DrawFace(int current) {
  // Shows where layout 0 would lead next: the remembered arrangement while a single view is up,
  // otherwise the single view.
  const int shown = current == 0 ? RememberedMultiViewLayout() : 0;
  DrawPanelIcon(GetScreenRect(), LayoutIcon(shown), control && control->IsCurrent());
}

void CSMultiViewLayoutButton::SelectItem(int i) {
  CViewLayout* layout = GetViewLayout();
  CSView* view = FindOwningView(this);
  // The slot tells which view the button sits in; it is -1 when the button belongs to no view or
  // there is no layout.
  SetViewLayoutCommand(i, layout && view ? layout->IndexOfView(view) : -1);
}

// ---- texture pickers ----

CSSize CSMultiImageMapButton::GetGridShape() {
  // A square grid with more cells than textures: up to 8 textures give 3 by 3, 9 give 4 by 4 and
  // 16 give 5 by 5. The lower bound of 8 keeps a nearly empty library from shrinking the grid
  // further.
  const int n = static_cast<int>(std::floor(std::sqrt(static_cast<double>(std::max(GetTextureLibrary().GetCount(), 8))))) + 1;
  return {n, n};
}

int CSMultiImageMapButton::GetItemCount() { return GetTextureLibrary().GetCount(); }

int CSMultiImageMapButton::GetCurrentIndex() {
  CEditItem* item = SelectedItem();
  // A material loads its default textures: none is made without an item.
  if (!item || textureLayer < 0 || textureLayer >= CMaterial::kLayerCount) return 0;
  CMaterial material;
  if (!item->CopyEffectiveMaterial(material)) return 0;
  return material.textureSlots[textureLayer];
}

namespace {

// A texture's picture over the GUI, whatever depth the views left beneath.
void DrawPictureOverGui(IDirect3DTexture9* texture, float x, float y, float side) {
  if (g_pDevice) g_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
  DrawTexturedRect(texture, x, y, side, side, 0, 0, 1, 1);
  // Sets depth testing on, not back to its earlier value, so code that draws after this finds it
  // enabled.
  if (g_pDevice) g_pDevice->SetRenderState(D3DRS_ZENABLE, TRUE);
}

}  // namespace

void CSMultiImageMapButton::DrawItem(int i, POINT p) {
  const int w = GetItemSize().w;
  // The square is one pixel larger than the picture on each side and so shows as its frame, red
  // for the texture in use and black for the rest. An entry without a texture shows the square
  // alone.
  DrawTexturedSquare(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(w),
                     i == GetCurrentIndex() ? 0xFFFF0000 : 0xFF000000);
  if (IDirect3DTexture9* texture = GetTextureLibrary().GetTexture(i))
    DrawPictureOverGui(texture, p.x + 1.0f, p.y + 1.0f, w - 2.0f);
}

void CSMultiImageMapButton::DrawFace(int c) {
  const RECT r = GetScreenRect();
  const int w = r.right - r.left;
  DrawTexturedSquare(r.left - 1.0f, r.top - 1.0f, w + 2.0f, 0xFF000000);
  CTextureLibrary& library = GetTextureLibrary();
  if (IDirect3DTexture9* texture = library.GetTexture(c)) {
    DrawPictureOverGui(texture, static_cast<float>(r.left), static_cast<float>(r.top), static_cast<float>(w));
    const std::string& name = library.GetName(c);
    // A texture whose name begins with a question mark goes without this mark at the upper left
    // corner.
    if (name.empty() || name[0] != '?') GuiDraw::SkinCell(r.left - 4.0f, r.top - 3.0f, 16, 16, 0, 11, false);
  }
  // Marks the button whose layer is the active one for painting.
  if (PanelNeighbours::ActiveTextureLayer() == textureLayer) GuiDraw::SkinCell(r.right - 12.0f, r.bottom - 14.0f, 16, 16, 0, 13, false);
}

void CSMultiImageMapButton::SelectItem(int i) {
  // Without a selected item there is nothing to assign to, and no undo record is made.
  if (!SelectedItem()) return;
  SaveSelectionUndo(PanelNeighbours::TextureLayerName(textureLayer));
  RunBusLine("!?SelectedMulti:SetTexture:" + std::to_string(static_cast<unsigned>(textureLayer)) + "," +
               std::to_string(i));
}

void CSMultiImageMapButton::OnFaceClick() {
  if (CSMessageRouter* router = GetMessageRouter()) {
    // The command that follows carries no receiver of its own, so the listener has to be set
    // first.
    router->SetListener("PaintBox");
    router->Execute("SetActiveTexture:" + std::to_string(textureLayer));
  }
  // With several views shown, the texture about to be painted shows as its map.
  if (CViewLayout* views = GetViewLayout()) views->ShowMapView(static_cast<int>(textureLayer));
}

bool CSMultiImageMapButton::GetToolTip(POINT point, std::string& text) {
  if (isOpen) return CSMultiButtonControl::GetToolTip(point, text);
  const std::string slot =
      textureLayer == kBrushImageLayer ? std::string("Brush image") : PanelNeighbours::TextureLayerName(textureLayer);
  return ToolTipOr(this, point, text, slot + ": hold to choose a texture; right-click to load one");
}

void CSMultiImageMapButton::OnRightDragEnd() {
  if (!HitTestIfActive(dragCurrent)) return;
  // Makes this slot the active one before the dialog opens: the initial file name is read from the
  // active texture, and the LoadTexture command below names neither a slot nor a listener.
  // Cancelling the dialog leaves the slot active.
  OnFaceClick();
  const std::string initial = PanelNeighbours::ActiveTextureFileName();
  CFileDialog dialog(TRUE, nullptr, initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kImageFilter);
  if (dialog.DoModal() != IDOK) return;
  if (CSMessageRouter* router = GetMessageRouter())
    router->Execute("LoadTexture:" + std::string(dialog.GetPathName().GetString()));
}

int CSMultiToolImageButton::GetCurrentIndex() {
  return PanelNeighbours::BrushTextureIndex();
}

void CSMultiToolImageButton::SelectItem(int i) {
  // The brush image belongs to the custom brush and not to an item, so this needs no selection and
  // saves no undo record.
  RunBusLine("!CustomBrush:SetTexture:" + std::to_string(kBrushImageLayer) + "," + std::to_string(i));
}

void CSMultiToolImageButton::OnRightDragEnd() {
  if (!HitTestIfActive(dragCurrent)) return;
  CTextureLibrary& library = GetTextureLibrary();
  const std::string initial = library.GetName(GetCurrentIndex());
  CFileDialog dialog(TRUE, nullptr, initial.c_str(), OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kImageFilter);
  if (dialog.DoModal() != IDOK) return;
  // Loads straight into the library and rebuilds the brush maps from the slot returned; unlike the
  // base button, it leaves the active paint texture as it was.
  const int slot = library.Load(std::string(dialog.GetPathName().GetString()), GetDefaultPath(5));
  PanelNeighbours::RebuildBrushMaps(kBrushImageLayer, slot);
}

// ---- tool list ----

CSMultiToolButton::CSMultiToolButton(std::vector<int32_t> toolRows)
    : CSMultiButtonControl(1, static_cast<int>(toolRows.size()), static_cast<int>(toolRows.size())),
      rows(std::move(toolRows)) {}

int CSMultiToolButton::GetCurrentIndex() {
  CToolManager* tools = GetToolManager();
  if (!tools) return 0;
  // The current tool is looked for first, then the selected one, so the button still finds its
  // entry while a tool from another list is current. If neither is in this list, the first entry
  // counts as current.
  for (int id : {tools->GetCurrentTool(), tools->GetSelectedTool()}) {
    const auto it = std::find(rows.begin(), rows.end(), id);
    if (it != rows.end()) return static_cast<int>(it - rows.begin());
  }
  return 0;
}

void CSMultiToolButton::DrawItem(int i, POINT p) {
  if (i < 0 || i >= static_cast<int>(rows.size())) return;
  const CToolDesc* row = GetToolRow(rows[i]);
  const AppControl* command = row ? row->Control : nullptr;
  const CSSize size = GetItemSize();
  // Lights the entry under the pointer, not the current tool. A tool without a control gets icon
  // 15, the same one DrawFace lays over the face.
  DrawPanelIcon(RECT{p.x, p.y, p.x + size.w, p.y + size.h}, command ? command->iconIndex : 15, i == hoverIndex);
}

void CSMultiToolButton::DrawFace(int) {
  DrawPanelControlIcon(this);
  DrawPanelIcon(GetScreenRect(), 15, false);  // the drop triangle
}

void CSMultiToolButton::SelectItem(int i) {
  if (i < 0 || i >= static_cast<int>(rows.size())) return;
  // Sends the tool's own text id, not its position here, so the rows can be reordered freely; a
  // number without a tool row sends nothing.
  if (const CToolDesc* row = GetToolRow(rows[i])) RunBusLine("!ToolManager:SetTool:" + row->ToolID);
}

// ---- view-type list ----

CSMultiViewTypeButton::CSMultiViewTypeButton(int firstSlot, int lastSlot)
    : CSTextMenuControl(std::max(0, lastSlot - firstSlot + 1), "Null"), first(firstSlot) {}

int CSMultiViewTypeButton::ParentSlot() {
  CViewLayout* layout = GetViewLayout();
  // Asks about the direct parent, so the button has to sit immediately inside the view it
  // switches.
  return layout && parent ? layout->IndexOfView(parent) : -1;
}

// Entries count from the first slot offered: with first = 4, a parent in slot 5 gives entry 1. A
// parent outside the range gives an index outside the list, for which GetItemText returns an empty
// text.
int CSMultiViewTypeButton::GetCurrentIndex() { return ParentSlot() - first; }

std::string CSMultiViewTypeButton::GetItemText(int i) {
  CViewLayout* layout = GetViewLayout();
  if (!layout || i < 0 || i >= textItemCount) return {};
  return layout->GetViewName(first + i);
}

void CSMultiViewTypeButton::ExecuteItem(int i) {
  // Adds the first slot back to get a layout slot: with first = 4, entry 2 picked in the view at
  // slot 0 sends "0,6".
  RunBusLine("!GUIManager:SwitchViews:" + std::to_string(ParentSlot()) + "," + std::to_string(first + i));
}

DWORD CSMultiViewTypeButton::GetFaceTextColour() { return GuiDraw::GetSkinColour(2); }
DWORD CSMultiViewTypeButton::GetFaceAltColour() { return GuiDraw::GetSkinColour(3); }
