/*
 * Places children in square cells and sets its own size from the columns and rows used. The
 * children only receive rectangles here; their Layout is not called.
 */
#include "gui/CSGridContainer.h"

#include <algorithm>

int CSGridContainer::GetMinExtent(int) { return static_cast<int>(GetLargeButtonSize()); }

int CSGridContainer::GetNaturalExtent(int) { return static_cast<int>(5 * GetLargeButtonSize()); }

void CSGridContainer::Layout(CSSize available) {
  const int cell = std::max(1, GetMinExtent(0));
  // Partial columns are dropped: 200 pixels with cells of 64 give 3 columns and a final width of
  // 192. The lower bounds of 1 prevent a division by zero and an empty row.
  const int columns = std::max(1, available.w / cell);
  const int n = GetChildCount();
  const bool spread = centred && n > 1 && n < columns;
  int row = 0, column = 0, bottom = 0;
  for (int i = 0; i < n; ++i) {
    CSPanel* child = children[i];
    const int top = row * cell;
    bottom = top + cell;
    int left, right;
    if (spread) {
      // Two children in 5 columns get x = 1 and 3, so with cells of 64 they start at 64 and 192.
      const float x = ((i + 0.5f) / n) * (columns - 1);
      left = static_cast<int>(cell * x);
      right = static_cast<int>((x + 1) * cell);
    } else {
      left = column * cell;
      right = left + cell;
    }
    child->rect = {left, top, right, bottom};
    child->OnRectChanged();
    if (++column == columns) {
      column = 0;
      ++row;
    }
  }
  rect.right = rect.left + columns * cell;
  // The bottom of the last child's row, so a full last row adds no empty one and no children give
  // height 0.
  rect.bottom = rect.top + bottom;
  OnRectChanged();
}
