#pragma once
#include "foundation/Vec.h"
#include "foundation/VecMath.h"
#include "platform/win32/win32.h"
#include <algorithm>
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

// A packed ARGB colour tinted per channel by another; alpha from the first.
inline DWORD ModulateColour(DWORD c, DWORD t)
{
    DWORD out = c & 0xFF000000u;
    for (int shift = 0; shift <= 16; shift += 8) {
        float v = (float((c >> shift) & 0xFF) / 255.0f) * (float((t >> shift) & 0xFF) / 255.0f) * 255.0f;
        int b = std::clamp(int(v), 0, 255);
        out |= DWORD(b) << shift;
    }
    return out;
}
