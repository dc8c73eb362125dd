// The chunks of the polygon mesh item, byte for byte: the mesh chunk, the
// colour and UV-point chunks before it, the older layout in the item's own
// body, and damaged input refused by the model reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

#include "../app/ChunkBytes.h"
#include "QuadTestUtil.h"
#include "app/ItemFactory.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"

namespace {

struct Child {
  uint32_t id;
  std::vector<uint8_t> body;  // after the 16-byte header
};

uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// The direct children of the chunk at the start of the bytes.
std::vector<Child> Children(const std::vector<uint8_t>& b) {
  std::vector<Child> out;
  const uint32_t total = Le32(b, 8);
  for (size_t at = Le32(b, 12); at + 16 <= total;) {
    const uint32_t size = Le32(b, at + 8), firstChild = Le32(b, at + 12);
    out.push_back({Le32(b, at), std::vector<uint8_t>(b.begin() + at + 16, b.begin() + at + firstChild)});
    at += size;
  }
  return out;
}

std::vector<uint8_t> Written(CChunker& chunk) {
  CMemFile file;
  chunk.WriteChunk(&file);
  return FileBytes(file);
}

// A chunk with a body and children, sizes filled in.
Bytes ChunkWithChildren(uint32_t id, const Bytes& body, std::initializer_list<Bytes> children) {
  Bytes c;
  uint32_t size = 16 + static_cast<uint32_t>(body.b.size());
  for (const Bytes& k : children) size += static_cast<uint32_t>(k.b.size());
  c.u32(id).u32(1).u32(size).u32(16 + static_cast<uint32_t>(body.b.size()));
  c.b.insert(c.b.end(), body.b.begin(), body.b.end());
  for (const Bytes& k : children) c.b.insert(c.b.end(), k.b.begin(), k.b.end());
  return c;
}

class QuadChunks : public QuadSceneFixture {
 protected:
  // Two triangles over four points; one UV point per point.
  CEditQuad* Sample() {
    CEditQuad* q = NewQuad({CVec3(1, 2, 3), CVec3(4, 5, 6), CVec3(-1, 0.5f, 0), CVec3(0, 0, 0)}, {{0, 1, 2}, {0, 2, 3}});
    QuadMesh& m = *q->GetQuadMesh();
    m.m_Points[1].mask = 0.75f;
    m.m_Colours.SetSize(4);
    for (int i = 0; i < 4; ++i) m.m_Colours[i] = 0xFF000000u + 0x010203u * static_cast<DWORD>(i);
    q->flags = 0x200;
    return q;
  }
};

TEST_F(QuadChunks, ColoursUVPointsAndMeshFollowTheItemBaseChildrenByteForByte) {
  std::unique_ptr<CEditQuad> q(Sample());
  const std::vector<Child> kids = Children(Written(*q));
  ASSERT_GE(kids.size(), 3u);
  const size_t n = kids.size();
  EXPECT_EQ(kids[n - 3].id, 0x3D01000Au);
  EXPECT_EQ(kids[n - 2].id, 0x3D01000Cu);
  EXPECT_EQ(kids[n - 1].id, 0x3D010009u);
  // The item base's three kinds come first.
  for (size_t i = 0; i + 3 < n; ++i)
    EXPECT_TRUE(kids[i].id == 0x45010002u || kids[i].id == 0x3D010002u || kids[i].id == 0x45010001u) << i;

  Bytes colours;
  colours.u32(4).u32(0xFF000000).u32(0xFF010203).u32(0xFF020406).u32(0xFF030609);
  EXPECT_EQ(kids[n - 3].body, colours.b);

  Bytes uvs;
  uvs.u32(4);
  uvs.f32(1).f32(2).u32(0).f32(4).f32(5).u32(1).f32(-1).f32(0.5f).u32(2).f32(0).f32(0).u32(3);
  EXPECT_EQ(kids[n - 2].body, uvs.b);

  Bytes mesh;
  mesh.u32(0x200).u32(4);
  mesh.f32(1).f32(2).f32(3).f32(0);
  mesh.f32(4).f32(5).f32(6).f32(0.75f);
  mesh.f32(-1).f32(0.5f).f32(0).f32(0);
  mesh.f32(0).f32(0).f32(0).f32(0);
  mesh.u32(2);
  mesh.u32(0).u32(1).u32(2).u32(2).u32(0).u32(1).u32(2).u32(2);
  mesh.u32(0).u32(2).u32(3).u32(3).u32(0).u32(2).u32(3).u32(3);
  mesh.u32(0);  // the UV points are in their own chunk
  EXPECT_EQ(kids[n - 1].body, mesh.b);
}

TEST_F(QuadChunks, AnEmptyMeshWritesTheFlagWordAndThreeZeroCounts) {
  CEditQuad q;
  q.flags = 7;
  const std::vector<Child> kids = Children(Written(q));
  Bytes mesh;
  mesh.u32(7).u32(0).u32(0).u32(0);
  EXPECT_EQ(kids.back().body, mesh.b);
  Bytes zero;
  zero.u32(0);
  EXPECT_EQ(kids[kids.size() - 2].body, zero.b);
  EXPECT_EQ(kids[kids.size() - 3].body, zero.b);
}

TEST_F(QuadChunks, SavedAndReloadedItemsAreTheSameAndWriteTheSameBytes) {
  std::unique_ptr<CEditQuad> q(Sample());
  const std::vector<uint8_t> first = Written(*q);
  std::unique_ptr<CEditItem> back(CreateSceneItem(kItemQuad));
  ASSERT_TRUE(back && back->AsQuad());
  CMemFile file;
  file.Write(first.data(), static_cast<UINT>(first.size()));
  file.SeekToBegin();
  back->ReadChunk(&file);
  const QuadMesh& m = *back->AsQuad()->GetQuadMesh();
  ASSERT_EQ(m.m_Points.GetSize(), 4);
  EXPECT_EQ(m.m_Points[1].pos, CVec3(4, 5, 6));
  EXPECT_EQ(m.m_Points[1].mask, 0.75f);
  ASSERT_EQ(m.m_Faces.GetSize(), 2);
  EXPECT_EQ(m.m_Faces[1].v[2], 3);
  ASSERT_EQ(m.m_UVPoints.count, 4);
  EXPECT_EQ(m.m_UVPoints[2].u, -1.0f);
  EXPECT_EQ(m.m_UVPoints[2].vertex, 2);
  ASSERT_EQ(m.m_Colours.count, 4);
  EXPECT_EQ(m.m_Colours[3], 0xFF030609u);
  EXPECT_EQ(back->flags, 0x200u);
  // Normals are recomputed by the rebuild after reading.
  EXPECT_GT(m.m_Points[0].normal.Length(), 0.5f);
  EXPECT_EQ(Written(*back), first);
}

// UV points from their chunk, then a mesh chunk whose K is 0 or 2.
struct KCase {
  uint32_t k;
  int32_t uvCount;
  float firstU;
};

class MeshChunkUVs : public QuadChunks, public ::testing::WithParamInterface<KCase> {};

TEST_P(MeshChunkUVs, AZeroCountKeepsTheUVChunksPointsAndTwoReplaceThem) {
  const KCase& c = GetParam();
  Bytes uvChunk;
  uvChunk.u32(3).f32(0.5f).f32(0.5f).u32(0).f32(1).f32(0).u32(1).f32(0).f32(1).u32(2);
  Bytes mesh;
  mesh.u32(0x40).u32(3);
  mesh.f32(0).f32(0).f32(0).f32(1).f32(1).f32(0).f32(0).f32(0.5f).f32(0).f32(1).f32(0).f32(0);
  mesh.u32(1).u32(0).u32(1).u32(2).u32(2).u32(0).u32(1).u32(1).u32(1);
  mesh.u32(c.k);
  for (uint32_t i = 0; i < c.k; ++i) mesh.f32(0.25f + i).f32(0).u32(i);
  const Bytes item = ChunkWithChildren(0xED17000E, Bytes().u32(0x999),
                                       {Bytes::Chunk(0x3D01000C, 1, uvChunk), Bytes::Chunk(0x3D010009, 1, mesh)});
  CEditQuad q;
  CMemFile file;
  FillMemFile(file, item);
  q.ReadChunk(&file);
  const QuadMesh& m = *q.GetQuadMesh();
  EXPECT_EQ(q.flags, 0x40u);  // the mesh chunk's word, not the body's
  ASSERT_EQ(m.m_Points.GetSize(), 3);
  EXPECT_EQ(m.m_Points[0].mask, 1.0f);
  EXPECT_EQ(m.m_Points[1].mask, 0.5f);
  ASSERT_EQ(m.m_UVPoints.count, c.uvCount);
  EXPECT_EQ(m.m_UVPoints[0].u, c.firstU);
  EXPECT_EQ(m.m_Faces[0].uv[3], 1);
}

INSTANTIATE_TEST_SUITE_P(QuadChunks, MeshChunkUVs, ::testing::Values(KCase{0, 3, 0.5f}, KCase{2, 2, 0.25f}));

// The older item type keeps its mesh in its own body.
TEST_F(QuadChunks, OlderItemsReadTheirMeshFromTheirBody) {
  std::unique_ptr<CEditItem> made(CreateSceneItem(kItemQuadOld));
  ASSERT_TRUE(made && made->AsQuad());
  CEditQuad& q = *made->AsQuad();
  EXPECT_EQ(q.ChunkId(), 0xED17000Eu);  // written as the current type
  Bytes body;
  body.u32(0x80).u32(3);
  body.f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0);
  body.u32(0);  // end marker: faces follow
  body.u32(1).u32(0).u32(1).u32(2).u32(2).u32(0).u32(1).u32(2).u32(2);
  body.u32(3).f32(0).f32(0).u32(0).f32(1).f32(0).u32(1).f32(0).f32(1).u32(2);
  // A mesh chunk among its children is skipped.
  Bytes stray;
  stray.u32(0).u32(0).u32(0).u32(0);
  const Bytes item = ChunkWithChildren(0xED170008, body, {Bytes::Chunk(0x3D010009, 1, stray)});
  CMemFile file;
  FillMemFile(file, item);
  q.ReadChunk(&file);
  const QuadMesh& m = *q.GetQuadMesh();
  EXPECT_EQ(q.flags, 0x80u);
  ASSERT_EQ(m.m_Points.GetSize(), 3);
  EXPECT_EQ(m.m_Points[1].pos, CVec3(1, 0, 0));
  ASSERT_EQ(m.m_Faces.GetSize(), 1);
  ASSERT_EQ(m.m_UVPoints.count, 3);
  EXPECT_EQ(m.m_UVPoints[2].v, 1.0f);
}

