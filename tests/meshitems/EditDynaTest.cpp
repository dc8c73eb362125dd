// The adaptive mesh item: building from triangle lists, its mesh chunk, and
// the commands that change its topology.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/ItemFactory.h"
#include "exchange/CMisc.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/SelectedMeshes.h"
#include "meshitems/TriInds.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "render/CRecentPaths.h"
#include <memory>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "../app/ChunkBytes.h"
#include "QuadTestUtil.h"
#include "tools/Cursor3D.h"

// The test file names a helper Bytes as well.
using HandBytes = Bytes;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// An item whose mesh has `n` vertices on a line-free spread and one UV point
// per vertex, built from the triangles given as vertex triples.
struct Built {
  CEditDyna item;
  // Bound to the mesh inside item, so item must stay declared first: members are initialised in
  // order of declaration.
  DynaMesh& m = *item.GetDynaMesh();
  // Vertex i goes to (i % 3, i / 3, i * i * 0.01), so vertex 4 is at (1, 1, 0.16). A nanVertex of
  // -1 matches no index and leaves the positions finite.
  void Build(int n, const std::vector<int32_t>& tris, int nanVertex = -1) {
    m.SetCounts(n, 0, 0);
    m.m_UVPoints.SetSize(n);
    for (int i = 0; i < n; ++i) {
      DynaVertex& v = m.V(i);
      // Clears each field and the padding first, so that the mesh chunk written later holds no
      // leftover memory.
      std::memset(static_cast<void*>(&v), 0, sizeof v);
      v.pos = CVec3(float(i % 3), float(i / 3), float(i * i) * 0.01f);
      if (i == nanVertex) v.pos.y = kNaN;
      // No half-edge yet; BuildFromTriangles links the vertices it keeps.
      v.he = -1;
      m.m_UVPoints[i] = QUVPoint{0.1f * i, 0.2f * i, i, 0};
    }
    // The identity list makes UV point i belong to vertex i, so one index triple serves for both
    // the corners and their UV points.
    std::vector<int32_t> ident(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) ident[size_t(i)] = i;
    TriIndsBuf source(tris.data(), ident.data(), int32_t(tris.size() / 3));
    item.BuildFromTriangles(source);
  }
  // Boundary half-edges must form closed loops through their next links.
  int BoundaryLoopLength(int32_t start) {
    int n = 0;
    int32_t h = start;
    do {
      EXPECT_EQ(m.H(h).tri, -1);
      // The twin runs the opposite way, so its origin is the point where h ends, and the next link
      // has to start there.
      EXPECT_EQ(m.H(m.H(h).next).origin, m.H(m.H(h).twin).origin);
      h = m.H(h).next;
      ++n;
    } while (h != start && n < 100);
    // A chain that never gets back to its start stops at 100 steps, so a broken mesh fails the
    // caller's length check instead of hanging the test.
    return n;
  }
};

struct BuildCase {
  const char* name;
  int vertices;
  std::vector<int32_t> tris;
  // The vertex whose y becomes NaN, or -1 for none.
  int nanVertex;
  int triangles;
  // Three for each kept triangle plus one for each outline edge: 3 + 3 = 6 for a single triangle,
  // 6 + 4 = 10 for two that share an edge, and 6 + 6 = 12 for two that share just a vertex.
  int halfEdges;
  // Vertices that no kept triangle uses are removed, so dropping the third triangle of an edge
  // turns 5 into 4.
  int keptVertices;
};

class BuildFromTriangles : public ::testing::TestWithParam<BuildCase> {};

TEST_P(BuildFromTriangles, KeepsTheManifoldTrianglesAndDropsTheRest) {
  const BuildCase& c = GetParam();
  Built b;
  b.Build(c.vertices, c.tris, c.nanVertex);
  EXPECT_EQ(b.m.FaceCount(), c.triangles);
  EXPECT_EQ(b.m.HalfEdgeCount(), c.halfEdges);
  EXPECT_EQ(b.m.VertexCount(), c.keptVertices);
  for (int32_t h = 0; h < b.m.HalfEdgeCount(); ++h) {
    const DynaHalfEdge& e = b.m.H(h);
    // Fatal checks, because the lines that follow use these values as indices into the mesh.
    ASSERT_TRUE(b.m.ValidHE(e.twin));
    EXPECT_EQ(b.m.H(e.twin).twin, h);
    ASSERT_TRUE(b.m.ValidHE(e.next));
    ASSERT_TRUE(b.m.ValidVertex(e.origin));
    // Outline half-edges have tri -1 and form loops of other lengths, so the three-step cycle is
    // demanded of triangle half-edges alone.
    if (e.tri >= 0) EXPECT_EQ(b.m.H(b.m.H(b.m.H(h).next).next).next, h);
  }
  for (int32_t v = 0; v < b.m.VertexCount(); ++v) {
    ASSERT_TRUE(b.m.ValidHE(b.m.V(v).he));
    EXPECT_EQ(b.m.H(b.m.V(v).he).origin, v);
    // A vertex must name a half-edge that leaves it and lies in a triangle, even where outline
    // half-edges leave it too.
    EXPECT_GE(b.m.H(b.m.V(v).he).tri, 0);
  }
}

