/*
 * Carries out the commands behind buttons, menus and edit fields, and reports whether they are
 * enabled or checked. Most handlers turn an activation into a text line for the message router, so
 * that recorded sessions can replay it; others call the application, the GUI or the renderer
 * directly. Many first open a pre-execute scope, and those that need several lines hold an undo
 * step around them. The edit controls work both ways through one method, whose flag says whether
 * to read the value or to store it.
 */
#include "panels/CommandHandlers.h"

#include <charconv>
#include <list>

#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CUndoManager.h"
#include "app/CVorlaApp.h"
#include "exchange/CMisc.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CViewLayout.h"
#include "panels/ButtonWidgets.h"
#include "panels/EditControls.h"
#include "panels/MenuButtons.h"
#include "platform/shell/DesktopOpen.h"
#include "platform/win32/Keys.h"
#include "procedural/Action.h"
#include "render/CEditor.h"
#include "render/Capture.h"

namespace {
void Send(const std::string& line) {
  // Without a router the line is dropped silently; handlers that need a fallback test for the
  // router themselves.
  if (CSMessageRouter* router = GetMessageRouter()) router->Execute(line);
}

CEditItem* SelectedItem() {
  CScene* scene = GetScene();
  return scene ? scene->GetSelectedItem() : nullptr;
}

void EnableWhen(CCmdUI* ui, bool on) {
  if (ui) ui->Enable(on);
}
}  // namespace

std::string& ObjectSearchText() {
  // One text shared by all callers for the life of the process. The search field writes it, and
  // reads it back when there is no CMisc to ask for the pattern.
  static std::string text;
  return text;
}

void CMsgHandler::Execute() {
  // The scope has to be a named local: a temporary would end with this statement, before the line
  // is sent.
  const PreExecuteScope undoStep = RunPreExecute();
  Send(message);
}

void CObjMsg::UpdateCommandUI(CCmdUI* ui) {
  CScene* scene = GetScene();
  EnableWhen(ui, scene && scene->HasSelection());
}

void CCurveMsg::UpdateCommandUI(CCmdUI* ui) {
  CScene* scene = GetScene();
  EnableWhen(ui, scene && scene->HasSelectedCurve());
}

// The conversion a command needs and the command itself are one undo step.
void CDynaMsg::Execute() {
  CUndoManager::Step step;
  CEditItem* item = SelectedItem();
  // The conversion comes first so that the command finds an item of the kind it needs. With
  // nothing selected it is skipped and the command still goes out.
  if (item && !item->AsDyna()) Send("!Misc:Dyna:Convert");
  CMsgHandler::Execute();
}

void CQuadMsg::Execute() {
  CUndoManager::Step step;
  CEditItem* item = SelectedItem();
  if (item && !item->AsQuad()) Send("!Misc:Mesh:Convert");
  CMsgHandler::Execute();
}

void CPureMsg::Execute() {
  CUndoManager::Step step;
  CEditItem* item = SelectedItem();
  // Either kind will do here, so just an item that is neither is converted.
  if (item && !item->AsQuad() && !item->AsDyna()) Send("!Misc:Mesh:Convert");
  CMsgHandler::Execute();
}

void CQuadDynaMsg::Execute() {
  CUndoManager::Step step;
  CEditItem* item = SelectedItem();
  // Noted before the mesh conversion, since the selected item may no longer be a Dyna afterwards.
  // A Dyna that is no quad thus goes through three lines in one undo step: to mesh, the command,
  // back to Dyna.
  const bool wasDyna = item && item->AsDyna();
  if (item && !item->AsQuad()) Send("!Misc:Mesh:Convert");
  CMsgHandler::Execute();
  if (wasDyna) Send("!Misc:Dyna:Convert");
}

void CObjDeleteMsg::Execute() {
  CScene* scene = GetScene();
  CEditItem* before = SelectedItem();
  std::list<CEditItem*> selected;
  // Copied before the command runs, because the command may change the selection. The list holds
  // plain pointers, so the command must leave the source items alive.
  if (scene) selected = scene->selection.Items();
  CMsgHandler::Execute();
  CEditItem* after = SelectedItem();
  // A changed selected item is the sign that the command made a new one. If it is unchanged, the
  // sources are kept.
  if (!scene || after == before) return;
  // DeleteSelection works on the current selection, so the sources are selected again for it; the
  // new item is selected last. With no new item the id passed is -1.
  scene->selection.Clear();
  for (CEditItem* item : selected) scene->selection.Add(item);
  // One undo step: the sources come back and the new item goes.
  scene->DeleteSelection(true, after ? after->GetId() : -1);
  scene->SelectOnly(after);
}

