// Proxies: the target by id, the stub for a missing target, the instance
// matrix on picks, moves, exports and fills, and the proxy chunk.
#include <cmath>

#include "ChunkBytes.h"
#include "SceneTestItems.h"
#include "app/CEditProxy.h"
#include "app/CEditStub.h"
#include "platform/mfc/CMemFile.h"
#include "render/COverlayBatch.h"

namespace {

// A scene with a box under id 1 and a proxy of it under id 2. The tests reach the box only through
// the proxy's targetId, so deleting the box or changing that id is enough to break or redirect the
// link.
class ProxyTest : public SceneFixture {
 protected:
  ProxyTest() {
    target = AddBox(1, -1, "Vase");
    // Gives the box a size of (2, 2, 2) around the origin. The guide test works out its expected
    // half-size from these bounds.
    target->SetBounds(CVec3(-1, -1, -1), CVec3(1, 1, 1));
    proxy = static_cast<CEditProxy*>(target->CreateProxy());
    proxy->group.SetId(2);
    scene.AppendItem(proxy);
  }
  BoxItem* target;
  CEditProxy* proxy;
};

TEST_F(ProxyTest, CreatedFromAnItem) {
  EXPECT_EQ(proxy->targetId, 1);
  EXPECT_EQ(proxy->properties.name, "Vase");
  EXPECT_TRUE(D3DXMatrixIsIdentity(&proxy->instanceMatrix));
  EXPECT_EQ(proxy->GetTarget(), target);
  // The type name comes from the target, while the class tag below is the proxy's own.
  EXPECT_EQ(proxy->GetTypeName(), "Box");
  EXPECT_EQ(proxy->GetEditTitle(), "Proxy Box");
  EXPECT_EQ(proxy->GetClassTag(), "EDITPROXY");
  EXPECT_EQ(proxy->GetIconIndex(), 72);
  EXPECT_FLOAT_EQ(proxy->GetColours(true).g, 1.0f);
}

TEST_F(ProxyTest, MissingTargetTalksToTheStub) {
  // The box would be hit at 2. Once it is deleted this value must no longer come back, and the
  // pick gives 1e14, the distance that stands for no hit.
  target->hitT = 2;
  scene.DeleteItemById(1);
  EXPECT_EQ(proxy->GetTarget(), CEditStub::Get());
  EXPECT_EQ(proxy->GetTypeName(), "Stub");
  EXPECT_EQ(proxy->GetTriangleCount(), 0);
  float marker, t;
  proxy->PickMeshDistance(SRay(CVec3(0, 0, 0), CVec3(0, 0, 1)), marker, t);
  EXPECT_EQ(t, 1e14f);
  scene.PickItem(SRay(CVec3(0, 0, 0), CVec3(0, 0, 1)));
  EXPECT_TRUE(SelectedIds().empty());
  EXPECT_EQ(proxy->CreateExportMesh(), nullptr);
  std::vector<SDrawState> log;
  proxy->RenderMesh(proxy);
  proxy->RenderEdges();  // the stub draws nothing
  // The pending matrix is set through the class and not through one item, so it is cleared here to
  // leave none behind for later drawing.
  CEditItem::SetPendingInstanceMatrix(nullptr);
}

TEST_F(ProxyTest, ProxyThatNamesItselfUsesTheStub) {
  // 2 is the proxy's own id, so following it would lead straight back to the proxy.
  proxy->targetId = 2;
  EXPECT_EQ(proxy->GetTarget(), CEditStub::Get());
}

// Two proxies naming each other (only a damaged file holds such a pair)
// answer like a missing target instead of recursing without end.
TEST_F(ProxyTest, ProxiesNamingEachOtherUseTheStub) {
  // Builds the ring 2 -> 3 -> 2. Both ends are asked, since each must notice the ring from its own
  // side.
  auto* other = new CEditProxy();
  other->group.SetId(3);
  other->targetId = 2;
  scene.AppendItem(other);
  proxy->targetId = 3;
  EXPECT_EQ(proxy->GetTarget(), CEditStub::Get());
  EXPECT_EQ(other->GetTypeName(), "Stub");
  EXPECT_EQ(proxy->GetTriangleCount(), 0);
  // A proxy of a proxy of a box still reaches through to the box.
  other->targetId = 1;
  // The chain is now 2 -> 3 -> 1, so the name comes from the box two steps away.
  EXPECT_EQ(proxy->GetTypeName(), "Box");
}

TEST_F(ProxyTest, PicksMoveTheRayIntoTargetSpace) {
  target->hitT = 4;
  D3DXMatrixTranslation(&proxy->instanceMatrix, 10, 0, 0);
  float marker, t;
  // The matrix moves the box by +10 in x, so the ray goes through the inverse: origin (10, 0, -5)
  // becomes (0, 0, -5). The direction of length 3 arrives with length 1.
  proxy->PickMeshDistance(SRay(CVec3(10, 0, -5), CVec3(0, 0, 3)), marker, t);
  EXPECT_EQ(t, 4);
  EXPECT_FLOAT_EQ(target->lastRay.origin.x, 0);
  EXPECT_FLOAT_EQ(target->lastRay.origin.z, -5);
  EXPECT_FLOAT_EQ(target->lastRay.dir.z, 1);  // normalised
  float distance;
  // The centre appears at (10, 0, 0) and the ray runs along z at y = 3, so it passes 3 units away.
  proxy->PickDistance(SRay(CVec3(10, 3, -5), CVec3(0, 0, 1)), distance, t);
  EXPECT_FLOAT_EQ(distance, 3);
}

TEST_F(ProxyTest, GuidesGoThroughTheInstanceMatrix) {
  D3DXMatrixTranslation(&proxy->instanceMatrix, 10, 0, 0);
  OnlyOptions({kOptShowCrossOnSelected});
  scene.SelectOnly(proxy);
  COverlayBatch::Clear();
  proxy->DrawOverlay(proxy);
  EXPECT_EQ(CurrentOverlayMatrix, nullptr);  // cleared again
  // The diamond around the centre, half-size |(2, 2, 2)| x 0.66 x 0.025,
  // moved by the instance matrix.
  ASSERT_EQ(COverlayBatch::LineVertexCount(), 8);
  // GetCentre() answers without the instance matrix, which is why the 10 is added separately
  // below.
  const CVec3 c = proxy->GetCentre();
  // About 0.057, so the first corner lies near x = 9.943.
  const float h = std::sqrt(12.0f) * 0.66f * 0.025f;
  const OverlayVertex& first = COverlayBatch::LineVertices()[0];
  EXPECT_FLOAT_EQ(first.x, c.x - h + 10);
  EXPECT_FLOAT_EQ(first.y, c.y);
  EXPECT_EQ(first.colour, 0xFF008800u);
  COverlayBatch::Clear();
  scene.SelectOnly(nullptr);
  proxy->DrawOverlay(proxy);
  EXPECT_EQ(COverlayBatch::LineVertexCount(), 0);
}

TEST_F(ProxyTest, MovesFollowTheTargetWhenItIsSelected) {
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 0, 2, 0);
  proxy->TransformGeometry(move, nullptr);
  EXPECT_EQ(proxy->instanceMatrix._42, 2);
  // With the target selected, the same move reaches the proxy through its target. If the proxy
  // took it too, _42 would be 4 and the instance would move twice.
  scene.SelectOnly(target);
  proxy->TransformGeometry(move, nullptr);
  EXPECT_EQ(proxy->instanceMatrix._42, 2);
  EXPECT_FLOAT_EQ(proxy->GetPivot().y, 2);
}

