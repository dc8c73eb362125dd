// The operations of the mesh item base as the program reaches them: the
// scene's pick of mesh items, curve surfaces and primitives, the geometry
// transform behind proxies and curve surfaces, the virtual operations the
// mesh kinds replace, and damaged triangle lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "QuadTestUtil.h"
#include "app/CEditProxy.h"
#include "curves/CEditMultiLineBase.h"
#include "curves/CEditPath.h"
#include "foundation/VecMath.h"
#include "mesh/MeshOctreeNode.h"
#include "meshitems/CEditDyna.h"

namespace {

CVec3 Transformed(const CVec3& p, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &p, &m);
  return CVec3(out);
}

class MeshItemBase : public QuadSceneFixture {
 protected:
  void SetUp() override {
    QuadSceneFixture::SetUp();
    CEditPath::RegisterItemClasses();
    CEditMultiLineBase::RegisterItemClasses();
    CEditDyna::RegisterItemClass();
  }
  void Send(const std::string& line) { router.Execute(line); }
  // Makes an item of the kind through the "Misc" commands; the new item is
  // selected.
  CEditItem* Make(const std::string& kind) {
    if (kind == "Lathe") {
      Send("!?ScratchCurve:Drawing:Prepare");
      Send("!?ScratchCurve:SetFreeDir:0,0,1");
      for (const char* p : {"0.2,0,0", "1,0.5,0", "0.8,1.5,0", "0.3,2,0"}) Send(std::string("!?ScratchCurve:AddPoint:") + p);
      Send("!?ScratchCurve:Drawing:CleanUp");
      Send("!Misc:Create:Lathe");
    } else if (kind == "Sphere" || kind == "Cube") {
      Send("!Misc:Create:" + kind);
    } else if (kind == "Adaptive") {
      Send("!Misc:Create:Sphere");
      CEditItem* sphere = scene.GetSelectedItem();
      if (!sphere) return nullptr;
      std::unique_ptr<CEditItem> dyna(sphere->ConvertToDynaMesh());
      if (!dyna) return nullptr;
      scene.DeleteItemById(sphere->GetId());
      dyna->group.SetId(scene.NextItemId());
      scene.AddItem(dyna.get());
    }
    return scene.GetSelectedItem();
  }
  // A world ray onto the middle of the item's first face, from outside
  // along the face's normal, or beside the item when `beside`.
  SRay RayOntoFirstFace(CEditItem* item, bool beside) {
    PureMesh* mesh = CEditPure::GetMesh(item->GetMeshItem());
    EXPECT_NE(mesh, nullptr);
    if (!mesh || mesh->FaceCount() == 0) return SRay(CVec3(0, 0, 0), CVec3(0, 0, 1));
    int32_t a, b, c, d;
    mesh->FaceVertices(0, a, b, c, d);
    const CVec3 pa = mesh->Vertex(a)->pos, pb = mesh->Vertex(b)->pos, pc = mesh->Vertex(c)->pos;
    CVec3 n = Cross(pb - pa, pc - pa);
    n.Normalise();
    CVec3 origin = (pa + pb + pc) / 3.0f + n * 50.0f;
    if (beside) {
      CVec3 side = Cross(n, std::fabs(n.x) < 0.9f ? CVec3(1, 0, 0) : CVec3(0, 1, 0));
      side.Normalise();
      float box[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
      mesh->GetBounds(box);
      const float size = CVec3(box[3] - box[0], box[4] - box[1], box[5] - box[2]).Length();
      origin += side * (2 * size + 1);
    }
    const CVec3 worldOrigin = Transformed(origin, item->worldMatrix);
    const CVec3 worldTip = Transformed(origin - n, item->worldMatrix);
    return SRay(worldOrigin, worldTip - worldOrigin);
  }
};

class PickByKind : public MeshItemBase, public ::testing::WithParamInterface<const char*> {};

TEST_P(PickByKind, TheScenesPickFindsTheItemUnderTheRayAndNothingBesideIt) {
  CEditItem* item = Make(GetParam());
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->GetMeshItem(), nullptr);
  const SRay onto = RayOntoFirstFace(item, false), beside = RayOntoFirstFace(item, true);
  scene.SelectOnly(nullptr);
  scene.PickItem(onto);
  EXPECT_EQ(scene.GetSelectedItem(), item);
  scene.PickItem(beside);
  EXPECT_EQ(scene.GetSelectedItem(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PickByKind, ::testing::Values("Lathe", "Sphere", "Cube", "Adaptive"));

TEST_F(MeshItemBase, TheNearestHitWinsWhateverTheSceneOrder) {
  CEditItem* far = Make("Sphere");
  CEditItem* near = Make("Sphere");
  ASSERT_NE(far, nullptr);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, near);
  // The second sphere grows to twice the size and comes 3 units nearer the
  // eye on -z.
  D3DXMATRIX scale, move;
  D3DXMatrixScaling(&scale, 2, 2, 2);
  D3DXMatrixTranslation(&move, 0, 0, -3);
  const CVec3 c = far->GetCentre();
  near->TransformGeometry(scale * move, nullptr);
  near->Rebuild(near, true);
  for (CEditItem* first : {far, near}) {
    // Both orders of the scene's list.
    std::vector<CEditItem*>& items = scene.items;
    std::stable_partition(items.begin(), items.end(), [first](CEditItem* i) { return i == first; });
    scene.PickItem(SRay(CVec3(c.x, c.y, -100), CVec3(0, 0, 1)));
    EXPECT_EQ(scene.GetSelectedItem(), near);
    // From the other side the first sphere is nearer.
    scene.PickItem(SRay(CVec3(c.x, c.y, 100), CVec3(0, 0, -1)));
    EXPECT_EQ(scene.GetSelectedItem(), far);
    // Beside the small sphere only the large one is hit.
    const float* box = far->GetBounds();
    scene.PickItem(SRay(CVec3(box[3] + 0.25f * (box[3] - box[0]), c.y, -100), CVec3(0, 0, 1)));
    EXPECT_EQ(scene.GetSelectedItem(), near);
  }
}

TEST_F(MeshItemBase, AProxyExportsAtItsOwnPlace) {
  CEditQuad* target = Add(NewSheet(0, 1));
  auto* proxy = static_cast<CEditProxy*>(target->CreateProxy());
  proxy->group.SetId(scene.NextItemId());
  scene.AppendItem(proxy);
  D3DXMatrixTranslation(&proxy->instanceMatrix, 10, 0, 0);
  std::unique_ptr<CEditItem> mesh(proxy->CreateExportMesh());
  ASSERT_NE(mesh, nullptr);
  const float* box = mesh->GetBounds();
  EXPECT_FLOAT_EQ(box[0], 9);
  EXPECT_FLOAT_EQ(box[3], 11);
  for (const MeshRenderVertex& v : static_cast<CEditPure*>(mesh.get())->RenderVertices()) {
    EXPECT_GE(v.pos.x, 9 - 1e-5f);
    EXPECT_LE(v.pos.x, 11 + 1e-5f);
  }
  // The target stays where it was.
  EXPECT_FLOAT_EQ(target->GetBounds()[0], -1);
}

TEST_F(MeshItemBase, TransformingACurveSurfaceMovesItsSurfaceAtOnce) {
  CEditItem* lathe = Make("Lathe");
  ASSERT_NE(lathe, nullptr);
  const float* before = lathe->GetMeshItem()->GetBounds();
  const float x0 = before[0], y0 = before[1];
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 0, 5, 0);
  lathe->TransformGeometry(move, nullptr);
  const float* after = lathe->GetMeshItem()->GetBounds();
  EXPECT_NEAR(after[0], x0, 1e-4f);
  EXPECT_NEAR(after[1], y0 + 5, 1e-4f);
  // The pick finds it at its new place.
  const SRay onto = RayOntoFirstFace(lathe, false);
  scene.SelectOnly(nullptr);
  scene.PickItem(onto);
  EXPECT_EQ(scene.GetSelectedItem(), lathe);
}

