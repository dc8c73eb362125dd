// Sculpt strokes on a mesh item land with the brush strokes; until then a
// stroke line changes nothing.
#include "meshitems/CEditPure.h"

void CEditPure::BrushStroke(int toolId, const CVec3& point, bool end) {}

void CEditPure::StrokeAlongCurve(const std::vector<CVec3>& points) {}