TEST_F(ProxyTest, ProxyOfAProxyIsACopy) {
  proxy->instanceMatrix._43 = 5;
  proxy->reserved = 77;
  // The copy is not added to the scene, so the test owns it. It must name the box, id 1, and not
  // the proxy it was made from, id 2.
  std::unique_ptr<CEditItem> copy(proxy->CreateProxy());
  CEditProxy* p = copy->AsProxy();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->targetId, 1);
  EXPECT_EQ(p->instanceMatrix._43, 5);
  EXPECT_EQ(p->reserved, 77u);
}

TEST_F(ProxyTest, ExportBakesTheInstanceMatrix) {
  target->triangles = 1;
  target->vertices = 3;
  D3DXMatrixTranslation(&proxy->instanceMatrix, 100, 0, 0);
  EXPECT_EQ(proxy->ConvertToQuadMesh(), nullptr);
  std::unique_ptr<CEditItem> exported(proxy->CreateExportMesh());
  auto* mesh = dynamic_cast<MeshSinkItem*>(exported.get());
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->positions.size(), 3u);
  // The second vertex of the box has x = 1 and y = 2. The shift of 100 along x is baked into the
  // position, and y stays as it was.
  EXPECT_EQ(mesh->positions[1].x, 101);
  EXPECT_EQ(mesh->positions[1].y, 2);
  EXPECT_GE(mesh->rebuilds, 1);
}

