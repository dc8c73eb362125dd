/*
 * Turns the flat outline mesh into a solid and takes the item's bounds from the result. A rebuild
 * first has the outline meshed, then looks for rails among the grouped children and picks a
 * builder by whether it finds two, one or none. The builders are handed the inner quad's mesh, so
 * the inner item is rebuilt only after them.
 */
#include "curves/CEditSlab.h"

#include <algorithm>

#include "app/CScene.h"
#include "curves/CEditPath.h"
#include "curves/CurveServices.h"
#include "mesh/RailCurve.h"
#include "mesh/RailPair.h"
#include "mesh/SlabBuilders.h"
#include "meshitems/CEditQuad.h"

namespace {

constexpr int kMinRailSteps = 6;

}  // namespace

CEditSlab::CEditSlab() {
  properties.SetUniqueName("Slab");
  properties.SetParam(15, 0.25f);
  properties.SetParam(16, 0.01f);
}

CEditSlab::~CEditSlab() = default;

CEditItem* CEditSlab::Clone() {
  auto* copy = new CEditSlab();
  copy->CopyFrom(*this);
  return copy;
}

const char* CEditSlab::GetShapeParamName(int index) {
  switch (index) {
    case 15: return "Depth";
    case 16: return "Bevel";
    default: return nullptr;
  }
}

void CEditSlab::Rebuild(CEditItem* requester, bool) {
  BuildSlab();
  if (!inner) return;
  inner->Rebuild(requester, true);
  std::copy(inner->GetBounds(), inner->GetBounds() + 6, bounds);
}

CEditMultiLineBase* CEditSlab::FindRailSet() {
  CScene* scene = GetScene();
  // Refusing an id of -1 keeps items whose parentId is also -1 from matching as children.
  if (!scene || GetId() == -1) return nullptr;
  // Children keep the order of the scene's list in the group tree.
  for (CEditItem* item : scene->items) {
    if (item == this || item->group.parentId != GetId()) continue;
    // The first child settles it: if it limits its curve count, later children are not tried.
    if (item->GetMaxCurveCount() != -1) return nullptr;
    return dynamic_cast<CEditMultiLineBase*>(item);
  }
  return nullptr;
}

const CPolyLine* CEditSlab::RailPolyline(int i) {
  CEditMultiLineBase* rails = FindRailSet();
  if (!rails || i < 0 || i >= rails->GetCurveCount()) return nullptr;
  return &rails->GetPath(i)->points;
}

// The last four points are the first four in reverse order with y negated; s = 0.2 puts (0.2,
// -0.2) and (0.2, 0.2) next to each other in the middle.
std::vector<CVec2> CEditSlab::EdgeProfile(float s) {
  return {CVec2(0, 0), CVec2(s / 2, 0), CVec2(s, -s / 2), CVec2(s, -s),
          CVec2(s, s), CVec2(s, s / 2), CVec2(s / 2, 0),  CVec2(0, 0)};
}

void CEditSlab::BuildSlab() {
  CVec3 normal, axis1, axis2;
  if (!BuildOutlineMesh(normal, axis1, axis2)) return;
  QuadMesh* mesh = inner->AsQuad()->GetQuadMesh();
  const float depth = properties.GetParam(15);
  const float bevel = properties.GetParam(16);
  const int steps = std::max(properties.GetResolution(), kMinRailSteps);
  const CPolyLine* rail0 = RailPolyline(0);
  const CPolyLine* rail1 = RailPolyline(1);
  if (rail0 && rail1) {
    // With rails the depth is a fraction of the first rail's length: 0.25 on a rail 8 long gives
    // 2. Without rails it is used as the distance itself.
    BuildSlabAlongRails(*mesh, bevel, rail0->GetLength() * depth, RailPair(rail0, rail1), steps);
  } else if (rail0) {
    BuildSlabAlongRail(*mesh, bevel, rail0->GetLength() * depth, RailCurve(rail0), steps);
  } else {
    std::vector<ProfileStep> profile;
    for (const CVec2& p : EdgeProfile(bevel)) profile.push_back({p.x, p.y});
    BuildSlabFromProfile(*mesh, normal, -depth, profile.data(), static_cast<int>(profile.size()), false);
  }
}
