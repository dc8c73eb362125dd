/*
 * Turns mouse gestures on the scene tree into bus lines, and paints that tree row by row. The
 * press sorts the gesture into clickState, the drag and the release act on that state, and the
 * release clears the drag and settles the scroll. Hit tests and painting both start from the
 * control's top, the scroll and the text height, so a change to the row geometry has to be made in
 * both. Renaming uses the modal text entry: a second click on the selected row opens it, the row
 * shows the text while it is typed, and the result comes back through SetText.
 */
#include "panels/GroupsPanel.h"

#include <algorithm>

#include "platform/win32/Keys.h"
#include "app//AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "exchange/CMisc.h"
#include "exchange/CSceneTree.h"
#include "gui/CGUIRectManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/GuiDraw.h"
#include "gui/GuiSkin.h"
#include "panels/ButtonWidgets.h"
#include "gui/IconAtlas.h"
#include "render/CEditor.h"
#include "render/ImmediateDraw.h"

namespace {
constexpr DWORD kFrozen = 256;

CEditItem* Selected() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}
bool HeldKey(UINT key) {
  CSWindowsGUI* gui = GetWindowsGUI();
  return gui && gui->IsKeyDown(key);
}
float IconSide() { return GuiDraw::IconSize(); }
void DrawIconColoured(int icon, float x, float y, float side, DWORD argb) {
  ImmColour(argb);
  DrawIcon(icon, x, y, side, side);
}
}  // namespace

// The modal text entry may still hold this control as its owner when the panel closes in the
// middle of a rename; without this call it would keep a pointer to a destroyed object.
CSGroupDisplay::~CSGroupDisplay() {
  if (CModalMgr* modal = GetModalMgr())
    modal->ForgetOwner(this);
}

// Describes the list to the shared tree search in the terms Paint uses: the first row starts at
// the top less the scroll. With the top at 100 and a scroll of 28 that is y = 72.
CEditItem* CSGroupDisplay::ItemAt(POINT point) {
  SSceneTreePanel panel;
  panel.contains = [this](const POINT& p) { return RectContains(GetScreenRect(), p); };
  panel.originY = static_cast<float>(GetScreenRect().top);
  panel.scrollOffset = static_cast<float>(scroll);
  panel.rowHeight = static_cast<float>(GuiDraw::GetTextHeight());
  return FindSceneTreeItemAt(point, panel);
}

bool CSGroupDisplay::ApplyClickState(CEditItem* item) {
  if (!item) return clickState < kSelect;
  // Sent on the bus, so that a recorded session replays to the same model;
  // one undo record covers the whole stroke over the switches.
  std::string line;
  const std::string id = std::to_string(item->GetId());
  // The state names the value to set, not a toggle. A stroke begun on a visible row therefore
  // hides each row it crosses, and rows already hidden send nothing.
  switch (clickState) {
    case kShow: if (item->TestFlag(kItemHidden)) line = "!Scene:SetHidden:" + id + ",0"; break;
    case kHide: if (!item->TestFlag(kItemHidden)) line = "!Scene:SetHidden:" + id + ",1"; break;
    case kFreeze: if (!item->TestFlag(kFrozen)) line = "!Scene:SetFrozen:" + id + ",1"; break;
    case kUnfreeze: if (item->TestFlag(kFrozen)) line = "!Scene:SetFrozen:" + id + ",0"; break;
    default: break;
  }
  if (!line.empty()) {
    // The comparison relies on kShow and kHide standing first in ClickState. The record goes out
    // before the first change, so that it holds the old flags.
    if (!strokeSaved) RunBusLine(clickState <= kHide ? "!UndoManager:SaveItemFlags:Visibility" : "!UndoManager:SaveItemFlags:Freeze");
    strokeSaved = true;
    RunBusLine(line);
  }
  return clickState != kSelect && clickState < kSelect;
}

