// Panels that place their children. CSContainer stacks them along one axis
// and gives each the container's extent across it.
#pragma once
#include <string>

#include "gui/CSMouseMessageGenerator.h"
#include "gui/CSPanel.h"

class CSContainer : public CSPanel, public CSMouseMessageGenerator {
 public:
  // The largest minimum of the children that are not detached, at least 4.
  int GetMinExtent(int axis) override;
  // The largest natural extent of those children, at least the row height.
  int GetNaturalExtent(int axis) override;
  void Layout(CSSize available) override;
  CSSize GetSizeRequest() override { return {1, 1}; }
  void DrawBackground() override {}
  // A container draws nothing of its own, so it claims no point: a click
  // between its children passes on to what the person sees there.
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = nullptr;
    return false;
  }
  CSContainer* AsContainer() override { return this; }

  std::string name;
  int32_t orientation = 1;  // 1 a column (top to bottom), 0 a row
};

// The shared rules of the table above, usable by any panel.
int ContainerMinExtent(CSPanel* panel, int axis);
int ContainerNaturalExtent(CSPanel* panel, int axis);

// Stacks the children of a panel along OtherAxis(cross), each as wide as
// extent across it, from start; the panel takes the summed size.
void StackChildrenAlongAxis(CSPanel* panel, int cross, int extent, int start);
inline void StackChildren(CSPanel* panel, int cross, int extent) { StackChildrenAlongAxis(panel, cross, extent, 0); }
