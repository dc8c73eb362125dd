// What the views and the paint box ask of the tool table and the tool
// manager: the current tool, a row's flags and columns, the tool object of
// a row, and the tool changes a drag makes. Answers are none, 0 or empty
// while no tool manager is there.
#pragma once
#include <string>

class CSView;

// Tool ids the views and the paint box test.
enum ToolIdValue {
  kToolCreateFirst = 3,
  kToolCreateLast = 12,
  kToolMove = 14,
  kToolScale = 16,
  kToolTrimCurve = 17,
  kToolRulerFirst = 18,
  kToolRulerLast = 26,
  kToolEditBezier = 27,
  kToolAddNode = 28,
  kToolRemoveNode = 29,
  kToolSplitPath = 30,
  kToolNodeType = 31,
  kToolWidgitFirst = 32,
  kToolWidgitEdit = 35,
  kToolWidgitRotate = 36,
  kToolPaint = 37,
  kToolSmoothCol = 38,
  kToolDropperColour = 39,
  kToolPan = 40,
  kToolOrbit = 41,
  kToolZoom = 42,
  kToolLocate = 43,
};

// Bits of a row's flags word.
enum ToolFlagBits : unsigned {
  kTfDrawCurve = 0x1,
  kTfContTool = 0x2,
  kTfDeselObj = 0x4,
  kTfNeedObj = 0x8,
  kTfNeedCurve = 0x10,
  kTfNeedSel = 0x20,
  kTfWidgit = 0x200,
  kTfImageTool = 0x400,
  kTf2DMeshTool = 0x1000,
  kTfNeedCurveOrMesh = 0x2000,
  kTf3DWarp = 0x4000,
  kTf3DWarpAtVert = 0x8000,
  kTfDyna = 0x10000,
  kTfBezier = 0x40000,
};

// The columns of a tool row a drag reads.
struct SToolRow {
  int activity = -1;
  std::string toolId;
  std::string toolTip;
  std::string postDragAction;
  int continuationTool = -1;
  int rulerKind = 0;
};

namespace ToolAccess {
int CurrentTool();
unsigned Flags(int tool);
SToolRow Row(int tool);
// The activity of the selected tool's row.
int SelectedToolActivity();
// Runs the drag step of the row's tool object (0 start, 1 drag, 2 end) for
// the view; false when the row has no tool object.
bool ToolObjectDrag(int tool, int phase, CSView* view);
void SelectTool(int tool);
void SetFallbackTool(int tool);
}  // namespace ToolAccess
