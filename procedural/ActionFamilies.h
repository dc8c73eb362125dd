// The action types: mesh commands, deformers, rail fitting, the empty
// action, proxies and arrays.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "procedural/Action.h"

class CEditDyna;
class DynaMesh;
class CPolyLine;
class PureMesh;
typedef float (*DynaEdgeCriterion)(DynaMesh* mesh, int32_t he);

// --- mesh commands on a fresh conversion of the first input ---
class ActionCommand : public Action {
 public:
  using Action::Action;
};

class ActionExtrude : public ActionCommand {
 public:
  ActionExtrude();
  void Apply(CEditAction* item) override;
};

class ActionReduce : public ActionCommand {
 public:
  ActionReduce();
  void Apply(CEditAction* item) override;
  // "Reduce To" as the percentage the decimation keeps.
  static int Percentage(float reduceTo);
};

class ActionRefine : public ActionCommand {
 public:
  ActionRefine();
  void Apply(CEditAction* item) override;
  // "Refine By" as the refinement amount 0..1000.
  static int Amount(float refineBy);
};

class ActionSlice : public ActionCommand {
 public:
  explicit ActionSlice(std::string typeName);
  // Smooths and relaxes along the cut, twice.
  static void PostSlice(CEditDyna* working, CEditAction* item);
};

class ActionSliceCurve : public ActionSlice {
 public:
  ActionSliceCurve();
  void Apply(CEditAction* item) override;
};

class ActionSliceNearCurve : public ActionSlice {
 public:
  ActionSliceNearCurve();
  void Apply(CEditAction* item) override;
};

class ActionSliceMesh : public ActionSlice {
 public:
  ActionSliceMesh();
  void Apply(CEditAction* item) override;
  static std::vector<PureMesh*> Cutters(CEditAction* item);
};

// The score of an edge for each refine method; none for other methods.
DynaEdgeCriterion RefineScoreFunction(int method, bool displaced);

// --- deformers: a point function in the local frame "Location" ---
using PointFunction = std::function<CVec3(const CVec3&)>;

class ActionDeform : public Action {
 public:
  explicit ActionDeform(std::string typeName);
  void Apply(CEditAction* item) override;
  void DrawGuides(CEditAction* item) override { DrawCage(item); }
  // The type's point function with the item's values read once.
  virtual PointFunction DeformPoint(CEditAction* item) = 0;
  static PointFunction MakeLocatedDeformer(PointFunction f, const D3DXMATRIX& location);
  void DrawCage(CEditAction* item);
};

class ActionTransform : public ActionDeform {
 public:
  ActionTransform();
  PointFunction DeformPoint(CEditAction* item) override;
};

class ActionTwist : public ActionDeform {
 public:
  ActionTwist();
  PointFunction DeformPoint(CEditAction* item) override;
};

class ActionTaper : public ActionDeform {
 public:
  ActionTaper();
  PointFunction DeformPoint(CEditAction* item) override;
};

class ActionBend : public ActionDeform {
 public:
  ActionBend();
  PointFunction DeformPoint(CEditAction* item) override;
};

class ActionFitToRails : public Action {
 public:
  ActionFitToRails();
  void Apply(CEditAction* item) override;
};

class ActionNull : public Action {
 public:
  ActionNull() : Action("Null") {}
};

// --- instances of the first input, which stays in the scene ---
class ActionProxy : public Action {
 public:
  ActionProxy();
  void Apply(CEditAction* item) override;
  void Render(CEditAction* item) override;
  void RenderWire(CEditAction* item) override;
  CVec3 GetCentre(CEditAction* item) override;
  void Bake(CEditAction* item) override;
  bool IsProxy() const override { return true; }
};

// The most instances one array item makes.
constexpr int kMaxArrayInstances = 10000;

// Answers false once the instances are exhausted, else writes the next
// instance matrix and answers true.
using InstanceGenerator = std::function<bool(D3DXMATRIX&)>;

class ActionProxies : public Action {
 public:
  using Action::Action;
  void Apply(CEditAction* item) override;
  void Bake(CEditAction* item) override;
  bool IsProxy() const override { return true; }
  CEditItem* GetResultStyleItem(CEditAction* item) override;
  virtual InstanceGenerator ComputeInstanceTransforms(CEditAction* item) = 0;
};

class ActionArray : public ActionProxies {
 public:
  ActionArray();
  CVec3 GetCentre(CEditAction* item) override;
  InstanceGenerator ComputeInstanceTransforms(CEditAction* item) override;
};

class ActionArrayRails : public ActionProxies {
 public:
  ActionArrayRails();
  InstanceGenerator ComputeInstanceTransforms(CEditAction* item) override;
};

// A "Proxy" action item (outside the scene) that draws the input under the
// matrix.
CEditAction* MakeProxyInstance(CEditItem* input, const D3DXMATRIX& matrix);
// Frames along drawn rails: rows side, up, along and the rail point.
D3DXMATRIX RailFrameMatrix(const CPolyLine* rail, float t);
D3DXMATRIX TwoRailFrameMatrix(const CPolyLine* rail0, const CPolyLine* rail1, float t);
// matrix x translation(point).
D3DXMATRIX PostTranslate(const D3DXMATRIX& m, const CVec3& point);