void CCmd::Execute() {
  const PreExecuteScope undoStep = RunPreExecute();
  // Calling an empty std::function would throw, so a command without an action does nothing here.
  if (onExecute) onExecute();
}

void CCmd::UpdateCommandUI(CCmdUI* ui) {
  if (onUpdate && ui) onUpdate(ui);
}

namespace {
// Collects what an update reports.
struct CheckReader : CCmdUI {
  void Enable(bool) override {}
  void SetCheck(int value) override { check = value; }
  int check = 0;
};
}  // namespace

bool CCmd::IsChecked() {
  CheckReader reader;
  UpdateCommandUI(&reader);
  return reader.check != 0;
}

namespace {
// An option goes out as a bus line with the value it takes, so that a
// recorded session replays with the options it was made with.
// Without a bus the option is set at once.
void SendOption(int32_t option, int value) {
  if (GetMessageRouter()) {
    Send("!Misc:SetOption:" + std::to_string(option) + "," + std::to_string(value));
  } else if (CMisc* misc = GetMisc()) {
    // Toggling handles the on/off change, and the store after it sets the exact byte. Going from 0
    // to 3 toggles and then stores 3; going from 2 to 3 stores without toggling.
    if (CMisc::Option(option) != (value != 0)) misc->ToggleOption(option);
    misc->SetOption(option, static_cast<BYTE>(value));
  }
}
}  // namespace

// Any option that is on, whatever its value, goes to 0; one that is off goes to 1.
void CCmdOption::Execute() { SendOption(option, CMisc::Option(option) ? 0 : 1); }

bool CCmdOption::IsChecked() { return CMisc::Option(option); }

void CCmdOption::UpdateCommandUI(CCmdUI* ui) {
  if (ui) ui->SetCheck(IsChecked() ? 1 : 0);
}

void CCmdOptionRadio::Execute() { SendOption(option, value); }

bool CCmdOptionRadio::IsChecked() {
  const BYTE* options = CMisc::Options();
  // Compares the raw byte, because Option() tells just on from off and could not separate the
  // radio choices 1 and 2. The range test guards the array access.
  return options && option >= 0 && option < CMisc::kOptionCount && options[option] == value;
}

void CCmdOptionRadio::UpdateCommandUI(CCmdUI* ui) {
  if (ui) ui->SetCheck(IsChecked() ? 1 : 0);
}

void CCmdProperty::Execute() {
  const PreExecuteScope undoStep = RunPreExecute();
  if (CMisc* misc = GetMisc()) misc->ApplyProperty(static_cast<UINT>(commandId));
}

bool CCmdProperty::IsEnabled() {
  CMisc* misc = GetMisc();
  return misc && misc->IsPropertyEnabled(static_cast<UINT>(commandId));
}

bool CCmdProperty::IsChecked() {
  CMisc* misc = GetMisc();
  return misc && misc->GetPropertyState(static_cast<UINT>(commandId));
}

void CCmdProperty::UpdateCommandUI(CCmdUI* ui) {
  if (!ui) return;
  ui->SetCheck(IsChecked() ? 1 : 0);
  ui->Enable(IsEnabled());
}

void CCmdKey::Execute() {
  const PreExecuteScope undoStep = RunPreExecute();
  if (CSWindowsGUI* gui = GetWindowsGUI()) gui->HandleHotKey(static_cast<UINT>(key));
}

void CCmdKey::UpdateCommandUI(CCmdUI* ui) {
  CSWindowsGUI* gui = GetWindowsGUI();
  // Unless showsCheck is 1 the item's check state is left untouched, not cleared.
  if (ui && gui && showsCheck == 1) ui->SetCheck(gui->GetKeyCheckState(static_cast<UINT>(key)) ? 1 : 0);
}

int32_t CCmdPanel::PanelIndex() const {
  // An empty name means the stored number is used as it is, unchecked. Otherwise the first panel
  // whose bound control has that id wins, and -1 means none was found.
  if (panelName.empty()) return panel;
  CPanelTable* table = GetPanelTable();
  for (int i = 0; table && i < table->count; ++i)
    if (table->panels[i] && table->panels[i]->GetControl() && table->panels[i]->GetControl()->id == panelName) return i;
  return -1;
}