TEST_F(QuadChunks, AnOlderBodyWithItsEndMarkerSetHoldsPointsOnly) {
  std::unique_ptr<CEditItem> made(CreateSceneItem(kItemQuadOld));
  Bytes body;
  body.u32(0).u32(2).f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).u32(1);
  CMemFile file;
  FillMemFile(file, Bytes::Chunk(0xED170008, 1, body));
  made->ReadChunk(&file);
  const QuadMesh& m = *made->AsQuad()->GetQuadMesh();
  ASSERT_EQ(m.m_Points.GetSize(), 2);
  EXPECT_EQ(m.m_Points[1].pos, CVec3(4, 5, 6));
  EXPECT_EQ(m.m_Faces.GetSize(), 0);
  EXPECT_EQ(m.m_UVPoints.count, 0);
}

// Damaged mesh chunks: counts beyond the data, indices outside the arrays.
struct DamageCase {
  const char* name;
  uint32_t points;      // announced point count
  int32_t faceVertex;   // corner 1 of the one face
  int32_t faceUV;       // its UV index of corner 1
  uint32_t uvVertex;    // vertex of UV point 0
};

class DamagedMeshChunks : public QuadChunks, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedMeshChunks, AreRefusedWithAnArchiveError) {
  const DamageCase& c = GetParam();
  Bytes uvChunk;
  uvChunk.u32(3).f32(0).f32(0).u32(c.uvVertex).f32(1).f32(0).u32(1).f32(0).f32(1).u32(2);
  Bytes mesh;
  mesh.u32(0).u32(c.points);
  for (int i = 0; i < 3; ++i) mesh.f32(static_cast<float>(i)).f32(0).f32(0).f32(0);
  mesh.u32(1).u32(0).u32(static_cast<uint32_t>(c.faceVertex)).u32(2).u32(2);
  mesh.u32(0).u32(static_cast<uint32_t>(c.faceUV)).u32(2).u32(2);
  mesh.u32(0);
  const Bytes item = ChunkWithChildren(0xED17000E, Bytes().u32(0),
                                       {Bytes::Chunk(0x3D01000C, 1, uvChunk), Bytes::Chunk(0x3D010009, 1, mesh)});
  CEditQuad q;
  CMemFile file;
  FillMemFile(file, item);
  EXPECT_THROW(q.ReadChunk(&file), CArchiveException);
}

