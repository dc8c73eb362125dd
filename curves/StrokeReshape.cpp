/*
 * Replaces a stroke's points with an idealised shape, and recognises which shape a stroke
 * resembles. Most helpers resample the line, take a few points at fractions of its length, derive
 * a centre and two axis vectors, and let GenerateConic rewrite the points. The others close, fit
 * or smooth the existing points. ClassifyStrokeShape runs Reshape on copies for a range of modes,
 * compares each result with the stroke and applies the winner to the stroke itself.
 */
#include "curves/StrokeReshape.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include "curves/BezierMath.h"
#include "curves/CPolyLine.h"
#include "foundation/Geometry.h"
#include "foundation/VecMath.h"

// Indexed by mode number, so the order must follow EStrokeMode.
const char StrokeModeName[11][32] = {
    "B_LINE",           "B_LOOP_CIRCLE", "B_LOOP_ELIPSE",  "B_SEMI_CIRCLE", "B_SEMI_ELIPSE", "B_CIRCLE_SEGMENT",
    "B_ELIPSE_SEGMENT", "B_LOOP",        "B_BEZIER_CURVE", "B_SMOOTH",      "MAX_B_MODE",
};

namespace {

constexpr float kPi = 3.1415927f;

CVec3 Unit(CVec3 v) {
  v.Normalise();
  return v;
}

// Point i = c + u cos(t_i) + w sin(t_i), t_i = i / (n - 1) of the sweep.
void GenerateConic(std::vector<CVec3>& p, const CVec3& c, const CVec3& u, const CVec3& w, float sweep) {
  const size_t n = p.size();
  if (n < 2) return;
  for (size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(n - 1) * sweep;
    const float cs = static_cast<float>(std::cos(static_cast<double>(t)));
    const float sn = static_cast<float>(std::sin(static_cast<double>(t)));
    p[i] = c + u * cs + w * sn;
  }
}

bool Circle(const CVec3& a, const CVec3& b, const CVec3& c, CVec3& centre, float& radius) {
  const CVec3 pts[3] = {a, b, c};
  SCircle circle;
  if (!CircleThroughPoints(pts, &circle)) return false;
  // Coincident points give a circle without finite values: no shape to build.
  if (!std::isfinite(circle.radius) || !std::isfinite(circle.centre.x) || !std::isfinite(circle.centre.y) ||
      !std::isfinite(circle.centre.z))
    return false;
  centre = circle.centre;
  radius = circle.radius;
  return true;
}

// The point k / parts of the way along the stroke.
CVec3 AtFraction(const CPolyLine& line, float k, float parts) { return line.PointAtLength(k * line.GetLength() / parts); }

// A closed conic of 64 points from the midpoint of the stroke's ends.
void CloseConic(std::vector<CVec3>& p, const CVec3& c, const CVec3& u, const CVec3& w) {
  GenerateConic(p, c, u, w, 2.0f * kPi);
  // cos and sin of a float 2 pi do not return exactly to the start, so the last point is copied to
  // close the curve without a gap.
  p.back() = p.front();
}

// Fits the circle through the midpoint of the ends and the points at one and two thirds of the
// length.
void LoopCircle(CPolyLine& line) {
  line.Resample(64);
  auto& p = line.GetPoints();
  if (p.size() < 2) return;
  const CVec3 m = (p.front() + p.back()) / 2.0f;
  const CVec3 a = AtFraction(line, 1, 3), b = AtFraction(line, 2, 3);
  CVec3 c;
  float r = 0.0f;
  // Without a circle the stroke stays as the 64 resampled points.
  if (!Circle(m, a, b, c, r)) return;
  // The double cross product is the part of a - c at right angles to m - c, so w lies on a's side
  // and the loop runs in the stroke's direction.
  const CVec3 w = Unit(Cross(Cross(m - c, a - c), m - c)) * r;
  CloseConic(p, c, Unit(m - c) * r, w);
}

// The centre is the mean of the ends' midpoint and the three quarter points. One half-axis reaches
// to the midpoint; the other is half the distance between the first and third quarter points,
// turned to be perpendicular on q1's side.
void LoopEllipse(CPolyLine& line) {
  line.Resample(64);
  auto& p = line.GetPoints();
  if (p.size() < 2) return;
  const CVec3 m = (p.front() + p.back()) / 2.0f;
  const CVec3 q1 = AtFraction(line, 1, 4), q2 = AtFraction(line, 2, 4), q3 = AtFraction(line, 3, 4);
  const CVec3 c = (m + q1 + q2 + q3) / 4.0f;
  const CVec3 u = m - c;
  const CVec3 v = (q1 - q3) / 2.0f;
  CloseConic(p, c, u, Unit(Cross(Cross(u, v), u)) * v.Length());
}

void SemiConic(CPolyLine& line, bool circle) {
  line.Resample(64);
  auto& p = line.GetPoints();
  if (p.size() < 2) return;
  const CVec3 m = AtFraction(line, 1, 2);
  const CVec3 c = (p.front() + p.back()) / 2.0f;
  const CVec3 u = p.front() - c;
  const CVec3 n = Cross(u, m - c);
  // With ends at x = -1 and 1 and the middle 0.5 above them, the circle rises to 1 and the ellipse
  // to 0.5. Both still start and finish at the stroke's ends.
  const float height = circle ? u.Length() : (m - c).Length();
  const CVec3 w = Unit(Cross(n, u)) * height;
  GenerateConic(p, c, u, w, kPi);
}

void Arc(CPolyLine& line) {
  line.Resample(64);
  auto& p = line.GetPoints();
  if (p.size() < 2) return;
  const CVec3 f = p.front(), e = p.back();
  const CVec3 m = AtFraction(line, 1, 2);
  CVec3 c;
  float r = 0.0f;
  if (!Circle(f, m, e, c, r)) return;
  // u points at the first point, so that point has angle 0, and w is turned towards the stroke's
  // middle.
  const CVec3 g = f - c;
  const CVec3 u = Unit(g) * r;
  const CVec3 w = Unit(Cross(Cross(g, m - c), g)) * r;
  auto angle = [&](const CVec3& x) {
    const CVec3 d = x - c;
    return static_cast<float>(std::atan2(static_cast<double>(Dot(w, d)), static_cast<double>(Dot(u, d))));
  };
  // atan2 reports an end beyond half a turn as negative. With the middle at 120 degrees and the
  // end at 240, the end reads -120, the test below is true and the sweep becomes 240.
  float sweep = angle(e) - angle(f);
  // The arc must pass the stroke's middle, which lies on the positive side of w.
  if (angle(m) * (sweep / 2.0f) < 0.0f) sweep += 6.2831855f;
  GenerateConic(p, c, u, w, sweep);
}

void CloseLoop(CPolyLine& line) {
  auto& p = line.GetPoints();
  const size_t n = p.size();
  if (n < 2) return;
  const CVec3 gap = p.back() - p.front();
  // Spreads the gap linearly: ends at x = 0 and x = 4 both move to 2, while the halfway point
  // stays put.
  for (size_t i = 0; i < n; ++i) p[i] += gap * (0.5f - static_cast<float>(i) / static_cast<float>(n - 1));
}

void BezierCurve(CPolyLine& line) {
  if (line.GetCount() < 2) return;
  // The fit must come before Resample, so that it sees the original points.
  const CPolyLine control = FitCubicBezier(line.GetPoints());
  line.Resample(32);
  const int n = line.GetCount();
  for (int i = 0; i < n; ++i) line[i] = control.EvaluateBezier(static_cast<float>(i) / static_cast<float>(n - 1));
}

void SmoothStroke(CPolyLine& line) {
  if (line.GetCount() < 32) line.Resample(32);
  SmoothInterior(line.GetPoints(), 5, nullptr);
}

// Follows the stroke like something pulled on a string of length h. Each new point stops h short
// of the next sample, on the line back to the previous output: from 0 towards 3 with h = 1 it
// lands on 2. The true last point is added at the end, so the stroke keeps both ends.
void Magnet(CPolyLine& line) {
  const int c = line.GetCount();
  if (c < 2) return;
  const int n = c < 66 ? 32 : c / 2;
  const float len = line.GetLength();
  // The samples need their own copy, because the line's points are cleared and refilled.
  CPolyLine copy(line);
  copy.Resample(n);
  const float h = len / static_cast<float>(n);
  auto& out = line.GetPoints();
  out.clear();
  out.push_back(copy[0]);
  for (int i = 1; i < n; ++i) {
    const CVec3 z = out.back();
    const CVec3 q = copy[i];
    const float d = (q - z).Length();
    // Points closer than a step are passed over; a zero distance too.
    if (h > d || d == 0.0f) continue;
    out.push_back(q + (z - q) * (h / d));
  }
  out.push_back(copy[n - 1]);
}

void Fair(CPolyLine& line) {
  if (line.GetCount() < 16) line.Resample(16);
  auto& p = line.GetPoints();
  const int n = static_cast<int>(p.size());
  if (n < 3) return;
  std::vector<CVec3> d(static_cast<size_t>(n), CVec3(0, 0, 0));
  SmoothInterior(p, 1, &d);
  if (n <= 4) return;
  // The four neighbours of j together receive -d[j]: twice 0.2 and twice 0.3. The bounds keep j -
  // 2 and j + 2 inside the array; five points leave just j = 2.
  for (int j = 2; j <= n - 3; ++j) {
    p[j - 2] += d[j] * -0.2f;
    p[j + 2] += d[j] * -0.2f;
    p[j - 1] += d[j] * -0.3f;
    p[j + 1] += d[j] * -0.3f;
  }
}

}  // namespace

