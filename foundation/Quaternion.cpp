/*
 * Rotations pass through quaternions so that two transforms blend along an arc instead of element
 * by element. InterpolateMatrices converts both matrices, slerps, converts back, then fills in the
 * parts of a matrix that a quaternion cannot hold.
 */
#include "foundation/Quaternion.h"

#include <cmath>

void MatrixToQuaternion(const D3DXMATRIX& m, D3DXQUATERNION* q) { D3DXQuaternionRotationMatrix(q, &m); }

void QuaternionToMatrix(const D3DXQUATERNION& q, D3DXMATRIX* m) { D3DXMatrixRotationQuaternion(m, &q); }

void QuaternionSlerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t, D3DXQUATERNION* out) {
  D3DXQuaternionSlerp(out, &a, &b, t);
  D3DXQuaternionNormalize(out, out);  // a zero result stays zero
}

void InterpolateMatrices(D3DXMATRIX* out, const D3DXMATRIX& a, const D3DXMATRIX& b, float t, float s) {
  D3DXQUATERNION qa, qb, q;
  MatrixToQuaternion(a, &qa);
  MatrixToQuaternion(b, &qb);
  QuaternionSlerp(qa, qb, t, &q);
  // Built in a local because the loop still reads a and b, so out may be either of them.
  D3DXMATRIX r;
  QuaternionToMatrix(q, &r);
  // With s = 0.25, a translation going from 0 to 8 becomes 0 * 0.75 + 8 * 0.25 = 2, whatever t is.
  for (int i = 0; i < 3; ++i) {
    r.m[3][i] = a.m[3][i] * (1.0f - s) + b.m[3][i] * s;  // translation row
    r.m[i][3] = a.m[i][3] * (1.0f - s) + b.m[i][3] * s;  // fourth column
  }
  r._44 = 1.0f;
  *out = r;
}

// Equals the Hamilton product yaw * pitch * roll, so the roll turns first; a yaw of pi alone gives
// about (0, 0, 1, 0).
void EulerToQuaternion(float roll, float pitch, float yaw, D3DXQUATERNION* out) {
  const double cr = std::cos(roll / 2.0), sr = std::sin(roll / 2.0);
  const double cp = std::cos(pitch / 2.0), sp = std::sin(pitch / 2.0);
  const double cy = std::cos(yaw / 2.0), sy = std::sin(yaw / 2.0);
  out->w = static_cast<float>(cr * cp * cy + sr * sp * sy);
  out->x = static_cast<float>(sr * cp * cy - cr * sp * sy);
  out->y = static_cast<float>(cr * sp * cy + sr * cp * sy);
  out->z = static_cast<float>(cr * cp * sy - sr * sp * cy);
}

void QuaternionMultiply(const D3DXQUATERNION& a, const D3DXQUATERNION& b, D3DXQUATERNION* out) {
  // D3DX multiplies in application order: (b, a) gives the product a b.
  D3DXQuaternionMultiply(out, &b, &a);
}

float MatrixQuaternionDistance(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXQUATERNION qa, qb;
  MatrixToQuaternion(a, &qa);
  MatrixToQuaternion(b, &qb);
  const D3DXQUATERNION d = qa - qb;
  return D3DXQuaternionLength(&d);
}
