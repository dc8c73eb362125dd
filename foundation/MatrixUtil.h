// Transform builders about a pivot, in the D3DX row-vector convention: the
// pivot is moved to the origin, transformed, and moved back.
#pragma once
#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"

D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, float x, float y, float z);
D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, const CVec3& v);
// T(-p) R(axis, angle) T(p).
D3DXMATRIX* MatrixRotateAboutPivot(D3DXMATRIX* out, const CVec3& pivot, const CVec3& axis, float angle);
// T(-p) Rz(az) Ry(ay) Rx(ax) T(p): about z first, then y, then x.
D3DXMATRIX* MatrixRotateEulerAboutPivot(D3DXMATRIX* out, const CVec3& pivot, const CVec3& angles);
// T(-p) S(sx, sy, sz) T(p).
D3DXMATRIX* MatrixScaleAboutPivot(D3DXMATRIX* out, const CVec3& pivot, const CVec3& scale);
D3DXMATRIX* MatrixUniformScaleAboutPivot(D3DXMATRIX* out, const CVec3& pivot, float s);
