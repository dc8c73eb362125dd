// Base of the scene items that own a mesh. It holds the render buffers that
// the items fill from their mesh and draws them through the item drawing.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/CEditItem.h"
#include "mesh/MeshRecords.h"

class PureMesh;

class CEditPure : public CEditItem {
 public:
  CEditPure();
  ~CEditPure() override;

  // --- the four operations the mesh items add ---
  // Refills the render buffers from the mesh; the drawing item (the item
  // itself or a proxy drawing it) governs the look. Always true.
  virtual bool FillRenderBuffers(CEditItem* drawingItem) = 0;
  // The embedded mesh.
  virtual PureMesh* GetPureMesh() = 0;
  virtual void MeshOperationA(int first, int second) {}
  virtual void MeshOperationB(int first, int second) {}

  PureMesh* GetMesh() { return GetPureMesh(); }

  // Refills normals (when full), bounds and render buffers from the mesh.
  void Rebuild(CEditItem* requester, bool full) override;
  // An abstract mesh item is never written nor listed; the mesh kinds answer.
  DWORD ChunkId() const override { return 0xFFFFFFFF; }
  std::string GetTypeName() override { return "Mesh"; }
  std::string GetEditTitle() override { return GetTypeName(); }
  int GetIconIndex() override { return 69; }
  // Refills buffers the last changes left stale, once per frame.
  void DrawOverlay(CEditItem* onBehalf) override;
  CEditItem* GetMeshItem() override { return this; }
  bool IsDiscardable(CEditItem* item) override { return false; }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  void RecalcBounds() override;

  // Binds nothing (the buffers are client arrays); RenderEdges draws them.
  void RenderMesh(CEditItem* onBehalf) override;
  void RenderEdges() override;
  void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                      DWORD argb) override;
  int GetTriangleCount() override {
    EnsureRenderBuffers();
    return static_cast<int>(m_RenderIndices.size() / 3);
  }
  int GetVertexCount() override {
    EnsureRenderBuffers();
    return static_cast<int>(m_RenderVertices.size());
  }
  int GetPrimitiveCount() override { return GetTriangleCount(); }

  // The render buffers: one vertex per UV point, three indices per triangle.
  const std::vector<MeshRenderVertex>& RenderVertices() {
    EnsureRenderBuffers();
    return m_RenderVertices;
  }
  const std::vector<uint32_t>& RenderIndices() {
    EnsureRenderBuffers();
    return m_RenderIndices;
  }
  // The mesh changed: the buffers are refilled before their next use.
  void MarkBuffersStale() { m_BuffersStale = true; }
  void EnsureRenderBuffers();

 public:
  // --- strokes ---
  // One point of a sculpt drag (and the final call when the drag ends):
  // spaces dabs along the stroke, refines an adaptive mesh around it and
  // applies the tool's brush operation at each dab.
  void BrushStroke(int tool, const CVec3& point, bool final);
  // A whole stroke of the current tool along the points, seen from the main camera.
  void StrokeAlongCurve(const std::vector<CVec3>& points);
  // The stroke lines of the bus: the "SetRayOrigin" block, a line of a
  // 3D_WARP tool's block and that block's "END". True when handled.
  bool StrokeMessage(const std::string& command, const std::string& argument);
  // Brush operations the adaptive mesh adds; nothing on other meshes.
  virtual void PolishBrush(const CVec3& centre, const CVec3& direction) {}
  virtual void CurvatureBrush(const CVec3& centre, const CVec3& direction) {}
  // Dabs a stroke may make before a frame is forced (64 along a curve).
  static int32_t& ForcedFrameThreshold();

  CVec3 m_ProjectionAnchor{0, 0, 0};
  CVec3 m_RayOrigin{0, 0, 0};
  BYTE m_NewStroke = 0;
  CVec3 m_StrokePosition{0, 0, 0};
  float m_StrokeDistance = 0;
  int32_t m_DabCount = 0;
  CVec3 m_LastStrokePoint{0, 0, 0};
  // --- end of strokes ---

 protected:
  bool m_BuffersStale = true;
  std::vector<MeshRenderVertex> m_RenderVertices;
  std::vector<uint32_t> m_RenderIndices;
};
