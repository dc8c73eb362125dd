#pragma once
#include "foundation/Vec.h"
#include <cstdint>

class PureMesh;

// c0 x² + c1 y² + c2 z² + 2 c3 xy + 2 c4 xz + 2 c5 yz + 2 c6 x + 2 c7 y + 2 c8 z = 1
struct QuadricSurface
{
    unsigned char valid = 0;
    double c[9] = {};

    // f(p): the implicit function, zero on the surface.
    double Evaluate(double x, double y, double z) const;
    // A point on or near the surface, by at most 16 Newton steps along the gradient.
    CVec3 Project(const CVec3& p) const;
};

QuadricSurface FitQuadricToPoints(const CVec3* points, int32_t count);
bool QuadricFitCallback(float* out, const CVec3* points, int32_t count);
float QuadricErrorCallback(PureMesh* mesh, const float* coeffs, const int32_t* candidates, int32_t count);
