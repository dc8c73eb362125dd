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
