#include "gui/CSMouseMessageGenerator.h"

bool CSMouseMessageGenerator::MouseDown(int button, POINT point) {
  if (dragging) return false;
  dragging = true;
  dragStart = dragCurrent = point;
  dragButton = button;
  dragOffset = {0, 0};
  OnDragStart();
  if (button == 0) OnLeftDragStart();
  else if (button == 1) OnRightDragStart();
  return true;
}

bool CSMouseMessageGenerator::MouseMove(POINT point) {
  if (!dragging) return true;
  dragStep = {point.x - dragCurrent.x, point.y - dragCurrent.y};
  dragCurrent = point;
  dragOffset = {point.x - dragStart.x, point.y - dragStart.y};
  OnDrag();
  if (dragButton == 0) OnLeftDrag();
  else if (dragButton == 1) OnRightDrag();
  return true;
}

bool CSMouseMessageGenerator::MouseUp(POINT point) {
  if (!dragging) return false;
  dragCurrent = point;
  dragOffset = {point.x - dragStart.x, point.y - dragStart.y};
  // The drag is over before the last handler runs, and nothing here touches
  // the receiver after it: a dropped tab's button goes with its emptied dock.
  const int32_t button = dragButton;
  dragging = false;
  OnDragEnd();
  if (button == 0) OnLeftDragEnd();
  else if (button == 1) OnRightDragEnd();
  return false;
}
