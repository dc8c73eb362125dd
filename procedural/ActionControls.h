// The command controls of the actions: one "PARAM_" control per parameter
// name, bound to the selected action item, the refine-method choice, and
// the two action choosers of the action panel.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "panels/CommandHandlers.h"
#include "procedural/ActionParams.h"

class Action;
class AppCommands;

// Registers "PARAM_" + name unless the command registry has it already; the
// first definition of a name fixes the control's type.
void RegisterParamControl(const std::string& name, const std::string& typeName);
// The same for every parameter of every prototype, and the two choosers.
void RegisterActionControls(AppCommands& commands);

class ParamCtrl : public AppControl {
 public:
  ParamCtrl(const std::string& paramName, const std::string& typeName);
  void Execute() override;
  bool IsChecked() override;
  bool IsCheckable() override { return checkable; }
  ChoiceCtrl* AsChoice() override;
  ParamRecord* GetParameter() override { return &record; }
  bool EditsSelectedItems() override { return true; }
  void FloatValue(float& value, bool get) override;
  void IntValue(int32_t& value, bool get) override;
  void BoolValue(bool& value, bool get) override;
  void MatrixValue(D3DXMATRIX& value, bool get);
  const std::string& GetParamName() const { return record.name; }

  ParamRecord record;
  bool checkable = false;
};

class ChoiceRefine : public ChoiceCtrl {
 public:
  static ChoiceRefine* Get();
  int32_t GetChoiceCount() override { return 3; }
  std::string GetChoiceText(int32_t index) override;
};

class ActionChoiceCtrl : public ChoiceCtrl {
 public:
  bool EditsSelectedItems() override { return true; }
  void IntValue(int32_t& value, bool get) override;
  int32_t GetChoiceCount() override;
  std::string GetChoiceText(int32_t index) override;
  virtual const std::vector<Action*>& GetActionList();
};

class ActionProxyChoiceCtrl : public ActionChoiceCtrl {
 public:
  const std::vector<Action*>& GetActionList() override;
};

// The position in the list of the prototype with the action's registration
// index; 0 when it is not there.
int32_t FindActionListPosition(const std::vector<Action*>& list, const Action* action);

// Exchanges on the selected action item's values; false without one.
bool ExchangeSelectedBoolParam(const std::string& name, bool& value, bool get);
bool ExchangeSelectedIntParam(const std::string& name, int32_t& value, bool get);
bool ExchangeSelectedFloatParam(const std::string& name, float& value, bool get);
bool ExchangeSelectedMatrixParam(const std::string& name, D3DXMATRIX& value, bool get);
// Makes the named gizmo the selected action item's chosen one (a bus line,
// so that a recorded session replays it); the item rebuilds and draws.
void SelectGizmoOfSelectedAction(const std::string& name);
