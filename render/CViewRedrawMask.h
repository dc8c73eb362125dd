// Which view kinds were marked for redraw since the last rendered frame.
#pragma once
#include <cstdint>

class CViewRedrawMask {
 public:
  void Clear() { primary = secondary = 0; }
  void MarkView(int kind) {
    if (kind >= 0 && kind < 32) primary |= 1u << kind;
  }
  void MarkAllViews() { primary = 0xFFFFFFFFu; }
  void MarkAllSecondary() { secondary = 0xFFFFFFFFu; }
  bool IsMarked(int kind) const { return kind >= 0 && kind < 32 && ((primary >> kind) & 1u); }

  uint32_t primary = 0;    // bit k = view kind k
  uint32_t secondary = 0;
};

CViewRedrawMask& GetViewRedrawMask();

// After a curve changed: only the secondary mask while MiscOption 3 (curve
// redraw mode) is set, else every view.
void MarkCurveRedraw();
