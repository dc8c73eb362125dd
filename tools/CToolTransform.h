// Move, rotate and scale in a 3D view, and the locate tool that picks one of
// them by the manipulator handle grabbed. The tools change nothing
// themselves: they save the selection for undo, publish the axis mask of the
// X, Y and Z keys and the pivot, open a block "Move", "Rotate" or "Scale" on
// "?SelectedItem" and stream increments into it; message hooks in front of
// the scene items and the curves turn each increment into a matrix.
#pragma once
#include <cstdint>
#include <string>

#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"
#include "tools/CTool.h"

class CEditItem;
class CS3DView;
class CSceneTree;

class CToolTransform : public CTool {
 public:
  void OnDragEnd3D(CSView* view) override;
  void BeginTransform(CSView* view);
};

class CToolMove : public CToolTransform {
 public:
  CToolMove();
  void OnDragStart3D(CSView* view) override;
  void OnDrag3D(CSView* view) override;
};

class CToolRotate : public CToolTransform {
 public:
  CToolRotate();
  void OnDragStart3D(CSView* view) override;
  void OnDrag3D(CSView* view) override;
  // One rotation step from the drag tracker's step and offset; answers the
  // increment to send, or false when it is too small to send.
  bool Step(POINT dragStep, POINT dragOffset, bool snap, float& increment);
  float total = 0;
  float lastSent = 0;
};

class CToolScale : public CToolTransform {
 public:
  CToolScale();
  void OnDragStart3D(CSView* view) override;
  void OnDrag3D(CSView* view) override;
};

class CToolLocate : public CTool {
 public:
  void OnDragStart3D(CSView* view) override;
  void OnDrag3D(CSView* view) override;
  void OnDragEnd3D(CSView* view) override;
  CToolMove move;
  CToolRotate rotate;
  CToolScale scale;
  CTool* inUse = nullptr;
};

// The locate tool with its three members ("ToolLocate").
CToolLocate* GetTransformTools();
CToolMove* GetMoveTool();
CToolRotate* GetRotateTool();
CToolScale* GetScaleTool();

// The axis mask (1 X, 2 Y, 4 Z), written by the scene's "TransformMask".
int32_t& TransformMask();
// Reads X, Y and Z now and sends "!Scene:TransformMask:" with the mask.
void SendTransformMask();
// At the start of a drag that may change the selected items: their undo
// record, held until the drag changes them (label: the tool's tip).
void SaveSelectionForUndo(const std::string& label);
// At the end of a drag: the held record becomes a step when the drag
// changed the items, and goes otherwise.
void SettleUndoAfterDrag();

// Value routines of the increments.
CVec3 ReadMaskedVector3(const std::string& text);
D3DXMATRIX MakeMaskedTranslation(const std::string& text);
void MakeRotationMatrices(const std::string& text, D3DXMATRIX& points, D3DXMATRIX& normals);
D3DXMATRIX MakeScaleMatrix(const std::string& text, float* factor);
// The rotation factor of a drag: slow near the start, faster farther out.
float DragSpeed(POINT dragOffset);

// The top-most bone node above the item (or the item's own node when it is
// that bone); none when the item lies under no bone.
CSceneTree* FindBoneSubtree(CSceneTree* root, const CEditItem* item);
// Rebuilds in full every item of the subtree that follows a hierarchy
// transform: skinned items and those with flag 0x10.
void RebuildFlaggedItems(CSceneTree* node);
void RebuildTreeFlaggedItems();
