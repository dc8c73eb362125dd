// What the backdrop list panel shows and does, apart from the drawing
// toolkit: one 14-pixel row per backdrop under a scroll offset, rows fading
// out beyond the list's edges, a click that selects the backdrop under it
// through the bus, and scrolling by wheel or by a drag with Shift held.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

class CBackdropListDisplay {
 public:
  static constexpr float kRowHeight = 14;
  // The list's bottom edge lies this far above the panel's bottom.
  static constexpr float kBottomMargin = 12;

  struct SRow {
    int index;          // into the "Misc" list
    float y;            // top of the row in panel pixels
    DWORD colour;       // ARGB: the faded alpha and the row's colour
    std::string name;
  };

  // The rows to draw in a panel of this height; rows wholly faded out are
  // left out, and while a drag is under way the selected one is drawn at the
  // mouse instead (see DragLabelColour).
  std::vector<SRow> Rows(float panelHeight) const;
  // Index of the row at height y (panel pixels), -1 when none.
  int RowAt(float y) const;

  // Left button down at height y: Shift starts a scroll drag; otherwise the
  // backdrop under it is selected (none deselects) through the bus.
  void ButtonDown(float y, bool shift);
  // The mouse moved by dy during a Shift drag.
  void DragBy(float dy);
  void ButtonUp();
  void Wheel(int steps);

  float scrollOffset = 0;
  bool dragging = false;
  bool scrolling = false;

  static constexpr DWORD kSelectedColour = 0xC08000;
  static constexpr DWORD kOtherColour = 0x6090A0;
  static constexpr DWORD kDragLabelColour = 0xFFC08000;
};
