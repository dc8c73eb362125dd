// Scene-item base: every object the scene holds derives from CEditItem. It
// carries the flag word, the two transforms, the id record, the properties,
// the material and the bounds, the default behaviour of the item operations,
// the item bus commands and the shaded drawing through the shared effect.
#pragma once
#include "mesh/MeshRecords.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/CEditBase.h"
#include "app/CEditGroup.h"
#include "app/CMaterial.h"
#include "app/CObjProperties.h"
#include "foundation/Geometry.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/win32.h"

class CEditProxy;
class CEditAction;
class CEditQuad;
class CEditDyna;
class CEditNode;
class CVertexFilter;
struct ObjExportState;

// ItemFlags bits.
constexpr DWORD kItemSymmetrical = 0x1;
constexpr DWORD kItemHidden = 0x40;
constexpr DWORD kItemClosedGroup = 0x80;
constexpr DWORD kItemLocked = 0x100;
constexpr DWORD kItemFlipped = 0x200;
constexpr DWORD kItemLayerMask = 0xFF0000;
constexpr DWORD kItemPresentBeforeMerge = 0x1000000;
constexpr DWORD kItemParentRenumbered = 0x2000000;
constexpr DWORD kItemMarkedForDeletion = 0x4000000;
constexpr DWORD kItemWasSelectedOnCopy = 0x8000000;

// The 40-byte render vertex the mesh fills write.

// The texture-coordinate transform of an item: rotation and scale about
// (0.5, 0.5), then an offset.
struct TextureMapping {
  float cu = 0.5f, cv = 0.5f;
  float a = 1, b = 0, c = 0, d = 1;  // u' = a du + b dv, v' = c du + d dv
  float ou = 0, ov = 0;
  void operator()(float u, float v, float& outU, float& outV) const {
    const float du = u - cu, dv = v - cv;
    outU = a * du + b * dv + cu + ou;
    outV = c * du + d * dv + cv + ov;
  }
};

// Outline colour as red, green, blue, alpha.
struct SItemColour {
  float r, g, b, a;
};

class CEditItem : public CEditBase {
 public:
  using MessageHook = std::function<bool(CEditItem*, const std::string&, const std::string&)>;

  CEditItem();
  ~CEditItem() override;

  // --- chunk operations ---
  // Every item class reports its own ItemTypeId: an item without one would
  // be dropped on reload.
  DWORD ChunkId() const override = 0;
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override {}

