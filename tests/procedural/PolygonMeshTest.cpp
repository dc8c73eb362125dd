// The polygoniser: cuberille faces over a solid with corners at the mean of
// the surface points, quads over a height image, and the OBJ text.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "foundation/CImageF.h"
#include "foundation/CImageRGB.h"
#include "procedural/CPolygonMesh.h"
#include "procedural/CSolid.h"
#include "procedural/InflateSettings.h"

namespace {

// Builds meshes from solids, from height images and from faces added by hand, then checks counts,
// corner positions, winding and the OBJ text read back from disk. Corner averaging and the inflate
// settings are shared by the whole program, so the fixture puts them back after each of its tests,
// whatever the test changed. Edges are matched by vertex index, so the closed-surface check also
// proves that neighbouring faces share their vertices.
std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PolygonMesh : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a test may return early without passing its settings on
  // to the next. Removing a file that was never written fails without harm, and the result is
  // ignored.
  ~PolygonMesh() override {
    std::remove(path.c_str());
    SetCornerAveraging(true);
    GetInflateSettings() = InflateSettings();
  }
  // The test's own name is part of the path, so two tests run at the same time do not write over
  // each other's file.
  std::string path = ::testing::TempDir() + "vorla_polygon_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".obj";
};

TEST_F(PolygonMesh, OneCellIsACube) {
  CSolid solid;
  solid.Resize(8, 8, 8);
  solid.Set(2, 2, 2);
  solid.StoreEntry(2, 2, 2, CVec3(2.5f, 2.5f, 2.5f), CVec3(0, 0, 1));
  SetCornerAveraging(false);
  CPolygonMesh mesh;
  mesh.BuildFromSolid(solid, 1);
  ASSERT_EQ(mesh.faces.size(), 6u);
  ASSERT_EQ(mesh.vertices.size(), 8u);
  std::set<std::tuple<float, float, float>> corners;
  for (const CVec3& v : mesh.vertices) corners.insert({v.x, v.y, v.z});
  // The low three bits of k pick the high side in x, y and z: k = 5 is the corner (3, 2, 3).
  for (int k = 0; k < 8; ++k)
    EXPECT_TRUE(corners.count({2.f + (k & 1), 2.f + ((k >> 1) & 1), 2.f + ((k >> 2) & 1)})) << k;
  // Each face's corners run clockwise seen from outside: the normal
  // (b - a) x (c - a) points into the cube.
  const CVec3 centre(2.5f, 2.5f, 2.5f);
  for (const PolygonFace& f : mesh.faces) {
    const CVec3 a = mesh.vertices[f.v[0]], b = mesh.vertices[f.v[1]], c = mesh.vertices[f.v[2]];
    const CVec3 n(((b - a).y * (c - a).z - (b - a).z * (c - a).y), ((b - a).z * (c - a).x - (b - a).x * (c - a).z),
                  ((b - a).x * (c - a).y - (b - a).y * (c - a).x));
    // The middle of the diagonal a-c is the middle of the square face, so out runs straight
    // outwards: for the face at x = 3 it is (3, 2.5, 2.5) - centre = (0.5, 0, 0).
    const CVec3 out = (a + c) * 0.5f - centre;
    EXPECT_LT(n.x * out.x + n.y * out.y + n.z * out.z, 0);
  }
  // Each corner touches just one cell with an entry, so the mean is that entry's point and all
  // eight corners fall together. It also shows that a second build replaces the vertices of the
  // first.
  SetCornerAveraging(true);
  mesh.BuildFromSolid(solid, 1);
  for (const CVec3& v : mesh.vertices) EXPECT_EQ(v, CVec3(2.5f, 2.5f, 2.5f));
}

TEST_F(PolygonMesh, AnEmptySolidWritesOnlyTheCountLine) {
  CSolid solid;
  solid.Resize(8, 8, 8);
  CPolygonMesh mesh;
  mesh.BuildFromSolid(solid, 1);
  EXPECT_TRUE(mesh.faces.empty());
  ASSERT_TRUE(mesh.WriteObj(path));
  EXPECT_EQ(ReadText(path), "m v: 0 f: 0\n");
}

