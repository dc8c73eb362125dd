// Base of the scene items that own a mesh (the adaptive and the polygon mesh
// items). It holds the Direct3D buffers the items fill from their mesh, the
// state of a sculpt stroke, the colour and UV-point chunks of the mesh, the
// drawing of the buffers, ray picking and the mesh bus commands.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/CEditItem.h"
#include "mesh/MeshRecords.h"
#include "meshitems/CMeshChunk.h"

class PureMesh;

// One record of the widget array: where the vertex started, how strongly the
// widget moves it, and its falloff colour.
struct CWidgitVert {
  CVec3 start;
  float weight;
  DWORD colour;
};
static_assert(sizeof(CWidgitVert) == 20, "widget records are 20 bytes");
// The widget array the widget tools share.
std::vector<CWidgitVert>& WidgitVerts();

// What every render-vertex fill of a drawing item shares: where positions
// come from, how colours and texture coordinates are chosen, and the store
// of tangent frames. Made once per fill.
struct MeshFillContext {
  bool derived = false;      // positions and normals from the derived store
  bool maskDisplay = false;  // the mask weights are shown
  bool shaders = false;      // the effect colours the mask from u
  bool tangents = false;     // the buffer holds 60-byte vertices
  TextureMapping map;
  const ColourStore* colours = nullptr;
  const DerivedVertexStore* derivedStore = nullptr;
  const TangentStore* tangentStore = nullptr;

  // Position, normal, colour, u and v of UV point p whose vertex (index w)
  // is v; the tangent bytes are left to the caller.
  void Write(MeshDrawVertex& out, const QPoint& v, int32_t w, const QUVPoint& p) const;
};

// What a fill shows beside the surface, which the options and the mask flag
// decide: the mask (or the curvature) as colours, read by the effect from u
// when shaders draw. Buffers filled for another look are stale.
struct MeshFillLook {
  bool maskDisplay = false;
  bool shaders = false;
  bool operator==(const MeshFillLook&) const = default;
};

// The false colour of a mask weight when no shader shows it.
DWORD MaskFalseColour(float m);

class CEditPure : public CEditItem {
 public:
  CEditPure();
  ~CEditPure() override;

  // --- operations the mesh items add ---
  // Refills the render buffers from the mesh; the drawing item (the item
  // itself or a proxy drawing it) governs the look. False when a buffer
  // could not be made or locked, so the caller keeps the rebuild flag.
  virtual bool FillRenderBuffers(CEditItem* drawingItem) = 0;
  // The embedded mesh.
  virtual PureMesh* GetPureMesh() = 0;

  PureMesh* GetMesh() { return GetPureMesh(); }
  // The mesh item of any scene item (itself when it has one), or none.
  static CEditPure* MeshItem(CEditItem* item);
  static PureMesh* GetMesh(CEditItem* item);
  // Ray pick on the item's own mesh with its texture coordinate.
  bool PickRay(const CVec3& origin, const CVec3& direction, CVec3* hit, float* uv, float* texelStretch);

