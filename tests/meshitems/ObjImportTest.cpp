// OBJ text read into a polygon mesh item: coordinates, faces, texture
// coordinates bound to points, group records, and damaged files that leave
// a consistent mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "QuadTestUtil.h"
#include "exchange/ObjReader.h"

namespace {

// Reads the text through a stream, as a file would be.
std::unique_ptr<CEditQuad> Import(const std::string& text, std::vector<ObjGroupRecord>* groups = nullptr,
                                  std::string* error = nullptr) {
  // An anonymous temporary file stands in for a file on disk; closing it below also deletes it.
  FILE* f = std::tmpfile();
  EXPECT_TRUE(f);
  // The length comes from the string, so zero bytes inside damaged texts reach the reader too.
  std::fwrite(text.data(), 1, text.size(), f);
  // Writing left the position at the end; without the rewind the import would start there and find
  // no lines.
  std::rewind(f);
  auto item = std::make_unique<CEditQuad>();
  std::vector<ObjGroupRecord> records;
  // The reader needs a list to fill, so a caller that passes none gets the local one, which is
  // dropped on return.
  const std::string message = item->ImportObj(f, groups ? *groups : records);
  if (error) *error = message;
  std::fclose(f);
  return item;
}

// Every index inside the arrays, triangles repeating their third corner.
void ExpectConsistent(const QuadMesh& m) {
  // A UV point belongs to exactly one point, held as an index, so it must refer to an existing
  // entry.
  for (int32_t i = 0; i < m.m_UVPoints.count; ++i) {
    EXPECT_GE(m.m_UVPoints[i].vertex, 0);
    EXPECT_LT(m.m_UVPoints[i].vertex, m.m_Points.GetSize());
  }
  for (int32_t f = 0; f < m.m_Faces.GetSize(); ++f) {
    const QFace& q = m.m_Faces[f];
    // All four slots are checked for triangles as well, because their unused slot holds a copy of
    // the third corner rather than a marker.
    for (int k = 0; k < 4; ++k) {
      EXPECT_GE(q.v[k], 0);
      EXPECT_LT(q.v[k], m.m_Points.GetSize());
      EXPECT_GE(q.uv[k], 0);
      EXPECT_LT(q.uv[k], m.m_UVPoints.count);
    }
    if (q.IsTriangle()) EXPECT_EQ(q.uv[3], q.uv[2]);
  }
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) EXPECT_TRUE(std::isfinite(m.m_Points[i].pos.x));
}

// Negating z mirrors the shape, and reversing the corners makes up for it in the winding. File
// corners 1 2 3 are indices 0, 1, 2 and are stored as 2, 1, 0, with the last one repeated in slot
// 3.
TEST(ObjImport, PlainTriangleIsReversedAndGetsUVPointsOfItsOwn) {
  auto item = Import("v 0 0 1\nv 1 0 2\nv 0 1 3\nf 1 2 3\n");
  const QuadMesh& m = *item->GetQuadMesh();
  ASSERT_EQ(m.m_Points.GetSize(), 3);
  EXPECT_EQ(m.m_Points[1].pos, CVec3(1, 0, -2));  // z negated
  ASSERT_EQ(m.m_Faces.GetSize(), 1);
  const QFace& q = m.m_Faces[0];
  EXPECT_EQ(q.v[0], 2);
  EXPECT_EQ(q.v[1], 1);
  EXPECT_EQ(q.v[2], 0);
  EXPECT_EQ(q.v[3], 0);
  ASSERT_EQ(m.m_UVPoints.count, 3);
  EXPECT_EQ(m.m_UVPoints[q.uv[0]].vertex, 2);
  EXPECT_EQ(m.m_UVPoints[q.uv[0]].u, 0.0f);
  // The face names no texture coordinate, so each corner gets a (0, 0) UV point with this flag
  // set.
  EXPECT_EQ(m.m_UVPoints[q.uv[0]].flags, 1);
  ExpectConsistent(m);
}

