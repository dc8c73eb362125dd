/*
 * Shared behaviour of the curve kinds, nearly all of it passed on to the polyline each curve
 * holds. Saving writes that polyline as a child chunk, and loading hands the same member back to
 * be filled in place. Commands go to a hook list common to all curves.
 */
#include "curves/CEditPath.h"

#include "app/AppServices.h"
#include "curves/CurveServices.h"
#include "foundation/Geometry.h"

CEditPath::~CEditPath() = default;

void CEditPath::SaveChildren(CFile* file) { points.WriteChunk(file); }

CChunker* CEditPath::CreateChild(DWORD id, DWORD) { return id == CPolyLine::kChunkId ? &points : nullptr; }

CVec3 CEditPath::GetCentre() const {
  const int n = points.GetCount();
  if (n == 0) return CVec3(0, 0, 0);
  return (points[0] + points[n - 1]) / 2.0f;
}

void CEditPath::PickDistance(const SRay& ray, float& distance, float& lineParam) const {
  points.NearestDistanceToRay(ray, distance, lineParam);
}

void CEditPath::ShowContextMenu() { CurveService::ShowContextMenu(3); }

void CEditPath::DrawOverlay(DWORD colour) { points.DrawOverlay(colour); }

void CEditPath::DrawGradient(DWORD colourA, DWORD colourB, const int* node, const CVec3& settings) {
  points.DrawGradient(colourA, colourB, node, settings);
}

int CEditPath::OnMessage(const std::string& command, const std::string& argument) {
  AppService::RequestRedraw(2);
  // Hooks run in the order added, and the first to return true ends the search; empty ones are
  // skipped. A result of 0 tells the caller that none took the command.
  for (const Hook& hook : GetHooks()) {
    if (hook && hook(this, command, argument)) return 1;
  }
  return 0;
}

std::vector<CEditPath::Hook>& CEditPath::GetHooks() {
  // Created on the first call, so hooks can be registered during start-up whatever the order of
  // static initialisation.
  static std::vector<Hook> hooks;
  return hooks;
}
