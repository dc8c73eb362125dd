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
  OnDragEnd();
  if (dragButton == 0) OnLeftDragEnd();
  else if (dragButton == 1) OnRightDragEnd();
  dragging = false;
  return false;
}
