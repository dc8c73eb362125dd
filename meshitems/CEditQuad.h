// The quad mesh item: a scene item holding a polygon mesh. This is the part
// the curve-built surfaces and the primitive generators stand on: the mesh,
// its render buffers and their drawing. Its chunks, editing commands and
// conversions belong to the mesh item subsystem.
#pragma once
#include <string>

#include "meshitems/CEditPure.h"
#include "mesh/QuadMesh.h"

class CEditQuad : public CEditPure {
 public:
  static constexpr DWORD kChunkId = 0xED17000E;

  CEditQuad();
  ~CEditQuad() override;

  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void PostLoad() override { Rebuild(this, true); }

  CEditItem* Clone() override;
  using CEditItem::CopyFrom;
  // The mesh, then the item data; the buffers are refilled on the next rebuild.
  void CopyFrom(const CEditQuad& other);

  bool FillRenderBuffers(CEditItem* drawingItem) override;
  PureMesh* GetPureMesh() override { return &m_Mesh; }
  QuadMesh* GetQuadMesh() { return &m_Mesh; }
  const QuadMesh* GetQuadMesh() const { return &m_Mesh; }

  std::string GetClassTag() override { return "QUADMESH"; }
  int GetIconIndex() override { return 69; }
  std::string GetTypeName() override;
  std::string GetEditTitle() override { return GetTypeName(); }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  void DrawOverlay(CEditItem* onBehalf) override { CEditPure::DrawOverlay(onBehalf); }
  void RenderMesh(CEditItem* onBehalf) override { CEditPure::RenderMesh(onBehalf); }
  void RenderEdges() override { CEditPure::RenderEdges(); }
  CEditQuad* AsQuad() override { return this; }
  const char* GetTechniqueName() override;
  void FlipFaces() override;

 protected:
  QuadMesh m_Mesh;
};