// An edge takes one triangle in each direction, and the earlier triangle wins. In the
// opposite-winding row both triangles run from 0 to 1, so the second is dropped. In the two
// third-on-an-edge rows, 0 to 1 and 1 to 0 are already taken, so the last triangle finds no place
// whichever way it winds.
INSTANTIATE_TEST_SUITE_P(
    Lists, BuildFromTriangles,
    ::testing::Values(BuildCase{"Single", 3, {0, 1, 2}, -1, 1, 6, 3},
                      BuildCase{"TwoSharingAnEdge", 4, {0, 1, 2, 0, 2, 3}, -1, 2, 10, 4},
                      BuildCase{"OppositeWindingDropped", 4, {0, 1, 2, 0, 1, 3}, -1, 1, 6, 3},
                      BuildCase{"RepeatedVertexDropped", 3, {0, 0, 1}, -1, 0, 0, 0},
                      BuildCase{"ThirdOnAnEdgeDropped", 5, {0, 1, 2, 1, 0, 3, 0, 1, 4}, -1, 2, 10, 4},
                      BuildCase{"ThirdOnAnEdgeOtherWindingDropped", 5, {0, 1, 2, 1, 0, 3, 1, 0, 4}, -1, 2, 10, 4},
                      BuildCase{"NaNCornerDropped", 4, {0, 1, 2, 0, 2, 3}, 3, 1, 6, 3},
                      BuildCase{"IndexOutsideTheMeshDropped", 3, {0, 1, 2, 0, 2, 7}, -1, 1, 6, 3},
                      // Two fans meeting in vertex 0 only.
                      BuildCase{"PinchedVertex", 5, {0, 1, 2, 0, 3, 4}, -1, 2, 12, 5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BuildFromTrianglesLoops, OutlineOfTwoTrianglesIsOneLoopOfFour) {
  Built b;
  b.Build(4, {0, 1, 2, 0, 2, 3});
  int32_t start = -1;
  for (int32_t h = 0; h < b.m.HalfEdgeCount(); ++h)
    if (b.m.H(h).tri == -1) start = h;
  // A mesh without outline half-edges would leave start at -1, which must not be used as an index.
  ASSERT_GE(start, 0);
  EXPECT_EQ(b.BoundaryLoopLength(start), 4);
  // The single triangle's loop runs the other way round.
  Built one;
  one.Build(3, {0, 1, 2});
  // Half-edges come in twin pairs: 0, 2, 4 belong to the triangle and 1, 3, 5 to its outline. The
  // triangle runs 0, 2, 4 and its outline 1, 5, 3.
  EXPECT_EQ(one.BoundaryLoopLength(1), 3);
  EXPECT_EQ(one.m.H(1).next, 5);
  EXPECT_EQ(one.m.H(3).next, 1);
  EXPECT_EQ(one.m.H(5).next, 3);
}

TEST(TriIndsQuad, SplitsQuadsAlongTheFirstDiagonal) {
  CEditQuad quad;
  QuadMesh& q = *quad.GetQuadMesh();
  for (int i = 0; i < 7; ++i) q.AddPoint(CVec3(float(i), 0, 0));
  q.m_Faces.SetSize(2);
  // UV indices are the vertex indices plus 10, so a mix-up of the two shows in the result.
  q.m_Faces[0].SetQuad(0, 1, 2, 3, 10, 11, 12, 13);
  q.m_Faces[1].SetTriangle(4, 5, 6, 14, 15, 16);
  TriIndsQuad source(&q);
  // Counted in triangles, not faces: the quad gives two and the triangle one. Triangle 2 therefore
  // comes from face 1, and the source has to map one number to the other.
  ASSERT_EQ(source.GetCount(), 3);
  const int32_t want[3][6] = {{0, 1, 2, 10, 11, 12}, {0, 2, 3, 10, 12, 13}, {4, 5, 6, 14, 15, 16}};
  for (int t = 0; t < 3; ++t) {
    int32_t got[6];
    source.GetTriangle(t, got[0], got[1], got[2], got[3], got[4], got[5]);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(got[k], want[t][k]) << t << "," << k;
  }
}

// ---- the mesh chunk ----

void PutU32(std::vector<BYTE>& b, uint32_t v) {
  // Lowest byte first, whatever the byte order of the machine.
  for (int i = 0; i < 4; ++i) b.push_back(BYTE(v >> (8 * i)));
}
void PutF32(std::vector<BYTE>& b, float f) {
  uint32_t v;
  // Copies the bit pattern; a plain conversion would turn 1.0 into the integer 1.
  std::memcpy(&v, &f, 4);
  PutU32(b, v);
}

// The chunk of the single triangle (0, 1, 2) as Build makes it, item flags 0x40.
std::vector<BYTE> GoldenTriangleChunk() {
  std::vector<BYTE> b;
  PutU32(b, 0x3D010008);
  PutU32(b, 1);
  // Size of the chunk with its 16-byte header: 16 + 4 for the flags + 4 + 3 * 20 for the vertices
  // + 4 + 16 for the triangle + 4 + 6 * 16 for the half-edges = 204. The next word is the offset
  // at which child chunks would start; with no children it equals the size.
  PutU32(b, 204);
  PutU32(b, 204);
  PutU32(b, 0x40);
  PutU32(b, 3);
  // The positions Build computes, with z = i * i * 0.01.
  const float pos[3][3] = {{0, 0, 0}, {1, 0, 0.01f}, {2, 0, 0.04f}};
  const int32_t vertexHe[3] = {0, 2, 4};
  for (int i = 0; i < 3; ++i) {
    for (float f : pos[i]) PutF32(b, f);
    PutF32(b, 0);
    PutU32(b, uint32_t(vertexHe[i]));
  }
  PutU32(b, 1);
  // The triangle's first half-edge, then the UV points of its three corners.
  for (uint32_t x : {0u, 0u, 1u, 2u}) PutU32(b, x);
  PutU32(b, 6);
  // origin, triangle, next, twin
  const int32_t he[6][4] = {{0, 0, 2, 1}, {1, -1, 5, 0}, {1, 0, 4, 3}, {2, -1, 1, 2}, {2, 0, 0, 5}, {0, -1, 3, 4}};
  for (const auto& r : he)
    for (int32_t x : r) PutU32(b, uint32_t(x));
  return b;
}

std::vector<BYTE> Bytes(CMemFile& f) {
  std::vector<BYTE> out(size_t(f.GetLength()));
  // Writing leaves the position at the end, where a read would return nothing.
  f.SeekToBegin();
  f.Read(out.data(), UINT(out.size()));
  return out;
}

TEST(DynaChunk, WritesTheDocumentedBytes) {
  Built b;
  b.Build(3, {0, 1, 2});
  // The flags are part of the chunk and must match those in the golden bytes.
  b.item.flags = 0x40;
  CMemFile file;
  DynaChunker(&b.item).WriteChunk(&file);
  EXPECT_EQ(Bytes(file), GoldenTriangleChunk());
}

// The UV points travel in the chunk before the mesh chunk: the reader has them.
void GiveUVPoints(DynaMesh& m, int n) {
  m.m_UVPoints.SetSize(n);
  for (int i = 0; i < n; ++i) m.m_UVPoints[i] = QUVPoint{0, 0, i, 0};
}

TEST(DynaChunk, ReadsTheDocumentedBytesBackIntoTheSameMesh) {
  std::vector<BYTE> golden = GoldenTriangleChunk();
  CMemFile file(golden.data(), UINT(golden.size()));
  CEditDyna item;
  // The triangles name UV points 0 to 2, so these must exist before the chunk is read, or it would
  // be refused.
  GiveUVPoints(*item.GetDynaMesh(), 3);
  DynaChunker(&item).ReadChunk(&file);
  const DynaMesh& m = *item.GetDynaMesh();
  EXPECT_EQ(item.flags, 0x40u);
  ASSERT_EQ(m.VertexCount(), 3);
  ASSERT_EQ(m.FaceCount(), 1);
  ASSERT_EQ(m.HalfEdgeCount(), 6);
  EXPECT_FLOAT_EQ(m.V(2).pos.x, 2.0f);
  EXPECT_FLOAT_EQ(m.V(2).pos.z, 0.04f);
  EXPECT_EQ(m.V(1).he, 2);
  EXPECT_EQ(m.T(0).uv[2], 2);
  EXPECT_EQ(m.H(3).tri, -1);
  EXPECT_EQ(m.H(5).next, 3);
  // Written again, the mesh gives the same bytes.
  CMemFile again;
  DynaChunker(&item).WriteChunk(&again);
  EXPECT_EQ(Bytes(again), golden);
}

TEST(DynaChunk, EmptyMeshIsThreeZeroCountsAfterTheFlags) {
  CEditDyna item;
  item.flags = 0;
  CMemFile file;
  DynaChunker(&item).WriteChunk(&file);
  std::vector<BYTE> want;
  // 32 is the 16-byte header plus four words: the flags and the counts of vertices, triangles and
  // half-edges.
  for (uint32_t x : {0x3D010008u, 1u, 32u, 32u, 0u, 0u, 0u, 0u}) PutU32(want, x);
  EXPECT_EQ(Bytes(file), want);
  CMemFile in(want.data(), UINT(want.size()));
  CEditDyna back;
  DynaChunker(&back).ReadChunk(&in);
  EXPECT_EQ(back.GetDynaMesh()->VertexCount(), 0);
  EXPECT_EQ(back.GetDynaMesh()->FaceCount(), 0);
}

// One 32-bit word of the golden chunk to overwrite, so that each case breaks a single link or
// count and leaves the rest intact.
struct Damage {
  const char* name;
  size_t offset;  // byte offset in the golden chunk
  uint32_t value;
};

class DamagedDynaChunk : public ::testing::TestWithParam<Damage> {};

// Some cases use indices that are in range but inconsistent. A twin of 2 for half-edge 0 exists,
// yet half-edge 2 names 3 as its own twin. Setting the next link of half-edge 4 to 2 makes the
// path 0, 2, 4, 2, which never returns to 0. Range checks alone would let both through.
TEST_P(DamagedDynaChunk, IsRefusedBeforeTheMeshIsWalked) {
  std::vector<BYTE> bytes = GoldenTriangleChunk();
  const Damage& d = GetParam();
  for (int i = 0; i < 4; ++i) bytes[d.offset + i] = BYTE(d.value >> (8 * i));
  CMemFile file(bytes.data(), UINT(bytes.size()));
  CEditDyna item;
  GiveUVPoints(*item.GetDynaMesh(), 3);
  EXPECT_THROW(DynaChunker(&item).ReadChunk(&file), CArchiveException);
  // A refused chunk must also leave no partly filled triangles or half-edges behind.
  EXPECT_EQ(item.GetDynaMesh()->FaceCount(), 0);
  EXPECT_EQ(item.GetDynaMesh()->HalfEdgeCount(), 0);
}

// Offsets: body at 16; vertices at 24 (20 bytes each, half-edge at +16);
// triangle count at 84, triangle at 88; half-edge count at 104, half-edges at 108.
INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedDynaChunk,
    ::testing::Values(Damage{"VertexHalfEdgeBeyondCount", 24 + 16, 6}, Damage{"VertexHalfEdgeNegative", 44 + 16, 0xFFFFFFFF},
                      Damage{"TriangleHalfEdge", 88, 99}, Damage{"TriangleUVPoint", 92 + 4, 3},
                      Damage{"TriangleUVNegative", 92, 0x80000000}, Damage{"HalfEdgeOrigin", 108, 3},
                      Damage{"HalfEdgeTriangle", 108 + 16 + 4, 1}, Damage{"HalfEdgeNext", 108 + 8, 6},
                      Damage{"HalfEdgeTwin", 108 + 12, 7}, Damage{"HalfEdgeTwinNotMutual", 108 + 12, 2},
                      Damage{"VertexCountBeyondBody", 20, 1000000}, Damage{"HalfEdgeCountBeyondBody", 104, 7},
                      Damage{"TriangleNotAThreeCycle", 108 + 4 * 16 + 8, 2},
                      Damage{"VertexHalfEdgeLeavesAnotherVertex", 44 + 16, 0},
                      Damage{"BoundaryLeadsIntoATriangle", 108 + 16 + 8, 2},
                      Damage{"BoundaryHalfEdgeClaimsTheTriangle", 108 + 16 + 4, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DynaChunk, UVPointNamingAMissingVertexIsRefused) {
  std::vector<BYTE> golden = GoldenTriangleChunk();
  CMemFile file(golden.data(), UINT(golden.size()));
  CEditDyna item;
  GiveUVPoints(*item.GetDynaMesh(), 3);
  // Three vertices allow the indices 0 to 2, so 3 is the first one out of range.
  item.GetDynaMesh()->m_UVPoints[1].vertex = 3;
  EXPECT_THROW(DynaChunker(&item).ReadChunk(&file), CArchiveException);
}

// Unlike a broken link, a bad coordinate does not cost the user the file: it is repaired from the
// adjoining vertices and a message is given.
TEST(DynaChunk, ACoordinateThatIsNotANumberIsReplacedAndTheFileKept) {
  std::vector<BYTE> bytes = GoldenTriangleChunk();
  const uint32_t nan = 0x7FC00000u, inf = 0x7F800000u;
  // Vertex data starts at byte 24, after the header, the flags and the vertex count; x is at +0
  // and z at +8.
  for (int i = 0; i < 4; ++i) bytes[24 + i] = BYTE(nan >> (8 * i));      // vertex 0's x
  for (int i = 0; i < 4; ++i) bytes[24 + 8 + i] = BYTE(inf >> (8 * i));  // and its z
  CMemFile file(bytes.data(), UINT(bytes.size()));
  CEditDyna item;
  GiveUVPoints(*item.GetDynaMesh(), 3);
  ::testing::internal::CaptureStderr();
  DynaChunker(&item).ReadChunk(&file);
  const std::string said = ::testing::internal::GetCapturedStderr();
  const DynaMesh& m = *item.GetDynaMesh();
  ASSERT_EQ(m.FaceCount(), 1);
  // The neighbours' mean of each bad coordinate; the good one stays.
  EXPECT_FLOAT_EQ(m.V(0).pos.x, 1.5f);
  EXPECT_FLOAT_EQ(m.V(0).pos.y, 0.0f);
  // The neighbours are vertices 1 and 2: (0.01 + 0.04) / 2 = 0.025 here, and (1 + 2) / 2 = 1.5 for
  // x above.
  EXPECT_FLOAT_EQ(m.V(0).pos.z, 0.025f);
  EXPECT_NE(said.find("not a number"), std::string::npos) << said;
}

// ---- model files through the scene ----

class DynaModelFiles : public QuadSceneFixture {
 protected:
  void SetUp() override {
    QuadSceneFixture::SetUp();
    // The scene can create the item while reading a file only after its class is registered.
    CEditDyna::RegisterItemClass();
  }
  // A 2 x 2 grid of squares as the item's mesh; the centre vertex sits at
  // z = 77.25, a value found nowhere else in the file.
  CEditDyna* GridItem() {
    auto* item = new CEditDyna();
    std::vector<MeshRenderVertex> v;
    for (int j = 0; j <= 2; ++j)
      for (int i = 0; i <= 2; ++i) {
        MeshRenderVertex r{};
        r.pos = CVec3(float(i), float(j), i == 1 && j == 1 ? 77.25f : 0.0f);
        r.u = 0.5f * i, r.v = 0.5f * j;
        r.colour = 0xFFFFFFFFu;
        v.push_back(r);
      }
    std::vector<uint32_t> idx;
    for (uint32_t j = 0; j < 2; ++j)
      for (uint32_t i = 0; i < 2; ++i) {
        // The lower left corner of a square in rows of three vertices. For a = 0 the triangles are
        // 0, 1, 4 and 0, 4, 3; four squares give eight triangles.
        const uint32_t a = j * 3 + i;
        for (uint32_t x : {a, a + 1, a + 4, a, a + 4, a + 3}) idx.push_back(x);
      }
    item->SetMeshData(idx.data(), v.data(), int(v.size()), int(idx.size() / 3), false);
    return item;
  }
  std::vector<uint8_t> SceneBytes() {
    CMemFile out;
    scene.WriteChunk(&out);
    return FileBytes(out);
  }
  // Opens the bytes as a model file; answers whether the scene took it and
  // what it told the user.
  bool Open(const std::vector<uint8_t>& bytes, std::string& said) {
    // The process id keeps test programs that run at the same time from overwriting each other's
    // file.
    const std::string path = ::testing::TempDir() + "dyna_model_" + std::to_string(getpid()) + ".vrl";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_TRUE(f);
    if (!f) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ::testing::internal::CaptureStderr();
    const bool opened = scene.OpenFile(path, true);
    said = ::testing::internal::GetCapturedStderr();
    std::remove(path.c_str());
    return opened;
  }
  static uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
    // shifted by 24 does not fit a signed int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
  }
  static void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  }
};

TEST_F(DynaModelFiles, AModelWithACoordinateThatIsNotANumberOpensWithAWarning) {
  Add(GridItem());
  std::vector<uint8_t> bytes = SceneBytes();
  const float z = 77.25f;
  uint8_t pattern[4];
  std::memcpy(pattern, &z, 4);
  auto at = std::search(bytes.begin(), bytes.end(), pattern, pattern + 4);
  ASSERT_NE(at, bytes.end());
  // The pattern must occur exactly once, or the patch could hit some other value than the centre's
  // z.
  ASSERT_EQ(std::search(at + 1, bytes.end(), pattern, pattern + 4), bytes.end());
  Put32(bytes, size_t(at - bytes.begin()), 0x7FC00000u);
  std::string said;
  ASSERT_TRUE(Open(bytes, said)) << said;
  EXPECT_NE(said.find("not a number"), std::string::npos) << said;
  ASSERT_EQ(scene.items.size(), 1u);
  CEditDyna* back = scene.items[0]->AsDyna();
  ASSERT_TRUE(back);
  const DynaMesh& m = *back->GetDynaMesh();
  ASSERT_EQ(m.FaceCount(), 8);
  // The centre keeps x and y and takes its flat neighbours' z.
  int centres = 0;
  for (int32_t i = 0; i < m.VertexCount(); ++i) {
    const CVec3& p = m.V(i).pos;
    ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << i;
    // The centre is recognised by x and y, which the damage did not touch.
    if (p.x == 1.0f && p.y == 1.0f) {
      ++centres;
      EXPECT_EQ(p.z, 0.0f);
    }
  }
  EXPECT_EQ(centres, 1);
}

TEST_F(DynaModelFiles, AUVChunkAfterTheMeshThatNoLongerFitsItIsRefused) {
  CEditDyna* kept = Add(GridItem());
  std::vector<uint8_t> bytes = SceneBytes();
  // Find the item among the root's children and give it one more child
  // after its mesh: a UV-point store of one point.
  size_t item = 0;
  // Walks the root's children: the word at 12 is the offset of the first child and the word at 8 a
  // chunk's size, by which each step advances. The loop stops once a whole 16-byte header no
  // longer fits.
  for (size_t at = Le32(bytes, 12); at + 16 <= Le32(bytes, 8); at += Le32(bytes, at + 8))
    if (Le32(bytes, at) == CEditDyna::kChunkId) item = at;
  // Offset 0 is the root itself, so 0 can stand for not found.
  ASSERT_GT(item, 0u);
  // One UV point of vertex 0. Read after the mesh, it would leave a single point for triangles
  // that name nine.
  const HandBytes uv = HandBytes::Chunk(0x3D01000C, 1, HandBytes().u32(1).f32(0).f32(0).u32(0));
  const size_t end = item + Le32(bytes, item + 8);
  bytes.insert(bytes.begin() + std::ptrdiff_t(end), uv.b.begin(), uv.b.end());
  // The new child lies inside both the item and the root, so both sizes grow by its length;
  // otherwise a reader would find the nesting broken for a different reason than the one tested.
  Put32(bytes, item + 8, Le32(bytes, item + 8) + uint32_t(uv.b.size()));
  Put32(bytes, 8, Le32(bytes, 8) + uint32_t(uv.b.size()));
  std::string said;
  EXPECT_FALSE(Open(bytes, said));
  EXPECT_NE(said.find("Could not open the model file"), std::string::npos) << said;
  ASSERT_EQ(scene.items.size(), 1u);
  // A failed open must leave the scene as it was, down to the same item object.
  EXPECT_EQ(scene.items[0], kept);
}

// ---- the item ----

MeshRenderVertex RV(float x, float y, float z, float u, float v, DWORD colour = 0xFF102030, float mask = 0.7f) {
  MeshRenderVertex r{};
  r.pos = CVec3(x, y, z);
  r.u = u;
  r.v = v;
  r.colour = colour;
  // The default mask is not zero, so that a test can see SetMeshData clear it.
  r.mask = mask;
  return r;
}

TEST(EditDyna, SetMeshDataWeldsByPositionAndClearsTheMask) {
  CEditDyna item;
  // Two triangles over four render vertices; two of them share a position
  // but not their UV coordinates.
  const MeshRenderVertex v[5] = {RV(0, 0, 0, 0, 0), RV(1, 0, 0, 1, 0), RV(1, 1, 0, 1, 1), RV(0, 1, 0, 0, 1),
                                 RV(0, 0, 0, 0.5f, 0.5f)};
  const uint32_t idx[6] = {0, 1, 2, 4, 2, 3};
  item.SetMeshData(idx, v, 5, 2, false);
  const DynaMesh& m = *item.GetDynaMesh();
  EXPECT_EQ(m.VertexCount(), 4);
  EXPECT_EQ(m.m_UVPoints.count, 5);
  // Render vertices 0 and 4 share a position: they weld into one vertex but keep their own UV
  // points, hence 4 vertices and 5 UV points.
  EXPECT_EQ(m.FaceCount(), 2);
  EXPECT_EQ(m.m_UVPoints[0].vertex, m.m_UVPoints[4].vertex);
  for (int32_t i = 0; i < m.VertexCount(); ++i) EXPECT_EQ(m.V(i).mask, 0.0f);
  EXPECT_EQ(m.m_Colours[0], 0xFF102030u);
}

TEST(EditDyna, SetMeshDataDropsFacesWithIndicesOutsideTheList) {
  CEditDyna item;
  const MeshRenderVertex v[3] = {RV(0, 0, 0, 0, 0), RV(1, 0, 0, 1, 0), RV(1, 1, 0, 1, 1)};
  // Taken as a signed 32-bit number the last index is -16, so a signed test against the upper
  // bound alone would let it through.
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 0xFFFFFFF0u};
  item.SetMeshData(idx, v, 3, 2, false);
  EXPECT_EQ(item.GetDynaMesh()->FaceCount(), 1);
}

