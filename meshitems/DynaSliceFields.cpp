/*
 * Gives a point in space a signed value that is negative inside a sphere, a tube round a polyline,
 * a closed curve or the dark part of an image. All but the sphere read one process-wide state:
 * SetSliceCurve stores the points, takes the camera axes through SetSliceView and projects the
 * outline, and the fields then use that snapshot until a setter runs again. The curve and image
 * fields project the point into the view first, while the polyline field stays in 3D. Segment,
 * outline and polyline distances are squared.
 */
#include "meshitems/DynaSliceFields.h"

#include <algorithm>
#include <cmath>

#include "foundation/CImageF.h"
#include "foundation/VecMath.h"
#include "render/CEditor.h"
#include "meshitems/CEditDyna.h"
#include "render/COverlayBatch.h"

namespace {
float Dot2(const CVec2& a, const CVec2& b) { return a.x * b.x + a.y * b.y; }
}  // namespace

// The setters below leave nearCurveThreshold and image alone, so a caller writes them through this
// reference before evaluating PolylineSliceField or TextureSliceField.
SliceCurveState& GetSliceCurveState() {
  static SliceCurveState state;
  return state;
}

void SetSliceView() {
  SliceCurveState& s = GetSliceCurveState();
  float eye[3] = {0, 0, -1}, look[3] = {0, 0, 0}, up[3] = {0, 1, 0};
  GetMainCamera(eye, look, up);
  const CVec3 f(look[0] - eye[0], look[1] - eye[1], look[2] - eye[2]);
  const float lf = std::sqrt(Dot(f, f));
  // An eye that coincides with its target has no direction; +z stands in for it and the division
  // by zero is avoided.
  s.forward = lf > 0 ? f / lf : CVec3(0, 0, 1);
  s.up = CVec3(up[0], up[1], up[2]);
  const CVec3 x = Cross(s.forward, s.up);
  const float lx = std::sqrt(Dot(x, x));
  s.right = lx > 0 ? x / lx : x;
  s.frontMode = false;
}

void SetSliceCurve(const std::vector<CVec3>& points, bool frontMode) {
  SliceCurveState& s = GetSliceCurveState();
  s.polyline = points;
  // The axes must be current before anything is projected, and SetSliceView clears frontMode, so
  // the flag is stored after it.
  SetSliceView();
  s.frontMode = frontMode;
  // Three points give four entries: the repeated first one lets the distance loops reach the
  // closing edge as an ordinary pair. No points leave one entry at (0, 0), which has no edges.
  s.outline.resize(points.size() + 1);
  CVec3 sum(0, 0, 0);
  for (size_t i = 0; i < points.size(); ++i) {
    s.outline[i] = ProjectToSliceView(points[i]);
    sum += points[i];
  }
  s.outline.back() = points.empty() ? CVec2(0, 0) : ProjectToSliceView(points[0]);
  s.centroid = points.empty() ? CVec3(0, 0, 0) : sum / float(points.size());
  SliceCurveBounds(s.boxMin, s.boxMax, s.boxCentre);
}

CVec2 ProjectToSliceView(const CVec3& p) {
  const SliceCurveState& s = GetSliceCurveState();
  return CVec2(Dot(p, s.right), Dot(p, s.up));
}

// Takes the place across the view from q and the depth along forward from p. It reverses
// ProjectToSliceView as long as the three axes are orthonormal.
CVec3 UnprojectToSliceView(const CVec3& p, const CVec2& q) {
  const SliceCurveState& s = GetSliceCurveState();
  return s.right * q.x + s.up * q.y + s.forward * Dot(p, s.forward);
}

int SliceCurveBounds(CVec2& boxMin, CVec2& boxMax, CVec2& centre) {
  const SliceCurveState& s = GetSliceCurveState();
  boxMin = CVec2(3.4028235e38f, 3.4028235e38f);
  boxMax = CVec2(-3.4028235e38f, -3.4028235e38f);
  for (const CVec2& q : s.outline) {
    boxMin = CVec2(std::min(boxMin.x, q.x), std::min(boxMin.y, q.y));
    boxMax = CVec2(std::max(boxMax.x, q.x), std::max(boxMax.y, q.y));
  }
  centre = (boxMin + boxMax) * 0.5f;
  return int(s.outline.size());
}

