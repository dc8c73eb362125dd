#include "curves/CEditCurve.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/MessageArgs.h"
#include "curves/ChunkBody.h"
#include "curves/CurveServices.h"
#include "curves/StrokeReshape.h"
#include "exchange/CMisc.h"
#include "foundation/ArchiveVec.h"
#include "foundation/Geometry.h"
#include "foundation/MatrixUtil.h"
#include "foundation/VecMath.h"
#include "platform/mfc/CArchive.h"
#include "render/CEditor.h"

bool CEditCurve::s_drawing2D = false;
int32_t CEditCurve::s_ruleStart = 0;

namespace {

CVec3 ReadVector(const std::string& text) {
  CVec3 v;
  ParseVector3(text, v.x, v.y, v.z);
  return v;
}

}  // namespace

bool IsSmoothDrawing() {
  return CMisc::Option(OPT_DRAW_SMOOTH_LINES) && !CMisc::Option(OPT_DRAW_LAZY);
}

CEditCurve::CEditCurve(const CPolyLine& line, const CVec3& direction) : drawDir(direction) {
  points = line;
  drawDir.Normalise();
}

CEditCurve::~CEditCurve() = default;

void CEditCurve::Save(CFile* file) {
  CArchive ar(file, CArchive::store, 4096);
  ar << hasDrawDir;
  ArchiveWriteVec3(ar, drawDir);
  ar << reserved;
  ar.Close();
}

void CEditCurve::Load(CFile* file) {
  // The fields are fixed: a shorter body would be read from the child chunk.
  if (ChunkBodyBytesAvailable(file) < 17) AfxThrowArchiveException(CArchiveException::endOfFile);
  CArchive ar(file, CArchive::load, 4096);
  ar >> hasDrawDir;
  ArchiveReadVec3(ar, drawDir);
  ar >> reserved;
  ar.Close();
}

void CEditCurve::CopyCurveData(CEditCurve& to) const {
  to.flags = flags;
  to.points = points;
  to.drawDir = drawDir;
  to.hasDrawDir = hasDrawDir;
  to.reserved = reserved;
}

CEditPath* CEditCurve::Clone() const {
  auto* copy = new CEditCurve();
  CopyCurveData(*copy);
  return copy;
}

void CEditCurve::CopyTo(CEditPath* other) const {
  if (!other) return;
  if (CEditCurve* curve = other->AsCurve()) {
    CopyCurveData(*curve);
  } else {
    // Another kind of curve takes the shape only.
    other->flags = flags;
    other->points = points;
  }
}

void CEditCurve::Transform(const D3DXMATRIX& m, const D3DXMATRIX*) {
  points.Transform(m);
  hasDrawDir = 0;
  CurveService::MarkCurrentItemDirty();
}

void CEditCurve::DrawOverlay() {
  if (IsHidden() || points.GetCount() < 2) return;
  points.DrawOverlay(kScratchColour);
}

void CEditCurve::DrawOverlayTransformed(const CVec2& offset, float scale, DWORD colour) {
  if (IsHidden() || points.GetCount() < 2) return;
  points.DrawScreenStrip(offset, scale, colour);
}

void CEditCurve::SmoothStroke() {
  if (!IsSmoothDrawing()) return;
  points.Tidy();
  points.Tidy();
}

std::string CEditCurve::ClassifyStroke() { return ClassifyStrokeShape(points); }

