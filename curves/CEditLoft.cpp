/*
 * Spans a sheet over the item's curves and turns it into a slab when the depth parameter is above
 * 0. BuildSurface drives the work: GatherProfiles completes the curves to at least three profiles,
 * the surface builds its grid from them, and the grid's outer vertex loop is then passed on for
 * thickening. The curves stay the source, and the grid is cleared and made anew on each build.
 */
#include "curves/CEditLoft.h"

#include <algorithm>

#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "curves/CEditPath.h"
#include "curves/CurveServices.h"
#include "render/CLineBatch.h"

namespace {

constexpr int kOptionShowEditCurves = 4;
constexpr DWORD kGuideColour = 0xFF008800;

void GuideLine(const CVec3& a, const CVec3& b) {
  const CVec3 normal(1, 0, 0);
  CLineBatch::AddLitLine(a, b, normal, normal, kGuideColour, kGuideColour);
}

}  // namespace

CEditLoft::CEditLoft() {
  properties.name = "Loft";
  properties.SetParam(15, 0.0f);
  properties.SetParam(16, 0.01f);
  properties.flags |= OPF_DOUBLE_SIDED;
}

CEditLoft::~CEditLoft() = default;

CEditItem* CEditLoft::Clone() {
  auto* copy = new CEditLoft();
  copy->surface.CopyFrom(surface);
  // Clones the curves and marks the copy for a rebuild; until then it shows the grid copied above.
  copy->CopyFrom(*this);
  return copy;
}

const char* CEditLoft::GetShapeParamName(int index) {
  switch (index) {
    case 15: return "Depth";
    case 16: return "Bevel";
    default: return nullptr;
  }
}

void CEditLoft::DrawOverlay(CEditItem* onBehalf) {
  if (IsSelected() && AppService::MiscOption(kOptionShowEditCurves)) {
    if (curves.size() >= 2) GuideLine(curves[0]->GetStartPoint(), curves[1]->GetStartPoint());
    if (curves.size() >= 4) GuideLine(curves[3]->GetEndPoint(), curves[2]->GetEndPoint());
  }
  CEditMultiLine::DrawOverlay(onBehalf);
}

void CEditLoft::GatherProfiles(std::vector<CPolyLine>& profiles) {
  profiles.clear();
  for (CEditPath* curve : curves) profiles.push_back(curve->points);
  if (profiles.empty() || profiles[0].GetCount() == 0) return;
  const CVec3 first = profiles[0][0];
  const CVec3 last = profiles[0][profiles[0].GetCount() - 1];
  if (profiles.size() == 1) {
    // A straight edge as long as the chord, across it in the horizontal plane.
    const CVec3 d = first - last;
    // With first (0,0,0) and last (4,0,0), d is (-4,0,0) and n becomes (0,0,1), so the edge ends
    // at (0,0,4).
    CVec3 n(d.z, 0, -d.x);
    n.Normalise();
    CPolyLine edge;
    edge.GetPoints() = {first, first + n * d.Length()};
    profiles.push_back(edge);
  }
  if (profiles.size() == 2) {
    CPolyLine moved = profiles[1];
    // A pair completed above comes through here too: in that example the third profile runs from
    // (4,0,0) to (4,0,4).
    moved.Translate(last - first);
    profiles.push_back(moved);
  }
}

void CEditLoft::BuildSurface() {
  surface.ClearSurface();
  if (curves.empty()) return;
  std::vector<CPolyLine> profiles;
  GatherProfiles(profiles);
  // A first curve without points cannot span a sheet.
  if (profiles[0].GetCount() == 0) return;
  const float depth = properties.GetParam(15);
  const bool thick = depth > 0;
  // Keeps the bevel just under half the depth: depth 0.01 with bevel 0.01 gives 0.00499.
  const float bevel = std::min(properties.GetParam(16), 0.499f * depth);
  surface.BuildFromCurves(profiles, properties.GetResolution(), TestFlag(kItemLocalMirror), TestFlag(kItemReverse),
                          thick, bevel);
  if (!thick) return;
  // The boundary loop of the grid: row 0, the last column down, row r
  // backwards, column 0 back up.
  const int c = surface.GetCols(), r = surface.GetRows();
  if (c <= 0 || r <= 0) return;
  std::vector<int32_t> loop;
  auto at = [c](int row, int col) { return row * (c + 1) + col; };
  // Each boundary vertex may appear only once, so the side runs leave out the corners: c = 2 and r
  // = 2 give 0, 1, 2, 5, 8, 7, 6, 3.
  for (int col = 0; col <= c; ++col) loop.push_back(at(0, col));
  for (int row = 1; row <= r - 1; ++row) loop.push_back(at(row, c));
  for (int col = c; col >= 0; --col) loop.push_back(at(r, col));
  for (int row = r - 1; row >= 1; --row) loop.push_back(at(row, 0));
  surface.Thicken(loop, depth, bevel);
}