bool InsideSliceCurve(const CVec2& q) {
  const std::vector<CVec2>& o = GetSliceCurveState().outline;
  bool inside = false;
  for (size_t i = 0, n = o.size(); i < n; ++i) {
    const CVec2& a = o[i];
    const CVec2& b = o[(i + 1) % n];
    // Even-odd rule: each edge crossed to the right of q flips the answer. The first test admits
    // only edges that span q's height, so the divisor is not zero. In the square (0,0), (2,0),
    // (2,2), (0,2) the point (1,1) has one such crossing, at x = 2, and is inside.
    if ((a.y > q.y) != (b.y > q.y) && q.x < a.x + (q.y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
  }
  return inside;
}

// The result is squared. From (0,0) to (4,0), q = (5,1) gives t = 1.25, so the closest point is b
// and the result 2. A segment of no length counts as the point a.
float SegmentDistance2D(const CVec2& a, const CVec2& b, const CVec2& q, CVec2* closest) {
  const CVec2 d = b - a;
  const float len = Dot2(d, d);
  const float t = len > 0 ? Dot2(q - a, d) / len : 0.0f;
  const CVec2 c = t <= 0 ? a : (t >= 1 ? b : a + d * t);
  if (closest) *closest = c;
  return Dot2(q - c, q - c);
}

float SegmentDistance3D(const CVec3& a, const CVec3& b, const CVec3& p, CVec3* closest) {
  const CVec3 d = b - a;
  const float len = Dot(d, d);
  const float t = len > 0 ? Dot(p - a, d) / len : 0.0f;
  const CVec3 c = t <= 0 ? a : (t >= 1 ? b : a + d * t);
  if (closest) *closest = c;
  return Dot(p - c, p - c);
}

float SliceCurveDistance2D(const CVec2& q) {
  const std::vector<CVec2>& o = GetSliceCurveState().outline;
  float best = 1e14f;
  for (size_t i = 0; i + 1 < o.size(); ++i) best = std::min(best, SegmentDistance2D(o[i], o[i + 1], q, nullptr));
  return best;
}

float SliceCurveField2D(const CVec2& q) {
  const float d = SliceCurveDistance2D(q);
  return InsideSliceCurve(q) ? -d : d;
}

CVec2 NearestOutlinePoint(const CVec2& q) {
  const std::vector<CVec2>& o = GetSliceCurveState().outline;
  float best = 1e14f;
  CVec2 out = o.empty() ? q : o[0];
  for (size_t i = 0; i + 1 < o.size(); ++i) {
    CVec2 c;
    const float d = SegmentDistance2D(o[i], o[i + 1], q, &c);
    if (d < best) {
      best = d;
      out = c;
    }
  }
  return out;
}

// Picks the edge whose midpoint lies nearest to q's bearing from the box centre, then the closest
// point on that edge, so q is not drawn to a nearer edge that lies in another direction.
CVec2 NearestOutlinePointRadial(const CVec2& q) {
  const SliceCurveState& s = GetSliceCurveState();
  const std::vector<CVec2>& o = s.outline;
  auto unit = [](CVec2 v) {
    const float l = std::sqrt(Dot2(v, v));
    return l > 0 ? v / l : v;
  };
  const CVec2 dir = unit(q - s.boxCentre);
  float best = 1e14f;
  CVec2 out = o.empty() ? q : o[0];
  for (size_t i = 0; i + 1 < o.size(); ++i) {
    const CVec2 m = unit((o[i] + o[i + 1]) * 0.5f - s.boxCentre);
    const float d = Dot2(m - dir, m - dir);
    if (d < best) {
      best = d;
      SegmentDistance2D(o[i], o[i + 1], q, &out);
    }
  }
  return out;
}

float PolylineDistance3D(const std::vector<CVec3>& points, const CVec3& p) {
  float best = 1e14f;
  for (size_t i = 0; i + 1 < points.size(); ++i)
    best = std::min(best, SegmentDistance3D(points[i], points[i + 1], p, nullptr));
  return best;
}

float SphereSliceField(const CVec3& p) { return std::sqrt(Dot(p, p)) - 0.995f; }

float CurveSliceField(const CVec3& p) {
  const SliceCurveState& s = GetSliceCurveState();
  // In front mode the half beyond the centroid, seen from the camera, counts as outside, so the
  // cut stops halfway through.
  if (s.frontMode && Dot(p - s.centroid, s.forward) > 0) return 1.0f;
  return SliceCurveField2D(ProjectToSliceView(p));
}

float PolylineSliceField(const CVec3& p) {
  const SliceCurveState& s = GetSliceCurveState();
  // The threshold is taken from a squared distance: a reach of 0.1 needs 0.01.
  return PolylineDistance3D(s.polyline, p) - s.nearCurveThreshold;
}

float TextureSliceField(const CVec3& p) {
  const SliceCurveState& s = GetSliceCurveState();
  if (!s.image || s.image->width <= 0 || s.image->height <= 0) return 0.5f;
  const CVec2 q = ProjectToSliceView(p);
  float value = 0;
  // View coordinates -1 to 1 span the image, so q.x = 0 samples x = 100 on a width of 200. Samples
  // below 0.5 are inside.
  s.image->SampleBilinear((q.x * 0.5f + 0.5f) * s.image->width, (q.y * 0.5f + 0.5f) * s.image->height, &value);
  return value - 0.5f;
}

void DrawBoundaryEdges(CEditItem* item) {
  CEditDyna* dyna = item ? item->AsDyna() : nullptr;
  if (!dyna) return;
  const DynaMesh& m = *dyna->GetDynaMesh();
  for (int32_t h = 0; h < m.HalfEdgeCount(); ++h) {
    const DynaHalfEdge& e = m.H(h);
    // A half-edge without a triangle lies on the boundary; its end point is the origin of the next
    // half-edge, so both links are checked before use.
    if (e.tri != -1 || !m.ValidHE(e.next) || !m.ValidVertex(e.origin)) continue;
    const int32_t to = m.H(e.next).origin;
    if (!m.ValidVertex(to)) continue;
    COverlayBatch::AddLineColours(m.V(e.origin).pos, m.V(to).pos, 0xFFFF0000u, 0xFF00FF00u);
  }
}
