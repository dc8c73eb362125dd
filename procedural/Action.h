// Procedural actions: one prototype per action type, held by the registry.
// Prototypes keep no state of their own; every operation is given the action
// item it works on, which keeps the inputs, the values and the results.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Vec.h"
#include "platform/d3dx9/d3dx9math.h"
#include "procedural/ActionParams.h"

class CEditAction;
class CEditItem;

class Action {
 public:
  explicit Action(std::string typeName = "") : typeName(std::move(typeName)) {}
  virtual ~Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;

  // Computes the item's results.
  virtual void Apply(CEditAction* item) {}
  // Guides drawn while the item is selected.
  virtual void DrawGuides(CEditAction* item) {}
  virtual void Render(CEditAction* item) {}
  virtual void RenderWire(CEditAction* item) {}
  virtual CVec3 GetCentre(CEditAction* item) { return CVec3(0, 0, 0); }
  // The action's part of a bake, before the results move into the scene.
  virtual void Bake(CEditAction* item) {}
  virtual bool IsProxy() const { return false; }
  // The item whose look the results are drawn with; none: their own.
  virtual CEditItem* GetResultStyleItem(CEditAction* item) { return nullptr; }

  // Makes an action item of the selection and gives it this action.
  void ApplyToSelectedItem();

  std::string typeName;
  int32_t registrationIndex = -1;
  ParamDefs params;
};

class CActionRegistry {
 public:
  static CActionRegistry& Instance();
  ~CActionRegistry();

  void Register(Action* action);
  // The first prototype of that exact type name; "Null" when none has it.
  Action* FindByName(const std::string& name) const;
  Action* First() const { return all.empty() ? nullptr : all.front(); }
  // The prototype array instances are given.
  Action* ProxyPrototype() const { return proxyPrototype; }

  std::vector<Action*> all;
  std::vector<Action*> plain;
  std::vector<Action*> proxies;
  Action* proxyPrototype = nullptr;

 private:
  CActionRegistry();
};

// The selected item when it is an action item, else none.
CEditAction* GetSelectedActionItem();
// A new action item, in the scene and selected, that takes the selection as
// its inputs (owned by a plain action, by id for a proxy action).
CEditAction* CreateActionItem(bool isProxy);

// Angles: round to multiples of a step in whole degrees, halves away from
// the negative side as the rotation tools expect.
float SnapAngleToStep(int stepDegrees, float angleRadians);
// The rotation of a matrix snapped per Euler angle, with its translation;
// scale and shear are dropped.
D3DXMATRIX SnapMatrixRotation(const D3DXMATRIX& m, int stepDegrees);
void QuaternionToEuler(const D3DXQUATERNION& q, float& roll, float& pitch, float& yaw);
