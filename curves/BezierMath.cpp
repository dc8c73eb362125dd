/*
 * Computes Bernstein weights and Bezier points, and fits one cubic to a stroke of points. The fit
 * gives each point a parameter by its distance along the stroke, takes the end directions from
 * points a little way in, and solves two equations for the handle lengths. Where that cannot be
 * done it returns the straight chord. The functions keep no state between calls.
 */
#include "curves/BezierMath.h"

#include <cmath>

#include "curves/CPolyLine.h"
#include "foundation/VecMath.h"

int Factorial(int n) {
  // Unsigned so that degrees past 12 wrap as the 32-bit product does instead
  // of overflowing a signed value.
  uint32_t product = 1;
  for (int i = 2; i <= n; ++i) product *= static_cast<uint32_t>(i);
  return static_cast<int>(product);
}

// k has to lie in 0 to n, because Factorial returns 1 for a negative argument instead of failing.
// Binomial(3, 1) is 6 / (2 * 1) = 3.
float Binomial(int n, int k) {
  return static_cast<float>(Factorial(n)) /
         (static_cast<float>(Factorial(n - k)) * static_cast<float>(Factorial(k)));
}

float Bernstein(int n, int k, float t) {
  // pow(0, 0) is 1, which keeps the end weights right at t = 0 and t = 1.
  const float a = static_cast<float>(std::pow(static_cast<double>(1.0f - t), static_cast<double>(n - k)));
  const float b = static_cast<float>(std::pow(static_cast<double>(t), static_cast<double>(k)));
  return a * (b * Binomial(n, k));
}

float Det2(const CVec2& a, const CVec2& b) { return a.x * b.y - a.y * b.x; }

CVec3 QuadraticBezierPoint(float t, const CVec3& p0, const CVec3& p1, const CVec3& p2) {
  const float u = 1.0f - t;
  const float w0 = u * u, w1 = 2.0f * u * t, w2 = t * t;
  return CVec3(w0 * p0.x + w1 * p1.x + w2 * p2.x, w0 * p0.y + w1 * p1.y + w2 * p2.y,
               w0 * p0.z + w1 * p1.z + w2 * p2.z);
}

CVec3 CubicBezierPoint(float t, const CVec3& p0, const CVec3& p1, const CVec3& p2, const CVec3& p3) {
  const float u = 1.0f - t;
  const float w0 = u * u * u, w1 = 3.0f * u * u * t, w2 = 3.0f * u * t * t, w3 = t * t * t;
  return CVec3(w0 * p0.x + w1 * p1.x + w2 * p2.x + w3 * p3.x, w0 * p0.y + w1 * p1.y + w2 * p2.y + w3 * p3.y,
               w0 * p0.z + w1 * p1.z + w2 * p2.z + w3 * p3.z);
}


CPolyLine FitCubicBezier(const std::vector<CVec3>& points) {
  CPolyLine result;
  const int n = static_cast<int>(points.size());
  if (n == 0) {
    result.SetCount(4);
    return result;
  }
  const CVec3 first = points.front(), last = points.back();
  // The chord with handles at its thirds: the answer where no fit exists.
  auto chord = [&]() {
    const CVec3 step = (last - first) / 3.0f;
    result.GetPoints() = {first, first + step, last - step, last};
    return result;
  };
  if (n < 3) return chord();

  std::vector<float> u(static_cast<size_t>(n), 0.0f);
  CPolyLine walk;
  walk.GetPoints() = points;
  const float total = walk.GetLength();
  // Written as a negated test so that a NaN length takes the chord too.
  if (!(total > 0.0f)) return chord();
  float sum = 0.0f;
  for (int k = 1; k < n - 1; ++k) {
    sum += walk.SegmentLength(k - 1);
    u[k] = sum / total;
  }
  u[n - 1] = 1.0f;

  // The end directions look about an eighth of the way in: 17 points give a = 3 and b = 13. The
  // smallest case, 3 points, gives a = 1 and b = 0, still in range.
  const int a = (n - 1) / 8 + 1;
  const int b = 7 * (n - 1) / 8 - 1;
  CVec3 t1 = points[a] - first;
  CVec3 t2 = points[b] - last;
  t1.Normalise();
  t2.Normalise();

  float c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
  for (int k = 0; k < n; ++k) {
    const float b0 = Bernstein(3, 0, u[k]), b1 = Bernstein(3, 1, u[k]);
    const float b2 = Bernstein(3, 2, u[k]), b3 = Bernstein(3, 3, u[k]);
    const CVec3 a1 = t1 * b1;
    const CVec3 a2 = t2 * b2;
    // What remains of the point once the fixed ends have had their share; the two handle lengths
    // have to account for it.
    const CVec3 r = points[k] - (first * (b0 + b1) + last * (b2 + b3));
    c11 += Dot(a1, a1);
    c12 += Dot(a1, a2);
    c22 += Dot(a2, a2);
    x1 += Dot(r, a1);
    x2 += Dot(r, a2);
  }
  const CVec2 col1(c11, c12), col2(c12, c22), x(x1, x2);
  // Cramer's rule on the symmetric 2 x 2 system. A zero determinant means that it has no single
  // solution.
  const float d = Det2(col1, col2);
  if (d == 0.0f) return chord();
  const float alpha1 = Det2(x, col2) / d;
  const float alpha2 = Det2(col1, x) / d;
  if (!std::isfinite(alpha1) || !std::isfinite(alpha2)) return chord();
  result.GetPoints() = {first, first + t1 * alpha1, last + t2 * alpha2, last};
  return result;
}