void CPolyLine::Reshape(int mode) {
  switch (mode) {
    case B_LINE: Resample(2); break;
    case B_LOOP_CIRCLE: LoopCircle(*this); break;
    case B_LOOP_ELIPSE: LoopEllipse(*this); break;
    case B_SEMI_CIRCLE: SemiConic(*this, true); break;
    case B_SEMI_ELIPSE: SemiConic(*this, false); break;
    case B_CIRCLE_SEGMENT:
    case B_ELIPSE_SEGMENT: Arc(*this); break;
    case B_LOOP: CloseLoop(*this); break;
    case B_BEZIER_CURVE: BezierCurve(*this); break;
    case B_SMOOTH: SmoothStroke(*this); break;
    case B_MAGNET: Magnet(*this); break;
    case B_FAIR: Fair(*this); break;
    // An unknown mode leaves the stroke unchanged.
    default: break;
  }
}

std::string ClassifyStrokeShape(CPolyLine& stroke) {
  if (stroke.GetCount() == 0) throw std::invalid_argument("stroke without points");
  const float gap = (stroke[stroke.GetCount() - 1] - stroke[0]).Length();
  const bool closed = gap < 1e-9f;
  // A closed stroke is tried only as circle and ellipse loops, with a looser limit; an open one
  // goes through modes 0 to 11.
  const int firstMode = closed ? B_LOOP_CIRCLE : B_LINE;
  const int lastMode = closed ? B_LOOP_ELIPSE : B_FAIR;
  const float limit = closed ? 0.08f : 0.04f;
  float best = 1e14f;
  int chosen = -1;
  for (int mode = firstMode; mode <= lastMode; ++mode) {
    CPolyLine plain(stroke), shaped(stroke);
    shaped.Reshape(mode);
    // The coarser of the two is resampled, so the comparison uses the finer point count.
    if (shaped.GetCount() > plain.GetCount()) plain.Resample(shaped.GetCount());
    else shaped.Resample(plain.GetCount());
    const float score = plain.RelativeError(shaped);
    if (score < best) {
      best = score;
      chosen = mode;
      // A match this close ends the search, so mode order matters: an earlier mode at 0.015 wins
      // even if a later one would score 0.001.
      if (best < 0.02f) break;
    }
  }
  // Written as a negated comparison so that a NaN is refused too. The stroke is not touched on
  // this path.
  if (chosen < 0 || !(best < limit)) return std::string();
  stroke.Reshape(chosen);
  // B_FAIR has been applied by now, but has no name in the table, so an empty result does not
  // prove that the stroke is unchanged.
  return chosen == B_FAIR ? std::string() : std::string(StrokeModeName[chosen]);
}
