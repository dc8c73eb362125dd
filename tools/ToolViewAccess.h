// What the tools ask of the view a drag happens in: the mouse point and the
// drag tracker's steps, the camera's rays and world points (constrained by
// the manipulator's handle), the world drag of the transform tools, and the
// view's direction and outline scale.
#pragma once
#include "foundation/Geometry.h"
#include "foundation/Vec.h"
#include "platform/win32/win32.h"

class CSView;
class CS3DView;
struct SCamera;

CS3DView* As3DView(CSView* view);
// The mouse point of the drag under way (the router's mouse point when the
// view is not dragging).
POINT ViewMousePoint(CSView* view);
POINT ViewDragStep(CSView* view);
POINT ViewDragOffset(CSView* view);

CVec3 ViewDirection(CS3DView* view);
// World length of 84 pixels at the view's centre.
float ViewOutlineScale(CS3DView* view);
bool ViewScreenToRay(CS3DView* view, POINT point, SRay& ray);
bool ViewScreenToWorld(CS3DView* view, POINT point, CVec3& out);
// The world-to-projection matrix of the view's camera (view x projection).
void ViewWorldToProjection(CS3DView* view, float out[16]);

// The manipulator's constrained point when a handle is active, else the
// camera's world point under the mouse; false when neither gives one.
bool ScreenToWorldOnManipulator(CS3DView* view, CVec3& out);
// The last world point of a transform drag.
CVec3& LastWorldPoint();
void BeginWorldDrag(CS3DView* view);
// The world point under the mouse minus the last one (which it replaces);
// zero when there is no point.
CVec3 TakeWorldDelta(CS3DView* view);

class CEditItem;
class CEditPure;
// The mesh whose surface a stroke or a pick on the item hits: the item's own
// mesh item (the surface of a lathe, line, loft or primitive), else the item
// itself when it is a mesh.
CEditPure* SurfaceMeshOf(CEditItem* item);
