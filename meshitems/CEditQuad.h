// The polygon mesh item: a scene item holding a mesh of quads and triangles.
// OBJ import, conversions into a polygon mesh, joins and the mesh commands
// that split an item make it; the curve-built surfaces stand on it.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "meshitems/CEditPure.h"
#include "mesh/QuadMesh.h"

class CFile;

struct ObjGroupRecord;
struct ObjExportState;
class CMaterial;

class CEditQuad : public CEditPure {
 public:
  static constexpr DWORD kChunkId = 0xED17000E;
  static constexpr DWORD kLegacyChunkId = 0xED170008;
  static constexpr DWORD kMeshChunkId = 0x3D010009;

  CEditQuad();
  ~CEditQuad() override;

  // The item factory's constructors of both type ids.
  static void RegisterItemClasses();

  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Load(CFile* file) override;
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  // Rebuilds; refuses (as damaged input) a mesh whose indices leave its arrays.
  void PostLoad() override;

  int OnMessage(const std::string& command, const std::string& argument) override;

  CEditItem* Clone() override;
  // The mesh (when the other item is a polygon mesh item), then the item
  // data; the buffers are refilled on the next rebuild.
  void CopyFrom(const CEditItem& other) override;
  CEditItem* ConvertToQuadMesh() override;
  CEditItem* ConvertToDynaMesh() override;
  void SetMeshData(const uint32_t* indices, const MeshRenderVertex* vertices, int vertexCount, int triangleCount,
                   bool pairTriangles) override;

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
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override { CEditPure::RenderMesh(onBehalf); }
  void RenderEdges() override { CEditPure::RenderEdges(); }
  CEditQuad* AsQuad() override { return this; }
  const char* GetTechniqueName() override;
  void FlipFaces() override;
  void WriteClaylingMap(const std::string& fileName) override;
  // Draws every face into the developer raster map; the conversions of the
  // other item kinds end here.
  void AddToOstraMap() override;
  int GetPrimitiveCount() override { return GetExportFaceCount(); }
  // Triangles of the mesh (a quad counts 2) and its UV points.
  int GetExportFaceCount();
  int GetExportVertexCount() { return m_Mesh.m_UVPoints.count; }

  // Mesh commands.
  void Mirror();
  void DeleteMirrorHalf();
  // The scene's copy of the masked part, or none.
  CEditItem* Detach();
  void Explode();
  void MeshConnected();
  void Extrude();
  // Reads the OBJ text into the mesh and rebuilds. Returns why the file was
  // refused (the mesh is then empty), or an empty text.
  std::string ImportObj(FILE* file, std::vector<ObjGroupRecord>& groups);
  // Appends one object with its material block to the OBJ export in
  // progress and advances its index bases; mirrored in x when asked.
  void WriteObj(ObjExportState& state, bool mirror, const std::string& name, const CMaterial& material);

  // UV projections.
  void UVProjectFrontBack();
  void UVProjectPerspective();
  // The loft's closed slab: the sheet doubled, moved apart and stitched.
  void Thicken(const std::vector<int32_t>& loop, float thickness, float inset);

  // Sculpt-map image: false when nothing was written (no points, or the
  // file could not be created).
  bool WriteSculptMap(const std::string& fileName);

  BYTE m_LegacyBody = 0;

 protected:
  // Every face index inside the point and UV-point arrays, every UV point's
  // vertex inside the point array.
  bool IndicesInRange() const;

  QuadMesh m_Mesh;
};

// The index of the first UV point of the vertex at or after start; a new one
// (0, 0, vertex, flags 1) when there is none.
int32_t FindUVPointOfVertex(int32_t vertex, int32_t start, UVPointStore& store);
// One UV point per point (x, y of the point) and face UV indices equal to the
// vertex indices.
void ResetUVPointsOfArrays(MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces);
// Resizes the colour store of a mesh whose points were just doubled from
// `points`: copy i + points takes the colour of point i. An empty store stays
// empty.
void DuplicatePointColours(ColourStore& colours, int32_t points);
// One point per group of a vertex's faces that meet without a crease.
void SplitVerticesAtCreases(MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces);
// A point of its own for every face corner.
void UnweldFaceCorners(MeshArray<QPoint>& points, UVPointStore& uvs, MeshArray<QFace>& faces);
// Sets the mask weight to 1 on every point of every face connected through
// shared points to a face with a point weighted above 0.1.
void CollectMaskedFaces(MeshArray<QPoint>& points, MeshArray<QFace>& faces);

// How a sculpt map stores a surface point: the mesh's bounding box taken to
// 0..255 (per axis with uniform-sized claylings on, else by its largest
// extent, centred), and the scaled point as blue = y, green = 255 - x,
// red = z.
struct SculptMapScale {
  explicit SculptMapScale(const QuadMesh& mesh);
  CVec3 operator()(const CVec3& p) const;
  float scale[3];
  float offset[3];
};
void SculptMapPixel(const CVec3& scaled, BYTE* bgr);