int CEditCurve::OnMessage(const std::string& command, const std::string& argument) {
  if (command == "Drawing") {
    if (argument == "Prepare" || argument == "Prepare2D") {
      s_drawing2D = argument == "Prepare2D";
      points.Clear();
      flags &= ~kCurveHidden;
    } else if (argument == "CleanUp") {
      s_drawing2D = false;
      flags |= kCurveHidden;
      AppService::RequestRedraw(1);
    }
    return 1;
  }
  if (command == "SetFreeDir") {
    // Kept as given: the redraw uses it unnormalised.
    drawDir = ReadVector(argument);
    hasDrawDir = 1;
    return 1;
  }
  if (command == "AddPoint") {
    // A point that is not finite would spoil every surface built on the
    // stroke and every file it is saved in.
    const CVec3 p = ReadVector(argument);
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) points.AddPoint(p);
    return 1;
  }
  if (command == "ReDraw" || command == "DetReDraw") {
    RedrawFromScratch(command == "DetReDraw");
    return 1;
  }
  if (command == "Rotate") {
    const float angle = ParseFloat(argument);
    D3DXMATRIX m, m2;
    MatrixRotateAboutPivot(&m, CurveService::RotationPivot(), CurveService::RotationAxis(), angle);
    MatrixRotateAboutPivot(&m2, CVec3(0, 0, 0), CurveService::RotationAxis(), angle);
    Transform(m, &m2);
    CurveService::MarkCurrentItemDirty();
    RequestSelectedItemRebuild();
    return 1;
  }
  if (command == "WidgitMove" || command == "WidgitRotate") {
    D3DXMATRIX m;
    int record = 2;
    if (command == "WidgitMove") {
      // Each line moves the current points by its own translation.
      MatrixTranslation(&m, CurveService::ReadMaskedVector3(argument));
    } else {
      // Each line rotates the shape the drag started from by the whole angle.
      if (CEditCurve* scratch = CurveService::ScratchCurve()) {
        if (scratch != this) points = scratch->points;
      }
      MatrixRotateAboutPivot(&m, CurveService::RotationPivot(), CurveService::RotationAxis(), ParseFloat(argument));
      record = 3;
    }
    const int node = CurveService::PickedNode();
    points.SoftTransform(m, &node, CurveService::BrushFalloffSettings(record));
    hasDrawDir = 0;
    CurveService::MarkCurrentItemDirty();
    RequestSelectedItemRebuild();
    return 1;
  }
  if (command == "Trim") {
    // The node comes from a bus line: Trim ignores nodes outside the curve.
    const uint32_t node = ParseUnsigned(argument);
    if (node <= static_cast<uint32_t>(INT32_MAX)) points.Trim(static_cast<int>(node));
    CurveService::MarkCurrentItemDirty();
    AppService::RequestRedraw(7);
    return 1;
  }
  if (command == "RuleStart") {
    s_ruleStart = static_cast<int32_t>(ParseUnsigned(argument));
    return 1;
  }
  if (command == "RuleEnd") {
    // Both nodes come from bus lines: ReshapeRange ignores nodes outside the curve.
    points.ReshapeRange(s_ruleStart, static_cast<int32_t>(ParseUnsigned(argument)));
    CurveService::MarkCurrentItemDirty();
    AppService::RequestRedraw(7);
    return 1;
  }
  if (command == "START" || command == "END") return 1;
  return CEditPath::OnMessage(command, argument);
}

void CEditCurve::RedrawFromScratch(bool detail) {
  CEditCurve* scratch = CurveService::ScratchCurve();
  if (!scratch) return;
  scratch->SmoothStroke();
  if (scratch->points.GetCount() < 2) return;
  const bool smooth = IsSmoothDrawing();
  CEditCurve kept;
  CopyCurveData(kept);
  // The scratch curve may be this curve: work from a copy of the stroke.
  CEditCurve stroke;
  scratch->CopyCurveData(stroke);
  RedrawFrom(stroke, smooth, detail);
  // A curve that had no shape (fewer than two points) has none to restore:
  // a second pass would flatten the stroke onto its old drawing direction.
  if (kept.hasDrawDir && kept.points.GetCount() >= 2 && Cross(kept.drawDir, stroke.drawDir).Length() > 0.1f) {
    // Across its old drawing direction the curve takes its old shape again;
    // its depth along that direction comes from the first pass.
    RedrawFrom(kept, smooth, detail);
  }
  CurveService::MarkCurrentItemDirty();
  CurveService::RebuildCurrentItem();
}

void CEditCurve::RedrawFrom(const CEditCurve& stroke, bool smooth, bool detail) {
  const CPolyLine a = points;
  CPolyLine b = stroke.points;
  const CVec3 v = stroke.drawDir;
  // Without an old curve to merge into, the stroke is taken whole.
  if (detail && a.GetCount() >= 2) {
    CPolyLine merged;
    merged.Oversketch(a, b, v, smooth, false);
    b = merged;
  }
  const int n = std::max(a.GetCount(), b.GetCount());
  // Every point is set below; a curve too short to resample just takes the count.
  points.Resample(n);
  points.SetCount(n);
  auto fraction = [n](int i) { return n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f; };

  std::vector<CVec3> pa(static_cast<size_t>(n)), pb(static_cast<size_t>(n));
  if (hasDrawDir) {
    CVec3 w = Cross(drawDir, v);
    if (w.Length() < 0.1f) {
      points = b;
      UpdatePlaneNormal();
      return;
    }
    w.Normalise();
    const float la = a.AxialLength(w), lb = b.AxialLength(w);
    for (int i = 0; i < n; ++i) {
      pa[i] = a.PointAtAxialLength(fraction(i) * la, w);
      pb[i] = b.PointAtAxialLength(fraction(i) * lb, w);
    }
    hasDrawDir = 0;
  } else {
    const float la = a.RadialLength(v), lb = b.RadialLength(v);
    for (int i = 0; i < n; ++i) {
      pa[i] = a.PointAtRadialLength(fraction(i) * la, v);
      pb[i] = b.PointAtRadialLength(fraction(i) * lb, v);
    }
  }
  for (int i = 0; i < n; ++i) points[i] = pb[i] - v * Dot(v, pb[i]) + v * Dot(v, pa[i]);
  UpdatePlaneNormal();
}

void CEditCurve::UpdatePlaneNormal() {
  const int m = points.GetCount() / 4;
  CPolyLine copy(points);
  copy.Resample(m + 2);
  CVec3 sum(0, 0, 0);
  for (int i = 0; i < m && i + 2 < copy.GetCount(); ++i) sum += AngleWeightedCornerNormal(copy[i], copy[i + 1], copy[i + 2]);
  sum.Normalise();
  drawDir = sum;
}
