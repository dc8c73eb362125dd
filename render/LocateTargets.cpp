/*
 * Keeps one table of 3D points and the rules that tie them together by group. A point enters
 * through a pick ray, may be improved by triangulating the 2D marks of several backdrops, and is
 * found again by casting a ray at it. Setting and refining both end by applying the group rule, so
 * centre points stay on x = 0 and a change to one half of a mirror pair reaches the other. Code
 * that writes through the raw table pointer bypasses that step. Drawing reads the same table and
 * changes no target.
 */
#include "render/LocateTargets.h"

#include <vector>

#include "app/SceneServices.h"
#include "exchange/CMisc.h"
#include "foundation/Geometry.h"
#include "foundation/VecMath.h"
#include "render/CBackdrop.h"
#include "render/COverlayBatch.h"
#include "tools/CToolManager.h"

namespace {

constexpr int kLocateTool = 43;

struct STargetTable {
  STargetTable() { Reset(); }
  void Reset() {
    // Setness is judged by x alone, so a stored point whose x reaches kUnsetTarget would read as
    // unset.
    for (CVec3& t : points) t = CVec3(kUnsetTarget, kUnsetTarget, kUnsetTarget);
  }
  CVec3 points[kLocateTargetCount];
};

// Built on first use, so the points are already reset for whoever asks first.
STargetTable& Table() {
  static STargetTable table;
  return table;
}

bool ValidIndex(int i) { return i >= 0 && i < kLocateTargetCount; }

CVec3 Mirrored(const CVec3& p) { return CVec3(-p.x, p.y, p.z); }

int CurrentTool() { return GetCurrentToolId(); }

// Draws the two diagonals of a square with half side r in the plane of a and b, which makes an X
// rather than an upright plus.
void AddCross(const CVec3& p, float r, const CVec3& a, const CVec3& b, DWORD colour) {
  COverlayBatch::AddLineColours(p - a * r - b * r, p + a * r + b * r, colour, colour);
  COverlayBatch::AddLineColours(p + a * r - b * r, p - a * r + b * r, colour, colour);
}

}  // namespace

CVec3* LocateTargets3D() { return Table().points; }

bool IsTarget3DSet(int index) { return ValidIndex(index) && Table().points[index].x < kUnsetTarget; }

void ResetTargets3D() { Table().Reset(); }

void SetTarget3D(const CVec3& origin, const CVec3& point, int i) {
  if (!ValidIndex(i)) return;
  CVec3* t = Table().points;
  if (!IsTarget3DSet(i)) {
    t[i] = point;
  } else {
    // The ray's own direction serves as the plane normal, so the hit is the foot of the
    // perpendicular from the old target. With the target at (1, 2, 5) and a ray from the origin
    // along z, the plane is z = 5 and the target moves to (0, 0, 5). Without a hit it stays where
    // it was.
    const CVec3 dir = point - origin;
    CVec3 hit;
    if (IntersectRayPlane(SRay(origin, dir), t[i], dir, &hit)) t[i] = hit;
  }
  // Runs after both branches, so a centre point loses its x even on first placement. Setting 23
  // overwrites 33, and setting 33 overwrites 23.
  if (i >= 10 && i < 20) t[i].x = 0;
  else if (i >= 20 && i < 30) t[i + 10] = Mirrored(t[i]);
  else if (i >= 30) t[i - 10] = Mirrored(t[i]);
}

void RefineTarget3D(int i) {
  if (!ValidIndex(i)) return;
  CMisc* misc = GetMisc();
  if (!misc) return;
  const std::vector<CBackdrop*>& list = misc->GetBackdrops();
  CVec3 sum(0, 0, 0);
  int count = 0;
  for (size_t b = 0; b < list.size(); ++b) {
    if (!list[b]->IsTargetSet(i)) continue;
    const SRay rb(list[b]->eye, list[b]->TargetPoint(i) - list[b]->eye);
    // Starting c below b visits each pair of backdrops once and never pairs one with itself.
    for (size_t c = 0; c < b; ++c) {
      if (!list[c]->IsTargetSet(i)) continue;
      const SRay rc(list[c]->eye, list[c]->TargetPoint(i) - list[c]->eye);
      CVec3 pb, pc;
      ClosestPointsOfLines(rb, rc, &pb, &pc);
      sum += pb + pc;
      // Both closest points count, since two sight lines rarely meet exactly. Three marked
      // backdrops give three pairs and an average over six points.
      count += 2;
    }
  }
  // Fewer than two backdrops with this mark give no pair, and the old target is kept.
  if (!count) return;
  CVec3* t = Table().points;
  t[i] = sum / static_cast<float>(count);
  int partner = -1;
  if (i >= 10 && i < 20) t[i].x = 0;
  else if (i >= 20 && i < 30) partner = i + 10;
  else if (i >= 30) partner = i - 10;
  if (partner >= 0) {
    const CVec3& a = t[i];
    CVec3& j = t[partner];
    // An unset partner takes the mirror image alone.
    if (!IsTarget3DSet(partner)) j = Mirrored(a);
    else j = CVec3((j.x - a.x) / 2, (j.y + a.y) / 2, (j.z + a.z) / 2);
  }
}