void CCmdPanel::Execute() {
  const int32_t index = PanelIndex();
  // Tested before the pre-execute scope, so a name that matches no panel has no side effects.
  if (index < 0) return;
  const PreExecuteScope undoStep = RunPreExecute();
  CPanelTable* table = GetPanelTable();
  const bool hidden = table && table->IsPanelHidden(index);
  // The last number is the wanted hidden state, the opposite of the present one: a hidden panel 5
  // sends "5,0" and appears, a visible one sends "5,1".
  Send("!GUIManager:HidePanel:" + std::to_string(static_cast<uint32_t>(index)) + (hidden ? ",0" : ",1"));
}

bool CCmdPanel::IsChecked() {
  CPanelTable* table = GetPanelTable();
  const int32_t index = PanelIndex();
  // Checked means visible. The upper bound matters because a stored panel number has not been
  // compared with the table.
  return table && index >= 0 && index < table->count && !table->IsPanelHidden(index);
}

void CCmdPanel::UpdateCommandUI(CCmdUI* ui) {
  if (ui && showsCheck == 1) ui->SetCheck(IsChecked() ? 1 : 0);
}

void CViewModeHandler::Execute() { SetViewLayoutCommand(mode, 0); }

bool CViewModeHandler::IsChecked() {
  CViewLayout* layout = GetViewLayout();
  return layout && layout->layout == mode;
}

void CViewModeHandler::UpdateCommandUI(CCmdUI* ui) {
  if (ui) ui->SetCheck(IsChecked() ? 1 : 0);
}

void CCmdColour::Execute() { Send("!PaintBox:SetActiveColourType:" + std::to_string(colourType)); }

void CIDRedirectionHandler::Execute() {
  const PreExecuteScope undoStep = RunPreExecute();
  if (CVorlaApp* app = GetVorlaApp()) app->OnCommand(static_cast<UINT>(commandId));
}

void CURLHandler::Execute() { OpenAddressOrSay(address); }

void CCmdRender::Execute() { RenderCapture(multiplier, layered != 0, false); }

void CCmdRenderIso::Execute() { RenderCapture(3, false, true); }

CActionCtrl::CActionCtrl(std::string name)
    : typeName(std::move(name)), prototype(CActionRegistry::Instance().FindByName(typeName)) {}

void CActionCtrl::Execute() {
  CUndoManager::Step step;
  const PreExecuteScope undoStep = RunPreExecute();
  // An unknown action name leaves a null prototype, and the command then ends without applying
  // anything.
  if (!prototype) return;
  // Through the bus, so that a recorded session replays it.
  if (CSMessageRouter* router = GetMessageRouter()) router->Execute("!Misc:ApplyAction:" + prototype->typeName);
  else prototype->ApplyToSelectedItem();
}

namespace {
float* EditorFloat(int32_t index) {
  CEditor* editor = GetEditor();
  if (!editor || index < 0 || index > 5) return nullptr;
  // Six values under one index: 0 to 2 are the translation axes, 3 to 5 the rotation axes, so 4 is
  // rotation[1].
  return index < 3 ? &editor->translation[index] : &editor->rotation[index - 3];
}

int32_t* EditorChoice(int32_t choice) {
  CEditor* editor = GetEditor();
  if (!editor) return nullptr;
  switch (choice) {
    case 0: return &editor->translationUnits;
    case 1: return &editor->rotationUnits;
    case 2: return &editor->rotationCentre;
    default: return nullptr;
  }
}

// A typed or picked transform value goes out as a bus line, so that a
// recorded "Do Transform" replays with the values it used.
// Without a bus the value is stored at once.
template <class T>
void SendTransformValue(T* slot, int32_t index, T value, const std::string& text) {
  // With a router the slot is not written here; the new value reaches the editor through the line.
  if (CSMessageRouter* router = GetMessageRouter())
    router->Execute("!Editor:SetTransformValue:" + std::to_string(index) + "," + text);
  else
    *slot = value;
}

std::string ShortestFloatText(float value) {
  char buffer[32];
  // Gives the shortest text that reads back as the same float, with a point whatever the locale:
  // 0.1f becomes "0.1". No terminating zero is written, hence the string is built from the end
  // pointer.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, r.ptr);
}
}  // namespace

void FloatCtrl::FloatValue(float& value, bool get) {
  float* slot = EditorFloat(prefIndex);
  // An index without a slot, or a missing editor, leaves the caller's value unchanged.
  if (!slot) return;
  if (get) value = *slot;
  else SendTransformValue(slot, prefIndex, value, ShortestFloatText(value));
}