TEST(ObjImport, LongPolygonsBecomeAQuadAndAFanOfTriangles) {
  auto item = Import(
      "v 0 0 0\nv 1 0 0\nv 2 1 0\nv 1 2 0\nv 0 1 0\n"
      "vt 0 0\nvt 0.25 0.25\nvt 0.5 0\nvt 1 1\nvt 0 1\n"
      "f 1/1 2/2 3/3 4/4 5/5\n");
  const QuadMesh& m = *item->GetQuadMesh();
  ASSERT_EQ(m.m_Faces.GetSize(), 2);
  const QFace& quad = m.m_Faces[0];
  EXPECT_FALSE(quad.IsTriangle());
  // The first four file corners, indices 0 to 3, form the quad in reverse: 3, 2, 1, 0.
  EXPECT_EQ(quad.v[0], 3);
  EXPECT_EQ(quad.v[3], 0);
  const QFace& tri = m.m_Faces[1];  // corners 1, 4, 5 reversed
  EXPECT_TRUE(tri.IsTriangle());
  EXPECT_EQ(tri.v[0], 4);
  EXPECT_EQ(tri.v[1], 3);
  EXPECT_EQ(tri.v[2], 0);
  // "vt 0.25 0.25" is stored with v flipped.
  EXPECT_EQ(m.m_UVPoints[1].u, 0.25f);
  EXPECT_EQ(m.m_UVPoints[1].v, 0.75f);
  // Each coordinate is used by one point only, so no copies are added to the five read.
  EXPECT_EQ(m.m_UVPoints.count, 5);
  ExpectConsistent(m);
}

// The first use binds coordinate 1 to point 0. Corner 3/1 needs the same coordinate for point 2,
// so a copy is appended at index 2, after the two entries read from the file.
TEST(ObjImport, ATextureCoordinateOfTwoPointsIsCopied) {
  auto item = Import(
      "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nvt 0.5 0.5\nvt 1 1\n"
      "f 1/1 2/2 3/1\n");
  const QuadMesh& m = *item->GetQuadMesh();
  ASSERT_EQ(m.m_UVPoints.count, 3);
  EXPECT_EQ(m.m_UVPoints[0].vertex, 0);
  EXPECT_EQ(m.m_UVPoints[2].vertex, 2);
  EXPECT_EQ(m.m_UVPoints[2].u, 0.5f);
  ExpectConsistent(m);
}

// A usemtl line opens a new record that inherits the current group name, and firstFace is the
// number of faces read before it: 0 for the first record, 1 for the second.
TEST(ObjImport, GroupAndMaterialLinesMakeRecords) {
  std::vector<ObjGroupRecord> groups;
  auto item = Import("v 0 0 0\nv 1 0 0\nv 0 1 0\ng body\nf 1 2 3\nusemtl red\nf 3 2 1\n", &groups);
  ASSERT_EQ(groups.size(), 2u);
  EXPECT_EQ(groups[0].group, "body");
  EXPECT_EQ(groups[0].material, "");
  EXPECT_EQ(groups[0].firstFace, 0);
  EXPECT_EQ(groups[1].group, "body");
  EXPECT_EQ(groups[1].material, "red");
  EXPECT_EQ(groups[1].firstFace, 1);
}

// Damaged files: whatever they hold, the mesh is consistent afterwards.
struct DamagedObj {
  // Becomes the suffix of the generated test name, so it must be unique and hold only letters,
  // digits or underscores.
  const char* name;
  std::string text;
  // Faces expected after the import; a refused file leaves 0 even if earlier lines were good.
  int faces;
  // The line named by the refusal; 0 when the file is taken.
  int refusedLine;
};

class DamagedObjFiles : public ::testing::TestWithParam<DamagedObj> {};

TEST_P(DamagedObjFiles, LeaveAConsistentMesh) {
  std::string error;
  auto item = Import(GetParam().text, nullptr, &error);
  const QuadMesh& m = *item->GetQuadMesh();
  EXPECT_EQ(m.m_Faces.GetSize(), GetParam().faces);
  ExpectConsistent(m);
  if (GetParam().refusedLine == 0) {
    EXPECT_EQ(error, "");
  } else {
    EXPECT_EQ(error.rfind("Line " + std::to_string(GetParam().refusedLine) + " ", 0), 0u) << error;
    // A refusal also discards the points and UV points read before the bad line.
    EXPECT_EQ(m.m_Points.GetSize(), 0);
    EXPECT_EQ(m.m_UVPoints.count, 0);
  }
}

const std::string kTri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
// Contains zero bytes, so the case below passes an explicit length; minus 1 drops only the
// terminator added by the compiler.
const char kBinary[] = "v \x01\xff\x80 2\0\nf \xc3\xa9 1 2 3\n\0\0";