TEST(EditDyna, ConvertsToAQuadMeshOfTriangleFaces) {
  CEditDyna item;
  const MeshRenderVertex v[4] = {RV(0, 0, 0, 0, 0), RV(1, 0, 0, 1, 0), RV(1, 1, 0, 1, 1), RV(0, 1, 0, 0, 1)};
  const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
  item.SetMeshData(idx, v, 4, 2, false);
  std::unique_ptr<CEditItem> out(item.ConvertToQuadMesh());
  ASSERT_TRUE(out && out->AsQuad());
  QuadMesh& q = *out->AsQuad()->GetQuadMesh();
  EXPECT_EQ(q.m_Points.GetSize(), 4);
  ASSERT_EQ(q.m_Faces.GetSize(), 2);
  // A quad face holds a triangle by repeating its third corner in the fourth slot.
  for (int f = 0; f < 2; ++f) EXPECT_EQ(q.m_Faces[f].v[3], q.m_Faces[f].v[2]);
}

TEST(EditDyna, RenderBuffersHoldOneVertexPerUVPointAndTheTrianglesUVPoints) {
  CEditDyna item;
  const MeshRenderVertex v[5] = {RV(0, 0, 0, 0, 0), RV(1, 0, 0, 1, 0), RV(1, 1, 0, 1, 1), RV(0, 1, 0, 0, 1),
                                 RV(0, 0, 0, 0.5f, 0.5f)};
  const uint32_t idx[6] = {0, 1, 2, 4, 2, 3};
  item.SetMeshData(idx, v, 5, 2, false);
  // A count other than zero, so that the check after drawing shows DrawOverlay resetting it.
  item.m_DabCount = 5;
  item.DrawOverlay(&item);
  EXPECT_EQ(item.m_DabCount, 0);
  ASSERT_EQ(item.RenderVertices().size(), 5u);
  // The indices name UV points, not welded vertices: the second triangle starts at 4 although its
  // corner is the same vertex as 0.
  EXPECT_EQ(item.RenderIndices(), (std::vector<uint32_t>{0, 1, 2, 4, 2, 3}));
  EXPECT_FLOAT_EQ(item.RenderVertices()[4].u, 0.5f);
  EXPECT_EQ(item.RenderVertices()[4].pos, item.RenderVertices()[0].pos);
  EXPECT_EQ(item.GetTriangleCount(), 2);
  EXPECT_EQ(item.GetVertexCount(), 5);
}