TEST_F(MeshItemBase, TransformingAnAdaptiveMeshFollowsItsMask) {
  CEditItem* item = Make("Adaptive");
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->AsDyna(), nullptr);
  PureMesh* mesh = item->AsDyna()->GetPureMesh();
  mesh->EnableMask();
  for (int32_t i = 0; i < mesh->VertexCount(); ++i) mesh->Vertex(i)->mask = i == 0 ? 0.5f : 0.0f;
  const CVec3 first = mesh->Vertex(0)->pos, second = mesh->Vertex(1)->pos;
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 1, 0, 0);
  item->TransformGeometry(move, nullptr);
  EXPECT_NEAR(mesh->Vertex(0)->pos.x, first.x + 0.5f, 1e-5f);
  EXPECT_EQ(mesh->Vertex(1)->pos, second);
  EXPECT_TRUE(item->needsRebuild);
}

// ---- the virtual operations reach the mesh kinds ----

TEST_F(MeshItemBase, CopyThroughTheItemBaseCopiesThePolygonMesh) {
  std::unique_ptr<CEditQuad> source(NewSheet(2, 1));
  CEditQuad copy;
  CEditItem& base = copy;
  base.Assign(*source);
  ASSERT_EQ(copy.GetQuadMesh()->VertexCount(), 4);
  EXPECT_EQ(copy.GetQuadMesh()->Vertex(0)->pos, CVec3(-1, -1, 2));
  EXPECT_EQ(copy.GetQuadMesh()->m_Faces.GetSize(), 1);
  // The generic clone of the item base copies the mesh too.
  std::unique_ptr<CEditItem> clone(static_cast<CEditItem*>(source.get())->Clone());
  EXPECT_EQ(clone->AsQuad()->GetQuadMesh()->VertexCount(), 4);
}

