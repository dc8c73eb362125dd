// Vectors and matrices in chunk bodies: the raw little-endian floats in
// member order, no count or tag. Errors are the archive's own exceptions
// (wrong direction, or the data ends).
#pragma once
#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/mfc/CArchive.h"

void ArchiveWriteVec2(CArchive& ar, const D3DXVECTOR2& v);
void ArchiveReadVec2(CArchive& ar, D3DXVECTOR2& v);
void ArchiveWriteVec3(CArchive& ar, const D3DVECTOR& v);
void ArchiveReadVec3(CArchive& ar, D3DVECTOR& v);
// Sixteen elements in memory order _11, _12, ..., _44.
void ArchiveWriteMatrix(CArchive& ar, const D3DMATRIX& m);
void ArchiveReadMatrix(CArchive& ar, D3DMATRIX& m);