// Rounds to the nearest multiple of 14: a scroll of 20 becomes 14 and 21 becomes 28. Division
// truncates toward zero, so a scroll of -2 settles at 0.
void CSGroupDisplay::SnapScroll() { scroll = (scroll + kScrollStep / 2) / kScrollStep * kScrollStep; }

void CSGroupDisplay::OnLeftDragStart() {
  clickState = kPressed;
  pressedItem = selectedAtPress = nullptr;
  strokeSaved = false;
  const RECT r = GetScreenRect();
  const int x = dragCurrent.x - r.left;
  // With a modifier held the press changes nothing yet; the drag and the release add or remove
  // rows.
  if (HeldKey(VK_SHIFT) || HeldKey(VK_CONTROL)) {
    clickState = kSelect;
    return;
  }
  // The strip at the right edge where Paint draws the scroll thumb. It is tested before the rows,
  // which run beneath it.
  if (x > (r.right - r.left) - 8) {
    clickState = kScrollBar;
    return;
  }
  CEditItem* item = ItemAt(dragCurrent);
  dropTarget = nullptr;
  // Empty space clears the selection and leaves the state at kPressed, in which the drag can still
  // scroll at the edges but switches, selects and moves nothing.
  if (!item) {
    RunBusLine("!Scene:Select:None");
    return;
  }
  if (x < 16) {
    clickState = item->TestFlag(kItemHidden) ? kShow : kHide;
  } else if (x < 32) {
    clickState = item->TestFlag(kFrozen) ? kUnfreeze : kFreeze;
  } else {
    pressedItem = item;
    // Read before the selection line below is sent, so that the release can tell a click on an
    // already selected row, which renames, from one that has just selected it.
    selectedAtPress = Selected();
    clickState = kSelect;
    RunBusLine("!Scene:SelectItem:" + std::to_string(item->GetId()));
  }
  // Switches the pressed row at once, so a click without any drag works too. In the select state
  // it sends nothing.
  ApplyClickState(item);
}

void CSGroupDisplay::OnLeftDrag() {
  const RECT r = GetScreenRect();
  if (clickState == kScrollBar) {
    scroll += dragStep.y;
  } else {
    CEditItem* item = ItemAt(dragCurrent);
    if (item && ApplyClickState(item)) {
      RequestRedraw(kRedrawAll);
      AppService::RequestFrame("Group_l_end");
    }
    if (clickState == kSelect) {
      // The modifiers are read anew at each step, so a sweep adds or removes each row it passes.
      // Without them the drag becomes a move in the tree, with the row under the pointer as the
      // new parent.
      if (HeldKey(VK_SHIFT) && item) RunBusLine("!Scene:SelectAdd:" + std::to_string(item->GetId()));
      else if (HeldKey(VK_CONTROL) && item) RunBusLine("!Scene:SelectSub:" + std::to_string(item->GetId()));
      else {
        dragging = true;
        dropTarget = item;
      }
    }
  }
  // Past the upper or lower edge the list creeps by two pixels with each drag step, whatever the
  // gesture, so that rows out of view can be reached.
  if (dragCurrent.y < r.top) scroll -= 2;
  else if (dragCurrent.y > r.bottom - 4) scroll += 2;
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("Group_l_update");
  scroll = std::max(scroll, -2);
}

