// Stroke editing operations of CPolyLine: range reshaping, trimming,
// oversketching and the soft transform around a node.
#include <algorithm>
#include <cmath>

#include "curves/CPolyLine.h"
#include "curves/CurveServices.h"
#include "curves/NodeFalloff.h"
#include "foundation/Geometry.h"
#include "foundation/VecMath.h"

// Cuts the inclusive range out as a polyline of its own, reshapes that and splices it back, so the
// points outside keep their places. The ends may come in either order; equal or out-of-range ends
// leave the line as it is.
void CPolyLine::ReshapeRange(int a, int b) {
  const int count = GetCount();
  if (a < 0 || b < 0 || a >= count || b >= count || a == b || count < 2) return;
  const int lo = std::min(a, b), hi = std::max(a, b);
  CPolyLine piece;
  piece.m_points.assign(m_points.begin() + lo, m_points.begin() + hi + 1);
  piece.Reshape(CurveService::ReshapeMode());
  std::vector<CVec3> out(m_points.begin(), m_points.begin() + lo);
  out.insert(out.end(), piece.m_points.begin(), piece.m_points.end());
  out.insert(out.end(), m_points.begin() + hi + 1, m_points.end());
  m_points.swap(out);
}

void CPolyLine::Trim(int node) {
  const int count = GetCount();
  // The node arrives from bus lines and scripts.
  if (count < 3 || node < 0 || node >= count) return;
  const float total = GetLength();
  const float head = GetLengthUpTo(node);
  // The longer side by arc length survives; on a tie the head is cut.
  if (head > total - head) {
    // Points 0 .. node stay; the node itself is kept even when it is the last.
    m_points.resize(static_cast<size_t>(node) + 1);
  } else {
    // The point before the node stays as the new first point: node 4 of 10 drops points 0 to 2.
    // Nodes 0 and 1 drop just point 0.
    const int drop = node >= 2 ? node - 1 : 1;
    m_points.erase(m_points.begin(), m_points.begin() + drop);
  }
}

void CPolyLine::Oversketch(const CPolyLine& old, const CPolyLine& stroke, CVec3 viewDir, bool smoothJoins,
                           bool alreadyReversed) {
  // The result is built in this object, so neither `old` nor `stroke` may be this same polyline.
  Clear();
  viewDir.Normalise();
  const int n = stroke.GetCount();
  if (n < 2 || old.GetCount() < 2) return;

  // Where each end of the stroke meets the old curve, seen along the view.
  auto meet = [&](const CVec3& p, float& distance, int& segment) {
    CVec3 c = p;
    old.NearestPointToRay(SRay(p, viewDir), c);
    const CVec3 e = c - p;
    // Removing the part along the view leaves the distance as seen on screen; a gap in depth does
    // not count.
    distance = (e - viewDir * Dot(e, viewDir)).Length();
    float s = 0.0f;
    segment = old.NearestSegmentToPoint(c, s);
  };
  float dFirst = 0, dLast = 0;
  int kFirst = 0, kLast = 0;
  meet(stroke[0], dFirst, kFirst);
  meet(stroke[n - 1], dLast, kLast);

  // A stroke drawn against the old curve's direction is reversed and tried once more. The flag
  // stops the recursion should the reversed stroke still meet the curve backwards.
  if (kLast < kFirst && !alreadyReversed) {
    CPolyLine reversed;
    reversed.CopyReversed(stroke);
    Oversketch(old, reversed, viewDir, smoothJoins, true);
    return;
  }

  const float tolerance = 0.05f * old.GetLength();
  const bool startJoins = dFirst < tolerance;
  const bool endJoins = dLast < tolerance;
  const auto& o = old.m_points;
  if (startJoins) m_points.insert(m_points.end(), o.begin(), o.begin() + kFirst);
  const int j = GetCount();
  m_points.insert(m_points.end(), stroke.m_points.begin(), stroke.m_points.end());
  const int jEnd = GetCount();
  if (endJoins) m_points.insert(m_points.end(), o.begin() + kLast, o.end());

  if (!smoothJoins) return;
  // j is the first stroke point and jEnd the first point after the stroke, so these passes work
  // around the two joins.
  if (startJoins && endJoins) {
    SmoothLocal(j - 2, 6);
    SmoothLocal(jEnd - 4, 6);
    SmoothLocal(j - 3, 6);
    SmoothLocal(jEnd - 3, 6);
    SmoothLocal(j - 2, 4);
    SmoothLocal(jEnd - 2, 4);
  } else if (startJoins || endJoins) {
    const int at = startJoins ? j : jEnd;
    SmoothLocal(at - 3, 6);
    SmoothLocal(at - 3, 6);
    SmoothLocal(at - 2, 4);
  }
}

void CPolyLine::SoftTransform(const D3DXMATRIX& m, const int* centre, const CVec3& settings) {
  if (!centre) return;
  const int count = GetCount();
  NodeFalloff::Set(count, *centre, settings);
  for (int i = 0; i < count; ++i) {
    const CVec3 target = Vec3Transform(m_points[i], m);
    // The weight becomes a place in the falloff table: 0 at the centre, 64 at full width. A weight
    // of 0.7 gives 19.2, a mix of 0.8 of entry 19 and 0.2 of entry 20.
    const float f = std::fabs(1.0f - NodeFalloff::Weight(i)) * 64.0f;
    const int g = static_cast<int>(f);
    const float frac = f - static_cast<float>(g);
    // At g = 64 there is no next entry to blend with, so the last one is taken alone.
    const float h = g < 64 ? CurveService::BrushFalloff(g) * (1.0f - frac) + CurveService::BrushFalloff(g + 1) * frac
                           : CurveService::BrushFalloff(64);
    m_points[i] = m_points[i] * (1.0f - h) + target * h;
  }
}