TEST_F(MeshItemBase, SettleMeshThroughTheItemBaseRelaxesAnAdaptiveMesh) {
  CEditItem* item = Make("Adaptive");
  ASSERT_NE(item, nullptr);
  PureMesh* mesh = item->AsDyna()->GetPureMesh();
  mesh->Vertex(0)->pos = mesh->Vertex(0)->pos * 3.0f;  // a spike
  const CVec3 spike = mesh->Vertex(0)->pos;
  // Through the mesh item base, as the tools call it.
  static_cast<CEditPure*>(item->AsDyna())->SettleMesh();
  EXPECT_LT(mesh->Vertex(0)->pos.Length(), spike.Length());
  const CVec3 settled = mesh->Vertex(0)->pos;
  // And through the item base.
  item->SettleMesh();
  EXPECT_LT(mesh->Vertex(0)->pos.Length(), settled.Length());
}

// ---- damaged triangle lists ----

TEST_F(MeshItemBase, ATriangleNamingAMissingVertexIsLeftOut) {
  std::vector<MeshRenderVertex> v(4, MeshRenderVertex{});
  v[0].pos = CVec3(0, 0, 0), v[1].pos = CVec3(1, 0, 0), v[2].pos = CVec3(1, 1, 0), v[3].pos = CVec3(0, 1, 0);
  const uint32_t indices[] = {0, 1, 2, 0, 2, 0x7FFFFFFFu, 0, 2, 3, 4, 1, 2};
  CEditQuad item;
  item.SetMeshData(indices, v.data(), 4, 4, false);
  const QuadMesh& m = *item.GetQuadMesh();
  EXPECT_EQ(m.VertexCount(), 4);
  ASSERT_EQ(m.m_Faces.GetSize(), 2);
  for (int32_t f = 0; f < 2; ++f)
    for (int k = 0; k < 4; ++k) EXPECT_LT(m.m_Faces[f].v[k], 4);
}

}  // namespace
