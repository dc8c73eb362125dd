// Numbers of OBJ lines as the C reader reads them: the longest leading part
// that forms a number, 0 when there is none; values out of range refuse the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "exchange/ObjReader.h"

namespace {

struct Read {
  std::string error;
  MeshArray<QPoint> points;
  UVPointStore uvs;
  MeshArray<QFace> faces;
  std::vector<ObjGroupRecord> groups;
  explicit Read(const std::string& text) {
    FILE* f = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    error = ReadObjFile(f, points, uvs, faces, groups);
    std::fclose(f);
  }
};

TEST(ObjReaderNumbers, LeadingPartsHexAndSigns) {
  struct Case {
    const char* line;
    float x, y, z;
  } cases[] = {{"v 0x1p1 +2 1e", 2, 2, -1}, {"v 1 x 3", 1, 0, -3},   {"v .5 -.25 5.", 0.5f, -0.25f, -5},
               {"v 1,5 2abc -0", 1, 2, 0},  {"v\t3\t4\t5", 3, 4, -5}, {"v 1e-50 2 3", 0, 2, -3}};
  for (const Case& c : cases) {
    Read r(std::string(c.line) + "\n");
    ASSERT_EQ(r.error, "") << c.line;
    ASSERT_EQ(r.points.GetSize(), 1) << c.line;
    EXPECT_FLOAT_EQ(r.points[0].pos.x, c.x) << c.line;
    EXPECT_FLOAT_EQ(r.points[0].pos.y, c.y) << c.line;
    EXPECT_FLOAT_EQ(r.points[0].pos.z, c.z) << c.line;
  }
}

TEST(ObjReaderNumbers, OutOfRangeAndNotANumberRefuseTheFile) {
  for (const char* line : {"v 1e39 0 0", "v nan 0 0", "v 0 -inf 0", "vt 1e40 0"}) {
    Read r(std::string("v 0 0 0\n") + line + "\n");
    EXPECT_NE(r.error.find("Line 2 "), std::string::npos) << line;
    EXPECT_EQ(r.points.GetSize(), 0) << line;
  }
}

TEST(ObjReaderNumbers, CornersWithoutTextureCoordinatesShareOnePointEach) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += "v " + std::to_string(i) + " 0 0\n";
  text += "vt 0.5 0.5\nf 1 2 3\nf 1 3 4\nf 1/1 2 4\n";
  Read r(text);
  ASSERT_EQ(r.error, "");
  // The file's coordinate belongs to vertex 1 (the last face binds it), so
  // only vertices 2, 3 and 4 get a made-up point each, shared by their corners.
  EXPECT_EQ(r.uvs.count, 4);
  EXPECT_EQ(r.faces[0].uv[2], r.faces[1].uv[2]) << "vertex 1 reuses its first point";
  EXPECT_EQ(r.uvs[r.faces[0].uv[1]].flags, 1);
  EXPECT_EQ(r.uvs[0].vertex, 0);
}

}  // namespace
