// 3DS, MDX and DirectX ".x" exports: hand-written bytes of the small files,
// the selection and visibility rules, failures reported, and the counts that
// assimp reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "ExportTestSupport.h"
#include "app/CTextureLibrary.h"

namespace {

// An item whose render mesh is given outright.
class TriItem : public PlainItem {
 public:
  std::vector<MeshRenderVertex> vertices;
  std::vector<uint32_t> indices;
  int GetTriangleCount() override { return int(indices.size() / 3); }
  int GetVertexCount() override { return int(vertices.size()); }
  void FillRenderMesh(CEditItem*, uint32_t* out, MeshRenderVertex* v, int base, int, DWORD) override {
    for (size_t i = 0; i < indices.size(); ++i) out[i] = indices[i] + uint32_t(base);
    std::copy(vertices.begin(), vertices.end(), v);
  }
};

class ExportFormats : public MiscFixture {
 protected:
  ExportFormats() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    std::filesystem::create_directories(dir);
    CEditQuad::RegisterItemClasses();
  }
  ~ExportFormats() override {
    std::filesystem::remove_all(dir);
    GetTextureLibrary().Reset();
  }
  TriItem* AddTriangle(int32_t id) {
    TriItem* item = Add<TriItem>(id);
    item->vertices = {{{1, 0, 0}, {0, 0, 1}, 0, 0, 0xFF00FF00, 0},
                      {{0, 1, 0}, {0, 0, 1}, 1, 0, 0xFF00FF00, 0},
                      {{0, 0, 2}, {0, 0, 1}, 0, 1, 0xFF00FF00, 0}};
    item->indices = {0, 1, 2};
    return item;
  }
  std::string dir = ::testing::TempDir() + "vorla_formats_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
};

const std::string kEmpty3ds(
    "\x4D\x4D\x2A\x00\x00\x00"
    "\x02\x00\x0A\x00\x00\x00\x03\x00\x00\x00"
    "\x3D\x3D\x1A\x00\x00\x00"
    "\x3E\x3D\x0A\x00\x00\x00\x03\x00\x00\x00"
    "\x00\x01\x0A\x00\x00\x00\x00\x00\x80\x3F",
    42);

// A scene with no mesh to write (empty, or items that build none) writes no
// 3DS file, says so, and leaves an earlier file of the name as it was.
TEST_F(ExportFormats, NothingToWriteGivesNo3dsFileAndSaysSo) {
  for (bool withItem : {false, true}) {
    SCOPED_TRACE(withItem ? "an item without a mesh" : "an empty scene");
    if (withItem) Add(1);
    for (bool older : {false, true}) {
      const std::string path = dir + (older ? "older.3ds" : "none.3ds");
      if (older) std::ofstream(path) << "an older file of the same name";
      testing::internal::CaptureStderr();
      EXPECT_FALSE(misc.Write3ds(path));
      EXPECT_NE(testing::internal::GetCapturedStderr().find("There is no mesh to export"), std::string::npos);
      if (older)
        EXPECT_EQ(ReadWholeFile(path), "an older file of the same name");
      else
        EXPECT_FALSE(PathExists(path));
    }
  }
}

// A box reads back from the 3DS file where it was and as large, as from the
// other formats: x 2..3, y 4..5, z 6..7 keep their ranges, whichever way
// the reader turns and flips the axes; no axis is lifted or scaled.
TEST_F(ExportFormats, ThreeDsKeepsModelUnitsAsAssimpReadsThem) {
  CEditQuad* cube = MakeCubeItem();
  for (int32_t i = 0; i < cube->GetQuadMesh()->m_Points.GetSize(); ++i) {
    CVec3& p = cube->GetQuadMesh()->m_Points[i].pos;
    p = CVec3(p.x + 2, p.y + 4, p.z + 6);
  }
  cube->Rebuild(cube, true);
  cube->properties.name = "Cube";
  scene.AppendItem(cube);
  const std::string path = dir + "unit.3ds", back = dir + "unit_back.obj";
  testing::internal::CaptureStderr();
  ASSERT_TRUE(misc.Write3ds(path));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("no mesh"), std::string::npos);
  const std::string command = "assimp export '" + path + "' '" + back + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::istringstream lines(ReadWholeFile(back));
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  int vertices = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("v ", 0) != 0) continue;
    std::istringstream v(line.substr(2));
    float p[3];
    v >> p[0] >> p[1] >> p[2];
    for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
    ++vertices;
  }
  ASSERT_GT(vertices, 0);
  // Each axis read back runs over one of the model's ranges, maybe negated.
  std::vector<std::pair<float, float>> ranges;
  for (int k = 0; k < 3; ++k) {
    const float a = std::fabs(lo[k]), b = std::fabs(hi[k]);
    ranges.push_back({std::min(a, b), std::max(a, b)});
  }
  std::sort(ranges.begin(), ranges.end());
  const std::pair<float, float> expected[3] = {{2, 3}, {4, 5}, {6, 7}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(ranges[size_t(k)].first, expected[k].first, 1e-4f) << "axis range " << k;
    EXPECT_NEAR(ranges[size_t(k)].second, expected[k].second, 1e-4f) << "axis range " << k;
  }
}

