// The action item: applies one action to its input items and owns the
// results, recomputed from nothing on every rebuild until it is baked. It is
// a curve set, so the slices, the rails and the rail arrays read the curves
// drawn into it.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/ItemFactory.h"
#include "curves/CEditMultiLineBase.h"
#include "procedural/ActionParams.h"
#include "tools/CEditGizmo.h"

class Action;
class CEditAction;

enum ActionInputKind : uint32_t { kInputNone = 0, kInputById = 1, kInputOwned = 2 };

struct ActionInput {
  ActionInput() = default;
  ActionInput(const ActionInput&) = delete;
  ActionInput& operator=(const ActionInput&) = delete;
  ActionInput(ActionInput&& other) noexcept;
  ActionInput& operator=(ActionInput&& other) noexcept;
  ~ActionInput() { Reset(); }

  // The owned item, or the scene item of that id; none otherwise.
  CEditItem* Get() const;
  void Reset();
  void SetOwned(CEditItem* owned);
  void SetById(CEditItem* sceneItem);
  // Owned inputs are cloned; references copy kind and id.
  void Assign(const ActionInput& other);

  uint32_t kind = kInputNone;
  int32_t id = -1;
  CEditItem* item = nullptr;
};

// The action chunk 0x3D01000D: the type name and the input records.
class CActionChunker : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x3D01000D;
  explicit CActionChunker(CEditAction* owner) : m_owner(owner) {}
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;

 private:
  CEditAction* m_owner;
};

// The geometry of owned inputs, chunk 0x3D01000F: u32 format (1), u32 count,
// then per item its input index (i32); the items follow as child chunks in
// that order. Readers that do not know it skip it by its size.
class COwnedInputsChunker : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x3D01000F;
  explicit COwnedInputsChunker(CEditAction* owner) : m_owner(owner) {}
  ~COwnedInputsChunker() override;
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override;

 private:
  CEditAction* m_owner;
  std::vector<int32_t> m_slots;
  std::vector<CEditItem*> m_items;
};

class CEditAction : public CEditMultiLineBase, public IEditGizmoOwner {
 public:
  CEditAction();
  ~CEditAction() override;

  DWORD ChunkId() const override { return kItemAction; }
  DWORD ChunkVersion() const override { return 1; }
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  void PostLoad() override;

  CEditItem* Clone() override;
  void CopyFrom(const CEditItem& other) override;
  void PickElement(const SRay& ray) override;
  CEditAction* AsAction() override { return this; }
  bool HasSubSelection() override { return gizmos.selected != -1 || current != -1; }
  std::string GetClassTag() override { return "EDITACTION"; }
  void Rebuild(CEditItem* requester, bool full) override;
  void RecalcBounds() override;
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override;
  void RenderEdges() override;
  void PickDistance(const SRay& ray, float& distance, float& t) override;
  void PickMeshDistance(const SRay& ray, float& marker, float& t) override;
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) override;
  void RemapItemId(int32_t oldId, int32_t newId) override;
  bool IsDiscardable(CEditItem*) override { return false; }
  std::string GetTypeName() override { return "Action"; }
  int GetIconIndex() override { return 72; }
  CVec3 GetCentre() override;
  int GetMaxCurveCount() override { return -1; }
  CSMessageListener* GetCurrentCurveListener() override;
  std::string GetEditTitle() override { return CEditMultiLineBase::GetEditTitle(); }
  void Draw(int pass, CEditItem* owner = nullptr) override;
  // A chain of actions reads the result of the one before it.
  CEditItem* ConvertToQuadMesh() override;
  CEditItem* ConvertToDynaMesh() override;
  // "SetAction:<type name>" and "SetParam:<name>,<kind>,<value>" (the value
  // as FormatParamValue writes it): what the action panel sends, so that a
  // recorded session replays them.
  int OnMessage(const std::string& command, const std::string& argument) override;

  Action* GetAction() const;
  const ParamDefs* GetParamDefs() const;
  void SetAction(Action* action);
  // Refuses (answers false) an item that is this one or that reads this
  // item's results, directly or along a chain.
  bool SetInputs(const std::vector<CEditItem*>& items, bool owned);
  CEditItem* GetFirstInput() const;
  void AddResult(CEditItem* item) { results.push_back(item); }
  void ClearResults();
  // Working copies of the first input, the only result afterwards.
  CEditItem* MakeWorkingMesh(bool wantAdaptive);
  CEditQuad* MakeWorkingQuad();
  CEditDyna* MakeWorkingDyna();
  void Bake();
  void CopyAction(const CEditAction& other);

  bool GetBoolParam(const std::string& name) const;
  float GetFloatParam(const std::string& name) const;
  int32_t GetIntParam(const std::string& name) const;
  D3DXMATRIX GetMatrixParam(const std::string& name) const;
  ParamValue GetParam(const std::string& name) const;
  // The polyline of curve i, none past the end.
  const CPolyLine* GetCurvePolyLine(int index) const;

  // Whether `item` reads `target` as an input, directly or through other
  // action items.
  static bool DependsOn(CEditItem* item, const CEditItem* target);

  // How deep the drawing of nested results is (gizmos draw only at 0).
  static int& ResultDepth() { return ActionNestingDepth(); }

  // The gizmos' view of this item: its action's matrix parameters.
  int GizmoParamCount() override;
  std::string GizmoParamName(int index) override;
  int GizmoParamAxisCount(int index) override;
  int GizmoParamMode(int index) override;
  bool ExchangeMatrix(const std::string& name, D3DXMATRIX& matrix, bool get) override;
  CEditItem* GizmoInput() override { return GetFirstInput(); }
  bool IsOwnerSelected() override { return IsSelected(); }

  ParamSet params;
  CEditGizmoSet gizmos;
  Action* action = nullptr;
  std::vector<ActionInput> inputs;
  std::vector<CEditItem*> results;

 private:
  friend class COwnedInputsChunker;
  std::unique_ptr<CActionChunker> m_actionReader;
  std::unique_ptr<COwnedInputsChunker> m_ownedReader;
  bool m_drawing = false;
  // How deep this item lies among owned inputs while a file is read.
  static constexpr int kMaxOwnedDepth = 32;
  int m_readDepth = 0;
};

// Rebuilds, once each and inputs first, every action item of the scene that
// reads `changed` directly or along a chain.
void RebuildActionsUsing(CEditItem* changed);
// Rebuilds every action item of the scene, inputs first (after a read).
void RebuildAllActionItems();
void RegisterActionItemClass();
