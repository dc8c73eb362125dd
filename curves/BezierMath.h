// Bezier evaluation and the least-squares cubic fit of a stroke.
#pragma once
#include <vector>

#include "foundation/Vec.h"

class CPolyLine;

// 1 * 2 * ... * n in 32-bit arithmetic; 1 for n <= 0. Exact up to 12.
int Factorial(int n);
// n! / ((n - k)! k!), the division done in floats.
float Binomial(int n, int k);
// (1 - t)^(n - k) * (t^k * Binomial(n, k)); t^0 is 1 also at t = 0.
float Bernstein(int n, int k, float t);
// a.x b.y - a.y b.x of two 2-component columns.
float Det2(const CVec2& a, const CVec2& b);

CVec3 QuadraticBezierPoint(float t, const CVec3& p0, const CVec3& p1, const CVec3& p2);
CVec3 CubicBezierPoint(float t, const CVec3& p0, const CVec3& p1, const CVec3& p2, const CVec3& p3);

// Four control points of one cubic fitted to the points with fixed ends and
// fixed end tangent directions. Needs three points or more; fewer, or a
// degenerate system, give the chord as a cubic with handles on the ends.
CPolyLine FitCubicBezier(const std::vector<CVec3>& points);
