// Small panels and controls the GUI tests build trees from.
#pragma once
#include <string>
#include <vector>

#include "gui/CSPanel.h"
#include "gui/GuiDraw.h"
#include "panels/AppControl.h"

// A control with settable answers.
class TestControl : public AppControl {
 public:
  bool IsEnabled() override { return enabled; }
  bool IsHidden() override { return hidden; }
  bool IsCurrent() override { return current; }
  void Execute() override { ++executed; }
  void FloatValue(float& v, bool get) override {
    if (get) v = value;
    else value = v;
  }
  bool enabled = true, hidden = false, current = false;
  int executed = 0;
  float value = 0;
};

// A panel whose own layout makes it a fixed height, with set extents; it
// records when it is painted.
class FixedPanel : public CSPanel {
 public:
  explicit FixedPanel(int height = 20, int minWidth = 8, std::vector<std::string>* log = nullptr,
                      std::string label = {})
      : h(height), minW(minWidth), paintLog(log), name(std::move(label)) {}
  int GetMinExtent(int axis) override { return axis == 0 ? minW : 8; }
  int GetNaturalExtent(int axis) override { return axis == 0 ? minW : h; }
  void Layout(CSSize available) override {
    rect.right = rect.left + available.w;
    rect.bottom = rect.top + h;
  }
  void Paint() override {
    if (paintLog) paintLog->push_back(name);
    CSPanel::PaintChildren();
  }
  int h, minW;
  std::vector<std::string>* paintLog;
  std::string name;
};

// GUI sizes back at their start values for every test.
struct GuiSizes {
  GuiSizes() {
    GuiDraw::IconSize() = 16.0f;
    GuiDraw::FontSize() = 14.0f;
  }
};

inline RECT R(int l, int t, int r, int b) { return {l, t, r, b}; }
inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
