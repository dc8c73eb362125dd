#include "curves/CLineFactory.h"

#include <algorithm>
#include <cmath>

#include "curves/CPolyLine.h"
#include "foundation/VecMath.h"

namespace {
constexpr float kTiny = 1e-9f;

CVec3 Unit(CVec3 v) {
  v.Normalise();
  return v;
}
}  // namespace

CLineFactory::CLineFactory(const CPolyLine& p, float startR, float endR, bool rounded, bool closed, float b)
    : path(p), startRadius(startR), endRadius(endR), roundedEnds(rounded ? 1 : 0), closedLoop(closed ? 1 : 0) {
  length = path.GetLength();
  SetBevel(b, length);
  const int n = path.GetCount();
  if (n < 1) {
    usable = false;
    return;
  }
  first = path[0];
  CVec3 chord = path[n - 1] - first;
  if (chord.Length() < 0.001f) chord = path[std::max(n - 2, 0)] - path[std::min(n - 1, 1)];
  // A stroke out and straight back along itself has neither chord: the way
  // out to its farthest point gives the direction.
  if (chord.Length() < 0.001f)
    for (int i = 1; i < n; ++i)
      if (Distance(path[i], first) > chord.Length()) chord = path[i] - first;
  const CVec3 dir = Unit(chord);
  initialUp = Unit(Cross(CVec3(1, 1, 1), dir));
  up = initialUp;

  if (roundedEnds) {
    s0 = startRadius;
    s1 = length - endRadius;
    if (s0 > s1) s0 = s1 = length / 2.0f;
    p0 = path.PointAtLength(s0);
    p1 = path.PointAtLength(s1);
    t0 = Unit(path.PointAtLength(0.99f * s0) - p0);
    t1 = Unit(path.PointAtLength(length - 0.99f * (length - s1)) - p1);
    const float a = 3.0f * s0;
    const float m = s1 - s0;
    const float bEnd = 3.0f * (length - s1);
    const float total = std::max(a + m + bEnd, kTiny);
    s0 = std::max(s0, kTiny);
    s1 = std::max(s1, kTiny);
    middle = std::max(m, kTiny);
    // Zero-length caps would divide by zero; they get the smallest length.
    const float endLength = std::max(length - s1, kTiny);
    k0 = std::max(length * a / (s0 * total), kTiny);
    k1 = std::max(length * m / (middle * total), kTiny);
    k2 = std::max(length * bEnd / (endLength * total), kTiny);
    x0 = s0 * k0;
    x1 = middle * k1 + x0;
  }
}

float CLineFactory::MapCapLength(float x) const {
  if (!roundedEnds) return x;
  if (x < x0) {
    const float q = x / k0 / s0;
    return s0 * q * q;
  }
  if (x < x1) return (x - x0) / k1 + s0;
  // The end cap runs from s1 to the path's end. A cap of no length (an end
  // radius of 0) is a single point: rounding may put x a float step past
  // x1, and dividing that step by the clamped k2 and d would throw the row
  // far beyond the end.
  const float d = length - s1;
  if (d <= kTiny) return std::max(s1, 0.0f);
  const float b = std::clamp(1.0f - (x - x1) / k2 / d, 0.0f, 1.0f);
  return (1.0f - b * b) * d + s1;
}

CVec3 CLineFactory::PointAt(float s) const {
  if (!roundedEnds) return path.PointAtLength(s);
  if (s < s0) return p0 + t0 * (s0 - s);
  if (s > s1) return p1 + t1 * (s - s1);
  return path.PointAtLength(s);
}

void CLineFactory::SetGridSize(int c, int r) {
  up = initialUp;
  CGridPointFactory::SetGridSize(c, r);
}

void CLineFactory::BeginRow(CVec3* centre) {
  const int r = currentRow;
  const int rr = rows;
  float t;
  if (closedLoop) {
    roundedEnds = 0;
    t = static_cast<float>(r) / static_cast<float>(rr);
  } else if (roundedEnds) {
    t = static_cast<float>(r) / static_cast<float>(rr);
  } else {
    t = BevelRowFraction(r, rr, length > 0.0f ? bevel / length : 0.0f);
  }
  const float s = MapCapLength(length * t);

  float rad;
  if (closedLoop) {
    rad = (1.0f - t) * startRadius + t * endRadius;
  } else if (roundedEnds) {
    // The radius runs from the start radius where the start cap ends to the
    // end radius where the end cap begins, and on beyond both. A path
    // shorter than both radii together turns the span round and the radius
    // with it: its size is what the tube takes, as the sign would only turn
    // each ring half round. A path about as long as both radii together
    // leaves next to no span, where dividing by it would blow the tube up:
    // the size stays within the larger radius.
    const float span = length - startRadius - endRadius;
    const float l = std::fabs(span) > kTiny ? (s - startRadius) / span : 0.5f;
    const float largest = std::max(std::fabs(startRadius), std::fabs(endRadius));
    const float m = std::min(std::fabs((1.0f - l) * startRadius + l * endRadius), largest);
    float c0 = 1.5f * m;
    float c1 = length - c0;
    if (c0 >= c1) c0 = c1 = (c0 + c1) / 2.0f;
    rad = m;
    if (s < c0) {
      if (r == 0 || m <= 0.0f) {
        rad = 0.0f;
      } else {
        const float q = m - s / 1.5f;
        const float k = 1.0f - q / m;
        rad = (1.0f - k) * static_cast<float>(std::sqrt(std::max(0.0, double(m) * m - double(q) * q))) + k * m;
      }
    }
    if (s > c1) {
      if (r == rr || m <= 0.0f) {
        rad = 0.0f;
      } else {
        const float q = m - (length - s) / 1.5f;
        const float k = 1.0f - q / m;
        rad = k * rad + (1.0f - k) * static_cast<float>(std::sqrt(std::max(0.0, double(m) * m - double(q) * q)));
      }
    }
  } else {
    rad = (1.0f - t) * startRadius + t * endRadius;
    if (r == 0 || r == rr) rad = 0.0f;
    else if (r == 1 || r == rr - 1) rad = std::max(0.0f, rad - bevel);
  }
  rowRadius = rad;

  rowCentre = PointAt(s);
  CVec3 tangent = Unit(PointAt(s + 0.02f * length) - PointAt(s - 0.02f * length));
  CVec3 sideVec = Cross(tangent, up);
  CVec3 upVec = Cross(sideVec, tangent);
  if (upVec.Length() <= 0.001f) {
    tangent = Unit(PointAt(s + 0.01f) - rowCentre);
    sideVec = Cross(tangent, up);
    upVec = Cross(sideVec, tangent);
  }
  sideVec.Normalise();
  upVec.Normalise();
  up = upVec;
  side = sideVec * rad;
  rowUp = upVec * rad;
  if (centre) *centre = rowCentre;
}

void CLineFactory::ComputePoint(CVec3* position, CVec2* uv) {
  const double a = static_cast<double>(currentCol) * 2.0 * 3.14159265358979 / static_cast<double>(cols);
  *position = rowCentre + side * static_cast<float>(std::cos(a)) + rowUp * static_cast<float>(std::sin(a));
  if (uv) *uv = GridUV();
}
