// The triangle mesh written as OBJ objects and as 3DS files, checked against
// text and bytes written out by hand from the formats' layouts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "meshitems/CTriMesh.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/mfc/CStdioFile.h"

namespace {

namespace fs = std::filesystem;

// Opened in binary so the CR LF pairs and 3DS bytes arrive unaltered. A file that can't be opened
// gives an empty string, which then fails the caller's comparison.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Three vertices, one triangle (0, 1, 2).
void MakeTriangle(CTriMesh& m) {
  // Allocate sets both counts to zero, so vertexCount has to be set by hand once the vertices are
  // filled in.
  m.Allocate(3, 1);
  const float data[3][5] = {{1, 2, 3, 0.25f, 0.75f}, {4, 5, 6, 0.5f, 0.5f}, {-1.5f, 0.125f, 2, 1, 0}};
  for (int i = 0; i < 3; ++i) {
    TriMeshVertex& v = m.GetVertices()[i];
    v.x = data[i][0], v.y = data[i][1], v.z = data[i][2];
    v.u = data[i][3], v.v = data[i][4];
  }
  m.vertexCount = 3;
  m.AddTriangle(0, 1, 2);
}

// n vertices on a line and, when asked, triangles over them.
void MakeStrip(CTriMesh& m, int32_t vertices, int32_t triangles) {
  m.Allocate(vertices, triangles);
  for (int32_t i = 0; i < vertices; ++i) {
    TriMeshVertex& v = m.GetVertices()[i];
    v.x = float(i), v.y = float(i % 2), v.z = 0;
    v.u = v.v = 0;
  }
  m.vertexCount = vertices;
  for (int32_t t = 0; t < triangles; ++t) m.AddTriangle(t % (vertices - 2), t % (vertices - 2) + 1, t % (vertices - 2) + 2);
}

// Little-endian bytes as the 3DS layout lists them.
struct Bytes {
  std::string data;
  Bytes& u16(uint16_t v) {
    data += char(v & 0xFF);
    data += char(v >> 8);
    return *this;
  }
  Bytes& u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) data += char((v >> (8 * i)) & 0xFF);
    return *this;
  }
  Bytes& f32(float f) {
    // Copies the bit pattern of the float; a plain conversion to uint32_t would write its rounded
    // value instead.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  Bytes& text(const std::string& s) {
    data += s;
    // The terminating zero is part of the stored name, so chunk lengths count size() + 1 bytes for
    // it.
    data += '\0';
    return *this;
  }
};

class TriMeshFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    // The process id keeps test processes running side by side out of each other's files. Tests
    // within one process share the path, and TearDown empties it between them.
    dir = fs::temp_directory_path() / ("trimesh_writers_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

}  // namespace

TEST_F(TriMeshFiles, ObjObjectsNumberOnFromTheBases) {
  CTriMesh first, second, empty;
  MakeTriangle(first);
  MakeTriangle(second);
  second.GetVertices()[0].x = 1.234567f;
  second.GetVertices()[0].u = 0.12345f;
  second.Allocate(3, 1);  // keeps the vertices, empties the counts
  second.vertexCount = 3;
  second.AddTriangle(2, 0, 1);

  const fs::path path = dir / "two.obj";
  // OBJ numbers vertices from 1 through the whole file. WriteObj takes both bases by reference and
  // moves them on by the vertices written, 1 to 4 to 7 here, so the next object's faces point at
  // its own vertices.
  int32_t vertexBase = 1, uvBase = 1;
  {
    CStdioFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    first.WriteObj(file, vertexBase, uvBase, "Tri");
    EXPECT_EQ(vertexBase, 4);
    EXPECT_EQ(uvBase, 4);
    empty.WriteObj(file, vertexBase, uvBase, "Empty");  // nothing, bases kept
    EXPECT_EQ(vertexBase, 4);
    second.WriteObj(file, vertexBase, uvBase, "");
    EXPECT_EQ(vertexBase, 7);
    EXPECT_EQ(uvBase, 7);
    // The file must be closed before ReadAll opens the same path, or buffered text could be
    // missing.
    file.Close();
  }
  // Lines end as the Windows text file writes them.
  const std::string expected =
      "o Tri\r\n"
      "v 1. 2. -3.\r\n"
      "v 4. 5. -6.\r\n"
      "v -1.5 0.125 -2.\r\n"
      "vt 0.25 0.25\r\n"
      "vt 0.5 0.5\r\n"
      "vt 1. 1.\r\n"
      "f 3/3 2/2 1/1\r\n"
      "o NoName\r\n"
      "v 1.2346 2. -3.\r\n"
      "v 4. 5. -6.\r\n"
      "v -1.5 0.125 -2.\r\n"
      "vt 0.123 0.25\r\n"
      "vt 0.5 0.5\r\n"
      "vt 1. 1.\r\n"
      "f 5/5 4/4 6/6\r\n";
  EXPECT_EQ(ReadAll(path), expected);
}

