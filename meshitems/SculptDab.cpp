/*
 * Works out which vertices a brush dab reaches and how strongly, and supplies planes and two plane
 * brushes built on that. BrushDab::Init writes the dab's centre into a shared record, picks the
 * plain or mirrored distance function and fills the shared falloff table; the vertex loops then
 * turn distances into weights through that table. Centre and table are program-wide, so an older
 * BrushDab measures and weighs by the latest Init: finish one dab before starting the next.
 */
#include "meshitems/SculptDab.h"

#include <algorithm>
#include <cmath>

#include "exchange/CMisc.h"
#include "foundation/VecMath.h"
#include "mesh/PureMesh.h"
#include "meshitems/CEditPure.h"
#include "meshitems/SculptBrushes.h"

namespace {

// The falloff curve at x in 0..1.
float FalloffCurve(float a, float b, float x) {
  // The exponent is 2b up to b = 0.5 and the cube of 2b above it: b = 0.75 gives 1.5 cubed, 3.375,
  // which keeps the weight high until nearer the rim.
  float e = 2.0f * b;
  if (e > 1.0f) e = e * e * e;
  const float g = std::min(1.0f, e);
  // k is 0 up to b = 0.9 and 1 at b = 1, so the last power runs from 1 to 6. With a = 0.5 the
  // centre weight rises from 0.5 to 1 - 0.5^6, about 0.98.
  const float k = std::clamp((b - 0.9f) * 10.0f, 0.0f, 1.0f);
  const float soft = 1.0f - std::pow(x, e + 0.25f);
  const float inner = a * (1.0f - g) * soft * soft + a * g * (std::cos(static_cast<float>(M_PI) * std::pow(x, e)) + 1.0f) / 2.0f;
  return 1.0f - std::pow(1.0f - inner, 5.0f * k * k + 1.0f);
}

// A vertex takes part when the stroke's query flagged it and, under an
// active mask, when it is masked at all; its falloff weight is scaled by
// the mask weight.
bool TakesPart(const PureMesh* mesh, const QPoint& v) {
  return v.flags != 0 && (!mesh->m_MaskActive || v.mask > 1e-9f);
}

}  // namespace

SharedDabCentre& DabCentre() {
  static SharedDabCentre centre;
  return centre;
}

void BrushFalloff::Set(float a, float b) {
  // The 65 entries are rebuilt only when a setting changes, so calling this for every dab costs
  // little.
  if (a == strength && b == hardness) return;
  strength = a;
  hardness = b;
  for (int i = 0; i <= 64; ++i) {
    const float v = FalloffCurve(a, b, static_cast<float>(i) / 64.0f);
    // Values out of range from a script must not poison every weight.
    table[i] = std::isfinite(v) ? v : 0.0f;
  }
}

float BrushFalloff::Lookup(float t) const {
  const float x = t * 64.0f;
  // Written as a negated test so that NaN also ends here and is never cast to an index.
  if (!(x >= 0.0f)) return table[0];
  // Stops before the interpolation, which would read table[65] at x = 64. Below that, x = 32.25
  // mixes 0.75 of entry 32 with 0.25 of entry 33.
  if (x >= 64.0f) return table[64];
  const int i = static_cast<int>(x);
  const float f = x - static_cast<float>(i);
  return (1.0f - f) * table[i] + f * table[i + 1];
}

BrushFalloff& SharedFalloff() {
  static BrushFalloff falloff;
  return falloff;
}

void SetBrushFalloff(float a, float b) { SharedFalloff().Set(a, b); }

float Falloff(float t) { return SharedFalloff().Lookup(t); }

void BrushDab::Init(const CVec3& c, const CVec3& n, float r) {
  centre = c;
  normal = n;
  float record[4];
  Sculpt::BrushRecord(record);
  radius = r < 0 ? Sculpt::WarpCursorSize() : r;
  radiusSquared = radius * radius;
  inverseRadius = radius > 0 ? 1.0f / radius : 0.0f;
  distance = SetDabCentre(c, &n);
  strength = record[0];
  SetBrushFalloff(record[0], record[2]);
}

float BrushDab::Weight(float d2) const { return Falloff(std::sqrt(std::max(0.0f, d2)) * inverseRadius); }

float DabDistancePlain(const CVec3& p) {
  SharedDabCentre& c = DabCentre();
  c.mirrorNearer = false;
  const CVec3 d = p - c.centre;
  return Dot(d, d);
}

// A tie counts as the real side. With the centre at x = 2 and p at x = -1 on the same axis, the
// squares are 9 and 1, so 1 is returned and mirrorNearer is set.
float DabDistanceMirrored(const CVec3& p) {
  SharedDabCentre& c = DabCentre();
  const CVec3 d = p - c.centre, m = p - c.mirror;
  const float a = Dot(d, d), b = Dot(m, m);
  c.mirrorNearer = b < a;
  return std::min(a, b);
}

// Valid just after a distance call; the next measurement can switch the side.
CVec3 DabSideCentre() { return DabCentre().mirrorNearer ? DabCentre().mirror : DabCentre().centre; }
CVec3 DabSideDirection() { return DabCentre().mirrorNearer ? DabCentre().mirrorNormal : DabCentre().normal; }

