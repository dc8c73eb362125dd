// The adaptive mesh item: a scene item owning a DynaMesh, the mesh that
// refines, slices and closes holes while the user sculpts.
#pragma once
#include <string>

#include "foundation/CChunker.h"
#include "mesh/DynaMesh.h"
#include "meshitems/CEditPure.h"

class TriInds;
class CEditDyna;

// What the UV unwrap attaches to an item while it converts it: it answers the
// export counts and the export fill in place of the item's mesh.
class ExportFilter {
 public:
  virtual ~ExportFilter() = default;
  virtual int GetTriangleCount() = 0;
  virtual int GetVertexCount() = 0;
  virtual void CopyBuffers(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex,
                              int reserved, DWORD argb) = 0;
};

// Writes and reads the mesh chunk of the item it is bound to.
class DynaChunker : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x3D010008;
  explicit DynaChunker(CEditDyna* item = nullptr) : m_Item(item) {}
  void Bind(CEditDyna* item) { m_Item = item; }
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  // Every index is checked before the mesh takes the records: a damaged body
  // throws CArchiveException badSchema and leaves the mesh empty.
  void Load(CFile* file) override;

 private:
  CEditDyna* m_Item;
};

// Refine scores per half-edge (higher refines first): normal agreement,
// minus the edge length (both also over the displaced vertices) and minus
// the mask difference.
float EdgeNormalAgreement(DynaMesh* m, int32_t h);
float EdgeNormalAgreementDisplaced(DynaMesh* m, int32_t h);
float NegEdgeLength(DynaMesh* m, int32_t h);
float NegEdgeLengthDisplaced(DynaMesh* m, int32_t h);
float NegMaskDifference(DynaMesh* m, int32_t h);
// Marks the displaced scores as readers of the derived vertices (once).
void RegisterDisplacedRefineScores();

class CEditDyna : public CEditPure {
 public:
  static constexpr DWORD kChunkId = 0xED17000D;
  // Registers the class with the item factory and lets the scene answer the
  // kernels' walk over the other selected meshes.
  static void RegisterItemClass();

  CEditDyna();
  ~CEditDyna() override;

  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override;

  CEditItem* Clone() override;
  using CEditItem::CopyFrom;
  void CopyFrom(const CEditItem& other) override;
  CEditItem* ConvertToQuadMesh() override;
  CEditItem* ConvertToDynaMesh() override;
  void SetMeshData(const uint32_t* indices, const MeshRenderVertex* vertices, int vertexCount, int triangleCount,
                   bool mapExport) override;
  CEditDyna* AsDyna() override { return this; }
  std::string GetClassTag() override { return "DYNAMESH"; }
  std::string GetTypeName() override { return m_Mesh.m_MaskActive ? "Masked Mesh" : "Mesh"; }
  std::string GetEditTitle() override { return "Mesh"; }
  int GetIconIndex() override { return 70; }
  const char* GetTechniqueName() override;
  int GetPrimitiveCount() override { return m_Mesh.FaceCount(); }
  int GetTriangleCount() override;
  int GetVertexCount() override;
  void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                      DWORD argb) override;
  void Rebuild(CEditItem* requester, bool full) override;
  // Every triangle wound the other way round (the mesh turned inside out).
  void FlipFaces() override;
  void DrawOverlay(CEditItem* onBehalf) override;
  int OnMessage(const std::string& command, const std::string& argument) override;

  bool FillRenderBuffers(CEditItem* drawingItem) override;
  PureMesh* GetPureMesh() override { return &m_Mesh; }
  DynaMesh* GetDynaMesh() { return &m_Mesh; }
  const DynaMesh* GetDynaMesh() const { return &m_Mesh; }

  void PolishBrush(const CVec3& centre, const CVec3& direction) override;
  void CurvatureBrush(const CVec3& centre, const CVec3& direction) override;

  // Settles the mesh after a tool: relax, two Delaunay passes, index.
  void SettleMesh() override;
  // Builds triangles and half-edges from the source over the vertices, UV
  // points and colours already in the mesh, then compacts it. Degenerate,
  // wrongly wound and third-on-an-edge triangles are dropped, as are those
  // naming a vertex or UV point the mesh lacks or a vertex without a finite
  // position.
  void BuildFromTriangles(TriInds& source);

  void SetExportFilter(ExportFilter* filter) { m_ExportFilter = filter; }

  // Tube anchor: surface point where the current tube drag started.
  CVec3 m_TubeAnchor{0, 0, 0};

 private:
  void TubeDrag(const std::string& argument);
  void TextureSlice();
  // Slices along the first curve of the parent item, seen from the main camera.
  void CurveSliceCommand();

  // Rewrites only the corners and triangles changed since the last fill;
  // false when that is not known to give what a whole fill gives.
  bool RefillChanged(const MeshFillContext& c, CEditItem* drawingItem);

  DynaMesh m_Mesh;
  ExportFilter* m_ExportFilter = nullptr;
  // What the last whole or partial fill was made for; a partial fill needs
  // all of it unchanged.
  struct FillState {
    bool valid = false;
    CEditItem* drawer = nullptr;
    bool maskDisplay = false, shaders = false, colours = false;
    TextureMapping map;
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    uint64_t creations = 0;
    int32_t vertexCapacity = 0, indexCapacity = 0;
    bool wide = false;
    int32_t vertices = 0, triangles = 0;
  } m_LastFill;
  std::vector<int32_t> m_RefillVerts, m_RefillTris, m_RefillCorners;
};