TEST(EditDyna, CloneCarriesTheMeshAndConversionToAdaptiveCopies) {
  CEditDyna item;
  const MeshRenderVertex v[3] = {RV(0, 0, 0, 0, 0), RV(1, 0, 0, 1, 0), RV(1, 1, 0, 1, 1)};
  const uint32_t idx[3] = {0, 1, 2};
  item.SetMeshData(idx, v, 3, 1, false);
  std::unique_ptr<CEditItem> copies[2] = {std::unique_ptr<CEditItem>(item.Clone()),
                                          std::unique_ptr<CEditItem>(item.ConvertToDynaMesh())};
  for (const auto& copy : copies) {
    ASSERT_TRUE(copy && copy->AsDyna());
    const DynaMesh& m = *copy->AsDyna()->GetDynaMesh();
    // The copy must have a mesh of its own, or sculpting one item would change the other.
    EXPECT_NE(&m, item.GetDynaMesh());
    EXPECT_EQ(m.FaceCount(), 1);
    EXPECT_EQ(m.HalfEdgeCount(), 6);
    EXPECT_EQ(m.V(2).pos, CVec3(1, 1, 0));
  }
}

TEST(EditDyna, AnswersAndTypeNameFollowTheMask) {
  CEditDyna item;
  EXPECT_EQ(item.ChunkId(), 0xED17000Du);
  EXPECT_EQ(item.GetClassTag(), "DYNAMESH");
  EXPECT_EQ(item.GetIconIndex(), 70);
  EXPECT_EQ(item.AsDyna(), &item);
  EXPECT_EQ(item.GetTypeName(), "Mesh");
  // The type name is worked out from this flag on each call, so setting the flag directly is
  // enough.
  item.GetDynaMesh()->m_MaskActive = 1;
  EXPECT_EQ(item.GetTypeName(), "Masked Mesh");
}