TEST_F(ExportFormats, MeshesGoInto3dsObjectsThatAssimpReads) {
  CEditQuad* cube = MakeCubeItem();
  cube->properties.name = "Cube";
  cube->SetFlag(kItemSymmetrical, true);
  scene.AppendItem(cube);
  const std::string path = dir + "cube.3ds";
  ASSERT_TRUE(misc.Write3ds(path));
  const std::string bytes = ReadWholeFile(path);
  // The header chunks as before; the editor chunk now holds two objects.
  EXPECT_EQ(bytes.substr(6, 10), kEmpty3ds.substr(6, 10));
  uint32_t mainLength;
  std::memcpy(&mainLength, bytes.data() + 2, 4);
  EXPECT_EQ(mainLength, bytes.size());
  EXPECT_EQ(bytes.substr(42, 2), std::string("\x00\x40", 2)) << "a named object follows the scale";
  const AssimpCounts counts = AssimpInfo(path);
  EXPECT_EQ(counts.meshes, 2) << counts.output;
  EXPECT_EQ(counts.faces, 24) << counts.output;
}

// A mesh past the 16-bit counts of a 3DS object (a sculpted mesh of 100,000
// vertices, or many triangles on few vertices) is written as several
// objects, each within the limits; the user is told, and assimp reads back
// every vertex and every triangle.
TEST_F(ExportFormats, AMeshPastThe3dsLimitsIsSplitIntoObjectsThatAssimpReadsWhole) {
  struct Case {
    const char* what;
    int columns, rows;  // a grid of points, two triangles per cell
    int repeats;        // each triangle written this many times
  } cases[] = {{"100,000 vertices", 400, 250, 1}, {"70,000 triangles on 4 vertices", 2, 2, 35000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scene.DeleteAllItems();
    TriItem* item = Add<TriItem>(1);
    item->properties.name = "Sculpt";
    for (int y = 0; y < c.rows; ++y)
      for (int x = 0; x < c.columns; ++x)
        item->vertices.push_back({{float(x), float(y), 0.5f * float((x * 7 + y * 3) % 5)}, {0, 0, 1}, 0, 0, 0xFFFFFFFF, 0});
    for (int y = 0; y + 1 < c.rows; ++y)
      for (int x = 0; x + 1 < c.columns; ++x) {
        const uint32_t a = uint32_t(y * c.columns + x), b = a + 1, d = a + uint32_t(c.columns), e = d + 1;
        for (int k = 0; k < c.repeats; ++k) item->indices.insert(item->indices.end(), {a, b, e, a, e, d});
      }
    const std::string path = dir + "big.3ds";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(misc.Write3ds(path));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("A 3DS object holds at most 65535 vertices and triangles"), std::string::npos) << said;
    EXPECT_NE(said.find("\"Sculpt\" (" + std::to_string(c.columns * c.rows) + " vertices) as "), std::string::npos)
        << said;
    // Every object's counts within the format's limits.
    const std::string bytes = ReadWholeFile(path);
    int objects = 0;
    for (size_t at = bytes.find(std::string("\x10\x41", 2)); at != std::string::npos;
         at = bytes.find(std::string("\x10\x41", 2), at + 2)) {
      uint16_t count;
      std::memcpy(&count, bytes.data() + at + 6, 2);
      uint32_t length;
      std::memcpy(&length, bytes.data() + at + 2, 4);
      if (length != 8u + 12u * count) continue;  // bytes inside a float, not a point list
      ++objects;
    }
    EXPECT_GE(objects, 2);
    const AssimpMesh back = AssimpReadBack(path);
    EXPECT_EQ(back.triangles, int(item->indices.size() / 3));
    // assimp turns the file's axes back to the model's x and y, and -z (as
    // for the box above); every vertex is there, none other.
    std::set<std::array<float, 3>> expected;
    for (const MeshRenderVertex& v : item->vertices) expected.insert({v.pos.x, v.pos.y, -v.pos.z});
    EXPECT_EQ(back.positions.size(), expected.size());
    EXPECT_TRUE(back.positions == expected);
  }
}