TEST_F(TriMeshFiles, ThreeDsFileByteForByte) {
  CTriMesh m;
  MakeTriangle(m);
  // Read before writing, since the object's name carries the counter's value from before the
  // increment.
  const int32_t counter = CTriMesh::Get3dsObjectCounter();
  const fs::path path = dir / "tri.3ds";
  ASSERT_TRUE(m.Write3ds(path.c_str(), "Tri"));
  EXPECT_EQ(CTriMesh::Get3dsObjectCounter(), counter + 1);

  const std::string name = "Tri" + std::to_string(counter);
  // A chunk's length includes its own 6-byte header and everything nested in it. The mesh chunk's
  // 108 is 6 + 44 for positions + 32 for texture coordinates + 26 for faces.
  const uint32_t object = 6 + uint32_t(name.size() + 1) + 108;
  Bytes b;
  b.u16(0x4D4D).u32(6 + 10 + 6 + 10 + 10 + object);
  b.u16(0x0002).u32(10).u32(3);
  b.u16(0x3D3D).u32(6 + 10 + 10 + object);
  b.u16(0x3D3E).u32(10).u32(3);
  b.u16(0x0100).u32(10).f32(1.0f);
  b.u16(0x4000).u32(object).text(name);
  b.u16(0x4100).u32(108);
  // x 100, z 100 as Y, y 100 + 150 as Z.
  b.u16(0x4110).u32(44).u16(3);
  // Vertex (1, 2, 3) becomes (100, 300, 2 x 100 + 150 = 350).
  b.f32(100).f32(300).f32(350);
  b.f32(400).f32(600).f32(650);
  b.f32(-150).f32(200).f32(162.5f);
  b.u16(0x4140).u32(32).u16(3);
  b.f32(0.25f).f32(0.25f).f32(0.5f).f32(0.5f).f32(1).f32(1);
  // Winding reversed; edges all visible.
  b.u16(0x4120).u32(26).u16(1).u16(2).u16(1).u16(0).u16(7);
  // The smoothing chunk lies inside the face chunk, whose 26 bytes are 6 + 2 for the count + 8 for
  // one face + these 10.
  b.u16(0x4150).u32(10).u32(1);
  EXPECT_EQ(ReadAll(path), b.data);
}