TEST_F(PolygonMesh, FacesAreWrittenReversedAndTrianglesDropTheirRepeat) {
  CPolygonMesh mesh;
  mesh.width = 2;
  mesh.height = 4;
  for (int i = 0; i < 7; ++i) mesh.AddVertex(CVec3((float)i, 1, -0.5f));
  // The repeated 3 marks a triangle. OBJ counts from 1 and the order is turned round, so 3, 3, 5,
  // 6 becomes 7, 6, 4 with the repeat written once.
  mesh.AddFace(3, 3, 5, 6);
  mesh.AddFace(1, 2, 3, 4);
  ASSERT_TRUE(mesh.WriteObj(path));
  const std::string text = ReadText(path);
  EXPECT_EQ(text.substr(0, 12), "m v: 7 f: 2\n");
  // Vertex 3 is (3, 1, -0.5). Its position is halved on all three axes, while the texture
  // coordinates divide x by the width 2 and y by the height 4, giving 1.5 and 0.25.
  EXPECT_NE(text.find("v 1.5000 0.5000 -0.2500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("vt 1.5000 0.2500\n"), std::string::npos) << text;
  EXPECT_NE(text.find("f 7/7 6/6 4/4\n"), std::string::npos) << text;
  EXPECT_NE(text.find("f 5/5 4/4 3/3 2/2\n"), std::string::npos) << text;
}

TEST_F(PolygonMesh, AFailedWriteIsReported) {
  CPolygonMesh mesh;
  EXPECT_FALSE(mesh.WriteObj(::testing::TempDir() + "no/such/folder/mesh.obj"));
  // On Linux this device opens normally but refuses the data as if the disk were full. The text is
  // short enough to stay in a buffer, so the error may appear only when it is flushed, and a check
  // of the open alone would miss it.
  EXPECT_FALSE(mesh.WriteObj("/dev/full"));
}

TEST_F(PolygonMesh, HeightImages) {
  CImageF image(1);
  image.Resize(8, 8);
  CPolygonMesh mesh;
  mesh.BuildFromHeightImage(image, 1);
  EXPECT_TRUE(mesh.faces.empty());
  GetInflateSettings().mirror = 0;
  *image.At(4, 4) = 2;
  mesh.BuildFromHeightImage(image, 1);
  EXPECT_EQ(mesh.faces.size(), 4u);  // the four cells around the pixel
  // The mesh still holds four faces here, so this also checks that a refused build clears the old
  // result.
  mesh.BuildFromHeightImage(image, 0);  // no step: nothing
  EXPECT_TRUE(mesh.faces.empty());
}

TEST_F(PolygonMesh, MirrorAddsReversedBackFaces) {
  CImageF image(1);
  image.Resize(12, 12);
  for (int y = 2; y < 10; ++y)
    for (int x = 2; x < 10; ++x) *image.At(x, y) = 3;
  GetInflateSettings().quadSize = 2;
  GetInflateSettings().mirror = 0;
  CPolygonMesh single;
  single.BuildFromHeightImage(image, 2);
  GetInflateSettings().mirror = 1;
  CPolygonMesh both;
  both.BuildFromHeightImage(image, 2);
  ASSERT_EQ(both.faces.size(), 2 * single.faces.size());
  // An inner face gains a back face with the order reversed and the heights negated.
  size_t inner = 0;
  for (size_t i = 0; i < single.faces.size(); ++i) {
    // The search relies on the order of the faces: the front faces come first, as many as in the
    // single build, and the back faces follow them.
    const PolygonFace& f = both.faces[i];
    bool allRaised = true;
    for (int k = 0; k < 4; ++k) allRaised = allRaised && both.vertices[f.v[k]].z > 0;
    if (!allRaised) continue;
    ++inner;
    bool found = false;
    for (size_t j = single.faces.size(); j < both.faces.size() && !found; ++j) {
      const PolygonFace& b = both.faces[j];
      found = true;
      for (int k = 0; k < 4; ++k) {
        const CVec3 front = both.vertices[f.v[3 - k]], back = both.vertices[b.v[k]];
        found = found && front.x == back.x && front.y == back.y && front.z == -back.z;
      }
    }
    EXPECT_TRUE(found) << i;
  }
  // Without this the test would pass even if no face had all four corners raised and nothing had
  // been compared.
  EXPECT_GT(inner, 0u);
}

}  // namespace

namespace {

TEST(PolygonMeshExtras, LaplacianSmoothingPullsASpikeIn) {
  CPolygonMesh mesh;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) mesh.AddVertex(CVec3((float)x, (float)y, x == 1 && y == 1 ? 5.f : 0.f));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) mesh.AddFace(y * 3 + x, y * 3 + x + 1, (y + 1) * 3 + x + 1, (y + 1) * 3 + x);
  mesh.SmoothLaplacian();
  EXPECT_LT(mesh.vertices[4].z, 2.5f);
  // The corner started at 0, so its rise shows that the spike's height is spread over its
  // surroundings and not merely cut off.
  EXPECT_GT(mesh.vertices[0].z, 0.f);

  CImageRGB image;
  image.Resize(4, 4);
  // The third vertex lies to the right of the 4 pixel wide picture, so it has no pixel to be
  // plotted to.
  mesh.vertices = {CVec3(2, 2, 0), CVec3(1, 0, 0), CVec3(9, 1, 0)};
  mesh.PlotMeshVertices(image);
  EXPECT_EQ(image.PixelAt(2, 2)[0], 255);
  EXPECT_EQ(image.PixelAt(2, 2)[1], 0);
  EXPECT_EQ(image.PixelAt(1, 0)[0], 0);  // row 0 is left out
}

}  // namespace

