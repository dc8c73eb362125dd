// The brush operations a sculpt stroke applies at each dab.
// Positions are in the mesh's own coordinates. All of this is process-wide
// working state of the interface thread, one stroke at a time.
#pragma once
#include <vector>

#include "foundation/Vec.h"
#include "meshitems/SculptDab.h"

class PureMesh;
class CEditPure;

// Where the last dab of a sculpt stroke hit, with two unit directions at
// that point: the way the stroke went along the surface, and the surface's
// normal. Kept until the next dab; the brush ring draws both.
struct SculptHitFrame {
  bool valid = false;  // no dab has hit yet
  CVec3 point{0, 0, 0};
  CVec3 along{0, 0, 0};
  CVec3 normal{0, 0, 0};
};
SculptHitFrame& GetSculptHitFrame();

namespace Sculpt {

// Tool ids of the sculpt tools.
enum Tool {
  kWidgitEdit = 35,
  kWidgitRotate = 36,
  kBrush4 = 44,
  kAdd = 45,
  kSub = 46,
  kClay = 47,
  kGroove = 48,
  kStep = 49,
  kMask = 50,
  kUnmask = 51,
  kSurfPaint = 52,
  kSurfSmooth = 53,
  kTube = 54,
  kSmooth = 55,
  kPolish = 56,
  kSize = 57,
  kPaintSize = 58,
  kSmoothSize = 59,
  kPinch = 60,
  kInflate = 61,
  kDeflate = 62,
  kFlattenLocal = 63,
  kFlatten = 64,
  kNoise = 65,
  kMaskDist = 66,
  kMaskAngleDist = 67,
  kMaskAngle = 68,
  kMaskLimit = 69,
};
constexpr unsigned kFlag3DWarp = 0x4000;
constexpr unsigned kFlag3DWarpAtVert = 0x8000;

// ---- what the tools and the paint box answer (defaults when absent) ----
// World radius of the warp cursor: 0 when no tool answers; never NaN.
float WarpCursorSize();
int FindToolByID(const char* toolId);
unsigned ToolFlags(int tool);
int CurrentTool();
// Value 0, value 1, value 2 and pinch of the current brush record, each in 0..1.
void BrushRecord(float values[4]);
unsigned PaintColour();

// ---- plane helpers ----
void RaisedDabPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal);
typedef void (*DabPlaneFunction)(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal);
struct Plane {
  CVec3 point;
  CVec3 normal;
};
void SmoothDabPlane(PureMesh* mesh, DabPlaneFunction f, const BrushDab& dab, bool first, Plane& plane);
void RelaxDab(PureMesh* mesh, const BrushDab& dab);
void ClayPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal);

// ---- brush operations ----
void StampBrushImage(PureMesh* mesh, const CVec3& q, const CVec3* direction);
// Without a direction each vertex moves along its own normal: the one in
// `normals` at its index when given (the normals the stroke began with), else
// its current one.
void DisplaceAlongNormal(PureMesh* mesh, const CVec3& q, const CVec3* direction, float sign,
                         const std::vector<CVec3>* normals = nullptr);
void ClayDab(PureMesh* mesh, const CVec3& q, const CVec3& direction);
void GrooveDab(PureMesh* mesh, const CVec3& q, const CVec3& direction, bool first);
void StepDab(PureMesh* mesh, const CVec3& q, const CVec3& direction, bool first);
void PaintMask(PureMesh* mesh, const CVec3& q, const CVec3& direction, float sign, float strength);
void PaintVertexColour(CEditPure* item, const CVec3& q, const CVec3& direction, float strength);
void SmudgeVertexColour(CEditPure* item, const CVec3& q, const CVec3& direction, float strength);
void SmoothDab(PureMesh* mesh, const CVec3& q, const CVec3& direction);
void PinchDab(PureMesh* mesh, const CVec3& q, const CVec3& direction);
void FlattenDab(PureMesh* mesh, const CVec3& q, const CVec3& direction, bool first, DabPlaneFunction plane);
void NoiseDab(PureMesh* mesh, const CVec3& q, const CVec3& direction);
// The brush-image slice field at the slice level; the level itself outside the image.
float BrushImageSliceField(const CVec3& p);
float& SliceLevel();

}  // namespace Sculpt
