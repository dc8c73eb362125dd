// The interface of the tool objects that take over a view's drags: when the
// current tool's row names one, the views hand it the whole drag and run none
// of their own drag sequences.
#pragma once

class CSView;
struct CToolDesc;

class CTool {
 public:
  virtual ~CTool() = default;
  virtual void OnDragStart3D(CSView* view) {}
  virtual void OnDrag3D(CSView* view) {}
  virtual void OnDragEnd3D(CSView* view) {}
  virtual void OnDragStart2D(CSView* view) {}
  virtual void OnDrag2D(CSView* view) {}
  virtual void OnDragEnd2D(CSView* view) {}
  // Once per frame for the current tool.
  virtual void OnFrame() {}

  // The whole tool table, set when the table is read.
  CToolDesc* toolTable = nullptr;
};
