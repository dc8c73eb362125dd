// The OBJ reader over the input: a file it takes must give faces and UV
// points whose indices stay inside the arrays and finite positions; a file it
// refuses must leave the arrays empty. A file it takes is then imported into
// a polygon mesh item, which rebuilds itself from it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "exchange/ObjReader.h"
#include "meshitems/CEditQuad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* file = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (!file) {
    if (size == 0) return 0;
    abort();
  }
  MeshArray<QPoint> points;
  UVPointStore uvs;
  MeshArray<QFace> faces;
  std::vector<ObjGroupRecord> groups;
  const std::string error = ReadObjFile(file, points, uvs, faces, groups);
  std::fclose(file);
  if (!error.empty()) {
    if (points.GetSize() || uvs.count || faces.GetSize() || !groups.empty()) abort();
    return 0;
  }
  const int32_t P = points.GetSize();
  for (int32_t i = 0; i < P; ++i) {
    const CVec3& p = points[i].pos;
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) abort();
  }
  for (int32_t i = 0; i < uvs.count; ++i)
    if (uvs[i].vertex < 0 || uvs[i].vertex >= P) abort();
  for (int32_t f = 0; f < faces.GetSize(); ++f)
    for (int k = 0; k < 4; ++k) {
      const QFace& q = faces[f];
      if (q.v[k] < 0 || q.v[k] >= P || q.uv[k] < 0 || q.uv[k] >= uvs.count) abort();
      if (uvs[q.uv[k]].vertex != q.v[k]) abort();
    }
  for (const ObjGroupRecord& g : groups)
    if (g.firstFace < 0 || g.firstFace > faces.GetSize()) abort();
  FILE* again = fmemopen(const_cast<uint8_t*>(data), size, "r");
  if (!again) abort();
  static CEditQuad* item = new CEditQuad();
  std::vector<ObjGroupRecord> itemGroups;
  if (!item->ImportObj(again, itemGroups).empty()) abort();
  std::fclose(again);
  if (item->GetQuadMesh()->m_Faces.GetSize() != faces.GetSize()) abort();
  return 0;
}