// Indices are checked against the entries read so far, so a face ahead of its points is refused
// although they follow. With three points, -4 would be index -1 and is refused. An index of zero
// or an unreadable one only drops its corner, and fewer than three remaining corners make no face
// and no error. 1e999 overflows to infinity, which is refused like nan.
INSTANTIATE_TEST_SUITE_P(
    ObjImport, DamagedObjFiles,
    ::testing::Values(
        DamagedObj{"PointsNotRead", kTri + "f 1 2 99\nf 7 8 9\n", 0, 4},
        DamagedObj{"FacesBeforePoints", "f 1 2 3\n" + kTri, 0, 1},
        DamagedObj{"RelativeIndexBeforeTheFirstPoint", kTri + "f -1 -2 -4\n", 0, 4},
        // A corner without a vertex is left out and the face keeps the rest.
        DamagedObj{"VertexIndexZeroLeavesOutTheCorner", kTri + "f 1 0 2 3\n", 1, 0},
        DamagedObj{"CornerThatIsNoNumberIsLeftOut", kTri + "f 1 x 2 abc/1 3\n", 1, 0},
        DamagedObj{"TooFewCornersLeftMakeNoFace", kTri + "f 0 1 2\n", 0, 0},
        DamagedObj{"IndexPastTheEndBesideAZeroIsRefused", kTri + "f 0 1 2 4\n", 0, 4},
        DamagedObj{"TextureIndexPastTheList", kTri + "vt 0 0\nf 1/5 2/1 3/1\n", 0, 5},
        DamagedObj{"RelativeTextureIndexPastTheList", kTri + "vt 0 0\nf 1/1 2/1 3/-4\n", 0, 5},
        DamagedObj{"HugeIndices", kTri + "f 1/99999999999999 2/2147483648 3\n", 0, 4},
        DamagedObj{"UnreadableNumbersReadAsZero", "v 1 x 3\nv 0 1 0\nv 1 1 0\nf 1 2 3\n", 1, 0},
        DamagedObj{"NotANumber", "v 0 0 0\nv nan 0 0\n", 0, 2},
        DamagedObj{"Infinite", "v 0 0 0\nv 1 0 0\nv 1e999 0 0\n", 0, 3},
        DamagedObj{"InfiniteTextureCoordinate", "vt 0 inf\n", 0, 1},
        DamagedObj{"NoLineEndAndCarriageReturns", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3", 1, 0},
        DamagedObj{"BinaryBytes", std::string(kBinary, sizeof kBinary - 1), 0, 1},
        DamagedObj{"TabsAndBlankLines", "v\t0 0 0\n\n   \nv\t1 0 0\nv 0\t1 0\nf\t1\t2\t3\t\n", 1, 0},
        DamagedObj{"TextureCoordinatesOnly", "vt 0.5\nvt 0.1 0.2\nf 1/1 1/2 1/1\n", 0, 3},
        DamagedObj{"EmptyFaceLines", kTri + "f\nf \nf 1\nf 1 2\n", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// -1 means the newest entry at the moment the face is read. With three points, -3 -2 -1 are
// indices 0, 1, 2; after the fourth point, -4 -3 -1 are 0, 1, 3.
TEST(ObjImport, RelativeIndicesCountBackFromTheLastEntryRead) {
  auto item = Import(kTri + "vt 0 0\nvt 1 0\nvt 0 1\nf -3/-3 -2/-2 -1/-1\nv 5 5 5\nf -4 -3 -1\n");
  const QuadMesh& m = *item->GetQuadMesh();
  ASSERT_EQ(m.m_Faces.GetSize(), 2);
  // Reversed corner order: the first file corner lands in slot 2.
  EXPECT_EQ(m.m_Faces[0].v[2], 0);
  EXPECT_EQ(m.m_Faces[0].v[0], 2);
  EXPECT_EQ(m.m_UVPoints[m.m_Faces[0].uv[0]].u, 0.0f);
  EXPECT_EQ(m.m_UVPoints[m.m_Faces[0].uv[0]].v, 0.0f);  // vt 0 1 with v flipped
  EXPECT_EQ(m.m_Faces[1].v[2], 0);
  EXPECT_EQ(m.m_Faces[1].v[1], 1);
  EXPECT_EQ(m.m_Faces[1].v[0], 3);
  ExpectConsistent(m);
}

TEST(ObjImport, ARefusedFileAddsNoGroupRecord) {
  std::vector<ObjGroupRecord> groups{{"kept", "", 0, 0}};
  std::string error;
  Import(kTri + "g a\nf 1 2 3\ng b\nf 1 2 9\n", &groups, &error);
  EXPECT_EQ(error.rfind("Line 7 ", 0), 0u) << error;
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].group, "kept");
}

// The face line is about 40000 characters long, so a reader with a fixed line buffer would cut it
// into pieces.
TEST(ObjImport, AVeryLongLineIsReadWhole) {
  std::string text = kTri + "f";
  for (int i = 0; i < 20000; ++i) text += (i % 3 == 0) ? " 1" : (i % 3 == 1 ? " 2" : " 3");
  text += "\n";
  auto item = Import(text);
  const QuadMesh& m = *item->GetQuadMesh();
  // A loose bound, because fan triangles can repeat a point: corners 1, 4 and 5 are points 1, 1
  // and 2. More than 1000 faces still needs over 2000 characters of the line.
  EXPECT_GT(m.m_Faces.GetSize(), 1000);
  ExpectConsistent(m);
}

}  // namespace
