// Edit gizmos: each matrix parameter of a procedural action shows in the 3D
// views as the bounding box of the action's first input, transformed by the
// parameter's matrix. The transform tools' bus lines reach the selected
// gizmo, which multiplies its parameter's matrix by their transform.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CSMessageListener.h"
#include "foundation/Geometry.h"
#include "platform/d3dx9/d3dx9math.h"

class CEditItem;

// What a gizmo needs of the action item that owns it: its matrix
// parameters in order, their values, its first input and its selection.
class IEditGizmoOwner {
 public:
  virtual ~IEditGizmoOwner() = default;
  virtual int GizmoParamCount() = 0;
  virtual std::string GizmoParamName(int index) = 0;
  // MatrixParamAxisCount: 3 for the matrix types, -1 for every other type.
  virtual int GizmoParamAxisCount(int index) = 0;
  // MatrixParamGizmoMode: 1 "MatrixOrig", 0 "Matrix", -1 otherwise.
  virtual int GizmoParamMode(int index) = 0;
  // Reads or writes a named matrix parameter; false when the name is absent.
  virtual bool ExchangeMatrix(const std::string& name, D3DXMATRIX& matrix, bool get) = 0;
  virtual CEditItem* GizmoInput() = 0;
  virtual bool IsOwnerSelected() = 0;
};

class CEditGizmo : public CSMessageListener {
 public:
  CEditGizmo(IEditGizmoOwner* owner, std::string name, int mode) : owner(owner), name(std::move(name)), mode(mode) {}
  int OnMessage(const std::string& command, const std::string& argument) override;
  std::string GetName() override { return "MiscEditGizmo"; }

  bool GetMatrix(D3DXMATRIX& m);
  void SetMatrix(const D3DXMATRIX& m);
  // The parameter's matrix becomes matrix x m.
  void ApplyTransform(const D3DXMATRIX& m);
  void Draw(DWORD colour);
  // Lowers the best distance (and sets the ray parameter) when an edge lies nearer the ray.
  void Pick(const SRay& ray, float& best, float& rayParameter);
  // The twelve box edges after the point transform; none without an input.
  std::vector<std::pair<CVec3, CVec3>> Edges();

  IEditGizmoOwner* owner;
  std::string name;
  int32_t mode;
};

// The move, rotate and scale tools add theirs when they are made.
using EditGizmoHook = std::function<bool(CEditGizmo*, const std::string&, const std::string&)>;
std::vector<EditGizmoHook>& GetEditGizmoHooks();
// Above 0 while an action draws the actions nested in it.
int& ActionNestingDepth();

class CEditGizmoSet {
 public:
  void Clear() { gizmos.clear(), selected = -1; }
  void Rebuild(IEditGizmoOwner* owner);
  void DrawAll(IEditGizmoOwner* owner);
  // The gizmo nearest the ray within 0.1, or -1; `distance` gets its distance.
  int PickNearest(const SRay& ray, float* distance = nullptr);
  // Every gizmo's matrix := matrix x m.
  void ApplyTransform(const D3DXMATRIX& m);
  size_t Count() const { return gizmos.size(); }
  void NearestEdgeDistance(const SRay& ray, float& best, float& rayParameter);
  // The index selected, -1 when no gizmo has that name.
  int SelectByName(const std::string& name);
  CEditGizmo* Selected() { return selected >= 0 && selected < int(gizmos.size()) ? gizmos[selected].get() : nullptr; }

  int32_t selected = -1;
  std::vector<std::unique_ptr<CEditGizmo>> gizmos;
};
