// A curve-set item whose geometry is a separate mesh item built from its
// curves (its inner item): the base of the blob and the slab. The inner item
// is never saved; it is built again from the curves after loading.
#pragma once
#include <vector>

#include "curves/CEditMultiLineBase.h"

class CEditQuad;

// The marker chunk of a lines item: the owner's type id, one u32 written as 1.
class CLinesChunker : public CChunker {
 public:
  explicit CLinesChunker(CEditItem* owner = nullptr) : owner(owner) {}
  DWORD ChunkId() const override { return owner ? owner->ChunkId() : 0; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;

  CEditItem* owner;
};

class CEditLines : public CEditMultiLineBase {
 public:
  CEditLines() = default;
  ~CEditLines() override;

  DWORD ChunkVersion() const override { return 1; }
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;

  CEditItem* ConvertToQuadMesh() override;
  CEditItem* ConvertToDynaMesh() override;
  CEditItem* GetMeshItem() override { return inner; }
  std::string GetClassTag() override { return "EDITLINES"; }
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override;
  void RenderEdges() override;
  void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                      DWORD argb) override;
  int GetPrimitiveCount() override { return inner ? inner->GetPrimitiveCount() : 0; }
  int GetTriangleCount() override { return inner ? inner->GetTriangleCount() : 0; }
  int GetVertexCount() override { return inner ? inner->GetVertexCount() : 0; }
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) override;
  std::string GetTypeName() override { return "Lines"; }
  CVec3 GetCentre() override { return CEditItem::GetCentre(); }

  // The flat mesh of the region the curves enclose, the largest outline as
  // border and the others as holes, as a new inner quad item; the outline's
  // unit normal and in-plane axes. False, without an inner item, when the
  // curves give no outline.
  bool BuildOutlineMesh(CVec3& normal, CVec3& axis1, CVec3& axis2);

  // Steps of the outline build, open for the tests.
  // Mirrors (when asked) and closes the working copies of the curves; false
  // when one is left with fewer than two points.
  static bool PrepareOutlines(std::vector<CPolyLine>& outlines, bool mirror);
  // Joins the holes (the outlines within the largest one) into the largest
  // outline, which becomes polygon 0; outlines outside it follow as regions
  // of their own. The plane of the largest outline. `points` are the mesh
  // points of the indices.
  static void MergeOutlineHoles(std::vector<std::vector<int>>& polygons, const std::vector<CVec3>& points,
                                CVec3& normal, CVec3& axis1, CVec3& axis2);

  void DeleteInner();

  CEditItem* inner = nullptr;
};
