// The parametric solids "Cube", "Cylinder" and "Sphere": a placement frame,
// a kind and the shape parameters of the item properties. The polygon
// surface is generated into the quad item it holds at every rebuild, and
// drawing, counting and export go to that item.
#pragma once
#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "app/ItemFactory.h"
#include "curves/CPolyLine.h"
#include "curves/PrimitiveMesh.h"
#include "meshitems/CEditQuad.h"

class CEditPrimitive;

// The frame chunk: u32 version (1), i32 kind, u32 point count (3), then the
// centre, the length axis and the width axis as three f32 each.
class CPrimitiveChunker : public CChunker {
 public:
  static constexpr int kFramePoints = 3;

  explicit CPrimitiveChunker(CEditPrimitive* owner = nullptr) : owner(owner) {}
  DWORD ChunkId() const override { return kItemPrimitive; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  // Reads at most the three frame points and skips the rest; a count the
  // body cannot hold is refused (CArchiveException) before anything changes.
  void Load(CFile* file) override;

  CEditPrimitive* owner;
};

class CEditPrimitive : public CEditItem {
 public:
  enum Kind : int32_t { kUnset = -1, kCube = 0, kCylinder = 1, kSphere = 2 };

  // A primitive of the kind fitted to the outline's points (none: not fitted
  // and not built); kind -1 leaves everything to a later load or copy.
  explicit CEditPrimitive(int32_t kind = kUnset, CEditBase* outline = nullptr);
  ~CEditPrimitive() override;

  DWORD ChunkId() const override { return kItemPrimitive; }
  DWORD ChunkVersion() const override { return 1; }
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override { Rebuild(this, true); }

  CEditItem* Clone() override;
  CEditItem* ConvertToQuadMesh() override;
  CEditItem* ConvertToDynaMesh() override;
  const char* GetShapeParamName(int index) override;
  CEditItem* GetMeshItem() override { return &quad; }
  std::string GetClassTag() override { return "EDITPRIM"; }
  void Rebuild(CEditItem* requester, bool full) override;
  void DrawOverlay(CEditItem* onBehalf) override { quad.DrawOverlay(onBehalf); }
  void RenderMesh(CEditItem* onBehalf) override { quad.RenderMesh(onBehalf); }
  void RenderEdges() override { quad.RenderEdges(); }
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) override;
  std::string GetTypeName() override;
  int GetIconIndex() override;
  CVec3 GetCentre() override { return CEditItem::GetCentre(); }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  std::string GetEditTitle() override { return "Edit " + GetTypeName(); }
  int GetPrimitiveCount() override { return quad.GetPrimitiveCount(); }
  void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                      DWORD argb) override {
    quad.FillRenderMesh(item, indices, vertices, baseIndex, reserved, argb);
  }
  int GetTriangleCount() override { return quad.GetTriangleCount(); }
  int GetVertexCount() override { return quad.GetVertexCount(); }

  // The solid's frame: axes, sizes and the clamped bevel.
  SPrimitiveFrame GetFrame() const;
  void FitToCurve(const CPolyLine* outline);
  void Regenerate();

  CEditQuad quad;
  QuadMesh* mesh = quad.GetQuadMesh();
  int32_t kind = kUnset;
  CVec3 centre{0, 0, 0};
  CVec3 lengthAxis{0, 0, 1};
  CVec3 widthAxis{1, 0, 0};
  // Scratch of the box builder that shares edge points between faces.
  std::map<std::pair<int32_t, int32_t>, std::array<int32_t, 4>> edgeMap;
  int32_t facesWritten = 0, pointsWritten = 0, uvPointsWritten = 0;
};
