// What the curves ask of the "Misc" object, the tools and the paint box.
#pragma once
#include <functional>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Vec.h"
#include "platform/win32/win32.h"

class CEditCurve;
class CEditBezier;
class CEditItem;
class CEditQuad;
class CPolyLine;
class QuadMesh;

// Direct calls of the "Misc"
// object (its current item, transform settings and tool parameter).
namespace CurveService {
// Sets the modified byte of the scene's current item and returns it.
CEditItem* MarkCurrentItemDirty();
void RebuildCurrentItem();
CEditCurve* ScratchCurve();
// The "Misc" transform centre and rotation axis; without the "Misc" object,
// the origin and +y.
CVec3 RotationPivot();
CVec3 RotationAxis();
// The mode of range reshaping ("RuleEnd"): the "Misc" tool parameter.
int ReshapeMode();
int PickedNode();
// The vector with the axes of the transform mask kept.
CVec3 ReadMaskedVector3(const std::string& text);
// Entry k of the brush falloff table; without a brush the falloff is linear.
float BrushFalloff(int k);
CVec3 BrushFalloffSettings(int record);
int BrushKind();
bool FalloffDisplay();
void ShowContextMenu(int subMenu);
}  // namespace CurveService
