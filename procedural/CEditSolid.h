// The solid item: a voxel solid placed in the world by an origin and a cell
// size. The voxel merges build one or two of them on the fly from scene
// items, combine them and hand back a quad mesh item of the result; the
// scene never keeps a solid item. Its surface entries show as a point cloud.
#pragma once
#include <memory>
#include <vector>

#include "app/CEditItem.h"
#include "platform/mfc/CDialog.h"
#include "procedural/CPolygonMesh.h"
#include "procedural/CSolid.h"

struct IDirect3DVertexBuffer9;
class CUPDialog;

// Vertex buffer of the surface entries: position, normal, colour (28 bytes).
class CPointCloud {
 public:
  struct Point {
    CVec3 position;
    CVec3 normal;
    DWORD colour;
  };
  virtual ~CPointCloud();
  bool Reserve(int n);
  Point* Lock(int n);
  void Unlock();
  void Bind();
  void Draw();
  int drawnCount = 0;

 private:
  bool m_valid = false;
  IDirect3DVertexBuffer9* m_buffer = nullptr;
  int m_capacity = 0;
};

class CEditSolid : public CEditItem {
 public:
  static constexpr DWORD kChunkId = 0xED170009;

  CEditSolid();
  ~CEditSolid() override;

  // Rasterises the items into the grid and fills what their surfaces enclose
  // (an open surface stays a one-cell shell). `frame`, when given, are the
  // items whose bounds fix origin, cell size and dimensions, so that two
  // solids built over the same frame share one grid. False, after a message,
  // when there is no surface or memory runs out.
  bool BuildFromItems(std::vector<CEditItem*> items, const std::vector<CEditItem*>* frame = nullptr);
  // The two halves of a build. The first, on the user-interface thread, takes
  // the items' triangles and sizes the grid (it may ask to coarsen); the
  // second only computes, so a long merge runs it on a worker. It polls the
  // dialog, when given, for Cancel (false then) and reports to it.
  bool PrepareBuild(std::vector<CEditItem*> items, const std::vector<CEditItem*>* frame = nullptr);
  bool RasterisePending(CUPDialog* progress = nullptr);
  size_t PendingTriangles() const;
  // The rasterising work the pending triangles ask for, in pieces: it follows
  // their area in cells, not their count.
  double PendingWork() const;
  int64_t GridCells() const;
  // Rebuilds the item after RasterisePending; a mesh made on the worker
  // becomes its cached polygonisation.
  void FinishBuild(std::unique_ptr<CPolygonMesh> mesh = nullptr);
  std::unique_ptr<CPolygonMesh> Polygonise() const;
  // op 0 subtracts the other solid, 1 intersects with it.
  void Combine(CEditSolid& other, int op);
  // The cells of Combine without the rebuild.
  void CombineCells(CEditSolid& other, int op);
  void CreateSolid();
  void FreeSolid();
  CPolygonMesh* EnsurePolygonMesh();
  void FreePolygonMesh();
  void ResetToDefaultGrid();
  CSolid* GetSolid() { return m_solid.get(); }

  // --- item ---
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  CEditItem* Clone() override;
  void CopyFrom(const CEditItem& other) override;
  void Rebuild(CEditItem* requester, bool full) override;
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override;
  void RenderEdges() override;
  std::string GetTypeName() override { return "Solid"; }
  int GetIconIndex() override { return 72; }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  std::string GetEditTitle() override { return "Solid"; }
  void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                      DWORD argb) override;
  int GetTriangleCount() override;
  int GetVertexCount() override;
  void BooleanWithChildren(int operation) override;

  CVec3 origin{0, 0, 0};
  float cellSize = 0.02f;
  // "Solid too Complex" is said once per merge.
  bool tooComplexShown = false;
  CVec3 boundsMin, boundsMax;

 private:
  std::unique_ptr<CSolid> m_solid;
  std::unique_ptr<CPolygonMesh> m_mesh;
  CPointCloud m_cloud;
  // Triangles of the items to rasterise, in world units.
  struct SourceMesh {
    std::vector<uint32_t> indices;
    std::vector<MeshRenderVertex> vertices;
  };
  std::vector<SourceMesh> m_pending;
};

// The voxel merges. Each answers the quad mesh item of the result (the
// caller owns it) or none: after one message when nothing could be merged,
// without one when the user cancelled. A long merge shows the progress
// dialog with Cancel.
CEditItem* VoxelMergeItems(const std::vector<CEditItem*>& items);
// op 0: a minus the others; 1: a intersected with the others.
CEditItem* VoxelBooleanItems(CEditItem* a, const std::vector<CEditItem*>& others, int op);

// How a polyline turns at each inner point: the unit axis of the turn times
// its angle (zero at both ends and where it runs straight on).
class PolylineTurningFrame {
 public:
  void Build(const std::vector<CVec3>& points);
  CVec3 start{0, 0, 0};
  CVec3 direction{0, 0, 0};
  std::vector<CVec3> turns;
};

// The cell size new solid items take.
float& SolidCellSize();
void SetSolidCellSizePreset(const std::string& word);

// "Choose precision for merge operations."
class DialogSolid : public CDialog {
 public:
  enum { IDD = 191 };
  enum : int { IDC_CELL_SIZE = 1065, IDC_ROUGH = 1069, IDC_MEDIUM = 1070, IDC_FINE = 1071 };
  explicit DialogSolid(CWnd* parent = nullptr);
  BOOL OnCommand(int id, int notifyCode) override;
  float cellSize = 0.02f;

 protected:
  void DoDataExchange(CDataExchange* dx) override;

 private:
  void SetPreset(float value);
};

// The modal cell-size dialog of "VOXEL_MERGE_PROPERTIES"; OK stores the value.
void RunSolidCellSizeDialog();
