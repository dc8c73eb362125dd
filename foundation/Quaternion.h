// Quaternion conversion and interpolation between two transforms.
// Quaternions are (x, y, z, w); matrices are row-vector rotations.
#pragma once
#include "platform/d3dx9/d3dx9math.h"

// Rotation part of m (assumed orthonormal) as a unit quaternion.
void MatrixToQuaternion(const D3DXMATRIX& m, D3DXQUATERNION* q);
// Rotation matrix of a unit quaternion; fourth row and column of the identity.
void QuaternionToMatrix(const D3DXQUATERNION& q, D3DXMATRIX* m);
// Along the shorter arc, normalised; out may alias a or b.
void QuaternionSlerp(const D3DXQUATERNION& a, const D3DXQUATERNION& b, float t, D3DXQUATERNION* out);
// Rotation slerped at t, translation row and fourth column blended at s,
// _44 = 1. Scale and shear of a and b are lost.
void InterpolateMatrices(D3DXMATRIX* out, const D3DXMATRIX& a, const D3DXMATRIX& b, float t, float s);
// Roll about x, pitch about y, yaw about z (half-angle product form).
void EulerToQuaternion(float roll, float pitch, float yaw, D3DXQUATERNION* out);
// The Hamilton product a b.
void QuaternionMultiply(const D3DXQUATERNION& a, const D3DXQUATERNION& b, D3DXQUATERNION* out);
// 4D distance between the quaternions of a and b, signs not aligned.
float MatrixQuaternionDistance(const D3DXMATRIX& a, const D3DXMATRIX& b);
