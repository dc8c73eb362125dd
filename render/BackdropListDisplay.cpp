/*
 * Turns the backdrop list into rows for a panel, and mouse input into scrolling or selection
 * messages. The object keeps just the scroll offset and two drag flags; backdrops and selection
 * are fetched from the Misc object when needed. Rows and RowAt share the offset and row height, so
 * a click meets the row drawn there.
 */
#include "render/BackdropListDisplay.h"

#include <cmath>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "render/CBackdrop.h"

namespace {

float SnapToRow(float offset) {
  return std::round(offset / CBackdropListDisplay::kRowHeight) * CBackdropListDisplay::kRowHeight;
}

void Send(const std::string& line) {
  if (CSMessageRouter* router = GetMessageRouter()) router->Execute(line);
}

}  // namespace

std::vector<CBackdropListDisplay::SRow> CBackdropListDisplay::Rows(float panelHeight) const {
  std::vector<SRow> rows;
  CMisc* misc = GetMisc();
  if (!misc) return rows;
  const std::vector<CBackdrop*>& list = misc->GetBackdrops();
  const float bottom = panelHeight - kBottomMargin;
  for (size_t i = 0; i < list.size(); ++i) {
    const bool selected = list[i] == misc->GetSelectedBackdrop();
    if (selected && dragging && !scrolling) continue;
    const float y = static_cast<float>(i) * kRowHeight - scrollOffset;
    // The lower limit is the last y at which a whole row fits above the margin: a panel 240 high
    // gives 240 - 12 - 14 = 214.
    const DWORD alpha = EdgeFadeAlpha(y, 0, bottom - kRowHeight);
    if (alpha == 0) continue;
    rows.push_back({static_cast<int>(i), y, alpha | (selected ? kSelectedColour : kOtherColour),
                    list[i]->GetDisplayName()});
  }
  return rows;
}

int CBackdropListDisplay::RowAt(float y) const {
  CMisc* misc = GetMisc();
  if (!misc) return -1;
  // Floor, not a cast: y = -5 at offset 0 gives -1 and is rejected, where truncation would give
  // row 0.
  const float row = std::floor((y + scrollOffset) / kRowHeight);
  if (row < 0 || row >= static_cast<float>(misc->GetBackdrops().size())) return -1;
  return static_cast<int>(row);
}

void CBackdropListDisplay::ButtonDown(float y, bool shift) {
  dragging = true;
  scrolling = shift;
  if (shift) return;
  const int row = RowAt(y);
  CMisc* misc = GetMisc();
  if (row >= 0 && misc)
    Send("!Misc:SelectBackdrop:" + std::to_string(misc->GetBackdrops()[static_cast<size_t>(row)]->GetId()));
  else
    Send("!Misc:Backdrop:Deselect");
  AppService::RequestRedraw(7);
  AppService::RequestFrame("Backdrop");
}

void CBackdropListDisplay::DragBy(float dy) {
  if (!dragging || !scrolling || dy == 0) return;
  // A drag may pull the list at most 2 pixels past its top; ButtonUp then snaps that back to 0.
  const float next = std::fmax(-2.0f, scrollOffset - dy);
  if (next == scrollOffset) return;
  scrollOffset = next;
  AppService::RequestRedraw(7);
}

void CBackdropListDisplay::ButtonUp() {
  if (dragging && scrolling) scrollOffset = SnapToRow(scrollOffset);
  dragging = false;
  scrolling = false;
}

void CBackdropListDisplay::Wheel(int steps) {
  // One positive step scrolls back one row, for example from offset 28 to 14.
  scrollOffset = SnapToRow(scrollOffset - kRowHeight * static_cast<float>(steps));
  AppService::RequestRedraw(4);
  AppService::RequestFrame("Group_wheel");
}