// Bytes written by hand from the layout: one item of three vertices and one
// triangle.
TEST_F(ExportFormats, MdxOfOneTriangleHasTheLayoutsBytes) {
  AddTriangle(1);
  const std::string path = dir + "one.mdx";
  ASSERT_TRUE(misc.WriteMdx(path));
  const std::string normal("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80\x3F", 12);
  const std::string green("\x00\xFF\x00\xFF", 4);
  const std::string zero(4, '\0'), one("\x00\x00\x80\x3F", 4), two("\x00\x00\x00\x40", 4);
  const std::string expected = std::string("[MDX002]") + std::string("\x03\x00\x00\x00", 4) +
                               std::string("\x03\x00\x00\x00", 4) + std::string("\x6C\x00\x00\x00", 4) +
                               std::string("\x0C\x00\x00\x00", 4) + "[VERTS.]" +
                               one + zero + zero + normal + zero + zero + green +  //
                               zero + one + zero + normal + one + zero + green +   //
                               zero + zero + two + normal + zero + one + green +   //
                               "[INDS..]" + std::string("\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00", 12) +
                               "[END...]";
  EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST_F(ExportFormats, AnEmptyMdxIsFortyEightBytesAndSaysSo) {
  AddTriangle(1)->SetFlag(kItemHidden, true);
  const std::string path = dir + "empty.mdx";
  testing::internal::CaptureStderr();
  ASSERT_TRUE(misc.WriteMdx(path));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no visible mesh"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(path), std::string("[MDX002]") + std::string(16, '\0') + "[VERTS.][INDS..][END...]");
}

uint32_t U32At(const std::string& bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

TEST_F(ExportFormats, MdxOffsetsTheSecondCopyAndMirrorsSymmetricalItems) {
  AddTriangle(1)->SetFlag(kItemSymmetrical, true);
  AddTriangle(2);
  const std::string path = dir + "two.mdx";
  ASSERT_TRUE(misc.WriteMdx(path));
  const std::string bytes = ReadWholeFile(path);
  ASSERT_EQ(U32At(bytes, 8), 9u);
  ASSERT_EQ(U32At(bytes, 12), 9u);
  const size_t inds = 40 + 36 * 9;
  const uint32_t expected[9] = {0, 1, 2, 3, 5, 4, 6, 7, 8};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(U32At(bytes, inds + 4 * size_t(i)), expected[i]) << i;
  float x;
  std::memcpy(&x, bytes.data() + 32 + 36 * 3, 4);
  EXPECT_EQ(x, -1.0f) << "the mirrored copy's first vertex";
}

TEST_F(ExportFormats, MdxAndXWriteOnlyTheSelectionWhenAsked) {
  AddTriangle(1);
  TriItem* second = AddTriangle(2);
  second->indices = {0, 2, 1};
  scene.SelectOnly(second);
  scene.selectedOnly = 1;
  ASSERT_TRUE(misc.WriteMdx(dir + "sel.mdx"));
  const std::string bytes = ReadWholeFile(dir + "sel.mdx");
  EXPECT_EQ(U32At(bytes, 8), 3u);
  EXPECT_EQ(U32At(bytes, 40 + 36 * 3 + 4), 2u) << "the selected item's corner order";
  ASSERT_TRUE(misc.WriteX(dir + "sel.x"));
  EXPECT_EQ(AssimpInfo(dir + "sel.x").faces, 1);
}

TEST_F(ExportFormats, XIsReadByAssimpWithOneMaterialPerCopy) {
  CEditQuad* cube = MakeCubeItem();
  cube->SetFlag(kItemSymmetrical, true);
  scene.AppendItem(cube);
  AddTriangle(2);
  AddTriangle(3)->SetFlag(kItemHidden, true);
  const std::string path = dir + "scene.x";
  ASSERT_TRUE(misc.WriteX(path));
  const AssimpCounts counts = AssimpInfo(path);
  EXPECT_EQ(counts.faces, 12 + 12 + 1) << counts.output;
  EXPECT_EQ(counts.materials, 3) << counts.output;
  EXPECT_EQ(counts.meshes, 3) << "one mesh per material" << counts.output;
}

// The materials of the .x file as assimp reads them (and writes them out
// again as an OBJ material file): diffuse from material colour 0, specular
// from colour 1, power 0.5 and the bare file name of the texture in slot 3,
// each material its own. The textures are copied beside the file, which
// names them; one that is nowhere to be found is named by no material, and
// the user is told.
TEST_F(ExportFormats, XMaterialsHoldTheItemsColoursPowerAndTextureName) {
  std::filesystem::create_directories(dir + "maps/wood");
  std::filesystem::create_directories(dir + "elsewhere");
  std::filesystem::create_directories(dir + "out");
  std::ofstream(dir + "maps/wood/Oak.png") << "oak pixels";
  std::ofstream(dir + "elsewhere/stone.jpg") << "stone pixels";
  CEditQuad* cube = MakeCubeItem();
  cube->material.SetColour(0, 0.8f, 0.4f, 0.2f, 1);
  cube->material.SetColour(1, 0.3f, 0.5f, 0.7f, 1);
  cube->material.textureSlots[3] = GetTextureLibrary().Register(dir + "maps/wood/Oak.png", nullptr, D3DXIMAGE_INFO{});
  scene.AppendItem(cube);
  CEditQuad* plain = MakeCubeItem(3);
  plain->material.SetColour(0, 0.1f, 0.9f, 0.5f, 1);
  plain->material.SetColour(1, 0.6f, 0.2f, 0.4f, 1);
  plain->material.textureSlots[3] = GetTextureLibrary().Register(dir + "elsewhere/stone.jpg", nullptr, D3DXIMAGE_INFO{});
  scene.AppendItem(plain);
  CEditQuad* lost = MakeCubeItem(6);
  lost->material.SetColour(0, 0.5f, 0.5f, 0.5f, 1);
  lost->material.textureSlots[3] = GetTextureLibrary().Register("/nowhere/gone.jpg", nullptr, D3DXIMAGE_INFO{});
  scene.AppendItem(lost);
  const std::string path = dir + "out/materials.x", back = dir + "materials_back.obj";
  testing::internal::CaptureStderr();
  ASSERT_TRUE(misc.WriteX(path));
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("could not be put beside \"materials.x\""), std::string::npos) << said;
  EXPECT_NE(said.find("gone.jpg"), std::string::npos) << said;
  EXPECT_EQ(ReadWholeFile(dir + "out/Oak.png"), "oak pixels");
  EXPECT_EQ(ReadWholeFile(dir + "out/stone.jpg"), "stone pixels");
  EXPECT_EQ(ReadWholeFile(path).find("gone.jpg"), std::string::npos);
  const std::string command = "assimp export '" + path + "' '" + back + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // The material blocks assimp wrote, each as its lines' first words and numbers.
  struct Material {
    float kd[3] = {-1, -1, -1}, ks[3] = {-1, -1, -1}, ns = -1;
    std::string map;
  };
  std::vector<Material> found;
  std::istringstream lines(ReadWholeFile(dir + "materials_back.mtl"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "newmtl") found.emplace_back();
    if (found.empty()) continue;
    Material& m = found.back();
    if (key == "Kd") in >> m.kd[0] >> m.kd[1] >> m.kd[2];
    if (key == "Ks") in >> m.ks[0] >> m.ks[1] >> m.ks[2];
    if (key == "Ns") in >> m.ns;
    if (key == "map_Kd") std::getline(in >> std::ws, m.map);
  }
  // assimp adds a default material of its own for unused slots; the two
  // items' materials are the ones with the colours given.
  auto find = [&](float red) -> const Material* {
    for (const Material& m : found)
      if (std::fabs(m.kd[0] - red) < 1e-4f) return &m;
    return nullptr;
  };
  const Material* textured = find(0.8f);
  const Material* other = find(0.1f);
  const Material* untextured = find(0.5f);
  ASSERT_NE(textured, nullptr) << ReadWholeFile(dir + "materials_back.mtl");
  ASSERT_NE(other, nullptr) << ReadWholeFile(dir + "materials_back.mtl");
  ASSERT_NE(untextured, nullptr) << ReadWholeFile(dir + "materials_back.mtl");
  EXPECT_EQ(untextured->map, "");
  const float expected[2][6] = {{0.8f, 0.4f, 0.2f, 0.3f, 0.5f, 0.7f}, {0.1f, 0.9f, 0.5f, 0.6f, 0.2f, 0.4f}};
  const Material* both[2] = {textured, other};
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_NEAR(both[i]->kd[k], expected[i][k], 1e-4f) << "diffuse " << i << "," << k;
      EXPECT_NEAR(both[i]->ks[k], expected[i][3 + k], 1e-4f) << "specular " << i << "," << k;
    }
    EXPECT_NEAR(both[i]->ns, 0.5f, 1e-4f) << "power " << i;
  }
  // The library keeps its names in lower case; the file keeps its own.
  EXPECT_EQ(textured->map, "Oak.png");
  EXPECT_EQ(other->map, "stone.jpg");
}