void PrefChoiceCtrl::IntValue(int32_t& value, bool get) {
  // Choices follow the six floats in the bus line's numbering, so choice 1 goes out as index 7.
  int32_t* slot = EditorChoice(prefIndex);
  if (!slot) return;
  if (get) value = *slot;
  else SendTransformValue(slot, 6 + prefIndex, value, std::to_string(value));
}

std::string PrefChoiceCtrl::GetChoiceText(int32_t index) {
  return index >= 0 && index < choiceCount ? choiceTexts[index] : std::string();
}

namespace {
std::string MultiSuffix() {
  CScene* scene = GetScene();
  // Three selected items give " [Multi x3]"; one or none gives an empty text.
  return scene && scene->GetSelectionCount() > 1 ? " [Multi x" + std::to_string(scene->GetSelectionCount()) + "]"
                                                 : std::string();
}
}  // namespace

std::string ObjectNameCtrl::EditedName() {
  CEditItem* item = SelectedItem();
  return item ? item->properties.name : std::string();
}

void ObjectNameCtrl::StringValue(std::string& value, bool get) {
  CEditItem* item = SelectedItem();
  if (!get) {
    if (!item) return;
    // The count shown after the name is no part of it; an unchanged name
    // is no edit.
    std::string name = value;
    const std::string suffix = MultiSuffix();
    // Strips exactly the suffix that reading would append now: with three items selected, "Box
    // [Multi x3]" becomes "Box".
    if (!suffix.empty() && name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      name.resize(name.size() - suffix.size());
    // The comparison comes first, so leaving the field without a change neither calls
    // AcceptItemName nor sends a line.
    if (name != item->properties.name && AcceptItemName(name, item->properties.name))
      Send("!?SelectedObject:SetName:" + name);
    return;
  }
  value = item ? item->properties.name + MultiSuffix() : std::string();
}

namespace {
CSEditTextControl* FindShownField(CSPanel* panel, AppControl* control) {
  // A hidden panel ends the search of its whole subtree, so a field that is found has no hidden
  // ancestor within the searched panel.
  if (!panel || panel->IsHidden()) return nullptr;
  if (auto* field = dynamic_cast<CSEditTextControl*>(panel); field && panel->GetControl() == control) return field;
  for (CSPanel* child : panel->children)
    if (CSEditTextControl* field = FindShownField(child, control)) return field;
  return nullptr;
}
}  // namespace

void ObjectSearchCtrl::Execute() {
  CGuiManager* manager = GetGuiManager();
  if (!manager) return;
  // The strips and docked tabs are the table's; popups and free panels are
  // collected.
  std::vector<CSPanel*> shown;
  manager->CollectPanels(shown, kCollectVisible);
  shown.insert(shown.end(), manager->panelTable.panels, manager->panelTable.panels + manager->panelTable.count);
  for (CSPanel* panel : shown)
    if (CSEditTextControl* field = FindShownField(panel, this)) {
      field->OnClick();
      return;
    }
  // None is shown: the first panel that holds one is shown for the typing.
  for (int i = 0; i < manager->panelTable.count; ++i) {
    CSPanel* panel = manager->panelTable.panels[i];
    const bool hidden = panel->HasHiddenStyle();
    // FindShownField skips hidden panels, so the panel is unhidden just for the search and hidden
    // again at once. The lasting change is left to the bus line below.
    if (hidden) panel->SetHidden(false);
    CSEditTextControl* field = FindShownField(panel, this);
    if (hidden) panel->SetHidden(true);
    if (!field) continue;
    Send("!GUIManager:HidePanel:" + std::to_string(i) + ",0");
    // The panel has to be shown before its field is clicked, hence after the line.
    field->OnClick();
    return;
  }
}

void ObjectSearchCtrl::StringValue(std::string& value, bool get) {
  CMisc* misc = GetMisc();
  if (!get) {
    // Stored on either path, so the text survives even when there is neither a router nor a CMisc.
    ObjectSearchText() = value;
    // On the bus: the items it selects are what later commands work on.
    if (GetMessageRouter()) Send("!Misc:Search:" + value);
    else if (misc) misc->SearchObjects(value);
    return;
  }
  // Shift shows the selected item's name, to start a search from it.
  CSWindowsGUI* gui = GetWindowsGUI();
  // With Shift held but nothing selected, the current search pattern is shown as usual.
  if (gui && gui->IsKeyDown(VK_SHIFT))
    if (CEditItem* item = SelectedItem()) {
      value = item->properties.name;
      return;
    }
  value = misc ? misc->GetSearchPattern() : ObjectSearchText();
}