// A null normal leaves the previous normal and its mirror in place. The mirror option is read
// here, so changing it takes effect at the next call.
DabDistance SetDabCentre(const CVec3& centre, const CVec3* normal) {
  SharedDabCentre& c = DabCentre();
  c.centre = centre;
  c.mirror = CVec3(-centre.x, centre.y, centre.z);
  if (normal) {
    c.normal = *normal;
    c.mirrorNormal = CVec3(-normal->x, normal->y, normal->z);
  }
  return CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES) ? DabDistanceMirrored : DabDistancePlain;
}

void DabPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal) {
  point = dab.centre;
  normal = dab.normal;
}

// Takes the normal of the nearest vertex within the radius, flagged or not. If there is none, the
// normal is zero and the point is the dab centre.
void LocalDabPlane(PureMesh* mesh, const BrushDab& dab, CVec3& point, CVec3& normal) {
  CVec3 n(0, 0, 0);
  float best = dab.radiusSquared;
  for (int32_t i = 0; i < mesh->VertexCount(); ++i) {
    const float d2 = dab.distance(mesh->Vertex(i)->pos);
    if (d2 < best) {
      best = d2;
      n = mesh->Vertex(i)->normal;
    }
  }
  const float l = n.Length();
  if (l > 0) n /= l;
  const float quarter = 0.25f * Sculpt::WarpCursorSize();
  // Starting at 0 lets the plane sink but not rise: heights of 0.2 and -0.1 give -0.1.
  float h = 0;
  mesh->ForFlaggedVertices([&](int32_t i) {
    const QPoint& v = *mesh->Vertex(i);
    if (!v.flags || dab.distance(v.pos) >= quarter * quarter) return;
    h = std::min(h, Dot(v.pos - dab.centre, n));
  });
  point = dab.centre + n * h;
  normal = n;
}

namespace {

// Calls move (vertex, weight) for every vertex that takes part and lies
// within the dab, with its falloff weight (times its mask weight).
template <class Move>
void ForDabVertices(PureMesh* mesh, const BrushDab& dab, Move move) {
  mesh->ForFlaggedVertices([&](int32_t i) {
    QPoint& v = *mesh->Vertex(i);
    if (!TakesPart(mesh, v)) return;
    const float d2 = dab.distance(v.pos);
    if (d2 >= dab.radiusSquared) return;
    float w = dab.Weight(d2);
    if (mesh->m_MaskActive) w *= v.mask;
    move(v, w);
  });
}

}  // namespace

// Lowers only what stands above the plane; n must be of unit length. At height 2 with weight 0.25,
// a vertex ends at height 1.5.
void FlattenToPlane(PureMesh* mesh, const BrushDab& dab, const CVec3& p, const CVec3& n) {
  ForDabVertices(mesh, dab, [&](QPoint& v, float w) {
    const float u = Dot(v.pos - p, n);
    if (u > 0) v.pos = (v.pos - n * u) * w + v.pos * (1.0f - w);
  });
}

void FillToPlane(PureMesh* mesh, const BrushDab& dab, const CVec3& p, const CVec3& n) {
  ForDabVertices(mesh, dab, [&](QPoint& v, float w) {
    const float target = -w * dab.radius;
    const float u = Dot(v.pos - p, n);
    // With weight 0.5, radius 4 and u = 1, the target is -2 and the vertex moves by 0.5 x -3, to
    // -0.5. Vertices already deeper than their target stay put.
    if (u > target) v.pos += n * (w * (target - u));
  });
  Sculpt::RelaxDab(mesh, dab);
}

CVec3 ProjectStrokePoint(CEditPure* item, const CVec3& s) {
  const CVec3 o = item->m_RayOrigin;
  const CVec3 dir = s - o;
  PureMesh* mesh = item->GetPureMesh();
  CVec3 hit;
  float distance = 0;
  if (mesh && mesh->FaceCount() > 0 && mesh->IntersectRay(o, dir, &hit, &distance)) return hit;
  const CVec3 toAnchor = item->m_ProjectionAnchor - o;
  const float denominator = Dot(dir, toAnchor);
  // A line along the plane (or a stroke point at the eye) meets it nowhere:
  // keep the point where it is.
  if (std::fabs(denominator) < 1e-9f) return s;
  // The plane's normal is toAnchor itself, so no unit length is needed: toAnchor (0, 0, 10) and
  // dir (1, 0, 5) give 100 / 50 = 2, the point (2, 0, 10) from the origin.
  return o + dir * (Dot(toAnchor, toAnchor) / denominator);
}

// The limit is a squared distance and shrinks as vertices are found, so the sum takes in each
// vertex nearer than those before it: squares 9, 4, 6 under limit 10 add the first two. The result
// depends on visiting order, and is zero when nothing is near.
CVec3 NearestNormal(const CVec3& point, PureMesh* mesh, float limit) {
  CVec3 sum(0, 0, 0);
  mesh->ForFlaggedVertices([&](int32_t i) {
    const QPoint& v = *mesh->Vertex(i);
    if (!TakesPart(mesh, v)) return;
    const CVec3 d = v.pos - point;
    const float d2 = Dot(d, d);
    if (d2 < limit) {
      sum += v.normal;
      limit = d2;
    }
  });
  const float l = sum.Length();
  if (l > 0) sum /= l;
  return sum;
}