// A coordinate, normal or texture coordinate that is not finite reaches no
// file: every format holds numbers that other programs read.
TEST_F(ExportFormats, NoFormatWritesANumberThatIsNotFinite) {
  CEditQuad::RegisterItemClasses();
  TriItem* item = AddTriangle(1);
  const float nan = std::nanf(""), inf = INFINITY;
  item->vertices[0].pos.x = nan;
  item->vertices[1].pos.z = -inf;
  item->vertices[2].normal.y = inf;
  item->vertices[2].u = nan;
  ASSERT_TRUE(misc.WriteObjMtl(dir + "bad.obj"));
  ASSERT_TRUE(misc.Write3ds(dir + "bad.3ds"));
  ASSERT_TRUE(misc.WriteMdx(dir + "bad.mdx"));
  ASSERT_TRUE(misc.WriteX(dir + "bad.x"));
  for (const char* text : {"bad.obj", "bad.x"}) {
    std::string file = ReadWholeFile(dir + text);
    std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    EXPECT_EQ(file.find("nan"), std::string::npos) << text << ":\n" << file;
    EXPECT_EQ(file.find("inf"), std::string::npos) << text << ":\n" << file;
  }
  const std::string mdx = ReadWholeFile(dir + "bad.mdx");
  ASSERT_EQ(U32At(mdx, 8), 3u);
  for (size_t v = 0; v < 3; ++v)
    for (size_t k = 0; k < 8; ++k) {
      float f;
      std::memcpy(&f, mdx.data() + 32 + 36 * v + 4 * k, 4);
      EXPECT_TRUE(std::isfinite(f)) << "vertex " << v << " value " << k;
    }
  const std::string three = ReadWholeFile(dir + "bad.3ds");
  // The object's point list: chunk 0x4110, a count, then x, y, z floats.
  const size_t points = three.find(std::string("\x10\x41", 2));
  ASSERT_NE(points, std::string::npos);
  for (size_t k = 0; k < 9; ++k) {
    float f;
    std::memcpy(&f, three.data() + points + 8 + 4 * k, 4);
    EXPECT_TRUE(std::isfinite(f)) << "3DS value " << k;
  }
}

TEST_F(ExportFormats, XOfAnEmptySceneSaysSoAndWritesNothing) {
  const std::string path = dir + "empty.x";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(misc.WriteX(path));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no visible mesh"), std::string::npos);
  EXPECT_FALSE(PathExists(path));
}

TEST_F(ExportFormats, UnwritableFilesAreReported) {
  AddTriangle(1);
  for (auto write : {&CMisc::WriteMdx, &CMisc::WriteX, &CMisc::Write3ds}) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE((misc.*write)(dir + "missing/folder/file"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("could not be created"), std::string::npos);
  }
}

}  // namespace
