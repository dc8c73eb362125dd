/*
 * Turns point and face lists into polygon mesh items and prepares the scene their tests share.
 * Every item goes through FillQuad, which ends in a rebuild.
 */
#include "QuadTestUtil.h"

#include <algorithm>

#include "app/AppServices.h"
#include "app/SceneServices.h"

void FillQuad(CEditQuad& item, const std::vector<CVec3>& points, const FaceList& faces) {
  QuadMesh& m = *item.GetQuadMesh();
  m.Clear();
  for (const CVec3& p : points) m.AddPoint(p);
  // Must follow the points: the faces below use their point indices as UV indices too.
  m.ResetUVPoints();
  m.m_Faces.SetSize(static_cast<int32_t>(faces.size()));
  for (size_t f = 0; f < faces.size(); ++f) {
    const auto& c = faces[f];
    QFace& q = m.m_Faces[static_cast<int32_t>(f)];
    // Any size but three takes the quad branch, which reads c[3].
    if (c.size() == 3)
      q.SetTriangle(c[0], c[1], c[2], c[0], c[1], c[2]);
    else
      q.SetQuad(c[0], c[1], c[2], c[3], c[0], c[1], c[2], c[3]);
  }
  item.Rebuild(&item, true);
}

CEditQuad* NewQuad(const std::vector<CVec3>& points, const FaceList& faces) {
  auto* item = new CEditQuad();
  FillQuad(*item, points, faces);
  return item;
}

CEditQuad* NewSheet(float z, float h) {
  return NewQuad({CVec3(-h, -h, z), CVec3(h, -h, z), CVec3(h, h, z), CVec3(-h, h, z)}, {{0, 1, 2, 3}});
}

void QuadSceneFixture::SetUp() {
  CEditQuad::RegisterItemClasses();
  std::fill_n(options, CMisc::kOptionCount, 0);
}

void QuadSceneFixture::TearDown() {


}

std::vector<CEditQuad*> QuadSceneFixture::QuadItems() {
  std::vector<CEditQuad*> out;
  // AsQuad gives null for other kinds of item; the rest keep scene order.
  for (CEditItem* item : scene.items)
    if (CEditQuad* q = item->AsQuad()) out.push_back(q);
  return out;
}