TEST_F(TriMeshFiles, MirroredObjectNamesAndTheCounter) {
  CTriMesh m;
  MakeTriangle(m);
  CMemFile file;
  const int32_t counter = CTriMesh::Get3dsObjectCounter();
  ASSERT_TRUE(m.Write3dsObject(file, true, "ABCDEFGHIJKL"));
  ASSERT_TRUE(m.Write3dsObject(file, false, "M"));
  const ULONGLONG size = file.GetLength();
  std::string bytes(size, '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), UINT(size));

  // A long name is cut to ten characters, counter and all.
  Bytes first;
  first.u16(0x4000).u32(6 + 11 + 108).text("ABCDEFGHIJ");
  first.u16(0x4100).u32(108);
  first.u16(0x4110).u32(44).u16(3);
  // Mirroring negates x only. Exchanging y and z already turns the faces over once, and the
  // negation turns them back, so the winding needs no reversal here.
  first.f32(-100).f32(300).f32(350);
  first.f32(-400).f32(600).f32(650);
  first.f32(150).f32(200).f32(162.5f);
  first.u16(0x4140).u32(32).u16(3);
  first.f32(0.25f).f32(0.25f).f32(0.5f).f32(0.5f).f32(1).f32(1);
  first.u16(0x4120).u32(26).u16(1).u16(0).u16(1).u16(2).u16(7);  // mirrored keeps the order
  first.u16(0x4150).u32(10).u32(1);
  ASSERT_GE(bytes.size(), first.data.size());
  EXPECT_EQ(bytes.substr(0, first.data.size()), first.data);
  // The next object carries the next number.
  const std::string second = "M" + std::to_string(counter + 1);
  // Skips the second object's 6-byte header; the compared text includes the terminating zero.
  EXPECT_EQ(bytes.substr(first.data.size() + 6, second.size() + 1), second + std::string(1, '\0'));
  EXPECT_EQ(CTriMesh::Get3dsObjectCounter(), counter + 2);
}

TEST_F(TriMeshFiles, EmptyMeshGivesTheHeaderChunksOnly) {
  CTriMesh m;
  const int32_t counter = CTriMesh::Get3dsObjectCounter();
  const fs::path path = dir / "empty.3ds";
  ASSERT_TRUE(m.Write3ds(path.c_str(), "X"));
  Bytes b;
  // 42 is the main header's 6, the version chunk's 10 and the 26 of the edit chunk, itself 6 + 10
  // + 10. No object is written, so no number is used up.
  b.u16(0x4D4D).u32(42).u16(0x0002).u32(10).u32(3);
  b.u16(0x3D3D).u32(26).u16(0x3D3E).u32(10).u32(3).u16(0x0100).u32(10).f32(1.0f);
  EXPECT_EQ(ReadAll(path), b.data);
  EXPECT_EQ(CTriMesh::Get3dsObjectCounter(), counter);
}

// Vertices and triangles are tested on either side of the limit separately, so that neither check
// can hide the absence of the other.
TEST_F(TriMeshFiles, MeshesBeyondSixteenBitCountsAreRefusedNotCut) {
  // 16-bit counts and indices: a bigger mesh would come out with faces on
  // the wrong vertices. Nothing is written, an existing file stays.
  const struct {
    int32_t vertices, triangles;
    bool fits;
  } cases[] = {
      {65535, 3, true},
      {65536, 3, false},
      {70000, 69990, false},
      {100, 65535, true},
      {100, 65536, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.vertices << " " << c.triangles);
    CTriMesh m;
    MakeStrip(m, c.vertices, c.triangles);
    const fs::path path = dir / "big.3ds";
    // The temporary stream closes at the end of this statement, so the old content is on disk
    // before Write3ds runs.
    std::ofstream(path, std::ios::binary) << "keep";
    const int32_t counter = CTriMesh::Get3dsObjectCounter();
    testing::internal::CaptureStderr();
    const bool written = m.Write3ds(path.c_str(), "Big");
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(written, c.fits);
    EXPECT_EQ(m.Check3dsLimits().empty(), c.fits);
    CMemFile memory;
    // Runs before the counter is checked below, so that check covers a refusal by either writer.
    EXPECT_EQ(m.Write3dsObject(memory, false, "Big"), c.fits);
    if (c.fits) {
      const std::string bytes = ReadAll(path);
      ASSERT_GT(bytes.size(), 70u);
      // Vertex count in the vertex list chunk: after the 42 header bytes,
      // the object chunk's header and name, and the mesh chunk's header.
      const size_t at = 42 + 6 + ("Big" + std::to_string(counter)).size() + 1 + 6 + 6;
      // The uint8_t casts matter where char is signed: both bytes of 65535 are 0xFF and would
      // otherwise extend to -1.
      EXPECT_EQ(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8), c.vertices);
      continue;
    }
    EXPECT_EQ(ReadAll(path), "keep");
    EXPECT_EQ(memory.GetLength(), 0u);
    EXPECT_EQ(CTriMesh::Get3dsObjectCounter(), counter);
    EXPECT_NE(message.find("at most 65535"), std::string::npos) << message;
  }
}

TEST_F(TriMeshFiles, AFileThatCannotBeCreated) {
  CTriMesh m;
  MakeTriangle(m);
  // The parent directory doesn't exist, so creation fails; the writer must report that and not
  // make the directory itself.
  EXPECT_FALSE(m.Write3ds((dir / "missing" / "x.3ds").c_str(), "Tri"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(TriMeshFiles, AWriteErrorStillClosesTheOpenChunks) {
  CTriMesh m;
  MakeTriangle(m);
  // Room for the object, mesh and vertex list headers, the name, the count
  // and two floats: the third float fails.
  const size_t nameBytes = ("T" + std::to_string(CTriMesh::Get3dsObjectCounter())).size() + 1;
  const size_t mesh = 6 + nameBytes, list = mesh + 6;
  // The last 2 bytes are too few for another float. With a grow size of 0 the memory file can't
  // extend the attached buffer, so that write throws.
  std::vector<BYTE> buffer(list + 6 + 2 + 8 + 2);
  CMemFile file(buffer.data(), UINT(buffer.size()), 0);
  EXPECT_THROW(m.Write3dsObject(file, false, "T"), CFileException);
  const ULONGLONG end = file.GetPosition();
  EXPECT_EQ(end, list + 6 + 2 + 8);
  auto length = [&](size_t at) {
    return uint32_t(buffer[at]) | (uint32_t(buffer[at + 1]) << 8) | (uint32_t(buffer[at + 2]) << 16) |
           (uint32_t(buffer[at + 3]) << 24);
  };
  // Each length sits 2 bytes into its chunk, after the id, and must reach exactly to the end of
  // what was written. With a one-digit counter the chunks start at 0, 9 and 15 and the data ends
  // at 31, giving lengths 31, 22 and 16.
  EXPECT_EQ(length(2), end);
  EXPECT_EQ(length(mesh + 2), end - mesh);
  EXPECT_EQ(length(list + 2), end - list);
}
