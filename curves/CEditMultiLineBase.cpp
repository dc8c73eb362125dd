/*
 * Owns the ordered curve list of an item and handles its loading, copying, picking, drawing and
 * editing. The list holds clones or freshly created curves, which are deleted when removed or when
 * the item goes. The index of the current curve, -1 for none, decides what the edit, centre, title
 * and menu calls act on. Changes to the list go through RebuildChanged, whose virtual Rebuild lets
 * a subclass renew its geometry; during loading, curves are only appended and PostLoad rebuilds
 * once.
 */
#include "curves/CEditMultiLineBase.h"

#include <algorithm>

#include "app/AppServices.h"
#include "app/ItemFactory.h"
#include "app/SceneServices.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "curves/CurveServices.h"
#include "foundation/Geometry.h"
#include "foundation/VecMath.h"
#include "render/CViewRedrawMask.h"
#include "tools/CToolSelect.h"

namespace {

constexpr float kPickLimit = 0.1f;
constexpr DWORD kLassoColour = 0xFF0080FF;
constexpr DWORD kIdleCurveColour = 0xFFFF4400;
constexpr DWORD kOtherCurveColour = 0xFF802200;
constexpr DWORD kCurrentCurveColour = 0xFFFFAA00;
constexpr int kOptionShowEditCurves = 4;

bool LassoDragging() { return IsLassoDragging(); }

}  // namespace

CEditMultiLineBase::~CEditMultiLineBase() { DeleteCurves(); }

// Leaves the current index as it is; CopyFrom sets it again after refilling the list.
void CEditMultiLineBase::DeleteCurves() {
  for (CEditPath* curve : curves) delete curve;
  curves.clear();
}

void CEditMultiLineBase::SaveChildren(CFile* file) {
  CEditItem::SaveChildren(file);
  for (CEditPath* curve : curves) curve->WriteChunk(file);
}

CChunker* CEditMultiLineBase::CreateChild(DWORD id, DWORD version) {
  // The base class gets the first chance at the chunk. A curve chunk is appended before its data
  // is read, so the list keeps the order in which SaveChildren wrote it.
  if (CChunker* child = CEditItem::CreateChild(id, version)) return child;
  if (id != kItemCurve && id != kItemBezier) return nullptr;
  auto* curve = dynamic_cast<CEditPath*>(CreateEditItem(id));
  if (curve) curves.push_back(curve);
  return curve;
}

void CEditMultiLineBase::AddCurve(const CEditPath* curve) {
  if (curve) curves.push_back(curve->Clone());
}

void CEditMultiLineBase::AddDrawnCurve(CEditCurve* stroke) {
  if (!stroke || stroke->points.GetCount() < 2) return;
  stroke->SmoothStroke();
  // The first stroke is always taken as drawn, because a spine is asked for only once there are
  // curves.
  const CPolyLine* spine = curves.empty() ? nullptr : GetStrokeSpine();
  if (spine) {
    // Later strokes on a lathe keep their shape across the drawing direction
    // and take the depth of the spine, running the way the spine runs.
    CEditCurve fitted(*spine, CVec3(0, 1, 0));
    CEditCurve reversed;
    stroke->CopyTo(&reversed);
    reversed.points.CopyReversed(stroke->points);
    // The stroke may have been drawn against the spine's direction, so both directions are
    // measured and the closer one is used. On a tie the drawn direction stays.
    const bool useReversed =
        fitted.points.RootMeanSquareDistance(stroke->points) > fitted.points.RootMeanSquareDistance(reversed.points);
    fitted.RedrawFrom(useReversed ? reversed : *stroke, false, false);
    // AddCurve stores a clone, so passing this local is fine. The current index stays valid
    // because the clone goes to the end of the list.
    AddCurve(&fitted);
  } else {
    AddCurve(stroke);
    current = -1;
  }
  RebuildChanged();
}