  // --- listener ---
  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "MiscEditItem"; }

  // --- item operations ---
  virtual CEditItem* Clone() = 0;
  virtual CEditItem* CreateProxy();
  virtual CEditProxy* AsProxy() { return nullptr; }
  virtual std::string GetDisplayName();
  virtual CEditItem* Assign(const CEditItem& other);
  virtual void CopyFrom(const CEditItem& other);
  virtual void RemapItemId(int32_t oldId, int32_t newId) {}
  virtual void ReshapeCurrentCurve(int mode) {}
  virtual CEditItem* ConvertToQuadMesh();
  virtual CEditItem* ConvertToDynaMesh();
  virtual CEditItem* ConvertToSolid();
  virtual void SetMeshData(const uint32_t* indices, const MeshRenderVertex* vertices, int vertexCount,
                           int triangleCount, bool mapExport) {}
  virtual CEditItem* CreateExportMesh() { return ConvertToQuadMesh(); }
  virtual const char* GetShapeParamName(int index) { return nullptr; }
  virtual CEditBase* GetCurrentCurve() { return nullptr; }
  virtual void SetMaskByFilter(CVertexFilter* filter) {}
  virtual void PickElement(const SRay& ray) {}
  virtual bool DeleteCurrentCurve() { return false; }
  virtual bool DeleteSubSelection() { return false; }
  virtual bool IsCurveBased() { return false; }
  virtual void BeginGridWalk(int columns, int rows) {}
  virtual bool NextGridPoint(CVec3& point, CVec3& normal, CVec2& uv) { return false; }
  virtual void EvaluateSurface(float u, float v, CVec3& point, CVec3& normal) {}
  virtual CEditItem* GetQuadItem() { return nullptr; }
  virtual CEditAction* AsAction() { return nullptr; }
  virtual CEditQuad* AsQuad() { return nullptr; }
  virtual CEditDyna* AsDyna() { return nullptr; }
  virtual CEditItem* GetMeshItem() { return nullptr; }
  virtual bool HasSubSelection() { return false; }
  // Tidies a mesh after a tool has worked on it.
  virtual void SettleMesh() {}
  virtual void ApplyBrush(int first, int second) {}
  virtual void EndBrushStroke() {}
  virtual std::string GetClassTag() { return "BASECLAS"; }
  virtual void Rebuild(CEditItem* requester, bool full) = 0;
  virtual void DrawOverlay(CEditItem* onBehalf) = 0;
  virtual void DrawHighlight(CEditItem* onBehalf);
  virtual void RenderMesh(CEditItem* onBehalf) = 0;
  virtual void RenderEdges() = 0;
  virtual void PickDistance(const SRay& ray, float& distance, float& t);
  virtual void PickMeshDistance(const SRay& ray, float& marker, float& t);
  virtual bool RayHit(const SRay& ray, float& t, CVec3& point) { return false; }
  virtual void UpdateGroupBounds() {}
  virtual void RecalcBounds() { SetEmptyBounds(); }
  virtual void FlipFaces() {}
  virtual void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) {}
  virtual void MultiplyMatrix(const D3DXMATRIX& m, const D3DXMATRIX* ignored) { localMatrix = localMatrix * m; }
  virtual bool CommitEdits() { return true; }
  virtual bool IsDiscardable(CEditItem* item) { return false; }
  virtual std::string GetTypeName() = 0;
  virtual int GetIconIndex() = 0;
  virtual bool IsBone() { return false; }
  virtual CVec3 GetCentre();
  virtual CVec3 GetPivot() { return GetCentre(); }
  virtual int GetCurveCount() = 0;
  virtual CEditBase* GetCurve(int index) { return nullptr; }
  // The most curves the item takes: -1 no limit; drawing tools stop there.
  virtual int GetMaxCurveCount() = 0;
  virtual const char* GetTechniqueName() { return nullptr; }
  // "DynaMesh" or "ReveVodi" for items that convert on editing, else none.
  virtual const char* GetConvertTypeName() { return nullptr; }
  virtual CSMessageListener* GetCurrentCurveListener() { return nullptr; }
  virtual void Write3dsChunks(CFile* file) {}
  virtual void WriteClaylingMap(const std::string& fileName);
  virtual void AddToOstraMap();
  virtual std::string GetEditTitle() = 0;
  virtual void ShowContextMenu(int argument) {}
  virtual int GetPrimitiveCount() { return 0; }
  virtual void Draw(int pass, CEditItem* owner = nullptr);
  // The fixed-function texture stages of one draw of the backup renderer.
  void BindFixedFunctionLayers(CMaterial* material, bool highlight, int stateWord);
  virtual void BuildTriMesh2D() {}
  virtual SItemColour GetColours(bool selected);
  virtual void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex,
                              int reserved, DWORD argb) {}
  virtual int GetTriangleCount() { return 0; }
  virtual int GetVertexCount() { return 0; }
  virtual void MergeSmooth();
  virtual void MergeQuick();
  virtual void BooleanWithChildren(int operation);

  // --- non-virtual operations ---
  bool TestFlag(DWORD mask) const { return (flags & mask) != 0; }
  void SetFlag(DWORD mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }
  void CopyFlags(const CEditItem& other) { flags = other.flags; }
  void SetLayer(unsigned layer) { flags = (flags & ~kItemLayerMask) | ((layer & 0xFF) << 16); }
  int GetLayer() const { return static_cast<int>((flags >> 16) & 0xFF); }
  void CopyFlagsAndIds(const CEditItem& other);
  void CopyPropertiesFrom(const CEditItem& other);
  void PasteMaterialFrom(const CEditItem& other);
  // Gives the target this item's id, world matrix and properties, then
  // rebuilds it; `keepShape` keeps what the target is built from
  // (`CObjProperties::CopyShapeFrom`).
  void TransferTo(CEditItem* target, bool keepPaintedLayer, bool keepShape = false);
  const float* GetBounds() const { return bounds; }
  DWORD GetColourArgb() const;
  void SetColourArgb(DWORD argb);
  CMaterial* GetEffectiveMaterial();
  bool CopyEffectiveMaterial(CMaterial& out);
  void SetEffectiveMaterial(const CMaterial& material, bool withPaintedLayers);
  TextureMapping MakeTextureMapping() const;
  // Writes the item into the OBJ export in progress (its writer's state),
  // once more mirrored when the item is symmetrical.
  void WriteExportMesh(ObjExportState& state);
  void WriteExportMeshPass(ObjExportState& state, int pass);
  bool IsSelected();
  bool IsInSelectedGroup();
  static std::vector<MessageHook>& GetMessageHooks();

  // Old callers: the values every item shares (flags, ids, names, property values).
  void CopyBaseFrom(const CEditItem& other) { CopyFrom(other); }

  int32_t GetId() const { return group.GetId(); }
  void SetEmptyBounds();
  void SetBounds(const CVec3& minimum, const CVec3& maximum);
  // Grows the bounds to include the box.
  void GrowBounds(const float box[6]);

  // Drawing helpers (process-wide state valid within one draw chain).
  void SelectTechnique(CEditItem* owner, bool bump, int pass);
  void DrawFixedFunction(int pass, CEditItem* owner);
  void SetLightTextureMatrices(int stateWord);
  static void SetPendingInstanceMatrix(const D3DXMATRIX* matrix);

  // Voxel conversion helper: a mesh item built from this item's render mesh.
  CEditItem* BuildMeshItem(CEditItem* meshItem);

  D3DXMATRIX worldMatrix;
  D3DXMATRIX localMatrix;
  std::string displayName;
  int32_t proxyCount = 0;
  CEditGroup group;
  CObjProperties properties;
  CMaterial material;
  float bounds[6];
  BYTE needsRebuild = 1;
};

// Appends every selected item (including items below selected groups) except `except`.
void CollectSelectedItemsExcept(std::vector<CEditItem*>& out, CEditItem* except);

// The map-export switch read by mesh items built for a sculpt-map export.
bool IsMapExport();
