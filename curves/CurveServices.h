// What the curves ask of the GUI, the tools and the paint box. Those subsystems install their operations here when they start;
// an operation nobody installed does nothing and queries answer zero, none or
// the documented start values. The scratch curve is the scene's hook
// (app/SceneServices.h): the curves use that.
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

struct SCurveServices {

  // GUI: the view layout's flag word that a new curve resets.
  std::function<void()> resetViewLayoutFlag;

  // Paint box.
  std::function<const float*()> brushFalloffTable;             // BrushFalloff: 65 values f(k / 64)
  std::function<CVec3(int)> brushFalloffSettings;              // first three values of a brush record
  std::function<int()> brushKind;                              // CImagePaintBox::GetBrushKind

  // Context menus.
  std::function<void(int)> showContextMenu;  // pops up a sub-menu of the context-menu resource
};

SCurveServices& GetCurveServices();

// Null-safe calls of the services above, and direct calls of the "Misc"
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
