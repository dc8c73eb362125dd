#pragma once
#include "foundation/Vec.h"
#include <cmath>

// Inline vector products for the inner loops of the mesh kernels.
inline float MeshDot(const CVec3& a, const CVec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline CVec3 MeshCross(const CVec3& a, const CVec3& b)
{
    return CVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float MeshLengthSq(const CVec3& a) { return MeshDot(a, a); }
inline float MeshLength(const CVec3& a) { return std::sqrt(MeshDot(a, a)); }

// Sum of the unit corner normals (next - cur) × (prev - cur) of a polygon of
// n corners; a corner whose normal is shorter than 1e-9 adds it unnormalised.
inline CVec3 CornerNormalSum(const CVec3* pos, int n)
{
    CVec3 sum(0, 0, 0);
    for (int c = 1; c <= n; ++c) {
        const CVec3& cur = pos[c % n];
        CVec3 cn = MeshCross(pos[(c + 1) % n] - cur, pos[c - 1] - cur);
        float len = MeshLength(cn);
        if (len > 1e-9f)
            cn /= len;
        sum += cn;
    }
    return sum;
}