INSTANTIATE_TEST_SUITE_P(
    QuadChunks, DamagedMeshChunks,
    ::testing::Values(DamageCase{"HugePointCount", 0x40000000u, 1, 1, 0},
                      DamageCase{"FaceVertexPastThePoints", 3, 3, 1, 0},
                      DamageCase{"NegativeFaceVertex", 3, -1, 1, 0},
                      DamageCase{"FaceUVPastTheUVPoints", 3, 1, 7, 0},
                      DamageCase{"UVPointOfAMissingVertex", 3, 1, 1, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuadChunks, TheSceneRefusesAModelWithBadIndicesWithItsMessage) {
  std::unique_ptr<CEditQuad> q(Sample());
  CEditQuad* kept = Add(q.release());
  CMemFile out;
  scene.WriteChunk(&out);
  std::vector<uint8_t> bytes = FileBytes(out);
  // Corner 0 of face 0 sits right after the mesh chunk's points: find the
  // body (flag word 0x200, count 4) and point the corner far away.
  const uint8_t marker[8] = {0x00, 0x02, 0, 0, 4, 0, 0, 0};
  auto at = std::search(bytes.begin(), bytes.end(), marker, marker + 8);
  ASSERT_NE(at, bytes.end());
  const size_t corner = static_cast<size_t>(at - bytes.begin()) + 8 + 16 * 4 + 4;
  ASSERT_EQ(Le32(bytes, corner - 4), 2u);  // the face count
  ASSERT_EQ(Le32(bytes, corner), 0u);
  bytes[corner] = 0x63;
  const std::string path = ::testing::TempDir() + "bad_indices_" + std::to_string(getpid()) + ".vrl";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  ::testing::internal::CaptureStderr();
  const bool opened = scene.OpenFile(path, true);
  const std::string said = ::testing::internal::GetCapturedStderr();
  std::remove(path.c_str());
  EXPECT_FALSE(opened);
  EXPECT_NE(said.find("Could not open the model file"), std::string::npos) << said;
  // The scene keeps what it held.
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0], kept);
}

}  // namespace
