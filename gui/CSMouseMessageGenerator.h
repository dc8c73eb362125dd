// Turns a button press, the moves while it is held and the release into a
// drag with a start, steps and an end. Widgets, containers and views derive
// from it beside CSPanel and override only the handlers they need.
#pragma once
#include <cstdint>

#include "gui/CSMessageGenerator.h"

class CSMouseMessageGenerator : public CSMessageGenerator {
 public:
  bool MouseMove(POINT point) override;
  // A press while a drag runs is refused (false) and changes nothing.
  bool MouseDown(int button, POINT point) override;
  // Always false, so that the router drops the capture.
  bool MouseUp(POINT point) override;

  // Every button.
  virtual void OnDragStart() {}
  virtual void OnDrag() {}
  virtual void OnDragEnd() {}
  // Button 0.
  virtual void OnLeftDragStart() {}
  virtual void OnLeftDrag() {}
  virtual void OnLeftDragEnd() {}
  // Button 1. The middle button (2) reaches only the generic three.
  virtual void OnRightDragStart() {}
  virtual void OnRightDrag() {}
  virtual void OnRightDragEnd() {}

  bool IsDragging() const { return dragging; }
  // The drag under way: the mouse point, the move since the previous move
  // and the offset from the press (the tools read them).
  POINT DragCurrent() const { return dragCurrent; }
  POINT DragStep() const { return dragStep; }
  POINT DragOffset() const { return dragOffset; }

 protected:
  bool dragging = false;
  POINT dragStart{0, 0};
  POINT dragCurrent{0, 0};
  POINT dragStep{0, 0};    // movement since the previous move event
  POINT dragOffset{0, 0};  // dragCurrent - dragStart
  int32_t dragButton = 0;
};