namespace {

// Directed edges that no face runs the other way.
int UnmatchedEdges(const CPolygonMesh& mesh) {
  // Each edge is stored with its smaller index first: running up counts +1, running down -1. Two
  // neighbours with the same winding cancel to 0; an edge used twice in the same direction gives 2
  // and counts as unmatched. A triangle with a repeated corner would add an edge from a vertex to
  // itself, so this suits only quads with four different corners.
  std::map<std::pair<int, int>, int> balance;
  for (const PolygonFace& f : mesh.faces)
    for (int k = 0; k < 4; ++k) {
      const int a = f.v[k], b = f.v[(k + 1) % 4];
      if (a < b) ++balance[{a, b}];
      else --balance[{b, a}];
    }
  int open = 0;
  for (auto& [edge, count] : balance) open += count != 0;
  return open;
}

TEST(LayeredHeights, AFlatPictureBecomesAClosedTerrace) {
  // 8 x 8 at height 4, step 2: 5 columns and rows, levels 0, 3, 5, 7, so
  // layers 1 and 2 hold. The first column and row sample outside and stay
  // empty: a box of 4 x 4 x 2 cells.
  CImageF image(1);
  image.Resize(8, 8);
  for (int i = 0; i < 64; ++i) image.Data()[i] = 4;
  CPolygonMesh mesh;
  mesh.BuildLayeredFromHeightImage(image, 2);
  // Top and bottom have 4 x 4 faces each, and the four sides have 4 x 2 each. The corners form
  // three sheets of 5 x 5, of which the middle one lacks its 3 x 3 inner points, as no face
  // touches them.
  EXPECT_EQ(mesh.faces.size(), 16u + 16u + 32u);
  EXPECT_EQ(mesh.vertices.size(), 5u * 5u * 3u - 9u);
  EXPECT_EQ(UnmatchedEdges(mesh), 0);
  // Corners (x - 0.5) step across and (z - 0.5) step up.
  CVec3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (const CVec3& v : mesh.vertices) {
    lo = CVec3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
    hi = CVec3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
  }
  // The box covers cells 1 to 4 across, so its corners run from (1 - 0.5) x 2 = 1 to (5 - 0.5) x 2
  // = 9; upwards layers 1 and 2 end at (3 - 0.5) x 2 = 5.
  EXPECT_EQ(lo, CVec3(1, 1, 1));
  EXPECT_EQ(hi, CVec3(9, 9, 5));
  EXPECT_FLOAT_EQ(mesh.width, 8);
}

TEST(LayeredHeights, AZeroPictureGivesNothing) {
  CImageF image(1);
  image.Resize(8, 8);
  CPolygonMesh mesh;
  mesh.BuildLayeredFromHeightImage(image, 2);
  EXPECT_TRUE(mesh.faces.empty());
  EXPECT_TRUE(mesh.vertices.empty());
  mesh.BuildLayeredFromHeightImage(image, 0);  // no step: nothing, no division by zero
  EXPECT_TRUE(mesh.faces.empty());
}

}  // namespace