void CSGroupDisplay::OnLeftDragEnd() {
  if (clickState != kScrollBar) {
    CEditItem* item = ItemAt(dragCurrent);
    if (clickState == kSelect) {
      const bool shift = HeldKey(VK_SHIFT), ctrl = HeldKey(VK_CONTROL);
      if (shift && item) {
        RunBusLine("!Scene:SelectAdd:" + std::to_string(item->GetId()));
      } else if (!shift && !ctrl) {
        // Renaming needs the press and the release on the same row, and that row selected before
        // the press.
        if (item && item == pressedItem && item == selectedAtPress && Selected())
          if (CModalMgr* modal = GetModalMgr()) modal->BeginTextEntry(this);
        if (dragging) {
          dragging = false;
          CEditItem* selected = Selected();
          if (selected) {
            // The target comes from the last drag step, not from the release point. With no row
            // there it is -1, which differs from the selected item's id and so goes out as the new
            // parent.
            const int32_t target = dropTarget ? dropTarget->GetId() : -1;
            // Under itself or under one of its own descendants the item
            // would leave the tree with its whole subtree.
            CMisc* misc = GetMisc();
            CSceneTree* node = misc ? misc->GetSceneTree().FindNode(selected) : nullptr;
            const bool intoOwnSubtree = dropTarget && node && node->HoldsBelow(dropTarget);
            if (target != selected->GetId() && !intoOwnSubtree) {
              // Stored before the line is sent, so that the record holds the old tree.
              if (CUndoManager* undo = GetUndoManager()) undo->SaveSceneGraph("Change Parent");
              RunBusLine("!Misc:SetParent:" + std::to_string(target));
            }
          }
        }
      } else if (ctrl && item) {
        RunBusLine("!Scene:SelectSub:" + std::to_string(item->GetId()));
      }
    }
  }
  // Done for every gesture: a drag released with Shift or Control held skips the branch that
  // resets the flag, and its rows would stay unpainted.
  dragging = false;
  SnapScroll();
  RequestRedraw(kRedrawAll);
  AppService::RequestFrame("Group_l_end");
}

void CSGroupDisplay::OnRightDragStart() {
  CEditItem* item = ItemAt(dragCurrent);
  dropTarget = nullptr;
  if (!item) return;
  RunBusLine("!Scene:SelectItem:" + std::to_string(item->GetId()));
  // Addresses the selected object, so the item must have been selected by the line before. It
  // sends the opposite of the present state, opening a closed group and closing an open one.
  RunBusLine(std::string("!?SelectedObject:ClosedGroup:") + (item->TestFlag(kItemClosedGroup) ? "0" : "1"));
}

void CSGroupDisplay::Wheel(float notches, POINT) {
  scroll += static_cast<int32_t>(notches * -kScrollStep);
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame("Group_wheel");
  SnapScroll();
  // Applied after the snap. Two notches up from 0 give -28, which snaps to -14 and is then raised
  // to -2.
  scroll = std::max(scroll, -2);
}

// The item's own name: the row shows it decorated ("[x2]", "& ").
std::string CSGroupDisplay::GetText() {
  CEditItem* item = Selected();
  return item ? item->properties.name : std::string();
}

void CSGroupDisplay::SetText(const std::string& text) {
  CEditItem* item = Selected();
  // An unchanged name ends here, so that confirming without an edit leaves no undo record.
  if (!item || text == item->properties.name) return;
  if (text.size() > CSStringEditControl::kMaxLength) return;
  if (!AcceptItemName(text, item->properties.name)) return;
  // Recorded and undoable like every other edit.
  RunBusLine("!UndoManager:SaveSelection:Rename");
  RunBusLine("!?SelectedObject:SetName:" + text);
}

// ---- painting ----

