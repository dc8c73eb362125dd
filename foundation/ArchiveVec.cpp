#include "foundation/ArchiveVec.h"

#include <cmath>

void ArchiveWriteVec2(CArchive& ar, const D3DXVECTOR2& v) { ar << v.x << v.y; }

void ArchiveReadVec2(CArchive& ar, D3DXVECTOR2& v) { ar >> v.x >> v.y; }

// A coordinate that is not finite is stored as 0: a saved model holds
// numbers that every reader takes.
void ArchiveWriteVec3(CArchive& ar, const D3DVECTOR& v) {
  for (float f : {v.x, v.y, v.z}) ar << (std::isfinite(f) ? f : 0.0f);
}

void ArchiveReadVec3(CArchive& ar, D3DVECTOR& v) { ar >> v.x >> v.y >> v.z; }

void ArchiveWriteMatrix(CArchive& ar, const D3DMATRIX& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ar << m.m[r][c];
}

void ArchiveReadMatrix(CArchive& ar, D3DMATRIX& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ar >> m.m[r][c];
}
