/*
 * Measures and stacks a panel's children. Layout takes the larger of the offered width and the
 * children's minimum across the stack, hands it to the stacking function, and lets the length
 * along the stack follow from the children. The free functions do the work, so a panel that is not
 * a CSContainer can use them too.
 */
#include "gui/CSContainer.h"

#include <algorithm>

int ContainerMinExtent(CSPanel* panel, int axis) {
  int extent = 4;
  for (CSPanel* child : panel->children)
    if (!child->IsDetached()) extent = std::max(extent, child->GetMinExtent(axis));
  return extent;
}

int ContainerNaturalExtent(CSPanel* panel, int axis) {
  int extent = GetRowHeight();
  for (CSPanel* child : panel->children)
    if (!child->IsDetached()) extent = std::max(extent, child->GetNaturalExtent(axis));
  return extent;
}

int CSContainer::GetMinExtent(int axis) { return ContainerMinExtent(this, axis); }

int CSContainer::GetNaturalExtent(int axis) { return ContainerNaturalExtent(this, axis); }

void CSContainer::Layout(CSSize available) {
  const int cross = OtherAxis(orientation);
  // A column offered 50 pixels whose widest minimum is 80 is laid out 80 wide. The offered length
  // along the stack is not used.
  StackChildren(this, cross, std::max(available[cross], GetMinExtent(cross)));
}

void StackChildrenAlongAxis(CSPanel* panel, int cross, int extent, int start) {
  const int s = OtherAxis(cross);
  CSSize position;
  // The first pass leaves out greedy children. If it met one, the second pass starts again from
  // the top and lays out the whole list, so the others get Layout twice and must tolerate that.
  for (int pass = 0; pass < 2; ++pass) {
    position = {};
    position[s] = start;
    bool skippedGreedy = false;
    for (CSPanel* child : panel->children) {
      const bool greedy = child->IsGreedy();
      if (pass == 0 && greedy) {
        skippedGreedy = true;
        continue;
      }
      CSSize size = RectSize(child->GetRect());
      const bool detached = child->IsDetached();
      if (!detached) {
        size[cross] = extent;
        if (greedy) {
          // A greedy child takes what it is offered, and shows.
          size[s] = 128;
          child->SetHidden(false);
        }
      }
      child->Layout(size);
      // A detached child keeps its own size and takes no room. A hidden child that is not detached
      // still takes its room.
      if (detached) continue;
      const CSSize laid = RectSize(child->rect);
      // Layout decides the child's size, and only then is it moved to its place. With start 10 and
      // lengths 20 and 30, the children begin at 10 and 30 and the panel ends up 60 long, start
      // included.
      child->rect = {position.w, position.h, position.w + laid.w, position.h + laid.h};
      child->OnRectChanged();
      position[s] += laid[s];
    }
    if (!skippedGreedy) break;
  }
  CSSize size = position;
  size[cross] = extent;
  panel->rect.right = panel->rect.left + size.w;
  panel->rect.bottom = panel->rect.top + size.h;
  panel->OnRectChanged();
}
