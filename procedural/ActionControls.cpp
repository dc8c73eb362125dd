/*
 * Reads and changes the parameters of the selected action item through named commands. A control
 * passes each call to an ExchangeSelected function, which looks up the selected item anew; a read
 * comes straight from the item, while a write becomes text and goes through SendToSelectedAction.
 * The controls therefore hold no value, only the name and type in their record. The choosers do
 * the same for the item's action, using positions in a registry list. RegisterActionControls walks
 * the prototypes once, so one registered later needs RegisterParamControl.
 */
#include "procedural/ActionControls.h"

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "panels/AppCommands.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"

namespace {

void RegisterParamControlIn(AppCommands& commands, const std::string& name, const std::string& typeName) {
  const std::string id = "PARAM_" + name;
  // Names are shared between actions: Twist, Taper and Bend each define "Length", and all three
  // are served by one PARAM_Length.
  if (commands.Contains(id)) return;
  commands.Register(id, new ParamCtrl(name, typeName), nullptr);
}

// An edit of the selected action item goes out as a bus line, so that a
// recorded session replays it; without a bus the item takes it at once.
void SendToSelectedAction(CEditAction* item, const std::string& command, const std::string& argument) {
  // Choosing Extrude sends "!?SelectedObject:SetAction:Extrude". The line names the selection and
  // not the item, so the item passed in has to be the selected one.
  if (CSMessageRouter* router = GetMessageRouter()) router->Execute("!?SelectedObject:" + command + ":" + argument);
  else item->OnMessage(command, argument);
}

std::string ParamArgument(const std::string& name, const ParamValue& value) {
  // The parts are joined as name, kind, value, with commas between them; the kind tells the
  // receiver how to read the text after it.
  return name + "," + std::to_string(value.kind) + "," + FormatParamValue(value);
}

// On a read, `value` is overwritten even if the item holds no parameter of that name; only the
// result tells the two apart. On a write, true means that an item was there to send to, not that
// it accepted the value.
template <class T>
bool ExchangeSelected(const std::string& name, T& value, bool get, T (CEditAction::*read)(const std::string&) const,
                      ParamValue (*make)(T)) {
  CEditAction* item = GetSelectedActionItem();
  if (!item) return false;
  if (get) {
    value = (item->*read)(name);
    return item->params.Find(name) != nullptr;
  }
  SendToSelectedAction(item, "SetParam", ParamArgument(name, make(value)));
  return true;
}

}  // namespace

void RegisterParamControl(const std::string& name, const std::string& typeName) {
  if (AppCommands* commands = GetAppCommands()) RegisterParamControlIn(*commands, name, typeName);
}

void RegisterActionControls(AppCommands& commands) {
  for (Action* a : CActionRegistry::Instance().all)
    for (const ParamDef& def : a->params) RegisterParamControlIn(commands, def.name, def.typeName);
  commands.Register("ACTION_CHOICE", new ActionChoiceCtrl, nullptr);
  commands.Register("ACTION_PROXY_CHOICE", new ActionProxyChoiceCtrl, nullptr);
}

// --- parameter controls ---

ParamCtrl::ParamCtrl(const std::string& paramName, const std::string& typeName) : record{paramName, typeName} {
  name = paramName;
  genericControl = ParamControlKind(typeName);
  checkable = typeName == "Bool";
}

void ParamCtrl::FloatValue(float& value, bool get) {
  // With no action item selected a read still gives a usable value, here 1, while a write falls
  // through to the exchange, which drops it.
  if (get && !GetSelectedActionItem()) {
    value = 1.0f;
    return;
  }
  ExchangeSelectedFloatParam(record.name, value, get);
}

void ParamCtrl::IntValue(int32_t& value, bool get) {
  if (get && !GetSelectedActionItem()) {
    value = 1;
    return;
  }
  ExchangeSelectedIntParam(record.name, value, get);
  if (!get) Execute();
}

void ParamCtrl::BoolValue(bool& value, bool get) {
  if (get && !GetSelectedActionItem()) {
    value = true;
    return;
  }
  ExchangeSelectedBoolParam(record.name, value, get);
}

void ParamCtrl::MatrixValue(D3DXMATRIX& value, bool get) {
  if (get && !GetSelectedActionItem()) {
    // The identity stands in for a missing item, so the caller never gets an unset matrix.
    D3DXMatrixIdentity(&value);
    return;
  }
  ExchangeSelectedMatrixParam(record.name, value, get);
}

