/*
 * Stores a set of curves and draws them as guide lines, with no surface of its own. Saving adds a
 * small marker chunk after the data of the curve-set base. Drawing chooses a colour for each curve
 * from the item's selection, the current curve, a lasso drag and the show-curves option.
 */
#include "curves/CEditSketch.h"

#include <algorithm>

#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "curves/CEditPath.h"
#include "curves/CurveServices.h"
#include "platform/mfc/CArchive.h"
#include "tools/CToolSelect.h"

namespace {

constexpr int kOptionShowEditCurves = 4;

DWORD PackComponent(float value, int shift) {
  // Scales and truncates, so 0.5 becomes 127. The clamp keeps a value outside 0 to 1 from spilling
  // into the neighbouring channels.
  const int v = std::clamp(static_cast<int>(value * 255.0f), 0, 255);
  return static_cast<DWORD>(v) << shift;
}

}  // namespace

void CSketchChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  ar << static_cast<unsigned>(1);
  ar.Close();
}

CEditSketch::CEditSketch() { properties.SetUniqueName("Sketch"); }

CEditSketch::~CEditSketch() = default;

void CEditSketch::SaveChildren(CFile* file) {
  CEditMultiLineBase::SaveChildren(file);
  CSketchChunker chunk;
  chunk.WriteChunk(file);
}

CEditItem* CEditSketch::Clone() {
  auto* copy = new CEditSketch();
  copy->CopyFrom(*this);
  return copy;
}

void CEditSketch::DrawOverlay(CEditItem*) {
  // The item colour: the first colour of the effective material.
  DWORD colour = 0xFFFFFFFF;
  if (CMaterial* m = GetEffectiveMaterial()) {
    const D3DXCOLOR& c = m->colours[0];
    colour = PackComponent(c.a, 24) | PackComponent(c.r, 16) | PackComponent(c.g, 8) | PackComponent(c.b, 0);
  }
  const bool lasso = IsLassoDragging();
  // In a lasso drag the curves of unselected sketches are drawn too, whatever the show-curves
  // option says; a selected sketch may draw over this below.
  if (lasso)
    for (CEditPath* curve : curves) curve->DrawOverlay(0xFF0080FF);
  const bool selected = IsSelected();
  const bool showCurves = AppService::MiscOption(kOptionShowEditCurves);
  for (size_t i = 0; i < curves.size(); ++i) {
    CEditPath* curve = curves[i];
    // The current curve of a selected sketch is drawn even when the show-curves option is off.
    if (selected && static_cast<int32_t>(i) == current) {
      if (CurveService::FalloffDisplay()) {
        const int node = CurveService::PickedNode();
        curve->DrawGradient(0xFF80FFFF, 0xFF0000FF, &node, CurveService::BrushFalloffSettings(CurveService::BrushKind()));
      } else {
        curve->DrawOverlay(0xFFFFAA00);
      }
    } else if (selected && showCurves) {
      // With no current curve, all curves take the item colour or the lasso colour; once one is
      // current, the others are dimmed so that it stands out.
      if (current == -1) curve->DrawOverlay(lasso ? 0xFFFF4400 : colour);
      else curve->DrawOverlay(0xFF802200);
    } else if (!selected && !lasso && showCurves) {
      curve->DrawOverlay(colour);
    }
  }
}