int CEditMultiLineBase::PickCurve(const SRay& ray, float* distance) {
  int best = -1;
  float bestDistance = kPickLimit;
  for (size_t i = 0; i < curves.size(); ++i) {
    float d = 0, t = 0;
    curves[i]->PickDistance(ray, d, t);
    // The strict comparison leaves out a curve at exactly 0.1 and gives ties to the earlier one:
    // distances 0.08, 0.05 and 0.05 pick index 1.
    if (d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  if (best != -1 && distance) *distance = bestDistance;
  return best;
}

CEditPath* CEditMultiLineBase::GetCurrentPath() const {
  // The range check turns an outdated index into null, so callers need to test only the pointer.
  return current >= 0 && current < static_cast<int32_t>(curves.size()) ? curves[static_cast<size_t>(current)]
                                                                       : nullptr;
}

bool CEditMultiLineBase::MirrorPlaneOfFirstCurves(CVec3& normal, CVec3& point) const {
  if (curves.size() < 2) return false;
  const CPolyLine& a = curves[0]->points;
  const CPolyLine& b = curves[1]->points;
  if (a.GetCount() == 0 || b.GetCount() == 0) return false;
  const CVec3 s = (a[0] + b[0]) / 2.0f;
  const CVec3 e = (a[a.GetCount() - 1] + b[b.GetCount() - 1]) / 2.0f;
  const CVec3 ma = a[a.GetCount() / 2], mb = b[b.GetCount() / 2];
  // For curves running up from y = 0 to 2 at x = -1 and x = 1, with middles at y = 1, the chord is
  // (0,2,0) and the line between middles (2,0,0). The normal becomes (0,0,-1) and the point
  // (0,1,0), so this plane contains both curves.
  normal = Cross(e - s, mb - ma);
  normal.Normalise();
  point = (s + e + ma + mb) / 4.0f;
  return true;
}

void CEditMultiLineBase::CopyFrom(const CEditItem& other) {
  // Copying onto itself would delete the very curves about to be cloned.
  if (&other == this) return;
  // A source that is not a curve set leaves the curves here untouched; only the base item data is
  // copied.
  if (const auto* set = dynamic_cast<const CEditMultiLineBase*>(&other)) {
    DeleteCurves();
    for (CEditPath* curve : set->curves) curves.push_back(curve->Clone());
    current = set->current;
  }
  CEditItem::CopyFrom(other);
}

CEditMultiLineBase& CEditMultiLineBase::operator=(const CEditMultiLineBase& other) {
  CopyFrom(other);
  return *this;
}

CEditBase* CEditMultiLineBase::GetCurrentCurve() { return GetCurrentPath(); }

void CEditMultiLineBase::PickElement(const SRay& ray) {
  current = PickCurve(ray, nullptr);
  GetViewRedrawMask().MarkAllViews();
}

bool CEditMultiLineBase::DeleteCurrentCurve() {
  if (CEditPath* path = GetCurrentPath()) {
    curves.erase(curves.begin() + current);
    delete path;
    // Later curves have moved down one place, so the old index would now name a different curve.
    current = -1;
    RebuildChanged();
  }
  // True tells the caller that no curves are left, even if nothing was deleted by this call.
  return curves.empty();
}

void CEditMultiLineBase::RebuildChanged() {
  needsRebuild = 1;
  Rebuild(this, true);
}

void CEditMultiLineBase::RecalcBounds() {
  // Without any curve points the box stays empty.
  SetEmptyBounds();
  for (CEditPath* curve : curves) {
    for (const CVec3& p : curve->points.GetPoints()) {
      const float box[6] = {p.x, p.y, p.z, p.x, p.y, p.z};
      GrowBounds(box);
    }
  }
}

void CEditMultiLineBase::DrawCurveOverlays() {
  // While a lasso is dragged, the curves of an unlocked item show even when it is not selected.
  if (LassoDragging() && !TestFlag(kItemLocked)) {
    for (CEditPath* curve : curves) curve->DrawOverlay(kLassoColour);
  }
  if (!IsSelected()) return;
  if (AppService::MiscOption(kOptionShowEditCurves)) {
    const DWORD colour = current == -1 ? kIdleCurveColour : kOtherCurveColour;
    for (size_t i = 0; i < curves.size(); ++i)
      if (static_cast<int32_t>(i) != current) curves[i]->DrawOverlay(colour);
  }
  // The current curve was skipped above and is drawn here whether or not the edit-curves option is
  // on.
  if (CEditPath* path = GetCurrentPath()) {
    if (CurveService::FalloffDisplay()) {
      const int node = CurveService::PickedNode();
      path->DrawGradient(0xFF80FFFF, 0xFF0000FF, &node, CurveService::BrushFalloffSettings(CurveService::BrushKind()));
    } else {
      path->DrawOverlay(kCurrentCurveColour);
    }
  }
}

void CEditMultiLineBase::DrawOverlay(CEditItem*) { DrawCurveOverlays(); }

void CEditMultiLineBase::PickDistance(const SRay& ray, float& distance, float& t) {
  // If no curve is nearer than the limit, the caller gets 0.1 and a very large t. Otherwise t
  // belongs to the curve with the smallest distance, not to the one first along the ray.
  distance = kPickLimit;
  t = 1e14f;
  for (CEditPath* curve : curves) {
    float d = 0, s = 0;
    curve->PickDistance(ray, d, s);
    if (d < distance) {
      distance = d;
      t = s;
    }
  }
}

void CEditMultiLineBase::TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) {
  for (CEditPath* curve : curves) curve->Transform(m, second);
  RecalcBounds();
}

bool CEditMultiLineBase::CommitEdits() {
  // Works in two stages: with a current curve, the first call only deselects it and returns false,
  // and the next returns true.
  const bool done = current == -1;
  current = -1;
  GetViewRedrawMask().MarkAllViews();
  return done;
}

bool CEditMultiLineBase::IsDiscardable(CEditItem* item) { return !(item && item->IsSelected()) && curves.empty(); }

CVec3 CEditMultiLineBase::GetCentre() {
  if (CEditPath* path = GetCurrentPath()) return path->GetCentre();
  if (curves.empty()) return CVec3(0, 0, 0);
  CVec3 sum(0, 0, 0);
  for (CEditPath* curve : curves) sum += curve->GetCentre();
  // Each curve counts equally, however many points it has: centres (0,0,0), (2,0,0) and (4,3,0)
  // give (2,1,0).
  return sum / static_cast<float>(curves.size());
}

// The index is not checked; it must lie between 0 and GetCurveCount() - 1.
CEditBase* CEditMultiLineBase::GetCurve(int index) { return curves[static_cast<size_t>(index)]; }

CSMessageListener* CEditMultiLineBase::GetCurrentCurveListener() { return GetCurrentPath(); }

std::string CEditMultiLineBase::GetEditTitle() {
  if (CEditPath* path = GetCurrentPath()) return path->GetDisplayName();
  return "Edit " + GetTypeName();
}

void CEditMultiLineBase::ShowContextMenu(int) {
  if (CEditPath* path = GetCurrentPath()) path->ShowContextMenu();
  else CurveService::ShowContextMenu(0);
}

std::vector<CEditMultiLineBase::Hook>& CEditMultiLineBase::GetHooks() {
  // One list serves all items and is created on the first call, so hooks can be added during
  // start-up whatever the initialisation order.
  static std::vector<Hook> hooks;
  return hooks;
}