TEST(EditDyna, FactoryMakesItAndTheSceneWalksTheOtherSelectedMeshes) {
  CEditDyna::RegisterItemClass();
  std::unique_ptr<CEditItem> made(CreateSceneItem(kItemDyna));
  ASSERT_TRUE(made && made->AsDyna());
  CScene scene;
  auto* first = new CEditDyna();
  auto* second = new CEditDyna();
  auto* unselected = new CEditDyna();
  auto* third = new CEditDyna();
  for (CEditItem* item : {static_cast<CEditItem*>(first), static_cast<CEditItem*>(second),
                          static_cast<CEditItem*>(unselected), static_cast<CEditItem*>(third)})
    scene.AppendItem(item);
  scene.selection.Add(second);
  scene.selection.Add(third);
  scene.selection.Add(first);  // the active item, the one being cut
  // The active item is the one selected last. It and the unselected item are left out, and the
  // rest come in scene order.
  EXPECT_EQ(OtherSelectedMeshes(), (std::vector<PureMesh*>{second->GetPureMesh(), third->GetPureMesh()}));
  // The order of selection does not matter, only which item is active.
  scene.selection.Add(third);
  // Selecting third again makes it active without listing it twice. The result starts with first,
  // although second was selected earlier.
  EXPECT_EQ(OtherSelectedMeshes(), (std::vector<PureMesh*>{first->GetPureMesh(), second->GetPureMesh()}));
  // The registration is shared by the whole program, so the test takes it back.
  RegisterItemClass(kItemDyna, nullptr);
}