bool ParamCtrl::IsChecked() {
  bool on = false;
  BoolValue(on, true);
  return on;
}

// Only "Refine Method" has choice texts; any other parameter, even another Enum, gets null.
ChoiceCtrl* ParamCtrl::AsChoice() {
  return record.typeName == "Enum" && record.name == "Refine Method" ? ChoiceRefine::Get() : nullptr;
}

void ParamCtrl::Execute() {
  if (checkable) {
    bool on = false;
    BoolValue(on, true);
    on = !on;
    // Undo is saved before the flipped value is written, so that it keeps the old state.
    if (GetSelectedActionItem()) SaveSelectionUndo(name);
    BoolValue(on, false);
  }
  // A value set through the bus has rebuilt the item already. The choice of
  // gizmo goes over the bus too: the transform lines that follow it in a
  // recorded session reach the gizmo, not the item, when it is replayed.
  if (record.typeName == "Matrix" || record.typeName == "MatrixOrig") {
    SelectGizmoOfSelectedAction(record.name);
  } else {
    AppService::DrawFrame();
  }
}

ChoiceRefine* ChoiceRefine::Get() {
  static ChoiceRefine choice;
  return &choice;
}

// The order of the texts must follow the cases of RefineScoreFunction, since the index is the
// stored method number.
std::string ChoiceRefine::GetChoiceText(int32_t index) {
  static const char* const kTexts[] = {"Angle", "Length", "Mask"};
  return index >= 0 && index < 3 ? kTexts[index] : "";
}

// --- action choosers ---

int32_t FindActionListPosition(const std::vector<Action*>& list, const Action* action) {
  if (!action) return 0;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]->registrationIndex == action->registrationIndex) return static_cast<int32_t>(i);
  return 0;
}

// The other chooser methods reach the list only through this virtual call, so the proxy chooser
// needs to override nothing else.
const std::vector<Action*>& ActionChoiceCtrl::GetActionList() { return CActionRegistry::Instance().plain; }

const std::vector<Action*>& ActionProxyChoiceCtrl::GetActionList() { return CActionRegistry::Instance().proxies; }

int32_t ActionChoiceCtrl::GetChoiceCount() { return static_cast<int32_t>(GetActionList().size()); }

std::string ActionChoiceCtrl::GetChoiceText(int32_t index) {
  const std::vector<Action*>& list = GetActionList();
  return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]->typeName : "";
}

void ActionChoiceCtrl::IntValue(int32_t& value, bool get) {
  CEditAction* item = GetSelectedActionItem();
  const std::vector<Action*>& list = GetActionList();
  if (get) {
    value = item ? FindActionListPosition(list, item->GetAction()) : 0;
    return;
  }
  // The position is checked against the list and then exchanged for the type name, so a recorded
  // line does not depend on the order of the list.
  if (item && value >= 0 && static_cast<size_t>(value) < list.size())
    SendToSelectedAction(item, "SetAction", list[static_cast<size_t>(value)]->typeName);
}

// --- the selected item's values ---

bool ExchangeSelectedBoolParam(const std::string& name, bool& value, bool get) {
  return ExchangeSelected<bool>(name, value, get, &CEditAction::GetBoolParam, &ParamValue::Bool);
}

bool ExchangeSelectedIntParam(const std::string& name, int32_t& value, bool get) {
  return ExchangeSelected<int32_t>(name, value, get, &CEditAction::GetIntParam, &ParamValue::Int);
}

bool ExchangeSelectedFloatParam(const std::string& name, float& value, bool get) {
  return ExchangeSelected<float>(name, value, get, &CEditAction::GetFloatParam, &ParamValue::Float);
}

// Matrices do not use the template: their read goes through ExchangeMatrix, which also needs the
// parameter definitions and gives its own result.
bool ExchangeSelectedMatrixParam(const std::string& name, D3DXMATRIX& value, bool get) {
  CEditAction* item = GetSelectedActionItem();
  if (!item) return false;
  if (get) return item->params.ExchangeMatrix(item->GetParamDefs(), name, value, get);
  SendToSelectedAction(item, "SetParam", ParamArgument(name, ParamValue::Matrix(value)));
  return true;
}

void SelectGizmoOfSelectedAction(const std::string& name) {
  if (CEditAction* item = GetSelectedActionItem()) SendToSelectedAction(item, "SelectGizmo", name);
}