void CSGroupDisplay::DrawNode(CSceneTree& node, int depth, float& y, bool underSelected, const RECT& r, float rowBottom) {
  // Walks the tree depth first. y is shared by the whole recursion and grows by one row for each
  // item reached, drawn or not, so it ends as the bottom of the list. A node without an item takes
  // no row and goes straight to its children.
  CScene* scene = GetScene();
  CEditItem* selected = Selected();
  const float s = IconSide();
  const float rowHeight = static_cast<float>(GuiDraw::GetTextHeight());
  bool markChildren = underSelected;
  if (CEditItem* item = node.item) {
    const bool inSelection = scene && scene->IsInSelection(item);
    markChildren = underSelected || inSelection;
    const float x = r.left + depth * s;
    // Rows well outside the frame are skipped to save drawing. Selected rows vanish during a drag
    // but keep their height, so the other rows stay where the pointer expects them.
    const bool drawRow = y <= rowBottom + 4 && y >= r.top - 16 && !(dragging && inSelection);
    if (drawRow) {
      const DWORD alpha = EdgeFadeAlpha(y, static_cast<float>(r.top), rowBottom);
      // The alpha sits in the top byte, so comparing the whole value compares opacity: the two
      // switches drop out once a row has faded to about half.
      if (alpha > 0x80000000u) {
        DrawIconColoured(164, r.left + 0.1f * s, y, s, alpha | (item->TestFlag(kItemHidden) ? 0x333333 : 0xBBBBBB));
        DrawIconColoured(165, r.left + 1.1f * s, y, s, alpha | (item->TestFlag(kFrozen) ? 0xBBBBBB : 0x333333));
      }
      if (!node.children.empty())
        DrawIconColoured(item->TestFlag(kItemClosedGroup) ? 101 : 102, x + 2 * s, y, s, alpha | 0x888888);
      DWORD colour;
      CEditor* editor = GetEditor();
      // The order matters: the selection's own colours win over the tint for descendants of a
      // selected item, and that tint wins over the colours for visible and invisible items.
      if (inSelection) colour = item == selected ? 0xFFCC00 : 0xC08000;
      else if (dragging && item == selected) colour = 0xFFFFFF;
      else if (underSelected) colour = 0x804000;
      else colour = (!editor || editor->IsItemVisible(item)) ? 0x6090A0 : 0x606060;
      std::string name = item->GetDisplayName();
      CModalMgr* modal = GetModalMgr();
      if (modal && modal->GetOwner() == static_cast<IModalTextOwner*>(this) && item == selected)
        name = modal->GetText() + "|";
      GuiDraw::PlainText(static_cast<int>(x + 4.1f * s), static_cast<int>(y + rowHeight / 2 + 2), alpha | colour, name);
      DrawIconColoured(item->GetIconIndex(), x + 3 * s, y, s, alpha | 0xFFFFFF);
    }
    y += rowHeight;
    // Leaves after the group's own row has been counted, so that its hidden descendants take no
    // height.
    if (item->TestFlag(kItemClosedGroup)) return;
  }
  for (CSceneTree& child : node.children) DrawNode(child, depth + 1, y, markChildren, r, rowBottom);
}

void CSGroupDisplay::Paint() {
  if (IsHidden()) return;
  const RECT r = GetScreenRect();
  const float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
  GuiDraw::SkinFrame(static_cast<float>(r.left), static_cast<float>(r.top), w, h, 1, 2, 16, 16, 4);
  DrawGradientRect(static_cast<float>(r.left), static_cast<float>(r.top), w, h, 0xFF071011, 0xFF071011);
  const float rowBottom = r.bottom - 12.0f;
  float y = static_cast<float>(r.top - scroll);
  CMisc* misc = GetMisc();
  // Depth -1 puts the children of the root node at depth 0, without indent.
  if (misc) DrawNode(misc->GetSceneTree(), -1, y, false, r, rowBottom);
  CEditItem* selected = Selected();
  if (dragging && selected) {
    const POINT m = GuiMousePos;
    GuiDraw::PlainText(m.x, m.y, 0xFFC08000, selected->GetDisplayName());
    DrawIconColoured(selected->GetIconIndex(), m.x - 18.0f, m.y - 6.0f, 16, 0xFFC79011);
  }
  const float rowsEnd = y;
  if (rowsEnd > rowBottom || scroll > 0) {
    const float V = rowBottom - r.top;
    // The list's full height, or more when it is scrolled past its end, so that the thumb stays on
    // its track. With V = 200, rows 400 high and a scroll of 100, L is 400, and the thumb starts
    // 50 below the top and is 100 high.
    const float L = std::max(rowsEnd - r.top + scroll, scroll + V);
    if (L > 0) {
      const float top = r.top + scroll / L * V;
      GuiDraw::FilledRect(RECT{r.right - 8, static_cast<int>(top), r.right - 2, static_cast<int>(top + V * V / L)},
                          GuiDraw::GetSkinColour(22));
    }
  }
}