  // --- item operations ---
  int OnMessage(const std::string& command, const std::string& argument) override;
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  // An abstract mesh item is never written nor listed; the mesh kinds answer.
  DWORD ChunkId() const override { return 0xFFFFFFFF; }
  std::string GetTypeName() override { return "Mesh"; }
  std::string GetEditTitle() override { return "Mesh"; }
  int GetIconIndex() override { return 69; }
  bool DeleteSubSelection() override;
  CEditItem* GetMeshItem() override { return this; }
  bool HasSubSelection() override;
  void SettleMesh() override;
  void Rebuild(CEditItem* requester, bool full) override;
  // Refills buffers the last changes left stale, once per frame.
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override;
  void RenderEdges() override;
  bool RayHit(const SRay& ray, float& t, CVec3& point) override;
  // Hit: marker 0.05 and t the ray parameter of the nearest hit, which the
  // scene compares across items whatever their transforms; else both 1e14.
  void PickMeshDistance(const SRay& ray, float& marker, float& t) override;
  // Moves the mesh (by the mask where one is active) and its derived stores.
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* normals) override;
  bool CommitEdits() override;
  bool IsDiscardable(CEditItem* item) override { return false; }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  void RecalcBounds() override;
  void BuildTriMesh2D() override;
  // The export mesh: triangles of UV-point indices and one vertex per UV point.
  void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                      DWORD argb) override;
  int GetTriangleCount() override;
  int GetVertexCount() override;
  int GetPrimitiveCount() override { return GetTriangleCount(); }
  // Mask selection by the select tool's shape (mode 1 plain, 2 Shift, 3 Ctrl).
  void SelectSubElements(const std::function<bool(const CVec3&)>& contains, int mode);

  // The export mesh as arrays (conversions and tests).
  std::vector<MeshRenderVertex> RenderVertices();
  std::vector<uint32_t> RenderIndices();
  // The mesh changed: the buffers are refilled on the next frame step.
  void MarkBuffersStale() { needsRebuild = 1; }

  // --- smoothing, projection and widget edits ---
  void SmoothAlongCurve();
  bool RayToSelection(const SRay& ray, CVec3* hit);
  void JumpToSurface();
  void DropVerticesAlong(const CVec3& direction);
  // Widget: start positions and falloff weights around the centre (or full
  // weights without one); the move and rotate drags read them.
  void PrepareWidget(const CVec3* centre, std::vector<CWidgitVert>& widget);
  void RestoreWidgetPositions();
  void ApplyWidgetMatrix(const D3DXMATRIX& m);
  // Ambient occlusion into the alpha byte of the per-vertex colours.
  void BakeOcclusion();

  // The render buffers.
  CMeshChunk& Buffers() { return m_Buffers; }
  // Lets the buffers go with the device they were made on; the next frame
  // step refills them.
  void ReleaseRenderBuffers() {
    m_Buffers.ReleaseBuffers();
    needsRebuild = 1;
    m_RefillListed = false;
  }
  MeshFillContext MakeFillContext(CEditItem* drawingItem);
  // The look a fill made now would have.
  MeshFillLook CurrentFillLook();

  CMeshChunk m_Buffers;
  CVec3 m_ProjectionAnchor{0, 0, 0};
  CVec3 m_RayOrigin{0, 0, 0};
  BYTE m_NewStroke = 0;
  CVec3 m_StrokePosition{0, 0, 0};
  float m_StrokeDistance = 0;
  int32_t m_DabCount = 0;
  CVec3 m_LastStrokePoint{0, 0, 0};
  // INFLATE and DEFLATE: each vertex's normal as the stroke found it (a
  // vertex the stroke's refinement made, as it was made).
  std::vector<CVec3> m_StrokeNormals;
  // Set by a dab when the buffers were up to date before it and it changed
  // only what the mesh's flag lists name: the next fill may rewrite just that.
  bool m_RefillListed = false;
  // The look of the last fill: showing or hiding the mask, the curvature or
  // the shaders changes no mesh, but the buffers must follow.
  MeshFillLook m_FilledLook;

  // Sculpt strokes.
  // One point of a sculpt drag (and the final call when the drag ends):
  // spaces dabs along the stroke, refines an adaptive mesh around it and
  // applies the tool's brush operation at each dab.
  virtual void BrushStroke(int tool, const CVec3& point, bool final);
  // A whole stroke of the current tool along the points, seen from the main camera.
  void StrokeAlongCurve(const std::vector<CVec3>& points);
  // The stroke lines of the bus: the "SetRayOrigin" block, a line of a
  // 3D_WARP tool's block and that block's "END". True when handled.
  bool StrokeMessage(const std::string& command, const std::string& argument);
  // The click of a vertex-pick mask tool: the mask from the vertex nearest
  // the point on the surface (only the first line of a drag counts).
  void MaskPick(int tool, const std::string& argument);
  // Brush operations the adaptive mesh adds; nothing on other meshes.
  virtual void PolishBrush(const CVec3& centre, const CVec3& direction) {}
  virtual void CurvatureBrush(const CVec3& centre, const CVec3& direction) {}
  // Dabs a stroke may make before a frame is forced (64 along a curve).
  static int32_t& ForcedFrameThreshold();

 protected:
  // The wire edges of a polygon mesh (one line per face side); false when
  // the triangles are to be drawn in wire fill instead.
  bool EnsureEdgeIndices();
  // Moves vertices onto the other selected meshes along a direction, or
  // along their normals when there is none.
  void ProjectVertices(const CVec3* direction);
};

// Smoothing of the mesh boundary and of the per-vertex colour bytes.
void SmoothBoundary(PureMesh* mesh);
void SmoothBoundaryLoops(PureMesh* mesh);
void SmoothColourChannel(PureMesh* mesh, int passes, int channel);
void SmoothColours(PureMesh* mesh, int passes);
void SmoothAmbient(PureMesh* mesh, int passes);
// Moves the vertices outside the polyline, as the main view sees it, onto
// its outline at their own depth and masks them.
void TrimMeshToCurve(PureMesh* mesh, const std::vector<CVec3>& polyline);
// A unit direction from three draws of the Windows-compatible generator.
CVec3 RandomDirection();