TEST(EditDynaCommands, DivideOnAnEmptyMeshDoesNothing) {
  GetWarpCursor()->size = 0.5f;
  CEditDyna item;
  item.OnMessage("Divide", "");
  EXPECT_EQ(item.GetDynaMesh()->VertexCount(), 0);
  GetWarpCursor()->size = 0.5f;
}

TEST(EditDynaCommands, TextureSliceWithoutItsImageTellsTheUserAndLeavesTheMesh) {
  CEditDyna item;
  const MeshRenderVertex v[3] = {RV(0, 0, 0, 0, 0), RV(1, 0, 0, 1, 0), RV(1, 1, 0, 1, 1)};
  const uint32_t idx[3] = {0, 1, 2};
  item.SetMeshData(idx, v, 3, 1, false);
  // The folder does not exist, so loading the image has to fail on whatever machine runs the test.
  CRecentPaths::SetPath(8, "/nonexistent/folder/2D.BMP");
  testing::internal::CaptureStderr();
  item.OnMessage("Slice", "Texture");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("slice image"), std::string::npos) << said;
  // The failure has to be noticed before cutting starts, so that the triangle survives whole.
  EXPECT_EQ(item.GetDynaMesh()->FaceCount(), 1);
  CRecentPaths::SetPath(8, "");
}

}  // namespace
