#pragma once
#include "foundation/Vec.h"
#include "foundation/VecMath.h"
#include <cmath>

// Sum of the unit corner normals (next - cur) × (prev - cur) of a polygon of
// n corners; a corner whose normal is shorter than 1e-9 adds it unnormalised.
inline CVec3 CornerNormalSum(const CVec3* pos, int n)
{
    CVec3 sum(0, 0, 0);
    for (int c = 1; c <= n; ++c) {
        const CVec3& cur = pos[c % n];
        CVec3 cn = Cross(pos[(c + 1) % n] - cur, pos[c - 1] - cur);
        float len = cn.Length();
        if (len > 1e-9f)
            cn /= len;
        sum += cn;
    }
    return sum;
}
