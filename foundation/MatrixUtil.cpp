/*
 * Builds a plain rotation or scale about the origin and passes it to AboutPivot, which puts the
 * two translations around it. Vectors are rows, so the leftmost factor acts first.
 */
#include "foundation/MatrixUtil.h"

namespace {

// T(-p) M T(p)
D3DXMATRIX* AboutPivot(D3DXMATRIX* out, const CVec3& pivot, const D3DXMATRIX& m) {
  // With pivot (2, 0, 0) and a scale of 3, a point at x = 3 moves to 1, then 3, then 5, while the
  // pivot itself stays at 2.
  D3DXMATRIX to, back;
  D3DXMatrixTranslation(&to, -pivot.x, -pivot.y, -pivot.z);
  D3DXMatrixTranslation(&back, pivot.x, pivot.y, pivot.z);
  *out = to * m * back;
  return out;
}

}  // namespace

D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  return D3DXMatrixTranslation(out, x, y, z);
}

D3DXMATRIX* MatrixTranslation(D3DXMATRIX* out, const CVec3& v) { return D3DXMatrixTranslation(out, v.x, v.y, v.z); }

D3DXMATRIX* MatrixRotateAboutPivot(D3DXMATRIX* out, const CVec3& pivot, const CVec3& axis, float angle) {
  D3DXMATRIX r;
  D3DXMatrixRotationAxis(&r, &axis, angle);
  return AboutPivot(out, pivot, r);
}

D3DXMATRIX* MatrixRotateEulerAboutPivot(D3DXMATRIX* out, const CVec3& pivot, const CVec3& angles) {
  D3DXMATRIX rx, ry, rz;
  D3DXMatrixRotationX(&rx, angles.x);
  D3DXMatrixRotationY(&ry, angles.y);
  D3DXMatrixRotationZ(&rz, angles.z);
  // Swapping these factors gives a different rotation as soon as two angles are non-zero.
  return AboutPivot(out, pivot, rz * ry * rx);
}

D3DXMATRIX* MatrixScaleAboutPivot(D3DXMATRIX* out, const CVec3& pivot, const CVec3& scale) {
  D3DXMATRIX s;
  D3DXMatrixScaling(&s, scale.x, scale.y, scale.z);
  return AboutPivot(out, pivot, s);
}

D3DXMATRIX* MatrixUniformScaleAboutPivot(D3DXMATRIX* out, const CVec3& pivot, float s) {
  return MatrixScaleAboutPivot(out, pivot, CVec3(s, s, s));
}