int PickTarget3D(const CVec3& origin, const CVec3& direction) {
  CVec3 d = direction;
  d.Normalise();
  const CVec3* t = Table().points;
  int best = -1;
  // Compared with squared distances, so 0.01 stands for a reach of 0.1. The strict test below lets
  // the lower index win a tie.
  float bestDistance = 0.01f;
  for (int i = 0; i < kLocateTargetCount; ++i) {
    if (!IsTarget3DSet(i)) continue;
    // The dot product is a length along the ray because d was normalised above.
    const CVec3 foot = origin + d * Dot(t[i] - origin, d);
    const float e = DistanceSquared(foot, t[i]);
    if (e < bestDistance) {
      bestDistance = e;
      best = i;
    }
  }
  return best;
}

void DrawBackdropTargets() {
  if (CurrentTool() != kLocateTool) return;
  const D3DXMATRIX* saved = CurrentOverlayMatrix;
  // The guides are given in world coordinates, so the current matrix is set aside. It must be put
  // back on the way out, so an early return below here would lose it for later drawing.
  CurrentOverlayMatrix = nullptr;
  const CVec3* t = Table().points;
  const CVec3 ax(1, 0, 0), ay(0, 1, 0);
  for (int i = 0; i < kLocateTargetCount; ++i) {
    if (!IsTarget3DSet(i)) continue;
    COverlayBatch::AddLineColours(t[i] - ax * 0.025f, t[i] + ax * 0.025f, 0x88FF0000, 0x88FF0000);
    COverlayBatch::AddLineColours(t[i] - ay * 0.025f, t[i] + ay * 0.025f, 0x88FF0000, 0x88FF0000);
  }
  CMisc* misc = GetMisc();
  CBackdrop* b = misc ? misc->GetSelectedBackdrop() : nullptr;
  if (b) {
    static const DWORD kGroupColours[4] = {0xFFFFFF00, 0xFFFF8800, 0xFF00FFFF, 0xFFFF00FF};
    for (int n = 0; n < CBackdrop::kTargets; ++n) {
      if (!b->IsTargetSet(n)) continue;
      // One colour for each group of ten, matching the grouping of the 3D table.
      const DWORD colour = kGroupColours[n / 10];
      const CVec3 p = b->TargetPoint(n);
      AddCross(p, 0.025f, b->right, b->up, colour);
      if (IsTarget3DSet(n)) COverlayBatch::AddLineColours(t[n], p, 0x88FF0000, colour);
    }
    const CVec3& c3 = b->targetCentroid3D;
    COverlayBatch::AddLineColours(c3 - ax * 0.025f, c3 + ax * 0.025f, 0x88000000, 0x88000000);
    COverlayBatch::AddLineColours(c3 - ay * 0.025f, c3 + ay * 0.025f, 0x88000000, 0x88000000);
    const CVec3 c2 = b->PlanePoint(b->targetCentroid2D);
    AddCross(c2, 0.025f, b->right, b->up, 0x88888888);
    COverlayBatch::AddLineColours(c3, c2, 0x88000000, 0x88888888);
    // A short stub from the eye, covering a tenth of the way to the picture's centre; the corner
    // lines below do the same.
    COverlayBatch::AddLineColours(b->eye, b->eye * 0.9f + b->centre * 0.1f, 0x8800FFFF, 0x08808888);
    CVec3 corners[4];
    b->GetCorners(corners);
    for (const CVec3& c : corners)
      COverlayBatch::AddLineColours(b->eye, b->eye * 0.9f + c * 0.1f, 0x880000FF, 0x88000000);
  }
  CurrentOverlayMatrix = saved;
}
