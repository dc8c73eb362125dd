/*
 * Takes exactly the offered size and gives its children one shared inner rectangle, so they lie on
 * top of each other instead of being stacked.
 */
#include "gui/CSGreedyContainer.h"

int CSGreedyContainer::GetNaturalExtent(int axis) {
  if (!parent) return CSContainer::GetNaturalExtent(axis);
  return RectSize(parent->rect)[axis];
}

void CSGreedyContainer::Layout(CSSize available) {
  rect.right = rect.left + available.w;
  rect.bottom = rect.top + available.h;
  OnRectChanged();
  const float u = static_cast<float>(static_cast<int>(GetButtonSize()));
  // Margins count in whole-pixel button sizes. With a button of 24 and margins of 1, an area of
  // 200 by 100 leaves 24, 24 to 176, 76.
  const RECT inner = {static_cast<LONG>(marginLeft * u), static_cast<LONG>(marginTop * u),
                      static_cast<LONG>(available.w - marginRight * u),
                      static_cast<LONG>(available.h - marginBottom * u)};
  for (CSPanel* child : children) {
    child->rect = inner;
    child->OnRectChanged();
    child->Layout(RectSize(inner));
    // A child's Layout may replace its own rectangle, as the default one does, so it is set again.
    child->rect = inner;
    child->OnRectChanged();
  }
}
