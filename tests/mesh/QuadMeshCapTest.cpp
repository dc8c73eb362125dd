// Capping a planar outline into a polygon mesh's face slots.
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/Triangulate.h"
#include "mesh/QuadMesh.h"

namespace {

// Area of the triangles written into the faces, in the xy plane.
float FaceArea(const QuadMesh& m, int first, int count) {
  float sum = 0;
  for (int f = first; f < first + count; ++f) {
    const QFace& q = m.m_Faces[f];
    const CVec3 &a = m.m_Points[q.v[0]].pos, &b = m.m_Points[q.v[1]].pos, &c = m.m_Points[q.v[2]].pos;
    sum += 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
  }
  return sum;
}

class FaceCapping : public ::testing::Test {
 protected:
  void SetUp() override {
    // An L-shaped outline of six points (area 3), drawn clockwise, after
    // two unrelated points.
    mesh.AddPoint(CVec3(9, 9, 9));
    mesh.AddPoint(CVec3(8, 8, 8));
    for (const CVec3& p : {CVec3(0, 0, 0), CVec3(0, 2, 0), CVec3(1, 2, 0), CVec3(1, 1, 0), CVec3(2, 1, 0),
                           CVec3(2, 0, 0)})
      mesh.AddPoint(p);
  }
  QuadMesh mesh;
  const int outline[6] = {2, 3, 4, 5, 6, 7};
  const CVec3 t{1, 0, 0}, b{0, 1, 0};
};

TEST_F(FaceCapping, WritesTrianglesIntoTheNextFaceSlotsAndAdvancesTheCounter) {
  mesh.m_Faces.SetSize(6);
  int counter = 1;
  EXPECT_EQ(TriangulateFace(mesh, outline, 6, counter, t, b), 4);
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(mesh.m_Faces[0].v[0], 0);  // the slot before the counter is untouched
  EXPECT_EQ(mesh.m_Faces[5].v[0], 0);
  for (int f = 1; f < 5; ++f) {
    const QFace& q = mesh.m_Faces[f];
    EXPECT_TRUE(q.IsTriangle());
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(q.uv[k], q.v[k]);
      EXPECT_GE(q.v[k], 2);
      EXPECT_LE(q.v[k], 7);
    }
  }
  // Counter-clockwise triangles covering the outline exactly.
  EXPECT_FLOAT_EQ(FaceArea(mesh, 1, 4), 3.0f);
}

TEST_F(FaceCapping, IndicesOrSlotsOutsideTheMeshRaiseTheArrayError) {
  mesh.m_Faces.SetSize(6);
  int counter = 0;
  const int outside[3] = {2, 3, 40};
  EXPECT_THROW(TriangulateFace(mesh, outside, 3, counter, t, b), std::invalid_argument);
  EXPECT_EQ(counter, 0);
  mesh.m_Faces.SetSize(3);  // room for three of the four triangles
  EXPECT_THROW(TriangulateFace(mesh, outline, 6, counter, t, b), std::invalid_argument);
  EXPECT_EQ(counter, 3);
}

TEST_F(FaceCapping, ADegenerateOutlineWritesFewerTrianglesThanItsCornersAllow) {
  mesh.m_Faces.SetSize(4);
  int counter = 0;
  const int line[4] = {2, 3, 3, 2};  // no area
  EXPECT_LT(TriangulateFace(mesh, line, 4, counter, t, b), 2);
  const int two[2] = {2, 3};
  EXPECT_EQ(TriangulateFace(mesh, two, 2, counter, t, b), 0);
}

}  // namespace