TEST_F(ProxyTest, FillTransformsPositionsOnly) {
  target->triangles = 1;
  target->vertices = 3;
  // Doubling takes the third vertex from x = 2, z = 6 to 4 and 12. The normal must stay at 1,
  // where a transformed one would read 2.
  D3DXMatrixScaling(&proxy->instanceMatrix, 2, 2, 2);
  std::vector<uint32_t> indices(3);
  std::vector<MeshRenderVertex> vertices(3);
  proxy->FillRenderMesh(proxy, indices.data(), vertices.data(), 0, 0, 0xFF00FF00);
  EXPECT_EQ(vertices[2].pos.x, 4);
  EXPECT_EQ(vertices[2].pos.z, 12);
  EXPECT_EQ(vertices[2].normal.x, 1);
}

TEST_F(ProxyTest, DisplayNameAndRemap) {
  EXPECT_EQ(proxy->GetDisplayName(), "& Vase");
  // 5 is not the target, so nothing changes. Only a matching old id is replaced.
  proxy->RemapItemId(5, 6);
  EXPECT_EQ(proxy->targetId, 1);
  proxy->RemapItemId(1, 6);
  EXPECT_EQ(proxy->targetId, 6);
}

TEST_F(ProxyTest, ChunkReadsWhateverTheFirstWord) {
  for (uint32_t first : {1u, 0u, 0xFFFFFFFFu}) {
    Bytes body;
    // The body is a leading word, the target id, the reserved word and 16 floats. The leading word
    // varies between rounds and must not affect the rest.
    body.u32(first).u32(9).u32(3);
    for (int i = 0; i < 16; ++i) body.f32(static_cast<float>(i));
    CMemFile file;
    FillMemFile(file, Bytes::Chunk(0xED170012, 1, body));
    CEditProxy read;
    CChunker* reader = read.CreateChild(0xED170012, 1);
    ASSERT_NE(reader, nullptr);
    reader->ReadChunk(&file);
    EXPECT_EQ(read.targetId, 9);
    EXPECT_EQ(read.reserved, 3u);
    EXPECT_EQ(read.instanceMatrix._11, 0);
    EXPECT_EQ(read.instanceMatrix._44, 15);
    // The floats fill the matrix row by row, so number 4 opens the second row and number 15 lands
    // in _44.
    EXPECT_EQ(read.instanceMatrix._21, 4);
  }
}

TEST_F(ProxyTest, ChunkBytes) {
  proxy->targetId = -1;
  proxy->reserved = 0x01020304;
  CMemFile file;
  CProxyChunker(proxy).WriteChunk(&file);
  Bytes body;
  // The writer puts 1 in the leading word, and a target id of -1 is stored as 0xFFFFFFFF.
  body.u32(1).u32(0xFFFFFFFF).u32(0x01020304);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  for (float f : identity) body.f32(f);
  EXPECT_EQ(FileBytes(file), Bytes::Chunk(0xED170012, 1, body).b);
}

TEST_F(ProxyTest, StubAnswersNothing) {
  CEditStub* stub = CEditStub::Get();
  // The stub stands in for a missing target, so it has to answer each of these calls with an empty
  // or neutral value and not fail.
  EXPECT_EQ(stub->ChunkId(), 0xFFFFFFFFu);
  EXPECT_EQ(stub->GetClassTag(), "EDITSTUB");
  EXPECT_EQ(stub->GetEditTitle(), "Stub");
  EXPECT_EQ(stub->Clone(), nullptr);
  EXPECT_EQ(stub->ConvertToDynaMesh(), nullptr);
  EXPECT_EQ(stub->GetMaxCurveCount(), 0);
  EXPECT_EQ(stub->GetCentre().x, 0);
}

}  // namespace
