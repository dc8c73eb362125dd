// An instance: shows its target item (found by id) under an instance matrix
// of its own, with its own look, without copying the target's geometry.
#pragma once
#include "app/CEditItem.h"

// Answers are forwarded to whatever GetTarget finds at that moment, so nothing about the target is
// cached here and a change to it shows at once. Rays pass through RayToTargetSpace first, while
// counts and the centre come back exactly as the target gives them. Rebuild is empty because there
// is no geometry of its own to build.
class CEditProxy : public CEditItem {
 public:
  static constexpr DWORD kChunkId = 0xED170012;

  CEditProxy();

  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override { Rebuild(this, true); }

  CEditItem* Clone() override;
  // A proxy of a proxy is a copy naming the same target, so this adds no further link to a chain.
  CEditItem* CreateProxy() override { return Clone(); }
  CEditProxy* AsProxy() override { return this; }
  // Keeps the link alive when the target is given a new id.
  void RemapItemId(int32_t oldId, int32_t newId) override {
    if (targetId == oldId) targetId = newId;
  }
  CEditItem* ConvertToQuadMesh() override { return nullptr; }
  CEditItem* ConvertToDynaMesh() override { return nullptr; }
  CEditItem* CreateExportMesh() override;
  const char* GetShapeParamName(int index) override { return GetTarget()->GetShapeParamName(index); }
  void PickElement(const SRay& ray) override { GetTarget()->PickElement(RayToTargetSpace(ray)); }
  CEditItem* GetMeshItem() override { return GetTarget()->GetMeshItem(); }
  bool HasSubSelection() override { return GetTarget()->HasSubSelection(); }
  std::string GetClassTag() override { return "EDITPROXY"; }
  void Rebuild(CEditItem*, bool) override {}
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override;
  void RenderEdges() override { GetTarget()->RenderEdges(); }
  // Both results are handed back as the target wrote them, without conversion to scene units.
  void PickDistance(const SRay& ray, float& distance, float& t) override {
    GetTarget()->PickDistance(RayToTargetSpace(ray), distance, t);
  }
  void PickMeshDistance(const SRay& ray, float& marker, float& t) override {
    GetTarget()->PickMeshDistance(RayToTargetSpace(ray), marker, t);
  }
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) override;
  std::string GetTypeName() override { return GetTarget()->GetTypeName(); }
  int GetIconIndex() override { return 72; }
  // This is the centre before the instance matrix; GetPivot gives the placed one.
  CVec3 GetCentre() override { return GetTarget()->GetCentre(); }
  CVec3 GetPivot() override;
  int GetCurveCount() override { return GetTarget()->GetCurveCount(); }
  int GetMaxCurveCount() override { return GetTarget()->GetMaxCurveCount(); }
  CSMessageListener* GetCurrentCurveListener() override { return GetTarget()->GetCurrentCurveListener(); }
  int GetPrimitiveCount() override { return GetTarget()->GetPrimitiveCount(); }
  int GetTriangleCount() override { return GetTarget()->GetTriangleCount(); }
  // FillRenderMesh rewrites exactly this many vertices, so the count must stay the target's own.
  int GetVertexCount() override { return GetTarget()->GetVertexCount(); }
  std::string GetEditTitle() override { return "Proxy " + GetTypeName(); }
  SItemColour GetColours(bool selected) override {
    return selected ? SItemColour{0.6f, 1.0f, 0.8f, 0.5f} : SItemColour{0.2f, 0.6f, 0.4f, 0.5f};
  }
  void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                      DWORD argb) override;

  // The target in the scene, or the stub when there is none with that id.
  CEditItem* GetTarget();
  CEditProxy* Assign(const CEditProxy& other);
  SRay RayToTargetSpace(const SRay& ray) const;

  // Names the target by id rather than by pointer, so a target that has been deleted resolves to
  // the stub.
  int32_t targetId = -1;
  // Has no initialiser here; the constructor sets it to identity.
  D3DXMATRIX instanceMatrix;
  // Carried unchanged through copying, saving and loading.
  DWORD reserved = 0;
};

// Reads and writes the proxy's own data inside its item chunk.
class CProxyChunker : public CChunker {
 public:
  // Null is allowed so that the shared reader can exist before its first proxy. Save uses the
  // pointer untested and needs a bound one.
  explicit CProxyChunker(CEditProxy* proxy = nullptr) : m_proxy(proxy) {}
  DWORD ChunkId() const override { return CEditProxy::kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;
  void Bind(CEditProxy* proxy) { m_proxy = proxy; }

 private:
  CEditProxy* m_proxy;
};
